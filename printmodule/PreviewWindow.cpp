#include "printmodule/PreviewWindow.h"

#include "printmodule/ReportError.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace pm01 {

// The pages one under another on a grey desk, drawn as they come into view.
class PreviewView : public QAbstractScrollArea {
public:
    enum class Fit { Width, Page, None };
    // One step of zooming in (its inverse zooms out).
    static constexpr double kZoomStep = 1.25;

    PreviewView(const ReportRenderer& renderer, const ReportLayout& layout, QWidget* parent)
        : QAbstractScrollArea(parent), renderer_(renderer), layout_(layout) {
        const QRect full = layout.pageLayout().fullRectPixels(layout.resolution());
        pageSize_ = full.size();
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { notePage(); });
    }

    // Called with the page in view (from 0) whenever it changes.
    std::function<void(int)> pageChanged;
    // Called once when a page cannot be drawn.
    std::function<void(const QString& text, const QString& details)> failed;

    int currentPage() const { return current_; }
    double zoom() const { return zoom_; }

    void showPage(int page) {
        page = std::clamp(page, 0, layout_.pageCount() - 1);
        verticalScrollBar()->setValue(int(page * pitch()));
        // At the end of the range the page may stay below the top: it is the one shown all the same.
        setCurrent(page);
    }

    void setFit(Fit fit) {
        fit_ = fit;
        applyZoom(fittingZoom());
    }

    // One step larger or smaller than the present size.
    void zoomBy(double factor) {
        fit_ = Fit::None;
        applyZoom(zoom_ * factor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), QColor(128, 128, 128));
        if (layout_.pageCount() == 0 || broken_)
            return;
        const QSize size = pageOnScreen();
        const int x0 =
            std::max(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
        const double top = verticalScrollBar()->value();
        const int first = std::max(0, int((top - kGap) / pitch()));
        const int last = std::min(layout_.pageCount() - 1, int((top + viewport()->height()) / pitch()));
        keep_ = last - first + 1 + 2;
        for (int page = first; page <= last; ++page) {
            const QRect r(x0, int(std::lround(kGap + page * pitch() - top)), size.width(), size.height());
            p.fillRect(r.translated(3, 3), QColor(70, 70, 70));
            const QImage* image = pageImage(page);
            if (!image)
                return;
            p.drawImage(r, *image);
        }
    }

    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        if (fit_ != Fit::None)
            applyZoom(fittingZoom());
        else
            updateRanges();
    }

    void wheelEvent(QWheelEvent* e) override {
        if (e->modifiers() & Qt::ControlModifier) {
            const int steps = e->angleDelta().y() / 120;
            if (steps != 0)
                zoomBy(std::pow(kZoomStep, steps));
            e->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        // Ctrl+Home and Ctrl+End go to the first and the last page. A page up
        // or down turns to the neighbouring page while a whole page fits the
        // window, and scrolls by the window's height on a larger page; the
        // other keys scroll.
        const bool pageFits = pitch() <= viewport()->height();
        if (e->key() == Qt::Key_Home && e->modifiers() == Qt::ControlModifier)
            showPage(0);
        else if (e->key() == Qt::Key_End && e->modifiers() == Qt::ControlModifier)
            showPage(layout_.pageCount() - 1);
        else if (pageFits && e->matches(QKeySequence::MoveToNextPage))
            showPage(current_ + 1);
        else if (pageFits && e->matches(QKeySequence::MoveToPreviousPage))
            showPage(current_ - 1);
        else
            QAbstractScrollArea::keyPressEvent(e);
    }

private:
    static constexpr int kGap = 12;

    QSize pageOnScreen() const {
        return QSize(std::max(1, int(std::lround(pageSize_.width() * zoom_))),
                     std::max(1, int(std::lround(pageSize_.height() * zoom_))));
    }
    double pitch() const { return pageOnScreen().height() + kGap; }

    double fittingZoom() const {
        const double w = double(std::max(1, viewport()->width() - 2 * kGap)) / pageSize_.width();
        const double h = double(std::max(1, viewport()->height() - 2 * kGap)) / pageSize_.height();
        return fit_ == Fit::Page ? std::min(w, h) : fit_ == Fit::Width ? w : zoom_;
    }

    void applyZoom(double zoom) {
        // From a sixteenth of the paper's size to four times it on a usual screen.
        const double paper = logicalDpiX() / double(layout_.resolution());
        zoom = std::clamp(zoom, paper / 16, paper * 4);
        const int page = current_;
        if (zoom != zoom_) {
            zoom_ = zoom;
            cache_.clear();
        }
        updateRanges();
        showPage(page);
        viewport()->update();
    }

    void updateRanges() {
        const QSize size = pageOnScreen();
        const int height = int(std::lround(layout_.pageCount() * pitch())) + kGap;
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(std::max(1, size.height() / 20));
        horizontalScrollBar()->setRange(0, std::max(0, size.width() + 2 * kGap - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setSingleStep(std::max(1, size.width() / 20));
    }

    // The page the middle of the window shows, or the one nearest it.
    void notePage() {
        const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0;
        setCurrent(std::clamp(int((middle - kGap / 2.0) / pitch()), 0, std::max(0, layout_.pageCount() - 1)));
    }

    void setCurrent(int page) {
        if (page == current_)
            return;
        current_ = page;
        if (pageChanged)
            pageChanged(page);
    }

    // The page drawn at the present size, kept among the last few drawn.
    const QImage* pageImage(int page) {
        for (qsizetype i = 0; i < cache_.size(); ++i)
            if (cache_[i].first == page) {
                cache_.move(i, cache_.size() - 1);
                return &cache_.back().second;
            }
        const qreal ratio = devicePixelRatioF();
        QImage image;
        try {
            image = renderer_.pageImage(layout_, page, zoom_ * ratio);
        } catch (const ReportError& e) {
            return broken(e.message(), e.details());
        } catch (const std::bad_alloc&) {
            return broken(QStringLiteral("Na sestavu nestačí paměť."));
        }
        image.setDevicePixelRatio(ratio);
        while (cache_.size() >= std::max(keep_, 3))
            cache_.removeFirst();
        cache_.append({page, std::move(image)});
        return &cache_.back().second;
    }

    // Draws no page any more and has the window closed.
    const QImage* broken(const QString& text, const QString& details = QString()) {
        broken_ = true;
        cache_.clear();
        if (failed)
            failed(text, details);
        return nullptr;
    }

    const ReportRenderer& renderer_;
    const ReportLayout& layout_;
    QSize pageSize_;
    double zoom_ = 0.25;
    Fit fit_ = Fit::Width;
    int current_ = 0;
    int keep_ = 3;
    bool broken_ = false;
    QList<std::pair<int, QImage>> cache_;
};

PreviewWindow::PreviewWindow(const ReportRenderer& renderer, ReportLayout layout, QWidget* parent)
    : QDialog(parent), renderer_(renderer), layout_(std::move(layout)) {
    setWindowTitle(QStringLiteral("Náhled sestavy – ") + renderer.name());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        resize(a.width() * 4 / 5, a.height() * 9 / 10);
    }

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [&](const char* name, const QString& text, const QString& tip, const QIcon& icon,
                      const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(icon, text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QStyle* s = style();
    action("Akce_Tisk", QStringLiteral("Tisk…"), QStringLiteral("Vytisknout sestavu (Ctrl+P)"),
           QIcon::fromTheme(QStringLiteral("document-print")), QKeySequence::Print, [this] { print(); });
    bar->addSeparator();
    first_ = action("Akce_PrvniStrana", QStringLiteral("První"), QStringLiteral("První strana (Ctrl+Home)"),
                    s->standardIcon(QStyle::SP_MediaSkipBackward), QKeySequence(), [this] { showPage(0); });
    previous_ = action("Akce_PredchoziStrana", QStringLiteral("Předchozí"),
                       QStringLiteral("Předchozí strana"), s->standardIcon(QStyle::SP_ArrowUp),
                       QKeySequence(), [this] { showPage(view_->currentPage() - 1); });
    next_ = action("Akce_DalsiStrana", QStringLiteral("Další"), QStringLiteral("Další strana"),
                   s->standardIcon(QStyle::SP_ArrowDown), QKeySequence(),
                   [this] { showPage(view_->currentPage() + 1); });
    last_ = action("Akce_PosledniStrana", QStringLiteral("Poslední"),
                   QStringLiteral("Poslední strana (Ctrl+End)"), s->standardIcon(QStyle::SP_MediaSkipForward),
                   QKeySequence(), [this] { showPage(layout_.pageCount() - 1); });

    auto* pageBox = new QWidget(bar);
    auto* row = new QHBoxLayout(pageBox);
    row->setContentsMargins(6, 0, 6, 0);
    auto* caption = new QLabel(QStringLiteral("Strana"), pageBox);
    pageBox_ = new QSpinBox(pageBox);
    pageBox_->setObjectName(QStringLiteral("Pole_Strana"));
    pageBox_->setRange(1, std::max(1, layout_.pageCount()));
    pageBox_->setKeyboardTracking(false);
    pageBox_->setToolTip(QStringLiteral("Číslo zobrazené strany"));
    caption->setBuddy(pageBox_);
    pageCount_ = new QLabel(QStringLiteral("z %1").arg(layout_.pageCount()), pageBox);
    pageCount_->setObjectName(QStringLiteral("La_PocetStran"));
    row->addWidget(caption);
    row->addWidget(pageBox_);
    row->addWidget(pageCount_);
    bar->addWidget(pageBox);
    bar->addSeparator();

    action("Akce_Zvetsit", QStringLiteral("Zvětšit"), QStringLiteral("Zvětšit (Ctrl++)"),
           QIcon::fromTheme(QStringLiteral("zoom-in")), QKeySequence::ZoomIn,
           [this] { view_->zoomBy(PreviewView::kZoomStep); });
    action("Akce_Zmensit", QStringLiteral("Zmenšit"), QStringLiteral("Zmenšit (Ctrl+-)"),
           QIcon::fromTheme(QStringLiteral("zoom-out")), QKeySequence::ZoomOut,
           [this] { view_->zoomBy(1 / PreviewView::kZoomStep); });
    action("Akce_PodleSirky", QStringLiteral("Podle šířky"), QStringLiteral("Strana na šířku okna"),
           QIcon::fromTheme(QStringLiteral("zoom-fit-width")), QKeySequence(),
           [this] { view_->setFit(PreviewView::Fit::Width); });
    action("Akce_CelaStrana", QStringLiteral("Celá strana"), QStringLiteral("Celá strana v okně"),
           QIcon::fromTheme(QStringLiteral("zoom-fit-best")), QKeySequence(),
           [this] { view_->setFit(PreviewView::Fit::Page); });

    view_ = new PreviewView(renderer_, layout_, this);
    view_->setObjectName(QStringLiteral("Nahled"));
    view_->pageChanged = [this](int page) { pageShown(page); };
    view_->failed = [this](const QString& text, const QString& details) { fail(text, details); };
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(view_, 1);
    pageShown(0);
    view_->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::fail(const QString& text, const QString& details) {
    if (!failure_.isEmpty())
        return;
    failure_ = text;
    failureDetails_ = details;
    // Closed once the event that found it has been handled.
    QMetaObject::invokeMethod(
        this, [this] { reject(); }, Qt::QueuedConnection);
}

void PreviewWindow::showPage(int page) {
    view_->showPage(page);
    pageShown(view_->currentPage());
}

void PreviewWindow::pageShown(int page) {
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(page + 1);
    const int count = layout_.pageCount();
    first_->setEnabled(page > 0);
    previous_->setEnabled(page > 0);
    next_->setEnabled(page + 1 < count);
    last_->setEnabled(page + 1 < count);
}

void PreviewWindow::print() {
    if (!failure_.isEmpty())
        return;
    // The printer at the preview's resolution prints the pages the preview shows.
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(layout_.resolution());
    printer.setPageLayout(renderer_.pageLayout());
    printer.setDocName(renderer_.title());
    printer.setCreator(QStringLiteral("Ordovan PM01"));
    QPrintDialog dialog(&printer, this);
    // The whole report is printed: no range of pages to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool printed = false;
    try {
        renderer_.render(printer, layout_);
        printed = true;
    } catch (const ReportError& e) {
        fail(e.message(), e.details());
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("Na sestavu nestačí paměť."));
    }
    QApplication::restoreOverrideCursor();
    // The report has gone where it was meant to: the preview is done.
    if (printed)
        accept();
}

} // namespace pm01
