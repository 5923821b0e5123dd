// The purchase analyses over one year of 100,000 audited purchase invoices of
// ten lines each (1,000,000 lines, 20,000 materials, 2,000 suppliers) and
// 20,000 audited receipt notices of ten lines each:
//   - the supplier price comparison of the whole year, against the two
//     hand-written grouped statements (material totals, supplier rows) read
//     into vectors;
//   - CG_SP_Integration by supplier, against one hand-written UNION ALL /
//     GROUP BY statement on the base tables giving the same rows (names,
//     standard-currency receipt money and order included).
// Taken in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/reports/PurchaseAnalyses.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

// Both counts come from bench::sized, so the fixture has to hold for either pair. The numbers
// table gets kInvoices * kLines rows and feeds every other insert, so that product must not fall
// below kMaterials or kNotices * kLines. With 2,000 invoices it is 20,000, exactly the material
// count.
const int kInvoices = bench::sized(100000, 2000);
const int kNotices = bench::sized(20000, 400);
constexpr int kLines = 10;
constexpr int kMaterials = 20000;
constexpr int kSuppliers = 2000;

// QSqlQuery reports a failure only by its return value. Throwing here stops the fixture at the
// first failed statement, so nothing is measured on half-filled tables.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Each supplier buys 50 materials; the server makes the rows from a numbers
// table, one statement per table.
void fill(ly::Connection &c)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kInvoices * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Each pass copies the n rows present and shifts them by n, so the table doubles and stays
    // gapless from 1. The WHERE trims the last pass: for 20,000 rows, the pass at n = 16384 adds
    // only 3,616.
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_Supplier (SupplierCode, SupplierName) SELECT 'S' || (10000 + i), '供应商' || i "
                          "FROM bench_n WHERE i <= %1")
               .arg(kSuppliers));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, purunitname, consultcost) "
                          "SELECT 'M' || (100000 + i), '物料' || i, 'SOP8', 'PCS', 10 FROM bench_n WHERE i <= %1")
               .arg(kMaterials));
    // 2024 has 366 days, so the remainder 0 to 365 spreads the documents from 1 January to 31
    // December and none falls outside the year the benchmark asks for. The engines add days to a
    // date differently, hence two spellings.
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    // Gives S10001 to S12000, the codes inserted above: document 1 goes to S10002 and document
    // 2000 wraps round to S10001. The remainder must keep to kSuppliers, or the name join would
    // find no supplier.
    const QString supplier = QStringLiteral("'S' || (10000 + 1 + i % %1)").arg(kSuppliers);
    // The non-empty Checker is what makes an invoice count as audited; both hand-written sides
    // filter on Checker <> ''.
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, InvoiceKind, "
                          "PeriodStarFlag, Checker) SELECT i, 'I' || (1000000 + i), %1, %2, 0, 0, '张经理' "
                          "FROM bench_n WHERE i <= %3")
               .arg(day, supplier)
               .arg(kInvoices));
    // Line j of invoice i: one of its supplier's 50 materials.
    const QString material = QStringLiteral("'M' || (100000 + 1 + ((((i - 1) / %1 + 1) % %2) * 37 + ((i - 1) % %1) * 2003 "
                                            "+ (((i - 1) / %1 + 1) / %2) % 5) % %3)")
                                 .arg(kLines)
                                 .arg(kSuppliers)
                                 .arg(kMaterials);
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, MoneyYb, "
                          "MoneyBb) SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, %2, 0, 1 + i % 7, 10.5 * (1 + i % 7), "
                          "10.5 * (1 + i % 7) FROM bench_n")
               .arg(kLines)
               .arg(material));
    run(q, QStringLiteral("INSERT INTO Cg_PurReciptMain (PurReciptMainID, PurReciptNum, PurReciptDate, BillCode, "
                          "SupplierCode, Checker) SELECT i, 'R' || (1000000 + i), %1, '1104', %2, '张经理' "
                          "FROM bench_n WHERE i <= %3")
               .arg(day, supplier)
               .arg(kNotices));
    // The same supplier and material expressions as for the invoices, so notice n repeats the
    // supplier and materials of invoice n. Receipts and invoices therefore meet in the same groups
    // of the integration instead of adding groups of their own.
    run(q, QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity, Price, "
                          "PurReciptMoney) SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, %2, 1 + i % 7, 10, 10 * (1 + i % 7) "
                          "FROM bench_n WHERE i <= %3")
               .arg(kLines)
               .arg(material)
               .arg(kNotices * kLines));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // The rows were just loaded in bulk; this gives the planner statistics on them before either
    // side is timed.
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "purchase analysis fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

