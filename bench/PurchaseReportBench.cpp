// The purchase invoice statistics over one year of 20,000 audited purchase
// invoices of ten lines each (200,000 lines, 2,000 materials, 200 suppliers
// buying 50 materials each, in two currencies), plus 2,000 unaudited ones
// that must not count: the statistics as the report asks for them and turns
// them into its cells (sums per currency, rate, supplier and material, the
// unit price in decimal), against one hand-written grouped statement on the
// base tables giving the same rows, prepared once, read into a vector. Taken
// in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/reports/PurchaseInvoiceReportWindows.h"
#include "purchasing/reports/PurchaseInvoiceReports.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kInvoices = 20000;
constexpr int kUnaudited = 2000;
constexpr int kLines = 10;
constexpr int kMaterials = 2000;
constexpr int kSuppliers = 200;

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
    const int invoices = kInvoices + kUnaudited;
    const int most = invoices * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag) "
                          "VALUES ('RMB', '人民币', 1, 0), ('USD', '美元', 7, 0)"));
    run(q, QStringLiteral("INSERT INTO Gy_Supplier (SupplierCode, SupplierName) SELECT 'S' || (10000 + i), '供应商' || i "
                          "FROM bench_n WHERE i <= %1")
               .arg(kSuppliers));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, purunitname) "
                          "SELECT 'M' || (100000 + i), '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= %1")
               .arg(kMaterials));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    const QString supplier = QStringLiteral("'S' || (10000 + 1 + i % %1)").arg(kSuppliers);
    // Every fifth supplier's invoices are in dollars.
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                          "ForeignCurrCode, AccRate, InvoiceSort, InvoiceKind, PeriodStarFlag, Checker) "
                          "SELECT i, 'I' || (1000000 + i), %1, %2, CASE WHEN i % %3 % 5 = 0 THEN 'USD' ELSE 'RMB' END, "
                          "CASE WHEN i % %3 % 5 = 0 THEN 7 ELSE 1 END, 0, 0, 0, CASE WHEN i <= %4 THEN '张经理' ELSE '' END "
                          "FROM bench_n WHERE i <= %5")
               .arg(day, supplier)
               .arg(kSuppliers)
               .arg(kInvoices)
               .arg(invoices));
    // Line j of invoice n: one of its supplier's 50 materials, ten more of
    // them with each round of the suppliers.
    const QString invoice = QStringLiteral("((i - 1) / %1 + 1)").arg(kLines);
    const QString material =
        QStringLiteral("'M' || (100000 + 1 + ((%1 % %2) * 50 + ((i - 1) % %3 + ((%1 - 1) / %2) * %3) % 50) % %4)")
            .arg(invoice)
            .arg(kSuppliers)
            .arg(kLines)
            .arg(kMaterials);
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, PriceBb, "
                          "MoneyBb, TaxMoneyBb, TotalMoneyBb) SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, %2, 0, "
                          "1 + i % 7, 10.5, 10.5 * (1 + i % 7), 1.785 * (1 + i % 7), 12.285 * (1 + i % 7) FROM bench_n")
               .arg(kLines)
               .arg(material));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "purchase report fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &reportSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("purchasereportbench"), "purchase report", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
    });
    return sets;
}

bench::Times &reportTimes()
{
    static bench::Times times;
    return times;
}

void printReportRatios()
{
    bench::printRatio(reportTimes(), "purchase-report invoice-statistics", "report", "one-grouped", 2);
    std::fflush(stdout);
    reportSets().close();
}

using bench::seconds;

// The statistics' question in one statement on the base tables: the lines
// grouped by their codes first, the names joined to the groups after.
const QString kOneGrouped = QStringLiteral(
    "SELECT fc.ForeignCurrName, t.ForeignCurrCode, t.AccRate, t.SupplierCode, sp.SupplierName, t.Mnumber, g.MName, "
    "g.model, g.purunitname, t.q, t.m, t.x, t.tm FROM (SELECT m.ForeignCurrCode, m.AccRate, m.SupplierCode, s.Mnumber, "
    "SUM(s.Quantity) AS q, SUM(s.MoneyBb) AS m, SUM(s.TaxMoneyBb) AS x, SUM(s.TotalMoneyBb) AS tm "
    "FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
    "WHERE m.Checker <> '' AND m.InvoiceDate >= ? AND m.InvoiceDate <= ? "
    "GROUP BY m.ForeignCurrCode, m.AccRate, m.SupplierCode, s.Mnumber) t "
    "LEFT JOIN gy_material g ON g.MNumber = t.Mnumber LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.SupplierCode "
    "LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = t.ForeignCurrCode");

void BM_PurchaseReport(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = reportSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const QSqlDatabase db = c.rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);
    const QDate from(2024, 1, 1), to(2024, 12, 31);

    long long reportRows = 0, groupedRows = 0;
    // The rows and the cells the report's grid takes.
    const auto report = [&] {
        QElapsedTimer t;
        t.start();
        ly::InvoiceTotalFilter f;
        f.dateFrom = from;
        f.dateTo = to;
        long long cells = 0;
        const QVector<ly::InvoiceTotalRow> rows = ly::queryInvoiceTotals(c, f);
        for (const ly::InvoiceTotalRow &r : rows)
            cells += ly::invoiceTotalCells(r).size();
        reportRows = rows.size();
        benchmark::DoNotOptimize(cells);
        return seconds(t);
    };
    const auto grouped = [&] {
        QElapsedTimer t;
        t.start();
        groupedRows = prepared.rows(kOneGrouped, {from, to});
        return seconds(t);
    };

    for (auto _ : state)
        bench::keepPair(reportTimes(), "purchase-report invoice-statistics", "report", "one-grouped", engine.c_str(),
                        bench::takePairs(report, grouped));
    std::fprintf(stderr, "purchase report on %s: %lld statistics rows\n", engine.c_str(), reportRows);
    if (reportRows != groupedRows)
        state.SkipWithError("the two sides did not find the same rows");
}

struct ReportRegistrar {
    ReportRegistrar()
    {
        qAddPostRoutine(printReportRatios);
        bench::registerAlternated("purchase report", BM_PurchaseReport);
    }
};

const ReportRegistrar reportRegistrar;

} // namespace
