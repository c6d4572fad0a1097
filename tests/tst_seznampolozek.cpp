#include "db/Database.h"
#include "dialogs/ScreenFit.h"
#include "editing/DistinctValuesModel.h"
#include "editing/SeznamPolozek_f.h"
#include "support/BookFile.h"
#include "support/MessageRecorder.h"
#include "support/TestFolder.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

struct Book {
    TestFolder dir;
    Database db;
    Book() { makeBookFile(db, dir.file("Ordovan.mdb")); }
    // Adds records with these suppliers (a null QString stores no value).
    void suppliers(const QStringList& values, const QString& table = "FDosle") {
        Statement st(db.handle(),
                     QString("INSERT INTO %1 (Cislo, Dodavatel_odberatel, Celkem, Datum1, Datum2) "
                             "VALUES ('1', ?1, 0, '2024-01-01', '2024-01-01')")
                         .arg(table));
        db.exec("BEGIN");
        for (const QString& v : values) {
            st.reset();
            if (v.isNull())
                st.bindNull(0);
            else
                st.bind(0, v);
            st.run();
        }
        db.exec("COMMIT");
    }
};

QStringList listed(TSeznamPolozek& p) {
    p.records->finishCounting();
    QStringList out;
    for (int r = 0; r < p.records->rowCount(); ++r)
        out << p.records->valueAt(r);
    return out;
}

// A picker shown (not modal, so the test can drive it) on the supplier column.
std::unique_ptr<TSeznamPolozek> showPicker(Book& b, const QString& table = "FDosle") {
    auto p = std::make_unique<TSeznamPolozek>(b.db, nullptr);
    p->TableName = table;
    p->ColumnName = "Dodavatel_odberatel";
    p->show();
    return p;
}

void filterBy(TSeznamPolozek& p, const QString& text) {
    p.Ed_Vyraz->setText(text);
    QTest::mouseClick(p.Tl_Filtr, Qt::LeftButton);
}

