// Saving a new customer among 50,000: the save reads every customer's name
// for the similar-name test, then takes the number and inserts the row in
// one transaction. Compared with a bare read of all names on the same
// connection; the ratio is printed at the end.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "basedata/Customers.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kCustomers = 50000;

bench::Times &customerTimes()
{
    static bench::Times times;
    return times;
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

bench::BenchAccountSets &customerSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("customerbench"), "customer",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

void printCustomerRatios()
{
    bench::printRatio(customerTimes(), "customer save50k", "save", "bare", 3);
    std::fflush(stdout);
    customerSets().close();
}

void BM_CustomerBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = customerSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        QSqlQuery q(c->rawDatabase());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT CusName FROM Gy_Customer"));
        long long sink = 0;
        while (q.next())
            sink += q.value(0).toString().size();
        benchmark::DoNotOptimize(sink);
        timer.stop();
    }
    timer.keep(customerTimes(), name, state);
}

void BM_CustomerSave(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = customerSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    static int serial = 0;
    bench::RoundTimer timer;
    for (auto _ : state) {
        ly::CustomerRecord rec;
        rec.CusName = QStringLiteral("星河微电子科技有限公司%1").arg(++serial);
        timer.start();
        const QStringList similar = ly::CustomerStore::similarNames(*c, rec.CusName);
        const auto out = ly::CustomerStore::insert(*c, rec, QStringLiteral("基准"));
        timer.stop();
        if (!out.saved() || !similar.isEmpty())
            state.SkipWithError("the customer was not saved as expected");
        // Every round saves among the same 50,000.
        c->execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {out.code});
    }
    timer.keep(customerTimes(), name, state);
}

struct CustomerRegistrar {
    CustomerRegistrar()
    {
        qAddPostRoutine(printCustomerRatios);
        bench::registerRatioPair("customer save50k", "bare", BM_CustomerBare, "save", BM_CustomerSave);
    }
};

const CustomerRegistrar customerRegistrar;

} // namespace
