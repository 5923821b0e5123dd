// Locating in the general code lookup: one keystroke over 600,000 loaded rows
// (code, name and initials passes, nothing fits) against a bare loop making
// the same comparisons on the same texts. The rows are loaded from a query
// on each engine, as the lookup loads them; the ratio is printed at the end.
//
// PostgreSQL runs when LANYUE_TEST_PG_SERVER and the owner credentials are
// set (scripts/bench.sh exports them for its server).
#include "BenchSupport.h"
#include "core/CodeLookup.h"
#include "db/Connection.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

namespace bench = ly::bench;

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
    const auto params = bench::scratchParams(engine, QStringLiteral("bench_lookup"));
    if (!params)
        return out;
    try {
        bench::createScratchDatabase(*params);
        {
            ly::Connection c;
            c.open(*params);
            loadRows(c, out);
        }
        bench::dropScratchDatabase(*params);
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
    bench::Times seconds;
    ~Ratios() { bench::printRatio(seconds, "lookup locate600k", "locate", "bare", 3); }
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

void BM_Keystroke(benchmark::State &state, ly::Engine e, bool bare, std::string ratioKey)
{
    Loaded &l = loaded(e);
    if (!bench::engineAvailable(state, l.available))
        return;
    int found = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        found += bare ? bareLocate(l) : l.list.locate(kMiss, true);
    benchmark::DoNotOptimize(found);
    // The framework's last, longest run is the one kept.
    g_ratios.seconds[ratioKey] = double(t.nsecsElapsed()) / 1e9 / double(state.iterations());
}

struct Registrar {
    Registrar()
    {
        for (const bench::EngineName &eng : bench::kEngines) {
            for (bool bare : {true, false}) {
                const char *side = bare ? "bare" : "locate";
                benchmark::RegisterBenchmark(bench::benchName("lookup600k", side, eng.name).c_str(), BM_Keystroke,
                                             eng.engine, bare, bench::benchName("lookup locate600k", side, eng.name))
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
};
Registrar g_registrar;

} // namespace
