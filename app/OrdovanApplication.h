#pragma once
// The application object: the general error report lives in notify(), so an
// error that no code catches is shown to the user and the program goes on.

#include <QApplication>

class OrdovanApplication : public QApplication {
public:
    OrdovanApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Qt's Czech translations, so the standard dialogs speak Czech.
    void loadTranslations();
};
