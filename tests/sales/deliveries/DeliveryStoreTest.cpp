/*
 * Runs the delivery store against a database through the whole life of a delivery: filled from an
 * audited sales order, saved, audited, receipted, unaudited, edited and deleted. A draft made by
 * filled() or load() is changed cell by cell and handed to save(), and the results are then read
 * back with plain SQL instead of through the store alone. The order's running totals are the state
 * shared between steps: saving leaves them alone, audit adds to them, a receipt moves them by the
 * difference and unaudit takes them back. Direct UPDATE statements stand for what other documents
 * or workstations do in between. Message texts are compared exactly, so a reworded refusal in the
 * store breaks these tests.
 */
#include "sales/deliveries/DeliveryFixture.h"

#include "sales/deliveries/DeliveryLineRules.h"

using ly::BillOutcome;
using ly::DeliveryDraft;
using ly::DeliverySaveMode;

class DbDelivery : public DeliveryDbTest {};

// The quantity left comes from the order's running totals, which only an audit moves, so the first
// delivery has to be audited and not merely saved before the second fill.
TEST_F(DbDelivery, AFillTakesWhatIsLeftToDeliverAndLeavesOutLinesWithNothingLeft)
{
    // The order lines are for 10 pieces each at 11.7 with tax and 10 without, at a rate of 7. The
    // amounts expected throughout these tests follow from that: a full line is 10 x 11.7 = 117, or
    // 819 in the standard currency.
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
    // 4 of line 1 and all of line 2 delivered.
    DeliveryDraft first = filled(order);
    first.lines[0].setCell(u"005", QStringLiteral("4"));
    // Dropping the last line keeps M003 wholly undelivered. After the audit the lines have 10 - 4
    // = 6, 10 - 10 = 0 and 10 - 0 = 10 left.
    first.lines.removeLast();
    const long long d = saveDelivery(first);
    ASSERT_TRUE(store().audit(d));

    const DeliveryDraft next = filled(order);
    ASSERT_EQ(next.lines.size(), 2);
    const ly::DeliveryLine &l = next.lines.at(0);
    EXPECT_EQ(l.cell(u"001"), QStringLiteral("M001"));
    // The link is the number of the order's line, not the position in the draft. The audit posts
    // by it, so it must survive the skipping of lines before it.
    EXPECT_EQ(l.orderSubId, 1);
    // The amounts worked out of the quantity left are shown at the amount's decimals.
    for (const auto &[code, text] : {std::pair{u"005", "6"}, std::pair{u"007", "6"}, std::pair{u"010", "70.20"},
                                     std::pair{u"011", "60.00"}, std::pair{u"009", "10.20"}, std::pair{u"008", "11.7"},
                                     std::pair{u"013", "0.17"}})
        EXPECT_EQ(l.cell(code), QString::fromLatin1(text)) << QString::fromUtf16(code).toStdString();
    EXPECT_EQ(next.lines.at(1).cell(u"001"), QStringLiteral("M003"));
    // Second in the draft but third on the order: renumbering the links after the skip would post
    // M003's quantity to the line of M002.
    EXPECT_EQ(next.lines.at(1).orderSubId, 3);
    EXPECT_EQ(next.header.fieldText(ly::DlvCustomer), QStringLiteral("深圳华强电子"));
    EXPECT_EQ(next.header.fieldTag(ly::DlvCustomer), QStringLiteral("C001"));
    // The order field carries the order's id as its tag, while its text is the order code.
    EXPECT_EQ(next.header.fieldTag(ly::DlvOrder), QString::number(order));
    EXPECT_EQ(next.header.fieldText(ly::DlvRate), QStringLiteral("7"));
    EXPECT_EQ(next.header.fieldTag(ly::DlvRate), QStringLiteral("0"));
}

