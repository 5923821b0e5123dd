// Loading a sales order of 500 lines for its window, against the bare Qt SQL
// loop over the same view query, prepared once, on the same engine: the load reads the view
// once and turns every cell into the text the window shows.
//
// A new order of 300 lines (300 materials) saved, audited and unaudited
// through its store and actions, each step against the fewest set-based
// statements that do the action's whole work and leave the same rows, in one
// transaction on the bare Qt SQL layer: the header insert, the customer's
// order mark and multi-row inserts of the lines with every column the store
// writes; for the audit and the unaudit the right checked and its use logged
// (one statement), then for the audit one header update conditional on the
// order unaudited, its first line answered by the buyer and its period there
// and open (the update locks the header and, on PostgreSQL, its sub-select
// share-locks the period's row; SQLite's writing transaction holds the
// file), one delete of
// the customer's price rows of the order's materials, their new ids taken
// from the price list's id counter and one insert-select of the new ones
// from the stored lines, and for the unaudit one header
// update conditional on the order audited and open, nothing of it delivered
// or invoiced and its period open (locked alike). Both sides are taken in pairs, step by
// step; the statements each action sends at 10 and 300 lines are printed too.
//
// On the durable server (BenchSupport.h): a new order of 10 lines saved and
// one of 300 saved and audited, against the same bare sides, whose save then
// also takes the month's number and the order's id in its one transaction.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "db/Connection.h"
#include "app/AdminSteps.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrder.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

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

// The lines on the durable server, by their what.
bench::DurableFigures &orderDurable()
{
    static bench::DurableFigures figures;
    return figures;
}

constexpr int kWriteLines = 300;
const QDate kDate(2026, 12, 17);

QString material(int n)
{
    return QStringLiteral("W%1").arg(n, 4, 10, QLatin1Char('0'));
}

void fill(ly::Connection &c)
{
    ly::ensureAccountingCalendar(c, kDate.year());
    ly::ensureStandardCurrency(c);
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(2000, u'1'), QStringLiteral("管理层")});
    c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")},
                                                       {QStringLiteral("ForeignCurrName"), QStringLiteral("美元")},
                                                       {QStringLiteral("AccRate"), QStringLiteral("7")},
                                                       {QStringLiteral("ConvertFlag"), 0}});
    {
        ly::Transaction t(c);
        for (int n = 1; n <= kWriteLines; ++n)
            c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                        {QStringLiteral("MName"), QStringLiteral("IC-%1").arg(n)},
                                                        {QStringLiteral("issale"), 1}});
        t.commit();
    }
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
    // The orders' next id past the order written here, as the program's own
    // saves would have left it.
    c.execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillCode = ?"), {kOrderId + 1, ly::kSalesOrderBillCode});
    t.commit();
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::BenchAccountSets &orderSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("orderbench"), "order", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张经理");
        s.ctx.Dat_BusinessDate = kDate;
        fill(s.DataConnect());
    });
    return sets;
}

bench::Statements &orderStatements()
{
    static bench::Statements counts;
    return counts;
}

const char *const kSteps[] = {"sales-order save300", "sales-order audit300", "sales-order unaudit300"};

void printOrderRatios()
{
    bench::printRatio(orderTimes(), "order load500", "load", "bare", 3);
    for (const char *what : kSteps)
        bench::printRatio(orderTimes(), what, "store", "bare", 2);
    bench::printStatements(orderStatements(), "sales-order");
    bench::printDurable(orderDurable());
    std::fflush(stdout);
    orderSets().close();
}

void BM_OrderLoad(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = orderSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::PreparedSet prepared(c->rawDatabase());
    const auto bare = [&] { return bench::timed([&] { prepared.rows(kSelect, {kOrderId}); }); };
    ly::SalesOrderContext ctx;
    ctx.operatorName = QStringLiteral("张经理");
    ly::SalesOrderStore store(*c, ctx);
    const auto load = [&] {
        decltype(store.load(kOrderId)) order;
        const double took = bench::timed([&] {
            order = store.load(kOrderId);
            benchmark::DoNotOptimize(order->draft.lines.size());
        });
        if (order->draft.lines.size() != kLines)
            state.SkipWithError("the order did not load");
        return took;
    };
    for (auto _ : state)
        bench::keepPair(orderTimes(), "order load500", "load", "bare", engine.c_str(), bench::takePairs(load, bare));
}

