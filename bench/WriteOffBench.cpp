// The write-off window for a customer with 5,000 open credit-sale lines and
// 300 open receipts: fill both sides, choose 1,000 lines and 20 receipts that
// balance and post, against the bare Qt SQL loops that run the same two fill
// queries into plain vectors and the same writes (1,020 write-off rows, 1,000
// line updates, 20 receipt updates) in one transaction. Each round runs
// inside an outer transaction that is rolled back, so every round finds the
// same open lines and receipts.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "sales/WriteOff.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

constexpr int kDeliveries = 50;
constexpr int kLinesEach = 100; // 5,000 lines of 100 each
constexpr int kReceipts = 300;  // of 5,000 each
constexpr int kChosenLines = 1000;
constexpr int kChosenReceipts = 20;
const QDate kDate(2026, 12, 17);

const QString kGoodsQuery = QStringLiteral(
    "SELECT ConsignBillMainID, ConsignBillSubID, makedate, ConsignCode, Whname, wareCode, capitalWhole, CapReturnMoney "
    "FROM Xs_V_ConsignBill WHERE (BillType = 1 OR ConsignFlag = 1 AND (kdflag = 0 OR ReceiveFlag = 1)) "
    "AND Checker <> '' AND settleallflag = 0 AND cusCode = ? ORDER BY makedate, ConsignBillMainID, ConsignBillSubID");
const QString kReceiptQuery = QStringLiteral(
    "SELECT ReturnMoneyID, makerdate, ReturnMoneyCode, CapitalReturnMoney, CapitalRemainMoney FROM Xs_V_ReturnMoney "
    "WHERE Checker <> '' AND CapitalRemainMoney <> 0 AND cusCode = ? ORDER BY makerdate, ReturnMoneyID");

bench::Times &writeOffTimes()
{
    static bench::Times times;
    return times;
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    ly::ensureAccountingCalendar(c, 2026);
    ly::ensureStandardCurrency(c);
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("客户")}});
    c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M0001")},
                                                {QStringLiteral("MName"), QStringLiteral("PART")},
                                                {QStringLiteral("issale"), 1}});
    ly::Transaction t(c);
    for (int d = 1; d <= kDeliveries; ++d) {
        c.insertRow(QStringLiteral("Xs_ConsignBillMain"),
                    {{QStringLiteral("ConsignBillMainID"), d}, {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(d)},
                     {QStringLiteral("ConsignDate"), kDate}, {QStringLiteral("makedate"), kDate},
                     {QStringLiteral("cusCode"), QStringLiteral("C001")}, {QStringLiteral("ConsignFlag"), 1},
                     {QStringLiteral("exchrate"), 1}, {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        for (int l = 1; l <= kLinesEach; ++l)
            c.insertRow(QStringLiteral("Xs_ConsignBillSub"),
                        {{QStringLiteral("ConsignBillMainID"), d}, {QStringLiteral("ConsignBillSubID"), l},
                         {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(d)},
                         {QStringLiteral("wareCode"), QStringLiteral("M0001")}, {QStringLiteral("quantity"), 10},
                         {QStringLiteral("capitalWhole"), 100}});
    }
    for (int r = 1; r <= kReceipts; ++r)
        c.insertRow(QStringLiteral("Xs_ReturnMoney"),
                    {{QStringLiteral("ReturnMoneyID"), r}, {QStringLiteral("ReturnMoneyCode"), QStringLiteral("HK%1").arg(r)},
                     {QStringLiteral("ReturnDate"), kDate}, {QStringLiteral("makerdate"), kDate},
                     {QStringLiteral("cusCode"), QStringLiteral("C001")}, {QStringLiteral("ReturnMoney"), 5000},
                     {QStringLiteral("CapitalReturnMoney"), 5000}, {QStringLiteral("CapitalRemainMoney"), 5000},
                     {QStringLiteral("Checker"), QStringLiteral("张经理")}});
    t.commit();
    c.execute(QStringLiteral("ANALYZE"));
    c.query(kGoodsQuery, {QStringLiteral("C001")});
}

bench::BenchAccountSets &writeOffSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("writeoffbench"), "write-off", fill);
    return sets;
}

void printWriteOffRatios()
{
    bench::printRatio(writeOffTimes(), "writeoff post1000", "window", "bare", 3);
    std::fflush(stdout);
    writeOffSets().close();
}

struct PlainLine {
    long long id, sub;
    QString code, ware;
    double whole, returned;
};
struct PlainReceipt {
    long long id;
    QString code;
    double remain;
};

