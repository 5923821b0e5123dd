#include "settlement/AutoSettlement.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/CostingReceiptStore.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"

#include "db/Connection.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "warehouse/stock-in/StockInStore.h"

#include <future>
#include <latch>
#include <thread>

using ly::Decimal;

// Two workstations at once, each a thread with a connection of its own.
class DbSettlementConcurrency : public SettlementDbTest {
protected:
    template <class A, class B>
    QStringList race(A a, B b)
    {
        const ly::ConnectionParams p = params();
        std::latch start(2);
        const auto on = [&](auto fn) {
            return std::async(std::launch::async, [&, fn] {
                ly::Connection c;
                c.open(p);
                start.arrive_and_wait();
                return fn(c);
            });
        };
        auto x = on(a);
        auto y = on(b);
        QStringList r{x.get(), y.get()};
        r.sort();
        return r;
    }
    long long receiptLinesLinkedTwice()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM (SELECT InOutMainId, InOutSubId FROM Kf_BalanceRelation "
                                    "WHERE InOutMainId <> 0 GROUP BY InOutMainId, InOutSubId HAVING COUNT(*) > 1) t"));
    }
    ly::HandSettlement oneLine(long long inv, long long rec) const
    {
        ly::HandSettlement s;
        s.type = QStringLiteral("2");
        s.allocation = ly::ChargeAllocation::ByQuantity;
        s.goods = {{inv, 1, QStringLiteral("P001"), Decimal(5), {}, {}, {}}};
        s.receipts = {{{rec, 1}, QStringLiteral("P001"), Decimal(5)}};
        return s;
    }
};

TEST_F(DbSettlementConcurrency, TwoAutomaticRunsAtOnceSettleEachLineOnce)
{
    for (int i = 0; i < 4; ++i) {
        receipt({{QStringLiteral("P001"), "5", "2", "10"}});
        invoice({{QStringLiteral("P001"), "0.005", "12"}});
    }
    const auto runOn = [this](ly::Connection &c) {
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, context()).run({});
        return r.outcome.message + QString::number(r.settledInvoices);
    };
    const QStringList r = race(runOn, runOn);
    // The second waits for the first and then finds nothing open.
    EXPECT_EQ(r, (QStringList{QStringLiteral("没有可以结算的入库单数据!0"), QStringLiteral("自动结算完成!4")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 4);
    EXPECT_EQ(receiptLinesLinkedTwice(), 0);
}

TEST_F(DbSettlementConcurrency, TwoHandSettlesOfOneLine)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long a = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const long long b = invoice({{QStringLiteral("P001"), "0.005", "13"}});
    const QStringList r = race([&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(a, rec)).message; },
                               [&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(b, rec)).message; });
    EXPECT_EQ(r, (QStringList{QStringLiteral("发票或入库单有变化，结算失败!"), QStringLiteral("结算完成!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 1);
    EXPECT_EQ(receiptLinesLinkedTwice(), 0);
}

// A receipt's unaudit, as the receipt's own store makes it: lock the header,
// refuse a settled line, clear the auditor. Either the settlement or the
// unaudit wins, never both.
TEST_F(DbSettlementConcurrency, SettleRacingAReceiptUnaudit)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const QStringList r = race(
        [&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(inv, rec)).message; },
        [&](ly::Connection &c) {
            ly::Transaction t(c);
            c.query(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?") + c.dialect().forUpdate(), {rec});
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {rec}).toLongLong() != 0)
                return QStringLiteral("refused");
            c.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE InOutMainID = ?"), {rec});
            t.commit();
            return QStringLiteral("unaudited");
        });
    const bool settled = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {rec}) == 1;
    const bool audited = count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND KFChecker <> ''"),
                               {rec}) == 1;
    if (settled)
        EXPECT_EQ(r, (QStringList{QStringLiteral("refused"), QStringLiteral("结算完成!")}));
    else
        EXPECT_EQ(r, (QStringList{QStringLiteral("unaudited"), QStringLiteral("发票或入库单有变化，结算失败!")}));
    EXPECT_NE(settled, !audited);
}

