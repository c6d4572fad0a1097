#pragma once
// A status-line text that gives way to its neighbours: on one line while the
// room allows, otherwise broken after its " · " onto two lines, and cut short
// with "…" only when even those do not fit. text() is always the whole text.

#include <QLabel>

class FitLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The lines the label shows in a width and a height.
    QStringList linesFor(int width, int height) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
