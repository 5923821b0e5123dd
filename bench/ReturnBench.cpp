// A sales return of 300 lines filled from a 300-line delivery of a 300-line
// order: its save, its audit and its unaudit through the return store and
// actions, each against the fastest statements answering the same: the
// header and one multi-row insert of the lines; one conditional update of
// the header and one set-based relative update of the order lines through
// the lines' stored source keys. Whatever a round adds is taken away outside
// its measured part, and at the end the order's three delivered totals must
// equal what they were before the first round.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "sales/returns/SalesReturn.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr long long kOrderId = 1;
constexpr long long kBareId = 900000;
const QString kOrderCode = QStringLiteral("XSD0300");
const QDate kDate(2026, 12, 17);

bench::Times &returnTimes()
{
    static bench::Times times;
    return times;
}

ly::DeliveryContext benchContext()
{
    ly::DeliveryContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = kDate;
    return ctx;
}

std::map<int, QString> &startTotals()
{
    static std::map<int, QString> totals;
    return totals;
}

QString orderTotals(ly::Connection &c)
{
    ly::RecordSet rs = c.query(QStringLiteral("SELECT SUM(ConsignQuantity) AS q, SUM(ConsignMoney) AS m, "
                                          "SUM(CapConsignMoney) AS cm FROM XS_OrderBillSub WHERE OrderBillMainId = ?"),
                           {kOrderId});
    return rs.dec(u"q").toString() + u'/' + rs.dec(u"m").toString() + u'/' + rs.dec(u"cm").toString();
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = QStringLiteral("张经理");
    s.ctx.Dat_BusinessDate = kDate;
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(2000, u'1')});
    bench::grantOperatorRange(c);
    ly::ensureAccountingCalendar(c, 2026);
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("客户")}});
    {
        ly::Transaction t(c);
        for (int n = 1; n <= kLines; ++n)
            c.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0'))},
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
                         {QStringLiteral("UnitPrice"), QStringLiteral("10")},
                         {QStringLiteral("TaxRate"), QStringLiteral("0.17")},
                         {QStringLiteral("WholeMoney"), QStringLiteral("1170")}});
        t.commit();
    }
    // The audited delivery of the whole order that every return is made from.
    const ly::SessionScope scope(s);
    ly::DeliveryStore store(c, benchContext());
    ly::DeliveryDraft d;
    d.header.setField(ly::DlvDate, kDate.toString(u"yyyy-MM-dd"));
    d.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
    if (!store.fillFromOrder(kOrderCode, d) || !store.save(d, ly::DeliverySaveMode::New, {}) || !store.audit(d.id))
        throw std::runtime_error("return bench: the delivery could not be made");
    startTotals()[int(c.engine())] = orderTotals(c);
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE")); // the planner knows the tables, as in a running account set
}

bench::BenchAccountSets &returnSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("returnbench"), "return", fill);
    return sets;
}

QString deliveryCode(ly::Connection &c)
{
    return c.scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE BillType = 0")).toString();
}

bench::Statements &returnStatements()
{
    static bench::Statements counts;
    return counts;
}

const char *const kSteps[] = {"return save300", "return audit300", "return unaudit300"};

void printReturnRatios()
{
    for (const char *what : kSteps)
        bench::printRatio(returnTimes(), what, "store", "bare", 2);
    bench::printStatements(returnStatements(), "return");
    // Only the sets a benchmark made (their start kept): asking for another
    // would make it now.
    for (const bench::EngineName &e : bench::kEngines) {
        if (!startTotals().count(int(e.engine)))
            continue;
        ly::Connection *c = returnSets().connection(e.engine);
        if (!c)
            continue;
        const QString now = orderTotals(*c);
        const QString start = startTotals()[int(e.engine)];
        std::printf("return order totals %s: %s (start %s) %s\n", e.name, qPrintable(now), qPrintable(start),
                    now == start ? "equal" : "DIFFER");
        if (now != start)
            bench::keepFailure(std::string("return on ") + e.name,
                               "the returns left the order's totals at " + now.toStdString() + ", not " +
                                   start.toStdString());
    }
    std::fflush(stdout);
    returnSets().close();
}

// Untimed: every return goes; the order keeps what its delivery gave it.
void removeReturns(ly::Connection &c)
{
    ly::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE ConsignBillMainID IN "
                             "(SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 1)"));
    c.execute(QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE BillType = 1"));
    t.commit();
}