// Deleting a bill while its costing receipt is audited: the deletion
// either removes the receipt before the audit finds it, or is refused.
TEST_F(DbSettlementConcurrency, DeleteRacingACostingReceiptAudit)
{
    setCostedReceipts(true);
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    ly::HandSettlementStore store(conn(), context());
    ASSERT_TRUE(store.settle(oneLine(inv, rec)));
    const long long bill = store.bills().first();
    const long long costed = count(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BanlanceId = ?"), {bill});
    ly::CostingReceiptActions receipts(conn(), context());
    EXPECT_EQ(receipts.remove(costed).message, QStringLiteral("该单据由结算单生成,不能修改或删除!"));
    ASSERT_TRUE(receipts.unaudit(costed));
    const QStringList r =
        race([&](ly::Connection &c) { return ly::SettlementBillActions(c, context()).remove(bill).message + QStringLiteral("del"); },
             [&](ly::Connection &c) { return ly::CostingReceiptActions(c, context()).audit(costed).message + QStringLiteral("aud"); });
    const bool gone = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain WHERE BalanceMainId = ?"), {bill}) == 0;
    if (gone)
        EXPECT_EQ(r, (QStringList{QStringLiteral("del"), QStringLiteral("该单据已不存在!aud")}));
    else
        EXPECT_EQ(r, (QStringList{QStringLiteral("aud"),
                                  QStringLiteral("与该单据相关联的材料入库单已审核\r或已记账确认,不能删除该结算单!del")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {costed}), gone ? 0 : 1);
}

namespace {

// A third workstation's transaction holding row locks until it commits.
struct Holder {
    std::unique_ptr<ly::Connection> conn;
    std::unique_ptr<ly::Transaction> t;
    void commit()
    {
        t->commit();
        t.reset();
    }
};

} // namespace

// Interleavings of two workstations fixed by a lock a third one holds: on
// PostgreSQL the first action runs until it waits for that lock, the second
// until it waits for the first; the third then lets go. SQLite takes the
// whole database for a transaction, so there the two run one after the other.
class DbSettlementInterleaved : public DbSettlementConcurrency {
protected:
    using Action = std::function<QString(ly::Connection &)>;

    // The number of this account set's sessions waiting for a row lock (a
    // relation's extension lock, which a loaded server also shows, is no
    // step of the interleaving).
    long long waitingSessions(ly::Connection &watcher)
    {
        return watcher
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND wait_event_type = 'Lock' AND wait_event IN ('transactionid', 'tuple')"))
            .toLongLong();
    }
    // Until `n` sessions wait, seen on a few reads in a row: a session that
    // passes through a short wait on its way (a loaded server shows such
    // waits) is not yet a step of the interleaving.
    void awaitWaiting(ly::Connection &watcher, long long n)
    {
        long long seen = 0;
        for (int i = 0, steady = 0; i < 20000 && steady < 5; ++i) {
            seen = waitingSessions(watcher);
            steady = seen == n ? steady + 1 : 0;
            if (steady < 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(seen, n);
    }
    Holder hold(const QString &lockSql, const QVariantList &args)
    {
        Holder h{openSecond(), nullptr};
        h.t = std::make_unique<ly::Transaction>(*h.conn);
        h.conn->query(lockSql + h.conn->dialect().forUpdate(), args);
        return h;
    }
    // Runs `first` and then `second`, as the lock held by `holder` orders
    // them (a holder that holds nothing: one after the other); returns what
    // each told.
    std::pair<QString, QString> interleave(Holder holder, const Action &first, const Action &second)
    {
        const ly::ConnectionParams p = params();
        const auto on = [p](const Action &a) {
            return std::async(std::launch::async, [p, a] {
                ly::Connection c;
                c.open(p);
                return a(c);
            });
        };
        if (!isPostgres() || !holder.t) {
            if (holder.t)
                holder.commit();
            ly::Connection a, b;
            a.open(p);
            b.open(p);
            const QString x = first(a);
            return {x, second(b)};
        }
        const auto watcher = openSecond();
        auto x = on(first);
        awaitWaiting(*watcher, 1);
        auto y = on(second);
        awaitWaiting(*watcher, 2);
        holder.commit();
        const QString a = x.get();
        return {a, y.get()};
    }
    static QString unaudit(ly::Connection &c, long long invoice)
    {
        ly::PurchaseInvoiceContext ictx;
        ictx.operatorCode = QStringLiteral("001");
        ictx.operatorName = QStringLiteral("张经理");
        const ly::BillOutcome o = ly::PurchaseInvoiceActions(c, ictx).unaudit(invoice, QStringLiteral("Cg_pfpinput_check"));
        return o ? QStringLiteral("unaudited") : o.message;
    }
};

// A settlement's save against the unaudit of its invoice, each first: exactly
// one of them wins, never both, by hand and automatically.
TEST_F(DbSettlementInterleaved, SettlementAgainstTheInvoicesUnaudit)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const auto byHand = [&](ly::Connection &c) {
        return ly::HandSettlementStore(c, context()).settle(oneLine(inv, rec)).message;
    };
    const auto automatic = [&](ly::Connection &c) {
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, context()).run({});
        return r.outcome.message + QString::number(r.settledInvoices);
    };
    const auto unauditing = [&](ly::Connection &c) { return unaudit(c, inv); };
    struct Case {
        const char *what;
        Action settle;
        bool settleFirst;
        QString settleTold, unauditTold;
        QString settleToldOnSqlite = {}; // where it differs: SQLite runs the unaudit before the run reads anything
    };
    const QVector<Case> cases{
        {"by hand, settled first", byHand, true, QStringLiteral("结算完成!"), QStringLiteral("该单据已结算,不能弃审!")},
        {"automatic, settled first", automatic, true, QStringLiteral("自动结算完成!1"),
         QStringLiteral("该单据已结算,不能弃审!")},
        {"by hand, unaudited first", byHand, false, QStringLiteral("发票或入库单有变化，结算失败!"),
         QStringLiteral("unaudited")},
        {"automatic, unaudited first", automatic, false, QStringLiteral("自动结算完成!0"), QStringLiteral("unaudited"),
         ly::kNoOpenInvoices + u'0'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The settlement first waits for the receipt; the unaudit first waits
        // for the supplier's balance, which it moves after taking the invoice.
        Holder h = c.settleFirst
                       ? hold(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE InOutMainID = ?"), {rec})
                       : hold(QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE SupplierCode = 'S001'"), {});
        const auto [first, second] = c.settleFirst ? interleave(std::move(h), c.settle, unauditing)
                                                   : interleave(std::move(h), unauditing, c.settle);
        EXPECT_EQ(c.settleFirst ? first : second,
                  !isPostgres() && !c.settleToldOnSqlite.isEmpty() ? c.settleToldOnSqlite : c.settleTold);
        EXPECT_EQ(c.settleFirst ? second : first, c.unauditTold);
        const bool settled = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {inv}) > 0;
        const bool audited =
            count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE InvoiceMainID = ? AND Checker <> ''"), {inv}) == 1;
        EXPECT_EQ(settled, c.settleFirst);
        EXPECT_EQ(audited, c.settleFirst);
        // Back to the start: the bill deleted, the invoice audited again.
        if (const long long bill = count(QStringLiteral("SELECT MAX(BalanceMainId) FROM Kf_BalanceMain")); bill != 0) {
            ASSERT_TRUE(ly::SettlementBillActions(conn(), context()).remove(bill));
        }
        conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = '张经理' WHERE InvoiceMainID = ?"), {inv});
    }
}

// An invoice unaudited while the automatic run waits for it stays unsettled,
// and the receipt line the run had paired it with goes to a later invoice of
// the same line, which the run then locks and reads on its own.
TEST_F(DbSettlementInterleaved, ALineGivenBackGoesToALaterInvoice)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long a = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const long long b = invoice({{QStringLiteral("P001"), "0.005", "13"}});
    Holder h = hold(QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {a});
    h.conn->execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = '' WHERE InvoiceMainID = ?"), {a});
    const Action settle = [&](ly::Connection &c) {
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, context()).run({});
        return r.outcome.message + QString::number(r.settledInvoices);
    };
    QString told;
    if (isPostgres()) {
        const auto watcher = openSecond();
        auto x = std::async(std::launch::async, [&] {
            ly::Connection own;
            own.open(params());
            return settle(own);
        });
        awaitWaiting(*watcher, 1);
        h.commit();
        told = x.get();
    } else {
        told = interleave(std::move(h), settle, [](ly::Connection &) { return QString(); }).first;
    }
    EXPECT_EQ(told, QStringLiteral("自动结算完成!1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {b}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {rec}), 1);
}

// A receipt deleted while a settlement waits for it: the settlement sees it
// gone under its lock. Automatically with costed receipts the whole run stops
// with its own text; otherwise the invoice stays unsettled, or the settlement
// by hand is refused. Nothing is written.
TEST_F(DbSettlementInterleaved, AReceiptGoneUnderTheSettlementsLock)
{
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const auto removeReceipt = [](long long rec) {
        return [rec](ly::Connection &c) {
            c.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {rec});
            c.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {rec});
        };
    };
    struct Case {
        const char *what;
        bool automatic, costed;
        QString told; // PostgreSQL; SQLite deletes before the settlement starts
        QString toldOnSqlite;
    };
    const QVector<Case> cases{
        {"automatic with costed receipts", true, true, ly::kSettleSourceChanged + u'0', ly::kNoOpenReceipts + u'0'},
        {"automatic without", true, false, QStringLiteral("自动结算完成!0"), ly::kNoOpenReceipts + u'0'},
        {"by hand", false, true, QStringLiteral("发票或入库单有变化，结算失败!"),
         QStringLiteral("发票或入库单有变化，结算失败!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setCostedReceipts(c.costed);
        const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
        const QString before = snapshot();
        Holder h = hold(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE InOutMainID = ?"), {rec});
        removeReceipt(rec)(*h.conn);
        const Action settle = [&](ly::Connection &conn) -> QString {
            if (!c.automatic)
                return ly::HandSettlementStore(conn, context()).settle(oneLine(inv, rec)).message;
            const ly::AutoSettlementResult r = ly::AutoSettlementStore(conn, context()).run({});
            return r.outcome.message + QString::number(r.settledInvoices);
        };
        const Action nothing = [](ly::Connection &) { return QString(); };
        QString told;
        if (isPostgres()) {
            // Only the settlement waits here: the second action is the holder's commit.
            const auto watcher = openSecond();
            auto x = std::async(std::launch::async, [&] {
                ly::Connection own;
                own.open(params());
                return settle(own);
            });
            awaitWaiting(*watcher, 1);
            h.commit();
            told = x.get();
        } else {
            told = interleave(std::move(h), settle, nothing).first;
        }
        EXPECT_EQ(told, isPostgres() ? c.told : c.toldOnSqlite);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
        Q_UNUSED(before);
    }
}

// A lock held too long tells the documents' busy text, never the settlement's
// own failure text.
TEST_F(DbSettlementInterleaved, ALockHeldTooLongTellsTheBusyText)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    expectSharedFailureMessages(
        QStringLiteral("Cg_InvoiceMain"), QStringLiteral("InvoiceMainID"), inv,
        {{"by hand", [&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(inv, rec)).message; }},
         {"automatic", [&](ly::Connection &c) { return ly::AutoSettlementStore(c, context()).run({}).outcome.message; }}});
    ly::HandSettlementStore store(conn(), context());
    ASSERT_TRUE(store.settle(oneLine(inv, rec)));
    const long long bill = store.bills().first();
    expectSharedFailureMessages(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), rec,
                                {{"delete", [&](ly::Connection &c) {
                                      return ly::SettlementBillActions(c, context()).remove(bill).message;
                                  }}});

    ly::CostingReceiptDraft d;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    d.lines = {{QStringLiteral("P001"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("10"), {}, {}}};
    ASSERT_TRUE(ly::CostingReceiptStore(conn(), context()).save(d));
    expectSharedFailureMessages(
        QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), d.id,
        {{"costing receipt edit",
          [&](ly::Connection &c) {
              ly::CostingReceiptDraft edit = d;
              return ly::CostingReceiptStore(c, context()).save(edit).message;
          }},
         {"costing receipt audit", [&](ly::Connection &c) { return ly::CostingReceiptActions(c, context()).audit(d.id).message; }},
         {"costing receipt delete",
          [&](ly::Connection &c) { return ly::CostingReceiptActions(c, context()).remove(d.id).message; }}});
}

// A settlement's save against the unaudit of its receipt, through the
// receipt's own store. Settled first: the unaudit waits for the receipt the
// settlement holds and then finds it settled. Unaudited first: the settlement
// finds the receipt no longer audited.
TEST_F(DbSettlementInterleaved, SettlementAgainstTheReceiptsUnaudit)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const auto byHand = [&](ly::Connection &c) {
        return ly::HandSettlementStore(c, context()).settle(oneLine(inv, rec)).message;
    };
    const auto automatic = [&](ly::Connection &c) {
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, context()).run({});
        return r.outcome.message + QString::number(r.settledInvoices);
    };
    // Operator 001 also audits purchase receipts.
    const int right = int(count(QStringLiteral("SELECT ID FROM xt_xtgnb WHERE gnsy = ?"), {ly::kRightStockInCheck}));
    QString rights = conn().scalar(QStringLiteral("SELECT AuthorityID FROM Gy_Czygl WHERE czybm = '001'")).toString();
    rights = rights.leftJustified(std::max<qsizetype>(right, rights.size()), u'0');
    rights[right - 1] = u'1';
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {rights});
    const auto unauditing = [&](ly::Connection &c) {
        const ly::BillOutcome o =
            ly::StockInStore(c, ly::accountSetWarehouseContext(c, QStringLiteral("001"), QStringLiteral("张经理"))).unaudit(rec);
        return o ? QStringLiteral("unaudited") : o.message;
    };
    struct Case {
        const char *what;
        Action settle;
        bool settleFirst;
        QString settleTold, unauditTold;
    };
    const QVector<Case> cases{
        {"by hand, settled first", byHand, true, QStringLiteral("结算完成!"), QStringLiteral("该单据已结算,不能修改或删除!")},
        {"automatic, settled first", automatic, true, QStringLiteral("自动结算完成!1"),
         QStringLiteral("该单据已结算,不能修改或删除!")},
        {"by hand, unaudited first", byHand, false, QStringLiteral("发票或入库单有变化，结算失败!"),
         QStringLiteral("unaudited")},
        {"automatic, unaudited first", automatic, false, ly::kNoOpenReceipts + u'0', QStringLiteral("unaudited")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString settleTold, unauditTold;
        if (c.settleFirst) {
            // The settlement holds the receipt's header and waits for its line.
            Holder h = hold(QStringLiteral("SELECT InOutSubID FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = 1"),
                            {rec});
            std::tie(settleTold, unauditTold) = interleave(std::move(h), c.settle, unauditing);
        } else {
            // The unaudit takes nothing a settlement could wait for after the
            // header it locks: one after the other.
            std::tie(unauditTold, settleTold) = interleave(Holder{openSecond(), nullptr}, unauditing, c.settle);
        }
        EXPECT_EQ(settleTold, c.settleTold);
        EXPECT_EQ(unauditTold, c.unauditTold);
        const bool settled = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {rec}) > 0;
        const bool audited =
            count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND KFChecker <> ''"), {rec}) == 1;
        EXPECT_EQ(settled, c.settleFirst);
        EXPECT_EQ(audited, c.settleFirst);
        if (const long long bill = count(QStringLiteral("SELECT MAX(BalanceMainId) FROM Kf_BalanceMain")); bill != 0) {
            ASSERT_TRUE(ly::SettlementBillActions(conn(), context()).remove(bill));
        }
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '张经理' WHERE InOutMainID = ?"), {rec});
    }
}
