/*
 * Takes returns through fill, save, load, edit, audit and delete, and compares the outcome with
 * the rows in the database. Deliveries and returns share Xs_ConsignBillMain and Xs_ConsignBillSub,
 * with BillType = 1 on the returns, so several tests make sure that one is not taken for the
 * other. Drafts hold positive quantities and amounts while the tables hold a return's as
 * negatives. Some tests change rows directly with SQL to bring about a state that the draft at
 * hand does not know of.
 */
#include "sales/returns/ReturnFixture.h"

#include "sales/returns/ReturnLineRules.h"

using ly::BillOutcome;
using ly::ReturnDraft;
using ly::ReturnSaveMode;

class DbReturn : public ReturnDbTest {
protected:
    // Column names cannot be bound as parameters, so `column` is placed in the SQL text while the
    // id and line are bound. The value goes through Decimal, which lets the tests compare plain
    // texts such as "-56.5".
    QString stored(long long id, int line, const char *column)
    {
        return ly::Decimal::fromVariant(
                   value(QStringLiteral("SELECT %1 FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                        "AND ConsignBillSubID = ?")
                             .arg(QString::fromLatin1(column)),
                         {id, line}))
            .toString();
    }
    // Hands back the raw variant, as the callers read numbers, texts and dates from it.
    QVariant header(long long id, const char *column)
    {
        return value(QStringLiteral("SELECT %1 FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?")
                         .arg(QString::fromLatin1(column)),
                     {id});
    }
};

TEST_F(DbReturn, AFillKeysEachLineToItsDeliveryLineAndOffersWhatIsLeft)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long delivery = auditedDelivery(order);
    ReturnDraft d = filledReturn(delivery);
    // The source field carries the delivery's number as its text and the delivery's id as its tag.
    EXPECT_EQ(d.header.fieldText(ly::RetSource), deliveryCode(delivery));
    EXPECT_EQ(d.header.fieldTag(ly::RetSource), QString::number(delivery));
    EXPECT_EQ(d.header.fieldTag(ly::RetCustomer), QStringLiteral("C001"));
    EXPECT_EQ(d.header.fieldText(ly::RetRate), QStringLiteral("7"));
    EXPECT_EQ(d.header.fieldText(ly::RetDate), QStringLiteral("2024-04-15"));
    EXPECT_EQ(d.source.deliveryId, delivery);
    EXPECT_EQ(d.source.orderId, order);
    EXPECT_EQ(d.source.orderCode, orderCode(order));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[1].source, (ly::SourceLineKey{delivery, 2}));
    // The amounts agree with each other at the tax rate 0.17: 10 * 11.7 = 117.00, 11.7 / 1.17 =
    // 10.00, 10 * 10.00 = 100.00 net and 17.00 tax.
    for (const auto &[code, text] : {std::pair{u"001", "M001"}, std::pair{u"005", "10"}, std::pair{u"006", "10"},
                                     std::pair{u"007", "11.7"}, std::pair{u"009", "117.00"}, std::pair{u"013", "10.00"},
                                     std::pair{u"010", "100.00"}, std::pair{u"008", "17.00"}, std::pair{u"012", "0.17"}})
        EXPECT_EQ(d.lines[0].cell(code), QString::fromLatin1(text)) << QString::fromUtf16(code).toStdString();

    // 4 of line 1 taken back by a saved return (audited or not): 6 are left.
    setQuantity(d, 0, QStringLiteral("4"));
    d.lines.removeLast();
    const long long first = saveReturn(d);
    ReturnDraft next = filledReturn(delivery);
    EXPECT_EQ(next.lines[0].cell(u"006"), QStringLiteral("6"));
    // The amounts follow the quantity that is left and not the delivered one: 6 * 11.7 = 70.20.
    EXPECT_EQ(next.lines[0].cell(u"009"), QStringLiteral("70.20"));
    EXPECT_EQ(next.lines[1].cell(u"006"), QStringLiteral("10"));
    // The return itself does not count against its own edit.
    EXPECT_EQ(reader().read(deliveryCode(delivery), first).lines[0].cell(u"006"), QStringLiteral("10"));

    // A refill over a filled grid replaces every line, and clearing the
    // source forgets the delivery, its order and the line keys.
    next.lines.append(next.lines);
    ly::applyReturnFill(next, reader().read(deliveryCode(delivery)));
    EXPECT_EQ(next.lines.size(), 2);
    ly::clearReturnSource(next);
    EXPECT_FALSE(next.source.isSet());
    EXPECT_FALSE(next.lines[0].source.isSet());
    // Without a source the return saves as one typed by hand. toLongLong gives 0 for a null as
    // well as for a stored 0, so the header checks accept both, while the line's key has to be
    // null.
    const long long typed = saveReturn(next);
    EXPECT_EQ(header(typed, "OrderBillMainID").toLongLong(), 0);
    EXPECT_EQ(header(typed, "returnsource").toLongLong(), 0);
    EXPECT_TRUE(value(QStringLiteral("SELECT SourceConsignMainID FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"),
                      {typed})
                    .isNull());
}

