// 收发存汇总表 for one warehouse: 5,000 materials, 12 receive/issue
// categories, 200,000 stock lines over the 12 periods of 2026 and the
// ledger's start rows of period 1, the whole year asked for. The report
// (its key set, its section's grouped statement and the grid filled by the
// window) against what the engine answers the same question with at the
// least: one hand-written grouped statement over the lines and one over the
// ledger, read into vectors.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Pinyin.h"
#include "warehouse/books/StockSummaryWindows.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// BM_StockSummary expects the report to show exactly this many rows, one per material. The 200,000
// lines come to 40 for each.
constexpr int kMaterials = 5000;
constexpr int kDocuments = 2000;
constexpr int kLinesPerDocument = 100; // 200,000 lines
constexpr int kClasses = 12;           // R01-R06 receive, I01-I06 issue
const QString kWarehouse = QStringLiteral("W1");

// Holds the pairs of both engines between the runs and the closing print.
bench::Times &summaryTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    // The session stands in the last period of the year, so the year asked for by the benchmark
    // ends at the current period.
    s.ctx.Int_AccYear = 2026;
    s.ctx.Int_AccPeriod = 12;
    s.params.Int_QuantityDecimals = 2;
    // Opened before the first insert and committed after the last, so the whole data set goes in
    // as one transaction.
    ly::Transaction t(c);
    int rowNo = 0;
    // One buffer serves several tables. It must be cleared between them, or rows laid out for one
    // table would be sent under the column list of the next.
    QVector<QVariantList> rows;
    for (int p = 1; p <= 12; ++p) {
        const QDate first(2026, p, 1);
        // The period's last day is the day before the next month's first, so period 2 ends on 28
        // February 2026. The begin flag is 1 for period 1 alone.
        rows.append({2026, p, first, first.addMonths(1).addDays(-1), p == 1 ? 1 : 0, 0});
    }
    ly::insertValueRows(c, QStringLiteral("gy_kjrlb"),
                        {"KjYear", "Period", "qsrq", "zzrq", "BeginFlag", "kfjzbz"}, rows, rowNo);
    c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", kWarehouse}, {"WhName", QStringLiteral("总库")}});
    rows.clear();
    for (int k = 0; k < kClasses; ++k) {
        // The first six values of k receive and the other six issue. The header loop repeats this
        // test and the code expression below; the two places must stay alike, or headers would
        // name classes that do not exist.
        const bool receive = k < kClasses / 2;
        rows.append({QStringLiteral("%1%2").arg(receive ? u'R' : u'I').arg(k, 2, 10, QLatin1Char('0')),
                     QStringLiteral("类别%1").arg(k), receive ? 1 : 0});
    }
    ly::insertValueRows(c, QStringLiteral("Gy_InOutClass"), {"InOutClassCode", "InOutClassName", "inoutflag"}, rows,
                        rowNo);
    rows.clear();
    QVector<QVariantList> ledger;
    for (int n = 1; n <= kMaterials; ++n) {
        const QString name = QStringLiteral("物料%1").arg(n);
        rows.append({material(n), name, ly::PinyinInitial(name), QStringLiteral("SOP-%1").arg(n), QStringLiteral("个")});
        // Each material starts the year with 1,000 in period 1. Later periods get no ledger row;
        // what happens in them comes from the document lines.
        ledger.append({kWarehouse, 2026, 1, material(n), QString(), QString(), 1000, 0, 0});
    }
    ly::insertValueRows(c, QStringLiteral("gy_material"), {"MNumber", "MName", "MNameInitials", "model", "primaryunitname"}, rows,
                        rowNo);
    ly::insertValueRows(c, QStringLiteral("KF_Ledger"),
                        {"WhCode", "KjYear", "Period", "MNumber", "MArea", "BatchNum", "StartQuan", "ReceiptQuan",
                         "IssueQuan"},
                        ledger, rowNo);
    QVector<QVariantList> heads, lines;
    for (int d = 0; d < kDocuments; ++d) {
        // The period moves with each document and the class after every twelve. Document 0 has
        // period 1 and class 0, document 12 period 1 and class 1, document 143 period 12 and class
        // 11. After 144 documents each pairing has occurred once and the cycle begins again.
        const int period = d % 12 + 1;
        const int k = (d / 12) % kClasses;
        const bool receive = k < kClasses / 2;
        const QString cls = QStringLiteral("%1%2").arg(receive ? u'R' : u'I').arg(k, 2, 10, QLatin1Char('0'));
        // The day runs from 1 to 28, so the date exists in every month, February included.
        heads.append({d + 1, receive ? QStringLiteral("1201") : QStringLiteral("1205"), QStringLiteral("B%1").arg(d + 1),
                      QDate(2026, period, 1 + d % 28), 2026, period, receive ? 1 : 0, kWarehouse, cls,
                      receive ? QStringLiteral("采购入库") : QStringLiteral("领料出库")});
        for (int l = 1; l <= kLinesPerDocument; ++l) {
            const QString m = material((d * kLinesPerDocument + l) % kMaterials + 1);
            // A receiving document moves 3.5 per line and an issuing one 1.25, with the opposite
            // quantity zero. The class flag decides both this and the bill code, so header and
            // lines agree.
            lines.append({d + 1, l, m, QString(), receive ? QStringLiteral("3.5") : QStringLiteral("0"),
                          receive ? QStringLiteral("0") : QStringLiteral("1.25")});
        }
    }
    // Headers go in before the lines that refer to them by id. The column lists must follow the
    // order in which the values were appended above, since the values carry no names.
    ly::insertValueRows(c, QStringLiteral("Gy_InOutMain"),
                        {"InOutMainID", "BillCode", "BillNum", "BillDate", "kjYear", "Period", "InOutFlag", "WhCode",
                         "InOutClassCode", "OperType"},
                        heads, rowNo);
    ly::insertValueRows(c, QStringLiteral("Gy_InoutSub"),
                        {"InOutMainID", "InOutSubID", "MNumber", "BatchNum", "FactReceiptQuan", "FactIssueQuan"}, lines,
                        rowNo);
    t.commit();
    bench::readAsOperatorOfEveryWarehouse(s);
}

