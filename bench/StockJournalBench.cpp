// 库存流水帐 over 300,000 stock lines (3,000 documents of 100 lines, the 12
// periods of 2026) with a one-month range: the journal window's first screen
// (its first slice in the grid; the rest of the run and its totals row come
// from the event loop afterwards) against the same statement with LIMIT
// read into memory, the least the engine answers that screen with.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Pinyin.h"
#include "warehouse/books/StockJournalWindows.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// The sizes shape both the data that fill writes and the row count that BM_StockJournal expects:
// 3,000 documents over 12 periods put 250 in March, and 100 lines each make 25,000 journal rows.
// kDocuments has to stay a multiple of 12 for that check. With 3,003, March would hold 251
// documents while the division still gave 250.
constexpr int kMaterials = 2000;
constexpr int kDocuments = 3000;
constexpr int kLinesPerDocument = 100; // 300,000 lines
const QString kWarehouse = QStringLiteral("W1");
const QString kOperator = QStringLiteral("001");

bench::Times &journalTimes()
{
    // Built on the first call, so the benchmark and the exit routine share one object whatever the
    // order in which statics are set up.
    static bench::Times times;
    return times;
}

QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    s.ctx.Int_AccYear = 2026;
    s.ctx.Int_AccPeriod = 3;
    s.ctx.Str_OperatorCode = kOperator;
    s.ctx.Dat_BusinessDate = QDate(2026, 3, 15);
    ly::Transaction t(c);
    int rowNo = 0;
    c.insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", kOperator}, {"czymc", QStringLiteral("张仓管")}});
    c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", kWarehouse}, {"WhName", QStringLiteral("总库")}});
    c.insertRow(QStringLiteral("gy_whlimit"), {{"czybm", kOperator}, {"whcode", kWarehouse}});
    QVector<QVariantList> rows;
    for (int n = 1; n <= kMaterials; ++n) {
        const QString name = QStringLiteral("物料%1").arg(n);
        rows.append({material(n), name, ly::PinyinInitial(name), QStringLiteral("SOP-%1").arg(n)});
    }
    ly::insertValueRows(c, QStringLiteral("gy_material"), {"MNumber", "MName", "MNameInitials", "model"}, rows, rowNo);
    static const char *const codes[] = {"1201", "1204", "1202", "1205", "1203", "1206"};
    QVector<QVariantList> heads, lines;
    for (int d = 0; d < kDocuments; ++d) {
        // The period moves on with each document, the code below only after 12 of them, so every
        // code occurs in every period: d = 2 and d = 14 both fall in March, with codes 1201 and
        // 1204. Choosing the code by d % 6 would tie it to the month, as 12 is a multiple of 6.
        const int period = d % 12 + 1;
        const QString code = QString::fromLatin1(codes[(d / 12) % 6]);
        // The codes are equally long, so comparing them as text orders them as numbers: 1201 to
        // 1203 receive, 1204 to 1206 issue. The flag then decides which quantity and amount
        // columns are filled and which stay 0.
        const bool receive = code < u"1204";
        // The day stays within 1 to 28 and so is valid in February too; d = 14 becomes 15 March.
        // March gets only even values of d, hence all its documents have an empty KFChecker.
        heads.append({d + 1, code, QStringLiteral("B%1").arg(d + 1, 6, 10, QLatin1Char('0')),
                      QDate(2026, period, 1 + d % 28), 2026, period, receive ? 1 : 0, kWarehouse,
                      QStringLiteral("王五"), d % 2 ? QStringLiteral("张三") : QStringLiteral("")});
        for (int l = 1; l <= kLinesPerDocument; ++l) {
            // Twenty documents run through all 2,000 materials, and none occurs twice in one
            // document. The first line of d = 0 takes M00002; the last line of d = 19 wraps round,
            // 2,000 % 2,000 + 1, to M00001.
            const QString m = material((d * kLinesPerDocument + l) % kMaterials + 1);
            // Amounts are the quantity times the price of 2: 3.5 received gives 7, 1.25 issued
            // gives 2.5.
            lines.append({d + 1, l, m, QString(), receive ? QStringLiteral("3.5") : QStringLiteral("0"),
                          receive ? QStringLiteral("0") : QStringLiteral("1.25"), QStringLiteral("2"),
                          receive ? QStringLiteral("7") : QStringLiteral("0"),
                          receive ? QStringLiteral("0") : QStringLiteral("2.5")});
        }
    }
    ly::insertValueRows(c, QStringLiteral("Gy_InOutMain"),
                        {"InOutMainID", "BillCode", "BillNum", "BillDate", "kjYear", "Period", "InOutFlag", "WhCode",
                         "Maker", "KFChecker"},
                        heads, rowNo);
    ly::insertValueRows(c, QStringLiteral("Gy_InoutSub"),
                        {"InOutMainID", "InOutSubID", "MNumber", "BatchNum", "FactReceiptQuan", "FactIssueQuan",
                         "Price", "EMoney", "IssueMoney"},
                        lines, rowNo);
    t.commit();
}