TEST_F(DbReturn, AFillRefusesWhatIsNoAuditedDeliveryWithItsMessage)
{
    const long long order = auditedOrder();
    const long long audited = auditedDelivery(order);
    ly::DeliveryDraft open = filled(auditedOrder());
    const long long unaudited = saveDelivery(open);
    const long long shortCredit = auditedDelivery(auditedOrder());
    // Turns an audited delivery into a credit short delivery that still awaits its receipt; the
    // audit alone is then not enough for a fill.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignFlag = 1, kdflag = 1, ReceiveFlag = 0 "
                                  "WHERE ConsignBillMainID = ?"),
                   {shortCredit});
    ReturnDraft r = filledReturn(audited);
    const long long ret = saveReturn(r);
    // A return's number does exist in the table the deliveries share, yet it must be told as an
    // unknown delivery, with the same message as a number that is nowhere.
    for (const auto &[code, message] :
         {std::pair{QStringLiteral("FH-NONE"), "此发货单不存在!"},
          std::pair{r.header.fieldText(ly::RetCode), "此发货单不存在!"}, // a return's number
          std::pair{deliveryCode(unaudited), "此发货单未被审核!"},
          std::pair{deliveryCode(shortCredit), "此发货单赊销亏吨未回执!"}}) {
        const ly::ReturnFill f = reader().read(code);
        EXPECT_EQ(f.outcome.message, QString::fromUtf8(message)) << code.toStdString();
        // A refusal must bring neither lines nor a source, so that a reader which stops halfway is
        // caught as well.
        EXPECT_TRUE(f.lines.isEmpty());
        EXPECT_FALSE(f.source.isSet());
    }
    EXPECT_NE(ret, 0);
}

