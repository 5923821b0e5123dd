// Filling the order list with 100,000 order lines of Xs_V_OrderBill (20,000
// orders of five lines), against the bare Qt SQL loop over the statement the
// list sends, on the same engine: the list reads the view once and hands the
// grid the values of its eighteen columns, zero amounts and empty dates
// blanked.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "common/Session.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "sales/OrderList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kOrders = 20000;
constexpr int kLinesPerOrder = 5;
const QString kCondition = QStringLiteral(" WHERE 1=1");

struct ListTarget {
    ly::InstallSettings settings;
    QString database;
    std::unique_ptr<ly::Session> session;
    bool tried = false;
};

QTemporaryDir &listTempDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<int, ListTarget> &listTargets()
{
    static std::map<int, ListTarget> targets;
    return targets;
}

std::map<std::string, double> &listTimes()
{
    static std::map<std::string, double> times;
    return times;
}

void closeListTargets()
{
    for (auto &[engine, t] : listTargets()) {
        if (t.session)
            t.session->DataConnect().close();
        t.session.reset();
        if (engine == int(ly::Engine::PostgreSQL) && !t.database.isEmpty()) {
            try {
                ly::Admin(t.settings, t.settings.defaultServer).dropDatabase(t.database);
            } catch (...) {
            }
        }
    }
}

void printListRatios()
{
    for (const char *eng : {"sqlite", "postgresql"}) {
        auto &t = listTimes();
        const std::string bare = std::string("order-listfill/bare/") + eng;
        const std::string fill = std::string("order-listfill/fill/") + eng;
        if (t.count(bare) && t.count(fill) && t[bare] > 0)
            std::printf("ratio order listfill %s: fill/bare = %.2f (target <= 2)\n", eng, t[fill] / t[bare]);
    }
    std::fflush(stdout);
    closeListTargets();
}

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Orders and lines made by the server itself: a numbers table doubled up to
// 100,000 rows, then one statement per table.
void fill(ly::Connection &c, ly::Engine engine)
{
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M001")},
                                                {QStringLiteral("MName"), QStringLiteral("LM358DR")},
                                                {QStringLiteral("model"), QStringLiteral("SOP8")}});
    const bool pg = engine == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < kOrders * kLinesPerOrder; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2")
                   .arg(n)
                   .arg(kOrders * kLinesPerOrder));
    const QString orderDate = pg ? QStringLiteral("DATE '2024-01-01' + (i % 365)")
                                 : QStringLiteral("date('2024-01-01', '+' || (i % 365) || ' days')");
    const QString prepareDate = pg ? QStringLiteral("CASE WHEN i % 3 = 0 THEN NULL ELSE DATE '2024-12-31' END")
                                   : QStringLiteral("CASE WHEN i % 3 = 0 THEN NULL ELSE '2024-12-31' END");
    run(q, QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, CusCode, exchrate, "
                          "Checker) SELECT i, 'XSD' || i, %1, 'C001', 7, CASE WHEN i % 4 = 0 THEN '张经理' ELSE '' END "
                          "FROM bench_n WHERE i <= %2")
               .arg(orderDate)
               .arg(kOrders));
    run(q, QStringLiteral("INSERT INTO XS_OrderBillSub (OrderBillMainId, OrderBillSubId, OrderCode, WareCode, "
                          "Quantity, TaxUnitPrice, TaxMoney, TaxRate, WholeMoney, UnitPrice, OrderMoney, capitalTax, "
                          "capitalWholeMoney, CapConsignMoney, PrepareDate) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, 'XSD' || ((i - 1) / %1 + 1), 'M001', 10, "
                          "11.7, 17, 0.17, 117, 10, 100, 119, 819, CASE WHEN i % 2 = 0 THEN 0 ELSE 409.5 END, %2 "
                          "FROM bench_n")
               .arg(kLinesPerOrder)
               .arg(prepareDate));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    if (pg)
        run(q, QStringLiteral("ANALYZE"));
}