// The bare return, inside its transaction: the sales period's share lock
// and flag; the source delivery's header and lines locked (PostgreSQL) and
// read, with what other returns took back of its lines; the number and the
// id counters moved; header and lines in two statements, every column the
// store writes; the header's flag for a line of a material marked isfew.
void bareSave(ly::Connection &c, bench::PreparedSet &db, long long deliveryId)
{
    const QString lock = c.dialect().forUpdate();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    if (bench::readEveryValue(db.run(QStringLiteral("SELECT xsjzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ? "
                                                    "AND xsjzbz = 0") +
                                         (pg ? QStringLiteral(" FOR SHARE") : QString()),
                                     {2026, 12})) != 1)
        throw std::runtime_error("the bare save found its period closed");
    if (bench::readEveryValue(db.run(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? "
                                                    "AND BillType = 0 AND Checker <> ''") +
                                         lock,
                                     {deliveryId})) != 1)
        throw std::runtime_error("the bare save found no audited delivery");
    bench::readEveryValue(db.run(QStringLiteral("SELECT ConsignBillSubID, OrderBillSubId, wareCode, Recquantity "
                                                "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                "ORDER BY ConsignBillSubID") +
                                     lock,
                                 {deliveryId}));
    bench::readEveryValue(db.run(QStringLiteral("SELECT SourceConsignSubID, SUM(quantity) FROM Xs_ConsignBillSub "
                                                "WHERE SourceConsignMainID = ? AND ConsignBillMainID <> ? "
                                                "GROUP BY SourceConsignSubID"),
                                 {deliveryId, kBareId}));
    bench::readEveryValue(db.run(QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber) "
                                                "VALUES ('1403', 2026, 12, '', 1) ON CONFLICT (BillCode, KjYear, Period, "
                                                "WhCode) DO UPDATE SET NowNumber = Gy_Maxnum.NowNumber + 1 RETURNING NowNumber"),
                                 {}));
    bench::readEveryValue(db.run(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = (SELECT MAX(f.IDNow) FROM Gy_BillNumber f "
                                                "WHERE f.BillType = Gy_BillNumber.BillType) + 1 WHERE BillType = "
                                                "(SELECT t.BillType FROM Gy_BillNumber t WHERE t.BillCode = '1403') "
                                                "RETURNING IDNow"),
                                 {}));
    db.run(QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, "
                            "period, BillType, ConsignFlag, kdflag, OrderBillMainID, OrderCode, returnsource, "
                            "returnsourceCode, cusCode, fetchperson, exchrate, ConVertFlag, maker, makedate, Checker, "
                            "remark) VALUES (?, 'THD-BARE', ?, 2026, 12, 1, 0, 0, ?, ?, ?, 'FHD', 'C001', '', 1, 0, "
                            "?, ?, '', '')"),
         {kBareId, kDate.toString(u"yyyy-MM-dd"), kOrderId, kOrderCode, deliveryId, QStringLiteral("张经理"),
          kDate.toString(u"yyyy-MM-dd")});
    QStringList rows;
    QVariantList args;
    for (int n = 1; n <= kLines; ++n) {
        rows << QStringLiteral("(?, ?, ?, 'THD-BARE', ?, -100, -100, 11.7, -170, -1170, -1000, '', 0.17, 10, "
                               "11.7, 10, -170, -1170, -1000, ?, ?, ?)");
        args << n << kBareId << n << QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0')) << deliveryId << n
             << kDate.toString(u"yyyy-MM-dd");
    }
    db.run(QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillSubID, ConsignBillMainID, OrderBillSubId, "
                            "ConsignCode, wareCode, quantity, Recquantity, taxUnitPrice, taxMoney, wholeMoney, "
                            "consignMoney, remark, taxrate, unitPrice, CapitalTaxUnitPrice, capitalUnitPrice, "
                            "capitalTax, capitalWhole, capitalMoney, SourceConsignMainID, SourceConsignSubID, "
                            "ConsignDate) VALUES ") +
                 rows.join(u','),
         args);
    db.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET kdflag = 1 WHERE ConsignBillMainID = ? AND EXISTS (SELECT 1 "
                          "FROM Xs_ConsignBillSub s JOIN gy_material g ON g.MNumber = s.wareCode "
                          "WHERE s.ConsignBillMainID = ? AND g.isfew = 1)"),
           {kBareId, kBareId});
}

