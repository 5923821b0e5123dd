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
#include "sales/DeliveryStore.h"
#include "sales/ReturnActions.h"
#include "sales/ReturnSourceReader.h"
#include "sales/ReturnStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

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

void printReturnRatios()
{
    for (const char *what : {"return save300", "return audit300", "return unaudit300"})
        bench::printRatio(returnTimes(), what, "store", "bare", 3);
    for (const bench::EngineName &e : bench::kEngines) {
        ly::Connection *c = returnSets().connection(e.engine);
        if (!c || !startTotals().count(int(e.engine)))
            continue;
        const QString now = orderTotals(*c);
        std::printf("return order totals %s: %s (start %s) %s\n", e.name, qPrintable(now),
                    qPrintable(startTotals()[int(e.engine)]),
                    now == startTotals()[int(e.engine)] ? "equal" : "DIFFER");
    }
    std::fflush(stdout);
    returnSets().close();
}

// Untimed, before a measured part: SQLite moves its write-ahead log into the
// database now, so that no side pays for the other's pages.
void settle(ly::Connection &c)
{
    if (c.engine() == ly::Engine::SQLite)
        QSqlQuery(c.rawDatabase()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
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

void exec(const QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery q = bench::bareQuery(db);
    q.prepare(sql);
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args.at(i));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

// The bare return: header and lines in two statements, every column the store writes.
void bareSave(const QSqlDatabase &db, long long deliveryId)
{
    exec(db, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, "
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
                               "11.7, 10, -170, -1170, -1000, ?, ?)");
        args << n << kBareId << n << QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0')) << deliveryId << n;
    }
    exec(db, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillSubID, ConsignBillMainID, OrderBillSubId, "
                            "ConsignCode, wareCode, quantity, Recquantity, taxUnitPrice, taxMoney, wholeMoney, "
                            "consignMoney, remark, taxrate, unitPrice, CapitalTaxUnitPrice, capitalUnitPrice, "
                            "capitalTax, capitalWhole, capitalMoney, SourceConsignMainID, SourceConsignSubID) VALUES ") +
                 rows.join(u','),
         args);
}

// The bare audit (sign 1) or unaudit (-1): the header by a conditional
// update, the order lines by one relative update through the source keys.
void barePost(const QSqlDatabase &db, int sign)
{
    exec(db, sign > 0 ? QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? WHERE ConsignBillMainID = ? AND Checker = ''")
                      : QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? WHERE ConsignBillMainID = ? AND Checker <> ''"),
         {sign > 0 ? QStringLiteral("张经理") : QString(""), kBareId});
    exec(db, QStringLiteral("UPDATE XS_OrderBillSub SET ConsignQuantity = ConsignQuantity + ? * r.q, "
                            "ConsignMoney = ConsignMoney + ? * r.m, CapConsignMoney = CapConsignMoney + ? * r.cm "
                            "FROM (SELECT d.OrderBillSubId AS sub, SUM(s.quantity) AS q, SUM(s.wholeMoney) AS m, "
                            "SUM(s.capitalWhole) AS cm FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillSub d "
                            "ON d.ConsignBillMainID = s.SourceConsignMainID AND d.ConsignBillSubID = s.SourceConsignSubID "
                            "WHERE s.ConsignBillMainID = ? GROUP BY d.OrderBillSubId) r "
                            "WHERE XS_OrderBillSub.OrderBillMainId = ? AND XS_OrderBillSub.OrderBillSubId = r.sub"),
         {sign, sign, sign, kBareId, kOrderId});
}

enum class Step { Save, Audit, Unaudit };

void runBare(benchmark::State &state, ly::Engine e, const std::string &name, Step step)
{
    ly::Connection *c = returnSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const QSqlDatabase db = c->rawDatabase();
    const long long deliveryId =
        c->scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE BillType = 0")).toLongLong();
    bench::RoundTimer timer;
    const auto timed = [&](auto fn) {
        settle(*c);
        timer.start();
        QSqlDatabase(db).transaction();
        fn();
        QSqlDatabase(db).commit();
        timer.stop();
    };
    const auto untimed = [&](auto fn) {
        QSqlDatabase(db).transaction();
        fn();
        QSqlDatabase(db).commit();
    };
    for (auto _ : state) {
        removeReturns(*c);
        if (step == Step::Save) {
            timed([&] { bareSave(db, deliveryId); });
            continue;
        }
        untimed([&] { bareSave(db, deliveryId); });
        if (step == Step::Audit) {
            timed([&] { barePost(db, 1); });
            untimed([&] { barePost(db, -1); });
        } else {
            untimed([&] { barePost(db, 1); });
            timed([&] { barePost(db, -1); });
        }
    }
    removeReturns(*c);
    timer.keep(returnTimes(), name, state);
}

void runStore(benchmark::State &state, ly::Engine e, const std::string &name, Step step)
{
    ly::Session *s = returnSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::ReturnStore store(c, benchContext());
    ly::ReturnActions actions(c, benchContext());
    const ly::ReturnFill fill = ly::ReturnSourceReader(c, benchContext()).read(deliveryCode(c));
    bench::RoundTimer timer;
    for (auto _ : state) {
        removeReturns(c);
        ly::ReturnDraft d;
        d.header.setField(ly::RetDate, kDate.toString(u"yyyy-MM-dd"));
        d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        ly::applyReturnFill(d, fill);
        settle(c);
        if (step == Step::Save)
            timer.start();
        const ly::BillOutcome saved = store.save(d, ly::ReturnSaveMode::New, {});
        if (step == Step::Save)
            timer.stop();
        if (step == Step::Audit) {
            settle(c);
            timer.start();
        }
        const ly::BillOutcome audited = actions.audit(d.id);
        if (step == Step::Audit)
            timer.stop();
        if (step == Step::Unaudit) {
            settle(c);
            timer.start();
        }
        const ly::BillOutcome unaudited = actions.unaudit(d.id);
        if (step == Step::Unaudit)
            timer.stop();
        if (!saved || !audited || !unaudited || d.lines.size() != kLines) {
            state.SkipWithError((saved.message + audited.message + unaudited.message).toStdString().c_str());
            break;
        }
    }
    removeReturns(c);
    timer.keep(returnTimes(), name, state);
}

void BM_ReturnSaveBare(benchmark::State &s, ly::Engine e, std::string n) { runBare(s, e, n, Step::Save); }
void BM_ReturnSaveStore(benchmark::State &s, ly::Engine e, std::string n) { runStore(s, e, n, Step::Save); }
void BM_ReturnAuditBare(benchmark::State &s, ly::Engine e, std::string n) { runBare(s, e, n, Step::Audit); }
void BM_ReturnAuditStore(benchmark::State &s, ly::Engine e, std::string n) { runStore(s, e, n, Step::Audit); }
void BM_ReturnUnauditBare(benchmark::State &s, ly::Engine e, std::string n) { runBare(s, e, n, Step::Unaudit); }
void BM_ReturnUnauditStore(benchmark::State &s, ly::Engine e, std::string n) { runStore(s, e, n, Step::Unaudit); }

struct ReturnRegistrar {
    ReturnRegistrar()
    {
        qAddPostRoutine(printReturnRatios);
        bench::registerRatioPair("return save300", "bare", BM_ReturnSaveBare, "store", BM_ReturnSaveStore);
        bench::registerRatioPair("return audit300", "bare", BM_ReturnAuditBare, "store", BM_ReturnAuditStore);
        bench::registerRatioPair("return unaudit300", "bare", BM_ReturnUnauditBare, "store", BM_ReturnUnauditStore);
    }
};

const ReturnRegistrar returnRegistrar;

} // namespace
