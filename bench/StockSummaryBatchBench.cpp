// 物料批次汇总表 over 20,000 batch keys (2 warehouses, 1,000 materials, 10
// batches each; a ledger start row per key and 40,000 lines over two
// periods), run into the report window's grid, against the same grouped
// question asked by key ranges and read by the bare Qt SQL loop; the two
// taken in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/books/StockListSummaryWindows.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kWarehouses = 2;
constexpr int kMaterials = 1000;
constexpr int kBatches = 10;
// Each warehouse has 10,000 lines a period, which makes 20 documents of 500 lines, and 80
// documents over both warehouses and both periods.
constexpr int kLinesPerDocument = 500;
// 2 × 1,000 × 10 = 20,000 keys. Both arms are checked against this number, the report with its
// subtotal and total rows added.
constexpr int kKeys = kWarehouses * kMaterials * kBatches;

// One store for both engines; BM_Batch adds the pairs and printBatchRatios reads them at the end.
bench::Times &batchTimes()
{
    static bench::Times times;
    return times;
}

// The padded numbers sort as text in numeric order, which suits the ORDER BY of the grouped
// statement: M00002 comes before M00010.
QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }
QString warehouse(int w) { return QStringLiteral("W%1").arg(w); }
QString batch(int b) { return QStringLiteral("B%1").arg(b, 2, 10, QLatin1Char('0')); }

// Turns a failed statement into an exception carrying the driver's text, so a row that could not
// be written ends the fill instead of leaving fewer keys than the checks expect.
void exec(QSqlQuery &q)
{
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    // The session's year and period match the data below, which lies in periods 1 and 2 of 2025.
    s.ctx.Int_AccYear = 2025;
    s.ctx.Int_AccPeriod = 2;
    s.params.Int_QuantityDecimals = 2;
    QSqlDatabase db = c.rawDatabase();
    db.transaction();
    QSqlQuery cal(db), wh(db), m(db), l(db), head(db), line(db);
    // Clears the calendar first, so that the twelve periods written below are the only ones in it.
    cal.exec(QStringLiteral("DELETE FROM gy_kjrlb"));
    cal.prepare(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq, BeginFlag, kfjzbz) "
                               "VALUES (2025, ?, ?, ?, ?, ?)"));
    for (int p = 1; p <= 12; ++p) {
        const QDate first(2025, p, 1);
        cal.addBindValue(p);
        cal.addBindValue(first);
        // The last day is found as the day before the next month's first: for period 2, 1 February
        // becomes 1 March and then 28 February 2025. No month length needs to be known.
        cal.addBindValue(first.addMonths(1).addDays(-1));
        // Period 1 alone carries the begin flag, in keeping with the ledger's start rows, which
        // are written for that period.
        cal.addBindValue(p == 1 ? 1 : 0);
        cal.addBindValue(0);
        exec(cal);
    }
    wh.prepare(QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName) VALUES (?, ?)"));
    for (int w = 1; w <= kWarehouses; ++w) {
        wh.addBindValue(warehouse(w));
        wh.addBindValue(QStringLiteral("仓库%1").arg(w));
        exec(wh);
    }
    m.prepare(QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, primaryunitname) VALUES (?, ?, ?, '个')"));
    for (int n = 1; n <= kMaterials; ++n) {
        m.addBindValue(material(n));
        m.addBindValue(QStringLiteral("物料%1").arg(n));
        m.addBindValue(QStringLiteral("SOP-%1").arg(n));
        exec(m);
    }
    l.prepare(QStringLiteral("INSERT INTO KF_Ledger (WhCode, KjYear, Period, MNumber, MArea, BatchNum, StartQuan, "
                             "ReceiptQuan, IssueQuan) VALUES (?, 2025, 1, ?, '', ?, 100, 0, 0)"));
    head.prepare(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                                "WhCode, InOutFlag) VALUES (?, ?, ?, ?, 2025, ?, ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                "FactReceiptQuan, FactIssueQuan) VALUES (?, ?, ?, '', ?, ?, ?)"));
    // Runs on across warehouses and periods, from 1 to 80, so a document id is never used twice.
    // The bill number is the same number as text.
    long long id = 0;
    for (int period = 1; period <= 2; ++period) {
        // Period 1 holds nothing but receipts and period 2 nothing but issues, so each key has one
        // line of either kind.
        const bool receipt = period == 1;
        for (int w = 1; w <= kWarehouses; ++w) {
            // Starting at the full count makes the first line open a document. Resetting it for
            // each warehouse keeps two warehouses from sharing a header, since the header carries
            // the warehouse code.
            int sub = kLinesPerDocument;
            for (int n = 1; n <= kMaterials; ++n)
                for (int b = 1; b <= kBatches; ++b) {
                    // The loops pass over each key twice, once per period. The start row is
                    // written on the first pass alone, otherwise a key would get it twice.
                    if (period == 1) {
                        l.addBindValue(warehouse(w));
                        l.addBindValue(material(n));
                        l.addBindValue(batch(b));
                        exec(l);
                    }
                    if (sub == kLinesPerDocument) {
                        sub = 0;
                        head.addBindValue(++id);
                        head.addBindValue(receipt ? QStringLiteral("1201") : QStringLiteral("1205"));
                        head.addBindValue(QString::number(id));
                        head.addBindValue(QDate(2025, period, 10));
                        head.addBindValue(period);
                        head.addBindValue(warehouse(w));
                        head.addBindValue(receipt ? 1 : 0);
                        exec(head);
                    }
                    line.addBindValue(id);
                    line.addBindValue(++sub);
                    line.addBindValue(material(n));
                    line.addBindValue(batch(b));
                    // One of the two quantities is always zero. A key starts at 100, receives 7 in
                    // period 1 and issues 3 in period 2, which leaves 104.
                    line.addBindValue(receipt ? QStringLiteral("7") : QStringLiteral("0"));
                    line.addBindValue(receipt ? QStringLiteral("0") : QStringLiteral("3"));
                    exec(line);
                }
        }
    }
    db.commit();
    bench::readAsOperatorOfEveryWarehouse(s);
}

