#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceFixture.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"

#include <QThread>

#include <functional>
#include <future>

using ly::BillOutcome;
using ly::Decimal;
using ly::PurchaseInvoiceActions;
using ly::PurchaseInvoiceDraft;
using ly::PurchaseInvoiceStore;
using ly::SaveMode;

namespace {

const QString kAuditRight = QStringLiteral("Cg_pfpinput_check");

// The invoice against its sources and the documents that name it, from two
// workstations: one holds a transaction open while the other acts and waits.
class DbPurchaseInvoiceSources : public PurchaseInvoiceDbTest {
protected:
    PurchaseInvoiceStore store() { return PurchaseInvoiceStore(conn(), invoiceContext()); }
    BillOutcome audit(long long id) { return PurchaseInvoiceActions(conn(), invoiceContext()).audit(id, kAuditRight); }

    Decimal lineInvoiced(long long order, int sub)
    {
        return Decimal::fromVariant(value(QStringLiteral("SELECT AddupInvoiceQuan FROM Cg_OrderFormSub "
                                                         "WHERE OrderFormMainID = ? AND OrderFormSubID = ?"),
                                          {order, sub}));
    }
    long long count(const QString &sql, const QVariantList &args = {})
    {
        return value(sql, args).toLongLong();
    }

    // `act` runs on a workstation of its own while another one holds
    // `hold` uncommitted; the holder commits once `act` waits for its lock
    // (PostgreSQL shows the wait; on SQLite the holder commits at once and
    // `act` then starts after it). What `act` told.
    BillOutcome whileHeld(const std::function<void(ly::Connection &)> &hold,
                          const std::function<BillOutcome(ly::Connection &)> &act)
    {
        auto holder = openSecond();
        std::future<BillOutcome> acting;
        {
            ly::Transaction t(*holder);
            hold(*holder);
            const ly::ConnectionParams p = params();
            acting = std::async(std::launch::async, [p, act] {
                ly::Connection c;
                c.open(p);
                return act(c);
            });
            if (isPostgres())
                for (int i = 0; i < 3000 && conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                                         "WHERE datname = current_database() "
                                                                         "AND wait_event_type = 'Lock' AND wait_event IN ('transactionid', 'tuple')"))
                                                    .toInt() == 0;
                     ++i)
                    QThread::msleep(10);
            t.commit();
        }
        return acting.get();
    }

    // A settlement of invoice `id` as the settlement's save writes it: the
    // invoice's row locked, then the bill and its link.
    static void settle(ly::Connection &c, long long id)
    {
        c.query(QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain WHERE InvoiceMainID = ?") + c.dialect().forUpdate(),
                {id});
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, OperType, Maker, "
                                 "Checker, BillDate, KjYear, Period) VALUES (900, 'JS900', '1210', '库房结算', "
                                 "'张经理', '', '2024-04-20', 2024, 4)"));
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                 "VALUES (900, ?, 0, 0)"),
                  {id});
    }
};

} // namespace

// The order changes while the invoice's save waits for it: the save reads
// the order as that change left it and refuses, storing nothing; an order
// edited and audited again with its lines renumbered never takes another
// material's line.
TEST_F(DbPurchaseInvoiceSources, ASaveWaitingForItsOrderReadsWhatTheOrderBecame)
{
    const struct {
        const char *name;
        const char *change; // on Cg_OrderFormMain / Cg_OrderFormSub of order ?
        const char *told;
    } cases[] = {
        {"unaudited", "UPDATE Cg_OrderFormMain SET Checker = '' WHERE OrderFormMainID = ?", "此发票对应的采购订单尚未审核!"},
        {"closed", "UPDATE Cg_OrderFormMain SET CloseMan = '王经理' WHERE OrderFormMainID = ?", "此发票对应的采购订单已关闭!"},
        {"renumbered",
         "UPDATE Cg_OrderFormSub SET MNumber = CASE OrderFormSubID WHEN 1 THEN 'P002' ELSE 'P001' END "
         "WHERE OrderFormMainID = ?",
         "(第 1 条单据分录)-此采购订单已被其他用户修改,请重新选择采购订单!"},
        {"deleted", "DELETE FROM Cg_OrderFormSub WHERE OrderFormMainID = ? AND OrderFormSubID = 2",
         "(第 2 条单据分录)-此采购订单已被其他用户修改,请重新选择采购订单!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const long long order = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        ASSERT_TRUE(ly::PurchaseOrderActions(conn(), context()).audit(order));
        const PurchaseInvoiceDraft filled = invoiceFromOrder(3, order);
        ASSERT_EQ(filled.lines.size(), 2);
        const long long before = count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain"));
        const ly::PurchaseInvoiceContext ctx = invoiceContext();
        const BillOutcome o = whileHeld(
            [&](ly::Connection &h) {
                h.query(QStringLiteral("SELECT Checker FROM Cg_OrderFormMain WHERE OrderFormMainID = ?") +
                            h.dialect().forUpdate(),
                        {order});
                h.execute(QString::fromUtf8(c.change), {order});
            },
            [filled, ctx](ly::Connection &w) {
                PurchaseInvoiceDraft d = filled;
                return PurchaseInvoiceStore(w, ctx).save(d, SaveMode::New, {});
            });
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message.toStdString(), c.told);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain")), before);
    }
}

