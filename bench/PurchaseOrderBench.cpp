// Saving a new purchase order through its store (checks, number and id,
// header, lines with their standard-currency values, all in one transaction)
// against the bare Qt SQL inserts of the same rows with one prepared
// statement in one transaction; and the save of 1200 lines against 300, which
// stays near 4 while the save is linear in its lines.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "purchasing/PurchaseOrderLineRules.h"
#include "purchasing/PurchaseOrderStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kLongLines = 1200;
const QDate kDate(2026, 12, 17);

bench::Times &poTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n)
{
    return QStringLiteral("PB%1").arg(n, 5, 10, QLatin1Char('0'));
}

void fill(ly::Connection &c)
{
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::ensureStandardCurrency(c);
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("供应商")}});
    ly::Transaction t(c);
    for (int n = 1; n <= kLongLines; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                    {QStringLiteral("cess"), 13},
                                                    {QStringLiteral("ispurchase"), 1}});
    t.commit();
}

bench::BenchAccountSets &poSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("pobench"), "purchase order",
                                        [](ly::Session &s) { fill(s.DataConnect()); });
    return sets;
}

ly::PurchaseOrderDraft draftOf(int lines)
{
    ly::PurchaseOrderDraft d;
    d.header.set(ly::PoFieldDate, kDate.toString(QStringLiteral("yyyy-MM-dd")));
    d.header.set(ly::PoFieldSupplier, QStringLiteral("供应商"), QStringLiteral("S001"));
    d.header.set(ly::PoFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    d.header.set(ly::PoFieldRate, QStringLiteral("1"));
    d.header.set(ly::PoFieldMaker, QStringLiteral("张经理"));
    for (int n = 1; n <= lines; ++n) {
        ly::PurchaseOrderLine l;
        l.setCell(u"001", material(n));
        l.Cess = QStringLiteral("13");
        l.setCell(u"005", QString::number(n));
        l.setCell(u"006", QStringLiteral("11.3"));
        ly::recalcPurchaseOrderLine(l, u"006", 4, 2);
        d.lines.append(l);
    }
    return d;
}

void removeOrders(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Cg_OrderFormSub"));
    c.execute(QStringLiteral("DELETE FROM Cg_OrderFormMain"));
    t.commit();
}

void printPoRatios()
{
    bench::printRatio(poTimes(), "purchase-order save300", "save", "bare", 3);
    bench::printRatio(poTimes(), "purchase-order lines", "save1200", "save300", 5);
    std::fflush(stdout);
    poSets().close();
}

void bareInsert(ly::Connection &c, const ly::PurchaseOrderDraft &d, long long id)
{
    QSqlDatabase &db = c.rawDatabase();
    db.transaction();
    QSqlQuery h(db);
    h.prepare(QStringLiteral("INSERT INTO Cg_OrderFormMain (OrderFormMainID, OrderFormNum, OrderFormDate, SupplierCode, "
                             "ForeignCurrCode, AccRate, Maker, KjYear, Period) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &v : QVariantList{id, QStringLiteral("B%1").arg(id), kDate, QStringLiteral("S001"),
                                          QStringLiteral("RMB"), QStringLiteral("1"), QStringLiteral("张经理"),
                                          kDate.year(), kDate.month()})
        h.addBindValue(v);
    h.exec();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Cg_OrderFormSub (OrderFormSubID, OrderFormMainID, MNumber, Quantity, "
                             "TaxPriceYb, PriceYb, MoneyYb, TaxMoneyYb, MoneyTotalYb, PlanArriveDate, ProcFactory, "
                             "TaxPriceBb, PriceBb, MoneyBb, TaxMoneyBb, MoneyTotalBb, pinpai, fengzhuang, baozhuang, "
                             "batch, miaoshu, RoHS, jiaohuotiaojian) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (const ly::PurchaseOrderLine &l : d.lines) {
        const QVariantList values{++n, id, l.material(), l.cell(u"005"), l.cell(u"006"), l.PriceYb, l.MoneyYb,
                                  l.TaxMoneyYb, l.cell(u"007"), QVariant(), QString(), l.cell(u"006"), l.PriceYb,
                                  l.MoneyYb, l.TaxMoneyYb, l.cell(u"007"), QString(), QString(), QString(), QString(),
                                  QString(), QString(), QString()};
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.exec();
    }
    db.commit();
}

void BM_PoBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = poSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const ly::PurchaseOrderDraft d = draftOf(kLines);
    bench::RoundTimer timer;
    long long id = 1;
    for (auto _ : state) {
        timer.start();
        bareInsert(*c, d, id++);
        timer.stop();
        removeOrders(*c);
    }
    timer.keep(poTimes(), name, state);
}

void saveRounds(benchmark::State &state, ly::Engine e, const std::string &name, int lines)
{
    ly::Connection *c = poSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::PurchaseOrderContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    ly::PurchaseOrderStore store(*c, ctx);
    const ly::PurchaseOrderDraft proto = draftOf(lines);
    bench::RoundTimer timer;
    for (auto _ : state) {
        ly::PurchaseOrderDraft d = proto;
        timer.start();
        const ly::BillOutcome o = store.save(d, ly::SaveMode::New, {});
        timer.stop();
        if (!o)
            state.SkipWithError(o.message.toStdString().c_str());
        removeOrders(*c);
    }
    timer.keep(poTimes(), name, state);
}

void BM_PoSave(benchmark::State &state, ly::Engine e, std::string name)
{
    saveRounds(state, e, name, kLines);
}

void BM_PoSaveLong(benchmark::State &state, ly::Engine e, std::string name)
{
    saveRounds(state, e, name, kLongLines);
}

struct PoRegistrar {
    PoRegistrar()
    {
        qAddPostRoutine(printPoRatios);
        bench::registerRatioPair("purchase-order save300", "bare", BM_PoBare, "save", BM_PoSave);
        bench::registerRatioPair("purchase-order lines", "save300", BM_PoSave, "save1200", BM_PoSaveLong);
    }
};

const PoRegistrar poRegistrar;

} // namespace
