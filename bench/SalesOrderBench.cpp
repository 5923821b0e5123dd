// Loading a sales order of 500 lines for its window, against the bare Qt SQL
// loop over the same view query on the same engine: the load reads the view
// once and turns every cell into the text the window shows.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "sales/SalesOrderStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kLines = 500;
constexpr long long kOrderId = 1;
const QString kSelect = QStringLiteral("SELECT * FROM Xs_V_OrderBill WHERE OrderBillMainId = ? ORDER BY OrderBillSubId");

struct OrderTarget {
    ly::InstallSettings settings;
    QString database;
    std::unique_ptr<ly::Connection> conn;
    bool tried = false;
};

QTemporaryDir &orderTempDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<int, OrderTarget> &orderTargets()
{
    static std::map<int, OrderTarget> targets;
    return targets;
}

std::map<std::string, double> &orderTimes()
{
    static std::map<std::string, double> times;
    return times;
}

void closeOrderTargets()
{
    for (auto &[engine, t] : orderTargets()) {
        t.conn.reset();
        if (engine == int(ly::Engine::PostgreSQL) && !t.database.isEmpty()) {
            try {
                ly::Admin(t.settings, t.settings.defaultServer).dropDatabase(t.database);
            } catch (...) {
            }
        }
    }
}

void printOrderRatios()
{
    for (const char *eng : {"sqlite", "postgresql"}) {
        auto &t = orderTimes();
        const std::string bare = std::string("order-load500/bare/") + eng;
        const std::string load = std::string("order-load500/load/") + eng;
        if (t.count(bare) && t.count(load) && t[bare] > 0)
            std::printf("ratio order load500 %s: load/bare = %.2f (target <= 3)\n", eng, t[load] / t[bare]);
    }
    std::fflush(stdout);
    closeOrderTargets();
}

void fill(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("客户")}});
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M001")},
                                                {QStringLiteral("MName"), QStringLiteral("LM358DR")},
                                                {QStringLiteral("model"), QStringLiteral("SOP8")}});
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), kOrderId},
                                                     {QStringLiteral("OrderCode"), QStringLiteral("XSD0001")},
                                                     {QStringLiteral("OrderDate"), QDate(2026, 12, 17)},
                                                     {QStringLiteral("CusCode"), QStringLiteral("C001")},
                                                     {QStringLiteral("exchrate"), 7}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("XS_OrderBillSub"),
                    {{QStringLiteral("OrderBillMainId"), kOrderId}, {QStringLiteral("OrderBillSubId"), n},
                     {QStringLiteral("WareCode"), QStringLiteral("M001")}, {QStringLiteral("Quantity"), n},
                     {QStringLiteral("TaxUnitPrice"), QStringLiteral("11.7")}, {QStringLiteral("TaxRate"), QStringLiteral("0.17")},
                     {QStringLiteral("WholeMoney"), QStringLiteral("117")}, {QStringLiteral("Cgdj"), QStringLiteral("8")},
                     {QStringLiteral("PrepareDate"), QDate(2026, 12, 31)}, {QStringLiteral("batch"), QStringLiteral("2401")},
                     {QStringLiteral("Remark"), QStringLiteral("备注%1").arg(n)}});
    t.commit();
}

ly::Connection *orderConnection(ly::Engine engine)
{
    OrderTarget &t = orderTargets()[int(engine)];
    if (t.tried)
        return t.conn.get();
    t.tried = true;
    ly::InstallSettings &s = t.settings;
    s.engine = engine;
    if (engine == ly::Engine::SQLite) {
        s.defaultServer = orderTempDir().path();
        t.database = QStringLiteral("orderbench");
    } else {
        s.defaultServer = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
        if (s.defaultServer.isEmpty())
            return nullptr;
        s.ownerUser = s.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
        s.ownerPassword = s.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
        t.database = QStringLiteral("lanyue_orderbench_%1").arg(QCoreApplication::applicationPid());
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
        std::fprintf(stderr, "order benchmark on %s skipped: %s\n",
                     engine == ly::Engine::SQLite ? "SQLite" : "PostgreSQL", e.what());
        t.conn.reset();
    }
    return t.conn.get();
}

void BM_OrderBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = orderConnection(e);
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
        q.prepare(kSelect);
        q.addBindValue(kOrderId);
        q.exec();
        long long sink = 0;
        const int n = q.record().count();
        while (q.next())
            for (int col = 0; col < n; ++col)
                sink += q.value(col).isValid();
        benchmark::DoNotOptimize(sink);
        total += timer.nsecsElapsed() / 1e9;
    }
    orderTimes()[name] = total / double(state.iterations());
}

void BM_OrderLoad(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = orderConnection(e);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
    ly::SalesOrderContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ly::SalesOrderStore store(*c, ctx);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto order = store.load(kOrderId);
        benchmark::DoNotOptimize(order->draft.lines.size());
        total += timer.nsecsElapsed() / 1e9;
        if (order->draft.lines.size() != kLines)
            state.SkipWithError("the order did not load");
    }
    orderTimes()[name] = total / double(state.iterations());
}

struct OrderRegistrar {
    OrderRegistrar()
    {
        qAddPostRoutine(printOrderRatios);
        for (auto [e, eng] : {std::pair{ly::Engine::SQLite, "sqlite"}, std::pair{ly::Engine::PostgreSQL, "postgresql"}}) {
            const std::string bare = std::string("order-load500/bare/") + eng;
            const std::string load = std::string("order-load500/load/") + eng;
            benchmark::RegisterBenchmark(bare.c_str(), BM_OrderBare, e, bare)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(load.c_str(), BM_OrderLoad, e, load)->Unit(benchmark::kMillisecond);
        }
    }
};

const OrderRegistrar orderRegistrar;

} // namespace
