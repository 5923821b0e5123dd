/*
 * Drives the audit and unaudit of saved returns against a database and checks the answer text
 * together with the delivered totals on the order lines. Data runs from order to delivery to
 * return: auditing a return takes its quantity and money off the order line's totals, and
 * unauditing puts them back. Direct SQL writes create the states that must hold an unaudit back,
 * such as an invoice link or a settled-money flag. Refusals are matched by their exact message,
 * and several are also checked for leaving the data as it was.
 */
#include "sales/returns/ReturnFixture.h"

#include "sales/orders/SalesOrderActions.h"

using ly::BillOutcome;
using ly::ReturnDraft;

class DbReturnActions : public ReturnDbTest {};

TEST_F(DbReturnActions, EachReturnLinePostsToTheOrderLineBehindItsDeliveryLineOnce)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M001")});
    const long long delivery = auditedDelivery(order);
    ReturnDraft d = filledReturn(delivery);
    ASSERT_EQ(d.lines.size(), 2);
    setQuantity(d, 0, QStringLiteral("3"));
    setQuantity(d, 1, QStringLiteral("4"));
    const long long id = saveReturn(d);
    const auto totals = [&](int line) {
        return QStringList{orderLine(order, line, "ConsignQuantity"), orderLine(order, line, "ConsignMoney"),
                           orderLine(order, line, "CapConsignMoney")};
    };
    // Ten units per line at 11.7 and 81.9 a unit in the two money columns, so returning 3 leaves
    // 7, 7 x 11.7 = 81.9 and 7 x 81.9 = 573.3.
    const QStringList full{QStringLiteral("10"), QStringLiteral("117"), QStringLiteral("819")};
    EXPECT_EQ(totals(1), full);
    EXPECT_EQ(totals(2), full);
    // Auditing again after an unaudit shows that the first cycle left no residue in the totals.
    // The second round ends with the return audited, so the lines stand at 7 and 6 for the typed
    // return below.
    for (int round = 0; round < 2; ++round) {
        const BillOutcome a = returnActions().audit(id);
        EXPECT_EQ(a.message, QStringLiteral("审核完毕!"));
        EXPECT_EQ(totals(1), (QStringList{QStringLiteral("7"), QStringLiteral("81.9"), QStringLiteral("573.3")}));
        EXPECT_EQ(totals(2), (QStringList{QStringLiteral("6"), QStringLiteral("70.2"), QStringLiteral("491.4")}));
        if (round == 0) {
            EXPECT_EQ(returnActions().audit(id).message, QStringLiteral("该单据已审核,不能再审核!"));
            EXPECT_EQ(returnActions().unaudit(id).message, QStringLiteral("弃审完毕!"));
            EXPECT_EQ(totals(1), full);
            EXPECT_EQ(totals(2), full);
            EXPECT_EQ(returnActions().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));
        }
    }
    // A typed line of M001 posts to the first order line of the material only.
    ReturnDraft typed = filledReturn(delivery);
    ly::clearReturnSource(typed);
    typed.lines.resize(1);
    setQuantity(typed, 0, QStringLiteral("1"));
    const long long t = saveReturn(typed);
    // The order link is written straight into the saved header, which gives the audit an order to
    // post to although the draft's source was cleared.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET OrderBillMainID = ? WHERE ConsignBillMainID = ?"),
                   {order, t});
    ASSERT_TRUE(returnActions().audit(t));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("6"));
    EXPECT_EQ(orderLine(order, 2, "ConsignQuantity"), QStringLiteral("6"));
}

