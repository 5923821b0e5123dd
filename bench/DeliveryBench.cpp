// A delivery of 300 lines filled from an audited order, saved and audited
// through the delivery store, against the fewest set-based statements that
// do the same work and leave the same rows, in a transaction for each
// action as the store's: for the save the sales period share-locked and
// open, the order's header and lines locked and its header checked, the
// order read through its view as the fill shows it, the materials checked,
// the number and id counters moved, the header written, the lines as the
// save takes them from the window (each line's own cells bound); for the
// audit its right checked with its log row, the auditor stamped by an update
// conditional on the state and the period (which locks the delivery and
// share-locks the period) and the lines posted to their order lines in one
// relative update.
// Both sides are taken in pairs and must leave the same rows (header and
// lines but for their own id and number, the order's totals, the counters
// moved, the log rows). The statements each store action sends at 10 and
// 300 lines are printed too.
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
    bench::grantOperatorRange(c);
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

// What a round left, as text, for the two sides to be held equal: the
// delivery's header and lines (all but the record id and the number, which
// each side takes from the counters), the order lines' delivered totals, how
// far the number and id counters moved and the log rows written.
QString normalised(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    const QString text = v.toString();
    bool number = false;
    const double d = text.toDouble(&number);
    return number ? QString::number(d, 'g', 15) : text;
}

QString tableRows(ly::Connection &c, const QString &sql, const QStringList &skipped)
{
    QSqlQuery q = bench::bareQuery(c.rawDatabase());
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            if (!skipped.contains(r.fieldName(i), Qt::CaseInsensitive))
                values << r.fieldName(i).toLower() + u'=' + normalised(r.value(i));
        rows << values.join(u',');
    }
    return rows.join(u';');
}

struct Counters {
    QString numbers;
    long long ids = 0, logs = 0;
};

