// Locating in the general code lookup: one keystroke over 600,000 loaded rows
// (code, name and initials passes, nothing fits) against a bare loop making
// the same comparisons on the same texts. The rows are loaded from a query
// on each engine, as the lookup loads them; the ratio is printed at the end.
//
// PostgreSQL runs when LANYUE_TEST_PG_SERVER and the owner credentials are
// set (scripts/bench.sh exports them for its server).
#include "common/CodeLookup.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 600000;
const QString kMiss = QStringLiteral("ZZ不存在");

struct Loaded {
    bool available = false;
    ly::LookupList list;
    // The same texts for the bare loop.
    QVector<QString> codes, names, initials;
};

void fillTable(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    c.executeDirect(QStringLiteral("CREATE TABLE bench_lookup (code varchar(20), name varchar(100))"));
    c.executeDirect(pg ? QStringLiteral("INSERT INTO bench_lookup SELECT 'C' || g, '深圳电子元件有限公司' || g "
                                        "FROM generate_series(1, %1) g").arg(kRows)
                       : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                        "INSERT INTO bench_lookup SELECT 'C' || n, '深圳电子元件有限公司' || n FROM s")
                             .arg(kRows));
}

void loadRows(ly::Connection &c, Loaded &out)
{
    fillTable(c);
    const ly::RecordSet rs = ly::runLookupQuery(c, ly::StoredQuery{QStringLiteral("SELECT code, name FROM bench_lookup "
                                                                                  "WHERE code LIKE @"), {}},
                                                QString());
    out.list.fill(rs, {{QStringLiteral("001"), QStringLiteral("code")}, {QStringLiteral("002"), QStringLiteral("name")}},
                  QStringLiteral("001"), QStringLiteral("002"));
    for (int r = 0; r < out.list.rowCount(); ++r) {
        out.codes << out.list.code(r);
        out.names << out.list.name(r);
        out.initials << out.list.initials(r);
    }
    out.available = out.list.rowCount() == kRows;
}

Loaded load(ly::Engine engine)
{
    Loaded out;
    ly::ConnectionParams p;
    p.engine = engine;
    try {
        if (engine == ly::Engine::SQLite) {
            static QTemporaryDir dir;
            p.server = dir.path();
            p.database = QStringLiteral("bench_lookup");
            p.createIfMissing = true;
            ly::Connection c;
            c.open(p);
            loadRows(c, out);
            return out;
        }
        const QString server = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
        if (server.isEmpty())
            return out;
        p.server = server;
        p.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
        p.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
        p.database = QStringLiteral("postgres");
        ly::Connection admin;
        admin.open(p);
        const QString db = QStringLiteral("lanyue_bench_lookup_%1").arg(QCoreApplication::applicationPid());
        admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + db);
        admin.executeDirect(QStringLiteral("CREATE DATABASE ") + db);
        {
            ly::Connection c;
            p.database = db;
            c.open(p);
            loadRows(c, out);
        }
        admin.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lookup benchmark on %s skipped: %s\n",
                     engine == ly::Engine::SQLite ? "sqlite" : "postgresql", e.what());
        out.available = false;
    }
    return out;
}

Loaded &loaded(ly::Engine e)
{
    static std::map<int, std::unique_ptr<Loaded>> cache;
    auto &slot = cache[int(e)];
    if (!slot)
        slot = std::make_unique<Loaded>(load(e));
    return *slot;
}

// Seconds per keystroke, by engine and kind, printed as ratios at exit.
struct Ratios {
    std::map<std::string, double> seconds;
    ~Ratios()
    {
        for (const char *eng : {"sqlite", "postgresql"}) {
            const std::string bare = std::string("bare/") + eng;
            const std::string lookup = std::string("locate/") + eng;
            if (seconds.count(bare) && seconds.count(lookup) && seconds[bare] > 0)
                std::printf("ratio lookup locate600k %s: locate/bare = %.2f (target <= 3)\n", eng,
                            seconds[lookup] / seconds[bare]);
        }
    }
};
Ratios g_ratios;

// One keystroke with nothing fitting: every pass runs over every row.
int bareLocate(const Loaded &l)
{
    const QString upper = kMiss.toUpper();
    const qsizetype n = l.codes.size();
    for (qsizetype r = 0; r < n; ++r)
        if (l.codes.at(r).startsWith(kMiss))
            return int(r);
    for (qsizetype r = 0; r < n; ++r)
        if (l.names.at(r).contains(kMiss))
            return int(r);
    for (qsizetype r = 0; r < n; ++r)
        if (l.initials.at(r).contains(upper))
            return int(r);
    return -1;
}

void BM_Keystroke(benchmark::State &state, ly::Engine e, bool bare, std::string key)
{
    Loaded &l = loaded(e);
    if (!l.available) {
        state.SkipWithError("engine not available");
        return;
    }
    int found = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        found += bare ? bareLocate(l) : l.list.locate(kMiss, true);
    benchmark::DoNotOptimize(found);
    // The framework's last, longest run is the one kept.
    g_ratios.seconds[key] = double(t.nsecsElapsed()) / 1e9 / double(state.iterations());
}

struct Registrar {
    Registrar()
    {
        for (auto [e, eng] : {std::pair{ly::Engine::SQLite, "sqlite"}, std::pair{ly::Engine::PostgreSQL, "postgresql"}}) {
            for (bool bare : {true, false}) {
                const std::string key = std::string(bare ? "bare/" : "locate/") + eng;
                benchmark::RegisterBenchmark(("lookup600k/" + key).c_str(), BM_Keystroke, e, bare, key)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
};
Registrar g_registrar;

} // namespace