// A fill is all or nothing: it either replaces the lines and the order in the header together, or
// gives a message and leaves the draft as it was.
TEST_F(DbDelivery, ARefillReplacesTheLinesAndARefusedOrderLeavesTheDraftAlone)
{
    const long long a = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long b = auditedOrder({QStringLiteral("M003")});
    DeliveryDraft d = filled(a);
    // The draft already holds the two lines of the first order. Appending instead of replacing
    // would give three lines, and some of them would be linked to an order the header no longer
    // names.
    ASSERT_EQ(store().fillFromOrder(orderCode(b), d).message, QString());
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines.at(0).cell(u"001"), QStringLiteral("M003"));

    const long long unaudited = saveNew();
    const long long closed = auditedOrder();
    // Only the closer is set, so this order is still audited: being closed is enough for the
    // refusal, with the same message as for an order never audited.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Closer = 'x' WHERE OrderBillMainId = ?"), {closed});
    for (const auto &[code, message] : {std::pair{orderCode(unaudited), "此订单已经被关闭或未被审核!"},
                                        std::pair{orderCode(closed), "此订单已经被关闭或未被审核!"},
                                        std::pair{QStringLiteral("NONE"), "此订单不存在!"}}) {
        // A fresh copy for each code, so that damage done by one refused fill can't carry over
        // into the next case.
        DeliveryDraft kept = d;
        const BillOutcome o = store().fillFromOrder(code, kept);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QString::fromUtf8(message));
        EXPECT_EQ(kept.lines.size(), 1);
        // The header must still name the order its remaining line came from, or the link of that
        // line would point into the wrong order.
        EXPECT_EQ(kept.header.fieldTag(ly::DlvOrder), QString::number(b));
    }
}