TEST_F(DbReturnActions, UnauditIsRefusedInOrderWhileAnythingDependsOnTheReturn)
{
    const long long delivery = auditedDelivery(auditedOrder());
    const long long id = auditedReturn(delivery, {QStringLiteral("2")});
    // A red issue that names the return, an unaudited red invoice link, the
    // month-end mark and settled money, each added on top of the one before.
    struct Step {
        std::function<void()> add;
        const char *message;
    };
    // Because the blockers pile up, the expected messages also fix their priority: red issue
    // before invoice, invoice before month-end, month-end before settled money. Reordering these
    // steps changes which message is due.
    const Step steps[] = {
        {[] {}, ""},
        {[&] { conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 1 WHERE ConsignBillMainID = ?"), {id}); },
         "该退货单已回款,不允许弃审!"},
        {[&] { conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET AccountOpt = '2024-04' WHERE ConsignBillMainID = ?"), {id}); },
         "该退货单已结帐,不允许弃审!"},
        {[&] {
             conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                              {{QStringLiteral("InvoiceBillMainID"), 9001}, {QStringLiteral("InvoiceDate"), QDate(2024, 4, 15)}});
             conn().insertRow(QStringLiteral("Xs_Invoice_Consign"),
                              {{QStringLiteral("InvoiceBillMainID"), 9001}, {QStringLiteral("LinkNo"), 1},
                               {QStringLiteral("ConsignBillMainID"), id}, {QStringLiteral("ConsignBillSubID"), 1}});
         },
         "该退货单已开票,不允许弃审!"},
        {[&] {
             conn().insertRow(QStringLiteral("Gy_InOutMain"),
                              {{QStringLiteral("InOutMainID"), 9001}, {QStringLiteral("ConsignBillID"), id}});
         },
         "该退货单已退货,不允许弃审!"},
    };
    for (const Step &s : steps) {
        s.add();
        // The first step adds no blocker, so an unaudit tried there would go through and leave the
        // later steps without an audited return.
        if (!*s.message)
            continue;
        EXPECT_EQ(returnActions().unaudit(id).message, QString::fromUtf8(s.message));
        // The checker's name still being there shows that the refusal left the audit in place.
        EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
                      .toString(),
                  QStringLiteral("张经理"));
    }
    // An id that matches nothing and the id of a delivery get the same answer: a delivery does not
    // count as a return here, even though it exists.
    EXPECT_EQ(returnActions().unaudit(-5).message, QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(returnActions().audit(delivery).message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbReturnActions, ADocumentOrALineTakingAloneBlocksTheUnauditAndMovesNothing)
{
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(order);
    // Each blocker on a return of its own, nothing else holding it back.
    struct Case {
        const char *name;
        std::function<void(long long)> add;
        const char *message;
    };
    const Case cases[] = {
        {"a red issue naming it",
         [&](long long id) {
             conn().insertRow(QStringLiteral("Gy_InOutMain"),
                              {{QStringLiteral("InOutMainID"), 9101}, {QStringLiteral("ConsignBillID"), id}});
         },
         "该退货单已退货,不允许弃审!"},
        {"a red invoice naming it",
         [&](long long id) {
             conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                              {{QStringLiteral("InvoiceBillMainID"), 9102}, {QStringLiteral("InvoiceDate"), QDate(2024, 4, 15)}});
             conn().insertRow(QStringLiteral("Xs_Invoice_Consign"),
                              {{QStringLiteral("InvoiceBillMainID"), 9102}, {QStringLiteral("LinkNo"), 1},
                               {QStringLiteral("ConsignBillMainID"), id}, {QStringLiteral("ConsignBillSubID"), 1}});
         },
         "该退货单已开票,不允许弃审!"},
        {"a line invoiced",
         [&](long long id) {
             // Marks the line itself as invoiced without any row in the invoice link table, so
             // this quantity alone has to stop the unaudit.
             conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET InvQuantity = -1 WHERE ConsignBillMainID = ?"), {id});
         },
         "该退货单已开票,不允许弃审!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long id = auditedReturn(delivery, {QStringLiteral("2")});
        // Read after this return's audit and before the blocker, since returns from earlier cases
        // stay audited and keep lowering the total: 8, then 6, then 4.
        const QString delivered = orderLine(order, 1, "ConsignQuantity");
        c.add(id);
        EXPECT_EQ(returnActions().unaudit(id).message, QString::fromUtf8(c.message));
        EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
                      .toString(),
                  QStringLiteral("张经理"));
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), delivered);
    }
}

TEST_F(DbReturnActions, AnOrderStaysAuditedWhileAReturnOrDeliveryNamesIt)
{
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(order);
    const long long id = auditedReturn(delivery, {QStringLiteral("10")});
    // With all 10 returned the delivered total is zero, so the refusal below cannot rest on that
    // total and has to come from the documents that name the order.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
    ly::SalesOrderActions orders(conn(), context());
    EXPECT_EQ(orders.unaudit(order).message, QStringLiteral("该订单已产生发货单,不允许弃审!"));
    EXPECT_NE(id, 0);
}