// Built on first use, with fill as the routine that supplies the data; BM_Batch and the closing
// print share the object.
bench::BenchAccountSets &batchSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("batchsummarybench"), "batch summary", fill);
    return sets;
}

// The periods are given twice, as numbers and as text. Both forms have to name the same range, and
// the numbers must agree with the values bound by the grouped arm.
ly::SummaryConditions range()
{
    ly::SummaryConditions c;
    c.from = {2025, 1};
    c.to = {2025, 2};
    c.fromText = QStringLiteral("2025.01");
    c.toText = QStringLiteral("2025.02");
    return c;
}

// Prints and flushes the ratios before it closes the account sets. It is registered as a post
// routine and so runs when the application object is destroyed.
void printBatchRatios()
{
    bench::printRatio(batchTimes(), "stock-summary batch", "window", "grouped", 3);
    std::fflush(stdout);
    batchSets().close();
}

// The fastest way the engine answers: the one grouped statement, read whole,
// prepared once. Both arms read their period by key ranges: every warehouse
// (each the first column of the ledger's key), then the year and the periods
// as columns, so that an index on the warehouse, year and period serves
// them and a year of history more costs nothing.
const QString kGrouped = QStringLiteral(
    "SELECT k.WhCode, k.BatchNum, k.MNumber, MAX(w.WhName), MAX(g.MName), MAX(g.model), MAX(g.PrimaryUnitName), "
    "SUM(k.Qc), SUM(k.InQuan), SUM(k.OutQuan) FROM ("
    "SELECT WhCode, BatchNum, MNumber, StartQuan AS Qc, 0 AS InQuan, 0 AS OutQuan FROM KF_Ledger "
    "WHERE WhCode IN (SELECT WhCode FROM gy_warehouse) AND KjYear = ? AND Period = ? AND BatchNum <> '' "
    "UNION ALL SELECT m.WhCode, s.BatchNum, s.MNumber, 0, s.FactReceiptQuan, s.FactIssueQuan "
    "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
    "WHERE m.WhCode IN (SELECT WhCode FROM gy_warehouse) AND m.kjYear = ? AND m.Period BETWEEN ? AND ? "
    "AND s.BatchNum <> '' AND m.BillCode IN ('1201', '1202', '1203', '1204', '1205', '1206')) k "
    "LEFT JOIN gy_warehouse w ON w.WhCode = k.WhCode LEFT JOIN gy_material g ON g.MNumber = k.MNumber "
    "GROUP BY k.WhCode, k.BatchNum, k.MNumber ORDER BY k.MNumber, k.WhCode, k.BatchNum");

void BM_Batch(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = batchSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    const auto grouped = [&] {
        long long rows = 0;
        // The values follow the placeholders: year 2025 and period 1 for the ledger's start rows,
        // then year 2025 and periods 1 to 2 for the document lines. The statement gathers three
        // rows per key, 60,000 in all, into 20,000 groups.
        const double took = bench::timed([&] { rows = prepared.rows(kGrouped, {2025, 1, 2025, 1, 2}); });
        // The ledger has a row for each key, so the document lines add no further groups. Another
        // count means that the fill or the statement has changed and the times no longer compare
        // like with like.
        if (rows != kKeys)
            state.SkipWithError("the grouped read found another number of keys");
        return took;
    };
    // Has to precede the window, which is constructed, loaded and destroyed while this session is
    // in force.
    ly::SessionScope scope(*s);
    ly::KF_FrmMateBatch window;
    window.loadWindow();
    const auto report = [&] {
        // Times the report up to the filled grid; the rows are counted afterwards. Without the
        // headings the grid must hold 20,000 + 1,000 + 1 = 21,001 rows.
        const double took = bench::timed([&] { window.runReport(range()); });
        // Every key, a subtotal per material and the total.
        if (window.CxbbGrid->Rows() - window.CxbbGrid->FixedRows() != kKeys + kMaterials + 1)
            state.SkipWithError("the grid holds another number of rows");
        return took;
    };
    // Report and grouped read are handed over in the order of their names "window" and "grouped",
    // an order that must be kept for the ratio to read the right way round.
    for (auto _ : state)
        bench::keepPair(batchTimes(), "stock-summary batch", "window", "grouped", engine.c_str(),
                        bench::takePairs(report, grouped));
}

struct BatchRegistrar {
    BatchRegistrar()
    {
        // Runs before main. The post routine is registered once here, not per engine, so the
        // ratios are printed a single time after the runs.
        qAddPostRoutine(printBatchRatios);
        bench::registerAlternated("stock-summary batch", BM_Batch);
    }
};

// Its construction is its whole use; removing it would silently take the benchmark out of the
// program.
const BatchRegistrar batchRegistrar;

} // namespace
