// Loading a query result of 100,000 rows and 12 columns into a grid, against
// the bare Qt SQL loop over the same query on the same engine. The grid keeps
// the record set's block and makes texts only for the cells it paints, so the
// load should cost little more than the fetch.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "common/Grid.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral(
    "SELECT id, code, name, qty, price, amount, d1, n1, n2, memo, flag, spec FROM grid_bench ORDER BY id");

struct GridTarget {
    ly::ConnectionParams params;
    std::unique_ptr<ly::Connection> conn;
    bool available = false;
    bool tried = false;
};

QTemporaryDir &gridTempDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<int, GridTarget> &gridTargets()
{
    static std::map<int, GridTarget> targets;
    return targets;
}

// Mean seconds per iteration of each benchmark's last run, for the ratios.
std::map<std::string, double> &gridTimes()
{
    static std::map<std::string, double> times;
    return times;
}

// Runs as the application ends: the connections must close while Qt's SQL
// drivers are still there.
void closeGridTargets()
{
    for (auto &[engine, t] : gridTargets())
        t.conn.reset();
    auto it = gridTargets().find(int(ly::Engine::PostgreSQL));
    if (it == gridTargets().end() || !it->second.available)
        return;
    try {
        ly::Connection admin;
        ly::ConnectionParams p = it->second.params;
        const QString db = p.database;
        p.database = QStringLiteral("postgres");
        admin.open(p);
        admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

void printGridRatios()
{
    for (const char *eng : {"sqlite", "postgresql"}) {
        const std::string bare = std::string("grid-load100k/bare/") + eng;
        const std::string grid = std::string("grid-load100k/grid/") + eng;
        auto &t = gridTimes();
        if (t.count(bare) && t.count(grid) && t[bare] > 0)
            std::printf("ratio grid load100k %s: grid/bare = %.2f (target <= 2)\n", eng, t[grid] / t[bare]);
    }
    std::fflush(stdout);
    closeGridTargets();
}

ly::Connection *gridConnection(ly::Engine engine)
{
    GridTarget &t = gridTargets()[int(engine)];
    if (t.tried)
        return t.available ? t.conn.get() : nullptr;
    t.tried = true;
    t.params.engine = engine;
    const bool pg = engine == ly::Engine::PostgreSQL;
    if (!pg) {
        t.params.server = gridTempDir().path();
        t.params.database = QStringLiteral("gridbench");
        t.params.createIfMissing = true;
    } else {
        const QString server = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
        if (server.isEmpty())
            return nullptr;
        t.params.server = server;
        t.params.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
        t.params.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
        t.params.database = QStringLiteral("lanyue_gridbench_%1").arg(QCoreApplication::applicationPid());
    }
    try {
        if (pg) {
            ly::Connection admin;
            ly::ConnectionParams p = t.params;
            p.database = QStringLiteral("postgres");
            admin.open(p);
            admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + t.params.database);
            admin.executeDirect(QStringLiteral("CREATE DATABASE ") + t.params.database);
        }
        t.conn = std::make_unique<ly::Connection>();
        t.conn->open(t.params);
        t.available = true;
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
        std::fprintf(stderr, "grid benchmark on %s skipped: %s\n", pg ? "PostgreSQL" : "SQLite", e.what());
        t.available = false;
        t.conn.reset();
    }
    return t.available ? t.conn.get() : nullptr;
}

void BM_GridBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = gridConnection(e);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(c->rawDatabase());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec(kSelect);
        long long sink = 0;
        const int n = q.record().count();
        while (q.next())
            for (int col = 0; col < n; ++col)
                sink += q.value(col).isValid();
        benchmark::DoNotOptimize(sink);
        total += timer.nsecsElapsed() / 1e9;
    }
    gridTimes()[name] = total / double(state.iterations());
}

void BM_GridLoad(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = gridConnection(e);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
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
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        grid.setRedraw(false);
        {
            const ly::RecordSet rs = c->query(kSelect);
            grid.AppendRecordSet(rs, ly::GridFieldMap::inOrder(rs, 1));
        }
        grid.setRedraw(true);
        grid.render(&canvas); // the first screen, formatted
        benchmark::DoNotOptimize(grid.Rows());
        total += timer.nsecsElapsed() / 1e9;
        // Emptying the grid for the next round is not loading (the bare loop
        // frees its query outside its timing as well).
        grid.setRows(grid.FixedRows());
    }
    grid.setRows(grid.FixedRows());
    gridTimes()[name] = total / double(state.iterations());
}

struct GridRegistrar {
    GridRegistrar()
    {
        qAddPostRoutine(printGridRatios);
        for (auto [e, eng] : {std::pair{ly::Engine::SQLite, "sqlite"}, std::pair{ly::Engine::PostgreSQL, "postgresql"}}) {
            const std::string bare = std::string("grid-load100k/bare/") + eng;
            const std::string grid = std::string("grid-load100k/grid/") + eng;
            benchmark::RegisterBenchmark(bare.c_str(), BM_GridBare, e, bare)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(grid.c_str(), BM_GridLoad, e, grid)->Unit(benchmark::kMillisecond);
        }
    }
};

const GridRegistrar gridRegistrar;

} // namespace