// Created when a benchmark first asks for a session; fill then serves as the source of the data
// for the engines.
bench::BenchAccountSets &summarySets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stocksummarybench"), "stock summary", fill);
    return sets;
}

// The sets are closed last, after the ratios are out. As a post routine this runs once, when the
// application object goes.
void printSummaryRatios()
{
    bench::printRatio(summaryTimes(), "stock-summary inout", "report", "grouped", 2);
    std::fflush(stdout);
    summarySets().close();
}

using bench::seconds;

void BM_StockSummary(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = summarySets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::KF_SumInout window;
    // The window is a local variable, so Qt must not delete it when it closes; that would free
    // memory that was never allocated on the heap.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.loadWindow();
    ly::SummaryConditions c;
    // Year and periods here must match the values bound in the grouped arm, otherwise the two
    // would answer different questions.
    c.from = {2026, 1};
    c.to = {2026, 12};
    c.fromText = QStringLiteral("2026.01");
    c.toText = QStringLiteral("2026.12");
    const QSqlDatabase db = s->DataConnect().rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);
    bench::settle(s->DataConnect());

    // Declared outside the lambdas so that the last round's counts survive the loop for the check
    // and the counters below.
    long long reportRows = 0, groupedRows = 0;
    const auto report = [&] {
        QElapsedTimer t;
        t.start();
        window.runReport(c);
        // The time is taken before the rows are counted, so reading the grid's size is not part of
        // the report's time.
        const double sec = seconds(t);
        reportRows = window.CxbbGrid->Rows() - window.CxbbGrid->FixedRows();
        return sec;
    };
    const auto grouped = [&] {
        QElapsedTimer t;
        t.start();
        // Yields one row per material and class that occurs for it. This assignment starts the
        // count afresh each round, and the ledger's rows are added to it below.
        groupedRows = prepared.rows(QStringLiteral("SELECT MNumber, InOutClassCode, InOutClassName, InOutFlag, SUM(FactReceiptQuan), "
                           "SUM(FactIssueQuan) FROM KF_V_InOutClass WHERE WhCode = ? AND KjYear = ? "
                           "AND Period BETWEEN ? AND ? GROUP BY MNumber, InOutClassCode, InOutClassName, InOutFlag"),
            {kWarehouse, 2026, 1, 12});
        // Reads period 1 alone, because the opening stock of the year is the start quantity of its
        // first period. It adds 5,000 rows, one per material.
        groupedRows += prepared.rows(QStringLiteral("SELECT MNumber, SUM(StartQuan) FROM KF_V_Ledger WHERE WhCode = ? "
                                                      "AND KjYear = ? AND Period = ? GROUP BY MNumber"),
                                       {kWarehouse, 2026, 1});
        return seconds(t);
    };
    for (auto _ : state) {
        bench::keepPair(summaryTimes(), "stock-summary inout", "report", "grouped", engine.c_str(),
                        bench::takePairs(report, grouped));
    }
    // Checked once, after the loop, against the last report: 5,000 rows without the headings. A
    // report that left out or doubled materials would make its time meaningless.
    if (reportRows != kMaterials)
        state.SkipWithError("the report shows another number of materials");
    // Both counts appear next to the times. They differ by nature, since the report has a row per
    // material and the grouped arm a row per material and class plus the ledger's.
    state.counters["report_rows"] = double(reportRows);
    state.counters["grouped_rows"] = double(groupedRows);
}

struct SummaryRegistrar {
    SummaryRegistrar()
    {
        // Hooked in before main through the static object below, so the program's entry point
        // needs no knowledge of this benchmark.
        qAddPostRoutine(printSummaryRatios);
        bench::registerAlternated("stock summary", BM_StockSummary);
    }
};

const SummaryRegistrar summaryRegistrar;

} // namespace