// Saving writes the new id and code into the draft itself, which is why d can be used for the
// queries after it. An ordinary delivery names itself as its return source and starts without a
// checker.
TEST_F(DbDelivery, ANewDeliveryIsNumberedAndStoredWithItsSourceLinesAndStandardAmounts)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    DeliveryDraft d = filled(order);
    const BillOutcome o = store().save(d, DeliverySaveMode::New, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 发货单号:") + d.header.fieldText(ly::DlvCode));
    EXPECT_TRUE(d.header.fieldText(ly::DlvCode).startsWith(u"FHD"));
    ly::RecordSet m = conn().query(QStringLiteral("SELECT * FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {d.id});
    ASSERT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m.toInt64(u"returnsource"), d.id);
    EXPECT_EQ(m.toInt64(u"OrderBillMainID"), order);
    EXPECT_EQ(m.trimmed(u"Checker"), QString());
    EXPECT_EQ(m.toInt(u"PreFlag"), 0);
    EXPECT_EQ(m.toInt(u"kjyear"), 2024);
    EXPECT_EQ(m.toInt(u"period"), 4);
    ly::RecordSet s = conn().query(QStringLiteral("SELECT * FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                  "ORDER BY ConsignBillSubID"),
                                   {d.id});
    ASSERT_EQ(s.recordCount(), 2);
    // Rows are counted from 0 here but lines from 1, so this is the delivery's second line, which
    // comes from the order's second line.
    s.moveTo(1);
    EXPECT_EQ(s.toInt(u"ConsignBillSubID"), 2);
    EXPECT_EQ(s.toInt64(u"OrderBillSubId"), 2);
    // 10 x 11.7 = 117 in the order's currency, and 117 x 7 = 819 in the standard one.
    EXPECT_EQ(s.dec(u"wholeMoney").toString(), QStringLiteral("117"));
    EXPECT_EQ(s.dec(u"capitalWhole").toString(), QStringLiteral("819"));
    // Nothing is posted before the audit.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));

    // An opening delivery is marked; the load gives back what was saved.
    DeliveryDraft opening = filled(order);
    // The order can be filled from again in full because the delivery above is saved but not
    // audited, so it has taken nothing from what is left.
    saveDelivery(opening, DeliverySaveMode::Opening);
    EXPECT_EQ(value(QStringLiteral("SELECT PreFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {opening.id})
                  .toInt(),
              1);
    // The draft saved first is loaded, not the opening one. Its links to the order lines must come
    // back, since a later edit stores whatever the loaded draft holds.
    const std::optional<DeliveryDraft> loaded = store().load(d.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->lines.size(), 2);
    EXPECT_EQ(loaded->lines.at(1).orderSubId, 2);
    EXPECT_EQ(loaded->lines.at(0).cell(u"016"), QStringLiteral("700"));
    EXPECT_EQ(loaded->header.fieldText(ly::DlvOrder), orderCode(order));
    EXPECT_EQ(loaded->header.fieldText(ly::DlvCustomer), QStringLiteral("深圳华强电子"));
}

// Without a currency the delivery is in the standard currency: each line's
// six standard-currency columns hold its own amounts, so that every report in
// the standard currency counts it.
TEST_F(DbDelivery, WithoutACurrencyTheStandardColumnsHoldTheAmountsThemselves)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    DeliveryDraft d = filled(order);
    // Text and tag are both cleared, for the currency and for the rate, so neither is left to
    // convert with.
    d.header.setField(ly::DlvCurrency, QString(), QString());
    d.header.setField(ly::DlvRate, QString(), QString());
    // Set on the first line only; the last check reads that line's row.
    d.lines[0].setCell(u"016", QStringLiteral("3.5"));
    const long long id = saveDelivery(d);
    EXPECT_TRUE(value(QStringLiteral("SELECT foreigncurrcode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
                    .toString()
                    .isEmpty());
    ly::RecordSet s = conn().query(QStringLiteral("SELECT * FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                  "ORDER BY ConsignBillSubID"),
                                   {id});
    ASSERT_EQ(s.recordCount(), 2);
    // Each standard-currency column beside the column in the delivery's own currency that it must
    // equal. The discount is the sixth and has no partner, so it is checked apart.
    const std::pair<const char16_t *, const char16_t *> pairs[] = {
        {u"CapitalTaxUnitPrice", u"taxUnitPrice"}, {u"capitalUnitPrice", u"unitPrice"},
        {u"capitalTax", u"taxMoney"},              {u"capitalWhole", u"wholeMoney"},
        {u"capitalMoney", u"consignMoney"}};
    for (s.moveFirst(); !s.eof(); s.moveNext())
        for (const auto &[standard, own] : pairs) {
            // Two columns both left at zero would also be equal, so the amount itself has to be
            // there before the comparison means anything.
            EXPECT_FALSE(s.dec(own).isZero()) << QString::fromUtf16(own).toStdString();
            EXPECT_EQ(s.dec(standard), s.dec(own)) << QString::fromUtf16(standard).toStdString();
        }
    // The discount has no column of its own currency: its standard one holds it as typed.
    s.moveFirst();
    // The loop above ends past the last row, hence the move back to the first before reading.
    EXPECT_EQ(s.dec(u"capitalDiscount").toString(), QStringLiteral("3.5"));
}

// The lines go many to a statement: a value that does not fit is still
// refused at its own line, and nothing of the delivery is stored.
TEST_F(DbDelivery, AValueThatDoesNotFitIsToldByItsLine)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
    // The first and the last of three lines: the line told has to be found within the statement,
    // not taken as its first or last row.
    for (const int bad : {0, 2}) {
        DeliveryDraft d = filled(order);
        // The text has a null character in the middle. It is joined from three parts so that the
        // character is really part of the string and doesn't end it.
        d.lines[bad].setCell(u"012", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"));
        const BillOutcome o = store().save(d, DeliverySaveMode::New, {});
        EXPECT_EQ(o.message, QStringLiteral("单据中第  %1 条分录录入数据超出允许范围!").arg(bad + 1));
        EXPECT_EQ(o.line, bad + 1);
    }
    // With the last line bad, the header and two good lines come before it; none of them may stay
    // behind.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain")), 0);
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillSub")), 0);
}

// A column with nothing on any line is written by the statement itself:
// the rows it leaves are those the bound values leave.
TEST_F(DbDelivery, ColumnsEmptyOnEveryLineAreStoredAsWhenALineHasAValue)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    DeliveryDraft none = filled(order);
    const long long bare = saveDelivery(none);
    DeliveryDraft some = filled(order);
    // The values go on the first line only. That makes the columns non-empty for the statement
    // while the second line, the one compared, still has nothing of its own in them.
    some.lines[0].setCell(u"012", QStringLiteral("备注"));
    some.lines[0].setCell(u"014", QStringLiteral("破损"));
    some.lines[0].setCell(u"017", QStringLiteral("TI"));
    some.lines[0].setCell(u"006", QStringLiteral("1"));
    some.lines[0].setCell(u"016", QStringLiteral("1"));
    const long long mixed = saveDelivery(some);
    const QString columns = QStringLiteral("remark, losecause, pinpai, miaoshu, EmergeQuantity, capitalDiscount");
    // Reads the second line's columns as text and spells out NULL, because a NULL and an empty
    // string would otherwise look alike and hide a difference between the two ways of writing.
    const auto stored = [&](long long id) {
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT %1 FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                       "AND ConsignBillSubID = 2").arg(columns),
                                        {id});
        QStringList out;
        for (int c = 0; c < rs.fieldCount(); ++c)
            out << (rs.isNull(0, c) ? QStringLiteral("NULL") : rs.text(0, c));
        return out;
    };
    EXPECT_EQ(stored(bare), stored(mixed));
    // Equality alone would also hold if both ways stored NULL, so the values are fixed here: empty
    // strings for the text columns and 0 for the numbers.
    EXPECT_EQ(stored(bare), (QStringList{QString(), QString(), QString(), QString(), QStringLiteral("0"),
                                         QStringLiteral("0")}));
}

TEST_F(DbDelivery, TheSaveRefusesWithTheMessageOfTheFirstFailingCheck)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    const auto closeOrder = [&] {
        conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Closer = 'x' WHERE OrderBillMainId = ?"), {order});
    };
    struct Case {
        const char *name;
        std::function<void(DeliveryDraft &)> change;
        const char *message;
        // Empty unless a case sets it. The required column and required header field are refused
        // only because their case passes a rule for them: a delivered quantity of 0 passes the
        // fixed check, which refuses just negative ones.
        ly::SalesOrderSaveRules rules = {};
    };
    // The rule for a column brings its whole message and gets the line number put before it; the
    // rule for a header field brings the field's name, from which the message is made. The closed
    // period returns an empty message because it is told in a dialog instead.
    const Case cases[] = {
        {"no lines", [](DeliveryDraft &d) { d.lines.clear(); }, "单据分录行数不能为零!"},
        {"unknown material", [](DeliveryDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("M999")); },
         "(第 2 条单据分录)-此货物编码不存在!"},
        {"negative delivered quantity", [](DeliveryDraft &d) { d.lines[0].setCell(u"005", QStringLiteral("-1")); },
         "(第 1 条单据分录)-发货数量必须大于等于0!"},
        {"negative received quantity", [](DeliveryDraft &d) { d.lines[1].setCell(u"007", QStringLiteral("-2")); },
         "(第 2 条单据分录)-实收数量必须大于等于0!"},
        {"a rate of zero", [](DeliveryDraft &d) { d.header.setField(ly::DlvRate, QStringLiteral("0"), QStringLiteral("0")); },
         "汇率必须大于零!"},
        {"a required column", [](DeliveryDraft &d) { d.lines[0].setCell(u"005", QStringLiteral("0")); },
         "(第 1 条单据分录)-发货数量不能为零!",
         {{}, {{QStringLiteral("005"), 2, QStringLiteral("发货数量不能为零!")}}}},
        {"a required header field", [](DeliveryDraft &d) { d.header.setField(ly::DlvCustomer, QString()); },
         "客户不能为空!", {{{ly::DlvCustomer, QStringLiteral("客户"), 1}}, {}}},
        {"a closed sales period", [](DeliveryDraft &d) { d.header.setField(ly::DlvDate, QStringLiteral("2024-03-15")); },
         ""},
    };
    // The answer has to be ready before the loop, since the closed period's dialog comes up inside
    // save().
    ui->answer(ly::ResultOk);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled anew for each case; as no refused save posts anything, the order still has its
        // full quantities.
        DeliveryDraft d = filled(order);
        c.change(d);
        const BillOutcome o = store().save(d, DeliverySaveMode::New, c.rules);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
    }
    // Exactly one dialog for all the cases: the other refusals come back in the outcome and show
    // nothing themselves.
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("当前单据日期所在的会计期间已经结帐!")});
    // The source order is read again when a new delivery is saved.
    DeliveryDraft d = filled(order);
    // Closed only after the fill, because a closed order can't be filled from. The draft is good
    // in itself, so the refusal must come from reading the order again.
    closeOrder();
    const BillOutcome o = store().save(d, DeliverySaveMode::New, {});
    EXPECT_EQ(o.message, QStringLiteral("此订单已经被关闭或未被审核!"));
    EXPECT_EQ(o.field, ly::DlvOrder);
    // Covers the refused cases above as well as the closed order: no header was left by any of
    // them.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain")), 0);
}

