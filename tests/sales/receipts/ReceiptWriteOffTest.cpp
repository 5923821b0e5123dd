/*
 * Checks how receipts are converted, saved, audited and deleted, and how their money is written
 * off against delivery lines. The write-off tests load a customer's open lines and open receipts
 * into two WriteOffSide objects, choose amounts on them and post both together. Posting wants
 * equal totals and tests the choice again against the stored rows, so sides filled before another
 * posting can be refused. The money is then read back from the delivery lines, the receipts and
 * Xs_MoneyWare. The plain TEST cases work on values alone, while the DbReceipts ones share the
 * fixture's database.
 */
#include "sales/receipts/ReceiptFixture.h"

// Flag 0 or False multiplies by the rate and 1 or True divides by it; a rate of zero or less gives
// no amount in either direction.
TEST(ReceiptConversion, FlagAndRateDecideTheStandardAmount)
{
    struct Case {
        const char *amount, *rate, *flag;
        int decimals;
        const char *want; // "" = refused
    };
    // Worked values: 100 × 6.8 = 680, and 100 / 6.8 = 14.705… becomes 14.71. 100 / 3 with 0
    // decimals is 33. 0.125 must become 0.13, so a half is rounded up here and not to the even
    // digit, which would give 0.12.
    const Case cases[] = {
        {"100", "6.8", "0", 2, "680"},     {"100", "6.8", "1", 2, "14.71"}, {"100", "6.8", "True", 2, "14.71"},
        {"100", "6.8", "False", 2, "680"}, {"100", "0", "0", 2, ""},        {"100", "0", "1", 2, ""},
        {"100", "-1", "0", 2, ""},         {"100", "3", "1", 0, "33"},      {"0.125", "1", "0", 2, "0.13"},
    };
    for (const Case &c : cases) {
        const std::optional<bool> flag = receiptConvertFlag(QString::fromLatin1(c.flag));
        // The flag is dereferenced below, so a text that was not recognised has to stop the test
        // here.
        ASSERT_TRUE(flag) << c.flag;
        const auto got = receiptCapital(Decimal::fromString(QString::fromLatin1(c.amount)),
                                        Decimal::fromString(QString::fromLatin1(c.rate)), *flag, c.decimals);
        // A refused conversion holds no value and is turned into an empty text, which matches the
        // "" in the table.
        EXPECT_EQ(got ? got->toString().toStdString() : std::string(), c.want) << c.amount << " " << c.rate << " " << c.flag;
    }
    // An empty flag is not taken for 0: it gives no value, just as an unknown word does.
    EXPECT_FALSE(receiptConvertFlag(QString()));
    EXPECT_FALSE(receiptConvertFlag(QStringLiteral("yes")));
}