TEST_F(DbReturn, ASaveStoresQuantitiesAndAmountsNegativeAndConvertsThemToTheStandardCurrency)
{
    const long long delivery = auditedDelivery(auditedOrder());
    struct Case {
        const char *name;
        const char *currency; // "" none
        const char *rate;
        const char *flag;
        const char *capitalWhole;
        int convertFlag;
    };
    // The flag "1" or "True" divides by the rate and "0" multiplies: 113 / 2 = 56.5 and 113 * 2 =
    // 226, stored as negatives. Without a currency the rate counts as 1 and the amount stays 113.
    const Case cases[] = {
        {"rate 2 divided", "USD", "2", "1", "-56.5", 1},
        {"rate 2 divided, flag True", "USD", "2", "True", "-56.5", 1},
        {"rate 2 multiplied", "USD", "2", "0", "-226", 0},
        {"no currency: rate 1", "", "", "", "-113", 0},
    };
    for (const Case &c : cases) {
        ReturnDraft d = filledReturn(delivery);
        d.lines.resize(1);
        ly::ReturnLine &l = d.lines[0];
        // The cells are set directly, without a recalculation, to amounts that agree at a tax rate
        // of 0.13: 10 * 11.30 = 113.00, of which 100.00 is net and 13.00 tax.
        for (const auto &[code, text] : {std::pair{u"006", "10"}, std::pair{u"007", "11.30"}, std::pair{u"008", "13.00"},
                                         std::pair{u"009", "113.00"}, std::pair{u"010", "100.00"},
                                         std::pair{u"013", "10.00"}, std::pair{u"012", "0.13"}})
            l.setCell(code, QString::fromLatin1(text));
        d.header.setField(ly::RetCurrency, QString::fromLatin1(c.currency), QString::fromLatin1(c.currency));
        // The rate field holds the rate as its text and the divide or multiply flag as its tag.
        d.header.setField(ly::RetRate, QString::fromLatin1(c.rate), QString::fromLatin1(c.flag));
        // The delivery's 10 are returned once per case: free them first.
        conn().execute(QStringLiteral("DELETE FROM Xs_ConsignBillSub WHERE SourceConsignMainID = ?"), {delivery});
        const long long id = saveReturn(d);
        // The unit prices keep their sign; the minus sits in the quantity, so -10 * 11.3 = -113
        // still holds in the stored row.
        for (const auto &[column, text] : {std::pair{"quantity", "-10"}, std::pair{"Recquantity", "-10"},
                                           std::pair{"taxUnitPrice", "11.3"}, std::pair{"taxMoney", "-13"},
                                           std::pair{"wholeMoney", "-113"}, std::pair{"consignMoney", "-100"},
                                           std::pair{"unitPrice", "10"}, std::pair{"capitalWhole", c.capitalWhole}})
            EXPECT_EQ(stored(id, 1, column), QString::fromLatin1(text)) << c.name << " " << column;
        EXPECT_EQ(header(id, "ConVertFlag").toInt(), c.convertFlag) << c.name;
        EXPECT_EQ(header(id, "BillType").toInt(), 1);
        // An empty rate must be stored as 1, in line with the unconverted capital amount of that
        // case.
        EXPECT_EQ(ly::Decimal::fromVariant(header(id, "exchrate")).toString(),
                  QString::fromLatin1(*c.rate ? c.rate : "1"))
            << c.name;
    }
}

TEST_F(DbReturn, ASaveChecksInOrderAndWritesNothingWhenRefused)
{
    const long long delivery = auditedDelivery(auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")}));
    // The header rule supplies a label from which the message is built, "客户" giving "客户不能为空!". The
    // cell rule supplies its whole message, which is put behind the number of the line.
    const ly::SalesOrderSaveRules rules{{{ly::RetCustomer, QStringLiteral("客户"), 1}},
                                        {{QStringLiteral("006"), 2, QStringLiteral("退货数量不能为零!")}}};
    struct Case {
        const char *name;
        std::function<void(ReturnDraft &)> change;
        const char *message;
    };
    const Case cases[] = {
        {"a required field", [](ReturnDraft &d) { d.header.setField(ly::RetCustomer, {}, {}); }, "客户不能为空!"},
        {"a required cell of line 2", [](ReturnDraft &d) { d.lines[1].setCell(u"006", QStringLiteral("0")); },
         "(第 2 条单据分录)-退货数量不能为零!"},
        {"an unknown material on line 2", [](ReturnDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("NOPE")); },
         "(第 2 条单据分录)-此货物编码不存在!"},
        {"a negative tax rate", [](ReturnDraft &d) { d.lines[0].setCell(u"012", QStringLiteral("-0.1")); },
         "(第 1 条单据分录)-税率不能小于零!"},
        {"no line", [](ReturnDraft &d) { d.lines.clear(); }, "单据分录行数不能为零!"},
        {"a rate of zero", [](ReturnDraft &d) { d.header.setField(ly::RetRate, QStringLiteral("0"), QStringLiteral("0")); },
         "汇率必须大于零!"},
        {"beyond the remainder",
         [](ReturnDraft &d) {
             d.lines[1].setCell(u"006", QStringLiteral("11"));
             // Without the draft's own remainder the save cannot lean on what the fill noted, and
             // 11 must still be refused against the 10 delivered.
             d.lines[1].remaining.reset();
         },
         "(第 2 条单据分录)-退货数量必须小于等于实收数量!"},
    };
    for (const Case &c : cases) {
        // A fresh fill keeps one case's change out of the next. As every save here is refused, the
        // delivery goes on offering its full quantities.
        ReturnDraft d = filledReturn(delivery);
        c.change(d);
        const BillOutcome o = returns().save(d, ReturnSaveMode::New, rules);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.name;
        // Checked after each case, because a refusal that came after the header was written would
        // leave a row here.
        EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("BillType = 1")), 0) << c.name;
    }
    // The delivery unaudited after the fill: the save re-checks it under its lock.
    ReturnDraft d = filledReturn(delivery);
    // An empty Checker makes the delivery count as unaudited. Writing it past the draft leaves the
    // draft with its filled source, so only a fresh look at the delivery can notice.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = '' WHERE ConsignBillMainID = ?"), {delivery});
    EXPECT_EQ(returns().save(d, ReturnSaveMode::New, rules).message, QStringLiteral("此发货单未被审核!"));
    // A closed sales month is told by the period check before any number is drawn.
    d.header.setField(ly::RetDate, QStringLiteral("2024-03-15"));
    // The period check speaks through a message box, so its answer is queued before the save and
    // its text is read from the box. The delivery is still unaudited at this point, which means
    // the period check also comes ahead of the source check.
    ui->answer(ly::ResultOk);
    EXPECT_FALSE(returns().save(d, ReturnSaveMode::New, rules));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("当前单据日期所在的会计期间已经结帐!")});
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("BillType = 1")), 0);
}