// With two order lines of the same material, posting by material alone would put 3 and 10 on one
// line. The links keep them apart, and the unaudit has to take each amount from the line the audit
// gave it to.
TEST_F(DbDelivery, AuditAndUnauditPostEachLineToItsOwnOrderLine)
{
    // Two order lines of one material, each delivered by its own line.
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M001"), QStringLiteral("M002")});
    DeliveryDraft d = filled(order);
    d.lines[0].setCell(u"005", QStringLiteral("3"));
    // Setting a cell doesn't work out the others, so the amount for 3 pieces is given by hand: 3 x
    // 11.7 = 35.1, stored as 35.1 x 7 = 245.7 in the standard currency.
    d.lines[0].setCell(u"010", QStringLiteral("35.1"));
    // A line typed by hand posts to the first line of its material.
    d.lines[2].orderSubId = 0;
    const long long id = saveDelivery(d);
    const BillOutcome a = store().audit(id);
    EXPECT_EQ(a.message, QStringLiteral("审核完毕!"));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("3"));
    EXPECT_EQ(orderLine(order, 1, "ConsignMoney"), QStringLiteral("35.1"));
    EXPECT_EQ(orderLine(order, 1, "CapConsignMoney"), QStringLiteral("245.7"));
    EXPECT_EQ(orderLine(order, 2, "ConsignQuantity"), QStringLiteral("10"));
    EXPECT_EQ(orderLine(order, 3, "ConsignQuantity"), QStringLiteral("10"));
    // A second audit must be refused, or the quantities would be posted to the order twice.
    EXPECT_EQ(store().audit(id).message, QStringLiteral("该单据已审核确认,不能再审核!"));

    EXPECT_EQ(store().unaudit(id).message, QStringLiteral("弃审完毕!"));
    // The quantity and both amounts go back to zero on all three lines, including the one found by
    // its material.
    for (int n = 1; n <= 3; ++n)
        for (const char *c : {"ConsignQuantity", "ConsignMoney", "CapConsignMoney"})
            EXPECT_EQ(orderLine(order, n, c), QStringLiteral("0")) << n << c;
    EXPECT_EQ(store().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));
    // An id that isn't in the table is told as a document someone else has deleted.
    EXPECT_EQ(store().audit(4711).message, QStringLiteral("该单据可能被其他用户删除!"));
}

