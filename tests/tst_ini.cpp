#include "base/AppError.h"
#include "base/Win1250.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/OtherUser.h"
#include "support/SettingsSample.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TestIni : public QObject {
    Q_OBJECT
private slots:
    // One row per reading rule: file content, what is read, default, expected.
    void readRules_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type"); // s = text, i = integer, b = boolean
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray("[A]\r\nk=hello\r\n") << "s"
                              << "k"
                              << "d"
                              << "hello";
        QTest::newRow("missing key default") << QByteArray("[A]\r\n") << "s"
                                             << "k"
                                             << "d"
                                             << "d";
        QTest::newRow("empty text is empty") << QByteArray("[A]\r\nk=\r\n") << "s"
                                             << "k"
                                             << "CZK"
                                             << "";
        QTest::newRow("case-insensitive names") << QByteArray("[a]\r\nKEY=v\r\n") << "s"
                                                << "key"
                                                << ""
                                                << "v";
        QTest::newRow("blanks trimmed") << QByteArray("[A]\r\n  k  =   v w  \r\n") << "s"
                                        << "k"
                                        << ""
                                        << "v w";
        QTest::newRow("double quotes removed") << QByteArray("[A]\nk=\" v \"\n") << "s"
                                               << "k"
                                               << ""
                                               << " v ";
        QTest::newRow("single quotes removed") << QByteArray("[A]\nk='v'\n") << "s"
                                               << "k"
                                               << ""
                                               << "v";
        QTest::newRow("only one pair") << QByteArray("[A]\nk=\"\"v\"\"\n") << "s"
                                       << "k"
                                       << ""
                                       << "\"v\"";
        QTest::newRow("mismatched quotes kept") << QByteArray("[A]\nk=\"v'\n") << "s"
                                                << "k"
                                                << ""
                                                << "\"v'";
        QTest::newRow("first equals sign") << QByteArray("[A]\nk=a=b\n") << "s"
                                           << "k"
                                           << ""
                                           << "a=b";
        QTest::newRow("2047 characters") << QByteArray("[A]\nk=" + QByteArray(3000, 'x') + "\n") << "s"
                                         << "k"
                                         << "" << QString(2047, 'x');
        QTest::newRow("Windows-1250") << QByteArray("[A]\nk=\xDA\xE8\x65t\n") << "s"
                                      << "k"
                                      << ""
                                      << "Účet";
        QTest::newRow("first duplicate section wins") << QByteArray("[A]\nk=1\n[A]\nk=2\n") << "s"
                                                      << "k"
                                                      << ""
                                                      << "1";
        QTest::newRow("first duplicate key wins") << QByteArray("[A]\nk=1\nK=2\n") << "s"
                                                  << "k"
                                                  << ""
                                                  << "1";
        QTest::newRow("missing bracket") << QByteArray("[A\nk=v\n") << "s"
                                         << "k"
                                         << ""
                                         << "v";
        QTest::newRow("garbage lines ignored") << QByteArray("\x01\x02\xFF\n[A]\njunk\n=x\nk=v\n") << "s"
                                               << "k"
                                               << ""
                                               << "v";
        QTest::newRow("other section not read") << QByteArray("[B]\nk=v\n") << "s"
                                                << "k"
                                                << "d"
                                                << "d";
        QTest::newRow("lone CR lines") << QByteArray("[A]\rk=v\r") << "s"
                                       << "k"
                                       << ""
                                       << "v";
        QTest::newRow("decimal") << QByteArray("[A]\nk=42\n") << "i"
                                 << "k"
                                 << "7"
                                 << "42";
        QTest::newRow("negative") << QByteArray("[A]\nk=-5\n") << "i"
                                  << "k"
                                  << "7"
                                  << "-5";
        QTest::newRow("hex dollar") << QByteArray("[A]\nk=$1F\n") << "i"
                                    << "k"
                                    << "7"
                                    << "31";
        QTest::newRow("hex 0x") << QByteArray("[A]\nk=0x1\n") << "i"
                                << "k"
                                << "7"
                                << "1";
        QTest::newRow("hex 0X") << QByteArray("[A]\nk=0XFF\n") << "i"
                                << "k"
                                << "7"
                                << "255";
        QTest::newRow("hex all bits") << QByteArray("[A]\nk=$FFFFFFFF\n") << "i"
                                      << "k"
                                      << "7"
                                      << "-1";
        QTest::newRow("not an integer") << QByteArray("[A]\nk=12a\n") << "i"
                                        << "k"
                                        << "7"
                                        << "7";
        QTest::newRow("out of range") << QByteArray("[A]\nk=99999999999\n") << "i"
                                      << "k"
                                      << "7"
                                      << "7";
        QTest::newRow("empty integer default") << QByteArray("[A]\nk=\n") << "i"
                                               << "k"
                                               << "7"
                                               << "7";
        QTest::newRow("bool 1") << QByteArray("[A]\nk=1\n") << "b"
                                << "k"
                                << "0"
                                << "1";
        QTest::newRow("bool 2 is true") << QByteArray("[A]\nk=2\n") << "b"
                                        << "k"
                                        << "0"
                                        << "1";
        QTest::newRow("bool 0") << QByteArray("[A]\nk=0\n") << "b"
                                << "k"
                                << "1"
                                << "0";
        QTest::newRow("bool yes is default") << QByteArray("[A]\nk=yes\n") << "b"
                                             << "k"
                                             << "0"
                                             << "0";
        QTest::newRow("bool empty is default") << QByteArray("[A]\nk=\n") << "b"
                                               << "k"
                                               << "1"
                                               << "1";
    }
    void readRules() {
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, def);
        QFETCH(QString, expected);
        TestFolder dir;
        dir.write("t.ini", content);
        IniFile f(dir.file("t.ini"));
        QString got;
        if (type == "s")
            got = f.readString("A", key, def);
        else if (type == "i")
            got = QString::number(f.readInteger("A", key, def.toInt()));
        else
            got = f.readBool("A", key, def == "1") ? "1" : "0";
        QCOMPARE(got, expected);
    }

    void writeKeepsOtherLinesAndUsesCrlf() {
        TestFolder dir;
        dir.write("t.ini", "; note\n[A]\nx=1\n\n[B]\ny=2\n");
        IniFile f(dir.file("t.ini"));
        f.writeString("a", "x", "9");    // existing key, other letter case of the section
        f.writeString("A", "z", "Žluť"); // new key in an existing section
        f.writeInteger("C", "n", 5);     // new section
        f.save();
        QCOMPARE(dir.read("t.ini"),
                 QByteArray("; note\r\n[A]\r\nx=9\r\nz=\x8Elu\x9D\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nn=5\r\n"));
        IniFile back(dir.file("t.ini"));
        QCOMPARE(back.readString("A", "z", ""), QString("Žluť"));
    }

    // The writer keeps no more of a value than the reader gives back, so
    // what the file holds is what the next start reads.
    void writerCutsAtTheReadersLimit() {
        TestFolder dir;
        const QString longest = QString::fromUtf8("ěšč").repeated(1000).left(IniFile::kMaxValueLength);
        IniFile f(dir.file("t.ini"));
        f.writeString("A", "a", longest);
        f.writeString("A", "b", longest + "xyz");
        f.save();
        QCOMPARE(dir.read("t.ini"),
                 "[A]\r\na=" + win1250::encode(longest) + "\r\nb=" + win1250::encode(longest) + "\r\n");
        const IniFile back(dir.file("t.ini"));
        QCOMPARE(back.readString("A", "a", ""), longest);
        QCOMPARE(back.readString("A", "b", ""), longest);
    }

    // A file of up to kMaxFileSize bytes is read; one byte more and it is not
    // read at all, and not replaced by a save either.
    void sizeBound_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << IniFile::kMaxFileSize << true;
        QTest::newRow("one byte more") << IniFile::kMaxFileSize + 1 << false;
        QTest::newRow("100 MB") << qint64(100) * 1024 * 1024 << false;
    }
    void sizeBound() {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        dir.write("Ordovan.ini", "[Nastaveni]\r\nNazevSubjektu=Pek\xE1rna\r\n;");
        {
            // The rest is a comment line of zero bytes, made sparse: quick to make at any size.
            QFile f(path);
            QVERIFY(f.resize(size));
        }
        const QDateTime written = QFileInfo(path).lastModified();
        const IniFile f(path);
        QCOMPARE(f.tooLarge(), !read);
        QCOMPARE(settings::readTINI(path).NazevSubjektu, read ? QString("Pekárna") : QString());
        QCOMPARE(settings::unreadWarning(path).isEmpty(), read);
        if (read)
            return;
        QCOMPARE(
            settings::unreadWarning(path),
            "Soubor nastavení „" + QDir::toNativeSeparators(path) + "“ je příliš velký (" +
                QLocale().toString(double(size) / (1024 * 1024), 'f', 1) +
                "\u00A0MB; nastavení má obvykle jen několik kB). Program ho nenačetl a začíná s výchozím "
                "nastavením.\n\nSoubor zůstal beze změny a program do něj nic neuloží, dokud ho neodstraníte "
                "nebo nenahradíte zálohou.");
        try {
            settings::writeTypProstredi(path, 1);
            QFAIL("a file that was not read was replaced");
        } catch (const EIniFileException& e) {
            QVERIFY2(e.message().startsWith("Nastavení nelze uložit do souboru „" +
                                            QDir::toNativeSeparators(path) + "“: soubor je příliš velký ("),
                     qPrintable(e.message()));
        }
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(QFileInfo(path).lastModified(), written);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ordovan.ini"});
    }

    void refusedWriteRaisesAndLeavesNothing() {
        TestFolder dir;
        const QString path = dir.file("missing/Ordovan.ini");
        IniFile f(path);
        f.writeString("A", "k", "v");
        try {
            f.save();
            QFAIL("no error");
        } catch (const EIniFileException& e) {
            QCOMPARE(e.message(), "Nastavení nelze uložit do souboru „" + path + "“: složka neexistuje.");
        }
        // A folder standing where the file should be.
        QDir(dir.path()).mkdir("Ordovan.ini");
        IniFile g(dir.file("Ordovan.ini"));
        g.writeString("A", "k", "v");
        QVERIFY_THROWS_EXCEPTION(EIniFileException, g.save());
        QVERIFY(QFileInfo(dir.file("Ordovan.ini")).isDir());
    }

    // A settings file the user may not write, in a folder the user may write,
    // is left as it is (its content and its owner), refused with the words a
    // folder that may not be written gets.
    void fileThatMayNotBeWrittenIsLeftAlone() {
        using P = QFileDevice;
        const QByteArray before = "[Nastaveni]\r\nTypProstredi=0\r\n";
        TestFolder open;
        const QString path = open.file("Ordovan.ini");
        open.write("Ordovan.ini", before);
        const uint owner = QFileInfo(path).ownerId();
        QVERIFY(QFile::setPermissions(open.path(), P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup |
                                                       P::WriteGroup | P::ExeGroup | P::ReadOther |
                                                       P::WriteOther | P::ExeOther));
        QVERIFY(QFile::setPermissions(path, P::ReadOwner | P::ReadGroup | P::ReadOther));
        TestFolder locked;
        const QString lockedPath = locked.file("Ordovan.ini");
        locked.write("Ordovan.ini", before);
        QVERIFY(QFile::setPermissions(lockedPath, P::ReadOwner | P::WriteOwner | P::ReadGroup |
                                                      P::WriteGroup | P::ReadOther | P::WriteOther));
        QVERIFY(QFile::setPermissions(locked.path(), P::ReadOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup |
                                                         P::ReadOther | P::ExeOther));
        QString fileRefused;
        QString folderRefused;
        {
            OtherUser user;
            if (::geteuid() == 0 && !user.changed())
                QSKIP("the file-system identity cannot be changed here");
            try {
                settings::writeTypProstredi(path, 1);
            } catch (const EIniFileException& e) {
                fileRefused = e.message();
            }
            try {
                settings::writeTypProstredi(lockedPath, 1);
            } catch (const EIniFileException& e) {
                folderRefused = e.message();
            }
        }
        QFile::setPermissions(locked.path(), P::ReadOwner | P::WriteOwner | P::ExeOwner);
        const QString words = QStringLiteral("“: k zápisu nemáte oprávnění. Soubor zůstal beze změny.");
        QCOMPARE(folderRefused, "Nastavení nelze uložit do souboru „" + lockedPath + words);
        QCOMPARE(fileRefused, "Nastavení nelze uložit do souboru „" + path + words);
        QCOMPARE(open.read("Ordovan.ini"), before);
        QCOMPARE(QFileInfo(path).ownerId(), owner);
        QCOMPARE(QDir(open.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ordovan.ini"});
    }

    void tiniDefaultsAndValues() {
        TestFolder dir;
        TINI d = settings::readTINI(dir.file("Ordovan.ini"));
        QCOMPARE(d.Mena, QString("CZK"));
        QCOMPARE(d.PopiskaD3_FO, QString("Datum úhrady"));
        QCOMPARE(d.Prefix_FD, QString("FD_"));
        QVERIFY(!d.AutoCislo_FD && !d.UkladatFrm);
        QVERIFY(!QFile::exists(dir.file("Ordovan.ini")));

        dir.write("Ordovan.ini",
                  "[Nastaveni]\r\nMena=\r\nTypProstredi=0x1\r\nNazevSubjektu=\xC8\x65rn\xFD s.r.o.\r\n"
                  "AutoCislo_FO=2\r\n[Konfig]\r\nUkladatFrm=yes\r\nUkladatTabulkuDB=1\r\n");
        TINI t = settings::readTINI(dir.file("Ordovan.ini"));
        QCOMPARE(t.Mena, QString(""));
        QCOMPARE(t.TypProstredi, 1);
        QCOMPARE(t.NazevSubjektu, QString("Černý s.r.o."));
        QVERIFY(t.AutoCislo_FO);
        QVERIFY(!t.UkladatFrm);
        QVERIFY(t.UkladatTabulkuDB);

        // Written in the specified order, read back the same.
        t.Ulice = "Dlouhá 5";
        settings::writeTINI(dir.file("Ordovan.ini"), t);
        const TINI r = settings::readTINI(dir.file("Ordovan.ini"));
        QCOMPARE(r.Ulice, t.Ulice);
        QCOMPARE(r.NazevSubjektu, t.NazevSubjektu);
        QCOMPARE(r.TypProstredi, 1);
        const QByteArray bytes = dir.read("Ordovan.ini");
        QVERIFY(bytes.indexOf("OdpovednaOsoba=") < bytes.indexOf("Prefix_FO="));
        QVERIFY(bytes.indexOf("PopiskaD3_FO=") < bytes.indexOf("AutoCislo_FD="));
    }

    // Every field through the file, with two sets of values of its own: each
    // is written under its own key and section and read back the same.
    void everyFieldRoundTripsThroughTheFile() {
        for (int set : {0, 1}) {
            TestFolder dir;
            const QString path = dir.file("Ordovan.ini");
            const TINI written = settingsample::record(set);
            settings::writeTypProstredi(path, written.TypProstredi);
            settings::writeTINI(path, written);
            const TINI read = settings::readTINI(path);
            QCOMPARE(read.TypProstredi, written.TypProstredi);
            IniFile file(path);
            QCOMPARE(file.readInteger("Nastaveni", "TypProstredi", -1), written.TypProstredi);
            for (const settingsample::Field& f : settingsample::fields()) {
                const QString expected = settingsample::valueOf(f, set);
                QVERIFY2(settingsample::valueIn(read, f) == expected, f.key);
                QVERIFY2(file.readString(f.section, f.key, "<chybí>") == expected, f.key);
            }
        }
    }

    // Texts that the reader would change (blanks at their ends, one enclosing
    // pair of quotes) are written so that they read back as themselves.
    void textsReadBackAsWritten() {
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        TINI t;
        t.OdpovednaOsoba = "  Jana Nováková  ";
        t.NazevSubjektu = "\"Pekárna\"";
        t.Ulice = "'Dlouhá'";
        t.Mesto = "\"";
        t.Tel = " ";
        settings::writeTINI(path, t);
        const TINI read = settings::readTINI(path);
        QCOMPARE(read.OdpovednaOsoba, t.OdpovednaOsoba);
        QCOMPARE(read.NazevSubjektu, t.NazevSubjektu);
        QCOMPARE(read.Ulice, t.Ulice);
        QCOMPARE(read.Mesto, t.Mesto);
        QCOMPARE(read.Tel, t.Tel);
        QCOMPARE(IniFile(path).readString("Nastaveni", "Mena", ""),
                 QStringLiteral("CZK")); // plain texts stay plain
    }

    // The longest texts a value holds, with a blank or a quote at an end:
    // the quotes round them survive the cut, and so does their last character.
    void longestTextsReadBackAsWritten_data() {
        QTest::addColumn<QString>("text");
        const QString x = QString("x").repeated(IniFile::kMaxValueLength - 1);
        QTest::newRow("blank at the end") << x + " ";
        QTest::newRow("blank at the start") << " " + x;
        QTest::newRow("in quotes") << "\"" + x.left(IniFile::kMaxValueLength - 2) + "\"";
        QTest::newRow("longer than a value, blank at the cut") << x + " " + x;
    }
    void longestTextsReadBackAsWritten() {
        QFETCH(QString, text);
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        TINI t;
        t.NazevSubjektu = text;
        settings::writeTINI(path, t);
        QCOMPARE(settings::readTINI(path).NazevSubjektu, text.left(IniFile::kMaxValueLength));
        settings::writeHistory(path, {text.left(IniFile::kMaxValueLength)});
        QCOMPARE(settings::readHistory(path), QStringList{text.left(IniFile::kMaxValueLength)});
    }

    // Saved by another editor as UTF-8 with the mark of byte order: the first
    // section is read, and a save keeps the file's encoding and every letter.
    void utf8WithItsMark() {
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        dir.write("Ordovan.ini",
                  "\xEF\xBB\xBF[Nastaveni]\r\nNazevSubjektu=Pekárna Łódź\r\nTypProstredi=1\r\n");
        QCOMPARE(settings::readTINI(path).NazevSubjektu, QString("Pekárna Łódź"));
        QCOMPARE(settings::readTINI(path).TypProstredi, 1);
        settings::writeTypProstredi(path, 0);
        QCOMPARE(dir.read("Ordovan.ini"),
                 QByteArray("\xEF\xBB\xBF[Nastaveni]\r\nNazevSubjektu=Pekárna Łódź\r\nTypProstredi=0\r\n"));
    }

    // A pipe named as the settings file is not opened (a start would wait on
    // it for ever): the defaults are read and the user is told.
    void pipeInPlaceOfTheFile() {
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        std::atomic<bool> done{false};
        TINI read;
        std::thread reader([&] {
            read = settings::readTINI(path);
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 3000)
            QThread::msleep(10);
        const bool waited = !done;
        // A reader that waits is let go: a writer comes and goes at once.
        if (waited)
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        reader.join();
        QVERIFY2(!waited, "the settings reader waited on a pipe");
        QCOMPARE(read.Mena, TINI().Mena);
        QCOMPARE(settings::unreadWarning(path),
                 "„" + QDir::toNativeSeparators(path) +
                     "“ není soubor nastavení, ale například složka nebo roura. Program nastavení nenačetl a "
                     "začíná s výchozím nastavením.");
        // A save puts the settings file in the pipe's place.
        settings::writeTypProstredi(path, 1);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(settings::readTINI(path).TypProstredi, 1);
        QCOMPARE(settings::unreadWarning(path), QString());
    }

    void history() {
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        settings::writeHistory(path, {});
        QVERIFY(!QFile::exists(path)); // an empty history writes nothing
        settings::writeHistory(path, {"a", "none", "b"});
        IniFile f(path);
        QCOMPARE(f.readString("Seznam", "Polozka3", ""), QString("b"));
        QCOMPARE(f.readString("Seznam", "Polozka20", ""), QString("none"));
        QCOMPARE(settings::readHistory(path), (QStringList{"a", "b"}));

        // An item with a NUL in it (another program wrote the file) cannot be
        // saved again; it is not shown either, so a save keeps what was read.
        dir.write("Ordovan.ini",
                  QByteArray("[Seznam]\r\nPolozka1=x\r\nPolozka2=a") + '\0' + "b\r\nPolozka3=y\r\n");
        const QStringList read = settings::readHistory(path);
        QCOMPARE(read, (QStringList{"x", "y"}));
        settings::writeHistory(path, read);
        QCOMPARE(settings::readHistory(path), read);
    }

    void geometryAndWidths() {
        TestFolder dir;
        const QString path = dir.file("Ordovan.ini");
        QCOMPARE(settings::readWindowGeometry(path, QRect(0, 0, 900, 600)), QRect(0, 0, 900, 600));
        dir.write("Ordovan.ini",
                  "[HlavniFrm]\nZleva=10\nSirka=\n[TabulkaDB]\nCelkem=0\nCislo=abc\nPoznamka=150\n");
        QCOMPARE(settings::readWindowGeometry(path, QRect(0, 0, 900, 600)), QRect(10, 0, 900, 600));
        QCOMPARE(settings::readColumnWidths(path, {"Cislo", "Celkem", "Poznamka", "Datum1"}),
                 (QList<int>{0, 0, 150, 0}));
        settings::writeWindowState(path, QRect(1, 2, 830, 600), {{"Cislo", 80}});
        IniFile f(path);
        QCOMPARE(f.readInteger("HlavniFrm", "Vyska", 0), 600);
        QCOMPARE(f.readInteger("TabulkaDB", "Cislo", 0), 80);
        QCOMPARE(f.readInteger("TabulkaDB", "Poznamka", 0), 150);
    }
};

QTEST_MAIN(TestIni)
#include "tst_ini.moc"
