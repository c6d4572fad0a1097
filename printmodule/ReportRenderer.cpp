#include "printmodule/ReportRenderer.h"

#include "base/BookProfile.h"
#include "base/Formats.h"
#include "base/Payment.h"
#include "printmodule/ReportSource.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <optional>

namespace pm01 {

namespace {

constexpr int kWrapLines = 3;    // a long text takes up to three lines, the rest is elided
constexpr int kCaptionLines = 2; // column captions
const QColor kRuleColor(70, 70, 70);
const QColor kCaptionFill(228, 232, 238);
const QColor kStripeFill(244, 246, 248);

// Names reach the statements quoted, as both engines read them (the server
// would fold an unquoted name to lower case), by the engines' own rule.
QString quoted(const QString& name) {
    return sql::identifier(name);
}

QString changedText() {
    return QStringLiteral("Záznamy knihy se během náhledu změnily. Spusťte sestavu znovu.");
}

QString columnList() {
    QString list;
    for (int i = 0; i < kFieldCount; ++i)
        list += (i ? QStringLiteral(", ") : QString()) + quoted(fieldName(Field(i)));
    return list;
}

} // namespace

// One walk through the report: with a painter it draws, without one it only
// counts the pages and notes where each begins. Both walks make the same page
// breaks, and a walk through one page from where it begins draws it as the
// whole walk does. The text is measured on device (its resolution is all that
// counts); pages are added on paged, when drawing the whole report.
class ReportRenderer::Pass {
public:
    Pass(const ReportRenderer& r, const QPaintDevice& device, const QPageLayout& page, QPainter* painter,
         QPagedPaintDevice* paged, int pageCount, const Widest& widest)
        : r_(r), device_(device), paged_(paged), p_(painter), pageCount_(pageCount) {
        const QRect paint = page.paintRectPixels(device.logicalDpiX());
        width_ = paint.width();
        height_ = paint.height();
        pt_ = device.logicalDpiY() / 72.0;

        const QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI"),
                                   QStringLiteral("Arial")};
        body_.setFamilies(families);
        body_.setPointSizeF(r.tpl_.fontSize);
        bold_ = body_;
        bold_.setBold(true);
        small_ = body_;
        small_.setPointSizeF(std::max(6.0, r.tpl_.fontSize - 1.5));
        title_ = bold_;
        title_.setPointSizeF(r.tpl_.fontSize + 5);
        business_ = bold_;
        business_.setPointSizeF(r.tpl_.fontSize + 3);

        bodyFm_.emplace(body_, &device);
        boldFm_.emplace(bold_, &device);
        smallFm_.emplace(small_, &device);
        titleFm_.emplace(title_, &device);
        businessFm_.emplace(business_, &device);

        pad_ = 2.5 * pt_;
        rowPad_ = 1.5 * pt_;
        lineH_ = bodyFm_->lineSpacing();

        layoutColumns(widest);
        int captionLines = 1;
        for (const QStringList& c : captions_)
            captionLines = std::max<int>(captionLines, c.size());
        captionH_ = captionLines * boldFm_->lineSpacing() + 2 * rowPad_;
        footerH_ = smallFm_->lineSpacing() + 6 * pt_;
        totalH_ = 4 * pt_ + boldFm_->lineSpacing() + 2 * rowPad_ + smallFm_->lineSpacing();

        const ReportData& d = r.data_;
        auto add = [](QStringList& list, const QString& prefix, const QString& value) {
            if (!value.trimmed().isEmpty())
                list.append(prefix + value.trimmed());
        };
        add(left_, QString(), d.value(QStringLiteral("OdpovednaOsoba")));
        add(left_, QString(), d.value(QStringLiteral("Ulice")));
        add(left_, QString(),
            (d.value(QStringLiteral("PSC")).trimmed() + u' ' + d.value(QStringLiteral("Mesto")).trimmed())
                .trimmed());
        add(right_, QStringLiteral("IČ: "), d.value(QStringLiteral("IC")));
        add(right_, QStringLiteral("DIČ: "), d.value(QStringLiteral("DIC")));
        add(right_, QStringLiteral("Tel.: "), d.value(QStringLiteral("Tel")));
        add(right_, QStringLiteral("E-mail: "), d.value(QStringLiteral("Email")));
        add(right_, QStringLiteral("WWW: "), d.value(QStringLiteral("WWW")));
        businessName_ = d.value(QStringLiteral("NazevSubjektu")).trimmed();
        title_text_ = r.title();
        period_text_ = r.periodLine();