// Another material typed over a line filled from the order makes it a line
// typed by hand: it posts to the order's first line of its material, never to
// the line it was filled from. A draft that still links the other material's
// line is refused by the save.
TEST_F(DbPurchaseInvoiceSources, ALineTakesItsOrderLineOnlyWithItsMaterial)
{
    const long long order = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
    ASSERT_TRUE(ly::PurchaseOrderActions(conn(), context()).audit(order));
    PurchaseInvoiceDraft d = invoiceFromOrder(3, order);
    d.lines.removeLast();
    PurchaseInvoiceDraft stale = d;
    stale.lines[0].setCell(u"001", QStringLiteral("P002"));
    EXPECT_EQ(store().save(stale, SaveMode::New, {}).message.toStdString(),
              "(第 1 条单据分录)-此采购订单已被其他用户修改,请重新选择采购订单!");

    d.lines[0].setCell(u"001", QStringLiteral("P002"));
    ASSERT_TRUE(ly::PurchaseInvoiceLineRules(conn(), invoiceContext()).checkMaterial(d.lines, 0, 3));
    EXPECT_EQ(d.lines[0].orderSubId, 0);
    // Typing the same material again keeps the link.
    PurchaseInvoiceDraft same = invoiceFromOrder(3, order);
    same.lines[1].setCell(u"001", QStringLiteral("p002"));
    ASSERT_TRUE(ly::PurchaseInvoiceLineRules(conn(), invoiceContext()).checkMaterial(same.lines, 1, 3));
    EXPECT_EQ(same.lines[1].orderSubId, 2);

    const long long id = saveInvoice(d);
    ASSERT_TRUE(audit(id));
    EXPECT_EQ(lineInvoiced(order, 1), Decimal());
    EXPECT_EQ(lineInvoiced(order, 2), Decimal(10));
}

// The unaudit takes back what the audit posted, whatever the material's
// factors have become since: the invoiced totals are the stored quantities.
TEST_F(DbPurchaseInvoiceSources, AFactorEditedAfterTheAuditChangesNothingTheUnauditTakesBack)
{
    const long long order = auditedOrder();
    PurchaseInvoiceDraft d = invoiceFromOrder(3, order);
    d.lines[0].setCell(u"005", QStringLiteral("3.5"));
    ASSERT_TRUE(ly::checkPurchaseInvoiceNumberCell(d.lines[0], 3, u"005", 4, 2));
    const long long id = saveInvoice(d);
    ASSERT_TRUE(audit(id));
    const Decimal posted = lineInvoiced(order, 1);
    EXPECT_EQ(posted, Decimal::fromString(u"3.5"));
    conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 500 WHERE MNumber = 'P001'"));
    ASSERT_TRUE(PurchaseInvoiceActions(conn(), invoiceContext()).unaudit(id, kAuditRight));
    EXPECT_EQ(lineInvoiced(order, 1), Decimal());
    EXPECT_EQ(invoicedMoney(order), Decimal());
}