bench::BenchAccountSets &journalSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockjournalbench"), "stock journal", fill);
    return sets;
}

// Called by Qt when the application object is destroyed, after the benchmarks have filled
// journalTimes. The ratio is flushed before the account sets are closed, so it is already out
// while they shut down.
void printJournalRatios()
{
    bench::printRatio(journalTimes(), "stock-ledger journal", "journal", "limit", 2);
    std::fflush(stdout);
    journalSets().close();
}

using bench::seconds;

void BM_StockJournal(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = journalSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::WindowRegistryScope registryScope(registry);
    ly::registerStockJournalWindows(registry);
    auto *window = registry.instance<ly::KF_FrmGliad>(ly::KF_FrmGliadKind.id());
    window->loadWindow();
    auto *dialog = qobject_cast<ly::KF_FrmGliadCxtj *>(window->queryDialog());
    dialog->fieldLayout();
    dialog->field(ly::KF_FrmGliadCxtj::DateFrom)->setValue(QStringLiteral("2026-03-01"));
    dialog->field(ly::KF_FrmGliadCxtj::DateTo)->setValue(QStringLiteral("2026-03-31"));
    // Read only after both dates are set, because the bare statement is built from these
    // conditions and has to cover the same month as the window.
    const ly::StockJournalConditions conditions = dialog->conditions();
    const ly::QueryCondition first = ly::journalStatements(s->DataConnect().dialect(), conditions).rows;
    const QSqlDatabase db = s->DataConnect().rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(db);
    bench::settle(s->DataConnect());

    long long journalRows = 0, limitRows = 0;
    const auto journal = [&] {
        QElapsedTimer t;
        t.start();
        window->runQuery(0);
        // The first screen: the rows it shows are read.
        const ly::Grid &g = *window->CxbbGrid;
        // Stops at the slice or the end of the grid, whichever comes first. The texts are
        // discarded; asking for them brings the reading of the cells into the measured time.
        for (int r = g.FixedRows(); r < std::min(g.Rows(), g.FixedRows() + window->sliceRows()); ++r)
            (void)g.TextMatrix(r, 3);
        const double sec = seconds(t);
        // The rest of the run (not timed), read as the event loop would.
        window->waitForResult();
        // Counted after the wait, when the totals row is there as well; the 1 taken off is that
        // row.
        journalRows = g.Rows() - g.FixedRows() - 1;
        return sec;
    };
    const auto limited = [&] {
        QElapsedTimer t;
        t.start();
        // The limit is written into the text and not bound, so first.args still matches the
        // placeholders.
        limitRows = prepared.rows(first.sql + QStringLiteral(" LIMIT %1").arg(window->sliceRows()), first.args);
        return seconds(t);
    };
    for (auto _ : state) {
        bench::keepPair(journalTimes(), "stock-ledger journal", "journal", "limit", engine.c_str(),
                        bench::takePairs(journal, limited));
    }
    // March holds a twelfth of the documents.
    if (journalRows != kDocuments / 12 * kLinesPerDocument)
        state.SkipWithError("the journal shows another number of lines");
    state.counters["journal_rows"] = double(journalRows);
    state.counters["limit_rows"] = double(limitRows);
    // Deleted by hand while the registry and both scopes still exist, since those locals go only
    // when the function returns.
    delete window;
}

struct JournalRegistrar {
    JournalRegistrar()
    {
        qAddPostRoutine(printJournalRatios);
        bench::registerAlternated("stock journal", BM_StockJournal);
    }
};

const JournalRegistrar journalRegistrar;

} // namespace