// The return's booked period there and open for sales, as an update's
// condition (share-locked by it on PostgreSQL).
QString periodOpen(const ly::Connection &c)
{
    return bench::bareOpenPeriod(c, QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("kjyear"),
                                 QStringLiteral("period"), QStringLiteral("xsjzbz"));
}

void changedOne(QSqlQuery &q, const char *what)
{
    if (q.numRowsAffected() != 1)
        throw std::runtime_error(std::string("the bare ") + what + " changed no return");
}

// The bare audit (sign 1) or unaudit (-1), inside its transaction: the
// right and its log row; the header by an update conditional on its state,
// its period (the update locks the header and, on PostgreSQL, share-locks the
// period's row) and (unaudit) nothing issued, invoiced, closed, paid or
// naming it, the unaudit's lines read under their locks first (on PostgreSQL
// with the period's and the header's in one statement, before the lines);
// the order's lock; the order lines by one relative update, each return line
// on the order line behind its delivery line while that holds its material,
// else on the first order line of its material.
void barePost(ly::Connection &c, bench::PreparedSet &db, int sign)
{
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    if (!bench::bareRightAndLog(db, c, ly::kRightReturnCheck, QStringLiteral("001")))
        throw std::runtime_error("the bare side was refused the right");
    if (sign > 0) {
        changedOne(db.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? WHERE ConsignBillMainID = ? "
                                         "AND BillType = 1 AND Checker = '' AND %1")
                              .arg(periodOpen(c)),
                          {QStringLiteral("张经理"), kBareId}),
                   "audit");
    } else {
        if (pg)
            bench::readEveryValue(db.run(QStringLiteral("SELECT s.ConsignBillSubID FROM gy_kjrlb k JOIN Xs_ConsignBillMain m "
                                                        "ON k.KjYear = m.kjyear AND k.Period = m.period "
                                                        "JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = m.ConsignBillMainID "
                                                        "WHERE m.ConsignBillMainID = ? ORDER BY s.ConsignBillSubID "
                                                        "FOR SHARE OF k FOR UPDATE OF m, s"),
                                         {kBareId}));
        changedOne(db.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = '' WHERE ConsignBillMainID = ? "
                                         "AND BillType = 1 AND Checker <> '' AND AccountOpt = '' AND returnmoneyflag = 0 "
                                         "AND %1 AND (SELECT ROUND(COALESCE(SUM(ABS(s.EmergeQuantity) + ABS(s.InvQuantity)), 0), 6) "
                                         "FROM (SELECT SUM(EmergeQuantity) AS EmergeQuantity, SUM(InvQuantity) AS InvQuantity "
                                         "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?) s) = 0 "
                                         "AND NOT EXISTS (SELECT 1 FROM Gy_InOutMain WHERE ConsignBillID = ?) "
                                         "AND NOT EXISTS (SELECT 1 FROM Xs_Invoice_Consign WHERE ConsignBillMainID = ?)")
                              .arg(periodOpen(c)),
                          {kBareId, kBareId, kBareId, kBareId}),
                   "unaudit");
    }
    if (pg)
        bench::readEveryValue(db.run(QStringLiteral("SELECT Checker FROM XS_OrderBillMain WHERE OrderBillMainId = ? FOR UPDATE"),
                                     {kOrderId}));
    db.run(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignQuantity = ConsignQuantity + ? * r.q, "
                          "ConsignMoney = ConsignMoney + ? * r.m, CapConsignMoney = CapConsignMoney + ? * r.cm "
                          "FROM (SELECT t.sub, SUM(t.q) AS q, SUM(t.m) AS m, SUM(t.cm) AS cm FROM ("
                          "SELECT COALESCE((SELECT o.OrderBillSubId FROM XS_OrderBillSub o WHERE o.OrderBillMainId = ? "
                          "AND o.OrderBillSubId = d.OrderBillSubId AND o.WareCode = s.wareCode), "
                          "(SELECT MIN(o.OrderBillSubId) FROM XS_OrderBillSub o WHERE o.OrderBillMainId = ? "
                          "AND o.WareCode = s.wareCode)) AS sub, s.quantity AS q, s.wholeMoney AS m, s.capitalWhole AS cm "
                          "FROM Xs_ConsignBillSub s LEFT JOIN Xs_ConsignBillSub d "
                          "ON d.ConsignBillMainID = s.SourceConsignMainID AND d.ConsignBillSubID = s.SourceConsignSubID "
                          "WHERE s.ConsignBillMainID = ?) t GROUP BY t.sub) r "
                          "WHERE XS_OrderBillSub.OrderBillMainId = ? AND XS_OrderBillSub.OrderBillSubId = r.sub"),
           {sign, sign, sign, kOrderId, kOrderId, kBareId, kOrderId});
}

