#include "dialogs/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace dialogy {

void plainLabels(QWidget* root) {
    if (!root)
        return;
    if (auto* self = qobject_cast<QLabel*>(root))
        self->setTextFormat(Qt::PlainText);
    for (QLabel* label : root->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

QString plainToolTip(const QString& text) {
    // A tooltip takes a text for markup when it looks like markup; such a
    // text is handed over as the markup that shows it.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

} // namespace dialogy
