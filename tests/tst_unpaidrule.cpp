// When an invoice is paid: a payment date (Datum3) that holds a valid date.
// One table of stored payment dates is run through every place that decides
// it, on the book file and on a server (a throwaway cluster CTest starts):
// the status line's figures, the running sums after another program's
// changes, the grid's overdue mark, the unpaid invoices' report and a report
// for a period of payment dates. Each place must give the table's answer.
// A book whose triggers were made by an earlier rule is brought to this one
// when it is opened.

#include "base/Formats.h"
#include "db/RecordSet.h"
#include "editing/BookModel.h"
#include "printmodule/ReportRenderer.h"
#include "printmodule/ReportSource.h"
#include "sql/SqlText.h"
#include "support/BookFile.h"
#include "support/ServerBook.h"
#include "support/TestFolder.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

using namespace pm01;

namespace {

const QString kBook = QStringLiteral("FDosle");

struct Case {
    const char* datum3; // the stored text; nullptr: no value
    bool paid;
};

// Each case's invoice is numbered R01, R02, ... and holds 2^i units, so a sum
// tells which invoices it counted.
const Case kCases[] = {
    {nullptr, false},           {"", false},           {" ", false},          {"abc", false},
    {"31.12.2024", false},                                                    // another tool's Czech form
    {"2024-03-05 10:00", true},                                               // a time of day after the date
    {"2024-03-05T10:00", true}, {"2024-03-05", true},  {"2024-02-29", true},  // a leap year
    {"2000-02-29", true},                                                     // a leap century
    {"1900-02-29", false},                                                    // no leap day
    {"2023-02-29", false},      {"2024-04-31", false}, {"0000-01-01", false}, // no year 0
    {"2024-03-05x", false},     {"2024-3-5", false},
};
constexpr int kCaseCount = int(std::size(kCases));

// Every unpaid invoice is due long before today, so it is overdue too.
const QDate kToday(2026, 6, 1);

QString number(int i) {
    return QStringLiteral("R%1").arg(i + 1, 2, 10, QChar(u'0'));
}

qint64 amount(int i) {
    return (qint64(1) << i) * formats::kAmountScale;
}

QString stored(int i) {
    return kCases[i].datum3 ? sql::literal(QString::fromUtf8(kCases[i].datum3)) : QStringLiteral("NULL");
}

QString caseName(int i) {
    return kCases[i].datum3 ? '"' + QString::fromUtf8(kCases[i].datum3) + '"' : QStringLiteral("NULL");
}

// The figures the table asks for: every unpaid invoice counted, and overdue.
UnpaidFigures expectedFigures() {
    UnpaidFigures f;
    f.unpaidSum = 0;
    for (int i = 0; i < kCaseCount; ++i)
        if (!kCases[i].paid) {
            ++f.unpaidCount;
            *f.unpaidSum += amount(i);
        }
    f.overdueCount = f.unpaidCount;
    f.overdueSum = f.unpaidSum;
    return f;
}

// The cases a sum counted that the table says it must not, and the other way round.
QString disagreement(const std::optional<qint64>& sum, bool countsPaid) {
    QStringList wrong;
    for (int i = 0; i < kCaseCount; ++i) {
        const bool counted = sum && (*sum / formats::kAmountScale) & (qint64(1) << i);
        if (counted != (kCases[i].paid == countsPaid))
            wrong << caseName(i);
    }
    return wrong.join(QStringLiteral(", "));
}

QString insertCases(const std::function<QString(int)>& datum3) {
    QString s;
    for (int i = 0; i < kCaseCount; ++i)
        s += QStringLiteral("INSERT INTO \"%1\" (\"Cislo\", \"Celkem\", \"Datum1\", \"Datum2\", \"Datum3\") "
                            "VALUES ('%2', %3, '2023-12-01', '2024-01-01', %4);\n")
                 .arg(kBook, number(i))
                 .arg(amount(i))
                 .arg(datum3(i));
    return s;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    t.replace(QChar(0xA0), u' ');
    return t.simplified();
}

const QString kData = QStringLiteral(
    "NazevSubjektu||OdpovednaOsoba||Ulice||PSC||Mesto||IC||DIC||Tel||Email||WWW||Mena|CZK|Nadpis|"
    "Došlé faktury|TypProstredi|0|Datum1|Datum vystavení|Datum2|Datum splatnosti|Datum3|Datum úhrady");

// The earlier rule, under which only a missing or an empty payment date left
// an invoice unpaid.
QString earlierUnpaid(const QString& row) {
    const QString c = row + sql::identifier(QStringLiteral("Datum3"));
    return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c);
}

} // namespace

class TestUnpaidRule : public QObject {
    Q_OBJECT
public:
    explicit TestUnpaidRule(bool server) : server_(server) {}

private:
    bool server_;
    std::optional<ServerAddress> cluster_;
    std::unique_ptr<ServerDatabase> serverDb_;
    TestFolder dir_;
    QString file_;

    sql::Dialect dialect() const { return server_ ? sql::Dialect::Postgres : sql::Dialect::Sqlite; }

