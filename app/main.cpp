#include "app/Hlavni.h"
#include "app/OrdovanApplication.h"

#include <QDir>

int main(int argc, char** argv) {
    OrdovanApplication app(argc, argv);
    app.loadTranslations();
    THlavni Hlavni(QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/');
    if (!Hlavni.started())
        return 1;
    Hlavni.show();
    return app.exec();
}
