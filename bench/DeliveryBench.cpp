// A delivery of 300 lines filled from an audited order, saved and audited
// through the delivery store, against the fewest set-based statements that
// leave the same rows, in one transaction: the order locked, its lines read
// through its view (as the fill shows them), the materials checked, the
// header written, the lines in one insert-select from the locked order lines
// with every column the store writes, the auditor stamped and the lines
// posted to their order lines in one relative update. Both sides are
// taken in pairs. The statements each store action sends at 10 and 300 lines are printed too.
// Each round's delivery is removed and the order's totals reset outside the
// measured part.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "sales/deliveries/DeliveryStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr long long kOrderId = 1;
const QString kOrderCode = QStringLiteral("XSD0300");
const QDate kDate(2026, 12, 17);

bench::Times &deliveryTimes()
{
    static bench::Times times;
    return times;
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = QStringLiteral("张经理");
    s.ctx.Dat_BusinessDate = kDate;
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(2000, u'1')});
    ly::ensureAccountingCalendar(c, 2026);
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("客户")}});
    ly::Transaction t(c);
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0'))},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("issale"), 1}});
    c.insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), kOrderId},
                                                     {QStringLiteral("OrderCode"), kOrderCode},
                                                     {QStringLiteral("OrderDate"), kDate},
                                                     {QStringLiteral("CusCode"), QStringLiteral("C001")},
                                                     {QStringLiteral("exchrate"), 7},
                                                     {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("XS_OrderBillSub"),
                    {{QStringLiteral("OrderBillMainId"), kOrderId}, {QStringLiteral("OrderBillSubId"), n},
                     {QStringLiteral("WareCode"), QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0'))},
                     {QStringLiteral("Quantity"), 100}, {QStringLiteral("TaxUnitPrice"), QStringLiteral("11.7")},
                     {QStringLiteral("UnitPrice"), QStringLiteral("10")}, {QStringLiteral("TaxRate"), QStringLiteral("0.17")},
                     {QStringLiteral("WholeMoney"), QStringLiteral("1170")}, {QStringLiteral("batch"), QStringLiteral("2401")}});
    t.commit();    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::Statements &deliveryStatements()
{
    static bench::Statements counts;
    return counts;
}

bench::BenchAccountSets &deliverySets()
{
    static bench::BenchAccountSets sets(QStringLiteral("deliverybench"), "delivery", fill);
    return sets;
}

void printDeliveryRatios()
{
    bench::printRatio(deliveryTimes(), "delivery fill-save-audit300", "store", "bare", 2);
    bench::printStatements(deliveryStatements(), "delivery");
    std::fflush(stdout);
    deliverySets().close();
}

// Untimed: the round's delivery goes and the order is as before.
void reset(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub"));
    c.execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain"));
    c.execute(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignQuantity = 0, ConsignMoney = 0, CapConsignMoney = 0"));
    t.commit();
}

// The bare side of one round, in one transaction: its seconds.
double bareRound(ly::Connection &c, bench::PreparedSet &prepared, long long id)
{
    reset(c);
    bench::settle(c);
    return bench::timedTransaction(c.rawDatabase(), [&] {
        // The order locked first, as a save locks its source.
        bench::readEveryValue(prepared.run(QStringLiteral("SELECT OrderBillMainId, Checker, Closer FROM XS_OrderBillMain "
                                                          "WHERE OrderBillMainId = ?") +
                                               c.dialect().forUpdate(),
                                           {kOrderId}));
        QSqlQuery &order = prepared.run(
            QStringLiteral("SELECT * FROM Xs_V_OrderBill WHERE OrderCode = ? ORDER BY OrderBillMainId, OrderBillSubId"),
            {kOrderCode});
        struct Line {
            long long sub;
            QString ware;
            QVariant q, p, u, r;
        };
        std::vector<Line> lines;
        // Columns by position, found once: a lookup by name copies the record.
        const QSqlRecord columns = order.record();
        const int sub = columns.indexOf(QStringLiteral("OrderBillSubId")), ware = columns.indexOf(QStringLiteral("WareCode")),
                  quantity = columns.indexOf(QStringLiteral("Quantity")),
                  taxPrice = columns.indexOf(QStringLiteral("TaxUnitPrice")),
                  price = columns.indexOf(QStringLiteral("UnitPrice")), rate = columns.indexOf(QStringLiteral("TaxRate"));
        while (order.next())
            lines.push_back({order.value(sub).toLongLong(), order.value(ware).toString(), order.value(quantity),
                             order.value(taxPrice), order.value(price), order.value(rate)});
        // The materials checked, the header and every column of the lines written.
        QStringList marks;
        QVariantList wares;
        for (const Line &l : lines) {
            marks << QStringLiteral("?");
            wares << l.ware;
        }
        bench::readEveryValue(prepared.run(
            QStringLiteral("SELECT MNumber, isfew FROM Xs_V_material WHERE MNumber IN (") + marks.join(u',') + u')', wares));
        prepared.run(QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, "
                                "period, BillType, PreFlag, ConsignFlag, kdflag, OrderBillMainID, OrderCode, cusCode, "
                                "consignAddress, fetchperson, exchrate, ConVertFlag, maker, makedate, Checker, remark, "
                                "BillTo, ShipTo, KehuDD, ShouLiaoRen, returnsource) "
                                "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, '', '', 0, 0, ?, ?, '', '', '', '', '', '', ?)"),
             {id, QStringLiteral("FHD%1").arg(id), kDate.toString(u"yyyy-MM-dd"), 2026, 12, kOrderId, kOrderCode,
              QStringLiteral("C001"), QStringLiteral("张经理"), kDate.toString(u"yyyy-MM-dd"), id});
        // The lines in one insert-select from the locked order lines, every
        // column the store writes, the amounts as the store works them out.
        prepared.run(QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillSubID, ConsignBillMainID, OrderBillSubId, "
                                    "ConsignCode, wareCode, quantity, EmergeQuantity, Recquantity, taxUnitPrice, taxMoney, "
                                    "wholeMoney, consignMoney, remark, taxrate, losecause, unitPrice, consultcost, "
                                    "CapitalTaxUnitPrice, capitalUnitPrice, capitalTax, capitalWhole, capitalMoney, "
                                    "capitalDiscount, pinpai, fengzhuang, baozhuang, batch, miaoshu, RoHS, jiaohuotiaojian, "
                                    "CusPN) SELECT OrderBillSubId, ?, OrderBillSubId, ?, WareCode, Quantity, 0, Quantity, "
                                    "TaxUnitPrice, 170, 1170, 1000, '', TaxRate, '', UnitPrice, 0, 81.9, 70, 1190, 8190, "
                                    "7000, 0, '', '', '', batch, '', '', '', '' FROM XS_OrderBillSub "
                                    "WHERE OrderBillMainId = ?"),
                     {id, QStringLiteral("FHD%1").arg(id), kOrderId});
        prepared.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? WHERE ConsignBillMainID = ? AND Checker = ''"),
             {QStringLiteral("张经理"), id});
        // The lines posted to their order lines in one relative update: on
        // PostgreSQL from the values the round wrote (an update through a
        // grouped read of the new lines is planned far slower there), on
        // SQLite through the stored lines.
        if (c.engine() == ly::Engine::PostgreSQL) {
            QVariantList deltas;
            for (const Line &l : lines)
                deltas << l.sub << l.q << QStringLiteral("1170") << QStringLiteral("8190");
            deltas << kOrderId;
            const QString row = QStringLiteral("(CAST(? AS INTEGER), CAST(? AS NUMERIC), CAST(? AS NUMERIC), CAST(? AS NUMERIC))");
            prepared.run(QStringLiteral("WITH v(k, q, m, cm) AS (VALUES %1) UPDATE XS_OrderBillSub SET "
                                        "ConsignQuantity = ConsignQuantity + v.q, ConsignMoney = ConsignMoney + v.m, "
                                        "CapConsignMoney = CapConsignMoney + v.cm FROM v "
                                        "WHERE XS_OrderBillSub.OrderBillMainId = ? AND XS_OrderBillSub.OrderBillSubId = v.k")
                             .arg(QStringList(qsizetype(lines.size()), row).join(u',')),
                         deltas);
            return;
        }
        prepared.run(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignQuantity = ConsignQuantity + s.q, "
                                    "ConsignMoney = ConsignMoney + s.m, CapConsignMoney = CapConsignMoney + s.cm "
                                    "FROM (SELECT OrderBillSubId AS sub, wareCode AS ware, SUM(quantity) AS q, "
                                    "SUM(wholeMoney) AS m, SUM(capitalWhole) AS cm FROM Xs_ConsignBillSub "
                                    "WHERE ConsignBillMainID = ? GROUP BY OrderBillSubId, wareCode) s "
                                    "WHERE XS_OrderBillSub.OrderBillMainId = ? AND XS_OrderBillSub.OrderBillSubId = s.sub "
                                    "AND XS_OrderBillSub.WareCode = s.ware"),
             {id, kOrderId});
    });
}