TEST_F(DbReceipts, SaveNumbersConvertsAndKeepsTheWholeAmountOpen)
{
    ReceiptDraft d = draft("100", "USD", "6.8", "1");
    // save() works on the caller's draft and leaves the new id and number in it, which the checks
    // below and the later edit use.
    const BillOutcome o = receipts().save(d);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    EXPECT_GT(d.id, 0);
    EXPECT_EQ(receiptColumn(d.id, "CapitalReturnMoney"), QStringLiteral("14.71"));
    // Nothing is written off yet, so the remaining money equals the whole converted amount.
    EXPECT_EQ(receiptColumn(d.id, "CapitalRemainMoney"), QStringLiteral("14.71"));
    EXPECT_EQ(receiptColumn(d.id, "ConVertFlag"), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT makerdate FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {d.id}).toDate(),
              QDate(2024, 4, 15));

    // An edit converts again; flag 0 multiplies.
    d.convertFlag = QStringLiteral("0");
    // The draft now carries its id, so this save changes the stored row: 100 × 6.8 = 680 replaces
    // 14.71 in both columns, and the row count stays 1.
    ASSERT_TRUE(receipts().save(d));
    EXPECT_EQ(receiptColumn(d.id, "CapitalReturnMoney"), QStringLiteral("680"));
    EXPECT_EQ(receiptColumn(d.id, "CapitalRemainMoney"), QStringLiteral("680"));
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 1);

    // Without a currency: the standard currency at rate 1. A rate of 0 or
    // less is refused and takes no number.
    ReceiptDraft plain = draft("250.5", "", "", "");
    ASSERT_TRUE(receipts().save(plain));
    EXPECT_EQ(value(QStringLiteral("SELECT foreigncurrcode FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {plain.id}).toString(),
              QStringLiteral("RMB"));
    EXPECT_EQ(receiptColumn(plain.id, "exchrate"), QStringLiteral("1"));
    EXPECT_EQ(receiptColumn(plain.id, "CapitalRemainMoney"), QStringLiteral("250.5"));
    for (const char *rate : {"0", "-2"}) {
        ReceiptDraft bad = draft("100", "USD", rate, "1");
        const BillOutcome refused = receipts().save(bad);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.message, QStringLiteral("汇率必须大于零!"));
        // The id stays 0, so the refused draft still counts as a new one.
        EXPECT_EQ(bad.id, 0);
    }
    // A text that is not exactly one number is refused by name, never stored as its leading digits.
    for (const QString &typed : {QStringLiteral("1e15"), QStringLiteral("abc"), QStringLiteral("12abc"), QString(40, u'9')}) {
        // The same text is tried once as the amount and once as the rate with the rest of the
        // draft valid, so the message must name the right field. The text of 40 nines consists of
        // digits only and is still refused.
        ReceiptDraft amount = draft("1");
        amount.amount = typed;
        EXPECT_EQ(receipts().save(amount).message, QStringLiteral("金额必须为数字!")) << typed.toStdString();
        ReceiptDraft rate = draft("1");
        rate.rate = typed;
        EXPECT_EQ(receipts().save(rate).message, QStringLiteral("汇率必须为数字!")) << typed.toStdString();
    }
    // Only the USD receipt and the one without a currency exist; none of the refused drafts left a
    // row.
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 2);

    // A date in the closed sales period (March) is refused by the period check.
    ReceiptDraft march = draft("1");
    march.date = QStringLiteral("2024-03-10");
    // The period check speaks through ui, so an answer is queued and the text is read there and
    // not from the outcome.
    ui->answer(ResultOk);
    EXPECT_FALSE(receipts().save(march));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("当前单据日期所在的会计期间已经结帐!"));
}

