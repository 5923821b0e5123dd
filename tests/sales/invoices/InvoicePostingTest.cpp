/*
 * Follows invoices through audit, unaudit and void in the database and reads back what each step
 * posts. A test makes audited deliveries, picks quantities from their lines into a draft, saves it
 * for an id and hands that id to the posting. A credit invoice posts to the linked delivery and
 * order lines; a cash invoice also makes a receipt and a write-off. Unaudit and void have to bring
 * back the totals() read before the audit, so that snapshot must be taken after the deliveries are
 * made.
 */
#include "sales/invoices/InvoiceFixture.h"

using ly::InvoiceDraft;

class DbInvoicePosting : public InvoiceDbTest {
protected:
    // A column name cannot be bound as a parameter, so it is put into the statement as text; the
    // id is bound.
    QVariant head(long long id, const char *column)
    {
        return value(QStringLiteral("SELECT %1 FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?")
                         .arg(QString::fromLatin1(column)),
                     {id});
    }
};

TEST_F(DbInvoicePosting, ACreditAuditPostsToTheLinkedLinesAndUnauditTakesItBack)
{
    // Two lines of one material: the invoice of the second posts to the
    // second delivery line and the second order line only.
    long long order = 0;
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M001")}, &order);
    const QStringList before = totals();
    // The entry names the delivery, its line counted from 1 and the quantity to invoice.
    InvoiceDraft d = picked({{a, 2, "4"}});
    const long long id = saveInvoice(d);
    EXPECT_EQ(posting().audit(id).message, QStringLiteral("审核完毕!"));
    EXPECT_EQ(head(id, "Checker").toString(), QStringLiteral("张经理"));
    EXPECT_EQ(deliveryLine(a, 2, "InvQuantity"), QStringLiteral("4"));
    // 4 units at 11.7 make 46.8, and at a rate of 7 they make 327.6 in local money.
    EXPECT_EQ(deliveryLine(a, 2, "invoiceMoney"), QStringLiteral("46.8"));
    EXPECT_EQ(deliveryLine(a, 2, "CapInvoiceMoney"), QStringLiteral("327.6"));
    EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("0"));
    EXPECT_EQ(deliveryLine(a, 2, "ReturnMoney"), QStringLiteral("0"));
    EXPECT_EQ(orderLine(order, 2, "InvoiceQuantity"), QStringLiteral("4"));
    EXPECT_EQ(orderLine(order, 2, "CapInvoiceMoney"), QStringLiteral("327.6"));
    EXPECT_EQ(orderLine(order, 1, "InvoiceQuantity"), QStringLiteral("0"));
    // A credit audit receives no money, so no receipt may appear; only the cash case writes one.
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 0);

    EXPECT_EQ(posting().audit(id).message, QStringLiteral("该单据已审核,不能再审核!"));
    EXPECT_EQ(posting().unaudit(id).message, QStringLiteral("弃审完毕!"));
    EXPECT_EQ(head(id, "Checker").toString(), QString());
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(posting().unaudit(id).message, QStringLiteral("该单据未审核,不允许再弃审!"));
    // Void needs an audited invoice, and the unaudit above has taken that state away.
    EXPECT_EQ(posting().voidInvoice(id).message, QStringLiteral("该单据未审核,不允许作废!"));
}

