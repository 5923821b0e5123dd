// A delivery of 300 lines filled from an audited order, saved and audited
// through the delivery store, against the fewest set-based statements that
// leave the same rows, in one transaction: the order read through its view,
// the materials checked, the header and every line written (the lines in one
// insert with every column the store writes), the auditor stamped and the
// stored lines posted to their order lines in one update under the order's
// lock. The statements each store action sends at 10 and 300 lines are
// printed too. Each round's delivery is removed and the order's totals
// reset outside the measured part.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "sales/DeliveryStore.h"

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
    t.commit();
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

// Statements prepared on first use and run again every round, as the store's
// connection keeps its statements.
class PreparedSet {
public:
    explicit PreparedSet(QSqlDatabase db) : db_(std::move(db)) {}
    QSqlQuery &run(const QString &sql, const QVariantList &args)
    {
        auto it = queries_.find(sql);
        if (it == queries_.end()) {
            it = queries_.emplace(sql, bench::bareQuery(db_)).first;
            if (!it->second.prepare(sql))
                throw std::runtime_error(it->second.lastError().text().toStdString());
        }
        QSqlQuery &q = it->second;
        for (int i = 0; i < args.size(); ++i)
            q.bindValue(i, args.at(i));
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
        return q;
    }

private:
    QSqlDatabase db_;
    std::map<QString, QSqlQuery> queries_;
};

constexpr int kLineWidth = 31;
constexpr int kRowsPerInsert = 2000 / kLineWidth;

QString lineInsert(int rows)
{
    QStringList tuples;
    for (int i = 0; i < rows; ++i)
        tuples << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillSubID, ConsignBillMainID, OrderBillSubId, "
                          "ConsignCode, wareCode, quantity, EmergeQuantity, Recquantity, taxUnitPrice, taxMoney, "
                          "wholeMoney, consignMoney, remark, taxrate, losecause, unitPrice, consultcost, "
                          "CapitalTaxUnitPrice, capitalUnitPrice, capitalTax, capitalWhole, capitalMoney, "
                          "capitalDiscount, pinpai, fengzhuang, baozhuang, batch, miaoshu, RoHS, jiaohuotiaojian, "
                          "CusPN) VALUES ") +
           tuples.join(QStringLiteral(", "));
}

void BM_DeliveryBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = deliverySets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const QSqlDatabase db = c->rawDatabase();
    bench::RoundTimer timer;
    long long id = 1000;
    PreparedSet prepared(db);
    for (auto _ : state) {
        reset(*c);
        ++id;
        timer.start();
        QSqlDatabase(db).transaction();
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
        // The lines in multi-row inserts of as many rows as the engines bind
        // quickly, prepared once.
        const QString empty = QStringLiteral(""); // not NULL
        QVariantList values;
        int n = 0;
        for (const Line &l : lines)
            values << ++n << id << l.sub << QStringLiteral("FHD%1").arg(id) << l.ware << l.q << 0 << l.q << l.p
                   << QStringLiteral("170") << QStringLiteral("1170") << QStringLiteral("1000") << empty << l.r
                   << empty << l.u << 0 << QStringLiteral("81.9") << QStringLiteral("70") << QStringLiteral("1190")
                   << QStringLiteral("8190") << QStringLiteral("7000") << 0 << empty << empty << empty
                   << QStringLiteral("2401") << empty << empty << empty << empty;
        for (qsizetype from = 0; from < qsizetype(lines.size()); from += kRowsPerInsert) {
            const qsizetype rows = std::min<qsizetype>(kRowsPerInsert, qsizetype(lines.size()) - from);
            prepared.run(lineInsert(int(rows)), values.mid(from * kLineWidth, rows * kLineWidth));
        }
        prepared.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? WHERE ConsignBillMainID = ? AND Checker = ''"),
             {QStringLiteral("张经理"), id});
        bench::readEveryValue(prepared.run(QStringLiteral("SELECT OrderBillMainId, Checker, Closer FROM XS_OrderBillMain "
                                                          "WHERE OrderBillMainId = ?") +
                                               c->dialect().forUpdate(),
                                           {kOrderId}));
        // The stored lines posted to their order lines in one update.
        prepared.run(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignQuantity = ConsignQuantity + s.q, "
                                "ConsignMoney = ConsignMoney + s.m, CapConsignMoney = CapConsignMoney + s.cm "
                                "FROM (SELECT OrderBillSubId AS sub, wareCode AS ware, SUM(quantity) AS q, "
                                "SUM(wholeMoney) AS m, SUM(capitalWhole) AS cm FROM Xs_ConsignBillSub "
                                "WHERE ConsignBillMainID = ? GROUP BY OrderBillSubId, wareCode) s "
                                "WHERE XS_OrderBillSub.OrderBillMainId = ? AND XS_OrderBillSub.OrderBillSubId = s.sub "
                                "AND XS_OrderBillSub.WareCode = s.ware"),
             {id, kOrderId});
        QSqlDatabase(db).commit();
        timer.stop();
    }
    timer.keep(deliveryTimes(), name, state);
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

void BM_DeliveryStore(benchmark::State &state, ly::Engine e, std::string name)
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
    bench::RoundTimer timer;
    for (auto _ : state) {
        reset(c);
        timer.start();
        ly::DeliveryDraft d;
        d.header.setField(ly::DlvDate, kDate.toString(u"yyyy-MM-dd"));
        d.header.setField(ly::DlvMaker, ctx.operatorName);
        store.fillFromOrder(kOrderCode, d);
        const ly::BillOutcome saved = store.save(d, ly::DeliverySaveMode::New, {});
        const ly::BillOutcome audited = store.audit(d.id);
        timer.stop();
        if (!saved || !audited || d.lines.size() != kLines) {
            state.SkipWithError((saved.message + audited.message).toStdString().c_str());
            break;
        }
    }
    timer.keep(deliveryTimes(), name, state);
    countStatements(c, store, ctx, e == ly::Engine::SQLite ? "sqlite" : "postgresql");
}

struct DeliveryRegistrar {
    DeliveryRegistrar()
    {
        qAddPostRoutine(printDeliveryRatios);
        bench::registerRatioPair("delivery fill-save-audit300", "bare", BM_DeliveryBare, "store", BM_DeliveryStore);
    }
};

const DeliveryRegistrar deliveryRegistrar;

} // namespace
