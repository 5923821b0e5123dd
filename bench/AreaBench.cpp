// The storage-area window opened over 50 area-managed warehouses of 200 areas
// each (20 areas of the first level with 9 below each), all of them the
// operator's: its opening (layouts, the tree of warehouses and areas, the
// list) against the two bare queries that read the same warehouses and
// areas, taken in pairs. The ratio is printed at the end.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/settings/KF_FrmArea.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// Codes are padded to two digits, so up to 99 warehouses keep the lengths that the '42' scheme set
// in fill asks for. A hundredth would make the first-level code five characters long.
constexpr int kWarehouses = 50;
constexpr int kTopAreas = 20;
constexpr int kSubAreas = 9;
const QString kOperator = QStringLiteral("B01");

bench::Times &areaTimes()
{
    static bench::Times times;
    return times;
}

// Runs once for each engine's account set, called from BenchAccountSets::make after the set is
// copied and opened. An exception here leaves that engine without a session.
void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    // About ten thousand inserts share this one transaction; outside it each would commit by
    // itself.
    ly::Transaction t(c);
    // Four characters on the first level, two below: codes unique over all warehouses.
    c.execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '42' WHERE ItemCode = 'KF_MArea'"));
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID) VALUES (?, '基准', '', '0')"), {kOperator});
    for (int w = 1; w <= kWarehouses; ++w) {
        const QString wh = QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0'));
        c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), wh},
                                                     {QStringLiteral("WhName"), QStringLiteral("仓库") + wh},
                                                     {QStringLiteral("ishqgl"), 1}});
        // Both bare queries choose warehouses through this table, so a warehouse without its row
        // here would drop out of the counts checked in BM_Area.
        c.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES (?, ?)"), {kOperator, wh});
        for (int a = 1; a <= kTopAreas; ++a) {
            // Warehouse 3, area 7 gives "0307", and its second sub-area "030702". The warehouse's
            // digits in front keep codes distinct across warehouses.
            const QString top = QStringLiteral("%1%2").arg(w, 2, 10, QLatin1Char('0')).arg(a, 2, 10, QLatin1Char('0'));
            c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), wh}, {QStringLiteral("MArea"), top},
                                                     {QStringLiteral("MAreaName"), QStringLiteral("库区") + top},
                                                     {QStringLiteral("CodeLevel"), 1}, {QStringLiteral("EndFlag"), 0}});
            for (int b = 1; b <= kSubAreas; ++b) {
                const QString sub = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), wh}, {QStringLiteral("MArea"), sub},
                                                         {QStringLiteral("MAreaName"), QStringLiteral("货架") + sub},
                                                         {QStringLiteral("ParentCode"), top},
                                                         {QStringLiteral("CodeLevel"), 2}, {QStringLiteral("EndFlag"), 1}});
            }
        }
    }
    t.commit();
    // The planner gets figures of the rows just loaded; run before the commit, other sessions
    // could not yet see either.
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE"));
    s.ctx.Str_OperatorCode = kOperator;
}

bench::BenchAccountSets &areaSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("areabench"), "area", fill);
    return sets;
}

// Null when the engine has no server set or its fixture failed; only a real session is installed.
// The window is constructed without a session argument, so this has to come first.
ly::Session *areaSession(ly::Engine engine)
{
    ly::Session *s = areaSets().session(engine);
    if (s)
        ly::Session::install(s);
    return s;
}

// Runs when the application object is destroyed, after the pairs are kept. The account sets are
// closed last, while Qt's database layer still works.
void printAreaRatios()
{
    bench::printRatio(areaTimes(), "areas open50x200", "open", "bare", 3);
    std::fflush(stdout);
    areaSets().close();
}

// 50 * 20 * (1 + 9) = 10000: each first-level area counts itself and its nine below.
constexpr int kAreas = kWarehouses * kTopAreas * (1 + kSubAreas);

void BM_Area(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = areaSession(e);
    if (!bench::engineAvailable(state, s))
        return;
    const QSqlDatabase &db = s->DataConnect().rawDatabase();
    // One time covers both queries with every value read. The row counts are checked after the
    // clock has stopped.
    const auto bare = [&] {
        long long warehouses = 0, areas = 0;
        const double took = bench::timed([&] {
            warehouses = bench::bareRows(
                db, QStringLiteral("SELECT WhCode, WhName FROM gy_warehouse WHERE ishqgl = 1 AND WhCode IN "
                                   "(SELECT whcode FROM gy_whlimit WHERE czybm = ?) ORDER BY WhCode"),
                {kOperator});
            areas = bench::bareRows(
                db, QStringLiteral("SELECT * FROM KF_V_Area WHERE WhCode IN (SELECT whcode FROM gy_whlimit WHERE czybm = ?) "
                                   "ORDER BY MArea"),
                {kOperator});
        });
        if (warehouses != kWarehouses || areas != kAreas)
            state.SkipWithError("the bare queries read other rows");
        return took;
    };
    const auto open = [&] {
        // Held outside the timed part, so the window's destruction is not charged to its opening.
        std::unique_ptr<ly::KF_FrmArea> w;
        const double took = bench::timed([&] {
            w = std::make_unique<ly::KF_FrmArea>();
            w->FormLoad();
        });
        // The grid's heading rows are taken off before comparing; the tree has one root item with
        // the warehouses as its children.
        if (w->CzxsGrid->Rows() - w->CzxsGrid->FixedRows() != kAreas ||
            w->TreeView->topLevelItem(0)->childCount() != kWarehouses)
            state.SkipWithError("the window holds other rows than the bare queries");
        return took;
    };
    // The loop body runs once, as registerAlternated asks for one iteration; takePairs does the
    // repeating.
    for (auto _ : state)
        bench::keepPair(areaTimes(), "areas open50x200", "open", "bare", engine.c_str(), bench::takePairs(open, bare));
}

struct AreaRegistrar {
    AreaRegistrar()
    {
        qAddPostRoutine(printAreaRatios);
        bench::registerAlternated("areas open50x200", BM_Area);
    }
};

// Constructed before main, which puts the benchmark on the list before the library runs it.
const AreaRegistrar areaRegistrar;

} // namespace