TEST_F(DbInvoicePosting, ACashAuditReceivesAndWritesOffWhatItInvoicedAndVoidRemovesExactlyThat)
{
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long b = auditedDelivery({QStringLiteral("M001")});
    // A receipt and write-off made by someone else stay untouched.
    conn().execute(QStringLiteral("INSERT INTO Xs_MoneyWare (MoneyWareID, MoneyWareCode, billtype, billid, "
                                  "CapitalUsedMoney) VALUES (9001, 'HX-OTHER', 1, ?, 5)"),
                   {a});
    // Read after the other write-off is inserted, so the comparison after the void starts from a
    // state that already holds it.
    const QStringList before = totals();

    // All of a's first line, part of its second, all of b: merged lines of M001.
    InvoiceDraft d = picked({{a, 1, "10"}, {b, 1, "10"}}, true);
    // The draft now links to three delivery lines, which gives the three write-off rows counted
    // below.
    d.lines += picked({{a, 2, "4"}}).lines;
    d.header.credit = false;
    const long long id = saveInvoice(d);
    ASSERT_EQ(posting().audit(id).message, QStringLiteral("审核完毕!"));

    // 10 units at 11.7 are 117, times 7 is 819. The 4 units of the second line give 46.8 x 7 =
    // 327.6.
    EXPECT_EQ(deliveryLine(a, 1, "ReturnMoney"), QStringLiteral("117"));
    EXPECT_EQ(deliveryLine(a, 1, "CapReturnMoney"), QStringLiteral("819"));
    EXPECT_EQ(deliveryLine(a, 2, "CapReturnMoney"), QStringLiteral("327.6"));
    // Settled only where the money is complete; paid only where every line is.
    EXPECT_EQ(deliveryLine(a, 1, "settleallflag"), QStringLiteral("1"));
    // Only 4 of the 10 units of this line are paid, so delivery a stays unpaid as a whole although
    // its first line is settled.
    EXPECT_EQ(deliveryLine(a, 2, "settleallflag"), QStringLiteral("0"));
    EXPECT_EQ(deliveryLine(b, 1, "settleallflag"), QStringLiteral("1"));
    const auto paid = [&](long long delivery) {
        return value(QStringLiteral("SELECT returnmoneyflag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                     {delivery})
            .toInt();
    };
    EXPECT_EQ(paid(a), 0);
    EXPECT_EQ(paid(b), 1);

    // One audited receipt dated by the invoice, one balanced write-off.
    const long long receipt = head(id, "ReturnMoneyID").toLongLong();
    const QString writeOff = head(id, "MoneyWareCode").toString();
    ly::RecordSet r = conn().query(QStringLiteral("SELECT * FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {receipt});
    ASSERT_EQ(r.recordCount(), 1);
    // 117 + 117 + 46.8 = 280.8 for the three linked lines, and times 7 that is 1965.6. Nothing
    // remains on the receipt, as the write-off uses all of it.
    EXPECT_EQ(r.dec(u"ReturnMoney").toString(), QStringLiteral("280.8"));
    EXPECT_EQ(r.dec(u"CapitalReturnMoney").toString(), QStringLiteral("1965.6"));
    EXPECT_EQ(r.dec(u"CapitalRemainMoney").toString(), QStringLiteral("0"));
    EXPECT_EQ(r.trimmed(u"Checker"), QStringLiteral("张经理"));
    EXPECT_EQ(r.trimmed(u"cusCode"), QStringLiteral("C001"));
    EXPECT_EQ(r.toInt(u"period"), 4);
    ly::RecordSet w = conn().query(QStringLiteral("SELECT billtype, SUM(CapitalUsedMoney) AS used, COUNT(*) AS n "
                                                  "FROM Xs_MoneyWare WHERE MoneyWareCode = ? GROUP BY billtype "
                                                  "ORDER BY billtype"),
                                   {writeOff});
    // The write-off has two sides under one code: a single row, then three rows, one for each
    // linked delivery line. It balances because both sides sum to 1965.6.
    ASSERT_EQ(w.recordCount(), 2);
    EXPECT_EQ(w.dec(u"used").toString(), QStringLiteral("1965.6"));
    EXPECT_EQ(w.toInt(u"n"), 1);
    w.moveNext();
    EXPECT_EQ(w.dec(u"used").toString(), QStringLiteral("1965.6"));
    EXPECT_EQ(w.toInt(u"n"), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Xs_V_CM WHERE Mbillid = ?"), {receipt}).toInt(), 3);

    EXPECT_EQ(posting().voidInvoice(id).message, QStringLiteral("单据已被作废!"));
    EXPECT_EQ(totals(), before);
    // Voiding keeps the checker, which is why the audit attempted last is refused as already
    // audited and not as voided.
    EXPECT_EQ(head(id, "Checker").toString(), QStringLiteral("张经理"));
    EXPECT_EQ(head(id, "InvalideMaker").toString(), QStringLiteral("张经理"));
    EXPECT_EQ(posting().voidInvoice(id).message, QStringLiteral("该单据已被作废,不允许再作废!"));
    EXPECT_EQ(posting().unaudit(id).message, QStringLiteral("该单据已被作废,不允许弃审!"));
    EXPECT_EQ(posting().audit(id).message, QStringLiteral("该单据已审核,不能再审核!"));
}

TEST_F(DbInvoicePosting, ACashUnauditRestoresEveryTotalAndAStateGuardRefusesFirst)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    const QStringList before = totals();
    InvoiceDraft d = picked({{a, 1, "10"}});
    d.header.credit = false;
    const long long id = saveInvoice(d);
    ASSERT_TRUE(posting().audit(id));
    // Proves that totals() notices the audit; otherwise the equality after the unaudit would say
    // nothing.
    EXPECT_NE(totals(), before);
    ASSERT_EQ(posting().unaudit(id).message, QStringLiteral("弃审完毕!"));
    EXPECT_EQ(totals(), before);
    // The link to the receipt has to go too, or the invoice would point at a receipt that was
    // taken back.
    EXPECT_EQ(head(id, "ReturnMoneyID").toLongLong(), 0);

    // Closed month and receivables refuse, in this order.
    ASSERT_TRUE(posting().audit(id));
    // Both marks are set together so that the answer shows which guard comes first. Clearing the
    // first mark then brings up the second.
    conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET AccountOpt = 'x', ArBookFlag = 1"));
    EXPECT_EQ(posting().unaudit(id).message, QStringLiteral("该单据已经结帐,不允许弃审!"));
    conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET AccountOpt = ''"));
    EXPECT_EQ(posting().voidInvoice(id).message, QStringLiteral("该单据已被应收系统使用,不允许作废!"));
    EXPECT_EQ(posting().unaudit(123456).message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbInvoicePosting, OverInvoicingIsRefusedWithTheInvoicesLinksToALineCountedTogether)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    // Two lines of one invoice on one delivery line: 6 + 6 of 10.
    InvoiceDraft d = picked({{a, 1, "6"}, {a, 1, "6"}});
    const long long id = saveInvoice(d);
    EXPECT_EQ(posting().audit(id).message, QStringLiteral("该发票中货物 ' LM358DR ' 的开票数量太大!"));
    // The refusal must leave no trace: no quantity on the delivery line and no checker on the
    // invoice.
    EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("0"));
    EXPECT_EQ(head(id, "Checker").toString(), QString());

    // What is left passes exactly; one more unit does not.
    InvoiceDraft six = picked({{a, 1, "6"}});
    // Saving takes up no quantity, only an audit does: the refused invoice still exists, yet 6
    // pass here. That leaves 4, so 5 are refused and 4 fill the line to exactly 10.
    ASSERT_TRUE(posting().audit(saveInvoice(six)));
    InvoiceDraft five = picked({{a, 1, "5"}});
    EXPECT_EQ(posting().audit(saveInvoice(five)).message, QStringLiteral("该发票中货物 ' LM358DR ' 的开票数量太大!"));
    InvoiceDraft four = picked({{a, 1, "4"}});
    EXPECT_TRUE(posting().audit(saveInvoice(four)));
    EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("10"));

    // A delivery line that went after the pick is told.
    InvoiceDraft gone = picked({{a, 1, "1"}});
    const long long g = saveInvoice(gone);
    // The link now names a delivery line that cannot be found. The message still gives the
    // delivery's code, the one the draft took over when it was picked.
    conn().execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET ConsignBillSubID = 7 WHERE InvoiceBillMainID = ?"), {g});
    EXPECT_EQ(posting().audit(g).message,
              QStringLiteral("发货单 ' %1 ' 中的货物 ' LM358DR ' 已被其他用户修改或删除,请重新选择发货单!")
                  .arg(gone.lines[0].sources[0].consignCode));
}

TEST_F(DbInvoicePosting, TheKindsRightsAreAskedFirst)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "1"}});
    const long long id = saveInvoice(d);
    // Only the rights of operator 002 are changed; the invoice was saved beforehand under the
    // usual context.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '002'"),
                    {QString(600, u'0')});
    // The context is a copy in which only the operator code differs, so a refusal can come only
    // from that operator's rights.
    ly::InvoiceContext clerk = deliveryContext();
    clerk.operatorCode = QStringLiteral("002");
    ui->answer(ly::ResultOk);
    const ly::BillOutcome o = ly::InvoicePosting(conn(), ly::ordinaryInvoice(), clerk).audit(id);
    EXPECT_FALSE(o);
    // This failure carries no message, unlike the other refusals, so a caller must test the
    // outcome itself and not the text.
    EXPECT_TRUE(o.message.isEmpty());
    EXPECT_EQ(head(id, "Checker").toString(), QString());
}