TEST_F(DbReceipts, AuditUnauditAndDeleteTellTheirStates)
{
    ReceiptDraft d = draft("100");
    ASSERT_TRUE(receipts().save(d));
    struct Step {
        const char *name;
        std::function<BillOutcome()> act;
        const char *message;
        bool ok;
    };
    // The order matters, since each step starts from the state the one before it left. A refused
    // step changes nothing: after the second audit and the edit are refused, the unaudit still
    // succeeds. An id 1000 higher has no row and stands for a deleted receipt.
    const Step steps[] = {
        {"unaudit an unaudited", [&] { return receipts().unaudit(d.id); }, "该单据未审核确认,不能弃审!", false},
        {"audit", [&] { return receipts().audit(d.id); }, "审核完毕!", true},
        {"audit again", [&] { return receipts().audit(d.id); }, "该单据已审核确认,不能再审核!", false},
        {"edit an audited", [&] { return receipts().save(d); }, "该单据已审核确认,不能修改或删除!", false},
        {"unaudit", [&] { return receipts().unaudit(d.id); }, "弃审完毕!", true},
        {"audit a missing", [&] { return receipts().audit(d.id + 1000); }, "该单据可能被其他用户删除!", false},
        {"unaudit a missing", [&] { return receipts().unaudit(d.id + 1000); }, "该单据可能被其他用户删除!", false},
    };
    for (const Step &s : steps) {
        const BillOutcome o = s.act();
        EXPECT_EQ(o.ok, s.ok) << s.name;
        EXPECT_EQ(o.message.toStdString(), s.message) << s.name;
    }
    // Unaudit empties the checker, and that is what makes the receipt count as unaudited again.
    EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {d.id}).toString(), QString());
    // The checker date outlives the unaudit, so a date in this column does not prove that the
    // receipt is audited.
    EXPECT_EQ(value(QStringLiteral("SELECT checkerdate FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {d.id}).toDate(),
              QDate(2024, 4, 15));

    // Audited once more to show that delete is refused in that state and works after the unaudit.
    ASSERT_TRUE(receipts().audit(d.id));
    EXPECT_EQ(receipts().remove(d.id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ASSERT_TRUE(receipts().unaudit(d.id));
    EXPECT_TRUE(receipts().remove(d.id));
    EXPECT_EQ(receipts().remove(d.id).message, QStringLiteral("该单据可能被其他用户删除!")); // deleted meanwhile: said so
    // An edit of a receipt deleted meanwhile says so too.
    EXPECT_EQ(receipts().save(d).message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST(WriteOffRules, SignCapSettleAllAndClear)
{
    // The constructor's flag tells the goods side (true) from the receipt side (false). Only the
    // goods side marks a row as settled when its amount reaches the limit.
    WriteOffSide goods(true);
    const auto row = [](const char *limit) {
        WriteOffRow r;
        r.limit = Decimal::fromString(QString::fromLatin1(limit));
        return r;
    };
    // The limits cover an ordinary line, a return with negative money, a line with nothing left
    // and a small line.
    goods.rows = {row("1000"), row("-200"), row("0"), row("50")};
    struct Case {
        int row;
        const char *typed;
        const char *amount;
        bool chosen, settle;
    };
    // The typed number gives the size and the limit gives the sign: 50 on the limit -200 becomes
    // -50, and -20 on the limit 50 becomes 20. More than the limit is cut to it, so 1500 becomes
    // 1000 and the row is marked settled. Zero, an empty text or a limit of 0 leaves the row
    // unchosen.
    const Case cases[] = {
        {0, "300", "300", true, false},   {0, "1500", "1000", true, true}, {1, "50", "-50", true, false},
        {1, "-500", "-200", true, true},  {0, "0", "0", false, false},     {0, "", "0", false, false},
        {2, "10", "0", false, false},     {3, "-20", "20", true, false},
    };
    for (const Case &c : cases) {
        // The result only tells whether the text could be read: an empty text and a zero return
        // true although they choose nothing.
        EXPECT_TRUE(goods.enterAmount(c.row, QString::fromLatin1(c.typed)));
        const WriteOffRow &r = goods.rows[c.row];
        EXPECT_EQ(r.amount.toString().toStdString(), c.amount) << c.row << " " << c.typed;
        EXPECT_EQ(r.chosen, c.chosen) << c.row << " " << c.typed;
        EXPECT_EQ(r.settleAll, c.settle) << c.row << " " << c.typed;
    }
    // Not a number: the cell and the row's marks are cleared.
    goods.rows[0].settleAll = true;
    EXPECT_FALSE(goods.enterAmount(0, QStringLiteral("--5")));
    EXPECT_FALSE(goods.rows[0].chosen || goods.rows[0].settleAll);

    // Double-click, select all, clear all, and the settle-all mark alone.
    goods.clearAll();
    // A toggle takes the whole limit or gives it back. The total goes to 1000, then to 1000 - 200
    // = 800, and to -200 once row 0 is taken out again.
    goods.toggle(0);
    EXPECT_EQ(goods.total(), Decimal(1000));
    EXPECT_TRUE(goods.rows[0].settleAll);
    goods.toggle(1);
    EXPECT_EQ(goods.total(), Decimal(800));
    goods.toggle(0);
    EXPECT_EQ(goods.total(), Decimal(-200));
    goods.toggle(2); // limit 0: stays unchosen
    EXPECT_FALSE(goods.isChosen(2));
    // The part of 30 is raised to the full 50 by selectAll(), which gives 1000 - 200 + 0 + 50 =
    // 850.
    goods.enterAmount(3, QStringLiteral("30"));
    goods.selectAll();
    EXPECT_EQ(goods.total(), Decimal(850));
    goods.clearAll();
    EXPECT_TRUE(goods.total().isZero());
    // The settle-all mark can choose a row whose limit is 0, which toggle() cannot. Its amount
    // stays 0, so the total does not move.
    goods.flipSettleAll(2);
    EXPECT_TRUE(goods.isChosen(2));
    EXPECT_TRUE(goods.total().isZero());

    WriteOffSide receipts(false);
    receipts.rows = {row("800")};
    // 900 is cut to the 800 that remains, but reaching the limit sets no settle-all mark on this
    // side.
    receipts.enterAmount(0, QStringLiteral("900"));
    EXPECT_EQ(receipts.rows[0].amount, Decimal(800));
    EXPECT_FALSE(receipts.rows[0].settleAll);
    // After a flip, a receipt row must not be both chosen and marked as settled.
    receipts.flipSettleAll(0);
    EXPECT_FALSE(receipts.isChosen(0) && receipts.rows[0].settleAll);
}

TEST_F(DbReceipts, PostingWritesBalancedRowsAndMovesTheRunningMoney)
{
    const long long a = creditDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long r1 = auditedReceipt("1000");
    const long long r2 = auditedReceipt("200");
    // Saved but not audited, this receipt must stay out of the rows offered below.
    ReceiptDraft unaudited = draft("5", "", "", "");
    ASSERT_TRUE(receipts().save(unaudited));

    WriteOffSide goods(true), paid(false);
    goods.rows = openGoodsLines(conn(), QStringLiteral("C001"));
    paid.rows = openReceipts(conn(), QStringLiteral("C001"));
    ASSERT_EQ(goods.rows.size(), 2);
    ASSERT_EQ(paid.rows.size(), 2); // the unaudited one is not offered
    // The limit is the line's open money in the standard currency, 819 here.
    EXPECT_EQ(goods.rows[0].limit, Decimal(819));
    EXPECT_EQ(goods.rows[1].lineId, 2);

    // Nothing chosen; unbalanced.
    EXPECT_EQ(writeOff(conn()).post(QStringLiteral("C001"), goods, paid).message, QStringLiteral("请选定核销数据!"));
    goods.toggle(0);                       // 819, settled
    goods.enterAmount(1, QStringLiteral("381")); // part of line 2
    paid.toggle(0);                        // 1000
    EXPECT_EQ(writeOff(conn()).post(QStringLiteral("C001"), goods, paid).message, QStringLiteral("货单金额与回款金额不符!"));
    // The two refusals above wrote no row.
    EXPECT_EQ(count(QStringLiteral("Xs_MoneyWare")), 0);
    // The receipts now come to 1000 + 200 = 1200, the same as the goods with 819 + 381.
    paid.enterAmount(1, QStringLiteral("200"));
    QString code;
    const BillOutcome o = writeOff(conn()).post(QStringLiteral("C001"), goods, paid, &code);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据核销完毕! "));
    EXPECT_FALSE(code.isEmpty());

    // CapReturnMoney counts in the standard currency, and ReturnMoney is the same payment in the
    // delivery's own currency.
    EXPECT_EQ(deliveryLine(a, 1, "CapReturnMoney"), QStringLiteral("819"));
    EXPECT_EQ(deliveryLine(a, 1, "ReturnMoney"), QStringLiteral("117")); // 819 / 7
    EXPECT_EQ(deliveryLine(a, 1, "settleallflag"), QStringLiteral("1"));
    EXPECT_EQ(deliveryLine(a, 2, "CapReturnMoney"), QStringLiteral("381"));
    // 381 / 7 = 54.428…, rounded to 54.43.
    EXPECT_EQ(deliveryLine(a, 2, "ReturnMoney"), QStringLiteral("54.43"));
    EXPECT_EQ(deliveryLine(a, 2, "settleallflag"), QStringLiteral("0"));
    EXPECT_EQ(receiptColumn(r1, "CapitalRemainMoney"), QStringLiteral("0"));
    EXPECT_EQ(receiptColumn(r2, "CapitalRemainMoney"), QStringLiteral("0"));
    // The rows name their delivery line by id and their grid serials.
    RecordSet rows = conn().query(QStringLiteral("SELECT billtype, billid, ConsignBillSubID, MoneyWareSubId, CapitalUsedMoney "
                                                 "FROM Xs_MoneyWare WHERE MoneyWareCode = ? ORDER BY billtype DESC, MoneyWareSubId"),
                                  {code});
    QStringList got;
    // Ids differ from run to run, so they are replaced by the names a, r1 and r2; a row that
    // points to any other bill shows as "?".
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        got << QStringLiteral("%1/%2/%3/%4/%5")
                   .arg(rows.toInt(u"billtype"))
                   .arg(rows.toInt(u"billtype") == 1 ? (rows.toInt64(u"billid") == a ? "a" : "?")
                                                    : (rows.toInt64(u"billid") == r1 ? "r1" : rows.toInt64(u"billid") == r2 ? "r2" : "?"))
                   .arg(rows.toInt64(u"ConsignBillSubID"))
                   .arg(rows.toInt(u"MoneyWareSubId"))
                   .arg(rows.dec(u"CapitalUsedMoney").toString());
    // Each entry reads type/bill/delivery line/serial/amount. Receipt rows have no delivery line
    // and carry 0, and the serials start at 1 on both sides.
    EXPECT_EQ(str(got), "1/a/1/1/819,1/a/2/2/381,0/r1/0/1/1000,0/r2/0/2/200");
    expectBalancedBooks();

    // Written off: no unaudit, no edit, no delete; the settled line leaves the fill.
    EXPECT_EQ(receipts().unaudit(r1).message, QStringLiteral("该回款单已核销,不能弃审!"));
    EXPECT_EQ(openGoodsLines(conn(), QStringLiteral("C001")).size(), 1);
    EXPECT_TRUE(openReceipts(conn(), QStringLiteral("C001")).isEmpty());

    // The same (now stale) choice again: refused under the locks, nothing written.
    const BillOutcome again = writeOff(conn()).post(QStringLiteral("C001"), goods, paid);
    EXPECT_FALSE(again);
    // The refusal names the number of the first goods row, so the user can see which document has
    // changed.
    EXPECT_EQ(again.message, writeOffChangedMessage(goods.rows[0].number));
    // Still the two goods rows and two receipt rows of the first posting.
    EXPECT_EQ(count(QStringLiteral("Xs_MoneyWare")), 4);
    expectBalancedBooks();
}

// Running money moved by many small write-offs ends exactly where the
// amounts say: SQLite adds such columns as binary fractions, which leave a
// residue unless each step is rounded to the column.
TEST_F(DbReceipts, SmallWriteOffsLeaveNoResidueInTheRunningMoney)
{
    const long long a = creditDelivery();
    const long long r = auditedReceipt("0.3");
    // Both sides are loaded again in each round, because the round before changed the stored money
    // and old rows would be refused. In binary fractions 0.3 less three times 0.1 does not end at
    // 0, and three times 0.1 does not add up to exactly 0.3.
    for (int i = 0; i < 3; ++i) {
        WriteOffSide goods(true), paid(false);
        goods.rows = openGoodsLines(conn(), QStringLiteral("C001"));
        paid.rows = openReceipts(conn(), QStringLiteral("C001"));
        ASSERT_EQ(paid.rows.size(), 1) << i;
        goods.enterAmount(0, QStringLiteral("0.1"));
        paid.enterAmount(0, QStringLiteral("0.1"));
        ASSERT_TRUE(writeOff(conn()).post(QStringLiteral("C001"), goods, paid)) << i;
    }
    EXPECT_EQ(receiptColumn(r, "CapitalRemainMoney"), QStringLiteral("0"));
    EXPECT_EQ(deliveryLine(a, 1, "CapReturnMoney"), QStringLiteral("0.3"));
    // Even a tiny residue would keep the receipt on offer, so the empty list is part of the proof.
    EXPECT_TRUE(openReceipts(conn(), QStringLiteral("C001")).isEmpty());
    expectBalancedBooks();
}

TEST_F(DbReceipts, SettleAllAloneAndAReturnLineOffsetADelivery)
{
    const long long a = creditDelivery();
    const long long b = creditDelivery();
    // b as a return of -200 in the standard currency.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET BillType = 1 WHERE ConsignBillMainID = ?"), {b});
    // -200 / 7 = -28.57 keeps the two money columns in step at the delivery's rate.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET capitalWhole = -200, wholeMoney = -28.57 "
                                  "WHERE ConsignBillMainID = ?"),
                   {b});
    const long long r = auditedReceipt("800");
    WriteOffSide goods(true), paid(false);
    goods.rows = openGoodsLines(conn(), QStringLiteral("C001"));
    paid.rows = openReceipts(conn(), QStringLiteral("C001"));
    ASSERT_EQ(goods.rows.size(), 2);
    goods.selectAll();
    // The toggle takes the full 800; the amount is then cut to the goods total, 819 - 200 = 619,
    // so that both sides match.
    paid.toggle(0);
    ASSERT_EQ(goods.total(), Decimal(619));
    paid.enterAmount(0, QStringLiteral("619"));
    ASSERT_TRUE(writeOff(conn()).post(QStringLiteral("C001"), goods, paid));
    // Both deliveries' line 1 each get their own money, back in the delivery's currency.
    EXPECT_EQ(deliveryLine(a, 1, "CapReturnMoney"), QStringLiteral("819"));
    EXPECT_EQ(deliveryLine(a, 1, "ReturnMoney"), QStringLiteral("117"));
    EXPECT_EQ(deliveryLine(b, 1, "CapReturnMoney"), QStringLiteral("-200"));
    EXPECT_EQ(deliveryLine(b, 1, "ReturnMoney"), QStringLiteral("-28.57"));
    // 800 - 619 = 181 stays open on the receipt.
    EXPECT_EQ(receiptColumn(r, "CapitalRemainMoney"), QStringLiteral("181"));
    expectBalancedBooks();

    // A line settled by its mark alone: amount 0, nothing moved but the flag.
    const long long c = creditDelivery();
    WriteOffSide g2(true), p2(false);
    g2.rows = openGoodsLines(conn(), QStringLiteral("C001"));
    // Lines a and b were settled by the posting above, so only the new delivery is offered.
    ASSERT_EQ(g2.rows.size(), 1);
    // The receipt side stays empty. The mark alone counts as a choice, and the posting balances
    // because both totals are 0.
    g2.flipSettleAll(0);
    ASSERT_TRUE(writeOff(conn()).post(QStringLiteral("C001"), g2, p2));
    EXPECT_EQ(deliveryLine(c, 1, "settleallflag"), QStringLiteral("1"));
    EXPECT_EQ(deliveryLine(c, 1, "CapReturnMoney"), QStringLiteral("0"));
}

// A line of 1.05 USD (7.48 RMB at 7.1234) written off in two halves of
// 3.74 RMB: each is 0.53 USD rounded, yet the line ends received at its own
// 1.05 once its standard money received comes to its 7.48. A delivery in
// the standard currency (no currency, no rate) receives the standard money.
TEST_F(DbReceipts, WriteOffsThatCompleteALineReceiveItsOwnAmount)
{
    struct Case {
        bool dollars; // else the delivery has no currency: 7.48 RMB
        QStringList parts;    // written off in turn
        const char *received; // ReturnMoney after each
    };
    // Converting each half by itself would end at 0.53 + 0.53 = 1.06, so the write-off that
    // completes the line has to bring it to 1.05. With parts of 1, each gives 1 / 7.1234 = 0.14,
    // and the last part again ends at 1.05. The single 3.74 does not complete its line and stays
    // at the rounded 0.53.
    const Case cases[] = {
        {true, {"3.74", "3.74"}, "0.53 1.05"},
        {true, {"1", "1", "5.48"}, "0.14 0.28 1.05"},
        {true, {"7.48"}, "1.05"},
        {false, {"3.74", "3.74"}, "3.74 7.48"},
        {true, {"3.74"}, "0.53"},
    };
    for (const Case &c : cases) {
        const long long a = creditDelivery();
        // The delivery without a currency gets the rate 0, so its money must be taken over as it
        // is and not divided by the rate.
        conn().execute(c.dollars ? QStringLiteral("UPDATE Xs_ConsignBillMain SET exchrate = 7.1234 WHERE ConsignBillMainID = ?")
                                 : QStringLiteral("UPDATE Xs_ConsignBillMain SET foreigncurrcode = NULL, exchrate = 0 "
                                                  "WHERE ConsignBillMainID = ?"),
                       {a});
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET wholeMoney = ?, capitalWhole = 7.48 "
                                      "WHERE ConsignBillMainID = ?"),
                       {c.dollars ? QStringLiteral("1.05") : QStringLiteral("7.48"), a});
        // One receipt covers the whole line; in the last case half of it is left over.
        auditedReceipt("7.48");
        QStringList received;
        for (const QString &part : c.parts) {
            WriteOffSide goods(true), paid(false);
            // The sides are loaded again for each part, so the limits are what the parts before
            // have left.
            goods.rows = openGoodsLines(conn(), QStringLiteral("C001"));
            paid.rows = openReceipts(conn(), QStringLiteral("C001"));
            ASSERT_EQ(goods.rows.size(), 1) << c.parts.join(u' ').toStdString();
            goods.enterAmount(0, part);
            paid.enterAmount(0, part);
            ASSERT_TRUE(writeOff(conn()).post(QStringLiteral("C001"), goods, paid)) << c.parts.join(u' ').toStdString();
            received << deliveryLine(a, 1, "ReturnMoney");
        }
        EXPECT_EQ(received.join(u' '), QString::fromLatin1(c.received)) << c.parts.join(u' ').toStdString();
        // The books are checked before the clean-up, which sets remaining money to 0 without any
        // write-off rows behind it.
        expectBalancedBooks();
        // Each case on a customer line of its own.
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET settleallflag = 1"));
        conn().execute(QStringLiteral("UPDATE Xs_ReturnMoney SET CapitalRemainMoney = 0"));
    }
}

TEST_F(DbReceipts, ACashInvoicesReceiptIsBornWrittenOffAndNeverOffered)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "10"}});
    // An invoice without credit is a cash sale, and auditing it creates the receipt together with
    // its write-off.
    d.header.credit = false;
    const long long inv = saveInvoice(d);
    ASSERT_TRUE(posting().audit(inv));
    // The invoice itself keeps the id of the receipt that its audit made.
    const long long receipt = value(QStringLiteral("SELECT ReturnMoneyID FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
                                    {inv})
                                  .toLongLong();
    ASSERT_GT(receipt, 0);
    EXPECT_TRUE(openReceipts(conn(), QStringLiteral("C001")).isEmpty());
    EXPECT_TRUE(openGoodsLines(conn(), QStringLiteral("C001")).isEmpty()); // cash-sale lines never show
    EXPECT_EQ(receipts().unaudit(receipt).message, QStringLiteral("该回款单已核销,不能弃审!"));
    expectBalancedBooks();
    // Undoing the invoice's audit is the way back: it removes both the receipt and its write-off
    // rows, while unauditing the receipt directly is refused.
    ASSERT_TRUE(posting().unaudit(inv));
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 0);
    EXPECT_EQ(count(QStringLiteral("Xs_MoneyWare")), 0);
}

