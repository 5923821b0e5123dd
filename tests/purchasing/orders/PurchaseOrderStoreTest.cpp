/*
 * Runs PurchaseOrderStore against a database: saving new and edited orders, refusing bad ones,
 * deleting, loading, and filling a draft from a purchase plan or a sales order. The tests mostly
 * take a valid draft from the fixture, change a few fields and call the store, then compare the
 * returned outcome, the draft as the store left it and the rows read back with plain SQL. A new
 * save writes the id into the draft, and load brings back the row version, so the edits here start
 * from a loaded draft.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "core/MessageSeam.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"

using ly::BillOutcome;
using ly::Decimal;
using ly::PurchaseOrderDraft;
using ly::PurchaseOrderStore;
using ly::SaveMode;

class DbPurchaseOrderStore : public PurchaseOrderDbTest {
protected:
    // Builds a new store for every call on the fixture's one connection. Nothing can be carried
    // from one step to the next inside a store object, so whatever a later step sees has come from
    // the database or from the draft passed in.
    PurchaseOrderStore store() { return PurchaseOrderStore(conn(), context()); }
    // Inserts a plan header only; a test that needs plan lines adds them to Cg_PurPlanSub itself.
    // Checker and transmitter are both filled because an order takes only a plan that is audited
    // and issued. The supplier, department and buyer codes belong to rows the fixture already has,
    // so a fill can turn them into names.
    void addPlan(long long id, const QString &number, const QDate &date)
    {
        conn().insertRow(QStringLiteral("Cg_PurPlanMain"), {{QStringLiteral("PurPlanMainID"), id},
                                                            {QStringLiteral("PurPlanNum"), number},
                                                            {QStringLiteral("PurPlanDate"), date},
                                                            {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                            {QStringLiteral("DeptCode"), QStringLiteral("2")},
                                                            {QStringLiteral("PersonCode"), QStringLiteral("B01")},
                                                            {QStringLiteral("Checker"), QStringLiteral("李审核")},
                                                            {QStringLiteral("transmitter"), QStringLiteral("李审核")}});
    }
};

TEST_F(DbPurchaseOrderStore, ANewOrderTakesNumberAndIdAndStoresLinesInBothCurrencies)
{
    PurchaseOrderDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    // An emptied earnest is allowed and is stored as zero, as the check on the Earnest column
    // shows. Only text that is present and not a number is refused.
    d.header.set(ly::PoFieldEarnest, QString());
    // The date is typed without leading zeros on purpose: it has to reach the table as 2 May 2024
    // and come back from load as 2024-05-02. The first line is left without a date to cover the
    // null case beside it.
    d.lines[1].setCell(u"008", QStringLiteral("2024-5-2"));
    const BillOutcome o = store().save(d, SaveMode::New, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    ASSERT_GT(d.id, 0);
    const QString number = d.header.t(ly::PoFieldNumber);
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + number);

    // Codes that were not given, such as the plan id and the other supplier, must be null in the
    // table and not 0 or an empty text. Checker and CloseMan are compared after trimming, so an
    // empty or padded column passes: a new order is neither audited nor closed.
    auto row = conn().query(QStringLiteral("SELECT * FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {d.id});
    EXPECT_EQ(row.trimmed(u"OrderFormNum"), number);
    EXPECT_TRUE(row.isNull(u"PurPlanMainID"));
    EXPECT_EQ(row.trimmed(u"Checker"), QString());
    EXPECT_EQ(row.trimmed(u"CloseMan"), QString());
    EXPECT_EQ(row.toInt(u"KjYear"), 2024);
    EXPECT_EQ(row.toInt(u"Period"), 4);
    EXPECT_EQ(row.dec(u"Earnest"), Decimal());
    EXPECT_TRUE(row.isNull(u"ElseSupplier"));

    auto lines = conn().query(QStringLiteral("SELECT * FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                                             "ORDER BY OrderFormSubID"),
                              {d.id});
    ASSERT_EQ(lines.recordCount(), 2);
    lines.moveFirst();
    // Line ids count from 1 within their own order, which is why the queries on this table also
    // name the order's id.
    EXPECT_EQ(lines.toInt(u"OrderFormSubID"), 1);
    // The draft line is worth 113 with tax at 13 percent and the rate is 7. The total in the home
    // currency is 113 * 7 = 791. The price there is the one before tax: 113 / 1.13 = 100, over a
    // quantity of 10 gives 10, and 10 * 7 = 70.
    EXPECT_EQ(lines.dec(u"MoneyTotalYb"), Decimal(113));
    EXPECT_EQ(lines.dec(u"MoneyTotalBb"), Decimal(791));
    EXPECT_EQ(lines.dec(u"PriceBb"), Decimal(70));
    EXPECT_TRUE(lines.isNull(u"PlanArriveDate"));
    EXPECT_EQ(lines.dec(u"AddupArriveQuan"), Decimal());
    lines.moveNext();
    EXPECT_EQ(lines.date(u"PlanArriveDate"), QDate(2024, 5, 2));

    // What the window shows again.
    const auto loaded = store().load(d.id);
    ASSERT_TRUE(loaded);
    // Load gives the rate back with four decimals, so a loaded draft does not hold the same text
    // as the one that was saved. Names for the supplier and the buyer are looked up again from the
    // stored codes.
    EXPECT_EQ(loaded->header.t(ly::PoFieldRate), QStringLiteral("7.0000"));
    EXPECT_EQ(loaded->header.t(ly::PoFieldSupplier), QStringLiteral("艾睿电子"));
    EXPECT_EQ(loaded->header.code(ly::PoFieldBuyer), QStringLiteral("B01"));
    EXPECT_EQ(loaded->header.t(ly::PoFieldBuyer), QStringLiteral("王采购"));
    ASSERT_EQ(loaded->lines.size(), 2);
    EXPECT_EQ(loaded->lines[0].Cess, QStringLiteral("13"));
    EXPECT_EQ(loaded->lines[0].cell(u"007"), QStringLiteral("113"));
    EXPECT_EQ(loaded->lines[0].cell(u"004"), QStringLiteral("REEL"));
    EXPECT_EQ(loaded->lines[1].cell(u"008"), QStringLiteral("2024-05-02"));
}

TEST_F(DbPurchaseOrderStore, RefusalsNameTheRuleAndWriteNothing)
{
    addPlan(77, QStringLiteral("JH-77"), QDate(2024, 4, 20));
    // The layout's rule on the rate never speaks before the rate's own two texts.
    const ly::PurchaseOrderSaveRules rules{{{ly::PoFieldSupplier, QStringLiteral("供应商"), 1},
                                            {ly::PoFieldRate, QStringLiteral("汇率"), 2}},
                                           {{QStringLiteral("005"), 2, QStringLiteral("数量不能为零!")}}};
    // One refusal: the exact text expected, and the single change that turns a valid draft into
    // one that earns it. Since only one thing is changed, a different text means that another
    // check spoke first.
    struct Case {
        const char *message;
        std::function<void(PurchaseOrderDraft &)> change;
    };
    const Case cases[] = {
        {"供应商不能为空!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldSupplier, {}); }},
        {"汇率必须为数字!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldRate, {}); }},
        {"汇率必须大于零!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldRate, QStringLiteral("0")); }},
        {"汇率必须大于零!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldRate, QStringLiteral("-2")); }},
        {"订金必须为数字!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldEarnest, QStringLiteral("12a")); }},
        {"运费必须为数字!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldFreight, QStringLiteral("x")); }},
        {"汇率必须为数字!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldRate, QStringLiteral("1e400")); }},
        {"订金必须为数字!", [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldEarnest, QStringLiteral("1e15")); }},
        {"(第 1 条单据分录)-数量必须为数字!", [](PurchaseOrderDraft &d) { d.lines[0].setCell(u"005", QStringLiteral("1e15")); }},
        {"(第 2 条单据分录)-含税单价必须为数字!",
         [](PurchaseOrderDraft &d) { d.lines[1].setCell(u"006", QString(40, u'9')); }},
        {"(第 1 条单据分录)-价税合计必须为数字!", [](PurchaseOrderDraft &d) { d.lines[0].setCell(u"007", QStringLiteral("12abc")); }},
        {"订单日期不能小于计划日期!",
         [](PurchaseOrderDraft &d) { d.header.set(ly::PoFieldPlan, QStringLiteral("JH-77"), QStringLiteral("77")); }},
        {"(第 1 条单据分录)-数量不能为零!", [](PurchaseOrderDraft &d) { d.lines[0].setCell(u"005", QStringLiteral("0")); }},
        {"(第 2 条单据分录)-此物料编码不存在!",
         [](PurchaseOrderDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("P003")); }},
        {"(第 1 条单据分录)-物料编码与第2行分录物料编码重复!",
         [](PurchaseOrderDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("P001")); }},
        {"计划到货日期不能小于订单日期!",
         [](PurchaseOrderDraft &d) { d.lines[0].setCell(u"008", QStringLiteral("2024-04-14")); }},
        {"单据分录行数不能为零!", [](PurchaseOrderDraft &d) { d.lines.clear(); }},
        // Lines are written together: one that does not fit is still told by its line.
        {"单据中第  2 条分录录入数据超出允许范围!",
         [](PurchaseOrderDraft &d) { d.lines[1].setCell(u"010", QStringLiteral("a") + QChar(u'\0')); }},
        {"单据中第  1 条分录录入数据超出允许范围!",
         [](PurchaseOrderDraft &d) { d.lines[0].setCell(u"007", QStringLiteral("12345678901234.56")); }},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh draft of two lines. Save writes into the draft it is
        // given, and a change left over from an earlier case could bring up that case's message
        // again.
        PurchaseOrderDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
        c.change(d);
        const BillOutcome o = store().save(d, SaveMode::New, rules);
        EXPECT_FALSE(o) << c.message;
        // The table holds narrow UTF-8 literals, so the text has to be converted with fromUtf8; a
        // Latin-1 conversion would garble the Chinese and no case would match.
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
    }
    // The count is taken once, after all the refusals. It also covers the cases refused while the
    // lines were being written, where a header left behind would show up here as an order without
    // its lines.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain")).toInt(), 0);

    // A plan of the same date passes; the plan is kept by id and number.
    PurchaseOrderDraft d = draft();
    // The limit is inclusive: an order of 20 April may use the plan of 20 April, while the draft's
    // own earlier date was refused in the table above.
    d.header.set(ly::PoFieldDate, QStringLiteral("2024-04-20"));
    d.header.set(ly::PoFieldPlan, QStringLiteral("JH-77"), QStringLiteral("77"));
    ASSERT_TRUE(store().save(d, SaveMode::New, rules));
    EXPECT_EQ(value(QStringLiteral("SELECT PurPlanMainID FROM Cg_OrderFormMain")).toLongLong(), 77);
}

TEST_F(DbPurchaseOrderStore, ADateInAClosedWarehousePeriodIsToldByThePeriodCheck)
{
    PurchaseOrderDraft d = draft();
    d.header.set(ly::PoFieldDate, QStringLiteral("2024-05-10"));
    // The reply is set up before the save because the period check shows its own message box from
    // inside save. The text is therefore looked for among the texts shown, and the outcome is
    // asked only for the field to return to.
    ui->answer(ly::ResultOk);
    const BillOutcome o = store().save(d, SaveMode::New, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.field, ly::PoFieldDate);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("所选会计期间已经结帐,不能再填制单据!")});
}

TEST_F(DbPurchaseOrderStore, AnEditRenumbersTheLinesAndClearsTheCodesTakenAway)
{
    // The plan is dated before the order, otherwise the first save would already be refused by the
    // date rule and there would be no code to take away later.
    addPlan(5, QStringLiteral("JH-5"), QDate(2024, 4, 1));
    PurchaseOrderDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    d.header.set(ly::PoFieldPlan, QStringLiteral("JH-5"), QStringLiteral("5"));
    const long long id = saveNew(d);

    PurchaseOrderDraft e = *store().load(id);
    e.lines.removeFirst();
    // Setting a field to nothing clears its code together with its text. The edit has to write
    // null over the old plan id and department; a save that skipped empty fields would leave the
    // order tied to plan 5.
    e.header.set(ly::PoFieldPlan, {});
    e.header.set(ly::PoFieldDepartment, {});
    ASSERT_TRUE(store().save(e, SaveMode::Edit, {}));
    auto row = conn().query(QStringLiteral("SELECT * FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {id});
    EXPECT_TRUE(row.isNull(u"PurPlanMainID"));
    EXPECT_EQ(row.trimmed(u"PurPlanNum"), QString());
    EXPECT_TRUE(row.isNull(u"DeptCode"));
    EXPECT_EQ(value(QStringLiteral("SELECT MNumber FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                                   "AND OrderFormSubID = 1"),
                    {id})
                  .toString(),
              QStringLiteral("P002"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"), {id}).toInt(), 1);
}

TEST_F(DbPurchaseOrderStore, AnEditIsRefusedWhenTheOrderWasAuditedOrChangedSinceItWasLoaded)
{
    const long long id = saveNew();
    // Both drafts are loaded before either is saved, so they hold the same row version. Saving the
    // first moves the stored version on, and the second no longer matches and is refused instead
    // of overwriting the first one's work.
    PurchaseOrderDraft first = *store().load(id);
    PurchaseOrderDraft second = *store().load(id);

    ASSERT_TRUE(store().save(first, SaveMode::Edit, {}));
    BillOutcome o = store().save(second, SaveMode::Edit, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, ly::kPurchaseOrderChangedMessage);

    // Another workstation audits the order while it is open for editing here.
    PurchaseOrderDraft third = *store().load(id);
    // The audit goes through a second connection, so the store under test can learn of it only by
    // reading the row again. Save, checkEditable and remove must then all answer with the audited
    // message, not with the one for a changed order, and the order must still exist.
    const auto other = openSecond();
    ASSERT_TRUE(ly::PurchaseOrderActions(*other, context()).audit(id));
    o = store().save(third, SaveMode::Edit, {});
    EXPECT_EQ(o.message, ly::kPurchaseOrderAuditedMessage);
    EXPECT_EQ(store().checkEditable(id).message, ly::kPurchaseOrderAuditedMessage);
    EXPECT_EQ(store().remove(id).message, ly::kPurchaseOrderAuditedMessage);
    EXPECT_TRUE(store().exists(id));
}

TEST_F(DbPurchaseOrderStore, DeleteRemovesLinesAndHeader)
{
    const long long id = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
    ASSERT_TRUE(store().remove(id));
    EXPECT_FALSE(store().exists(id));
    // The count is over the whole table and not over one order, so a line row left under any id
    // would be noticed.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormSub")).toInt(), 0);
    // Deleting twice is an error with a text of its own. A second user who deletes the same order
    // is told that it is gone.
    EXPECT_EQ(store().remove(id).message, ly::kPurchaseOrderVanishedMessage);
}

TEST_F(DbPurchaseOrderStore, FillFromAPlanTakesItsHeaderAndLinesByTheId)
{
    addPlan(9, QStringLiteral("JH-9"), QDate(2024, 4, 1));
    conn().insertRow(QStringLiteral("Cg_PurPlanSub"), {{QStringLiteral("PurPlanMainID"), 9},
                                                       {QStringLiteral("PurPlanSubID"), 1},
                                                       {QStringLiteral("MNumber"), QStringLiteral("P002")},
                                                       {QStringLiteral("Quantity"), QStringLiteral("40")},
                                                       {QStringLiteral("PlanArriveDate"), QDate(2024, 4, 30)}});
    // The draft starts out empty, so whatever is found in it after the fill was put there by the
    // fill. The plan row holds no unit and no tax rate; REEL and 13 therefore have to come from
    // the material P002.
    PurchaseOrderDraft d;
    d.header.set(ly::PoFieldPlan, QStringLiteral("JH-9"), QStringLiteral("9"));
    ASSERT_TRUE(store().fillFromPlan(d));
    EXPECT_EQ(d.header.code(ly::PoFieldSupplier), QStringLiteral("S001"));
    EXPECT_EQ(d.header.t(ly::PoFieldDepartment), QStringLiteral("采购部"));
    EXPECT_EQ(d.header.code(ly::PoFieldBuyer), QStringLiteral("B01"));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].material(), QStringLiteral("P002"));
    EXPECT_EQ(d.lines[0].cell(u"005"), QStringLiteral("40.0000"));
    EXPECT_EQ(d.lines[0].cell(u"004"), QStringLiteral("REEL"));
    EXPECT_EQ(d.lines[0].cell(u"008"), QStringLiteral("2024-04-30"));
    EXPECT_EQ(d.lines[0].Cess, QStringLiteral("13"));

    PurchaseOrderDraft none;
    // The number is that of an existing plan but the id, 10, is not. The fill is refused, which
    // shows that it goes by the id and does not fall back on the number.
    none.header.set(ly::PoFieldPlan, QStringLiteral("JH-9"), QStringLiteral("10"));
    EXPECT_FALSE(store().fillFromPlan(none));
}

TEST_F(DbPurchaseOrderStore, FillFromASalesOrderConvertsUnitsTakesTheRateAndRecomputes)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET SaleInvCon1 = 1, SaleInvCon2 = 1 WHERE MNumber = 'P002'"));
    conn().insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), 501},
                                                          {QStringLiteral("OrderCode"), QStringLiteral("XSD001")},
                                                          {QStringLiteral("OrderDate"), QDate(2024, 4, 10)},
                                                          {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")},
                                                          {QStringLiteral("caigou"), QStringLiteral("王采购")},
                                                          {QStringLiteral("BillTo"), QStringLiteral("深圳")},
                                                          {QStringLiteral("Remark"), QStringLiteral("急")}});
    // The line gives an amount (Cgje) but no price, so the price has to be worked out from it.
    // G_chrq of 1900-01-01 counts as no date and leaves the arrival date empty, and the blank and
    // the line break in miaoshu are dropped: "a b\r\nc" becomes "abc".
    conn().insertRow(QStringLiteral("XS_OrderBillSub"), {{QStringLiteral("OrderBillMainId"), 501},
                                                         {QStringLiteral("OrderBillSubId"), 1},
                                                         {QStringLiteral("WareCode"), QStringLiteral("P002")},
                                                         {QStringLiteral("Quantity"), QStringLiteral("100")},
                                                         {QStringLiteral("Cgje"), QStringLiteral("80")},
                                                         {QStringLiteral("G_chrq"), QDate(1900, 1, 1)},
                                                         {QStringLiteral("miaoshu"), QStringLiteral("a b\r\nc")}});
    PurchaseOrderDraft d = draft();
    d.header.set(ly::PoFieldSalesOrder, QStringLiteral("XSD001"));
    const BillOutcome o = store().fillFromSalesOrder(d);
    ASSERT_TRUE(o) << o.message.toStdString();
    // The draft came in with USD. The fill replaces currency and rate together, as a rate of 7
    // kept beside RMB would make the home amounts seven times too large. The buyer is named in the
    // sales order by name only and is turned into the code B01.
    EXPECT_EQ(d.header.code(ly::PoFieldCurrency), QStringLiteral("RMB"));
    EXPECT_EQ(d.header.t(ly::PoFieldRate), QStringLiteral("1"));
    EXPECT_EQ(d.header.code(ly::PoFieldBuyer), QStringLiteral("B01"));
    EXPECT_EQ(d.header.t(ly::PoFieldRemark), QStringLiteral("急"));
    ASSERT_EQ(d.lines.size(), 1);
    const ly::PurchaseOrderLine &l = d.lines[0];
    // 100 sales units are 100 stock units, 400 purchase units of a quarter.
    EXPECT_EQ(l.cell(u"005"), QStringLiteral("400.0000"));
    EXPECT_EQ(l.cell(u"004"), QStringLiteral("REEL"));
    EXPECT_EQ(l.Cess, QStringLiteral("13"));
    EXPECT_EQ(l.cell(u"007"), QStringLiteral("80.00")); // at the amount's decimals
    // The amount of 80 is kept and the rest follows from it: 80 / 400 = 0.2 a unit, 80 / 1.13 =
    // 70.80 before tax, and 80 - 70.80 = 9.20 of tax. Taking the tax as the difference keeps the
    // two parts adding up to the total.
    EXPECT_EQ(l.cell(u"006"), QStringLiteral("0.2000"));
    EXPECT_EQ(l.MoneyYb, QStringLiteral("70.80"));
    EXPECT_EQ(l.TaxMoneyYb, QStringLiteral("9.2"));
    EXPECT_EQ(l.cell(u"008"), QString());
    EXPECT_EQ(l.cell(u"014"), QStringLiteral("abc"));

    // The line keeps the sales order line it is bought for through save and load.
    ASSERT_TRUE(store().save(d, SaveMode::New, {}));
    const ly::RecordSet link = conn().query(
        QStringLiteral("SELECT XsOrderBillMainId, XsOrderBillSubId FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"), {d.id});
    // The pair of ids is checked in the table and again after load, since a link lost in either
    // direction would cut the purchase line off from the sale it serves.
    EXPECT_EQ(link.value(u"XsOrderBillMainId").toLongLong(), 501);
    EXPECT_EQ(link.value(u"XsOrderBillSubId").toInt(), 1);
    const std::optional<PurchaseOrderDraft> back = store().load(d.id);
    ASSERT_TRUE(back && back->lines.size() == 1);
    EXPECT_EQ(std::pair(back->lines[0].salesOrderId, back->lines[0].salesOrderLineId), std::pair(501LL, 1));

    // A material whose sales factor is zero stops the fill and changes nothing.
    conn().execute(QStringLiteral("UPDATE gy_material SET SaleInvCon2 = 0 WHERE MNumber = 'P002'"));
    PurchaseOrderDraft e = draft();
    e.header.set(ly::PoFieldSalesOrder, QStringLiteral("XSD001"));
    EXPECT_FALSE(store().fillFromSalesOrder(e));
    EXPECT_EQ(e.header.code(ly::PoFieldCurrency), QStringLiteral("USD"));
}

// Sold in trays or hundreds, bought by the reel of 3000: the order buys at
// least what was sold (the quantity rounded up) at the sale's price per piece
// times the reel, whether the sales order gives the price or only the amount.
TEST_F(DbPurchaseOrderStore, AnOrderInAnotherUnitBuysWhatWasSoldAtThePricePerStockUnit)
{
    // A sales unit is saleCon1 / saleCon2 pieces: 7 and 3 make a tray of 7/3 pieces, so three
    // trays are exactly 7 pieces.
    struct Case {
        const char *what;
        const char *saleCon1, *saleCon2;
        const char *sold, *price, *amount; // sales units; '' for none
        const char *quantity, *unitPrice;  // reels, as filled
        const char *pieces;                // what was sold, in pieces
    };
    // Seven pieces are 7 / 3000 = 0.00233 of a reel, which goes up to 0.0024; a price of 7 a tray
    // is 3 a piece and 9000 a reel. A hundred pieces are 0.03333, up to 0.0334, at 2 / 100 * 3000
    // = 60. The last case divides evenly and must stay at 1.0000, so that rounding up does not add
    // anything to an exact result.
    const Case cases[] = {
        {"3 trays of 7/3 at 7", "7", "3", "3", "7", "21", "0.0024", "9000.0000", "7"},
        {"3 trays for an amount of 21", "7", "3", "3", "", "21", "0.0024", "9000.0000", "7"},
        {"1 hundred at 2", "100", "1", "1", "2", "", "0.0334", "60.0000", "100"},
        {"3000 pieces at 3, exactly a reel", "1", "1", "3000", "3", "", "1.0000", "9000.0000", "3000"},
    };
    conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 3000, PurInvCon2 = 1 WHERE MNumber = 'P002'"));
    long long id = 510;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        conn().execute(QStringLiteral("UPDATE gy_material SET SaleInvCon1 = ?, SaleInvCon2 = ? WHERE MNumber = 'P002'"),
                       {QString::fromLatin1(c.saleCon1), QString::fromLatin1(c.saleCon2)});
        // The id is raised while the code is formed, so the rows inserted below use the new value:
        // the first case gets id 511 and XSD511. Each case has its own order and cannot pick up
        // the lines of another.
        const QString code = QStringLiteral("XSD%1").arg(++id);
        conn().insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), id},
                                                              {QStringLiteral("OrderCode"), code},
                                                              {QStringLiteral("OrderDate"), QDate(2024, 4, 10)},
                                                              {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")}});
        QVariantMap line{{QStringLiteral("OrderBillMainId"), id},
                         {QStringLiteral("OrderBillSubId"), 1},
                         {QStringLiteral("WareCode"), QStringLiteral("P002")},
                         {QStringLiteral("Quantity"), QString::fromLatin1(c.sold)}};
        // An empty text leaves the column out of the insert, so the row has no value there instead
        // of a price or amount of zero.
        if (*c.price)
            line.insert(QStringLiteral("Cgdj"), QString::fromLatin1(c.price));
        if (*c.amount)
            line.insert(QStringLiteral("Cgje"), QString::fromLatin1(c.amount));
        conn().insertRow(QStringLiteral("XS_OrderBillSub"), line);
        PurchaseOrderDraft d = draft();
        d.header.set(ly::PoFieldSalesOrder, code);
        const BillOutcome o = store().fillFromSalesOrder(d);
        ASSERT_TRUE(o) << o.message.toStdString();
        ASSERT_EQ(d.lines.size(), 1);
        const ly::PurchaseOrderLine &l = d.lines[0];
        EXPECT_EQ(l.cell(u"005"), QLatin1String(c.quantity));
        EXPECT_EQ(l.cell(u"006"), QLatin1String(c.unitPrice));
        // This states the rule behind the expected figures: 0.0024 * 3000 = 7.2 covers the 7
        // pieces sold, while 0.0023 would give 6.9 and fall short.
        EXPECT_GE(*Decimal::parse(l.cell(u"005")) * Decimal(3000), *Decimal::parse(QString::fromLatin1(c.pieces)));
    }
}

// The unit factors come with the order's lines: a fill of twenty lines sends
// as many statements as one of two.
TEST_F(DbPurchaseOrderStore, AFillFromASalesOrderReadsNoMoreForMoreLines)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET SaleInvCon1 = 1, SaleInvCon2 = 1 WHERE MNumber = 'P002'"));
    const auto order = [&](long long id, int lines) {
        const QString code = QStringLiteral("XSD%1").arg(id);
        conn().insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), id},
                                                              {QStringLiteral("OrderCode"), code},
                                                              {QStringLiteral("OrderDate"), QDate(2024, 4, 10)},
                                                              {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")}});
        for (int i = 1; i <= lines; ++i)
            conn().insertRow(QStringLiteral("XS_OrderBillSub"), {{QStringLiteral("OrderBillMainId"), id},
                                                                 {QStringLiteral("OrderBillSubId"), i},
                                                                 {QStringLiteral("WareCode"), QStringLiteral("P002")},
                                                                 {QStringLiteral("Quantity"), i}});
        PurchaseOrderDraft d = draft();
        d.header.set(ly::PoFieldSalesOrder, code);
        // The counter is read after the rows and the draft are made, so only the statements sent
        // by the fill itself are counted.
        const auto before = conn().statementCount();
        const BillOutcome o = store().fillFromSalesOrder(d);
        const auto sent = conn().statementCount() - before;
        EXPECT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(d.lines.size(), lines);
        // The lambda returns a value, so it can use only EXPECT checks, which do not stop it;
        // ASSERT would not compile here. The guard keeps last() from being called on an empty list
        // when the fill has failed. The last line's quantity equals the number of lines, so 20
        // lines give 80.0000 and 2 give 8.0000.
        if (!d.lines.isEmpty()) {
            EXPECT_EQ(d.lines.last().cell(u"005"), QStringLiteral("%1.0000").arg(4 * lines)); // a quarter each
        }
        return sent;
    };
    // Only equality is asked for, not a fixed number of statements, so the fill may gain a query
    // as long as it is not sent once per line.
    EXPECT_EQ(order(502, 20), order(503, 2));
}

// A lock held by another workstation and a lost connection are told by the
// documents' shared messages, whatever the action, and change nothing.
TEST_F(DbPurchaseOrderStore, ALockHeldElsewhereAndALostConnectionAreToldByTheSharedMessages)
{
    const long long id = saveNew();
    const PurchaseOrderDraft loaded = *store().load(id);
    const ly::PurchaseOrderContext ctx = context();
    expectSharedFailureMessages(QStringLiteral("Cg_OrderFormMain"), QStringLiteral("OrderFormMainID"), id, {
        {"edit",
         [&](ly::Connection &c) {
             // Save writes to the draft it gets, so every attempt works on a copy and starts from
             // the row version that was loaded before any failure.
             PurchaseOrderDraft mine = loaded;
             return PurchaseOrderStore(c, ctx).save(mine, SaveMode::Edit, {}).message;
         }},
        {"audit", [&](ly::Connection &c) { return ly::PurchaseOrderActions(c, ctx).audit(id).message; }},
        {"delete", [&](ly::Connection &c) { return PurchaseOrderStore(c, ctx).remove(id).message; }},
    });
    EXPECT_TRUE(store().checkEditable(id));
    // An unchanged row version shows that none of the failed actions touched the header row, not
    // even for a moment that was later made good by a second write.
    EXPECT_EQ(store().load(id)->rowVersion, loaded.rowVersion);
}
