#pragma once
// The main window: start-up, the hub of every command, and the owner of the
// connection, the settings record and the shared state other windows use.

#include "db/Database.h"
#include "settings/TINI.h"

#include <QLabel>
#include <QMainWindow>

// The last search's parameters.
struct THledParam {
    QString SearchField;
    QString SearchText;
    bool WholeValue = false;
};

class THlavni : public QMainWindow {
    Q_OBJECT
public:
    // Outer size of the window as designed, and of the editing window.
    static constexpr QSize kDesignedSize{960, 640};
    static constexpr QSize kMinimumSize{820, 596};
    static constexpr QSize kEditaceSize{591, 382};

    // programDir ends with the path separator. The whole start-up runs here;
    // started() tells whether it succeeded.
    explicit THlavni(const QString& programDir, QWidget* parent = nullptr);
    ~THlavni() override;

    bool started() const { return started_; }

    // Shared state that other windows read and change.
    QString ProgramDir;
    TINI INI;
    QString BookTable;
    int EditaceLeft = 0;
    int EditaceTop = 0;
    THledParam HledParam;

    Database& ADOConnection1() { return connection_; }
    QString iniPath() const;
    QString databasePath() const;

    QLabel* La_TypProstredi = nullptr;

    // Table name and book label for a TypProstredi value; empty for a value
    // that names no book.
    static QString bookTableFor(int typProstredi);
    static QString bookLabelFor(int typProstredi);

private:
    bool startUp();
    void fatal(const QString& caption, const QString& message);
    void buildLayout();

    Database connection_;
    bool started_ = false;
};
