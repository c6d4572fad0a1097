#pragma once
// Every window of the program lies on the screen's available area (the
// screen without its panels), whatever size or place it remembers or was
// designed with: a smaller screen, a larger font or a scaled desktop leave no
// part of a window, its buttons or its status line out of reach.

#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace screenfit {

// The available area of the screen the window is on (the primary screen for
// a window not yet shown, or for none).
QRect availableArea(const QWidget* window = nullptr);
// A test puts an area in place of every screen's; nullopt gives the screens back.
void setAvailableAreaForTests(std::optional<QRect> area);

// What the window's frame (title bar and borders) adds to its size: measured
// once the window manager has framed it, estimated from the style before.
QSize frameExtent(const QWidget* window);

// The rectangle moved, and made smaller where it is larger than the area, just
// as far as it takes to lie inside the area.
QRect fitInto(const QRect& rect, const QRect& area);

// The largest size of the window's inside that fits the area with its frame.
QSize roomFor(const QWidget* window);

// A top-level window's size brought within the area: its size and its minimum
// size lowered as far as needed, its place left to the window system.
void limitSize(QWidget* window);

// Brings a top-level window onto the area: its size as limitSize leaves it,
// and its frame moved just as far as needed to lie inside.
void bringOnScreen(QWidget* window);

// Places a top-level window in the middle of the area, after limitSize.
void centreOnScreen(QWidget* window);

} // namespace screenfit