void BM_WriteOffBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = writeOffSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    QSqlDatabase db = c->rawDatabase();
    bench::RoundTimer timer;
    QSqlQuery goods = bench::bareQuery(db), paid = bench::bareQuery(db), insert = bench::bareQuery(db),
              line = bench::bareQuery(db), receipt = bench::bareQuery(db);
    goods.prepare(kGoodsQuery);
    paid.prepare(kReceiptQuery);
    insert.prepare(QStringLiteral("INSERT INTO Xs_MoneyWare (MoneyWareID, MoneyWareCode, kjyear, period, billtype, billid, "
                                  "ConsignBillSubID, MoneyWareSubId, billcode, cuscode, warecode, CapitalUsedMoney, verifier, "
                                  "verifierdate) VALUES (?, 'HX1', 2026, 12, ?, ?, ?, ?, ?, 'C001', ?, ?, '张经理', ?)"));
    line.prepare(QStringLiteral("UPDATE Xs_ConsignBillSub SET CapReturnMoney = CapReturnMoney + ?, ReturnMoney = ReturnMoney + ?, "
                                "settleallflag = 1 WHERE ConsignBillMainID = ? AND ConsignBillSubID = ?"));
    receipt.prepare(QStringLiteral("UPDATE Xs_ReturnMoney SET CapitalRemainMoney = CapitalRemainMoney - ? WHERE ReturnMoneyID = ?"));
    const QString date = kDate.toString(Qt::ISODate);
    for (auto _ : state) {
        c->beginTrans();
        timer.start();
        goods.bindValue(0, QStringLiteral("C001"));
        goods.exec();
        std::vector<PlainLine> lines;
        while (goods.next())
            lines.push_back({goods.value(0).toLongLong(), goods.value(1).toLongLong(), goods.value(3).toString(),
                             goods.value(5).toString(), goods.value(6).toDouble(), goods.value(7).toDouble()});
        paid.bindValue(0, QStringLiteral("C001"));
        paid.exec();
        std::vector<PlainReceipt> receipts;
        while (paid.next())
            receipts.push_back({paid.value(0).toLongLong(), paid.value(2).toString(), paid.value(4).toDouble()});
        long long id = 1000000;
        bool failed = false;
        c->beginTrans();
        for (int i = 0; i < kChosenLines; ++i) {
            const PlainLine &l = lines[std::size_t(i)];
            const double open = l.whole - l.returned;
            for (const QVariant &v : {QVariant(++id), QVariant(1), QVariant(l.id), QVariant(l.sub), QVariant(i + 1),
                                      QVariant(l.code), QVariant(l.ware), QVariant(open), QVariant(date)})
                insert.addBindValue(v);
            if (!insert.exec()) {
                failed = true;
                break;
            }
            line.addBindValue(open);
            line.addBindValue(open);
            line.addBindValue(l.id);
            line.addBindValue(l.sub);
            line.exec();
        }
        for (int i = 0; i < kChosenReceipts; ++i) {
            const PlainReceipt &r = receipts[std::size_t(i)];
            for (const QVariant &v : {QVariant(++id), QVariant(0), QVariant(r.id), QVariant(0), QVariant(i + 1),
                                      QVariant(r.code), QVariant(QStringLiteral("")), QVariant(r.remain), QVariant(date)})
                insert.addBindValue(v);
            insert.exec();
            receipt.addBindValue(r.remain);
            receipt.addBindValue(r.id);
            receipt.exec();
        }
        if (failed) {
            c->rollbackTrans();
            c->rollbackTrans();
            state.SkipWithError(insert.lastError().text().toStdString().c_str());
            break;
        }
        c->commitTrans();
        timer.stop();
        c->rollbackTrans();
        if (lines.size() != std::size_t(kDeliveries * kLinesEach) || receipts.size() != std::size_t(kReceipts)) {
            state.SkipWithError("unexpected row count");
            break;
        }
    }
    timer.keep(writeOffTimes(), name, state);
}

void BM_WriteOff(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = writeOffSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        c->beginTrans();
        timer.start();
        ly::WriteOffSide goods(true), paid(false);
        goods.rows = ly::openGoodsLines(*c, QStringLiteral("C001"));
        paid.rows = ly::openReceipts(*c, QStringLiteral("C001"));
        for (int i = 0; i < kChosenLines && i < goods.rows.size(); ++i)
            goods.toggle(i);
        for (int i = 0; i < kChosenReceipts && i < paid.rows.size(); ++i)
            paid.toggle(i);
        const ly::BillOutcome o = ly::WriteOffPosting(*c, {QStringLiteral("张经理"), kDate, 2026, 12, 2})
                                      .post(QStringLiteral("C001"), goods, paid);
        timer.stop();
        c->rollbackTrans();
        if (!o || goods.rows.size() != kDeliveries * kLinesEach) {
            state.SkipWithError(o.message.toStdString().c_str());
            break;
        }
    }
    timer.keep(writeOffTimes(), name, state);
}

struct WriteOffRegistrar {
    WriteOffRegistrar()
    {
        qAddPostRoutine(printWriteOffRatios);
        bench::registerRatioPair("writeoff post1000", "bare", BM_WriteOffBare, "window", BM_WriteOff);
    }
};

const WriteOffRegistrar writeOffRegistrar;

} // namespace
