// Loading a sales order of 500 lines for its window, against the bare Qt SQL
// loop over the same view query on the same engine: the load reads the view
// once and turns every cell into the text the window shows.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "sales/SalesOrderStore.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 500;
constexpr long long kOrderId = 1;
const QString kSelect = QStringLiteral("SELECT * FROM Xs_V_OrderBill WHERE OrderBillMainId = ? ORDER BY OrderBillSubId");

bench::Times &orderTimes()
{
    static bench::Times times;
    return times;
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

bench::BenchAccountSets &orderSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("orderbench"), "order",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

void printOrderRatios()
{
    bench::printRatio(orderTimes(), "order load500", "load", "bare", 3);
    std::fflush(stdout);
    orderSets().close();
}

void BM_OrderBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = orderSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        bench::bareRows(c->rawDatabase(), kSelect, {kOrderId});
        timer.stop();
    }
    timer.keep(orderTimes(), name, state);
}

void BM_OrderLoad(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = orderSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::SalesOrderContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ly::SalesOrderStore store(*c, ctx);
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        const auto order = store.load(kOrderId);
        benchmark::DoNotOptimize(order->draft.lines.size());
        timer.stop();
        if (order->draft.lines.size() != kLines)
            state.SkipWithError("the order did not load");
    }
    timer.keep(orderTimes(), name, state);
}

struct OrderRegistrar {
    OrderRegistrar()
    {
        qAddPostRoutine(printOrderRatios);
        bench::registerRatioPair("order load500", "bare", BM_OrderBare, "load", BM_OrderLoad);
    }
};

const OrderRegistrar orderRegistrar;

} // namespace
