// The child of the crash suite (tst_crash): does one kind of work over and over
// until it is killed, and tells the parent through its standard output, one
// line at a time and before it goes on, what it has finished.
//
//   crash_child store <book> <round>     stores records through the record set;
//                                        "stored <n> <Id>" after each store returned
//   crash_child export <book> <target>   exports the received book again and again;
//                                        "exported" after each export returned
//   crash_child settings <ini> <a> <b>   writes the settings record with the
//                                        company name a, then b, then a ...;
//                                        "written <name>" after each write returned
//
// "ready" comes first, once the work is about to begin.

#include "CrashRecords.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "export/Export1.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <unistd.h>

namespace {

// Straight to the pipe, no buffer of our own: when this returns the parent can read it.
void say(const QByteArray& line) {
    const QByteArray text = line + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.constData() + done, size_t(text.size() - done));
        if (n <= 0)
            ::_exit(3);
        done += n;
    }
}

int store(const QString& book, int round) {
    Database db;
    db.open(book);
    RecordSet rs(db);
    rs.open(QStringLiteral("FDosle"));
    say("ready");
    for (int n = 0;; ++n) {
        const crash::Record r = crash::record(round, n);
        rs.append();
        rs.setValue(Field::Cislo, r.cislo);
        rs.setValue(Field::Dodavatel_odberatel, r.dodavatel);
        rs.setValue(Field::Specifikace, r.specifikace);
        rs.setValue(Field::Celkem, qlonglong(r.celkem));
        rs.setValue(Field::Datum1, r.datum1);
        rs.setValue(Field::Datum2, r.datum2);
        rs.setValue(Field::Poznamka, r.poznamka);
        if (!rs.post())
            return 4;
        say("stored " + QByteArray::number(n) + ' ' + QByteArray::number(rs.bookmark()));
    }
}

int exportBook(const QString& book, const QString& target) {
    Database db;
    db.open(book);
    say("ready");
    for (;;) {
        export1::writeDelimitedFile(db, QStringLiteral("FDosle"), target, export1::DelimitedOptions());
        say("exported");
    }
}

int writeSettings(const QString& ini, const QString& a, const QString& b) {
    TINI record = settings::readTINI(ini);
    say("ready");
    for (int n = 0;; ++n) {
        record.NazevSubjektu = n % 2 ? b : a;
        settings::writeTINI(ini, record);
        say("written " + record.NazevSubjektu.toUtf8());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("store"))
            return store(args[2], args[3].toInt());
        if (args.size() == 4 && args[1] == QLatin1String("export"))
            return exportBook(args[2], args[3]);
        if (args.size() == 5 && args[1] == QLatin1String("settings"))
            return writeSettings(args[2], args[3], args[4]);
    } catch (const std::exception& e) {
        say(QByteArray("error ") + e.what());
        return 2;
    }
    say("usage");
    return 1;
}
