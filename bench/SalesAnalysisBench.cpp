// The goods age analysis with three limits (30, 60, 90 days) by customer over
// one year of 50,000 audited deliveries of ten lines each (500,000 lines,
// 2,000 customers), a fifth of the lines invoiced by audited invoices, to the
// analysis's rows, against one hand-written grouped CASE statement on the
// base tables (the same invoiced sums per delivery line, the same brackets,
// the customers' names, the same order) read to the end. Taken in pairs on
// the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "sales/reports/SalesAnalyses.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

const int kDeliveries = bench::sized(50000, 500);
constexpr int kLines = 10;
constexpr int kCustomers = 2000;
const int kInvoices = bench::sized(20000, 200);
constexpr int kLinks = 5; // per invoice: every fifth delivery line is invoiced

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// The server makes the rows from a numbers table, one statement per table.
void fill(ly::Connection &c)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kDeliveries * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'C' || (10000 + i), '客户' || i "
                          "FROM bench_n WHERE i <= %1")
               .arg(kCustomers));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) "
                          "SELECT 'M' || (10000 + i), '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= 500"));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, period, "
                          "BillType, cusCode, Checker) SELECT i, 'K' || (1000000 + i), %1, 2024, 1, 0, "
                          "'C' || (10000 + 1 + i % %2), '张经理' FROM bench_n WHERE i <= %3")
               .arg(day)
               .arg(kCustomers)
               .arg(kDeliveries));
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, wareCode, quantity, "
                          "capitalMoney, capitalWhole, consultcost) SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, "
                          "'M' || (10000 + 1 + i % 500), 1 + i % 7, 10 * (1 + i % 7), 11.3 * (1 + i % 7), 6 FROM bench_n")
               .arg(kLines));
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceType, ReturnFlag, "
                          "InvoiceDate, kjyear, period, cusCode, Checker) SELECT i, 'V' || (1000000 + i), 0, 0, %1, 2024, "
                          "1, 'C' || (10000 + 1 + i % %2), '张经理' FROM bench_n WHERE i <= %3")
               .arg(day)
               .arg(kCustomers)
               .arg(kInvoices));
    // Link k of invoice v invoices delivery line 5 * ((v - 1) * kLinks + k) in part.
    run(q, QStringLiteral("INSERT INTO Xs_Invoice_Consign (InvoiceBillMainID, LinkNo, InvoiceBillSubid, "
                          "ConsignBillMainID, ConsignBillSubID, warecode, Quantity, Money, CapMoney) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 1, (5 * i - 1) / %2 + 1, (5 * i - 1) % %2 + 1, "
                          "'M10001', 1, 5.65, 5.65 FROM bench_n WHERE i <= %3")
               .arg(kLinks)
               .arg(kLines)
               .arg(kInvoices * kLinks));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "sales analysis fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &analysisSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("salesanalysisbench"), "sales analysis", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
    });
    return sets;
}

bench::Times &analysisTimes()
{
    static bench::Times times;
    return times;
}

void printAnalysisRatios()
{
    bench::printRatio(analysisTimes(), "sales-report goods-age", "analysis", "grouped-case", 1.5);
    std::fflush(stdout);
    analysisSets().close();
}

using bench::seconds;

// The question on the base tables: each delivery line's invoiced money from
// the audited, not voided invoices, its age in days, four brackets.
QString groupedCase(const ly::Dialect &d)
{
    const QString age = d.daysBetween(QStringLiteral("m.ConsignDate"), QStringLiteral("?"));
    const QString rest = QStringLiteral("(s.capitalWhole - COALESCE(i.InvMoney, 0))");
    return QStringLiteral(
               "SELECT m.cusCode, COALESCE(c.CusName, '') AS CusName, SUM(s.capitalWhole), SUM(COALESCE(i.InvMoney, 0)), "
               "SUM(CASE WHEN %1 <= 30 THEN %2 ELSE 0 END), SUM(CASE WHEN %1 > 30 AND %1 <= 60 THEN %2 ELSE 0 END), "
               "SUM(CASE WHEN %1 > 60 AND %1 <= 90 THEN %2 ELSE 0 END), SUM(CASE WHEN %1 > 90 THEN %2 ELSE 0 END) "
               "FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
               "LEFT JOIN (SELECT l.ConsignBillMainID, l.ConsignBillSubID, SUM(l.CapMoney) AS InvMoney "
               "FROM Xs_Invoice_Consign l JOIN Xs_InvoiceBillMain v ON v.InvoiceBillMainID = l.InvoiceBillMainID "
               "WHERE v.Checker <> '' AND COALESCE(v.InvalideMaker, '') = '' "
               "GROUP BY l.ConsignBillMainID, l.ConsignBillSubID) i "
               "ON i.ConsignBillMainID = s.ConsignBillMainID AND i.ConsignBillSubID = s.ConsignBillSubID "
               "LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode "
               "WHERE m.Checker <> '' AND m.ConsignDate < ? GROUP BY m.cusCode, COALESCE(c.CusName, '') "
               "ORDER BY COALESCE(c.CusName, ''), m.cusCode")
        .arg(age, rest);
}

void BM_SalesAnalysis(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = analysisSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const QSqlDatabase db = c.rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);
    const QDate day(2024, 12, 31);

    long long analysisRows = 0, caseRows = 0;
    const auto analysis = [&] {
        QElapsedTimer t;
        t.start();
        ly::SalesAnalysisFilter f;
        f.dateTo = day;
        analysisRows = ly::wareAnalysis(c, f, ly::SalesItem::Customer, {.first = 30, .second = 60, .third = 90}).dataRows;
        return seconds(t);
    };
    const QString caseSql = groupedCase(c.dialect());
    QVariantList args;
    for (int n = 0; n < 6; ++n) // the age appears six times in the brackets
        args << day;
    args << day.addDays(1);
    const auto grouped = [&] {
        QElapsedTimer t;
        t.start();
        caseRows = prepared.rows(caseSql, args);
        return seconds(t);
    };

    for (auto _ : state)
        bench::keepPair(analysisTimes(), "sales-report goods-age", "analysis", "grouped-case", engine.c_str(),
                        bench::takePairs(analysis, grouped));
    std::fprintf(stderr, "sales analysis on %s: %lld customer rows\n", engine.c_str(), analysisRows);
    if (analysisRows != caseRows)
        state.SkipWithError("the two sides did not find the same rows");
}

struct AnalysisRegistrar {
    AnalysisRegistrar()
    {
        qAddPostRoutine(printAnalysisRatios);
        bench::registerAlternated("sales analysis", BM_SalesAnalysis);
    }
};

const AnalysisRegistrar analysisRegistrar;

} // namespace