    // A fresh book with both tables on the engine under test.
    void freshBook(Database& db) {
        db.close();
        if (server_) {
            serverDb_.reset();
            serverDb_ = std::make_unique<ServerDatabase>(*cluster_);
            makeServerBook(db, serverDb_->address());
        } else {
            static int serial = 0;
            file_ = dir_.file(QStringLiteral("b%1.mdb").arg(++serial));
            makeBookFile(db, file_);
        }
    }
    // Another program's connection to the same book.
    void openOther(Database& other) {
        if (server_)
            other.openServer(serverDb_->address());
        else
            other.open(file_);
    }
    std::shared_ptr<ReportSource> source(Database& db) {
        return server_ ? ReportSource::server(db.serverHandle()) : ReportSource::file(db.handle());
    }
    // The report's text, read back from its PDF file.
    QString report(Database& db, const char* file, const QString& period = QString()) {
        const ReportRenderer r(source(db),
                               ReportTemplate::load(qEnvironmentVariable("ORDOVAN_BIN_DIR") + "/Ses/" + file),
                               ReportData::parse(kData), kToday, QLocale(), ReportPeriod::parse(period));
        const QString pdf = dir_.file(QStringLiteral("report.pdf"));
        if (r.renderToPdf(pdf) < 1)
            return QString();
        return pdfText(pdf);
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        qInfo("engine: %s", server_ ? "PostgreSQL server" : "file");
        if (server_) {
            cluster_ = testCluster();
            if (!cluster_)
                QSKIP("no PostgreSQL cluster: the server's programs are not installed");
        }
    }
    void cleanupTestCase() { serverDb_.reset(); }

    void everyPlaceGivesOneAnswer() {
        Database db;
        freshBook(db);
        db.exec(insertCases(stored));
        const UnpaidFigures expected = expectedFigures();

        // The status line's figures.
        const UnpaidFigures f = db.unpaidFigures(kBook, kToday);
        QVERIFY2(f.unpaidSum == expected.unpaidSum,
                 qPrintable("unpaid: " + disagreement(f.unpaidSum, false)));
        QVERIFY2(f.overdueSum == expected.overdueSum,
                 qPrintable("overdue: " + disagreement(f.overdueSum, false)));
        QCOMPARE(f, expected);

        // The grid's overdue mark.
        {
            RecordSet rs(db);
            BookModel model(rs);
            model.setToday(kToday);
            rs.open(kBook);
            QCOMPARE(model.rowCount(), kCaseCount);
            for (int i = 0; i < kCaseCount; ++i)
                QVERIFY2((model.index(i, 3).data(BookModel::kOverdueDaysRole).toLongLong() > 0) ==
                             !kCases[i].paid,
                         qPrintable(caseName(i)));
        }

        // The unpaid invoices' report: those invoices, their total.
        const QString unpaid = report(db, "Sestava03.fr3");
        QVERIFY(!unpaid.isEmpty());
        for (int i = 0; i < kCaseCount; ++i)
            QVERIFY2(unpaid.contains(number(i)) == !kCases[i].paid, qPrintable(caseName(i) + ": " + unpaid));
        QVERIFY2(unpaid.contains("Neuhrazeno celkem (CZK) " +
                                 formats::amountDisplay(*expected.unpaidSum).replace(QChar(0xA0), u' ')),
                 qPrintable(unpaid));

        // A report for a period of payment dates holds the paid invoices of
        // that period alone, whatever a text that is no date sorts like.
        const QString period = report(db, "Sestava01.fr3", "Obdobi|Datum3|1900-01-01|2100-12-31");
        qint64 paidSum = 0;
        int paidCount = 0;
        for (int i = 0; i < kCaseCount; ++i) {
            QVERIFY2(period.contains(number(i)) == kCases[i].paid, qPrintable(caseName(i) + ": " + period));
            if (kCases[i].paid) {
                paidSum += amount(i);
                ++paidCount;
            }
        }
        QVERIFY2(period.contains("Celkem za období (CZK) " +
                                 formats::amountDisplay(paidSum).replace(QChar(0xA0), u' ')),
                 qPrintable(period));
        QVERIFY2(period.contains(QStringLiteral("Počet faktur: %1").arg(paidCount)), qPrintable(period));
    }

    // A name enters statement text as one name, a double quote in it too
    // (both engines and the print module quote through the same helper).
    void aNameWithAQuoteStaysOneName() {
        Database db;
        freshBook(db);
        const QString name = QStringLiteral("Kniha \"A\" FDosle");
        db.exec(QStringLiteral("CREATE TABLE %1 (x integer)").arg(sql::identifier(name)));
        QVERIFY(db.bookTableExists(name));
        QVERIFY(!db.bookTableExists(QStringLiteral("Kniha ")));
    }