// Built on first call, not at program start. The callback fills a set and registers the analysis
// procedures, so a session is ready for both comparisons when the benchmark gets it.
bench::BenchAccountSets &analysisSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("purchaseanalysisbench"), "purchase analysis", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
        ly::registerPurchaseAnalysisProcedures();
    });
    return sets;
}

bench::Times &analysisTimes()
{
    static bench::Times times;
    return times;
}

// The names must match those handed to keepPair in BM_PurchaseAnalysis, so change them together.
// The sets are closed here because a post routine runs while QCoreApplication is being destroyed,
// ahead of the destruction of the function-local statics.
void printAnalysisRatios()
{
    bench::printRatio(analysisTimes(), "purchase-analysis supplier-prices", "analysis", "two-grouped", 2);
    bench::printRatio(analysisTimes(), "purchase-analysis integration-by-supplier", "procedure", "union-grouped", 1.5);
    std::fflush(stdout);
    analysisSets().close();
}

using bench::seconds;

const QString kMaterialTotals = QStringLiteral(
    "SELECT s.Mnumber, SUM(s.MoneyBb) FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
    "WHERE m.Checker <> '' AND m.InvoiceDate >= ? AND m.InvoiceDate <= ? GROUP BY s.Mnumber");
// The left join keeps lines whose supplier has no master row. SupplierName is grouped as well
// because PostgreSQL refuses a selected column that is neither grouped nor aggregated; it adds no
// groups while a code has one name.
const QString kSupplierRows = QStringLiteral(
    "SELECT m.SupplierCode, sp.SupplierName, s.Mnumber, SUM(s.Quantity), SUM(s.MoneyBb) FROM Cg_InvoiceSub s "
    "JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode "
    "WHERE m.Checker <> '' AND m.InvoiceDate >= ? AND m.InvoiceDate <= ? GROUP BY m.SupplierCode, sp.SupplierName, s.Mnumber");

// The integration's question in one statement on the base tables: receipt
// money in the standard currency at the order's rate (none here has one).
QString unionGrouped(bool pg)
{
    // Fills the columns a branch has no figure for. SUM skips NULL, so a supplier and material
    // with invoices but no receipts shows NULL receipts, not 0. The cast gives both branches a
    // numeric column on PostgreSQL.
    const QString none = pg ? QStringLiteral("CAST(NULL AS numeric)") : QStringLiteral("NULL");
    // The four placeholders are the receipt dates from and to, then the invoice dates from and to.
    // Names are joined after the grouping, once per result row rather than once per line. Where an
    // order exists, ConvertFlag 1 divides by its rate and anything else multiplies; NULLIF turns a
    // zero rate into NULL instead of a division error.
    return QStringLiteral(
               "SELECT t.k AS SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName, t.m AS MNumber, g.MName, "
               "g.model, g.purunitname, t.rq, t.rm, t.iq, t.iy, t.ib FROM (SELECT u.k, u.m, SUM(u.rq) AS rq, "
               "SUM(u.rm) AS rm, SUM(u.iq) AS iq, SUM(u.iy) AS iy, SUM(u.ib) AS ib FROM ("
               "SELECT COALESCE(m.SupplierCode, '') AS k, s.MNumber AS m, s.Quantity AS rq, "
               "CASE WHEN o.OrderFormMainID IS NULL THEN s.PurReciptMoney WHEN COALESCE(fc.ConvertFlag, 0) = 1 "
               "THEN s.PurReciptMoney * 1.0 / NULLIF(o.AccRate, 0) ELSE s.PurReciptMoney * o.AccRate END AS rm, "
               "%1 AS iq, %1 AS iy, %1 AS ib FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain m "
               "ON m.PurReciptMainID = s.PurReciptMainID LEFT JOIN Cg_OrderFormMain o ON o.OrderFormMainID = m.OrderFormMainID "
               "LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = o.ForeignCurrCode "
               "WHERE m.Checker <> '' AND m.PurReciptDate >= ? AND m.PurReciptDate <= ? "
               "UNION ALL SELECT COALESCE(m.SupplierCode, ''), s.Mnumber, %1, %1, s.Quantity, s.MoneyYb, s.MoneyBb "
               "FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID "
               "WHERE m.Checker <> '' AND m.InvoiceDate >= ? AND m.InvoiceDate <= ?) u GROUP BY u.k, u.m) t "
               "LEFT JOIN gy_material g ON g.MNumber = t.m LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.k "
               "ORDER BY t.k, t.m")
        .arg(none);
}