// Since all the obstacles stand at once, the message shows which guard is asked first; lifting
// that one uncovers the next. Changing the order of the guards in the store changes the messages
// expected here.
TEST_F(DbDelivery, TheUnauditGuardsRefuseInTheirOrder)
{
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    ASSERT_TRUE(store().audit(id));
    const QString code = d.header.fieldText(ly::DlvCode);
    // Every guard holds at once; each is taken away in turn.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET EmergeQuantity = 1, InvQuantity = 1, "
                                  "ReturnMoney = 5, CapReturnMoney = 35 WHERE ConsignBillMainID = ?"),
                   {id});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET AccountOpt = 'x', ReceiveFlag = 1 "
                                  "WHERE ConsignBillMainID = ?"),
                   {id});
    // A sales return lives in the same table with BillType 1 and points back to the delivery by
    // returnsource.
    conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                     {{QStringLiteral("ConsignBillMainID"), 9001}, {QStringLiteral("ConsignCode"), QStringLiteral("THD1")},
                      {QStringLiteral("ConsignDate"), QDate(2024, 4, 16)}, {QStringLiteral("BillType"), 1},
                      {QStringLiteral("returnsource"), id}});
    // The road and ship documents refer to the delivery by its code, not by its id.
    conn().insertRow(QStringLiteral("Tr_RoadDeliver"), {{QStringLiteral("RoadDeliverID"), 1}, {QStringLiteral("LdgNum"), code}});
    conn().insertRow(QStringLiteral("Tr_ShipDeliver"), {{QStringLiteral("ShipDeliverID"), 1}, {QStringLiteral("LdgNum"), code}});
    // Each message is paired with the statement that removes its cause, in the order of the
    // guards. The first six messages have a full-width comma and the last two a plain one; the
    // comparison is exact.
    const std::pair<const char *, QString> steps[] = {
        {"该发货单已出库，不允许弃审!", QStringLiteral("UPDATE Xs_ConsignBillSub SET EmergeQuantity = 0")},
        {"该发货单已开票，不允许弃审!", QStringLiteral("UPDATE Xs_ConsignBillSub SET InvQuantity = 0")},
        {"该发货单已核销，不允许弃审!", QStringLiteral("UPDATE Xs_ConsignBillSub SET ReturnMoney = 0, CapReturnMoney = 0")},
        {"该发货单已结帐，不允许弃审!", QStringLiteral("UPDATE Xs_ConsignBillMain SET AccountOpt = ''")},
        {"该发货单已回执，不允许弃审!", QStringLiteral("UPDATE Xs_ConsignBillMain SET ReceiveFlag = 0")},
        {"该发货单有退货，不允许弃审!", QStringLiteral("DELETE FROM Xs_ConsignBillMain WHERE BillType = 1")},
        {"该发货单已经产生汽运送货单,不允许弃审!", QStringLiteral("DELETE FROM Tr_RoadDeliver")},
        {"该发货单已经产生水运送货单,不允许弃审!", QStringLiteral("DELETE FROM Tr_ShipDeliver")},
    };
    for (const auto &[message, lift] : steps) {
        EXPECT_EQ(store().unaudit(id).message, QString::fromUtf8(message));
        // A refused unaudit must not have taken anything off the order yet.
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
        conn().execute(lift);
    }
    EXPECT_EQ(store().unaudit(id).message, QStringLiteral("弃审完毕!"));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
}

