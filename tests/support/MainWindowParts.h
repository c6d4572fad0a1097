#pragma once
// A window's parts found as a user finds them: by their object names. The
// main window's commands are its QActions (Akce_...), its grid is DBGrid1 and
// its status line the labels of Panel1.

#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QtGlobal>

// The child of that name and type; a missing one ends the suite with its name,
// since every check after it would be about nothing.
template <typename T> T* named(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("%s has no %s named %s", qPrintable(parent.objectName()), T::staticMetaObject.className(),
               name);
    return child;
}

inline QAction* command(const QObject& window, const char* name) {
    return named<QAction>(window, name);
}

inline QTableView* grid(const QObject& window) {
    return named<QTableView>(window, "DBGrid1");
}

// A label of the status line (another window of the same owner may have a label of the same name).
inline QLabel* statusLabel(const QObject& window, const char* name) {
    return named<QLabel>(*named<QWidget>(window, "Panel1"), name);
}

inline QString statusText(const QObject& window, const char* name) {
    return statusLabel(window, name)->text();
}