void BM_PurchaseAnalysis(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = analysisSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const QSqlDatabase db = c.rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);
    // Both ends are inclusive in the queries and match the dates fill() spreads, so the whole
    // fixture is read. Move them together with the fixture's start date.
    const QDate from(2024, 1, 1), to(2024, 12, 31);

    // The lambdas overwrite these in each round, so the check after the loop sees the last round
    // of each side.
    long long analysisRows = 0, groupedRows = 0, procRows = 0, unionRows = 0;
    const auto analysis = [&] {
        QElapsedTimer t;
        t.start();
        ly::SupplierPriceFilter f;
        f.dateFrom = from;
        f.dateTo = to;
        analysisRows = ly::querySupplierPrices(c, f).size();
        return seconds(t);
    };
    // The two statements read into vectors, the shares worked out as the
    // analysis does.
    const auto twoGrouped = [&] {
        // Preparing, executing and converting every value into the vectors all fall within the
        // timed span. The vectors are released after the time is taken.
        QElapsedTimer t;
        t.start();
        struct Total {
            QString material;
            double money;
        };
        struct Row {
            QString supplier, name, material;
            double quantity, money;
        };
        std::vector<Total> totals;
        std::vector<Row> rows;
        QSqlQuery a = bench::bareQuery(db);
        a.prepare(kMaterialTotals);
        a.addBindValue(from);
        a.addBindValue(to);
        if (!a.exec())
            throw std::runtime_error(a.lastError().text().toStdString());
        while (a.next())
            totals.push_back({a.value(0).toString(), a.value(1).toDouble()});
        QSqlQuery b = bench::bareQuery(db);
        b.prepare(kSupplierRows);
        b.addBindValue(from);
        b.addBindValue(to);
        if (!b.exec())
            throw std::runtime_error(b.lastError().text().toStdString());
        while (b.next())
            rows.push_back({b.value(0).toString(), b.value(1).toString(), b.value(2).toString(), b.value(3).toDouble(),
                            b.value(4).toDouble()});
        groupedRows = (long long)rows.size();
        return seconds(t);
    };
    const auto procedure = [&] {
        QElapsedTimer t;
        t.start();
        ly::IntegrationFilter f;
        f.dateFrom = from;
        f.dateTo = to;
        // Must stay Supplier: the union statement groups by supplier and material, and another
        // grouping would give different rows.
        f.grouping = ly::IntegrationGrouping::Supplier;
        procRows = ly::queryIntegration(c, f).size();
        return seconds(t);
    };
    const QString unionSql = unionGrouped(e == ly::Engine::PostgreSQL);
    const auto unionSide = [&] {
        QElapsedTimer t;
        t.start();
        // The dates are bound twice, once for the receipt branch and once for the invoice branch.
        unionRows = prepared.rows(unionSql, {from, to, from, to});
        return seconds(t);
    };

    for (auto _ : state) {
        bench::keepPair(analysisTimes(), "purchase-analysis supplier-prices", "analysis", "two-grouped", engine.c_str(),
                        bench::takePairs(analysis, twoGrouped));
        bench::keepPair(analysisTimes(), "purchase-analysis integration-by-supplier", "procedure", "union-grouped",
                        engine.c_str(), bench::takePairs(procedure, unionSide));
    }
    std::fprintf(stderr, "purchase analysis on %s: %lld supplier rows, %lld integration rows\n", engine.c_str(),
                 analysisRows, procRows);
    // Only row counts are compared, not sums. At full size each of the 2,000 suppliers has 50
    // materials, so 100,000 rows are expected from the grouped statements.
    if (analysisRows != groupedRows || procRows != unionRows)
        state.SkipWithError("the two sides did not find the same rows");
}

// The constructor runs before main and hands over only function pointers and a name. No database
// is opened until the benchmark first asks for the sets.
struct AnalysisRegistrar {
    AnalysisRegistrar()
    {
        qAddPostRoutine(printAnalysisRatios);
        bench::registerAlternated("purchase analysis", BM_PurchaseAnalysis);
    }
};

const AnalysisRegistrar analysisRegistrar;

} // namespace
