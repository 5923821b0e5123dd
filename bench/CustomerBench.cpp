// Saving a new customer among 50,000: the save reads every customer's name
// for the similar-name test, then takes the number and inserts the row in
// one transaction. Compared with a bare read of all names on the same
// connection; the ratio is printed at the end.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "basedata/Customers.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kCustomers = 50000;

struct CustomerTarget {
    ly::InstallSettings settings;
    QString database;
    std::unique_ptr<ly::Connection> conn;
    bool tried = false;
};

std::map<int, CustomerTarget> &customerTargets()
{
    static std::map<int, CustomerTarget> targets;
    return targets;
}

std::map<std::string, double> &customerTimes()
{
    static std::map<std::string, double> times;
    return times;
}

QTemporaryDir &customerTempDir()
{
    static QTemporaryDir dir;
    return dir;
}

void printCustomerRatios()
{
    for (const char *eng : {"sqlite", "postgresql"}) {
        auto &t = customerTimes();
        const std::string bare = std::string("customer-save50k/bare/") + eng;
        const std::string save = std::string("customer-save50k/save/") + eng;
        if (t.count(bare) && t.count(save) && t[bare] > 0)
            std::printf("ratio customer save50k %s: save/bare = %.2f (target <= 3)\n", eng, t[save] / t[bare]);
    }
    std::fflush(stdout);
    for (auto &[engine, t] : customerTargets()) {
        t.conn.reset();
        if (engine == int(ly::Engine::PostgreSQL) && !t.database.isEmpty()) {
            try {
                ly::Admin(t.settings, t.settings.defaultServer).dropDatabase(t.database);
            } catch (...) {
            }
        }
    }
}

// 50,000 customers whose names share little with the new ones.
void fill(ly::Connection &c)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    ly::Transaction t(c);
    c.executeDirect(pg ? QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'B' || g, '华东贸易商行' || g "
                                        "FROM generate_series(1, %1) g")
                             .arg(kCustomers)
                       : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                        "INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'B' || n, '华东贸易商行' || n "
                                        "FROM s")
                             .arg(kCustomers));
    t.commit();
    if (pg)
        c.executeDirect(QStringLiteral("ANALYZE Gy_Customer"));
}

ly::Connection *customerConnection(ly::Engine engine)
{
    CustomerTarget &t = customerTargets()[int(engine)];
    if (t.tried)
        return t.conn.get();
    t.tried = true;
    ly::InstallSettings &s = t.settings;
    s.engine = engine;
    if (engine == ly::Engine::SQLite) {
        s.defaultServer = customerTempDir().path();
        t.database = QStringLiteral("customerbench");
    } else {
        s.defaultServer = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
        if (s.defaultServer.isEmpty())
            return nullptr;
        s.ownerUser = s.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
        s.ownerPassword = s.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
        t.database = QStringLiteral("lanyue_customerbench_%1").arg(QCoreApplication::applicationPid());
    }
    try {
        ly::Admin admin(s, s.defaultServer);
        admin.setProgress([](const QString &) {});
        if (admin.databaseExists(t.database))
            admin.dropDatabase(t.database);
        admin.createEmptyDatabase(t.database);
        admin.upgradeDatabase(t.database, ly::Catalog::accountSet(), false);
        t.conn = std::make_unique<ly::Connection>();
        t.conn->open(admin.params(t.database, true));
        fill(*t.conn);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "customer benchmark on %s skipped: %s\n",
                     engine == ly::Engine::SQLite ? "SQLite" : "PostgreSQL", e.what());
        t.conn.reset();
    }
    return t.conn.get();
}

void BM_CustomerBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = customerConnection(e);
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
        q.exec(QStringLiteral("SELECT CusName FROM Gy_Customer"));
        long long sink = 0;
        while (q.next())
            sink += q.value(0).toString().size();
        benchmark::DoNotOptimize(sink);
        total += timer.nsecsElapsed() / 1e9;
    }
    customerTimes()[name] = total / double(state.iterations());
}

void BM_CustomerSave(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = customerConnection(e);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
    static int serial = 0;
    double total = 0;
    for (auto _ : state) {
        ly::CustomerRecord rec;
        rec.CusName = QStringLiteral("星河微电子科技有限公司%1").arg(++serial);
        QElapsedTimer timer;
        timer.start();
        const QStringList similar = ly::CustomerStore::similarNames(*c, rec.CusName);
        const auto out = ly::CustomerStore::insert(*c, rec, QStringLiteral("基准"));
        total += timer.nsecsElapsed() / 1e9;
        if (!out.saved() || !similar.isEmpty())
            state.SkipWithError("the customer was not saved as expected");
        // Every round saves among the same 50,000.
        c->execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {out.code});
    }
    customerTimes()[name] = total / double(state.iterations());
}

struct CustomerRegistrar {
    CustomerRegistrar()
    {
        qAddPostRoutine(printCustomerRatios);
        for (auto [e, eng] : {std::pair{ly::Engine::SQLite, "sqlite"}, std::pair{ly::Engine::PostgreSQL, "postgresql"}}) {
            const std::string bare = std::string("customer-save50k/bare/") + eng;
            const std::string save = std::string("customer-save50k/save/") + eng;
            benchmark::RegisterBenchmark(bare.c_str(), BM_CustomerBare, e, bare)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(save.c_str(), BM_CustomerSave, e, save)->Unit(benchmark::kMillisecond);
        }
    }
};

const CustomerRegistrar customerRegistrar;

} // namespace
