#include "app/FitLabel.h"

#include <QPainter>
#include <QStyle>

namespace {

const QString kBreak = QStringLiteral(" · ");

} // namespace

QSize FitLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(text()) + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

QSize FitLabel::minimumSizeHint() const {
    // It takes what the counter, the book and the total leave over.
    return {0, fontMetrics().height()};
}

QStringList FitLabel::linesFor(int width, int height) const {
    const QFontMetrics fm = fontMetrics();
    const QString whole = text();
    if (fm.horizontalAdvance(whole) <= width)
        return {whole};
    const qsizetype at = whole.indexOf(kBreak);
    QStringList lines;
    if (at > 0 && 2 * fm.height() <= height)
        lines = {whole.left(at), whole.mid(at + kBreak.size())};
    else
        lines = {whole};
    for (QString& line : lines)
        line = fm.elidedText(line, Qt::ElideRight, width);
    return lines;
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QStringList lines = linesFor(area.width(), area.height());
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = fm.height();
    int top = area.top() + (area.height() - lineHeight * int(lines.size())) / 2;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        top += lineHeight;
    }
}