    // The running sums follow what another program writes into the payment
    // dates: a missing date changed to each case's text, then every invoice
    // paid, then the case's text again, then every invoice deleted.
    void runningSumsAfterAnotherProgramsChanges() {
        Database db;
        freshBook(db);
        db.exec(insertCases([](int) { return QStringLiteral("NULL"); }));
        QCOMPARE(db.unpaidFigures(kBook, kToday).unpaidCount, kCaseCount);
        Database other;
        openOther(other);
        const auto setEach = [&] {
            QString s;
            for (int i = 0; i < kCaseCount; ++i)
                s += QStringLiteral("UPDATE \"%1\" SET \"Datum3\" = %2 WHERE \"Cislo\" = '%3';\n")
                         .arg(kBook, stored(i), number(i));
            other.exec(s);
        };
        const UnpaidFigures expected = expectedFigures();
        setEach();
        UnpaidFigures f = db.unpaidFigures(kBook, kToday);
        QVERIFY2(f == expected, qPrintable("from no date: " + disagreement(f.unpaidSum, false)));

        other.exec(QStringLiteral("UPDATE \"%1\" SET \"Datum3\" = '2024-06-01'").arg(kBook));
        QCOMPARE(db.unpaidFigures(kBook, kToday), (UnpaidFigures{0, 0, 0, 0}));
        setEach();
        f = db.unpaidFigures(kBook, kToday);
        QVERIFY2(f == expected, qPrintable("from a date: " + disagreement(f.unpaidSum, false)));

        other.exec(QStringLiteral("DELETE FROM \"%1\"").arg(kBook));
        QCOMPARE(db.unpaidFigures(kBook, kToday), (UnpaidFigures{0, 0, 0, 0}));
    }

    // A book whose triggers (and index of unpaid invoices) an earlier version
    // made by the earlier rule, with invoices counted by it: opened, it keeps
    // to this rule, its running sums summed again.
    void anEarlierRuleIsBroughtUpToDate() {
        Database db;
        freshBook(db);
        const auto now = [this](const char* row) { return sql::unpaid(dialect(), QLatin1String(row)); };
        if (server_) {
            db.exec(
                QStringLiteral(
                    "DO $$ BEGIN EXECUTE format('CREATE OR REPLACE FUNCTION \"ordovan_souhrn\"() RETURNS "
                    "trigger LANGUAGE plpgsql AS %L', replace((SELECT prosrc FROM pg_proc WHERE proname = "
                    "'ordovan_souhrn'), %1, %2)); END $$;\n")
                    .arg(sql::literal(now("")), sql::literal(earlierUnpaid(""))) +
                QStringLiteral(
                    "DROP INDEX \"%1_Neuhrazene\";\n"
                    "CREATE INDEX \"%1_Neuhrazene\" ON \"%1\" (\"Datum2\", \"Celkem\") WHERE %2;\n")
                    .arg(kBook, earlierUnpaid("")));
        } else {
            // Each object made again from its own text, the rule in it the earlier one.
            QStringList objects;
            {
                CachedStatement st = db.cached(
                    QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? AND "
                                   "(name LIKE '%_neuhrazeno_%' OR name LIKE '%_Neuhrazene')"));
                st->bind(0, kBook);
                while (st->step()) {
                    QString text = st->text(2);
                    for (const char* row : {"NEW.", "OLD.", ""})
                        text.replace(now(row), earlierUnpaid(QLatin1String(row)));
                    objects << QStringLiteral("DROP %1 %2;\n%3;\n")
                                   .arg(st->text(0).toUpper(), sql::identifier(st->text(1)), text);
                }
            }
            QCOMPARE(objects.size(), 4);
            db.exec(objects.join(QString()));
        }
        db.exec(insertCases(stored));
        // Counted by the earlier rule so far: only NULL and '' are unpaid.
        QCOMPARE(db.unpaidFigures(kBook, kToday).unpaidSum, std::optional<qint64>(amount(0) + amount(1)));

        db.close();
        if (server_)
            db.openServer(serverDb_->address());
        else
            db.open(file_);
        QVERIFY(db.completeBookTable(kBook));
        QVERIFY(db.completeBookTable("FOdeslane"));
        const UnpaidFigures expected = expectedFigures();
        UnpaidFigures f = db.unpaidFigures(kBook, kToday);
        QVERIFY2(f == expected, qPrintable("after opening: " + disagreement(f.unpaidSum, false)));
        // The triggers keep to this rule from now on.
        db.exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"Cislo\" = 'R04';\n"
                               "UPDATE \"%1\" SET \"Datum3\" = 'x' WHERE \"Cislo\" = 'R08'")
                    .arg(kBook));
        f = db.unpaidFigures(kBook, kToday);
        QCOMPARE(f.unpaidCount, expected.unpaidCount);
        QCOMPARE(f.unpaidSum, *expected.unpaidSum - amount(3) + amount(7));
        // Opened again, nothing is left to do.
        QVERIFY(db.completeBookTable(kBook));
        QCOMPARE(db.unpaidFigures(kBook, kToday), f);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failed = 0;
    for (bool server : {false, true}) {
        TestUnpaidRule suite(server);
        failed += QTest::qExec(&suite, argc, argv);
    }
    return failed;
}

#include "tst_unpaidrule.moc"
