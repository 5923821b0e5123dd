/*
 * Runs the state changes of a sales order (audit, unaudit, close, reopen) and the running totals
 * on its lines against a real database connection, then reads the tables back. The tests save an
 * order through the fixture, sometimes alter its stored row with plain SQL, call an action and
 * check both the returned message and the rows it left. The actions take an order id, so what they
 * act on is the saved order and not the draft in memory. Audit carries the most side effects: it
 * sets the checker, rewrites the customer's price rows and marks quotation lines. Delivered and
 * invoiced totals go through free functions that need an open transaction, and a positive total in
 * turn blocks unaudit.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "core/LineArithmetic.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderTotals.h"

using ly::BillOutcome;
using ly::Decimal;
using ly::SalesOrderActions;
using ly::SalesOrderDraft;

// Adds to the order fixture what these tests share: a way to act as a chosen operator, a reader
// for the stored checker and a builder for quotations.
class DbSalesOrderActions : public SalesOrderDbTest {
protected:
    // Returns a fresh object on each call, so consecutive actions in a test share no object and
    // have to find the order's state in the database. Operator "001" has the rights and shows up
    // as 张经理 in Checker; "002" is used for the refusal on rights.
    SalesOrderActions actions(const QString &op = QStringLiteral("001")) { return SalesOrderActions(conn(), context(op)); }

    QString checker(long long id)
    {
        // A NULL Checker comes back as an empty string, which is how an unaudited order looks to
        // the tests.
        return value(QStringLiteral("SELECT Checker FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString();
    }

    // Stores a quotation for customer C001 with one line per entry of the list. A material may
    // repeat: M001, M002, M001 gives three lines.
    void addQuotation(long long id, const QString &code, const QStringList &materials)
    {
        conn().insertRow(QStringLiteral("XS_QuotationMain"), {{QStringLiteral("QuotationMainId"), id},
                                                              {QStringLiteral("QuotationCode"), code},
                                                              {QStringLiteral("CusCode"), QStringLiteral("C001")},
                                                              {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        // Incremented before use, so line ids start at 1 and follow the order of the list.
        int n = 0;
        for (const QString &m : materials)
            conn().insertRow(QStringLiteral("XS_QuotationSub"), {{QStringLiteral("QuotationMainId"), id},
                                                                 {QStringLiteral("QuotationSubId"), ++n},
                                                                 {QStringLiteral("QuotationCode"), code},
                                                                 {QStringLiteral("WareCode"), m}});
    }
};

TEST_F(DbSalesOrderActions, AuditFeedsThePriceListFromTheStoredLinesAndMarksTheQuotation)
{
    addQuotation(1, QStringLiteral("BJ001"), {QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M001")});
    // Shares M001 with the order but is not the quotation the order names, so its line shows
    // whether marking strays beyond the linked one.
    addQuotation(2, QStringLiteral("BJ002"), {QStringLiteral("M001")});
    // An earlier price of the same customer and material is replaced; another customer's stays.
    for (const auto &[id, cus] : {std::pair{7, "C001"}, std::pair{8, "C002"}})
        conn().insertRow(QStringLiteral("Xs_PriceList"), {{QStringLiteral("PriceListId"), id},
                                                          {QStringLiteral("CusCode"), QString::fromLatin1(cus)},
                                                          {QStringLiteral("WareCode"), QStringLiteral("M001")},
                                                          {QStringLiteral("Quantity"), 1},
                                                          {QStringLiteral("CapitalUnitTaxPrice"), 1}});

    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M003"), QStringLiteral("M001")});
    d.header.QuotationCode = QStringLiteral("BJ001");
    d.header.QuotationMainId = QStringLiteral("1");
    d.lines[0].TaxUnitPrice = QStringLiteral("10");
    d.lines[2].Quantity = QStringLiteral("30");
    d.lines[2].TaxUnitPrice = QStringLiteral("20");
    d.lines[2].Cgdj.clear(); // only the first line's reply counts
    saveNew(d);
    // Both flags are raised by hand after saving, so that the zero sum checked below can come only
    // from the audit clearing them.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Xs_ck = 1, Cg_ck = 1"));

    const BillOutcome o = actions().audit(d.id);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("审核完毕!"));
    EXPECT_EQ(checker(d.id), QStringLiteral("张经理"));
    EXPECT_EQ(value(QStringLiteral("SELECT Xs_ck + Cg_ck FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id}).toInt(), 0);

    ly::RecordSet prices = conn().query(QStringLiteral("SELECT * FROM Xs_PriceList WHERE CusCode = 'C001' "
                                                       "ORDER BY WareCode"));
    // Three order lines give two rows, one for M001 and one for M003.
    ASSERT_EQ(prices.recordCount(), 2);
    // M001: the later line of the material, 20 x 7 in the standard currency.
    EXPECT_EQ(prices.trimmed(u"WareCode"), QStringLiteral("M001"));
    EXPECT_EQ(prices.dec(u"Quantity").toString(), QStringLiteral("30"));
    EXPECT_EQ(prices.dec(u"CapitalUnitTaxPrice").toString(), QStringLiteral("140"));
    EXPECT_EQ(prices.date(u"PriceDate"), QDate(2024, 4, 15));
    prices.moveNext();
    EXPECT_EQ(prices.trimmed(u"WareCode"), QStringLiteral("M003"));
    EXPECT_EQ(prices.dec(u"CapitalUnitTaxPrice").toString(), QStringLiteral("81.9"));
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList"), QStringLiteral("CusCode = 'C002'")), 1);

    // Every line of the order's quotation with one of its materials; no other quotation.
    ly::RecordSet marks = conn().query(QStringLiteral("SELECT QuotationMainId, QuotationSubId, youdingdan "
                                                      "FROM XS_QuotationSub ORDER BY QuotationMainId, QuotationSubId"));
    QVector<int> got;
    for (marks.moveFirst(); !marks.eof(); marks.moveNext())
        got.append(marks.toInt(u"youdingdan"));
    // In quotation 1 both M001 lines are marked and M002 is not; the last 0 is the M001 line of
    // quotation 2.
    EXPECT_EQ(got, (QVector<int>{1, 0, 1, 0}));

    // Unaudit leaves the price list and the marks.
    ASSERT_TRUE(actions().unaudit(d.id));
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList"), QStringLiteral("CusCode = 'C001'")), 2);
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub"), QStringLiteral("youdingdan = 1")), 2);
}

// The stored price of the material under another case is the customer's
// row of that material: the audit leaves one row, in the order's code and
// under a new id.
TEST_F(DbSalesOrderActions, AuditReplacesAPriceStoredUnderAnotherCase)
{
    // Customer and material are both in lower case, while the order holds C001 and M001. An exact
    // comparison would miss this row and leave two.
    conn().insertRow(QStringLiteral("Xs_PriceList"), {{QStringLiteral("PriceListId"), 900},
                                                      {QStringLiteral("CusCode"), QStringLiteral("c001")},
                                                      {QStringLiteral("WareCode"), QStringLiteral("m001")},
                                                      {QStringLiteral("Quantity"), 1},
                                                      {QStringLiteral("CapitalUnitTaxPrice"), 1}});
    SalesOrderDraft d = draft();
    saveNew(d);
    ASSERT_TRUE(actions().audit(d.id));
    // No WHERE clause here, so a leftover row in any spelling would raise the count.
    ly::RecordSet prices = conn().query(QStringLiteral("SELECT PriceListId, CusCode, WareCode, Quantity FROM Xs_PriceList"));
    ASSERT_EQ(prices.recordCount(), 1);
    EXPECT_NE(prices.toInt64(u"PriceListId"), 900);
    EXPECT_EQ(prices.trimmed(u"CusCode"), QStringLiteral("C001"));
    EXPECT_EQ(prices.trimmed(u"WareCode"), QStringLiteral("M001"));
    EXPECT_EQ(prices.dec(u"Quantity").toString(), d.lines[0].Quantity);
}

// The engine converts as the program does: multiplied or divided by the
// rate and rounded to the price decimals, a whole price divided as a
// number, a half rounded away from zero.
TEST_F(DbSalesOrderActions, AuditConvertsDividingOrMultiplyingByTheRate)
{
    struct Case {
        const char *flag, *rate, *taxPrice, *price;
    };
    // Flag "0" multiplies by the rate and "1" divides. 7 / 6 = 1.1667 gives 1.17, where integer
    // division would give 1. 0.01 x 0.5 = 0.005 is an exact half and must go up to 0.01.
    for (const Case &c : {Case{"0", "7", "10", "70"}, Case{"1", "7", "10", "1.43"}, Case{"1", "3", "10", "3.33"},
                          Case{"1", "6", "7", "1.17"}, Case{"1", "8", "1.02", "0.13"}, Case{"0", "6.8317", "3.33", "22.75"},
                          Case{"0", "0.5", "0.01", "0.01"}, Case{"1", "0.1234", "5", "40.52"}}) {
        SCOPED_TRACE(std::string(c.taxPrice) + (c.flag[0] == '1' ? " / " : " * ") + c.rate);
        SalesOrderDraft d = draft();
        d.header.ConVertFlag = QString::fromLatin1(c.flag);
        d.header.ExchRate = QString::fromLatin1(c.rate);
        d.lines[0].TaxUnitPrice = QString::fromLatin1(c.taxPrice);
        saveNew(d);
        ASSERT_TRUE(actions().audit(d.id));
        // The query names no customer or material and still finds one row, because each audit
        // replaces the price the previous round stored for the same pair.
        EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList"))).toString(),
                  QString::fromLatin1(c.price));
        // The same literal is checked against the C++ conversion at 2 decimals, so a change of
        // rounding on either side, SQL or program, breaks the test.
        EXPECT_EQ(QString::fromLatin1(c.price),
                  ly::toStandardCurrency(Decimal::fromString(QString::fromLatin1(c.taxPrice)),
                                         Decimal::fromString(QString::fromLatin1(c.rate)), QString::fromLatin1(c.flag), 2)
                      .toString());
    }
}

// One row a material, in the order of the materials' codes: their ids run
// up in that order, whatever the order of the lines.
TEST_F(DbSalesOrderActions, AuditNumbersThePriceRowsInTheOrderOfTheCodes)
{
    // Neither sorted nor unique on purpose: ids given in line order would put M003 first.
    SalesOrderDraft d = draft({QStringLiteral("M003"), QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M001")});
    saveNew(d);
    ASSERT_TRUE(actions().audit(d.id));
    ly::RecordSet prices = conn().query(QStringLiteral("SELECT PriceListId, WareCode FROM Xs_PriceList ORDER BY PriceListId"));
    QStringList codes;
    QVector<long long> steps;
    for (prices.moveFirst(); !prices.eof(); prices.moveNext()) {
        codes << prices.trimmed(u"WareCode");
        // Ids are compared as distances from the first row's, since the starting id doesn't
        // matter. Row 0, column 0 is PriceListId of the lowest id, as the query selects it first
        // and sorts by it.
        steps << prices.toInt64(u"PriceListId") - prices.toInt64(0, 0);
    }
    EXPECT_EQ(codes, (QStringList{QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")}));
    EXPECT_EQ(steps, (QVector<long long>{0, 1, 2}));
}

// Each refusal has its own order, and one id doesn't exist. Besides the message, the checker, the
// flags and the price list must stay as they were.
TEST_F(DbSalesOrderActions, AuditRefusalsChangeNothing)
{
    SalesOrderDraft noReply = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    noReply.lines[0].Cgdj = QStringLiteral("0");
    const long long unanswered = saveNew(noReply);
    const long long zeroRate = saveNew();
    // Xs_ck is set along with the zero rate so that a refused audit which had already cleared the
    // flags would be noticed.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET exchrate = 0, Xs_ck = 1 WHERE OrderBillMainId = ?"),
                   {zeroRate});
    const long long audited = saveNew();
    ASSERT_TRUE(actions().audit(audited));
    // Counted after the successful audit above, whose own price rows belong to the baseline.
    const int prices = count(QStringLiteral("Xs_PriceList"));

    struct Case {
        long long id;
        QString message;
    };
    for (const Case &c : {Case{unanswered, QStringLiteral("该单据采购没有回复,不能审核!")},
                          Case{zeroRate, QStringLiteral("汇率不能为零!")},
                          Case{audited, QStringLiteral("该单据已审核确认,不能再审核!")},
                          Case{4711, QStringLiteral("该单据可能被其他用户删除!")}}) {
        const BillOutcome o = actions().audit(c.id);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
    }
    EXPECT_EQ(checker(unanswered), QString());
    EXPECT_EQ(checker(zeroRate), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT Xs_ck FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {zeroRate}).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), prices);
}

// Walks one order through its states: unaudited, audited, closed, audited again after reopening,
// unaudited. The steps depend on each other, so a step inserted or moved changes what the later
// ones should expect.
TEST_F(DbSalesOrderActions, StatesMoveOnlyAlongTheirTransitions)
{
    const long long id = saveNew();
    struct Step {
        const char *action;
        QString message;
        bool ok;
        QString checker;
        QString closer;
    };
    const QString boss = QStringLiteral("张经理");
    // Refused steps repeat the checker and closer of the step before, which shows they wrote
    // nothing. A closed order refuses a new audit as already audited, not as closed, and reopening
    // clears the closer but keeps the checker.
    const std::vector<Step> steps{
        {"close", QStringLiteral("该单据没有审核,不能关闭!"), false, {}, {}},
        {"reopen", QStringLiteral("该单据已打开,不能再打开!"), false, {}, {}},
        {"unaudit", QStringLiteral("该单据已弃审,不能再弃审!"), false, {}, {}},
        {"audit", QStringLiteral("审核完毕!"), true, boss, {}},
        {"close", QStringLiteral("关闭完毕!"), true, boss, boss},
        {"unaudit", QStringLiteral("该单据已关闭,不能再弃审!"), false, boss, boss},
        {"close", QStringLiteral("该单据已关闭,不能再关闭!"), false, boss, boss},
        {"audit", QStringLiteral("该单据已审核确认,不能再审核!"), false, boss, boss},
        {"reopen", QStringLiteral("打开完毕!"), true, boss, {}},
        {"unaudit", QStringLiteral("弃审完毕!"), true, {}, {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.action) + " -> " + s.message.toStdString());
        SalesOrderActions a = actions();
        const std::string act(s.action);
        // The last branch takes any other name, so a misspelt action in the table would run
        // reopen.
        const BillOutcome o = act == "audit"     ? a.audit(id)
                              : act == "unaudit" ? a.unaudit(id)
                              : act == "close"   ? a.close(id)
                                                 : a.reopen(id);
        EXPECT_EQ(bool(o), s.ok);
        EXPECT_EQ(o.message, s.message);
        ly::RecordSet h = conn().query(QStringLiteral("SELECT Checker, Closer, CloseDate FROM XS_OrderBillMain "
                                                      "WHERE OrderBillMainId = ?"),
                                       {id});
        // An empty expectation matches both NULL and an empty string, because QString compares
        // null and empty as equal.
        EXPECT_EQ(h.trimmed(u"Checker"), s.checker);
        EXPECT_EQ(h.trimmed(u"Closer"), s.closer);
        // The date goes with the closer: set by close, and back to NULL after reopen.
        if (s.closer.isEmpty())
            EXPECT_TRUE(h.isNull(u"CloseDate"));
        else
            EXPECT_EQ(h.date(u"CloseDate"), QDate(2024, 4, 15));
    }
    for (const char *act : {"unaudit", "close", "reopen"})
        EXPECT_EQ(std::string(act) == "unaudit" ? actions().unaudit(99).message
                  : std::string(act) == "close" ? actions().close(99).message
                                                : actions().reopen(99).message,
                  QStringLiteral("该单据可能被其他用户删除!"))
            << act;
}

TEST_F(DbSalesOrderActions, UnauditIsRefusedWhileAnythingIsDeliveredOrInvoiced)
{
    struct Case {
        const char *column;
        const char *amount;
        bool audit;
        QString message;
    };
    // The second case leaves the order unaudited and still expects the delivery message, so that
    // check comes before the one on the state. The last case shows that a negative quantity, -3,
    // does not block.
    for (const Case &c : {Case{"ConsignQuantity", "2", true, QStringLiteral("该订单已产生发货单,不允许弃审!")},
                          Case{"ConsignQuantity", "2", false, QStringLiteral("该订单已产生发货单,不允许弃审!")},
                          Case{"InvoiceQuantity", "1", true, QStringLiteral("该订单已开票,不允许弃审!")},
                          Case{"ConsignQuantity", "-3", true, QStringLiteral("弃审完毕!")}}) {
        SCOPED_TRACE(std::string(c.column) + c.amount);
        const long long id = saveNew({QStringLiteral("M001"), QStringLiteral("M002")});
        if (c.audit) {
            ASSERT_TRUE(actions().audit(id));
        }
        conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET %1 = ? WHERE OrderBillMainId = ? AND OrderBillSubId = 2")
                           .arg(QString::fromLatin1(c.column)),
                       {QString::fromLatin1(c.amount), id});
        EXPECT_EQ(actions().unaudit(id).message, c.message);
    }
}

TEST_F(DbSalesOrderActions, AnOperatorWithoutTheRightIsToldAndNothingChanges)
{
    const long long id = saveNew();
    // Two answers, one for each of the message boxes the two refused calls bring up.
    ui->answer(ly::ResultOk, 2);
    EXPECT_FALSE(actions(QStringLiteral("002")).audit(id));
    // The order is not audited, yet the text is the one about rights: these are checked before the
    // state.
    EXPECT_FALSE(actions(QStringLiteral("002")).close(id));
    EXPECT_EQ(ui->texts(), (QStringList{QStringLiteral("没有权限,请与管理员联系！   "),
                                        QStringLiteral("没有权限,请与管理员联系！   ")}));
    EXPECT_EQ(checker(id), QString());
}

TEST_F(DbSalesOrderActions, RunningTotalsGoOnTheSourceLineOrTheFirstLineOfTheMaterial)
{
    const long long id = saveNew({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M001")});
    ly::Connection &c = conn();
    // The same kind of call succeeds further down inside a transaction; without one it must throw
    // before touching a total.
    EXPECT_THROW(ly::addSalesOrderLineDelivered(c, id, 3, QStringLiteral("M001"), Decimal(1), Decimal(1), Decimal(1)),
                 std::logic_error);
    {
        ly::Transaction t(c);
        // Taken before the totals are changed. The result is empty for an unknown order, as the
        // check with 4711 shows, so it has to be tested before use.
        const auto state = ly::lockSalesOrder(c, id);
        ASSERT_TRUE(state);
        // The totals below are accepted although the order was never audited.
        EXPECT_FALSE(state->audited());
        // By source line: line 3 only, though line 1 holds the same material.
        EXPECT_EQ(ly::addSalesOrderLineDelivered(c, id, 3, QStringLiteral("m001 "), Decimal::fromString(u"2.5"),
                                                 Decimal::fromString(u"29.25"), Decimal::fromString(u"204.75")),
                  1);
        // Typed by hand, or a source line that now holds another material: the first line of the material.
        EXPECT_EQ(ly::addSalesOrderLineDelivered(c, id, 0, QStringLiteral("M001"), Decimal(1), Decimal(1), Decimal(1)), 1);
        EXPECT_EQ(ly::addSalesOrderLineDelivered(c, id, 2, QStringLiteral("M001"), Decimal(1), Decimal(1), Decimal(1)), 1);
        EXPECT_EQ(ly::addSalesOrderLineDelivered(c, id, 1, QStringLiteral("M009"), Decimal(1), Decimal(1), Decimal(1)), 0);
        EXPECT_EQ(ly::addSalesOrderInvoiced(c, id, QStringLiteral("M001"), Decimal(2), Decimal(20), Decimal(140), true), 1);
        EXPECT_EQ(ly::addSalesOrderInvoiced(c, id, QStringLiteral("M009"), Decimal(2), Decimal(20), Decimal(140), false),
                  0);
        EXPECT_FALSE(ly::lockSalesOrder(c, 4711));
        t.commit();
    }
    ly::RecordSet rs = c.query(QStringLiteral("SELECT * FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                              "ORDER BY OrderBillSubId"),
                               {id});
    // Line numbers start at 1 and record positions at 0. This works because the query sorts by
    // line id and the order's lines are numbered without gaps.
    const auto row = [&](int n, const char *col) {
        rs.moveTo(n - 1);
        return rs.dec(QString::fromLatin1(col)).toString();
    };
    EXPECT_EQ(row(1, "ConsignQuantity"), QStringLiteral("2"));
    EXPECT_EQ(row(3, "ConsignQuantity"), QStringLiteral("2.5"));
    EXPECT_EQ(row(2, "ConsignQuantity"), QStringLiteral("0"));
    EXPECT_EQ(row(3, "CapConsignMoney"), QStringLiteral("204.75"));
    EXPECT_EQ(row(1, "InvoiceQuantity"), QStringLiteral("2"));
    EXPECT_EQ(row(3, "InvoiceQuantity"), QStringLiteral("0"));
    EXPECT_EQ(row(1, "ReturnMoney"), QStringLiteral("20"));
    EXPECT_EQ(row(1, "CapReturnMoney"), QStringLiteral("140"));
}