TEST_F(DbReturn, AnEditKeepsNumberIdSourceAndMakeDateAndHoldsTheLinesToTheirRemainder)
{
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(order);
    ReturnDraft d = filledReturn(delivery);
    setQuantity(d, 0, QStringLiteral("4"));
    const long long id = saveReturn(d);
    const QString number = d.header.fieldText(ly::RetCode);
    // Sets a make date that differs from the document date, so an edit that wrote the date anew
    // would be noticed.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET makedate = '2024-04-01' WHERE ConsignBillMainID = ?"),
                   {id});

    std::optional<ReturnDraft> loaded = returns().load(id);
    ASSERT_TRUE(loaded);
    // Loading turns the stored -4 back into 4, and the amount with it: 4 * 11.7 = 46.8.
    EXPECT_EQ(loaded->lines[0].cell(u"006"), QStringLiteral("4"));
    EXPECT_EQ(loaded->lines[0].cell(u"009"), QStringLiteral("46.8"));
    EXPECT_EQ(loaded->lines[0].cell(u"005"), QStringLiteral("10")); // the source line's received quantity
    // An edit that names another source keeps the stored one.
    loaded->source = {};
    // The draft now names a wrong source in its header and none in its source record; the save
    // must trust neither.
    loaded->header.setField(ly::RetSource, QStringLiteral("X"), QStringLiteral("1"));
    // Raising 4 to 10 is accepted because the return's own stored 4 is not counted as taken. Were
    // it counted, only 10 - 4 = 6 would be allowed.
    loaded->lines[0].setCell(u"006", QStringLiteral("10"));
    EXPECT_EQ(saveReturn(*loaded, ReturnSaveMode::Edit), id);
    EXPECT_EQ(header(id, "ConsignCode").toString(), number);
    EXPECT_EQ(header(id, "returnsource").toLongLong(), delivery);
    EXPECT_EQ(header(id, "OrderBillMainID").toLongLong(), order);
    EXPECT_EQ(header(id, "makedate").toDate(), QDate(2024, 4, 1));
    // The save also puts the stored source back into the draft, in place of the "X" entered above.
    EXPECT_EQ(loaded->header.fieldText(ly::RetSource), deliveryCode(delivery));
    EXPECT_EQ(value(QStringLiteral("SELECT SourceConsignSubID FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id})
                  .toLongLong(),
              1);

    // A second return of the same line finds nothing left.
    ReturnDraft other = filledReturn(delivery);
    // The edit has used up all 10, so even 1 is too much, although the fill still yields the line.
    // The cell is set directly because setQuantity would report the refusal as a failure before
    // the save is reached.
    other.lines[0].setCell(u"006", QStringLiteral("1"));
    EXPECT_EQ(returns().save(other, ReturnSaveMode::New, {}).message,
              QStringLiteral("(第 1 条单据分录)-退货数量必须小于等于实收数量!"));
}

TEST_F(DbReturn, ADeleteRemovesAnUnauditedReturnOnlyAndNeverADelivery)
{
    const long long delivery = auditedDelivery(auditedOrder());
    ReturnDraft d = filledReturn(delivery);
    const long long id = saveReturn(d);
    // The delivery's id exists in the shared table, but the return store must treat it as not
    // found, both when removing and when loading.
    EXPECT_EQ(returns().remove(delivery).message, QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_FALSE(returns().load(delivery));
    // ASSERT ends the test if the audit fails, since the refusals below only mean something for an
    // audited return.
    ASSERT_TRUE(returnActions().audit(id));
    EXPECT_EQ(returns().editable(id).message, QStringLiteral("该单据已审核,不能修改或删除!"));
    EXPECT_EQ(returns().remove(id).message, QStringLiteral("该单据已审核,不能修改或删除!"));
    ASSERT_TRUE(returnActions().unaudit(id));
    EXPECT_TRUE(returns().editable(id));
    EXPECT_TRUE(returns().remove(id));
    // The lines have to go together with the header; none may stay behind under the deleted id.
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("ConsignBillMainID = ?"), {id}), 0);
    EXPECT_EQ(returns().remove(id).message, QStringLiteral("该单据可能被其他用户删除!"));
    // An id that is no longer stored passes as editable, so success here does not prove that the
    // return exists. The remove above is what reports it as gone.
    EXPECT_TRUE(returns().editable(id));
}

