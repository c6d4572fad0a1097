// Texts from the book, the settings file and the user are shown as they are,
// never read as markup: an "<img src=…>" in an invoice number, a caption or
// the currency mark would make a label or a message box load that file (a
// device without end fills the memory, a pipe stalls the program). The
// image here is a real picture beside the book: a text taken for markup
// grows to the picture's height, a plain one stays one line high.

#include "app/Hlavni.h"
#include "base/Dialogy.h"
#include "db/RecordSet.h"
#include "dialogs/DesktopDialogs.h"
#include "editing/DistinctValuesModel.h"
#include "editing/Editace_f.h"
#include "import/ImportCommand.h"
#include "search/Hledat_f.h"
#include "settings/Nastaveni_f.h"
#include "settings/TINI.h"
#include "support/BookFile.h"
#include "support/MainWindowParts.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFolder.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTextDocument>
#include <QtTest>

namespace {

// 19 characters: fits an invoice number. The picture is found in the
// current folder, which the test makes the program folder.
const QString kImage = QStringLiteral("<img src=obr.png>");
constexpr int kImageSize = 400;

// Labels below the window that would read their text as markup, by name.
QStringList markupLabels(const QWidget* window) {
    QStringList found;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->textFormat() != Qt::PlainText)
            found << label->objectName() + QStringLiteral(": ") + label->text();
    return found;
}

bool showsOneLine(const QLabel* label) {
    return label->sizeHint().height() < kImageSize / 4;
}

// What a tooltip shows, read back as text.
QString shownTip(const QString& tip) {
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
    TestFolder dir_;
    QString previousFolder_;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        QImage picture(kImageSize, kImageSize, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir_.file("obr.png")));
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        // A book and settings that carry the image where a user or another
        // program can put a text: the number, the partner, the currency mark
        // and the captions of the dates.
        BookRecord r = recordNumbered(kImage);
        r.dodavatel = kImage;
        prepareProgramFolder(dir_, {r, recordNumbered("F2")},
                             QByteArray("[Nastaveni]\r\nMena=") + kImage.toLatin1() +
                                 "\r\nPopiskaD1_FD=" + kImage.toLatin1() + "\r\n");
    }
    void cleanupTestCase() { QDir::setCurrent(previousFolder_); }

    // The main window's status line, the editing window's captions, the
    // search and the settings windows: every label shows plain text.
    void windowsShowPlainText() {
        MessageRecorder rec;
        THlavni w(dir_.path());
        QVERIFY(w.started());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(statusText(w, "La_Celkem").endsWith(kImage), qPrintable(statusText(w, "La_Celkem")));
        QVERIFY(showsOneLine(statusLabel(w, "La_Celkem")));
        QCOMPARE(markupLabels(&w), QStringList());

        QVERIFY(w.records().first());
        TEditace e(w.editaceHost(), &w);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCOMPARE(e.La_Datum1->text(), kImage);
        QVERIFY(showsOneLine(e.La_Datum1));
        QCOMPARE(markupLabels(&e), QStringList());
        e.close();

        THledat search(w.searchHost(), &w);
        QCOMPARE(markupLabels(&search), QStringList());
        TINI ini;
        TNastaveni settingsWindow(ini, dir_.file("Ordovan.ini"), &w, {});
        QCOMPARE(markupLabels(&settingsWindow), QStringList());
        QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.lastText()));
    }

    // The desktop's message box: the delete question names the number as it
    // is and stays one line high.
    void messageBoxShowsPlainText() {
        dialogy::installDesktopDialogs();
        THlavni w(dir_.path());
        QVERIFY(w.started());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.records().first());
        QString shown;
        bool plain = false;
        QVERIFY(modal::drive([&] { command(w, "Akce_Smazat")->trigger(); },
                             [&](QWidget* window) {
                                 auto* box = qobject_cast<QMessageBox*>(window);
                                 QVERIFY(box);
                                 auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                                 QVERIFY(label);
                                 shown = label->text();
                                 plain = label->textFormat() == Qt::PlainText && showsOneLine(label);
                                 box->reject();
                             }));
        QCOMPARE(shown, "Opravdu chcete odstranit záznam \"" + kImage + "\" ?");
        QVERIFY(plain);
        QCOMPARE(w.records().recordCount(), 2);
    }

    // The value picker's tooltip reads back as the value itself.
    void pickerToolTipIsTheValue() {
        Database db;
        db.open(dir_.file("Ordovan.mdb"));
        DistinctValuesModel model(db);
        model.open(QStringLiteral("FDosle"), QStringLiteral("Dodavatel_odberatel"));
        model.finishCounting();
        QVERIFY(model.rowCount() > 0);
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << shownTip(model.data(model.index(row, 0), Qt::ToolTipRole).toString());
        QVERIFY2(values.contains(kImage), qPrintable(values.join(u'|')));
    }

    // A file's name is the user's text too: the import preview's path and
    // the settings window's book file show theirs as they are.
    void pathToolTipsAreThePath() {
        const QString file = dir_.file(kImage + QStringLiteral(".txt"));
        TImportNahled preview(file, importreader::Survey{}, {});
        auto* shownPath = preview.findChild<QLabel*>(QStringLiteral("La_Soubor"));
        QVERIFY(shownPath);
        QCOMPARE(shownTip(shownPath->toolTip()), QDir::toNativeSeparators(file));

        TINI ini;
        EngineCopyHost host;
        host.bookFile = file;
        TNastaveni settingsWindow(ini, dir_.file("Ordovan.ini"), nullptr, host);
        auto* bookFile = settingsWindow.findChild<QRadioButton*>(QStringLiteral("RB_Soubor"));
        QVERIFY(bookFile);
        QCOMPARE(shownTip(bookFile->toolTip()), QDir::toNativeSeparators(file));
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
