// Loading a query result of 100,000 rows and 12 columns into a grid, against
// the bare Qt SQL loop over the same query on the same engine, taken in
// pairs. The grid keeps the record set's block and makes texts only for the
// cells it paints, so the load should cost little more than the fetch.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "widgets/Grid.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QImage>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

namespace bench = ly::bench;

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral(
    "SELECT id, code, name, qty, price, amount, d1, n1, n2, memo, flag, spec FROM grid_bench ORDER BY id");

struct GridTarget {
    ly::ConnectionParams params;
    std::unique_ptr<ly::Connection> conn;
    bool tried = false;
};

std::map<int, GridTarget> &gridTargets()
{
    static std::map<int, GridTarget> targets;
    return targets;
}

bench::Times &gridTimes()
{
    static bench::Times times;
    return times;
}

// Runs as the application ends: the connections must close while Qt's SQL
// drivers are still there.
void printGridRatios()
{
    bench::printRatio(gridTimes(), "grid load100k", "grid", "bare", 2);
    std::fflush(stdout);
    for (auto &[engine, t] : gridTargets()) {
        if (!t.conn)
            continue;
        t.conn.reset();
        bench::dropScratchDatabase(t.params);
    }
}

ly::Connection *gridConnection(ly::Engine engine)
{
    GridTarget &t = gridTargets()[int(engine)];
    if (t.tried)
        return t.conn.get();
    t.tried = true;
    const auto params = bench::scratchParams(engine, QStringLiteral("gridbench"));
    if (!params)
        return nullptr;
    t.params = *params;
    const bool pg = engine == ly::Engine::PostgreSQL;
    try {
        bench::createScratchDatabase(t.params);
        t.conn = std::make_unique<ly::Connection>();
        t.conn->open(t.params);
        ly::Connection &c = *t.conn;
        c.executeDirect(QStringLiteral("DROP TABLE IF EXISTS grid_bench"));
        c.executeDirect(QStringLiteral("CREATE TABLE grid_bench (id %1 PRIMARY KEY, code %2, name %2, qty %3, "
                                       "price %3, amount %3, d1 %4, n1 integer, n2 integer, memo %2, flag integer, "
                                       "spec %2)")
                            .arg(pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER"),
                                 pg ? QStringLiteral("varchar(40)") : QStringLiteral("TEXT"),
                                 pg ? QStringLiteral("numeric(19,6)") : QStringLiteral("NUMERIC"),
                                 pg ? QStringLiteral("date") : QStringLiteral("TEXT")));
        const QString rows = pg ? QStringLiteral("SELECT i FROM generate_series(0, %1) AS g(i)").arg(kRows - 1)
                                : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s "
                                                 "WHERE i < %1) SELECT i FROM s").arg(kRows - 1);
        c.executeDirect(QStringLiteral("INSERT INTO grid_bench SELECT i, 'C' || i, '名称' || i, 12.5, 3.25, 40.625, "
                                       "%1, i %% 7, i %% 11, 'memo', i %% 2, 'SPEC-' || i FROM (%2) AS r")
                            .arg(pg ? QStringLiteral("DATE '2026-12-17'") : QStringLiteral("'2026-12-17'"), rows)
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "grid benchmark on %s skipped: %s\n", bench::engineTitle(engine), e.what());
        bench::keepFailure(std::string("grid benchmark on ") + bench::engineTitle(engine), e.what());
        t.conn.reset();
        bench::dropScratchDatabase(t.params);
    }
    return t.conn.get();
}

void BM_Grid(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = gridConnection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const auto bare = [&] {
        return bench::timed([&] {
            QSqlQuery q = bench::bareQuery(c->rawDatabase());
            q.exec(kSelect);
            bench::readEveryValue(q);
        });
    };
    ly::Grid grid;
    grid.resize(1000, 600);
    grid.setCols(13);
    grid.setFixedCols(1);
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setColFormat(4, QStringLiteral("#,##0.000"));
    grid.setColFormat(6, QStringLiteral("#,##0.00"));
    grid.setColDataType(11, ly::GridDataBoolean);
    QImage canvas(grid.size(), QImage::Format_ARGB32_Premultiplied);
    const auto load = [&] {
        const double took = bench::timed([&] {
            grid.setRedraw(false);
            {
                const ly::RecordSet rs = c->query(kSelect);
                grid.AppendRecordSet(rs, ly::GridFieldMap::inOrder(rs, 1));
            }
            grid.setRedraw(true);
            grid.render(&canvas); // the first screen, formatted
            benchmark::DoNotOptimize(grid.Rows());
        });
        // Emptying the grid for the next round is not loading (the bare loop
        // frees its query outside its timing as well).
        grid.setRows(grid.FixedRows());
        return took;
    };
    for (auto _ : state)
        bench::keepPair(gridTimes(), "grid load100k", "grid", "bare", engine.c_str(), bench::takePairs(load, bare));
}

struct GridRegistrar {
    GridRegistrar()
    {
        qAddPostRoutine(printGridRatios);
        bench::registerAlternated("grid load100k", BM_Grid);
    }
};

const GridRegistrar gridRegistrar;

} // namespace