// A settlement of the invoice commits while the invoice's state action waits
// for its row: the action sees the settlement and refuses; never both.
TEST_F(DbPurchaseInvoiceSources, AStateActionWaitingForASettlementSeesIt)
{
    const ly::PurchaseInvoiceContext ctx = invoiceContext();
    const struct {
        const char *name;
        bool audited;
        std::function<BillOutcome(ly::Connection &, long long, const PurchaseInvoiceDraft &)> act;
        const char *told;
    } cases[] = {
        {"unaudit", true,
         [ctx](ly::Connection &c, long long id, const PurchaseInvoiceDraft &) {
             return PurchaseInvoiceActions(c, ctx).unaudit(id, kAuditRight);
         },
         "该单据已结算,不能弃审!"},
        {"audit", false,
         [ctx](ly::Connection &c, long long id, const PurchaseInvoiceDraft &) {
             return PurchaseInvoiceActions(c, ctx).audit(id, kAuditRight);
         },
         "该单据已结算,不能审核或弃审!"},
        {"edit", false,
         [ctx](ly::Connection &c, long long, const PurchaseInvoiceDraft &d) {
             PurchaseInvoiceDraft e = d;
             return PurchaseInvoiceStore(c, ctx).save(e, SaveMode::Edit, {});
         },
         "该单据已结算,不能修改或删除!"},
        {"delete", false,
         [ctx](ly::Connection &c, long long id, const PurchaseInvoiceDraft &) {
             return PurchaseInvoiceStore(c, ctx).remove(id);
         },
         "该单据已结算,不能修改或删除!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(QStringLiteral("DELETE FROM Kf_BalanceRelation"));
        conn().execute(QStringLiteral("DELETE FROM Kf_BalanceMain"));
        PurchaseInvoiceDraft d = invoice(3);
        const long long id = saveInvoice(d);
        if (c.audited) {
            ASSERT_TRUE(audit(id));
        }
        const auto act = c.act;
        const BillOutcome o = whileHeld([id](ly::Connection &h) { settle(h, id); },
                                        [act, id, d](ly::Connection &w) { return act(w, id, d); });
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message.toStdString(), c.told);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE InvoiceMainID = ? AND Checker <> ''"),
                        {id}),
                  c.audited ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceSub WHERE InvoiceMainID = ?"), {id}), 1);
        // The window's guard before 修改 tells the same.
        EXPECT_EQ(store().checkEditable(id).message.toStdString(),
                  c.audited ? "该单据已审核确认,不能修改或删除!" : "该单据已结算,不能修改或删除!");
    }
}

// A number the store cannot read exactly is refused, never stored as the
// number it starts with or as 0.
TEST_F(DbPurchaseInvoiceSources, NumbersThatAreNotExactlyANumberAreRefused)
{
    const struct {
        int kind;
        const char *cell;
        const char *text;
        const char *told;
    } cases[] = {
        {3, "005", "1e15", "(第 1 条单据分录)-数量必须为数字!"},
        {3, "005", "abc", "(第 1 条单据分录)-数量必须为数字!"},
        {3, "006", "12abc", "(第 1 条单据分录)-单价必须为数字!"},
        {3, "007", "1234567890123456789012345678901234567890", "(第 1 条单据分录)-金额必须为数字!"},
        {4, "005", "1e400", "(第 1 条单据分录)-税率必须为数字!"},
        {4, "010", "9e99", "(第 1 条单据分录)-价税合计必须为数字!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        PurchaseInvoiceDraft d = invoice(c.kind);
        d.lines[0].setCell(QString::fromLatin1(c.cell), QString::fromLatin1(c.text));
        EXPECT_EQ(store().save(d, SaveMode::New, {}).message.toStdString(), c.told);
    }
    for (const char *rate : {"1e400", "abc", "7x"}) {
        SCOPED_TRACE(rate);
        PurchaseInvoiceDraft d = invoice(3);
        d.header.set(ly::IvFieldRate, QString::fromLatin1(rate), QStringLiteral("0"));
        EXPECT_EQ(store().save(d, SaveMode::New, {}).message.toStdString(), "汇率必须为数字!");
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain")), 0);
}

// Codes that differ only in trailing blanks or case are one material; the
// ordinary layout stores no tax, even with a tax cell filled, red or blue.
TEST_F(DbPurchaseInvoiceSources, OneMaterialOncePerInvoiceAndNoTaxOnOrdinaryInvoices)
{
    for (const char *twin : {"P001 ", "p001"}) {
        SCOPED_TRACE(twin);
        PurchaseInvoiceDraft d = invoice(3, {QStringLiteral("P001"), QString::fromLatin1(twin)});
        EXPECT_EQ(store().save(d, SaveMode::New, {}).message.toStdString(),
                  "(第 2 条单据分录)-物料编码与第1行分录物料编码重复!");
    }
    PurchaseInvoiceDraft red = invoice(5);
    red.lines[0].setCell(u"009", QStringLiteral("7"));
    const long long id = saveInvoice(red);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceSub WHERE InvoiceMainID = ? AND TaxRate = 0 "
                                   "AND TaxMoneyYb = 0 AND TaxMoneyBb = 0 AND Quantity = -4"),
                    {id}),
              1);
}