// Two workstations at once: only one write-off of a receipt wins, and an edit
// or an unaudit racing a write-off never gives written-off money back.
TEST_F(DbReceipts, RacesWithAWriteOffNeverLoseOrDoubleMoney)
{
    creditDelivery();
    creditDelivery();
    // The receipt covers only one of the two open lines, so both postings cannot succeed.
    const long long r = auditedReceipt("819");
    // Fills both sides over the given connection and chooses one goods line and the first receipt,
    // each at its full limit.
    const auto choice = [&](Connection &c, int line, WriteOffSide &goods, WriteOffSide &paid) {
        goods.rows = openGoodsLines(c, QStringLiteral("C001"));
        paid.rows = openReceipts(c, QStringLiteral("C001"));
        goods.toggle(line);
        paid.toggle(0);
    };
    // Both fill before either posts.
    std::unique_ptr<Connection> second = openSecond();
    WriteOffSide g1(true), p1(false), g2(true), p2(false);
    // The workstations choose different goods lines but the same receipt, so the receipt is what
    // they compete for.
    choice(conn(), 0, g1, p1);
    choice(*second, 1, g2, p2);
    const QStringList failures = runOnWorkstations(params(), 2, [&](Connection &c, int w) {
        const BillOutcome o = writeOff(c).post(QStringLiteral("C001"), w == 0 ? g1 : g2, w == 0 ? p1 : p2);
        // A refusal is turned into an exception so that it appears among the failures, which must
        // come to exactly one.
        if (!o)
            throw std::runtime_error(o.message.toStdString());
    });
    ASSERT_EQ(failures.size(), 1) << str(failures);
    // The loser may either find the receipt changed or be told that the other user is still
    // working on it; which one depends on timing.
    EXPECT_TRUE(failures.first().contains(QStringLiteral("已被其他用户核销或修改")) ||
                failures.first() == QStringLiteral("其他用户正在处理该单据,请稍后再试!"))
        << failures.first().toStdString();
    EXPECT_EQ(receiptColumn(r, "CapitalRemainMoney"), QStringLiteral("0"));
    expectBalancedBooks();

    // Unaudit racing a write-off of another receipt: one of the two.
    const long long r2 = auditedReceipt("819");
    WriteOffSide g3(true), p3(false);
    g3.rows = openGoodsLines(conn(), QStringLiteral("C001"));
    p3.rows = openReceipts(conn(), QStringLiteral("C001"));
    // The line that lost the first race is the only one still open.
    ASSERT_EQ(g3.rows.size(), 1);
    g3.toggle(0);
    p3.toggle(0);
    // Either side may win, so the outcomes are not looked at here; only the state left behind is
    // checked.
    runOnWorkstations(params(), 2, [&](Connection &c, int w) {
        if (w == 0)
            writeOff(c).post(QStringLiteral("C001"), g3, p3);
        else
            receipts(c).unaudit(r2);
    });
    const bool audited = !value(QStringLiteral("SELECT Checker FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {r2}).toString().isEmpty();
    const Decimal remain = Decimal::fromString(receiptColumn(r2, "CapitalRemainMoney"));
    // Two ends are right: still audited with nothing remaining, or unaudited with the full 819. A
    // mix of them would mean money lost or given back twice.
    EXPECT_TRUE(audited ? remain.isZero() : remain == Decimal(819)) << audited << " " << remain.toString().toStdString();
    expectBalancedBooks();

    // An edit racing a write-off: the edit refuses a receipt written off
    // meanwhile and never restores its remaining money.
    if (!audited) {
        // Whoever won the race, the test goes on with r2 audited.
        ASSERT_TRUE(receipts().audit(r2));
    }
    const long long r3 = auditedReceipt("100");
    // The receipt has to be unaudited at this moment, the state in which an edit could be started.
    ASSERT_TRUE(receipts().unaudit(r3));
    ReceiptDraft edit = draft("100", "", "", "");
    // The draft gets the id, number and row version of the stored row, like an edit opened before
    // the other workstation acts.
    edit.id = r3;
    edit.number = value(QStringLiteral("SELECT ReturnMoneyCode FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {r3}).toString();
    // Read before the audit below, so the version belongs to the row as it was when the edit
    // began.
    edit.rowVersion = readRowVersion(conn(), QStringLiteral("Xs_ReturnMoney"), QStringLiteral("ReturnMoneyID"), r3);
    // Meanwhile another workstation audits and writes it off in part.
    ASSERT_TRUE(receipts(*second).audit(r3));
    // Setting 40 directly stands for a write-off of 60 out of the 100.
    conn().execute(QStringLiteral("UPDATE Xs_ReturnMoney SET CapitalRemainMoney = 40 WHERE ReturnMoneyID = ?"), {r3});
    EXPECT_EQ(receipts().save(edit).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    // An edit that went through would have put the whole 100 back as open money; 40 shows that the
    // stored row was left alone.
    EXPECT_EQ(receiptColumn(r3, "CapitalRemainMoney"), QStringLiteral("40"));
}