        double headH = 0;
        hasBusiness_ = !businessName_.isEmpty() || !left_.isEmpty() || !right_.isEmpty();
        if (hasBusiness_) {
            const double leftH =
                (businessName_.isEmpty() ? 0 : businessFm_->lineSpacing()) + left_.size() * lineH_;
            const double rightH = right_.size() * lineH_;
            headH = std::max(leftH, rightH) + 9 * pt_;
        }
        firstHeadH_ = headH + titleFm_->lineSpacing() + 6 * pt_;
        if (!period_text_.isEmpty())
            firstHeadH_ += boldFm_->lineSpacing() + 2 * pt_;
        nextHeadH_ = smallFm_->lineSpacing() + 6 * pt_;
    }

    // The whole report; starts, when given, gets where each page begins.
    int run(QList<ReportLayout::Start>* starts = nullptr) {
        starts_ = starts;
        if (starts_)
            starts_->clear();
        return walk(r_.source_->rows(r_.selectSql(), r_.parameters()), ReportLayout::Start(), 0, false, true);
    }

    // Page page alone, from where it begins; last when it is the report's
    // last page, which ends with the total. rowCount is the number of its rows.
    void runPage(int page, const ReportLayout::Start& from, qint64 rowCount, bool last) {
        const QString sql =
            r_.selectSql() + QStringLiteral(" LIMIT %1 OFFSET %2").arg(rowCount).arg(from.row);
        walk(r_.source_->rows(sql, r_.parameters()), from, page, true, last);
    }

    // The rows walked through, those before the first page's included.
    qint64 rows() const { return rows_; }

private:
    // From the row of from on page; alone, that page only. The last page
    // ends with the total.
    int walk(std::unique_ptr<ReportRows> q, const ReportLayout::Start& from, int page, bool alone,
             bool last) {
        const ReportTemplate& t = r_.tpl_;
        page_ = page;
        alone_ = alone;
        noteStart(from);
        startPage();
        qint64 rows = from.row;
        qint64 total = from.total;
        bool totalOverflow = from.totalOverflow;
        QList<QStringList> lines(t.columns.size());
        const double bottom = height_ - footerH_;
        while (q->next()) {
            const ReportLayout::Start before{rows, total, totalOverflow};
            const qint64 amount = q->number(int(Field::Celkem));
            // A book written by another program may hold amounts whose sum
            // leaves the program's range (a real beyond 64 bits among them):
            // the total is then not printed at all, never wrong.
            const bool beyond64 = q->beyond64(int(Field::Celkem));
            if (beyond64 || (amount > 0 && total > std::numeric_limits<qint64>::max() - amount) ||
                (amount < 0 && total < std::numeric_limits<qint64>::min() - amount))
                totalOverflow = true;
            else
                total += amount;
            int rowLines = 1;
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                const Field f = t.columns[c].field;
                const int max = (f == Field::Celkem || isDateField(f)) ? 1 : kWrapLines;
                // Counting, a value kept to one line need not be read at all.
                if (!p_ && max == 1)
                    continue;
                QString text;
                if (t.columns[c].daysOverdue) {
                    const QDate due = formats::dateFromDb(q->text(int(Field::Datum2)));
                    const QDate paid = formats::dateFromDb(q->text(int(Field::Datum3)));
                    if (isOverdue(due, paid, r_.printedOn_))
                        text = r_.locale_.toString(daysOverdue(due, r_.printedOn_));
                } else if (f == Field::Celkem)
                    text = formatAmount(amount, r_.locale_);
                else if (isDateField(f))
                    text = formatDate(q->text(int(f)));
                else
                    text = q->text(int(f));
                lines[c].clear();
                const double width = colW_[c] - 2 * pad_;
                rowLines = std::max(rowLines, p_ ? wrap(text, width, body_, *bodyFm_, max, &lines[c])
                                                 : countLines(c, text, width, max));
            }
            const double h = rowLines * lineH_ + 2 * rowPad_;
            if (y_ + h > bottom && y_ > bodyTop_)
                nextPage(before);
            if (p_) {
                if (rows % 2 == 1)
                    p_->fillRect(QRectF(0, y_, width_, h), kStripeFill);
                for (qsizetype c = 0; c < t.columns.size(); ++c)
                    drawLines(lines[c], c, y_ + rowPad_, body_, *bodyFm_);
            }
            y_ += h;
            ++rows;
        }

