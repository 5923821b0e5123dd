// A new purchase order of 300 lines saved, audited and unaudited through its
// store and actions (checks, number and id, header, lines with their
// standard-currency values; the quantity on order moved), each step against
// the fewest set-based statements that leave the same rows, in one
// transaction on the bare Qt SQL layer: the header insert and multi-row
// inserts of the lines; one conditional header update, one relative update
// of the materials' quantity on order from the stored lines and one of the
// lines' own record of it. The two sides are taken in pairs, step by step.
// The statements each action
// sends at 10 and 300 lines are printed, and the save of 1200 lines is
// compared with that of 300 (near 4 while the save is linear in its lines).
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/orders/PurchaseOrderStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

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
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(2000, u'1')});
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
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

bench::Statements &poStatements()
{
    static bench::Statements counts;
    return counts;
}

const char *const kSteps[] = {"purchase-order save300", "purchase-order audit300", "purchase-order unaudit300"};

void printPoRatios()
{
    for (const char *what : kSteps)
        bench::printRatio(poTimes(), what, "store", "bare", 2);
    bench::printRatio(poTimes(), "purchase-order lines", "save1200", "save300", 5);
    bench::printStatements(poStatements(), "purchase-order");
    std::fflush(stdout);
    poSets().close();
}

constexpr int kLineWidth = 23;

// The bare save: the header, then the lines in multi-row inserts of as many
// rows as the engines bind quickly, each statement prepared once.
void bareSave(bench::PreparedSet &prepared, const ly::PurchaseOrderDraft &d, long long id)
{
    prepared.run(QStringLiteral("INSERT INTO Cg_OrderFormMain (OrderFormMainID, OrderFormNum, OrderFormDate, SupplierCode, "
                                "ForeignCurrCode, AccRate, Maker, KjYear, Period) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, QStringLiteral("B%1").arg(id), kDate.toString(Qt::ISODate), QStringLiteral("S001"),
                  QStringLiteral("RMB"), QStringLiteral("1"), QStringLiteral("张经理"), kDate.year(), kDate.month()});
    QVariantList values;
    int n = 0;
    const QString empty = QStringLiteral(""); // not NULL
    for (const ly::PurchaseOrderLine &l : d.lines)
        values << ++n << id << l.material() << l.cell(u"005") << l.cell(u"006") << l.PriceYb << l.MoneyYb << l.TaxMoneyYb
               << l.cell(u"007") << QVariant() << empty << l.cell(u"006") << l.PriceYb << l.MoneyYb << l.TaxMoneyYb
               << l.cell(u"007") << empty << empty << empty << empty << empty << empty << empty;
    const qsizetype perInsert = 2000 / kLineWidth, rows = d.lines.size();
    for (qsizetype from = 0; from < rows; from += perInsert) {
        const int k = int(std::min(perInsert, rows - from));
        prepared.run(QStringLiteral("INSERT INTO Cg_OrderFormSub (OrderFormSubID, OrderFormMainID, MNumber, Quantity, "
                                    "TaxPriceYb, PriceYb, MoneyYb, TaxMoneyYb, MoneyTotalYb, PlanArriveDate, ProcFactory, "
                                    "TaxPriceBb, PriceBb, MoneyBb, TaxMoneyBb, MoneyTotalBb, pinpai, fengzhuang, baozhuang, "
                                    "batch, miaoshu, RoHS, jiaohuotiaojian) VALUES ") +
                         bench::valueRows(kLineWidth, k),
                     values.mid(from * kLineWidth, k * kLineWidth));
    }
}

// The bare audit (sign 1) or unaudit (-1): the header by a conditional
// update; the materials' quantity on order from the stored lines (the audit
// in stock units, the unaudit what the audit recorded) and the lines' record
// of it, one relative update each.
void barePost(bench::PreparedSet &prepared, long long id, int sign)
{
    prepared.run(sign > 0 ? QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = ? WHERE OrderFormMainID = ? AND Checker = ''")
                          : QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = ? WHERE OrderFormMainID = ? AND Checker <> ''"),
                 {sign > 0 ? QStringLiteral("张经理") : QStringLiteral(""), id});
    if (sign > 0) {
        prepared.run(QStringLiteral("UPDATE gy_material SET speakquan = speakquan + t.q FROM (SELECT s.MNumber AS m, "
                                    "SUM(ROUND(s.Quantity * g.PurInvCon1 / g.PurInvCon2, 6)) AS q FROM Cg_OrderFormSub s "
                                    "JOIN gy_material g ON g.MNumber = s.MNumber WHERE s.OrderFormMainID = ? "
                                    "GROUP BY s.MNumber) t WHERE gy_material.MNumber = t.m"),
                     {id});
        prepared.run(QStringLiteral("UPDATE Cg_OrderFormSub SET OnOrderQuan = OnOrderQuan + "
                                    "ROUND(Cg_OrderFormSub.Quantity * g.PurInvCon1 / g.PurInvCon2, 6) FROM gy_material g "
                                    "WHERE Cg_OrderFormSub.OrderFormMainID = ? AND g.MNumber = Cg_OrderFormSub.MNumber"),
                     {id});
        return;
    }
    prepared.run(QStringLiteral("UPDATE gy_material SET speakquan = speakquan - t.q FROM (SELECT MNumber AS m, "
                                "SUM(OnOrderQuan) AS q FROM Cg_OrderFormSub WHERE OrderFormMainID = ? GROUP BY MNumber) t "
                                "WHERE gy_material.MNumber = t.m"),
                 {id});
    prepared.run(QStringLiteral("UPDATE Cg_OrderFormSub SET OnOrderQuan = OnOrderQuan - OnOrderQuan WHERE OrderFormMainID = ?"),
                 {id});
}