ly::SalesOrderContext writeContext()
{
    ly::SalesOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.operatorDept = 1;
    ctx.management = true;
    ctx.businessDate = kDate;
    ctx.priceDecimals = 2;
    ctx.quantityDecimals = 2;
    return ctx;
}

// An order of customer C001 in USD at 7, one line per material: 10 at 11.70
// with tax at 17 per cent, bought at 8.
ly::SalesOrderDraft draftOf(int lines)
{
    ly::SalesOrderDraft d;
    ly::SalesOrderHeader &h = d.header;
    h.OrderDate = kDate.toString(Qt::ISODate);
    h.CusName = QStringLiteral("客户");
    h.CusCode = QStringLiteral("C001");
    h.ForeignCurrName = QStringLiteral("美元");
    h.ForeignCurrCode = QStringLiteral("USD");
    h.ExchRate = QStringLiteral("7");
    h.ConVertFlag = QStringLiteral("0");
    h.Maker = QStringLiteral("张经理");
    for (int n = 1; n <= lines; ++n) {
        ly::SalesOrderLine l;
        l.WareCode = material(n);
        l.Quantity = QStringLiteral("10");
        l.TaxUnitPrice = QStringLiteral("11.70");
        l.TaxRate = QStringLiteral("0.17");
        l.WholeMoney = QStringLiteral("117.00");
        l.UnitPrice = QStringLiteral("10.00");
        l.OrderMoney = QStringLiteral("100.00");
        l.TaxMoney = QStringLiteral("17.00");
        l.Cgdj = QStringLiteral("8.00");
        l.Cgje = QStringLiteral("80.00");
        d.lines.append(l);
    }
    return d;
}

// Untimed: every order but the loaded one goes, and so does the price list.
void removeOrders(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM XS_OrderBillSub WHERE OrderBillMainId <> ?"), {kOrderId});
    c.execute(QStringLiteral("DELETE FROM XS_OrderBillMain WHERE OrderBillMainId <> ?"), {kOrderId});
    c.execute(QStringLiteral("DELETE FROM Xs_PriceList"));
    t.commit();
}

constexpr int kLineWidth = 32;

void bareSave(bench::PreparedSet &prepared, long long id, int lines = kWriteLines)
{
    const QString code = QStringLiteral("XSB%1").arg(id), date = kDate.toString(Qt::ISODate);
    prepared.run(QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, KjYear, Period, "
                                "CusCode, ForeignCurrCode, exchrate, ConVertFlag, Maker, Makerdate, Checker) "
                                "VALUES (?, ?, ?, ?, ?, 'C001', 'USD', 7, 0, ?, ?, '')"),
                 {id, code, date, kDate.year(), kDate.month(), QStringLiteral("张经理"), date});
    prepared.run(QStringLiteral("UPDATE Gy_Customer SET POdingdan = 1 WHERE CusCode = ?"), {QStringLiteral("C001")});
    const QString empty = QStringLiteral(""); // not NULL
    QVariantList values;
    for (int n = 1; n <= lines; ++n)
        values << n << id << code << material(n) << QStringLiteral("10") << QStringLiteral("11.7") << QStringLiteral("17")
               << QStringLiteral("0.17") << QStringLiteral("117") << QStringLiteral("10") << QStringLiteral("100")
               << QVariant() << empty << QStringLiteral("81.9") << QStringLiteral("70") << QStringLiteral("119")
               << QStringLiteral("819") << QStringLiteral("700") << empty << empty << empty << empty
               << QStringLiteral("8") << QStringLiteral("80") << empty << empty << empty << empty << QVariant() << empty
               << empty << empty;
    const int perInsert = 2000 / kLineWidth;
    for (int from = 0; from < lines; from += perInsert) {
        const int k = std::min(perInsert, lines - from);
        prepared.run(QStringLiteral("INSERT INTO XS_OrderBillSub (OrderBillSubId, OrderBillMainId, OrderCode, WareCode, "
                                    "Quantity, TaxUnitPrice, TaxMoney, TaxRate, WholeMoney, UnitPrice, OrderMoney, "
                                    "PrepareDate, Remark, capitalTaxUnitPrice, capitalUnitPrice, capitalTax, "
                                    "capitalWholeMoney, capitalMoney, batch, fengzhuang, pinpai, baozhuang, Cgdj, Cgje, "
                                    "gongyingshang, RoHS, jiaohuotiaojian, miaoshu, G_chrq, G_chfs, G_beizhu, CusPN) VALUES ") +
                         bench::valueRows(kLineWidth, k),
                     values.mid(qsizetype(from) * kLineWidth, qsizetype(k) * kLineWidth));
    }
}

