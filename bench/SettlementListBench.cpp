// The settlement bill list in restriction mode (costed receipts made): 5,000
// bills whose costed receipts lie in 20 warehouses, listed for an operator of
// 3 of them through the list's query (the view read within his range, which
// follows the option as it stands, and its order) against one hand-written
// semi-join on the costed receipts of those warehouses, which gives the same
// rows here (each invoice belongs to one bill), prepared once; the two taken
// in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "core/OperatorReads.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// Keep this a multiple of kWarehouses: 5000 / 20 gives each warehouse exactly 250 bills, which
// kExpected relies on.
constexpr int kBills = 5000;
constexpr int kWarehouses = 20;
const QDate kDate(2026, 12, 17);
const QString kOperator = QStringLiteral("001");

// Built on first use and shared by the benchmark, which adds times, and printSlRatios, which reads
// them at the end.
bench::Times &slTimes()
{
    static bench::Times times;
    return times;
}

// The remainder wraps any bill number onto the existing codes: 3 and 23 both give W03, 5000 gives
// W00. Warehouses, limits and receipts all take their codes from here, so they match.
QString warehouse(int n)
{
    return QStringLiteral("W%1").arg(n % kWarehouses, 2, 10, QLatin1Char('0'));
}

void fill(ly::Connection &c)
{
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::Transaction t(c);
    // An update, so the option's row has to be in the account set already.
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Chhs_ClrkdKfsc'"));
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("SL0001")},
                                                {QStringLiteral("MName"), QStringLiteral("IC")}});
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, '基准', '0')"), {kOperator});
    for (int w = 0; w < kWarehouses; ++w) {
        c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), warehouse(w)},
                                                     {QStringLiteral("WhName"), QStringLiteral("仓库%1").arg(w)}});
        // The operator gets W00, W01 and W02. The 3 here and the 3 in kExpected must change
        // together.
        if (w < 3)
            c.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES (?, ?)"), {kOperator, warehouse(w)});
    }
    // One number serves as the id of the bill, its invoice and its receipt, so the rows of a bill
    // are found by i alone. All bills share one date, which leaves their order to the zero-padded
    // BillNum.
    for (int i = 1; i <= kBills; ++i) {
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, SupplierCode, OperType, "
                                 "Maker, BillDate, KjYear, Period, BanlType) VALUES (?, ?, '1210', 'S001', '库房结算', "
                                 "'基准', ?, ?, ?, 1)"),
                  {i, QStringLiteral("JSD%1").arg(i, 6, 10, QLatin1Char('0')), kDate, kDate.year(), kDate.month()});
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, EMoney) "
                                 "VALUES (?, 1, 'SL0001', 1, 2, 2)"),
                  {i});
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                 "VALUES (?, ?, 0, 0)"),
                  {i, i});
        // The receipt ties a bill to a warehouse: BanlanceId names the bill and WhCode is
        // warehouse(i), so bill 21 lies in W01 and is listed, while bill 23 lies in W03 and is
        // not.
        c.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                                 "InOutFlag, WhCode, Maker, KFChecker, SupplierCode, BanlanceId) "
                                 "VALUES (?, '1212', ?, ?, ?, ?, 1, ?, '基准', '基准', 'S001', ?)"),
                  {i, QStringLiteral("CLR%1").arg(i), kDate, kDate.year(), kDate.month(), warehouse(i), i});
    }
    t.commit();
}

bench::BenchAccountSets &slSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("slbench"), "settlement bill list",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

// Runs as the QCoreApplication is destroyed, after the benchmarks, and closes the account sets
// once the figures are flushed.
void printSlRatios()
{
    bench::printRatio(slTimes(), "settlement bill-list restricted", "list", "bare", 3);
    std::fflush(stdout);
    slSets().close();
}

// Both sides select the same columns, so neither gains by fetching less.
const QString kColumns = QStringLiteral("a.BalanceMainId, a.BillDate, a.OperType, a.BillNum, a.SupplierName, a.DeptName, "
                                        "a.PersonName, a.Maker, a.Checker, a.MNumber, a.MName, a.Model, "
                                        "a.PrimaryUnitName, a.Quan, a.Price, a.EMoney");
// 3 * 5000 / 20 = 750 rows, as each bill has a single line.
constexpr long long kExpected = 3 * kBills / kWarehouses;

void BM_SlList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = slSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const QString bareSql = QStringLiteral("SELECT ") + kColumns +
                            QStringLiteral(" FROM KF_V_Banlance a WHERE a.BalanceMainId IN (SELECT m.BanlanceId FROM "
                                           "Gy_InOutMain m WHERE m.BillCode = '1212' AND m.WhCode IN (SELECT l.whcode FROM "
                                           "gy_whlimit l WHERE l.czybm = ?)) ORDER BY a.BillDate, a.BillNum, a.BalanceSubId");
    bench::PreparedSet prepared(c->rawDatabase());
    // Only the fetch is timed; the row count is checked afterwards. SkipWithError marks the run as
    // failed but does not leave the lambda, so a time is still returned.
    const auto bare = [&] {
        long long rows = 0;
        const double took = bench::timed([&] { rows = prepared.rows(bareSql, {kOperator}); });
        if (rows != kExpected)
            state.SkipWithError("the semi-join did not find every bill");
        return took;
    };
    // Built once ahead of the loop, so composing the restricted query is not part of the measured
    // time.
    const ly::QueryCondition r = ly::withinRange(
        ly::QueryCondition{QStringLiteral("SELECT ") + kColumns +
                               QStringLiteral(" FROM KF_V_Banlance a WHERE 1=1 ORDER BY a.BillDate, a.BillNum, a.BalanceSubId"),
                           {}},
        ly::ReadRange::of(kOperator));
    const auto list = [&] {
        // Declared outside the timed call, so that freeing the rows is not counted.
        ly::RecordSet rs;
        const double took = bench::timed([&] { rs = c->query(r.sql, r.args); });
        if (rs.recordCount() != kExpected)
            state.SkipWithError("the list did not find every bill");
        return took;
    };
    // The lambdas go in the order of the names, list before bare; swapping one without the other
    // would invert the ratio.
    for (auto _ : state)
        bench::keepPair(slTimes(), "settlement bill-list restricted", "list", "bare", engine.c_str(),
                        bench::takePairs(list, bare));
}

struct SlRegistrar {
    SlRegistrar()
    {
        qAddPostRoutine(printSlRatios);
        bench::registerAlternated("settlement bill-list restricted", BM_SlList);
    }
};

// Its constructor runs before main, which registers the benchmark without a call from elsewhere.
const SlRegistrar slRegistrar;

} // namespace