// Untimed, once per engine: the statements each action sends on a return of
// the delivery's first 10 lines and on one of all 300.
void countStatements(ly::Connection &c, ly::ReturnStore &store, ly::ReturnActions &actions, const ly::ReturnFill &fill,
                     const char *engine)
{
    for (const int lines : {10, kLines}) {
        removeReturns(c);
        ly::ReturnDraft d;
        d.header.setField(ly::RetDate, kDate.toString(u"yyyy-MM-dd"));
        d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        ly::applyReturnFill(d, fill);
        d.lines.resize(lines);
        const bool many = lines == kLines;
        bench::countAction(returnStatements(), c, "save", engine, many,
                           [&] { return bool(store.save(d, ly::ReturnSaveMode::New, {})); });
        bench::countAction(returnStatements(), c, "audit", engine, many, [&] { return bool(actions.audit(d.id)); });
        bench::countAction(returnStatements(), c, "unaudit", engine, many, [&] { return bool(actions.unaudit(d.id)); });
        ly::ReturnDraft edited = store.load(d.id).value_or(d);
        bench::countAction(returnStatements(), c, "edit", engine, many,
                           [&] { return bool(store.save(edited, ly::ReturnSaveMode::Edit, {})); });
        bench::countAction(returnStatements(), c, "delete", engine, many, [&] { return bool(store.remove(d.id)); });
    }
    removeReturns(c);
}

// The store and the bare statements taken in pairs, a save, an audit and an
// unaudit a round, step by step.
void BM_Return(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = returnSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::ReturnStore store(c, benchContext());
    ly::ReturnActions actions(c, benchContext());
    const ly::ReturnFill fill = ly::ReturnSourceReader(c, benchContext()).read(deliveryCode(c));
    const long long deliveryId =
        c.scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 0")).toLongLong();
    bench::PreparedSet prepared(c.rawDatabase());
    const QSqlDatabase db = c.rawDatabase();
    bool failed = false;
    const auto timed = [&c](const std::function<bool()> &step, bool &ok) {
        bench::settle(c);
        return bench::timed([&] { ok = step() && ok; });
    };
    auto storeRound = [&] {
        removeReturns(c);
        ly::ReturnDraft d;
        d.header.setField(ly::RetDate, kDate.toString(u"yyyy-MM-dd"));
        d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        ly::applyReturnFill(d, fill);
        bool ok = d.lines.size() == kLines;
        bench::StepSeconds steps;
        steps.push_back(timed([&] { return bool(store.save(d, ly::ReturnSaveMode::New, {})); }, ok));
        steps.push_back(timed([&] { return bool(actions.audit(d.id)); }, ok));
        steps.push_back(timed([&] { return bool(actions.unaudit(d.id)); }, ok));
        if (!ok && !failed) {
            failed = true;
            state.SkipWithError("the store's save, audit or unaudit failed");
        }
        return steps;
    };
    auto bare = [&] {
        removeReturns(c);
        bench::settle(c);
        bench::StepSeconds steps;
        steps.push_back(bench::timedTransaction(db, [&] { bareSave(c, prepared, deliveryId); }));
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(c, prepared, 1); }));
        bench::settle(c);
        steps.push_back(bench::timedTransaction(db, [&] { barePost(c, prepared, -1); }));
        return steps;
    };
    for (auto _ : state) {
        const std::vector<bench::Pairs> steps = bench::takeStepPairs(storeRound, bare);
        for (size_t i = 0; i < steps.size(); ++i)
            bench::keepPair(returnTimes(), kSteps[i], "store", "bare", engine.c_str(), steps[i]);
    }
    removeReturns(c);
    countStatements(c, store, actions, fill, engine.c_str());
}

struct ReturnRegistrar {
    ReturnRegistrar()
    {
        qAddPostRoutine(printReturnRatios);
        bench::registerAlternated("return", BM_Return);
    }
};

const ReturnRegistrar returnRegistrar;

} // namespace