Counters counters(ly::Connection &c)
{
    return {tableRows(c, QStringLiteral("SELECT * FROM Gy_Maxnum ORDER BY BillCode, KjYear, Period, WhCode"), {}),
            c.scalar(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1402'")).toLongLong(),
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log")).toLongLong()};
}

QString leftRows(ly::Connection &c, const Counters &before)
{
    const QStringList ownKeys{QStringLiteral("ConsignBillMainID"), QStringLiteral("ConsignCode"),
                              QStringLiteral("returnsource")};
    const Counters after = counters(c);
    return tableRows(c, QStringLiteral("SELECT * FROM Xs_ConsignBillMain"), ownKeys) + u'\n' +
           tableRows(c, QStringLiteral("SELECT * FROM Xs_ConsignBillSub ORDER BY ConsignBillSubID"), ownKeys) + u'\n' +
           tableRows(c, QStringLiteral("SELECT OrderBillSubId, ConsignQuantity, ConsignMoney, CapConsignMoney "
                                       "FROM XS_OrderBillSub ORDER BY OrderBillSubId"),
                     {}) +
           QStringLiteral("\nnumber taken %1, ids moved %2, log rows %3")
               .arg(after.numbers != before.numbers)
               .arg(after.ids - before.ids)
               .arg(after.logs - before.logs);
}

void found(QSqlQuery &q, const char *what)
{
    if (bench::readEveryValue(q) < 1)
        throw std::runtime_error(std::string("the bare side found no ") + what);
}

// The bare side of one round, the save and the audit in a transaction each,
// as the store's two actions: its seconds; `rows` gets what it left.
double bareRound(ly::Connection &c, bench::PreparedSet &prepared, QString &rows)
{
    reset(c);
    bench::settle(c);
    const Counters before = counters(c);
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    const QString lock = c.dialect().forUpdate();
    const QString date = kDate.toString(u"yyyy-MM-dd");
    struct Line {
        long long sub;
        QString ware;
        QVariant q, taxPrice, taxRate, price, batch;
    };
    std::vector<Line> lines;
    long long id = 0;
    const double save = bench::timedTransaction(c.rawDatabase(), [&] {
        // The sales period of the date share-locked and open: the save's
        // check and its guard.
        found(prepared.run(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                          "AND xsjzbz = 0") +
                               c.dialect().forShare(),
                           {date, date}),
              "open sales period");
        // The order locked, header then lines in key order, as a save locks
        // its source: audited and open.
        found(prepared.run(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE OrderBillMainId = ? "
                                          "AND Checker <> '' AND COALESCE(Closer, '') = ''") +
                               lock,
                           {kOrderId}),
              "audited open order");
        bench::readEveryValue(prepared.run(QStringLiteral("SELECT OrderBillSubId, WareCode FROM XS_OrderBillSub "
                                                          "WHERE OrderBillMainId = ? ORDER BY OrderBillSubId") +
                                               lock,
                                           {kOrderId}));
        // The order through its view as the fill shows it: the header once,
        // then the lines with their own columns (one read with the header's
        // columns on every line takes twice as long on the server).
        bench::readEveryValue(prepared.run(
            QStringLiteral("SELECT OrderBillMainId, OrderCode, Closer, Checker, SellTypeName, SellTypeCode, CusName, "
                           "CusCode, DeptName, DeptCode, PersonName, PersonCode, TransferWayName, TransferWayCode, "
                           "PayName, PayCode, ConsignAddress, ForeignCurrName, ForeignCurrCode, exchrate, ConVertFlag, "
                           "Remark, linkmanName, BillTo, ShipTo, kehudd, ShouKuanName, ShouKuanCode FROM Xs_V_OrderBill "
                           "WHERE OrderCode = ? ORDER BY OrderBillMainId, OrderBillSubId LIMIT 1"),
            {kOrderCode}));
        QSqlQuery &order = prepared.run(
            QStringLiteral("SELECT OrderBillSubId, Quantity, ConsignQuantity, TaxUnitPrice, UnitPrice, TaxRate, "
                           "ConsultCost, WareCode, MName, Model, SaleUnitName, Remarksub, pinpai, fengzhuang, baozhuang, "
                           "batch, miaoshu, RoHS, jiaohuotiaojian, CusPN FROM Xs_V_OrderBill WHERE OrderCode = ? "
                           "ORDER BY OrderBillMainId, OrderBillSubId"),
            {kOrderCode});
        // Columns by position, found once: a lookup by name copies the record.
        const QSqlRecord columns = order.record();
        const int sub = columns.indexOf(QStringLiteral("OrderBillSubId")), ware = columns.indexOf(QStringLiteral("WareCode")),
                  quantity = columns.indexOf(QStringLiteral("Quantity")),
                  taxPrice = columns.indexOf(QStringLiteral("TaxUnitPrice")),
                  taxRate = columns.indexOf(QStringLiteral("TaxRate")), price = columns.indexOf(QStringLiteral("UnitPrice")),
                  batch = columns.indexOf(QStringLiteral("batch"));
        long long sink = 0;
        while (order.next()) {
            for (int i = 0; i < columns.count(); ++i)
                sink += order.value(i).isValid();
            lines.push_back({order.value(sub).toLongLong(), order.value(ware).toString(), order.value(quantity),
                             order.value(taxPrice), order.value(taxRate), order.value(price), order.value(batch)});
        }
        benchmark::DoNotOptimize(sink);
        // The materials checked.
        QStringList marks;
        QVariantList wares;
        for (const Line &l : lines) {
            marks << QStringLiteral("?");
            wares << l.ware;
        }
        bench::readEveryValue(prepared.run(
            QStringLiteral("SELECT MNumber, isfew FROM Xs_V_material WHERE MNumber IN (") + marks.join(u',') + u')', wares));
        // The number's counter moved by its letter's rules (the settings
        // known: prefix, letter, digits) and the id family's counters moved,
        // both read back.
        const QString pos = pg ? QStringLiteral("ascii(Gy_Maxnum.XuLie)") : QStringLiteral("unicode(Gy_Maxnum.XuLie)");
        const QString rolls = QStringLiteral("Gy_Maxnum.NowNumber >= 99 AND %1 < 90").arg(pos);
        QSqlQuery &counter = prepared.run(
            QStringLiteral("INSERT INTO Gy_Maxnum (BillCode, KjYear, Period, WhCode, NowNumber, XuLie) "
                           "VALUES ('1402', ?, ?, '', 2, 'A') ON CONFLICT (BillCode, KjYear, Period, WhCode) DO UPDATE "
                           "SET NowNumber = CASE WHEN %1 THEN 1 ELSE Gy_Maxnum.NowNumber + 1 END, "
                           "XuLie = CASE WHEN %1 THEN %2(%3 + 1) ELSE Gy_Maxnum.XuLie END RETURNING NowNumber, XuLie")
                .arg(rolls, pg ? QStringLiteral("chr") : QStringLiteral("char"), pos),
            {QDate::currentDate().year(), QDate::currentDate().month()});
        if (!counter.next())
            throw std::runtime_error("the bare side took no number");
        const QString number = QStringLiteral("FHD%1%2").arg(counter.value(1).toString()).arg(counter.value(0).toInt() - 1, 4, 10, QLatin1Char('0'));
        while (counter.next()) {
        }
        QSqlQuery &ids = prepared.run(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = (SELECT MAX(f.IDNow) FROM Gy_BillNumber f "
                                                     "WHERE f.BillType = Gy_BillNumber.BillType) + 1 WHERE BillType = "
                                                     "(SELECT t.BillType FROM Gy_BillNumber t WHERE t.BillCode = '1402') "
                                                     "RETURNING IDNow"),
                                      {});
        if (!ids.next())
            throw std::runtime_error("the bare side took no id");
        id = ids.value(0).toLongLong() - 1;
        while (ids.next()) {
        }
        prepared.run(QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, "
                                "period, BillType, PreFlag, ConsignFlag, kdflag, OrderBillMainID, OrderCode, cusCode, "
                                "consignAddress, fetchperson, exchrate, ConVertFlag, maker, makedate, Checker, remark, "
                                "BillTo, ShipTo, KehuDD, ShouLiaoRen, returnsource) "
                                "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, '', '', 0, 0, ?, ?, '', '', '', '', '', '', ?)"),
             {id, number, date, 2026, 12, kOrderId, kOrderCode, QStringLiteral("C001"), QStringLiteral("张经理"), date, id});
        // The lines as the save takes them from the window (filled from the
        // order, and the user may have changed any of them): each line's own
        // cells bound, typed as their columns, the delivery's id and number
        // once a statement, the amounts as the store works them out (no
        // currency chosen: the standard-currency columns are the amounts),
        // a couple of thousand values to a statement.
        const ly::Dialect &d = c.dialect();
        const QString num = d.castDecimal(QStringLiteral("?"));
        const QString row = QStringLiteral("(CAST(? AS INTEGER), ?, %1, %1, %1, %1, ?, %1, %1, %1)").arg(num);
        QVariantList typed;
        typed.reserve(qsizetype(lines.size()) * 10);
        for (const Line &l : lines)
            typed << l.sub << l.ware << l.q << l.taxPrice << l.taxRate << l.price << l.batch << 170 << 1170 << 1000;
        if (prepared.writeRows(QStringLiteral("WITH v (sub, ware, q, tp, tr, p, batch, tax, whole, money) AS (VALUES "),
                               row, 10, typed,
                               QStringLiteral(") INSERT INTO Xs_ConsignBillSub (ConsignBillSubID, ConsignBillMainID, "
                                              "OrderBillSubId, ConsignCode, wareCode, quantity, EmergeQuantity, "
                                              "Recquantity, taxUnitPrice, taxMoney, wholeMoney, consignMoney, remark, "
                                              "taxrate, losecause, unitPrice, consultcost, CapitalTaxUnitPrice, "
                                              "capitalUnitPrice, capitalTax, capitalWhole, capitalMoney, capitalDiscount, "
                                              "pinpai, fengzhuang, baozhuang, batch, miaoshu, RoHS, jiaohuotiaojian, "
                                              "CusPN, ConsignDate) SELECT v.sub, ?, v.sub, ?, v.ware, v.q, 0, v.q, v.tp, "
                                              "v.tax, v.whole, v.money, '', v.tr, '', v.p, 0, v.tp, v.p, v.tax, v.whole, "
                                              "v.money, 0, '', '', '', v.batch, '', '', '', '', ? FROM v"),
                               {id, number, date}) != qsizetype(lines.size()))
            throw std::runtime_error("the bare side did not write every line");
    });
    // The audit, a transaction of its own as the store's: its right and the
    // log row; the auditor stamped by an update conditional on the state and
    // on the delivery's period there and open (the update locks the
    // delivery's row and, on PostgreSQL, its sub-select share-locks the
    // period's row, as the audit's guard re-checks it).
    const double audit = bench::timedTransaction(c.rawDatabase(), [&] {
        if (!bench::bareRightAndLog(prepared, c, ly::kRightDeliveryCheck, QStringLiteral("001")))
            throw std::runtime_error("the bare side was refused the right");
        if (prepared.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? WHERE ConsignBillMainID = ? "
                                        "AND Checker = '' AND %1")
                             .arg(bench::bareOpenPeriod(c, QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("kjyear"),
                                                        QStringLiteral("period"), QStringLiteral("xsjzbz"))),
                         {QStringLiteral("张经理"), id})
                .numRowsAffected() != 1)
            throw std::runtime_error("the bare side audited no delivery");
        // The lines posted to their order lines in one relative update (which
        // locks them): on PostgreSQL from the values the round wrote (an
        // update through a grouped read of the new lines is planned far
        // slower there), on SQLite through the stored lines.
        if (pg) {
            QVariantList deltas;
            for (const Line &l : lines)
                deltas << l.sub << l.q << QStringLiteral("1170") << QStringLiteral("1170");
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
    rows = leftRows(c, before);
    return save + audit;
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
                throw std::runtime_error(std::string("delivery ") + action + " on " + engine +
                                         " failed: " + o.message.toStdString());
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
    bool failed = false;
    auto storeRound = [&](QString &rows) {
        reset(c);
        bench::settle(c);
        const Counters before = counters(c);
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
        rows = leftRows(c, before);
        return sec;
    };
    auto bare = [&](QString &rows) { return bareRound(c, prepared, rows); };
    for (auto _ : state)
        bench::keepPair(deliveryTimes(), "delivery fill-save-audit300", "store", "bare", engine.c_str(),
                        bench::takePairsSameRows(storeRound, bare, "rows"));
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
