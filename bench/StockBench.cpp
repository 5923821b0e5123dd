// A sales issue of 300 batch-managed lines, each taken from three receipt
// lines of its batch: saved, saved again unchanged and deleted through the
// sales issue store, against the same statements as a bare Qt SQL loop in
// one transaction per action (the line checks, the header and lines written,
// and per line the stock row made sure of, locked and changed, the
// material's total, the batch's sources read, locked and moved). Second, the
// incremental posting of that issue (its save) against one rebuild of the
// stock on hand over 20,000 stored document lines.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/SellOutStore.h"
#include "warehouse/StockPosting.h"
#include "warehouse/StockProcedures.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr int kSourcesPerLine = 3;
constexpr int kStoredLines = 20000;
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
const QString kBatch = QStringLiteral("B2612");

bench::Times &stockTimes()
{
    static bench::Times times;
    return times;
}

QString material(int n) { return bench::stockMaterial(n); }

// Receipts of 10 of every material into the batch (three of them: the issue's
// sources), then receipts up to 20,000 stored lines, each of its own batch
// (date code) as reels arrive, posted as the receipts post.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    for (int n = 1; n <= kLines; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1},
                                                    {QStringLiteral("issale"), 1}});
    ly::StockPosting receipts(c, ly::PostingRule{ly::StockFlow::Receipt, {}});
    const int documents = kStoredLines / kLines + 1;
    for (int d = 1; d <= documents; ++d) {
        const long long id = 100000 + d;
        const QString batch = d <= kSourcesPerLine ? kBatch : QStringLiteral("D%1").arg(d);
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                     {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                     {QStringLiteral("BillNum"), QStringLiteral("R%1").arg(id)},
                                                     {QStringLiteral("BillDate"), kDate},
                                                     {QStringLiteral("InOutFlag"), 1},
                                                     {QStringLiteral("WhCode"), kWarehouse}});
        QVector<ly::StockLine> lines;
        for (int n = 1; n <= kLines; ++n) {
            c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), id},
                                                        {QStringLiteral("InOutSubID"), n},
                                                        {QStringLiteral("MNumber"), material(n)},
                                                        {QStringLiteral("BatchNum"), batch},
                                                        {QStringLiteral("FactReceiptQuan"), 10}});
            lines.append(ly::StockLine{n, material(n), QString(), batch, ly::Decimal(10), 0});
        }
        receipts.post(id, kWarehouse, 0, lines);
    }
    t.commit();
}

bench::BenchAccountSets &stockSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockbench"), "stock", fill);
    return sets;
}

void printStockRatios()
{
    bench::printRatio(stockTimes(), "stock save-resave-delete300", "store", "bare", 3);
    bench::printRatio(stockTimes(), "stock post300 rebuild20000", "post", "rebuild", 0.5);
    std::fflush(stdout);
    stockSets().close();
}

ly::SellOutDraft issueDraft()
{
    ly::SellOutDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    for (int n = 1; n <= kLines; ++n) {
        ly::SellOutLine l;
        l.material = material(n);
        l.batch = kBatch;
        l.quantity = ly::Decimal(25); // 10 + 10 + 5 from the three sources
        l.quantityDue = l.quantity;
        l.price = ly::Decimal(2);
        l.money = ly::Decimal(50);
        d.lines.append(l);
    }
    return d;
}

ly::SellOutStore storeOf(ly::Connection &c) { return ly::SellOutStore(c, bench::stockOperator()); }

using bench::Prepared;

// The bare loop's statements of one action, prepared once per round.
struct BareIssue {
    BareIssue(const QSqlDatabase &db, const ly::Dialect &d)
        : checkMaterial(db, QStringLiteral("SELECT ispcgl FROM gy_material WHERE MNumber = ?")),
          sources(db, QStringLiteral("SELECT FatherTableNum, SubTableNum, IsQc FROM kf_V_Batch WHERE WhCode = ? "
                                     "AND MNumber = ? AND BatchNum = ? ORDER BY IsQc, FatherTableNum, SubTableNum")),
          lockPlaces(db, QStringLiteral("SELECT MNumber, MArea, BatchNum FROM Kf_NowQuan WHERE WhCode = ? "
                                        "ORDER BY MNumber, MArea, BatchNum") +
                             d.forUpdate()),
          stock(db, QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = EndQuan + ? WHERE WhCode = ? AND MArea = '' "
                                   "AND MNumber = ? AND BatchNum = ? AND EndQuan + ? >= 0")),
          total(db, QStringLiteral("UPDATE gy_material SET NowStorage = NowStorage + ? WHERE MNumber = ?")),
          lockSource(db, QStringLiteral("SELECT FactReceiptQuan, AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? "
                                        "AND InOutSubID = ?") +
                             d.forUpdate()),
          moveSource(db, QStringLiteral("UPDATE Gy_InoutSub SET AddupIssueQuan = AddupIssueQuan + ? "
                                        "WHERE InOutMainID = ? AND InOutSubID = ?")),
          insertLine(db, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                        "Price, IssueMoney, FactIssueQuan, QuanIssue, pinpai, fengzhuang, baozhuang, "
                                        "ConsignBillSubID) VALUES (?, ?, ?, NULL, ?, 2, 50, 25, 25, '', '', '', 0)"))
    {
    }
    // One line's stock, total and batch moved by `q` (an issue: positive).
    void move(int n, int q)
    {
        const QString m = material(n);
        checkMaterial.run({m}).next();
        QSqlQuery &src = sources.run({kWarehouse, m, kBatch});
        std::vector<std::pair<long long, long long>> list;
        while (src.next())
            list.emplace_back(src.value(0).toLongLong(), src.value(1).toLongLong());
        stock.run({-q, kWarehouse, m, kBatch, -q});
        total.run({-q, m});
        int rest = q > 0 ? q : -q;
        for (const auto &[h, l] : list) {
            QSqlQuery &s = lockSource.run({h, l});
            s.next();
            const int room = q > 0 ? s.value(0).toInt() - s.value(1).toInt() : s.value(1).toInt();
            const int take = std::min(room, rest);
            if (take <= 0)
                continue;
            moveSource.run({q > 0 ? take : -take, h, l});
            rest -= take;
        }
    }
    Prepared checkMaterial, sources, lockPlaces, stock, total, lockSource, moveSource, insertLine;
};