// A lock held elsewhere on the invoice or on the order it names is told as
// busy by every writing action, never as its unknown failure.
TEST_F(DbPurchaseInvoiceSources, ALockHeldOnTheInvoiceOrItsOrderIsToldAsBusy)
{
    const long long order = auditedOrder();
    PurchaseInvoiceDraft d = invoiceFromOrder(3, order);
    const long long id = saveInvoice(d);
    const ly::PurchaseInvoiceContext ctx = invoiceContext();
    const auto edit = [&](ly::Connection &c) {
        PurchaseInvoiceDraft e = d;
        return PurchaseInvoiceStore(c, ctx).save(e, SaveMode::Edit, {}).message;
    };
    const auto audit = [&](ly::Connection &c) { return PurchaseInvoiceActions(c, ctx).audit(id, kAuditRight).message; };
    expectSharedFailureMessages(
        QStringLiteral("Cg_InvoiceMain"), QStringLiteral("InvoiceMainID"), id,
        {{"edit", edit},
         {"delete", [&](ly::Connection &c) { return PurchaseInvoiceStore(c, ctx).remove(id).message; }},
         {"audit", audit},
         {"unaudit", [&](ly::Connection &c) { return PurchaseInvoiceActions(c, ctx).unaudit(id, kAuditRight).message; }}});
    expectSharedFailureMessages(QStringLiteral("Cg_OrderFormMain"), QStringLiteral("OrderFormMainID"), order,
                                {{"edit", edit},
                                 {"new",
                                  [&](ly::Connection &c) {
                                      PurchaseInvoiceDraft n = d;
                                      return PurchaseInvoiceStore(c, ctx).save(n, SaveMode::New, {}).message;
                                  }},
                                 {"audit", audit}});
    EXPECT_EQ(invoicedQuantity(order), Decimal());
}

// The order's own unaudit against the invoice's save, from two workstations
// at once: one of them wins, and the invoice stands only on an audited order.
TEST_F(DbPurchaseInvoiceSources, AnOrderUnauditRacingTheInvoiceSaveLeavesOneOfThem)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const long long order = auditedOrder();
        const PurchaseInvoiceDraft filled = invoiceFromOrder(3, order);
        const ly::PurchaseInvoiceContext ctx = invoiceContext();
        const ly::PurchaseOrderContext orderCtx = context();
        QString saved, unaudited;
        const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
            if (w == 0) {
                PurchaseInvoiceDraft d = filled;
                const BillOutcome o = PurchaseInvoiceStore(c, ctx).save(d, SaveMode::New, {});
                saved = o ? QStringLiteral("ok") : o.message;
            } else {
                const BillOutcome o = ly::PurchaseOrderActions(c, orderCtx).unaudit(order);
                unaudited = o ? QStringLiteral("ok") : o.message;
            }
        });
        EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
        const bool orderAudited =
            count(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain WHERE OrderFormMainID = ? AND Checker <> ''"),
                  {order}) == 1;
        const bool invoiceStands =
            count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE OrderFormMainID = ?"), {order}) == 1;
        EXPECT_EQ(invoiceStands, orderAudited);
        if (invoiceStands) {
            EXPECT_EQ(saved.toStdString(), "ok");
            EXPECT_EQ(unaudited, ly::kPurchaseOrderInvoiceMessage);
        } else {
            EXPECT_EQ(saved.toStdString(), "此发票对应的采购订单尚未审核!");
            EXPECT_EQ(unaudited.toStdString(), "ok");
        }
    }
}

// A new invoice waiting for a row its save updates (its order, held by
// another user's action, or a material whose latest cost it sets) holds no
// counter yet: another new invoice of the same kind, of other rows, saves
// while it waits; then it saves too, under a number of its own.
TEST_F(DbPurchaseInvoiceSources, AnInvoiceWaitingForItsRowsHoldsUpNoOtherInvoice)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transaction holds the whole file";
    const struct {
        const char *name;
        bool fromOrder;
        const char *held; // the row another workstation holds
    } cases[] = {
        {"its order", true, "SELECT Checker FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"},
        {"its material", false, "SELECT MNumber FROM gy_material WHERE MNumber = 'P001'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const long long order = auditedOrder();
        const PurchaseInvoiceDraft first = c.fromOrder ? invoiceFromOrder(3, order) : invoice(3);
        HeldRows held(params(), QString::fromUtf8(c.held), c.fromOrder ? QVariantList{order} : QVariantList{});
        const ly::PurchaseInvoiceContext ctx = invoiceContext();
        auto waiting = onWorkstation(params(), [first, ctx](ly::Connection &w) {
            PurchaseInvoiceDraft d = first;
            return PurchaseInvoiceStore(w, ctx).save(d, SaveMode::New, {});
        });
        ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
        PurchaseInvoiceDraft other = invoice(3, {QStringLiteral("P002")});
        const BillOutcome o = store().save(other, SaveMode::New, {});
        EXPECT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        held.release();
        const BillOutcome w = waiting.get();
        EXPECT_TRUE(w) << w.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT InvoiceNum) FROM Cg_InvoiceMain")), 0);
    }
}
