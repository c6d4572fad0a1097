#include "editing/BookModel.h"
#include "support/BookFile.h"
#include "support/TestFolder.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class TestBookModel : public QObject {
    Q_OBJECT
    TestFolder dir;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

    // Every change the record set makes keeps the model consistent for views.
    void modelTesterAcrossOperations() {
        Database db;
        makeBookFile(db, dir.file("tester.mdb"));
        insertNumbered(db, "FDosle", 300);
        RecordSet rs(db);
        BookModel model(rs);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rs.open("FDosle");
        QCOMPARE(model.rowCount(), 300);
        rs.afterInsert = [](RecordSet& s) {
            s.setValue(Field::Celkem, qlonglong(0));
            s.setValue(Field::Datum1, QDate(2024, 5, 1));
            s.setValue(Field::Datum2, QDate(2024, 5, 1));
        };
        rs.append();
        QCOMPARE(model.rowCount(), 301);
        rs.cancel();
        QCOMPARE(model.rowCount(), 300);
        rs.append();
        rs.setValue(Field::Cislo, "NEW");
        QVERIFY(rs.post());
        QCOMPARE(model.rowCount(), 301);
        QCOMPARE(model.index(300, 0).data().toString(), QString("NEW"));
        rs.moveTo(150);
        rs.remove();
        QCOMPARE(model.rowCount(), 300);
        QCOMPARE(model.index(149, 0).data().toString(), QString("F151"));
        rs.first();
        rs.remove();
        rs.last();
        rs.remove();
        QCOMPARE(model.rowCount(), 298);
        rs.setValue(Field::Poznamka, "x");
        QCOMPARE(model.index(297, 8).data().toString(), QString("x"));
        rs.cancel();
        rs.close();
        QCOMPARE(model.rowCount(), 0);
        rs.open("FOdeslane");
        QCOMPARE(model.rowCount(), 0);
    }

    // The overdue mark follows the day handed in: a row due on that day is
    // not overdue yet, the next day it is, by one day; a paid row never.
    void overdueRowsAcrossADay() {
        Database db;
        makeBookFile(db, dir.file("overdue.mdb"));
        const QDate due(2026, 12, 31);
        BookRecord open = recordNumbered("OPEN");
        open.datum2 = due;
        BookRecord paid = recordNumbered("PAID");
        paid.datum2 = due.addDays(-30);
        paid.datum3 = due.addDays(-29);
        BookRecord old = recordNumbered("OLD");
        old.datum2 = due.addDays(-21);
        insertRecords(db, "FOdeslane", {open, paid, old});
        RecordSet rs(db);
        BookModel model(rs);
        rs.open("FOdeslane");
        const auto marks = [&model] {
            QList<qint64> days;
            QStringList tips;
            for (int row = 0; row < model.rowCount(); ++row) {
                days.append(model.index(row, 3).data(BookModel::kOverdueDaysRole).toLongLong());
                tips.append(model.index(row, 0).data(Qt::ToolTipRole).toString());
            }
            return std::make_pair(days, tips);
        };
        QCOMPARE(marks().first, (QList<qint64>{0, 0, 0})); // no day handed in: no marks
        model.setToday(due);
        QCOMPARE(marks().first, (QList<qint64>{0, 0, 21}));
        QCOMPARE(marks().second, (QStringList{"", "", "Po splatnosti 21 dní"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setToday(due.addDays(1));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(marks().first, (QList<qint64>{1, 0, 22}));
        QCOMPARE(marks().second, (QStringList{"Po splatnosti 1 den", "", "Po splatnosti 22 dní"}));
        model.setToday(due.addDays(3));
        QCOMPARE(marks().second[0], QString("Po splatnosti 3 dny"));
        // Paying it in the grid's pending record takes the mark away at once.
        rs.first();
        rs.setValue(Field::Datum3, due.addDays(2));
        QCOMPARE(marks().first[0], 0);
    }

    void columnsTitlesAlignmentsAndTexts() {
        Database db;
        makeBookFile(db, dir.file("cols.mdb"));
        BookRecord r;
        r.cislo = "FD_1";
        r.dodavatel = "Dodavatel a.s.";
        r.specifikace = "Papír";
        r.vs = "123";
        r.celkem = 12345000; // 1 234,50
        r.datum1 = QDate(2024, 3, 5);
        r.datum2 = QDate(2024, 11, 20);
        r.poznamka = "pozn.";
        insertRecord(db, "FDosle", r);
        RecordSet rs(db);
        BookModel model(rs);
        model.setDateCaptions("Vystaveno", "Splatno", "Uhrazeno");
        rs.open("FDosle");

        const QStringList titles{"Číslo",       "Dodavatel - odběratel",
                                 "Specifikace", "VS",
                                 "Celkem",      "Vystaveno",
                                 "Splatno",     "Uhrazeno",
                                 "Poznámka"};
        const QStringList cells{"FD_1",     "Dodavatel a.s.", "Papír", "123",  "1\u00A0234,50",
                                "5.3.2024", "20.11.2024",     "",      "pozn."};
        const QList<int> widths{70, 130, 105, 70, 70, 70, 70, 70, 100};
        const QList<Qt::Alignment> titleAlign{Qt::AlignHCenter, Qt::AlignLeft,    Qt::AlignHCenter,
                                              Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight,
                                              Qt::AlignRight,   Qt::AlignRight,   Qt::AlignLeft};
        const QList<Qt::Alignment> cellAlign{Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignLeft,
                                             Qt::AlignRight,   Qt::AlignRight, Qt::AlignRight,
                                             Qt::AlignRight,   Qt::AlignRight, Qt::AlignLeft};
        QCOMPARE(model.columnCount(), 9);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
            QCOMPARE(model.index(0, c).data().toString(), cells[c]);
            QCOMPARE(BookModel::designedWidth(c), widths[c]);
            QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                         Qt::AlignHorizontal_Mask,
                     titleAlign[c]);
            QCOMPARE(model.index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                         Qt::AlignHorizontal_Mask,
                     cellAlign[c]);
        }
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        // The record indicator follows the current record and its state.
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("▶"));
        rs.edit();
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("I"));
        rs.cancel();
        rs.append();
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString(""));
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QString("*"));
    }
};

QTEST_MAIN(TestBookModel)
#include "tst_bookmodel.moc"
