#pragma once
// Texts from the book, the settings file or the user are shown as they are.
// A label or a tooltip that took them for markup would draw "<b>" as bold and
// load the file an "<img src=…>" names (a device or a pipe would stall the
// program), so every label of ours shows plain text and a value's tooltip is
// escaped.

#include <QString>

class QWidget;

namespace dialogy {

// Every label below the widget (and the widget itself when it is one) shows
// its text as plain text. Call it before the labels get their texts.
void plainLabels(QWidget* root);

// A tooltip that shows the text as it is.
QString plainToolTip(const QString& text);

} // namespace dialogy