// What both state actions begin with inside their transaction: the right
// and its log row. The header's lock and its booked period's share lock,
// which a close of that period waits for, come with the conditional update.
void bareStart(ly::Connection &c, bench::PreparedSet &prepared)
{
    if (!bench::bareRightAndLog(prepared, c, ly::kRightOrderCheck, QStringLiteral("001")))
        throw std::runtime_error("the bare side was refused the right");
}

// The order's booked period there and open for sales, as the update's
// condition (share-locked by it on PostgreSQL).
QString periodOpen(const ly::Connection &c)
{
    return bench::bareOpenPeriod(c, QStringLiteral("XS_OrderBillMain"), QStringLiteral("kjyear"), QStringLiteral("period"),
                                 QStringLiteral("xsjzbz"));
}

void changedOne(QSqlQuery &q, const char *what)
{
    if (q.numRowsAffected() != 1)
        throw std::runtime_error(std::string("the bare ") + what + " changed no order");
}

void bareAudit(ly::Connection &c, bench::PreparedSet &prepared, long long id, int lines = kWriteLines)
{
    bareStart(c, prepared);
    // Unaudited, open period, and the buyer's price on the first line stored.
    changedOne(prepared.run(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = ?, Xs_ck = 0, Cg_ck = 0 "
                                           "WHERE OrderBillMainId = ? AND Checker = '' AND %1 AND NOT EXISTS (SELECT 1 "
                                           "FROM (SELECT s.Cgdj FROM XS_OrderBillSub s WHERE s.OrderBillMainId = ? "
                                           "ORDER BY s.OrderBillSubId LIMIT 1) f WHERE COALESCE(f.Cgdj, 0) = 0)")
                                .arg(periodOpen(c)),
                            {QStringLiteral("张经理"), id, id}),
               "audit");
    prepared.run(QStringLiteral("DELETE FROM Xs_PriceList WHERE CusCode = ? AND WareCode IN "
                                "(SELECT WareCode FROM XS_OrderBillSub WHERE OrderBillMainId = ?)"),
                 {QStringLiteral("C001"), id});
    // The new rows' ids from the price list's id counter, as many as the
    // order has lines, taken in one statement.
    QSqlQuery &ids = prepared.run(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = IDNow + (SELECT COUNT(*) FROM "
                                                 "XS_OrderBillSub WHERE OrderBillMainId = ?) WHERE BillCode = '3301' "
                                                 "RETURNING IDNow"),
                                  {id});
    if (!ids.next())
        throw std::runtime_error("the bare audit found no id counter");
    const long long last = ids.value(0).toLongLong();
    ids.finish();
    prepared.run(QStringLiteral("INSERT INTO Xs_PriceList (PriceListId, CusCode, WareCode, Quantity, CapitalUnitTaxPrice, "
                                "PriceDate) SELECT ? + ROW_NUMBER() OVER (ORDER BY OrderBillSubId), ?, WareCode, Quantity, "
                                "capitalTaxUnitPrice, ? FROM XS_OrderBillSub WHERE OrderBillMainId = ?"),
                 {last - lines, QStringLiteral("C001"), kDate.toString(Qt::ISODate), id});
}