void BM_StockBare(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = stockSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    QSqlDatabase db = c->rawDatabase();
    bench::RoundTimer timer;
    const long long id = 1;
    const auto head = [&] {
        return Prepared(db, QStringLiteral("SELECT WhCode, KFChecker, CheckFlag, ChalkitupMan, RowVer FROM Gy_InOutMain "
                                           "WHERE InOutMainID = ?") +
                                c->dialect().forUpdate())
            .run({id})
            .next();
    };
    for (auto _ : state) {
        timer.start();
        // Save.
        db.transaction();
        {
            BareIssue b(db, c->dialect());
            b.lockPlaces.run({kWarehouse});
            Prepared(db, QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, "
                                        "Period, OperType, InOutFlag, RedBlueFlag, WhCode, Maker, KFChecker) "
                                        "VALUES (?, '1205', 'XSC1', ?, 2026, 12, '销售出库', 0, 0, ?, '张仓管', '')"))
                .run({id, kDate.toString(u"yyyy-MM-dd"), kWarehouse});
            for (int n = 1; n <= kLines; ++n) {
                b.insertLine.run({id, n, material(n), kBatch});
                b.move(n, 25);
            }
        }
        db.commit();
        // Save again: the stored lines reversed, rewritten and posted.
        db.transaction();
        {
            BareIssue b(db, c->dialect());
            head();
            b.lockPlaces.run({kWarehouse});
            bench::bareRows(db, QStringLiteral("SELECT InOutSubID, MNumber, MArea, BatchNum, FactIssueQuan "
                                               "FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID"),
                            {id});
            for (int n = 1; n <= kLines; ++n)
                b.move(n, -25);
            Prepared(db, QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?")).run({id});
            Prepared(db, QStringLiteral("UPDATE Gy_InOutMain SET BillDate = ?, Maker = '张仓管', RowVer = RowVer + 1 "
                                        "WHERE InOutMainID = ?"))
                .run({kDate.toString(u"yyyy-MM-dd"), id});
            for (int n = 1; n <= kLines; ++n) {
                b.insertLine.run({id, n, material(n), kBatch});
                b.move(n, 25);
            }
        }
        db.commit();
        // Delete.
        db.transaction();
        {
            BareIssue b(db, c->dialect());
            head();
            b.lockPlaces.run({kWarehouse});
            bench::bareRows(db, QStringLiteral("SELECT InOutSubID, MNumber, MArea, BatchNum, FactIssueQuan "
                                               "FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID"),
                            {id});
            for (int n = 1; n <= kLines; ++n)
                b.move(n, -25);
            Prepared(db, QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?")).run({id});
            Prepared(db, QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?")).run({id});
        }
        db.commit();
        timer.stop();
    }
    timer.keep(stockTimes(), name, state);
}

void BM_StockStore(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Session *s = stockSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::SellOutStore store = storeOf(c);
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        ly::SellOutDraft d = issueDraft();
        const ly::BillOutcome saved = store.save(d);
        const ly::BillOutcome again = saved ? store.save(d) : saved;
        const ly::BillOutcome removed = again ? store.remove(d.id) : again;
        timer.stop();
        if (!removed) {
            state.SkipWithError(removed.message.toStdString().c_str());
            break;
        }
    }
    timer.keep(stockTimes(), name, state);
}

void BM_StockPost(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Session *s = stockSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::SellOutStore store = storeOf(c);
    bench::RoundTimer timer;
    for (auto _ : state) {
        ly::SellOutDraft d = issueDraft();
        timer.start();
        const ly::BillOutcome saved = store.save(d);
        timer.stop();
        if (!saved || !store.remove(d.id)) {
            state.SkipWithError(saved.message.toStdString().c_str());
            break;
        }
    }
    timer.keep(stockTimes(), name, state);
}

void BM_StockRebuild(benchmark::State &state, ly::Engine e, std::string name)
{
    ly::Connection *c = stockSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    bench::RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        ly::Transaction t(*c);
        c->callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        t.commit();
        timer.stop();
    }
    timer.keep(stockTimes(), name, state);
}

struct StockRegistrar {
    StockRegistrar()
    {
        qAddPostRoutine(printStockRatios);
        bench::registerRatioPair("stock save-resave-delete300", "bare", BM_StockBare, "store", BM_StockStore);
        bench::registerRatioPair("stock post300 rebuild20000", "rebuild", BM_StockRebuild, "post", BM_StockPost);
    }
};

const StockRegistrar stockRegistrar;

} // namespace