// Every delivery and return line keeps its document's date as the header
// holds it, through a save and an edit that moves the document to another
// day: the delivery execution report reads a year's lines by it.
TEST_F(DbReturn, EveryLineKeepsItsDocumentsDateThroughASaveAndAnEdit)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    // The lines of document `id` that carry the date `day` of April 2024,
    // and those that carry their header's.
    const auto dated = [&](long long id, int day) {
        const QString lines = QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m "
                                             "ON m.ConsignBillMainID = s.ConsignBillMainID WHERE s.ConsignBillMainID = ? ");
        // The pair holds two counts: lines dated `day`, and lines dated as their header. The
        // second alone would also pass if header and lines were wrong together, and the first pins
        // the day down. With two lines, (2, 2) means that both are right.
        return std::pair{value(lines + QStringLiteral("AND s.ConsignDate = ?"), {id, QDate(2024, 4, day)}).toLongLong(),
                         value(lines + QStringLiteral("AND s.ConsignDate = m.ConsignDate"), {id}).toLongLong()};
    };
    ly::DeliveryDraft delivery = filled(order);
    const long long d = saveDelivery(delivery);
    EXPECT_EQ(dated(d, 15), std::pair(2LL, 2LL));
    ly::DeliveryDraft redated = *store().load(d);
    redated.header.setField(ly::DlvDate, QStringLiteral("2024-04-20"));
    saveDelivery(redated, ly::DeliverySaveMode::Edit);
    EXPECT_EQ(dated(d, 20), std::pair(2LL, 2LL));

    // Audited only now, after its own edit, because a fill accepts audited deliveries only.
    ASSERT_TRUE(store().audit(d));
    ReturnDraft r = filledReturn(d);
    setQuantity(r, 0, QStringLiteral("1"));
    setQuantity(r, 1, QStringLiteral("1"));
    const long long id = saveReturn(r);
    // The lines take the return's own date, the 15th set by filledReturn, and not the 20th of the
    // delivery they come from.
    EXPECT_EQ(dated(id, 15), std::pair(2LL, 2LL));
    ReturnDraft edited = *returns().load(id);
    edited.header.setField(ly::RetDate, QStringLiteral("2024-04-22"));
    EXPECT_EQ(saveReturn(edited, ReturnSaveMode::Edit), id);
    EXPECT_EQ(dated(id, 22), std::pair(2LL, 2LL));
}