void bareUnaudit(ly::Connection &c, bench::PreparedSet &prepared, long long id)
{
    bareStart(c, prepared);
    const ly::Dialect &d = c.dialect();
    const auto some = [&](const char *column) {
        return d.compare(QStringLiteral("SUM(s.%1)").arg(QLatin1String(column)), u">", QStringLiteral("0"),
                         ly::Dialect::kQuantityScale);
    };
    changedOne(prepared.run(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = '' WHERE OrderBillMainId = ? "
                                           "AND Checker <> '' AND Closer = '' AND %1 AND NOT EXISTS (SELECT 1 FROM "
                                           "XS_OrderBillSub s WHERE s.OrderBillMainId = XS_OrderBillMain.OrderBillMainId "
                                           "GROUP BY s.OrderBillMainId HAVING %2 OR %3)")
                                .arg(periodOpen(c), some("ConsignQuantity"), some("InvoiceQuantity")),
                            {id}),
               "unaudit");
}

// The price rows an audit leaves, to see that both sides give the same.
QString priceRows(ly::Connection &c)
{
    const ly::RecordSet rs = c.query(QStringLiteral("SELECT COUNT(*) AS n, SUM(Quantity) AS q, "
                                                    "SUM(CapitalUnitTaxPrice) AS p FROM Xs_PriceList"));
    return rs.text(0, 0) + u'/' + rs.dec(u"q").toString() + u'/' + rs.dec(u"p").toString();
}

void countStatements(ly::Connection &c, const char *engine)
{
    ly::SalesOrderStore store(c, writeContext());
    ly::SalesOrderActions actions(c, writeContext());
    for (const int lines : {10, kWriteLines}) {
        removeOrders(c);
        const bool many = lines == kWriteLines;
        ly::SalesOrderDraft d = draftOf(lines);
        bench::countAction(orderStatements(), c, "save", engine, many, [&] { return bool(store.save(d, ly::SaveMode::New, {})); });
        bench::countAction(orderStatements(), c, "audit", engine, many, [&] { return bool(actions.audit(d.id)); });
        bench::countAction(orderStatements(), c, "unaudit", engine, many, [&] { return bool(actions.unaudit(d.id)); });
        std::optional<ly::LoadedSalesOrder> loaded = store.load(d.id);
        ly::SalesOrderDraft edited = loaded ? loaded->draft : d;
        bench::countAction(orderStatements(), c, "edit", engine, many,
                           [&] { return bool(store.save(edited, ly::SaveMode::Edit, {})); });
        bench::countAction(orderStatements(), c, "delete", engine, many, [&] { return bool(store.remove(d.id)); });
    }
    removeOrders(c);
}

void BM_OrderWrite(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *session = orderSets().session(e);
    if (!bench::engineAvailable(state, session))
        return;
    ly::Connection &c = session->DataConnect();
    const ly::SessionScope scope(*session);
    ly::SalesOrderStore store(c, writeContext());
    ly::SalesOrderActions actions(c, writeContext());
    const ly::SalesOrderDraft proto = draftOf(kWriteLines);
    bench::PreparedSet prepared(c.rawDatabase());
    long long bareId = 900000;
    QString storePrices, barePrices;
    bool failed = false;
    const auto timed = [&c](const std::function<bool()> &step, bool &ok) {
        bench::settle(c);
        return bench::timed([&] { ok = step() && ok; });
    };
    auto storeRound = [&] {
        removeOrders(c);
        ly::SalesOrderDraft d = proto;
        bool ok = true;
        bench::StepSeconds steps;
        ly::BillOutcome said[3];
        steps.push_back(timed([&] { return bool(said[0] = store.save(d, ly::SaveMode::New, {})); }, ok));
        steps.push_back(timed([&] { return bool(said[1] = actions.audit(d.id)); }, ok));
        storePrices = priceRows(c);
        steps.push_back(timed([&] { return bool(said[2] = actions.unaudit(d.id)); }, ok));
        if (!ok && !failed) {
            failed = true;
            state.SkipWithError(("the store's save, audit or unaudit failed: " + said[0].message + u'/' + said[1].message +
                                 u'/' + said[2].message)
                                    .toStdString()
                                    .c_str());
        }
        return steps;
    };
    auto bare = [&] {
        removeOrders(c);
        const long long id = ++bareId;
        const QSqlDatabase db = c.rawDatabase();
        bench::StepSeconds steps;
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { bareSave(prepared, id); }));
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { bareAudit(c, prepared, id); }));
        barePrices = priceRows(c);
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { bareUnaudit(c, prepared, id); }));
        return steps;
    };
    try {
        for (auto _ : state) {
            const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bare);
            for (size_t i = 0; i < steps.size(); ++i)
                bench::keepPair(orderTimes(), kSteps[i], "store", "bare", engine.c_str(), steps[i]);
        }
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
        return;
    }
    if (storePrices != barePrices)
        state.SkipWithError(("the price rows differ: " + storePrices + " against " + barePrices).toStdString().c_str());
    countStatements(c, engine.c_str());
}

