// Filling the order list with 100,000 order lines of Xs_V_OrderBill (20,000
// orders of five lines), against the bare Qt SQL loop over the same lines on
// the same engine, taken in pairs: the list reads the view once and
// hands the grid the values of its eighteen columns, zero amounts and empty
// dates blanked.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/orders/OrderList.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kOrders = 20000;
constexpr int kLinesPerOrder = 5;
const QString kCondition = QStringLiteral(" WHERE 1=1");

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Orders and lines made by the server itself: a numbers table doubled up to
// 100,000 rows, then one statement per table.
void fill(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M001")},
                                                {QStringLiteral("MName"), QStringLiteral("LM358DR")},
                                                {QStringLiteral("model"), QStringLiteral("SOP8")}});
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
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

bench::BenchAccountSets &listSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("listbench"), "order list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        s.params.Int_AmountWidth = 16;
        s.params.Int_AmountDecimals = 2;
        fill(s.DataConnect());
    });
    return sets;
}

std::map<std::string, bench::Pairs> &listTimes()
{
    static std::map<std::string, bench::Pairs> times;
    return times;
}

void printListRatios()
{
    for (const bench::EngineName &eng : bench::kEngines)
        if (const auto it = listTimes().find(eng.name); it != listTimes().end())
            bench::printRatioLine(std::string("order listfill ") + eng.name, "fill/bare", "2", it->second);
    std::fflush(stdout);
    listSets().close();
}

using bench::seconds;

// The list shows every line whole, so the engine's quickest answer is one
// read of the same lines in the same order; the list's own statement is that
// read (the view's columns, ordered on the lines' key), taken from the list.
void BM_ListFill(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = listSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Xs_O_OrderList list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    list.setQueryCondition({kCondition, {}});
    const QString select = list.listSelect() + kCondition + QStringLiteral(" ORDER BY ") + list.design().order;
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        QSqlQuery q = bench::bareQuery(s->DataConnect().rawDatabase());
        q.exec(select);
        const long long rows = bench::readEveryValue(q);
        const double sec = seconds(t);
        if (rows != kOrders * kLinesPerOrder)
            state.SkipWithError("the query did not return every line");
        return sec;
    };
    auto fill = [&] {
        QElapsedTimer t;
        t.start();
        list.runQuery(1);
        const double sec = seconds(t);
        if (list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows() != kOrders * kLinesPerOrder)
            state.SkipWithError("the list did not show every line");
        return sec;
    };
    for (auto _ : state)
        listTimes()[engine] = bench::takePairs(fill, bare);
}

struct ListRegistrar {
    ListRegistrar()
    {
        qAddPostRoutine(printListRatios);
        bench::registerAlternated("order listfill", BM_ListFill);
    }
};

const ListRegistrar listRegistrar;

} // namespace