void doubleClickRow(TSeznamPolozek& p, int row) {
    const QRect r = p.DBGrid1->visualRect(p.records->index(row, 0));
    QTest::mouseClick(p.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(p.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestSeznamPolozek : public QObject {
    Q_OBJECT
private slots:
    void czechLetterCaseInLike_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<int>("expected"); // 1 match, 0 no match, -1 NULL
        QTest::newRow("czech lower finds upper") << "Čedok a.s."
                                                 << "%č%"
                                                 << "" << 1;
        QTest::newRow("czech upper finds lower") << "Ďáblice"
                                                 << "%ĎÁBL%"
                                                 << "" << 1;
        QTest::newRow("ascii case") << "Alfa"
                                    << "aLFA"
                                    << "" << 1;
        QTest::newRow("no diacritics folding") << "Čedok"
                                               << "c%"
                                               << "" << 0;
        QTest::newRow("underscore one letter") << "Řepka"
                                               << "_epka"
                                               << "" << 1;
        QTest::newRow("underscore not two") << "Řepka"
                                            << "_pka"
                                            << "" << 0;
        QTest::newRow("percent empty run") << "abc"
                                           << "abc%"
                                           << "" << 1;
        QTest::newRow("anchored start") << "xabc"
                                        << "abc%"
                                        << "" << 0;
        QTest::newRow("backtracking") << "aXbXbXc"
                                      << "a%b%c"
                                      << "" << 1;
        QTest::newRow("apostrophe") << "O'Neil s.r.o."
                                    << "%o'n%"
                                    << "" << 1;
        QTest::newRow("escaped percent literal") << "50% sleva"
                                                 << "50\\%%"
                                                 << "\\" << 1;
        QTest::newRow("escaped percent not wild") << "50 sleva"
                                                  << "50\\%%"
                                                  << "\\" << 0;
        QTest::newRow("escaped underscore") << "sqlite_x"
                                            << "sqlite\\_%"
                                            << "\\" << 1;
        QTest::newRow("escaped underscore not wild") << "sqliteAx"
                                                     << "sqlite\\_%"
                                                     << "\\" << 0;
        QTest::newRow("null value") << QString() << "%"
                                    << "" << -1;
    }
    void czechLetterCaseInLike() {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, escape);
        QFETCH(int, expected);
        Book b;
        Statement st(b.db.handle(), escape.isEmpty() ? "SELECT ?1 LIKE ?2" : "SELECT ?1 LIKE ?2 ESCAPE ?3");
        if (value.isNull())
            st.bindNull(0);
        else
            st.bind(0, value);
        st.bind(1, pattern);
        if (!escape.isEmpty())
            st.bind(2, escape);
        QVERIFY(st.step());
        QCOMPARE(st.isNull(0) ? -1 : int(st.int64(0)), expected);
    }

    void escapeMustBeOneCharacter() {
        Book b;
        Statement st(b.db.handle(), "SELECT 'a' LIKE 'a' ESCAPE 'xy'");
        QVERIFY_THROWS_EXCEPTION(DbError, st.step());
        // The engine's own tables stay out of the user tables (a LIKE with ESCAPE).
        QCOMPARE(b.db.userTables().contains("sqlite_sequence"), false);
    }

    // On a screen lower than the window (1024 x 768 scaled by 1.5) the list
    // is shortened so that the window and its buttons fit; the user may make
    // the window larger, and the list grows with it.
    void fitsAScaledScreen() {
        Book b;
        b.suppliers({"Alfa", "Beta"});
        const QRect area(0, 0, 683, 512);
        screenfit::setAvailableAreaForTests(area);
        auto p = showPicker(b);
        screenfit::setAvailableAreaForTests(std::nullopt);
        QVERIFY(area.contains(QRect(p->pos(), p->size() + screenfit::frameExtent(p.get()))));
        QVERIFY(p->height() < TSeznamPolozek::kClientSize.height());
        for (QWidget* child : std::initializer_list<QWidget*>{p->DBGrid1, p->La_Pocitadlo, p->Ed_Vyraz,
                                                              p->Tl_Filtr, p->Tl_Ok, p->Tl_Storno})
            QVERIFY2(p->rect().contains(child->geometry()), qPrintable(child->objectName()));
        QCOMPARE(p->Tl_Storno->geometry().bottom(), p->height() - 1 - 9);
        p->resize(700, 600);
        QTRY_COMPARE(p->DBGrid1->size(), QSize(700 - 18, 600 - 50));
        QCOMPARE(p->Tl_Storno->geometry().topLeft(), QPoint(700 - 85, 600 - 34));
        QCOMPARE(listed(*p), QStringList({"Alfa", "Beta"}));
    }

    void windowAsDesigned() {
        Book b;
        b.suppliers({"Alfa"});
        auto p = showPicker(b);
        QCOMPARE(p->windowTitle(), QString("Seznam položek"));
        QCOMPARE(p->size(), QSize(499, 515));
        QCOMPARE(p->DBGrid1->size(), QSize(481, 465));
        QCOMPARE(p->DBGrid1->columnWidth(0), 450);
        QCOMPARE(p->records->headerData(0, Qt::Horizontal).toString(), QString("Dodavatel_odberatel"));
        QCOMPARE(p->Tl_Filtr->text(), QString("Filtr"));
        QCOMPARE(p->Tl_Filtr->property("tag").toInt(), 0);
        QVERIFY(p->Ed_Vyraz->text().isEmpty());
        QCOMPARE(p->Ed_Vyraz->focusPolicy(), Qt::ClickFocus);
        // The counter shows seven-digit counts whole, and the filter box beside it is not covered.
        QVERIFY(p->La_Pocitadlo->width() >=
                p->La_Pocitadlo->fontMetrics().horizontalAdvance(QString("1191230 z 1191230")));
        QVERIFY(p->La_Pocitadlo->geometry().right() < p->Ed_Vyraz->geometry().left());
        QVERIFY(p->Ed_Vyraz->geometry().right() < p->Tl_Filtr->geometry().left());
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        // Tab goes round the buttons and the grid; the filter box is left out.
        for (QWidget* next :
             std::initializer_list<QWidget*>{p->Tl_Filtr, p->Tl_Ok, p->Tl_Storno, p->DBGrid1, p->Tl_Filtr}) {
            QCOMPARE(QApplication::focusWidget(), next);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(!p->DBGrid1->model()->flags(p->records->index(0, 0)).testFlag(Qt::ItemIsEditable));
    }

    void distinctNonEmptyValues() {
        Book b;
        b.suppliers({"Beta", "Alfa", "", QString(), "Alfa", "Gama"});
        b.suppliers({"Delta"}, "FOdeslane");
        // Every write changes the file, its change counter at least.
        const QByteArray fileBefore = b.dir.read("Ordovan.mdb");
        auto p = showPicker(b);
        QCOMPARE(listed(*p), QStringList({"Alfa", "Beta", "Gama"}));
        QCOMPARE(p->La_Pocitadlo->text(), QString("1 z 3"));
        QCOMPARE(p->SelectedValue, QString("Alfa"));
        QVERIFY(p->Tl_Ok->isEnabled());
        QTest::keyClick(p->DBGrid1, Qt::Key_Down);
        QCOMPARE(p->La_Pocitadlo->text(), QString("2 z 3"));
        QCOMPARE(p->SelectedValue, QString("Beta"));
        // The other book's values stay out.
        auto q = showPicker(b, "FOdeslane");
        QCOMPARE(listed(*q), QStringList({"Delta"}));
        p.reset();
        q.reset();
        QCOMPARE(b.dir.read("Ordovan.mdb"), fileBefore); // the picker never writes
    }

    void emptyList() {
        Book b;
        b.suppliers({"", QString()});
        MessageRecorder rec;
        auto p = showPicker(b);
        QCOMPARE(p->records->rowCount(), 0);
        QCOMPARE(p->La_Pocitadlo->text(), QString("0 z 0"));
        QVERIFY(!p->Tl_Ok->isEnabled());
        QVERIFY(p->SelectedValue.isEmpty());
        QTest::mouseDClick(p->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.lastText(), QString("Není vybrána žádná položka"));
        QVERIFY(p->isVisible());
        QCOMPARE(p->result(), int(QDialog::Rejected));
    }

    void blankFilterIsRefused() {
        Book b;
        b.suppliers({"Alfa", "Beta"});
        MessageRecorder rec;
        auto p = showPicker(b);
        for (const QString& blank : {QString(), QString("   ")}) {
            rec.boxes.clear();
            filterBy(*p, blank);
            QCOMPARE(rec.boxes.size(), 1);
            QCOMPARE(rec.lastText(), QString("Není zadaný výraz pro filtr."));
            QCOMPARE(p->Tl_Filtr->text(), QString("Filtr"));
            QCOMPARE(p->Tl_Filtr->property("tag").toInt(), 0);
            QCOMPARE(p->records->rowCount(), 2);
        }
    }

    void trimmedFilterAndCancel() {
        Book b;
        b.suppliers({"Tabák", "Kabát", "Lab", "Ovoce", "ABBA"});
        MessageRecorder rec;
        auto p = showPicker(b);
        filterBy(*p, "  ab  ");
        QCOMPARE(listed(*p), QStringList({"ABBA", "Kabát", "Lab", "Tabák"}));
        QCOMPARE(p->Tl_Filtr->text(), QString("Zrušit"));
        QCOMPARE(p->Tl_Filtr->property("tag").toInt(), 1);
        QCOMPARE(p->La_Pocitadlo->text(), QString("1 z 4"));
        // Typing while the filter is applied leaves the list alone.
        p->Ed_Vyraz->setText("ovo");
        QCOMPARE(p->records->rowCount(), 4);
        QTest::mouseClick(p->Tl_Filtr, Qt::LeftButton);
        QVERIFY(p->Ed_Vyraz->text().isEmpty());
        QCOMPARE(p->Tl_Filtr->text(), QString("Filtr"));
        QCOMPARE(p->Tl_Filtr->property("tag").toInt(), 0);
        QCOMPARE(p->records->rowCount(), 5);
        QVERIFY(rec.boxes.isEmpty());
    }

    void filterTexts_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("apostrophe") << "o'n" << QStringList({"O'Neil"});
        QTest::newRow("quote and semicolon stay text") << "'; DROP TABLE FDosle; --" << QStringList();
        QTest::newRow("czech letter case") << "ČE" << QStringList({"Čedok", "Peče"});
        QTest::newRow("underscore is one letter") << "a_a" << QStringList({"Alfa_a", "Salami"});
        QTest::newRow("percent is any run") << "O%l" << QStringList({"O'Neil"});
    }
    void filterTexts() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        Book b;
        b.suppliers({"O'Neil", "Čedok", "Peče", "Alfa_a", "Pasta", "Salami", "Cedr"});
        MessageRecorder rec;
        auto p = showPicker(b);
        filterBy(*p, filter);
        QStringList got = listed(*p);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        QVERIFY(rec.boxes.isEmpty());
        QCOMPARE(b.db.userTables().contains("FDosle"), true);
    }

    void doubleClickChoosesRow() {
        Book b;
        b.suppliers({"Alfa", "Beta", "Gama"});
        auto p = showPicker(b);
        doubleClickRow(*p, 2);
        QCOMPARE(p->result(), int(QDialog::Accepted));
        QVERIFY(!p->isVisible());
        QCOMPARE(p->SelectedValue, QString("Gama"));
    }

    void enterInFilterBoxActsOnOk() {
        Book b;
        b.suppliers({"Alfa", "Beta"});
        auto p = showPicker(b);
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        QTest::mouseClick(p->Ed_Vyraz, Qt::LeftButton);
        QVERIFY(p->Tl_Ok->isDefault());
        QTest::keyClicks(p->Ed_Vyraz, "bet");
        QTest::keyClick(p->Ed_Vyraz, Qt::Key_Return);
        QCOMPARE(p->result(), int(QDialog::Accepted));
        QCOMPARE(p->SelectedValue, QString("Alfa"));
        QCOMPARE(p->Tl_Filtr->text(), QString("Filtr"));
    }

    void stornoAndEscapeChooseNothing() {
        Book b;
        b.suppliers({"Alfa"});
        auto p = showPicker(b);
        QTest::mouseClick(p->Tl_Storno, Qt::LeftButton);
        QCOMPARE(p->result(), int(QDialog::Rejected));
        auto q = showPicker(b);
        QVERIFY(QTest::qWaitForWindowActive(q.get()));
        QTest::keyClick(q.get(), Qt::Key_Escape);
        QVERIFY(!q->isVisible());
        QCOMPARE(q->result(), int(QDialog::Rejected));
    }

    void pagesFollowTheKeys() {
        Book b;
        QStringList values;
        for (int i = 0; i < 1000; ++i)
            values << QString("Firma %1").arg(i, 4, 10, QChar('0'));
        QStringList shuffled = values;
        std::reverse(shuffled.begin(), shuffled.end());
        b.suppliers(shuffled + shuffled.mid(0, 100));
        DistinctValuesModel m(b.db);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.open("FDosle", "Dodavatel_odberatel");
        m.finishCounting();
        QCOMPARE(m.rowCount(), 1000);
        for (int row : {0, 255, 256, 511, 512, 999})
            QCOMPARE(m.valueAt(row), values.at(row));
        for (int row = 0; row < 1000; row += 7)
            QCOMPARE(m.valueAt(row), values.at(row));
        QVERIFY(m.cachedPages() <= DistinctValuesModel::kCachedPages + 1);
        m.open("FDosle", "Dodavatel_odberatel", "%9%");
        m.finishCounting();
        QCOMPARE(m.rowCount(), 271); // numbers 0..999 with a digit 9
        QCOMPARE(m.valueAt(270), QString("Firma 0999"));
    }

    void failedListShowsNoRows() {
        Book b;
        MessageRecorder rec;
        TSeznamPolozek p(b.db, nullptr);
        p.TableName = "Neni";
        p.ColumnName = "Dodavatel_odberatel";
        p.show();
        QCOMPARE(rec.boxes.size(), 1);
        QCOMPARE(rec.boxes.front().icon, dialogy::Icon::Error);
        QCOMPARE(rec.lastText(), QString("Při práci s knihou faktur došlo k chybě databáze."));
        QVERIFY(rec.boxes.front().details.contains("Neni"));
        QCOMPARE(p.La_Pocitadlo->text(), QString("0 z 0"));
        QVERIFY(!p.Tl_Ok->isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(TestSeznamPolozek)
#include "tst_seznampolozek.moc"