// Untimed, once per engine: the statements each action sends on a delivery
// of the first 10 lines of the order and on one of all 300.
void countStatements(ly::Connection &c, ly::DeliveryStore &store, const ly::DeliveryContext &ctx, const char *engine)
{
    if (deliveryStatements().count(std::string("save ") + engine))
        return; // the benchmark runs again to settle its rounds
    for (const int lines : {10, kLines}) {
        reset(c);
        ly::DeliveryDraft d;
        d.header.setField(ly::DlvDate, kDate.toString(u"yyyy-MM-dd"));
        d.header.setField(ly::DlvMaker, ctx.operatorName);
        store.fillFromOrder(kOrderCode, d);
        d.lines.resize(lines);
        const auto count = [&](const char *action, const std::function<ly::BillOutcome()> &run) {
            const unsigned long long before = c.statementCount();
            const ly::BillOutcome o = run();
            const unsigned long long sent = c.statementCount() - before;
            if (!o)
                std::fprintf(stderr, "delivery %s on %s failed: %s\n", action, engine, o.message.toUtf8().constData());
            bench::StatementCounts &n = deliveryStatements()[std::string(action) + " " + engine];
            (lines == kLines ? n.many : n.few) = sent;
        };
        count("save", [&] { return store.save(d, ly::DeliverySaveMode::New, {}); });
        count("audit", [&] { return store.audit(d.id); });
        count("unaudit", [&] { return store.unaudit(d.id); });
        ly::DeliveryDraft edited = store.load(d.id).value_or(d);
        count("edit", [&] { return store.save(edited, ly::DeliverySaveMode::Edit, {}); });
        count("delete", [&] { return store.remove(d.id); });
    }
    reset(c);
}