// The quantity on order of every material, to see that both sides leave it
// where it was.
QString onOrder(ly::Connection &c)
{
    return c.query(QStringLiteral("SELECT SUM(speakquan) AS q FROM gy_material")).dec(u"q").toString();
}

ly::PurchaseOrderContext poContext()
{
    ly::PurchaseOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    return ctx;
}

// Untimed: the statements each action sends on an order of 10 and of 300 lines.
void countStatements(ly::Connection &c, const char *engine)
{
    ly::PurchaseOrderStore store(c, poContext());
    ly::PurchaseOrderActions actions(c, poContext());
    for (const int lines : {10, kLines}) {
        removeOrders(c);
        const bool many = lines == kLines;
        ly::PurchaseOrderDraft d = draftOf(lines);
        bench::countAction(poStatements(), c, "save", engine, many, [&] { return bool(store.save(d, ly::SaveMode::New, {})); });
        bench::countAction(poStatements(), c, "audit", engine, many, [&] { return bool(actions.audit(d.id)); });
        bench::countAction(poStatements(), c, "unaudit", engine, many, [&] { return bool(actions.unaudit(d.id)); });
        ly::PurchaseOrderDraft edited = store.load(d.id).value_or(d);
        bench::countAction(poStatements(), c, "edit", engine, many,
                           [&] { return bool(store.save(edited, ly::SaveMode::Edit, {})); });
        bench::countAction(poStatements(), c, "delete", engine, many, [&] { return bool(store.remove(d.id)); });
    }
    removeOrders(c);
}

void BM_Po(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = poSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::PurchaseOrderStore store(*c, poContext());
    ly::PurchaseOrderActions actions(*c, poContext());
    const ly::PurchaseOrderDraft proto = draftOf(kLines);
    bench::PreparedSet prepared(c->rawDatabase());
    const QString start = onOrder(*c);
    long long bareId = 900000;
    bool failed = false;
    const auto timed = [c](const std::function<bool()> &step, bool &ok) {
        bench::settle(*c);
        return bench::timed([&] { ok = step() && ok; });
    };
    auto storeRound = [&] {
        removeOrders(*c);
        ly::PurchaseOrderDraft d = proto;
        bool ok = true;
        bench::StepSeconds steps;
        steps.push_back(timed([&] { return bool(store.save(d, ly::SaveMode::New, {})); }, ok));
        steps.push_back(timed([&] { return bool(actions.audit(d.id)); }, ok));
        steps.push_back(timed([&] { return bool(actions.unaudit(d.id)); }, ok));
        if (!ok && !failed) {
            failed = true;
            state.SkipWithError("the store's save, audit or unaudit failed");
        }
        return steps;
    };
    auto bare = [&] {
        removeOrders(*c);
        const long long id = ++bareId;
        const QSqlDatabase db = c->rawDatabase();
        bench::StepSeconds steps;
        bench::settle(*c);
        steps.push_back(bench::timedTransaction(db, [&] { bareSave(prepared, proto, id); }));
        bench::settle(*c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(prepared, id, 1); }));
        bench::settle(*c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(prepared, id, -1); }));
        return steps;
    };
    for (auto _ : state) {
        const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bare);
        for (size_t i = 0; i < steps.size(); ++i)
            bench::keepPair(poTimes(), kSteps[i], "store", "bare", engine.c_str(), steps[i]);
    }
    removeOrders(*c);
    if (onOrder(*c) != start)
        state.SkipWithError("the quantity on order moved");
    countStatements(*c, engine.c_str());
}

// The save of 1200 lines against that of 300, taken in pairs.
void BM_PoLines(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = poSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    ly::PurchaseOrderContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    ly::PurchaseOrderStore store(*c, ctx);
    const auto saveOf = [&](int lines) {
        return [&, proto = draftOf(lines)] {
            ly::PurchaseOrderDraft d = proto;
            ly::BillOutcome o;
            const double took = bench::timed([&] { o = store.save(d, ly::SaveMode::New, {}); });
            if (!o)
                throw std::runtime_error(o.message.toStdString());
            removeOrders(*c);
            return took;
        };
    };
    try {
        for (auto _ : state)
            bench::keepPair(poTimes(), "purchase-order lines", "save1200", "save300", engine.c_str(),
                            bench::takePairs(saveOf(kLongLines), saveOf(kLines)));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct PoRegistrar {
    PoRegistrar()
    {
        qAddPostRoutine(printPoRatios);
        bench::registerAlternated("purchase-order", BM_Po);
        bench::registerAlternated("purchase-order lines", BM_PoLines);
    }
};

const PoRegistrar poRegistrar;

} // namespace
