// Cost of the data layer against bare Qt SQL on the same connection:
// fetching 100,000 rows of 10 columns, and inserting 10,000 rows in one
// transaction into a catalog table (so the layer applies the column rules:
// codes trimmed, quantities rounded). Ratios are printed; they are not gates.
//
// SQLite runs always. PostgreSQL runs when LANYUE_TEST_PG_SERVER and the
// owner credentials are set (./test.sh exports them for its server).
#include "BenchSupport.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

namespace bench = ly::bench;

constexpr int kFetchRows = 100000;
constexpr int kInsertRows = 10000;
constexpr double kFetchTarget = 1.5;
constexpr double kInsertTarget = 1.3;

struct Target {
    ly::ConnectionParams params;
    bool available = false;
};

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The insert target, declared like the account set's tables.
const ly::Catalog &benchCatalog()
{
    static const ly::Catalog cat = [] {
        const QString root = tempDir().filePath(QStringLiteral("schema/account"));
        QDir().mkpath(root + QStringLiteral("/tables"));
        QFile version(root + QStringLiteral("/VERSION"));
        version.open(QIODevice::WriteOnly);
        version.write("1\n");
        version.close();
        QFile table(root + QStringLiteral("/tables/bench_ins.tbl"));
        table.open(QIODevice::WriteOnly);
        table.write("table bench_ins  benchmark rows\nid id\ncode code(40)\nqty quantity\nn1 int\nprimary key (id)\n");
        table.close();
        return ly::Catalog::load(root);
    }();
    return cat;
}

Target makeTarget(ly::Engine engine)
{
    Target t;
    const auto params = bench::scratchParams(engine, QStringLiteral("bench"));
    if (!params)
        return t;
    t.params = *params;
    try {
        bench::createScratchDatabase(t.params);
        t.available = true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "PostgreSQL benchmarks skipped: %s\n", e.what());
        bench::keepFailure("the data layer's benchmarks on PostgreSQL", e.what());
    }
    return t;
}

Target &target(ly::Engine e)
{
    static std::map<int, Target> targets;
    auto it = targets.find(int(e));
    if (it == targets.end())
        it = targets.emplace(int(e), makeTarget(e)).first;
    return it->second;
}

// The open connections. They are closed before main returns: Qt's list of
// database connections is gone by the time static objects are destroyed.
std::map<int, std::unique_ptr<ly::Connection>> &connections()
{
    static std::map<int, std::unique_ptr<ly::Connection>> conns;
    return conns;
}

ly::Connection &connection(ly::Engine e)
{
    auto &c = connections()[int(e)];
    if (!c) {
        c = std::make_unique<ly::Connection>();
        c->open(target(e).params);
        const bool pg = e == ly::Engine::PostgreSQL;
        c->executeDirect(QStringLiteral("DROP TABLE IF EXISTS bench_rows"));
        c->executeDirect(QStringLiteral("CREATE TABLE bench_rows (id %1 PRIMARY KEY, code %2, name %2, "
                                        "qty %3, price %3, amount %3, d1 %4, n1 integer, n2 integer, memo %2)")
                             .arg(pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER"),
                                  pg ? QStringLiteral("varchar(40)") : QStringLiteral("TEXT"),
                                  pg ? QStringLiteral("numeric(19,6)") : QStringLiteral("NUMERIC"),
                                  pg ? QStringLiteral("date") : QStringLiteral("TEXT")));
        c->executeDirect(QStringLiteral("DROP TABLE IF EXISTS bench_ins"));
        for (const QString &stmt : ly::SchemaDdl(e).createAll(benchCatalog()))
            c->executeDirect(stmt);
        c->setCatalog(&benchCatalog());
        c->beginTrans();
        for (int i = 0; i < kFetchRows; ++i)
            c->execute(QStringLiteral("INSERT INTO bench_rows VALUES (?,?,?,?,?,?,?,?,?,?)"),
                       {i, QStringLiteral("C%1").arg(i), QStringLiteral("名称%1").arg(i), QStringLiteral("12.5"),
                        QStringLiteral("3.25"), QStringLiteral("40.625"), QStringLiteral("2026-12-17"), i % 7, i % 11,
                        QStringLiteral("memo")});
        c->commitTrans();
    }
    return *c;
}

const QString kSelect = QStringLiteral("SELECT id, code, name, qty, price, amount, d1, n1, n2, memo FROM bench_rows");

std::map<std::string, bench::Pairs> &fetchTimes()
{
    static std::map<std::string, bench::Pairs> t;
    return t;
}

