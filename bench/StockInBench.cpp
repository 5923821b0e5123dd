// An edited purchase receipt of 200 batch lines saved again (200 reversals
// and 200 postings: stock, NowStorage, batch register) through the receipt
// store, in an account set holding 50,000 stock rows, against the same
// relative updates and inserts as prepared statements in one transaction.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/StockInStore.h"
#include "warehouse/StockProcedures.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 200;
constexpr int kMaterials = 500;
constexpr int kBatchesPerMaterial = 100; // 50,000 stock rows
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
const QString kBatch = QStringLiteral("R2612");

bench::Times &stockInTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n) { return bench::stockMaterial(n); }

ly::StockInStore storeOf(ly::Connection &c) { return ly::StockInStore(c, bench::stockOperator()); }

ly::StockInDraft receiptDraft()
{
    ly::StockInDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    for (int n = 1; n <= kLines; ++n) {
        ly::StockInLine l;
        l.material = material(n);
        l.batch = kBatch;
        l.quantity = ly::Decimal(25);
        l.quantityDue = l.quantity;
        l.price = ly::Decimal(2);
        l.money = ly::Decimal(50);
        d.lines.append(l);
    }
    return d;
}

long long &receiptId()
{
    static long long id = 0;
    return id;
}

// 500 materials with 100 batches each in stock, then the receipt saved once.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    bench::startStockAccountSet(c, QStringLiteral("原料库"));
    {
        ly::Transaction t(c);
        for (int n = 1; n <= kMaterials; ++n)
            c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                        {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                        {QStringLiteral("ispcgl"), 1},
                                                        {QStringLiteral("ispurchase"), 1}});
        for (int n = 1; n <= kMaterials; ++n)
            for (int b = 1; b <= kBatchesPerMaterial; ++b)
                c.execute(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) "
                                         "VALUES (?, '', ?, ?, 10)"),
                          {kWarehouse, material(n), QStringLiteral("D%1").arg(b)});
        t.commit();
    }
    ly::StockInDraft d = receiptDraft();
    const ly::BillOutcome o = storeOf(c).save(d);
    if (!o)
        throw std::runtime_error(o.message.toStdString());
    receiptId() = d.id;
}

bench::BenchAccountSets &stockInSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockinbench"), "receipt", fill);
    return sets;
}

void printStockInRatios()
{
    bench::printRatio(stockInTimes(), "receipt resave200 in 50000", "store", "bare", 2);
    std::fflush(stdout);
    stockInSets().close();
}

using bench::Prepared;

void BM_StockInBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = stockInSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    QSqlDatabase db = c->rawDatabase();
    const long long id = receiptId();
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        db.transaction();
        {
            Prepared(db, QStringLiteral("SELECT WhCode, KFChecker, CheckFlag, ChalkitupMan, RowVer FROM Gy_InOutMain "
                                        "WHERE InOutMainID = ?") +
                             c->dialect().forUpdate())
                .run({id})
                .next();
            bench::bareRows(db, QStringLiteral("SELECT InOutSubID, MNumber, MArea, BatchNum, FactReceiptQuan, "
                                               "AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID") +
                                    c->dialect().forUpdate(),
                            {id});
            Prepared stock(db, QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = EndQuan + ? WHERE WhCode = ? AND MArea = '' "
                                              "AND MNumber = ? AND BatchNum = ? AND EndQuan + ? >= 0"));
            Prepared total(db, QStringLiteral("UPDATE gy_material SET NowStorage = NowStorage + ? WHERE MNumber = ?"));
            Prepared insertLine(db, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, "
                                                   "BatchNum, Price, EMoney, FactReceiptQuan, QuanReceipt, pinpai, "
                                                   "fengzhuang, baozhuang, ReceiptSubID) "
                                                   "VALUES (?, ?, ?, NULL, ?, 2, 50, 25, 25, '', '', '', 0)"));
            Prepared insertBatch(db, QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, "
                                                    "BatchNum) VALUES (?, ?, ?, ?, ?)"));
            Prepared(db, QStringLiteral("DELETE FROM KF_Batch WHERE FatherTableNum = ? AND isqc <> 0")).run({id});
            for (int n = 1; n <= kLines; ++n) {
                stock.run({-25, kWarehouse, material(n), kBatch, -25});
                total.run({-25, material(n)});
            }
            Prepared(db, QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?")).run({id});
            Prepared(db, QStringLiteral("UPDATE Gy_InOutMain SET BillDate = ?, Maker = '张仓管', RowVer = RowVer + 1 "
                                        "WHERE InOutMainID = ?"))
                .run({kDate.toString(u"yyyy-MM-dd"), id});
            for (int n = 1; n <= kLines; ++n) {
                insertLine.run({id, n, material(n), kBatch});
                stock.run({25, kWarehouse, material(n), kBatch, 25});
                total.run({25, material(n)});
                insertBatch.run({id, n, kWarehouse, material(n), kBatch});
            }
        }
        db.commit();
        timer.stop();
    }
    timer.keep(stockInTimes(), name, state);
}

void BM_StockInStore(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Session *s = stockInSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::StockInStore store = storeOf(c);
    bench::RoundTimer timer;
    for (auto _ : state) {
        std::optional<ly::StockInDraft> d = store.load(receiptId());
        if (!d) {
            state.SkipWithError("the receipt is gone");
            break;
        }
        timer.start();
        const ly::BillOutcome saved = store.save(*d);
        timer.stop();
        if (!saved) {
            state.SkipWithError(saved.message.toStdString().c_str());
            break;
        }
    }
    timer.keep(stockInTimes(), name, state);
}

struct StockInRegistrar {
    StockInRegistrar()
    {
        qAddPostRoutine(printStockInRatios);
        bench::registerRatioPair("receipt resave200 in 50000", "bare", BM_StockInBare, "store", BM_StockInStore);
    }
};

const StockInRegistrar stockInRegistrar;

} // namespace
