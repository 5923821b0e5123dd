// The goods-in-transit balance over one year of 100,000 audited purchase
// invoices of ten lines each (1,000,000 lines) for 1,000 suppliers buying 50
// materials each (50,000 supplier-material groups), spread over the twelve
// periods; every second invoice settled (a settlement relation) in the period
// after its own, and a period-end snapshot of every group at 2024.04. The
// balance of 2024.07 to 2024.12 (its opening the snapshot plus periods 4 to
// 6) against one hand-written grouped statement per set on the base tables,
// prepared once and read into vectors. Taken in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/closing/InTransitBalance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

// The number of groups, kSuppliers * kPerSupplier, must not exceed kInvoices * kLines, because
// materials and snapshot rows are cut from a numbers table of that length: 50,000 out of 1,000,000
// with the first values, 5,000 out of 10,000 with the second.
const int kInvoices = bench::sized(100000, 1000);
constexpr int kLines = 10;
const int kSuppliers = bench::sized(1000, 100);
constexpr int kPerSupplier = 50;

// Throws with the driver's text on failure, so a fill stops at the failing statement instead of
// loading the next table on top of it.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Apart from the single Kf_BalanceMain row, each table is loaded by one INSERT ... SELECT over
// bench_n, with its values computed from i. Keys of different tables agree only because their
// formulas do, so a change to one formula has to be carried into the others.
void fill(ly::Connection &c)
{
    QElapsedTimer t;
    t.start();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int most = kInvoices * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Each pass copies the rows shifted by n, doubling the table: 1, then 1 to 2, then 1 to 4. The
    // WHERE clips the last pass, so a limit of 10,000 takes 14 passes, the last adding 8193 to
    // 10,000.
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    // The last day is the first of the next month less one day, which gets every month length
    // right: i = 2 goes from 2024-02-01 to 2024-03-01 and back to 2024-02-29. SQLite applies its
    // modifiers from left to right, so '-1 day' has to come last.
    const QString lastDay = pg ? QStringLiteral("(DATE '2024-01-01' + (i - 1) * INTERVAL '1 month' + INTERVAL '1 month' "
                                                "- INTERVAL '1 day')::date")
                               : QStringLiteral("date('2024-01-01', '+' || (i - 1) || ' months', '+1 month', '-1 day')");
    const QString firstDay = pg ? QStringLiteral("(DATE '2024-01-01' + (i - 1) * INTERVAL '1 month')::date")
                                : QStringLiteral("date('2024-01-01', '+' || (i - 1) || ' months')");
    // cgjzbz is 1 for periods 1 to 3 and 0 from period 4, the period of the snapshot below.
    run(q, QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq, cgjzbz) SELECT 2024, i, %1, %2, "
                          "CASE WHEN i < 4 THEN 1 ELSE 0 END FROM bench_n WHERE i <= 12")
               .arg(firstDay, lastDay));
    run(q, QStringLiteral("INSERT INTO Gy_Supplier (SupplierCode, SupplierName) SELECT 'S' || (10000 + i), '供应商' || i "
                          "FROM bench_n WHERE i <= %1")
               .arg(kSuppliers));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, purunitname) "
                          "SELECT 'M' || (100000 + i), '物料' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= %1")
               .arg(kSuppliers * kPerSupplier));
    // Invoice i: supplier 1 + i % 1000, period 1 + i % 12; every second one
    // settled in the period after its own (December's in December).
    const QString period = QStringLiteral("(1 + i % 12)");
    // An even i has an odd period, so invoice 2 is of period 3 and settled in 4, invoice 10 of
    // period 11 and settled in 12. For an odd i the CASE has no ELSE and both Banlan columns stay
    // NULL, which the settled statements' comparisons never match. MIN with two arguments is
    // SQLite's scalar form; PostgreSQL needs LEAST.
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, KjYear, "
                          "Period, PeriodStarFlag, Checker, BanlanKjYear, BanlanPeriod) "
                          "SELECT i, 'I' || (1000000 + i), '2024-06-15', 'S' || (10000 + 1 + i % %1), 2024, %2, 0, '张经理', "
                          "CASE WHEN i % 2 = 0 THEN 2024 END, CASE WHEN i % 2 = 0 THEN MIN(12, %2 + 1) END "
                          "FROM bench_n WHERE i <= %3")
               .arg(kSuppliers)
               .arg(period)
               .arg(kInvoices)
               .replace(QStringLiteral("MIN(12,"), pg ? QStringLiteral("LEAST(12,") : QStringLiteral("MIN(12,")));
    run(q, QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum) VALUES (1, 'JS1')"));
    // The parity test has to be the one that filled the Banlan columns: the settled statements
    // want both a settlement period in range and a relation row.
    run(q, QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                          "SELECT 1, i, 0, 0 FROM bench_n WHERE i <= %1 AND i % 2 = 0")
               .arg(kInvoices));
    // Line j of invoice n: one of its supplier's 50 materials.
    const QString invoice = QStringLiteral("((i - 1) / %1 + 1)").arg(kLines);
    const QString material = QStringLiteral("'M' || (100000 + (%1 %% %2) * %3 + ((%1 / %2) %% 5) * 10 + (i - 1) %% %4 + 1)")
                                 .arg(invoice)
                                 .arg(kSuppliers)
                                 .arg(kPerSupplier)
                                 .arg(kLines)
                                 .replace(QStringLiteral("%%"), QStringLiteral("%"));
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, Quantity, TotalMoneyBb, "
                          "DistributeCharge, InreasonWasteQuan, NotinreasonWasteQuan, NotinreasonWasteMoney) "
                          "SELECT %1, (i - 1) % %2 + 1, %3, 1 + i % 7, 11.3 * (1 + i % 7), 0.5, 0.01, 0, 0.02 FROM bench_n")
               .arg(invoice)
               .arg(kLines)
               .arg(material));
    // The snapshot of 2024.04: every group with something in transit.
    run(q, QStringLiteral("INSERT INTO Cg_Account (Kjyear, Period, SupplierCode, MNumber, StartWayQuan, StartWayMoney) "
                          "SELECT 2024, 4, 'S' || (10000 + 1 + (i - 1) / %1 %% %2), 'M' || (100000 + i), 3, 33.9 "
                          "FROM bench_n WHERE i <= %3")
               .arg(kPerSupplier)
               .arg(kSuppliers)
               .arg(kSuppliers * kPerSupplier)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Runs after the last load, so that the planner's statistics describe the full tables.
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "goods-in-transit fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &periodCloseSets()
{
    // The account year is set to the only year the fixture fills.
    static bench::BenchAccountSets sets(QStringLiteral("periodclosebench"), "period close", [](ly::Session &s) {
        s.ctx.Int_AccYear = 2024;
        fill(s.DataConnect());
    });
    return sets;
}

bench::Times &periodCloseTimes()
{
    static bench::Times times;
    return times;
}

// A plain function without arguments, as qAddPostRoutine requires, which is why the times and
// account sets are reached through static accessors. The sets are closed last, after the figures
// are out.
void printPeriodCloseRatios()
{
    bench::printRatio(periodCloseTimes(), "period-close in-transit-balance", "balance", "three-grouped", 2);
    std::fflush(stdout);
    periodCloseSets().close();
}

using bench::seconds;

// The three sets on the base tables, each grouped by supplier and material
// code and named after grouping: the opening (snapshot 2024.04 plus periods
// 4 to 6), the invoiced and the settled of 2024.07 to 2024.12. Periods are
// conditions on the year and period columns (one year here), which an index
// on them serves, so that the years before cost nothing.
const QString kLinesOf = QStringLiteral("FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID ");
// EXISTS instead of a join, so that an invoice with several relation rows still counts its lines
// once. The alias m comes from kLinesOf.
const QString kSettled =
    QStringLiteral("EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID)");
// Wraps a grouped statement yielding k and mn. Names are joined per group, not per line, and the
// LEFT JOINs keep a group whose code has no master row. Six fixed columns come first, so the sums
// start at index 6, where the reader expects them.
QString namedSet(const QString &grouped, const QString &sums)
{
    return QStringLiteral("SELECT t.k, t.mn, COALESCE(sp.SupplierName, ''), g.MName, g.model, g.purunitname, %1 "
                          "FROM (%2) t LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.k "
                          "LEFT JOIN gy_material g ON g.MNumber = t.mn")
        .arg(sums, grouped);
}
const QString kOpening = namedSet(
    QStringLiteral("SELECT u.k, u.mn, SUM(u.q) AS q, SUM(u.mo) AS mo FROM ("
                   "SELECT SupplierCode AS k, MNumber AS mn, StartWayQuan AS q, StartWayMoney AS mo FROM Cg_Account "
                   "WHERE Kjyear = ? AND Period = ? "
                   "UNION ALL SELECT m.SupplierCode, s.Mnumber, s.Quantity, s.TotalMoneyBb ") +
        kLinesOf +
        QStringLiteral("WHERE m.KjYear = ? AND m.Period BETWEEN ? AND ? AND m.Checker <> '' "
                       "UNION ALL SELECT m.SupplierCode, s.Mnumber, -(s.Quantity + s.InreasonWasteQuan + "
                       "s.NotinreasonWasteQuan), -(s.TotalMoneyBb + s.NotinreasonWasteMoney + s.DistributeCharge) ") +
        kLinesOf +
        QStringLiteral("WHERE m.BanlanKjYear = ? AND m.BanlanPeriod BETWEEN ? AND ? AND m.Checker <> '' AND ") +
        kSettled + QStringLiteral(") u GROUP BY u.k, u.mn"),
    QStringLiteral("t.q, t.mo"));
// Selects by the invoice's own period, whether or not it has been settled since.
const QString kInvoiced = namedSet(
    QStringLiteral("SELECT m.SupplierCode AS k, s.Mnumber AS mn, SUM(s.Quantity) AS q, SUM(s.TotalMoneyBb) AS mo ") +
        kLinesOf +
        QStringLiteral("WHERE m.KjYear = ? AND m.Period BETWEEN ? AND ? AND m.Checker <> '' "
                       "GROUP BY m.SupplierCode, s.Mnumber"),
    QStringLiteral("t.q, t.mo"));
// Selects by the settlement period, so periods 7 to 12 bring in the invoices of 7, 9 and 11,
// settled in 8, 10 and 12.
const QString kSettledSet = namedSet(
    QStringLiteral("SELECT m.SupplierCode AS k, s.Mnumber AS mn, SUM(s.Quantity) AS q, SUM(s.TotalMoneyBb) AS mo, "
                   "SUM(s.DistributeCharge) AS ch, SUM(s.InreasonWasteQuan) + SUM(s.NotinreasonWasteQuan) AS wq, "
                   "SUM(s.NotinreasonWasteMoney) AS wm ") +
        kLinesOf +
        QStringLiteral("WHERE m.BanlanKjYear = ? AND m.BanlanPeriod BETWEEN ? AND ? AND m.Checker <> '' AND ") +
        kSettled + QStringLiteral(" GROUP BY m.SupplierCode, s.Mnumber"),
    QStringLiteral("t.q, t.mo, t.ch, t.wq, t.wm"));

void BM_PeriodClose(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = periodCloseSets().session(e);
    // Must come before the session is dereferenced below.
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    const QSqlDatabase db = c.rawDatabase();

    // Both counts are overwritten by each run; the check after the loop sees those of the last
    // one.
    long long balanceRows = 0, groupedRows = 0;
    const auto balance = [&] {
        QElapsedTimer t;
        t.start();
        balanceRows = ly::queryInTransitBalance(c, {2024, 7, 2024, 12, {}, {}}).size();
        return seconds(t);
    };
    // Lives outside the timed lambda, so the same set serves every repetition.
    bench::PreparedSet prepared(db);
    const auto threeGrouped = [&] {
        QElapsedTimer t;
        t.start();
        struct Row {
            QString supplier, material, supplierName, name, model, unit;
            std::vector<double> sums;
        };
        std::vector<Row> opening, invoiced, settled;
        // The sums argument must equal the number of sums the statement selects after its six
        // fixed columns.
        const auto read = [&](const QString &sql, const QVariantList &args, int sums, std::vector<Row> &out) {
            QSqlQuery &q = prepared.run(sql, args);
            while (q.next()) {
                Row r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toString(), {}};
                for (int i = 0; i < sums; ++i)
                    r.sums.push_back(q.value(6 + i).toDouble());
                out.push_back(std::move(r));
            }
        };
        // Arguments follow the placeholders from left to right: the snapshot's year and period,
        // then year, first and last period for the invoiced branch and again for the settled one.
        read(kOpening, {2024, 4, 2024, 4, 6, 2024, 4, 6}, 2, opening);
        read(kInvoiced, {2024, 7, 12}, 2, invoiced);
        read(kSettledSet, {2024, 7, 12}, 5, settled);
        // Every group of the fixture stands in the opening, so its rows are
        // the balance's rows.
        groupedRows = (long long)opening.size();
        return seconds(t);
    };

    for (auto _ : state)
        bench::keepPair(periodCloseTimes(), "period-close in-transit-balance", "balance", "three-grouped",
                        engine.c_str(), bench::takePairs(balance, threeGrouped));
    std::fprintf(stderr, "goods in transit on %s: %lld balance rows, %lld opening groups\n", engine.c_str(), balanceRows,
                 groupedRows);
    // Compares row counts only, not amounts. The opening has no HAVING, so a group whose sums
    // cancel out would still be counted.
    if (balanceRows != groupedRows)
        state.SkipWithError("the two sides did not find the same rows");
}

struct PeriodCloseRegistrar {
    PeriodCloseRegistrar()
    {
        qAddPostRoutine(printPeriodCloseRatios);
        bench::registerAlternated("period close", BM_PeriodClose);
    }
};

// Constructed during static initialisation, so the benchmark is registered before main() without a
// call from elsewhere.
const PeriodCloseRegistrar periodCloseRegistrar;

} // namespace