// Both sides taken in pairs.
void BM_Delivery(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = deliverySets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::DeliveryContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    ly::DeliveryStore store(c, ctx);
    bench::PreparedSet prepared(c.rawDatabase());
    long long id = 1000;
    bool failed = false;
    auto storeRound = [&] {
        reset(c);
        bench::settle(c);
        ly::DeliveryDraft d;
        ly::BillOutcome saved, audited;
        const double sec = bench::timed([&] {
            d.header.setField(ly::DlvDate, kDate.toString(u"yyyy-MM-dd"));
            d.header.setField(ly::DlvMaker, ctx.operatorName);
            store.fillFromOrder(kOrderCode, d);
            saved = store.save(d, ly::DeliverySaveMode::New, {});
            audited = store.audit(d.id);
        });
        if (!failed && (!saved || !audited || d.lines.size() != kLines)) {
            failed = true;
            state.SkipWithError((saved.message + audited.message).toStdString().c_str());
        }
        return sec;
    };
    auto bare = [&] { return bareRound(c, prepared, ++id); };
    for (auto _ : state)
        bench::keepPair(deliveryTimes(), "delivery fill-save-audit300", "store", "bare", engine.c_str(),
                        bench::takePairs(storeRound, bare));
    countStatements(c, store, ctx, engine.c_str());
}

struct DeliveryRegistrar {
    DeliveryRegistrar()
    {
        qAddPostRoutine(printDeliveryRatios);
        bench::registerAlternated("delivery", BM_Delivery);
    }
};

const DeliveryRegistrar deliveryRegistrar;

} // namespace
