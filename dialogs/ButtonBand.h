#pragma once
// The grey band at the foot of the program's laid-out dialogs: the accepting
// button (the default) and Storno, on the right.

#include <QString>

class QFrame;
class QPushButton;
class QWidget;

struct ButtonBand {
    QFrame* band = nullptr;
    QPushButton* accept = nullptr; // named Tl_Ok
    QPushButton* storno = nullptr; // named Tl_Storno
};

// sideMargin: the room left and right of the buttons inside the band.
ButtonBand makeButtonBand(QWidget* parent, const QString& acceptCaption, int sideMargin);