// A receipt is saved on an audited delivery, whose quantities are already on the order, so the
// order gets only the difference between the old and the new lines.
TEST_F(DbDelivery, AReceiptChangesTheStoredLinesInPlaceAndMovesTheOrderByTheDifference)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    EXPECT_EQ(store().editable(id, true).message, QStringLiteral("该单据未审核,不能进行回执!"));
    ASSERT_TRUE(store().audit(id));
    // What other documents wrote on the lines meanwhile.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET EmergeQuantity = 2, ReturnMoney = 5, "
                                  "CapReturnMoney = 35, settleallflag = 1 WHERE ConsignBillMainID = ?"),
                   {id});
    // Issued and partly paid lines don't stop a receipt, though the same values would stop an
    // unaudit.
    EXPECT_TRUE(store().editable(id, true));

    DeliveryDraft r = *store().load(id);
    ly::DeliveryLineRules rules(conn(), deliveryContext());
    r.lines[0].setCell(u"005", QStringLiteral("9"));
    r.lines[0].setCell(u"007", QStringLiteral("8"));
    // Works out the amounts anew from the received quantity: 8 x 11.7 = 93.6, although 9 were
    // delivered.
    ASSERT_TRUE(rules.checkCell(r.lines, 0, u"007", r.header, true));
    r.lines[0].setCell(u"014", QStringLiteral("破损"));
    // Below the 2 already issued from this line, so the whole receipt is refused, the good first
    // line included.
    r.lines[1].setCell(u"007", QStringLiteral("1"));
    const BillOutcome below = store().save(r, DeliverySaveMode::Receipt, {});
    EXPECT_EQ(below.message, QStringLiteral("(第 2 条单据分录)-实收数量不能小于已出库数量!"));
    r.lines[1].setCell(u"007", QStringLiteral("10"));
    // The same draft is saved again after the refusal, so a refused receipt must leave it fit for
    // another try.
    const BillOutcome o = store().save(r, DeliverySaveMode::Receipt, {});
    ASSERT_TRUE(o) << o.message.toStdString();

    ly::RecordSet s = conn().query(QStringLiteral("SELECT * FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                  "ORDER BY ConsignBillSubID"),
                                   {id});
    EXPECT_EQ(s.dec(u"quantity").toString(), QStringLiteral("9"));
    EXPECT_EQ(s.dec(u"Recquantity").toString(), QStringLiteral("8"));
    EXPECT_EQ(s.dec(u"wholeMoney").toString(), QStringLiteral("93.6"));
    EXPECT_EQ(s.trimmed(u"losecause"), QStringLiteral("破损"));
    // These columns belong to other documents. Deleting the lines and inserting them again from
    // the draft would lose the 2 issued, the 5 paid and the settled flag.
    EXPECT_EQ(s.dec(u"EmergeQuantity").toString(), QStringLiteral("2"));
    EXPECT_EQ(s.dec(u"ReturnMoney").toString(), QStringLiteral("5"));
    EXPECT_EQ(s.toInt(u"settleallflag"), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiveFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id}).toInt(), 1);
    // The order follows the stored lines: 9 delivered at 93.60 (655.20 standard).
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("9"));
    // The quantity goes from 10 to 9 and the amount from 117 to 93.6; in the standard currency
    // that is 93.6 x 7 = 655.2.
    EXPECT_EQ(orderLine(order, 1, "ConsignMoney"), QStringLiteral("93.6"));
    EXPECT_EQ(orderLine(order, 1, "CapConsignMoney"), QStringLiteral("655.2"));
    EXPECT_EQ(orderLine(order, 2, "ConsignQuantity"), QStringLiteral("10"));

    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET InvQuantity = 1 WHERE ConsignBillMainID = ?"), {id});
    EXPECT_EQ(store().editable(id, true).message, QStringLiteral("该发货单已开发票,不能进行回执!"));
    // Loaded after the invoice was recorded, so the refusal is due to the invoice and not to an
    // outdated draft.
    DeliveryDraft again = *store().load(id);
    EXPECT_EQ(store().save(again, DeliverySaveMode::Receipt, {}).message, QStringLiteral("该发货单已开发票,不能进行回执!"));
}