ly::Session *listSession(ly::Engine engine)
{
    ListTarget &t = listTargets()[int(engine)];
    if (t.tried)
        return t.session.get();
    t.tried = true;
    ly::InstallSettings &s = t.settings;
    s.engine = engine;
    if (engine == ly::Engine::SQLite) {
        s.defaultServer = listTempDir().path();
        t.database = QStringLiteral("listbench");
    } else {
        s.defaultServer = qEnvironmentVariable("LANYUE_TEST_PG_SERVER");
        if (s.defaultServer.isEmpty())
            return nullptr;
        s.ownerUser = s.user = qEnvironmentVariable("LANYUE_TEST_PG_OWNER");
        s.ownerPassword = s.password = qEnvironmentVariable("LANYUE_TEST_PG_OWNER_PASSWORD");
        t.database = QStringLiteral("lanyue_listbench_%1").arg(QCoreApplication::applicationPid());
    }
    try {
        ly::Admin admin(s, s.defaultServer);
        admin.setProgress([](const QString &) {});
        if (admin.databaseExists(t.database))
            admin.dropDatabase(t.database);
        admin.createEmptyDatabase(t.database);
        admin.upgradeDatabase(t.database, ly::Catalog::accountSet(), false);
        t.session = std::make_unique<ly::Session>();
        t.session->env.DataConnect().open(admin.params(t.database, true));
        t.session->ctx.Str_OperatorCode = QStringLiteral("001");
        t.session->ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        t.session->params.Int_AmountWidth = 16;
        t.session->params.Int_AmountDecimals = 2;
        fill(t.session->DataConnect(), engine);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "order list benchmark on %s skipped: %s\n",
                     engine == ly::Engine::SQLite ? "SQLite" : "PostgreSQL", e.what());
        t.session.reset();
    }
    return t.session.get();
}

void BM_ListBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Session *s = listSession(e);
    if (!s) {
        state.SkipWithError("engine not available");
        return;
    }
    // The statement the list sends, read from the list itself.
    QString select;
    {
        ly::SessionScope scope(*s);
        ly::Xs_O_OrderList list;
        const ly::ListWindowDesign &d = list.design();
        select = list.listSelect() + kCondition + QStringLiteral(" ORDER BY ") + d.order;
    }
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(s->DataConnect().rawDatabase());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec(select);
        long long sink = 0;
        int rows = 0;
        const int n = q.record().count();
        while (q.next()) {
            ++rows;
            for (int col = 0; col < n; ++col)
                sink += q.value(col).isValid();
        }
        benchmark::DoNotOptimize(sink);
        total += timer.nsecsElapsed() / 1e9;
        if (rows != kOrders * kLinesPerOrder)
            state.SkipWithError("the query did not return every line");
    }
    listTimes()[name] = total / double(state.iterations());
}

void BM_ListFill(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Session *s = listSession(e);
    if (!s) {
        state.SkipWithError("engine not available");
        return;
    }
    ly::SessionScope scope(*s);
    ly::Xs_O_OrderList list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    list.setQueryCondition({kCondition, {}});
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        list.runQuery(1);
        total += timer.nsecsElapsed() / 1e9;
        if (list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows() != kOrders * kLinesPerOrder)
            state.SkipWithError("the list did not show every line");
    }
    listTimes()[name] = total / double(state.iterations());
}

struct ListRegistrar {
    ListRegistrar()
    {
        qAddPostRoutine(printListRatios);
        for (auto [e, eng] : {std::pair{ly::Engine::SQLite, "sqlite"}, std::pair{ly::Engine::PostgreSQL, "postgresql"}}) {
            const std::string bare = std::string("order-listfill/bare/") + eng;
            const std::string fill = std::string("order-listfill/fill/") + eng;
            benchmark::RegisterBenchmark(bare.c_str(), BM_ListBare, e, bare)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(fill.c_str(), BM_ListFill, e, fill)->Unit(benchmark::kMillisecond);
        }
    }
};

const ListRegistrar listRegistrar;

} // namespace
