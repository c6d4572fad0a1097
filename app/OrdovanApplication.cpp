#include "app/OrdovanApplication.h"

#include "base/AppError.h"
#include "base/Dialogy.h"
#include "dialogs/DesktopDialogs.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>

// The pictures are compiled into a static library; this pulls them in.
static void loadPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace {

// A write past the file-size limit (ulimit -f) sends SIGXFSZ, which ends the
// process by default: the day's copy, an export or a stored record would take
// the program down, and the typed record with it. Ignored, the write fails
// with EFBIG and each of them says so in Czech as for a full disk. Done before
// QApplication is made, which writes caches of its own.
int& ignoringFileSizeSignal(int& argc) {
    std::signal(SIGXFSZ, SIG_IGN);
    return argc;
}

} // namespace

OrdovanApplication::OrdovanApplication(int& argc, char** argv)
    : QApplication(ignoringFileSizeSignal(argc), argv) {
    // The name is needed before the main window: it names the user's data folder.
    setApplicationName(QStringLiteral("Ordovan"));
    // The desktop entry and the icon the desktop shows for the running program.
    setDesktopFileName(QStringLiteral("ordovan"));
    loadPictures();
    setWindowIcon(QIcon(QStringLiteral(":/icons/ordovan.svg")));
    dialogy::installDesktopDialogs();
}

bool OrdovanApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        dialogy::ErrorBox(e.message(), e.details());
    } catch (const std::exception& e) {
        dialogy::ErrorBox(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

namespace {

// Key names in menus as a Czech desktop shows them: "Ins" and "Del", which
// Qt's Czech translation writes out as "Insert" and "Delete".
class KeyNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QShortcut") == 0 &&
            (qstrcmp(sourceText, "Ins") == 0 || qstrcmp(sourceText, "Del") == 0))
            return QString::fromLatin1(sourceText);
        return QString();
    }
};

} // namespace

void OrdovanApplication::loadTranslations() {
    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
    // Installed last, so asked first.
    installTranslator(new KeyNames(this));
}