// --- on the durable server ---------------------------------------------------

// The durable lines' bare save: the counters the store's save moves (the
// month's number, the order's id) and then the same rows, in its one
// transaction. The order's id.
long long bareSaveWithCounters(ly::Connection &c, bench::PreparedSet &prepared, int lines)
{
    const long long id =
        bench::bareTakeCounters(prepared, c, {{ly::kSalesOrderBillCode, 1}}, kDate.year(), kDate.month()).front();
    bareSave(prepared, id, lines);
    return id;
}

// A new order of 10 lines saved, and one of 300 saved and audited, on the
// durable server, each step against its bare side; then the log flushes of
// a few untimed ones of each.
void BM_OrderDurable(benchmark::State &state)
{
    ly::Session *session = orderSets().durableSession();
    if (!bench::engineAvailable(state, session))
        return;
    ly::Connection &c = session->DataConnect();
    const ly::SessionScope scope(*session);
    ly::SalesOrderStore store(c, writeContext());
    ly::SalesOrderActions actions(c, writeContext());
    bench::PreparedSet prepared(c.rawDatabase());
    const QSqlDatabase db = c.rawDatabase();
    const auto check = [](const ly::BillOutcome &o, const char *what) {
        if (!o)
            throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
    };
    try {
        for (auto _ : state) {
            for (const int lines : {10, kWriteLines}) {
                const bool audited = lines == kWriteLines;
                const ly::SalesOrderDraft proto = draftOf(lines);
                ly::SalesOrderDraft d;
                long long bareId = 0;
                const auto storeSave = [&] {
                    d = proto;
                    check(store.save(d, ly::SaveMode::New, {}), "save");
                };
                const auto storeAudit = [&] { check(actions.audit(d.id), "audit"); };
                const auto bareSaved = [&] { bareId = bareSaveWithCounters(c, prepared, lines); };
                const auto bareAudited = [&] { bareAudit(c, prepared, bareId, lines); };
                const auto storeRound = [&] {
                    removeOrders(c);
                    bench::StepSeconds steps{bench::timed(storeSave)};
                    if (audited)
                        steps.push_back(bench::timed(storeAudit));
                    return steps;
                };
                const auto bareRound = [&] {
                    removeOrders(c);
                    bench::StepSeconds steps{bench::timedTransaction(db, bareSaved)};
                    if (audited)
                        steps.push_back(bench::timedTransaction(db, bareAudited));
                    return steps;
                };
                const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bareRound);
                const std::string kind = "sales-order ";
                bench::DurableFigure &save = orderDurable()[kind + "save" + std::to_string(lines)];
                save.pairs = steps.at(0);
                const auto clear = [&] { removeOrders(c); };
                save.storeFlushes = bench::walFlushes(c, 5, clear, storeSave);
                save.bareFlushes = bench::walFlushes(c, 5, clear, [&] { bench::timedTransaction(db, bareSaved); });
                if (audited) {
                    bench::DurableFigure &audit = orderDurable()[kind + "audit" + std::to_string(lines)];
                    audit.pairs = steps.at(1);
                    audit.storeFlushes = bench::walFlushes(c, 5, [&] { clear(); storeSave(); }, storeAudit);
                    audit.bareFlushes =
                        bench::walFlushes(c, 5, [&] { clear(); bench::timedTransaction(db, bareSaved); },
                                          [&] { bench::timedTransaction(db, bareAudited); });
                }
            }
        }
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
    }
    removeOrders(c);
}

struct OrderRegistrar {
    OrderRegistrar()
    {
        qAddPostRoutine(printOrderRatios);
        bench::registerAlternated("order load500", BM_OrderLoad);
        bench::registerAlternated("sales-order", BM_OrderWrite);
        bench::registerDurable("sales-order", BM_OrderDurable);
    }
};

const OrderRegistrar orderRegistrar;

} // namespace
