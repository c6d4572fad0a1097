#include "dialogs/ButtonBand.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

ButtonBand makeButtonBand(QWidget* parent, const QString& acceptCaption, int sideMargin) {
    ButtonBand b;
    b.band = new QFrame(parent);
    b.band->setObjectName(QStringLiteral("Shape1"));
    QPalette grey = b.band->palette();
    grey.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    b.band->setPalette(grey);
    b.band->setAutoFillBackground(true);
    auto* buttons = new QHBoxLayout(b.band);
    buttons->setContentsMargins(sideMargin, 7, sideMargin, 7);
    buttons->addStretch(1);
    b.accept = new QPushButton(acceptCaption, b.band);
    b.accept->setObjectName(QStringLiteral("Tl_Ok"));
    b.accept->setDefault(true);
    b.storno = new QPushButton(QStringLiteral("Storno"), b.band);
    b.storno->setObjectName(QStringLiteral("Tl_Storno"));
    b.storno->setAutoDefault(false);
    buttons->addWidget(b.accept);
    buttons->addWidget(b.storno);
    return b;
}
