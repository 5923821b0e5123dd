// Filling the ordinary purchase invoice list with its 120,000 lines (24,000
// invoices of five lines, blue and red, among 6,000 VAT invoices it leaves
// out) with no condition, against one hand-written statement of the same
// columns, filter and order read into a vector with the bare Qt SQL loop.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "ListBenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/invoices/InvoiceListFilter.h"
#include "purchasing/invoices/PurchaseInvoiceList.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// The split must agree with fill(), which marks invoice i as VAT when i % 5 is 0: of 30,000
// invoices, 6,000 are VAT and 24,000 ordinary. Changing one count alone makes the row checks in
// BM_List fail.
constexpr int kOrdinary = 24000;
constexpr int kVat = 6000;
constexpr int kLinesPerInvoice = 5;
// Counts ordinary lines only, 24,000 * 5 = 120,000; the VAT invoices' 30,000 lines are stored too
// but must not come back from either side.
constexpr int kLines = kOrdinary * kLinesPerInvoice;

// Built on first call and shared by BM_List, which adds timings, and printListRatios, which reads
// them after the runs.
bench::Times &listTimes()
{
    static bench::Times times;
    return times;
}

// Turns a failed statement into an exception, so a half-filled database is not measured.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

void fill(ly::Connection &c)
{
    // The invoices generated below refer to this supplier by S001 and to the materials by M1 to
    // M5, so the codes must match.
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    for (int m = 1; m <= kLinesPerInvoice; ++m)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(m)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(m)},
                                                    {QStringLiteral("ispurchase"), 1}});
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    const int invoices = kOrdinary + kVat;
    // All statements go through this one connection, because a temporary table is visible only to
    // the connection that created it.
    QSqlQuery q(c.rawDatabase());
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Each pass copies the existing numbers shifted by n, doubling the table: 1, then 1-2, then
    // 1-4. After 17 passes it holds 131,072 rows, and the limit trims the 18th to end at exactly
    // 150,000, one number per invoice line.
    for (int n = 1; n < invoices * kLinesPerInvoice; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2")
                   .arg(n)
                   .arg(invoices * kLinesPerInvoice));
    // Day arithmetic differs between the engines. The remainder spreads dates from 2024-01-01 to
    // 2024-10-26, all before the session's business date.
    const QString date = pg ? QStringLiteral("DATE '2024-01-01' + (i % 300)")
                            : QStringLiteral("date('2024-01-01', '+' || (i % 300) || ' days')");
    // Every fifth invoice is VAT and every tenth red; a red one holds its
    // quantity and money negative.
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                          "PeriodStarFlag, InvoiceSort, InvoiceKind, KjYear, Period, Maker, Checker, ChalkitupMan) "
                          "SELECT i, 'FP' || i, %1, 'S001', 0, CASE WHEN i %% 5 = 0 THEN 1 ELSE 0 END, "
                          "CASE WHEN i %% 10 = 3 THEN 1 ELSE 0 END, 2024, 1, '张经理', "
                          "CASE WHEN i %% 2 = 0 THEN '张经理' ELSE '' END, '' FROM bench_n WHERE i <= %2")
               .arg(date)
               .arg(invoices)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, TaxRate, "
                          "Quantity, PriceYb, MoneyYb, TaxMoneyYb, TotalMoneyYb, PriceBb, MoneyBb, TaxMoneyBb, "
                          "TotalMoneyBb) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) %% %1 + 1, 'M' || ((i - 1) %% %1 + 1), 0, 0, "
                          "CASE WHEN ((i - 1) / %1 + 1) %% 10 = 3 THEN -4 ELSE 4 END, 10.5, "
                          "CASE WHEN ((i - 1) / %1 + 1) %% 10 = 3 THEN -42 ELSE 42 END, 0, "
                          "CASE WHEN ((i - 1) / %1 + 1) %% 10 = 3 THEN -42 ELSE 42 END, 10.5, "
                          "CASE WHEN ((i - 1) / %1 + 1) %% 10 = 3 THEN -42 ELSE 42 END, 0, "
                          "CASE WHEN ((i - 1) / %1 + 1) %% 10 = 3 THEN -42 ELSE 42 END FROM bench_n")
               .arg(kLinesPerInvoice)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Refreshes the planner's statistics after the bulk insert, so both sides are planned for the
    // real table sizes.
    if (pg)
        run(q, QStringLiteral("ANALYZE"));
}