// Two drafts of one delivery are loaded before either is saved. The first save wins, and the
// second is refused by its row version instead of silently overwriting the other's remark.
TEST_F(DbDelivery, EditAndDeleteRefuseAnAuditedOrChangedDelivery)
{
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    DeliveryDraft mine = *store().load(id);
    DeliveryDraft theirs = *store().load(id);
    theirs.header.setField(ly::DlvRemark, QStringLiteral("theirs"));
    ASSERT_TRUE(store().save(theirs, DeliverySaveMode::Edit, {}));
    mine.header.setField(ly::DlvRemark, QStringLiteral("mine"));
    EXPECT_EQ(store().save(mine, DeliverySaveMode::Edit, {}).message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    EXPECT_EQ(value(QStringLiteral("SELECT remark FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id}).toString(),
              QStringLiteral("theirs"));

    EXPECT_TRUE(store().editable(id, false));
    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(store().editable(id, false).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    DeliveryDraft late = *store().load(id);
    // The draft gets a row version from before the audit. The audited state must still be what is
    // told, as it explains the refusal better than a request to open the document again.
    late.rowVersion = theirs.rowVersion;
    EXPECT_EQ(store().save(late, DeliverySaveMode::Edit, {}).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(store().remove(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_TRUE(store().remove(id));
    // Deleting takes the lines along with the header; none may be left without their delivery.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillSub")), 0);
    EXPECT_EQ(store().remove(id).message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbDelivery, ASalespersonWhoIsNoStaffMemberIsRefusedBeforeAnythingIsWritten)
{
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    // The second value is the person's code, the one the staff table is searched for; at this
    // point the table has no such row.
    d.header.setField(ly::DlvPerson, QStringLiteral("张经理"), QStringLiteral("001"));
    const BillOutcome o = store().save(d, DeliverySaveMode::New, {});
    EXPECT_EQ(o.message, QStringLiteral("此销售员不存在!"));
    EXPECT_EQ(o.field, ly::DlvPerson);
    conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ('001', '张经理')"));
    // Nothing in the draft was changed, so the missing staff row was the only obstacle, and the
    // refused save left the draft usable as a new one.
    EXPECT_TRUE(store().save(d, DeliverySaveMode::New, {}));
}

// A lock held by another workstation and a lost connection are told by the
// documents' shared messages, whatever the action, and change nothing.
TEST_F(DbDelivery, ALockHeldElsewhereAndALostConnectionAreToldByTheSharedMessages)
{
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    const DeliveryDraft loaded = *store().load(id);
    const ly::DeliveryContext ctx = deliveryContext();
    expectSharedFailureMessages(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"), id, {
        {"edit",
         [&](ly::Connection &c) {
             // save() may change the draft it is given, so each run works on its own copy and the
             // loaded one stays as it was for the comparison at the end.
             DeliveryDraft mine = loaded;
             return ly::DeliveryStore(c, ctx).save(mine, DeliverySaveMode::Edit, {}).message;
         }},
        {"audit", [&](ly::Connection &c) { return ly::DeliveryStore(c, ctx).audit(id).message; }},
        {"delete", [&](ly::Connection &c) { return ly::DeliveryStore(c, ctx).remove(id).message; }},
    });
    // After all the failed actions the delivery still exists, is not audited and has the row
    // version it was loaded with, so none of them left a partial change.
    EXPECT_TRUE(store().editable(id, false));
    EXPECT_EQ(store().load(id)->rowVersion, loaded.rowVersion);
}