        rows_ = rows;
        if (!last) {
            // Drawn alone and not the last page: its rows end it.
            endPage();
            return 1;
        }
        const double emptyH = rows == 0 ? lineH_ + 2 * rowPad_ : 0;
        if (y_ + emptyH + totalH_ > bottom && y_ > bodyTop_)
            nextPage({rows, total, totalOverflow});
        if (p_) {
            if (rows == 0) {
                use(body_);
                p_->drawText(QPointF(pad_, y_ + rowPad_ + bodyFm_->ascent()), emptyText());
            }
            totalOverflow = totalOverflow || total < -formats::kMaxTotal || total > formats::kMaxTotal;
            drawTotal(y_ + emptyH, rows, totalOverflow ? std::nullopt : std::optional<qint64>(total));
        }
        endPage();
        return page_ + 1;
    }

    // The lines a value takes, as wrap() counts them. Names and texts recur
    // from row to row: the last few hundred of each column are remembered.
    int countLines(qsizetype column, const QString& text, double width, int maxLines) {
        if (text.isEmpty())
            return 1;
        if (measured_.size() <= column)
            measured_.resize(column + 1);
        QHash<QString, int>& known = measured_[column];
        if (const auto it = known.constFind(text); it != known.cend())
            return it.value();
        const int n = wrap(text, width, body_, *bodyFm_, maxLines, nullptr);
        if (known.size() >= kMeasuredKept)
            known.clear();
        known.insert(text, n);
        return n;
    }

    void noteStart(const ReportLayout::Start& start) {
        if (starts_)
            starts_->append(start);
    }

    QString emptyText() const {
        if (r_.period_.isSet())
            return r_.tpl_.unpaidOnly ? QStringLiteral("V zadaném období nejsou žádné neuhrazené faktury.")
                                      : QStringLiteral("V zadaném období nejsou žádné faktury.");
        return r_.tpl_.unpaidOnly ? QStringLiteral("Kniha neobsahuje žádné neuhrazené faktury.")
                                  : QStringLiteral("Kniha neobsahuje žádné faktury.");
    }

    // The template's widths are shares of the page; a column whose values have
    // a fixed form (an amount, a date, a variable symbol, the invoice number) gets at least the
    // room of its widest value, and every column the room its caption needs
    // on two lines without cutting a word. The text columns give up what that
    // takes, in proportion to what they have beyond their own minimum.
    void layoutColumns(const Widest& widest) {
        const QList<ColumnSpec>& columns = r_.tpl_.columns;
        const double gap = 4 * pt_; // between a right-aligned amount and the next column
        double weights = 0;
        for (const ColumnSpec& c : columns)
            weights += c.weight;
        QList<double> need;
        for (const ColumnSpec& c : columns) {
            colW_.append(width_ * c.weight / weights);
            double content = 0;
            if (c.field == Field::Celkem)
                content = std::max(bodyFm_->horizontalAdvance(widest.amount),
                                   boldFm_->horizontalAdvance(widest.amount)) +
                          gap;
            else if (c.field == Field::Cislo)
                content = bodyFm_->horizontalAdvance(widest.number);
            else if (isDateField(c.field))
                content = bodyFm_->horizontalAdvance(QStringLiteral("88.88.8888")) + gap;
            else if (c.field == Field::VariabilniSymbol)
                content = bodyFm_->horizontalAdvance(QStringLiteral("8888888888"));
            if (c.daysOverdue)
                content = bodyFm_->horizontalAdvance(QStringLiteral("88 888")) + gap;
            // One more unit, so that a value of exactly that width is not taken for a longer one.
            need.append(std::max(content, captionWidth(r_.resolve(c.caption))) + 2 * pad_ + 1);
        }
        double excess = 0, spare = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (colW_[i] < need[i]) {
                excess += need[i] - colW_[i];
                colW_[i] = need[i];
            } else if (!hasFixedForm(columns[i].field)) {
                spare += colW_[i] - need[i];
            }
        }
        if (excess > 0 && spare > 0) {
            const double share = std::min(1.0, excess / spare);
            for (qsizetype i = 0; i < columns.size(); ++i)
                if (!hasFixedForm(columns[i].field) && colW_[i] > need[i])
                    colW_[i] -= (colW_[i] - need[i]) * share;
        }
        // A template with more columns than the page can hold: all shrink alike.
        double total = 0;
        for (double w : colW_)
            total += w;
        double x = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (total > width_ + 0.5) // more than the rounding of the shares
                colW_[i] *= width_ / total;
            colX_.append(x);
            x += colW_[i];
            captions_.append(QStringList());
            wrap(r_.resolve(columns[i].caption), colW_[i] - 2 * pad_, bold_, *boldFm_, kCaptionLines,
                 &captions_.back());
        }
    }

    static bool hasFixedForm(Field f) {
        return f == Field::Celkem || f == Field::VariabilniSymbol || f == Field::Cislo || isDateField(f);
    }

    // The narrowest width at which a caption takes at most two lines, breaking
    // only between words.
    double captionWidth(const QString& caption) const {
        const double full = boldFm_->horizontalAdvance(caption);
        double longestWord = 0;
        for (const QString& word : caption.split(u' ', Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, boldFm_->horizontalAdvance(word));
        for (double w = std::max(longestWord, full / kCaptionLines);; w *= 1.05) {
            if (w >= full || linesAt(caption, bold_, w) <= kCaptionLines)
                return std::min(w, full) + 1;
        }
    }

    int linesAt(const QString& text, const QFont& font, double width) const {
        QTextLayout layout(text, font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.naturalTextWidth() > width)
                return kCaptionLines + 1; // a word wider than the column
            ++n;
        }
        layout.endLayout();
        return n;
    }

    // Breaks text into at most maxLines lines of the given width; the last
    // line is elided when the text does not fit. Returns the number of lines.
    int wrap(const QString& text, double width, const QFont& font, const QFontMetricsF& fm, int maxLines,
             QStringList* out) const {
        if (text.isEmpty() || fm.horizontalAdvance(text) <= width) {
            if (out)
                out->append(text);
            return 1;
        }
        if (maxLines <= 1) {
            if (out)
                out->append(fm.elidedText(text, Qt::ElideRight, width));
            return 1;
        }
        QTextLayout layout(text, font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        while (n < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            ++n;
            if (out) {
                const int start = line.textStart();
                if (n == maxLines && start + line.textLength() < text.size())
                    out->append(fm.elidedText(text.mid(start).trimmed(), Qt::ElideRight, width));
                else
                    out->append(text.mid(start, line.textLength()).trimmed());
            }
        }
        layout.endLayout();
        return std::max(n, 1);
    }

    void use(const QFont& f) {
        if (current_ != &f) {
            p_->setFont(f);
            current_ = &f;
        }
    }

    void drawLines(const QStringList& lines, qsizetype c, double top, const QFont& font,
                   const QFontMetricsF& fm) {
        use(font);
        const Align a = r_.tpl_.columns[c].align;
        double y = top + fm.ascent();
        for (const QString& s : lines) {
            double x = colX_[c] + pad_;
            if (a != Align::Left && !s.isEmpty()) {
                const double free = colW_[c] - 2 * pad_ - fm.horizontalAdvance(s);
                x += a == Align::Right ? free : free / 2;
            }
            if (!s.isEmpty())
                p_->drawText(QPointF(x, y), s);
            y += fm.lineSpacing();
        }
    }

    void rule(double y, double thickness) {
        p_->setPen(QPen(kRuleColor, thickness * pt_));
        p_->drawLine(QPointF(0, y), QPointF(width_, y));
        p_->setPen(Qt::black);
    }

    void text(const QFont& f, const QFontMetricsF& fm, double x, double top, const QString& s,
              double maxWidth, bool right = false) {
        use(f);
        const QString t = fm.horizontalAdvance(s) > maxWidth ? fm.elidedText(s, Qt::ElideRight, maxWidth) : s;
        p_->drawText(QPointF(right ? x - fm.horizontalAdvance(t) : x, top + fm.ascent()), t);
    }

    void startPage() {
        y_ = 0;
        if (page_ == 0) {
            if (p_ && hasBusiness_) {
                double yl = 0;
                if (!businessName_.isEmpty()) {
                    text(business_, *businessFm_, 0, yl, businessName_, width_ * 0.6);
                    yl += businessFm_->lineSpacing();
                }
                for (const QString& s : left_) {
                    text(body_, *bodyFm_, 0, yl, s, width_ * 0.6);
                    yl += lineH_;
                }
                double yr = 0;
                for (const QString& s : right_) {
                    text(body_, *bodyFm_, width_, yr, s, width_ * 0.38, true);
                    yr += lineH_;
                }
                rule(std::max(yl, yr) + 4 * pt_, 0.8);
            }
            if (p_) {
                const double periodH = period_text_.isEmpty() ? 0 : boldFm_->lineSpacing() + 2 * pt_;
                const double titleTop = firstHeadH_ - periodH - titleFm_->lineSpacing() - 6 * pt_;
                text(title_, *titleFm_, 0, titleTop, title_text_, width_);
                if (!period_text_.isEmpty())
                    text(bold_, *boldFm_, 0, titleTop + titleFm_->lineSpacing() + 2 * pt_, period_text_,
                         width_);
            }
            y_ = firstHeadH_;
        } else {
            if (p_) {
                text(small_, *smallFm_, 0, 0,
                     period_text_.isEmpty() ? title_text_ : title_text_ + QStringLiteral(", ") + period_text_,
                     width_ * 0.6);
                text(small_, *smallFm_, width_, 0, businessName_, width_ * 0.38, true);
                rule(smallFm_->lineSpacing() + 2 * pt_, 0.5);
            }
            y_ = nextHeadH_;
        }
        if (p_) {
            p_->fillRect(QRectF(0, y_, width_, captionH_), kCaptionFill);
            for (qsizetype c = 0; c < captions_.size(); ++c)
                drawLines(captions_[c], c, y_ + rowPad_, bold_, *boldFm_);
            rule(y_ + captionH_, 0.8);
        }
        y_ += captionH_ + 1 * pt_;
        bodyTop_ = y_;
    }

    void endPage() {
        if (!p_)
            return;
        const double top = height_ - footerH_ + 3 * pt_;
        rule(top, 0.5);
        const double ty = top + 3 * pt_;
        text(small_, *smallFm_, 0, ty, QStringLiteral("Vytištěno dne ") + formats::dateReport(r_.printedOn_),
             width_ / 3);
        const QString name = r_.tpl_.name;
        use(small_);
        p_->drawText(QPointF((width_ - smallFm_->horizontalAdvance(name)) / 2, ty + smallFm_->ascent()),
                     name);
        text(small_, *smallFm_, width_, ty, QStringLiteral("Strana %1 z %2").arg(page_ + 1).arg(pageCount_),
             width_ / 3, true);
    }

    void nextPage(const ReportLayout::Start& start) {
        // Drawing one page, the rows it was laid out with end it: more rows
        // mean the book is not what it was.
        if (alone_)
            throw ReportError(changedText());
        endPage();
        if (p_ && (!paged_ || !paged_->newPage()))
            throw ReportError(QStringLiteral("Další stranu sestavy nelze založit."));
        ++page_;
        noteStart(start);
        startPage();
    }

    void drawTotal(double top, qint64 rows, std::optional<qint64> total) {
        const ReportTemplate& t = r_.tpl_;
        double y = top + 2 * pt_;
        rule(y, 1.0);
        y += 2 * pt_;
        if (t.hasTotal) {
            qsizetype tc = 0;
            while (t.columns[tc].field != t.totalColumn)
                ++tc;
            const QString amount = total ? formatAmount(*total, r_.locale_) : formats::totalOutOfRangeText();
            use(bold_);
            const double aw = boldFm_->horizontalAdvance(amount);
            const double right = colX_[tc] + colW_[tc] - pad_;
            p_->drawText(QPointF(right - aw, y + rowPad_ + boldFm_->ascent()), amount);
            const double labelRoom = std::max(colX_[tc], right - aw - pad_) - pad_;
            text(bold_, *boldFm_, pad_, y + rowPad_, r_.resolve(t.totalLabel), std::max(labelRoom, 10.0));
        }
        y += boldFm_->lineSpacing() + 2 * rowPad_;
        text(small_, *smallFm_, pad_, y, QStringLiteral("Počet faktur: %1").arg(r_.locale_.toString(rows)),
             width_);
    }

    const ReportRenderer& r_;
    const QPaintDevice& device_;
    QPagedPaintDevice* paged_;
    QPainter* p_;
    int pageCount_;
    int page_ = 0;
    bool alone_ = false;
    qint64 rows_ = 0;
    static constexpr qsizetype kMeasuredKept = 512;
    QList<QHash<QString, int>> measured_;
    QList<ReportLayout::Start>* starts_ = nullptr;
    double width_ = 0, height_ = 0, pt_ = 1;
    QFont body_, bold_, small_, title_, business_;
    std::optional<QFontMetricsF> bodyFm_, boldFm_, smallFm_, titleFm_, businessFm_;
    const QFont* current_ = nullptr;
    double pad_ = 0, rowPad_ = 0, lineH_ = 0, captionH_ = 0, footerH_ = 0, totalH_ = 0;
    double firstHeadH_ = 0, nextHeadH_ = 0, bodyTop_ = 0, y_ = 0;
    QList<double> colX_, colW_;
    QList<QStringList> captions_;
    QString businessName_, title_text_, period_text_;
    QStringList left_, right_;
    bool hasBusiness_ = false;
};