// The callback sets the operator and business date on the session before it fills that session's
// database.
bench::BenchAccountSets &listSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("pilbench"), "purchase invoice list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
    });
    return sets;
}

// Runs as a Qt post routine, while the application object is being destroyed. The ratio is printed
// and flushed first, then the account sets are closed here instead of being left to static
// destruction.
void printListRatios()
{
    bench::printRatio(listTimes(), "purchase-report invoice-list", "fill", "bare", 3);
    std::fflush(stdout);
    listSets().close();
}

// The list's columns, the red lines' quantity and money negated, under the
// ordinary invoices' filter in the list's order: written out by hand, bound
// as the engine prepares it.
const QString kBareSelect = QStringLiteral(
    "SELECT a.InvoiceMainID, a.InvoiceKind, "
    "CASE WHEN a.InvoiceDate < '1900-01-01' OR a.InvoiceDate >= '1901-01-01' THEN a.InvoiceDate END, a.InvoiceNum, "
    "a.InvoiceNumZs, a.InvoiceName, a.SupplierName, a.DeptName, a.PersonName, a.OrderFormNum, a.PurTypeName, "
    "a.SSName, a.Payname, a.TransferWayName, a.ForeignCurrName, NULLIF(a.AccRate, 0), a.ChargeDeptName, a.Remark, "
    "a.Maker, a.Checker, "
    "CASE WHEN a.BanlanceDate < '1900-01-01' OR a.BanlanceDate >= '1901-01-01' THEN a.BanlanceDate END, "
    "a.PurSortName, a.MNumber, a.MName, a.Model, a.PurUnitName, "
    "NULLIF(CASE WHEN a.InvoiceKind = 0 THEN a.Quantity ELSE -a.Quantity END, 0), NULLIF(a.PriceYb, 0), "
    "NULLIF(CASE WHEN a.InvoiceKind = 0 THEN a.MoneyYb ELSE -a.MoneyYb END, 0), NULLIF(a.PriceBb, 0), "
    "NULLIF(CASE WHEN a.InvoiceKind = 0 THEN a.MoneyBb ELSE -a.MoneyBb END, 0) "
    "FROM Cg_V_InvoiceBill a WHERE (a.PeriodStarFlag = ? AND a.InvoiceSort = ?) "
    "ORDER BY a.InvoiceMainID, a.InvoiceDate, a.InvoiceNum, a.InvoiceSubID");

void BM_List(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = listSets().session(e);
    // Must come before the first dereference of s below.
    if (!bench::engineAvailable(state, s))
        return;
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    const auto bare = [&] {
        long long rows = 0;
        // Only the query and the reading of its rows are timed. The two zeros bind PeriodStarFlag
        // and InvoiceSort, which selects the ordinary invoices; the count check after it stays
        // outside the measurement.
        const double took = bench::timed([&] { rows = prepared.rows(kBareSelect, {0, 0}); });
        if (rows != kLines)
            throw std::runtime_error("the query did not return every line");
        return took;
    };
    // Declared before the list so that it is destroyed after it, keeping the session in scope for
    // the list's whole life.
    ly::SessionScope scope(*s);
    ly::PurchaseInvoiceList list(3);
    // The list lives on the stack, so Qt must not delete it when it closes.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    // No condition: the refresh of a list never queried lists the kind's invoices.
    list.setQueryCondition(ly::InvoiceListFilter::base(*ly::purchaseInvoiceListKind(3)));
    // Inside this function the name hides the fill() that loads the database. The expected count
    // is the same kLines that the bare side checks, so both sides are held to the same rows.
    const auto fill = [&] { return bench::timeListQuery(list, kLines, "the list did not show every line"); };
    try {
        // Each iteration stores its pairs under the labels that printListRatios looks up; the
        // strings must stay identical in both places. An exception from either side ends the loop
        // and is reported as this benchmark's error.
        for (auto _ : state)
            bench::keepPair(listTimes(), "purchase-report invoice-list", "fill", "bare", engine.c_str(),
                            bench::takePairs(fill, bare));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct ListRegistrar {
    ListRegistrar()
    {
        qAddPostRoutine(printListRatios);
        bench::registerAlternated("purchase-report invoice-list", BM_List);
    }
};

// Constructed during static initialization, so the benchmark and the post routine are registered
// before main() starts.
const ListRegistrar listRegistrar;

} // namespace
