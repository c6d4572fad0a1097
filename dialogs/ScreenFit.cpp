#include "dialogs/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace screenfit {
namespace {

std::optional<QRect>& areaForTests() {
    static std::optional<QRect> area;
    return area;
}

} // namespace

QRect availableArea(const QWidget* window) {
    if (areaForTests())
        return *areaForTests();
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void setAvailableAreaForTests(std::optional<QRect> area) {
    areaForTests() = area;
}

QSize frameExtent(const QWidget* window) {
    if (window->isVisible()) {
        const QSize measured = window->frameGeometry().size() - window->size();
        if (measured.width() > 0 || measured.height() > 0)
            return measured;
    }
    // Before the window manager has framed the window: a title bar of the
    // style's height and a border of a few pixels round it.
    constexpr int kBorder = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QSize(2 * kBorder, std::max(title, 18) + 2 * kBorder);
}

QRect fitInto(const QRect& rect, const QRect& area) {
    const QSize size = rect.size().boundedTo(area.size());
    const int left = std::clamp(rect.left(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(rect.top(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(left, top), size);
}

QSize roomFor(const QWidget* window) {
    return (availableArea(window).size() - frameExtent(window)).expandedTo(QSize(1, 1));
}

void limitSize(QWidget* window) {
    const QSize room = roomFor(window);
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
}

void bringOnScreen(QWidget* window) {
    limitSize(window);
    // A top-level window's position is its frame's; its size is the inside's.
    const QRect frame(window->pos(), window->size() + frameExtent(window));
    const QPoint place = fitInto(frame, availableArea(window)).topLeft();
    if (place != window->pos())
        window->move(place);
}

void centreOnScreen(QWidget* window) {
    limitSize(window);
    const QRect area = availableArea(window);
    const QSize outer = window->size() + frameExtent(window);
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}

} // namespace screenfit