ReportRenderer::ReportRenderer(sqlite3* db, ReportTemplate tpl, ReportData data, QDate printedOn,
                               QLocale locale, ReportPeriod period)
    : ReportRenderer(ReportSource::file(db), std::move(tpl), std::move(data), printedOn, std::move(locale),
                     period) {}

ReportRenderer::ReportRenderer(std::shared_ptr<ReportSource> source, ReportTemplate tpl, ReportData data,
                               QDate printedOn, QLocale locale, ReportPeriod period)
    : source_(std::move(source)), tpl_(std::move(tpl)), data_(std::move(data)), printedOn_(printedOn),
      locale_(std::move(locale)), period_(period) {}

QString ReportRenderer::fromWhere() const {
    QStringList where;
    if (period_.isSet()) {
        // A date with a time of day still falls on its day: below the day
        // after the last. A text that is no date (the grid shows none) falls
        // in no period, however it sorts.
        const QString f = quoted(fieldName(period_.field));
        where << f + QStringLiteral(" >= ") + source_->parameter(1) + QStringLiteral(" AND ") + f +
                     QStringLiteral(" < ") + source_->parameter(2) + QStringLiteral(" AND ") +
                     sql::validDate(source_->dialect(), f);
    }
    if (tpl_.unpaidOnly)
        where << sql::unpaid(source_->dialect());
    QString sql = QStringLiteral(" FROM ") + quoted(tableName());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

QList<QByteArray> ReportRenderer::parameters() const {
    if (!period_.isSet())
        return {};
    return {formats::dateToDb(period_.from).toUtf8(), formats::dateToDb(period_.to.addDays(1)).toUtf8()};
}

QString ReportRenderer::periodLine() const {
    if (!period_.isSet())
        return QString();
    const int n = period_.field == Field::Datum2 ? 2 : period_.field == Field::Datum3 ? 3 : 1;
    return QStringLiteral("Období: %1 – %2 (%3)")
        .arg(formats::dateReport(period_.from), formats::dateReport(period_.to),
             data_.value(QStringLiteral("Datum%1").arg(n)));
}

QString ReportRenderer::tableName() const {
    const BookProfile* book = bookProfile(data_.book());
    return book ? book->table : QString();
}

void ReportRenderer::check() const {
    if (!source_)
        throw ReportError(QStringLiteral("Tiskový modul nedostal připojení k databázi."));
    if (tableName().isEmpty())
        throw ReportError(
            QStringLiteral("Data sestavy neurčují knihu faktur (položka TypProstredi má hodnotu \"%1\").")
                .arg(data_.value(QStringLiteral("TypProstredi"))));
    source_
        ->rows(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + quoted(tableName()) +
                   QStringLiteral(" LIMIT 0"),
               {})
        ->next();
}

QPageLayout ReportRenderer::pageLayout() const {
    return QPageLayout(QPageSize(QPageSize::A4),
                       tpl_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
}

QString ReportRenderer::resolve(const QString& text) const {
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1).trimmed();
        if (name == u"Partner")
            out += bookOrReceived(data_.book()).partyLabel;
        else if (name == u"Nazev")
            out += tpl_.name;
        else if (name == u"Rozsah")
            out += period_.isSet() ? QStringLiteral("za období") : QStringLiteral("za knihu");
        else
            out += data_.value(name);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

int ReportRenderer::render(QPagedPaintDevice& device, QPainter& painter) const {
    check();
    const ReportSnapshot snapshot(*source_);
    const Widest widest = widestValues();
    const QPageLayout page = device.pageLayout();
    const int pages = Pass(*this, device, page, nullptr, nullptr, 0, widest).run();
    return Pass(*this, device, page, &painter, &device, pages, widest).run();
}

QString ReportRenderer::selectSql() const {
    QString sql = QStringLiteral("SELECT ") + columnList() + fromWhere() + QStringLiteral(" ORDER BY ");
    if (tpl_.order != Field::Id)
        sql += quoted(fieldName(tpl_.order)) + QStringLiteral(", ");
    return sql + quoted(QStringLiteral("Id"));
}

namespace {

// An image at resolution dots per inch, so that text is set on it as on paper.
QImage imageAt(QSize size, int resolution) {
    QImage image(size, QImage::Format_RGB32);
    const int perMetre = qRound(resolution / 0.0254);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    return image;
}

} // namespace

ReportLayout ReportRenderer::layOut(int resolution) const {
    check();
    const ReportSnapshot snapshot(*source_);
    ReportLayout layout;
    layout.stamp_ = source_->changeStamp();
    layout.resolution_ = resolution;
    layout.page_ = pageLayout();
    const Widest widest = widestValues();
    layout.widestAmount_ = widest.amount;
    layout.widestNumber_ = widest.number;
    // An image that only lends its resolution to the text measured on it.
    const QImage device = imageAt(QSize(1, 1), resolution);
    Pass pass(*this, device, layout.page_, nullptr, nullptr, 0, widest);
    pass.run(&layout.starts_);
    layout.rows_ = pass.rows();
    return layout;
}

void ReportRenderer::checkUnchanged(const ReportLayout& layout) const {
    const ReportSnapshot snapshot(*source_);
    if (source_->changeStamp() != layout.stamp_)
        throw ReportError(changedText());
}

void ReportRenderer::renderPage(const ReportLayout& layout, int page, QPainter& painter) const {
    if (page < 0 || page >= layout.pageCount())
        return;
    const ReportSnapshot snapshot(*source_);
    checkUnchanged(layout);
    const bool last = page == layout.pageCount() - 1;
    const ReportLayout::Start& from = layout.starts_[page];
    const qint64 until = last ? layout.rows_ : layout.starts_[page + 1].row;
    const Widest widest{layout.widestAmount_, layout.widestNumber_};
    Pass(*this, *painter.device(), layout.page_, &painter, nullptr, layout.pageCount(), widest)
        .runPage(page, from, until - from.row, last);
}

QImage ReportRenderer::pageImage(const ReportLayout& layout, int page, double zoom) const {
    const int dpi = layout.resolution();
    const QRect full = layout.page_.fullRectPixels(dpi);
    const QRect paint = layout.page_.paintRectPixels(dpi);
    // The page's resolution, so that the text is set as on paper, then
    // scaled down to the image's size.
    QImage image =
        imageAt(QSize(qMax(1, qRound(full.width() * zoom)), qMax(1, qRound(full.height() * zoom))), dpi);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.scale(double(image.width()) / full.width(), double(image.height()) / full.height());
    painter.translate(paint.topLeft());
    renderPage(layout, page, painter);
    return image;
}

std::unique_ptr<ReportSnapshot> ReportRenderer::holdForPreview() const {
    if (!source_ || source_->longSnapshotBlocksWriters())
        return nullptr;
    return std::make_unique<ReportSnapshot>(*source_);
}

ReportRenderer::Widest ReportRenderer::widestValues() const {
    // The amounts' and the total's largest magnitude, as a count of integer
    // digits: the amount column is made wide enough for that many. The
    // longest invoice number, so that the usual numbers take one line.
    const std::unique_ptr<ReportRows> q =
        source_->rows(QStringLiteral("SELECT max(\"Celkem\"), min(\"Celkem\"), %1, max(length(\"Cislo\"))")
                              .arg(source_->realSum(quoted(QStringLiteral("Celkem")))) +
                          fromWhere(),
                      parameters());
    double largest = 0;
    bool negative = false;
    int numberLength = 0;
    if (q->next()) {
        numberLength = int(q->number(3));
        for (int i = 0; i < 3; ++i) {
            const double v = q->real(i);
            largest = std::max(largest, std::abs(v));
            negative = negative || v < 0;
        }
    }
    // An amount holds at most 15 integer digits (about 922 trillion).
    int digits = 1;
    for (double units = largest / 10000; units >= 10 && digits < 15; units /= 10)
        ++digits;
    const qint64 eights = QString(digits, u'8').toLongLong() * formats::kAmountScale + 8800;
    // Letters are mostly as wide as digits; one more stands in for the wider ones.
    return {formatAmount(negative ? -eights : eights, locale_),
            QString(std::min(numberLength, 20) + 1, u'8')};
}

int ReportRenderer::render(QPagedPaintDevice& device) const {
    check();
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(
            QStringLiteral("Sestavu nelze vykreslit: zařízení pro tisk se nepodařilo připravit."));
    const int pages = render(device, painter);
    painter.end();
    return pages;
}

int ReportRenderer::render(QPagedPaintDevice& device, const ReportLayout& layout) const {
    check();
    // The check and the drawing in one snapshot: nothing can come between.
    const ReportSnapshot snapshot(*source_);
    checkUnchanged(layout);
    return render(device);
}

int ReportRenderer::renderToPdf(const QString& path, int resolution) const {
    check();
    QPdfWriter writer(path);
    writer.setResolution(resolution);
    writer.setPageLayout(pageLayout());
    writer.setTitle(title());
    writer.setCreator(QStringLiteral("Ordovan PM01"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Soubor \"%1\" nelze vytvořit.").arg(path));
    const int pages = render(writer, painter);
    painter.end();
    return pages;
}

QString ReportRenderer::formatAmount(qint64 v, const QLocale& locale) {
    return formats::amountDisplay(v, locale);
}

QString ReportRenderer::formatDate(const QString& iso) {
    return formats::dateReport(iso);
}

} // namespace pm01