// The layer's record set read whole against the bare loop over the same
// statement, taken in pairs.
void BM_Fetch(benchmark::State &state, ly::Engine e)
{
    if (!bench::engineAvailable(state, target(e).available))
        return;
    ly::Connection &c = connection(e);
    const auto layer = [&] {
        return bench::timed([&] {
            ly::RecordSet rs = c.query(kSelect);
            long long sink = 0;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                for (int col = 0; col < rs.fieldCount(); ++col)
                    sink += rs.at(rs.position(), col).isValid();
            benchmark::DoNotOptimize(sink);
        });
    };
    QSqlQuery q = bench::bareQuery(c.rawDatabase());
    q.prepare(kSelect);
    const auto bare = [&] {
        return bench::timed([&] {
            q.exec();
            bench::readEveryValue(q);
        });
    };
    for (auto _ : state)
        fetchTimes()[e == ly::Engine::SQLite ? "sqlite" : "postgresql"] = bench::takePairs(layer, bare);
}

// The inserts taken in pairs. Both sides learn how many rows each statement
// wrote, as every caller of the layer does (its guards are decided by that
// count).
std::map<std::string, bench::Pairs> &insertTimes()
{
    static std::map<std::string, bench::Pairs> t;
    return t;
}

void BM_Insert(benchmark::State &state, ly::Engine e, std::string engine)
{
    if (!bench::engineAvailable(state, target(e).available))
        return;
    ly::Connection &c = connection(e);
    QSqlDatabase db = c.rawDatabase();
    const QString insert = QStringLiteral("INSERT INTO bench_ins (id, code, qty, n1) VALUES (?,?,?,?)");
    auto layer = [&] {
        c.executeDirect(QStringLiteral("DELETE FROM bench_ins"));
        long long written = 0;
        const double sec = bench::timed([&] {
            c.beginTrans();
            for (int i = 0; i < kInsertRows; ++i)
                written += c.execute(insert, {i, QStringLiteral("C%1").arg(i), ly::Decimal(i).toVariant(), i});
            c.commitTrans();
        });
        if (written != kInsertRows)
            state.SkipWithError("the layer wrote another number of rows");
        return sec;
    };
    QSqlQuery q(db);
    q.prepare(insert);
    auto bare = [&] {
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM bench_ins"));
        QElapsedTimer t;
        t.start();
        QSqlQuery(db).exec(e == ly::Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        long long written = 0;
        for (int i = 0; i < kInsertRows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QStringLiteral("C%1").arg(i));
            q.bindValue(2, QString::number(i));
            q.bindValue(3, i);
            q.exec();
            written += q.numRowsAffected();
        }
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        const double sec = double(t.nsecsElapsed()) / 1e9;
        if (written != kInsertRows)
            state.SkipWithError("the bare loop wrote another number of rows");
        return sec;
    };
    for (auto _ : state)
        insertTimes()[engine] = bench::takePairs(layer, bare);
}

struct Registrar {
    Registrar()
    {
        for (const bench::EngineName &eng : bench::kEngines) {
            const ly::Engine e = eng.engine;
            const std::string n = eng.name;
            benchmark::RegisterBenchmark(("fetch100k/alternated/" + n).c_str(),
                                         [e](benchmark::State &state) {
                                             bench::runGuarded(state, [&] { BM_Fetch(state, e); });
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("insert10k/alternated/" + n).c_str(),
                                         [e, n](benchmark::State &state) {
                                             bench::runGuarded(state, [&] { BM_Insert(state, e, n); });
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
};

// Prints layer/bare ratios after the runs.
class RatioReporter : public bench::FailureKeepingReporter {
public:
    void Finalize() override
    {
        FailureKeepingReporter::Finalize();
        for (const auto &[engine, t] : fetchTimes())
            bench::printRatioLine("fetch100k " + engine, "layer/bare", bench::targetText(kFetchTarget), t);
        for (const auto &[engine, t] : insertTimes())
            bench::printRatioLine("insert10k " + engine, "layer/bare", bench::targetText(kInsertTarget), t);
    }
};

} // namespace

// Exits 1 when a benchmark failed (each is named at the end, after the
// ratio lines, with their count), 0 otherwise.
int main(int argc, char **argv)
{
    // Widgets for the grid benchmark (offscreen unless a platform is set).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication app(argc, argv);
        Registrar reg;
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        connections().clear();
        if (target(ly::Engine::PostgreSQL).available)
            bench::dropScratchDatabase(target(ly::Engine::PostgreSQL).params);
    } // the application's end runs the benchmarks' post routines: their ratio lines
    return bench::printFailures() == 0 ? 0 : 1;
}
