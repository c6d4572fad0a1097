#include "app/DataFolder.h"
#include "app/Hlavni.h"
#include "app/OrdovanApplication.h"

#include <QDir>

int main(int argc, char** argv) {
    OrdovanApplication app(argc, argv);
    app.loadTranslations();
    const QString programDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    THlavni Hlavni(programDir, dataFolderFor(programDir));
    if (!Hlavni.started())
        return 1;
    Hlavni.show();
    const int code = app.exec();
    // Settings that could not be saved at close make an unsuccessful end.
    return code == 0 && Hlavni.closingSaveFailed() ? 1 : code;
}
