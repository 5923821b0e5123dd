/*
 * Exercises the return notice from typed cell to posted totals: the figure rules on a bare line
 * first, then filling, checking, saving, auditing, unauditing and deleting through
 * ReturnNoticeStore on a database fixture. The fixture builds a chain from order to receipt notice
 * to return notice, and a link must be audited before the next can draw on it. Return notices
 * share the receipt notices' tables, stored under BillCode 1105 with negative quantities and
 * amounts, while drafts in memory stay positive. The effect of an audit is read from the order
 * through arrived() and onOrder(). The last tests run two connections against one notice and
 * accept either order of the two actions, but no mixture of both.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "core/FieldChecks.h"
#include "db/StoredQuery.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/notices/ReceiptNoticeLineRules.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "templates/DocumentEntryGrid.h"

#include <gtest/gtest.h>
#include <mutex>

using ly::BillOutcome;
using ly::Decimal;
using ly::ReceiptNoticeDraft;
using ly::ReceiptNoticeLine;
using ly::ReturnNoticeStore;
using ly::SaveMode;

namespace {

// Folds success and refusal into one string, so a single comparison covers both and a failing test
// prints the refusal text rather than a bare false.
QString said(const BillOutcome &o)
{
    return o ? QStringLiteral("ok") : o.message;
}

// Builds a line with the three figure cells as typed: 006 quantity, 007 price, 008 amount. The
// material is filled in too, so the line is not one without goods; an empty string stands for a
// cell the operator left blank.
ReceiptNoticeLine figures(const char *q, const char *p, const char *a)
{
    ReceiptNoticeLine l;
    l.setCell(u"001", QStringLiteral("P001"));
    l.setCell(u"006", QString::fromUtf8(q));
    l.setCell(u"007", QString::fromUtf8(p));
    l.setCell(u"008", QString::fromUtf8(a));
    return l;
}

} // namespace

// The figures of a line as the operator types them: quantity x price = amount
// kept with the account set's decimals, a price or amount without quantity
// clears the three, nothing negative, nothing but numbers.
TEST(ReturnNoticeLineFigures, FollowTheTypedCell)
{
    // One edit: the line as it stands after typing, the cell that was typed into, the decimals to
    // keep, and the outcome with all three cells afterwards. The cell code matters because the
    // same figures are worked out differently depending on which one was changed last.
    struct Case {
        const char *name;
        ReceiptNoticeLine line;
        const char16_t *code;
        int priceDecimals, amountDecimals;
        const char *message; // "ok" or the refusal
        const char *q, *p, *a;
    };
    // With price typed, 3 x 2.5 gives 7.50 at two amount decimals. With amount typed, the price is
    // derived instead: 10 / 4 = 2.500 at three price decimals, and the typed 10 keeps its form. An
    // emptied quantity becomes 0 and clears the amount but leaves the price, unlike a price or
    // amount typed on a row without quantity, which clears everything.
    const Case cases[] = {
        {"3 x 2.5", figures("3", "2.5", ""), u"007", 4, 2, "ok", "3", "2.5", "7.50"},
        {"amount 10 over 4", figures("4", "", "10"), u"008", 3, 2, "ok", "4", "2.500", "10"},
        {"price on an empty row", figures("", "2", ""), u"007", 4, 2, "ok", "", "", ""},
        {"amount on an empty row", figures("", "", "9"), u"008", 4, 2, "ok", "", "", ""},
        {"emptied quantity", figures("", "2", "6"), u"006", 4, 2, "ok", "0", "2", ""},
        {"-1", figures("-1", "", ""), u"006", 4, 2, "数量不能小于零!", "-1", "", ""},
        {"letters", figures("abc", "", ""), u"006", 4, 2, "请输入数字!", "abc", "", ""},
        {"negative price", figures("1", "-2", ""), u"007", 4, 2, "单价不能小于零!", "1", "-2", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check rewrites cells of the line it is given, so it works on a copy of the const
        // table entry.
        ReceiptNoticeLine l = c.line;
        const BillOutcome o = ly::checkNoticeFigure(l, 1, c.code, c.priceDecimals, c.amountDecimals);
        EXPECT_EQ(said(o).toStdString(), c.message);
        // The cells are compared after refusals as well: a refused entry such as "abc" must stay
        // in the cell as typed, with nothing calculated from it.
        EXPECT_EQ(l.cell(u"006").toStdString(), c.q);
        EXPECT_EQ(l.cell(u"007").toStdString(), c.p);
        EXPECT_EQ(l.cell(u"008").toStdString(), c.a);
    }
}

// On the purchase order fixture: an audited order of S001 with lines P001 and
// P002 (10 each), and an audited receipt notice made from it that brought
// both lines in full.
class DbReturnNotice : public PurchaseOrderDbTest {
protected:
    // The order of steps matters: the order is audited before a receipt notice is made from it,
    // and that notice is audited before the start figures are read. They therefore already include
    // the full arrival, and tests compare against that state. ASSERT is used because a fatal
    // failure here keeps the test body from running on a half-built chain.
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        ly::registerReceiptNoticeProcedures();
        // P004 is purchasable but on neither the order nor the receipt notice, so tests can switch
        // a line to it or add it without creating a duplicate.
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("P004")},
                                                         {QStringLiteral("MName"), QStringLiteral("TL431")},
                                                         {QStringLiteral("purunitname"), QStringLiteral("PCS")},
                                                         {QStringLiteral("PurInvCon1"), 12},
                                                         {QStringLiteral("PurInvCon2"), 1},
                                                         {QStringLiteral("ispurchase"), 1}});
        orderId = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        ASSERT_TRUE(ly::PurchaseOrderActions(conn(), context()).audit(orderId));
        orderNum = value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {orderId})
                       .toString();
        receiptId = newReceipt();
        ASSERT_TRUE(receipts().audit(receiptId));
        receiptNum = value(QStringLiteral("SELECT PurReciptNum FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"),
                           {receiptId})
                         .toString();
        startOnOrder = onOrder(QStringLiteral("P001"));
        startArrived = arrived();
    }
    // Shared by both stores. The operator name is what an audit writes into Checker, and accYear
    // is the lower limit for the year of a notice date, so 2023-12-10 is refused in the save
    // checks.
    ly::ReceiptNoticeContext nctx() const
    {
        ly::ReceiptNoticeContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        return c;
    }
    // The overloads taking a connection are for the concurrent tests, where a workstation must act
    // on the connection handed to it; the ones without use the fixture's own.
    ly::ReceiptNoticeStore receipts(ly::Connection &c) const { return ly::ReceiptNoticeStore(c, nctx()); }
    ly::ReceiptNoticeStore receipts() { return receipts(conn()); }
    ReturnNoticeStore store(ly::Connection &c) const { return ReturnNoticeStore(c, nctx()); }
    ReturnNoticeStore store() { return store(conn()); }

    // Leaves the receipt notice saved but unaudited, which SetUp then audits and the source checks
    // use as it is. The order goes into the header first because the fill takes its order from
    // there. The id is valid only after the save has written it back to the draft. EXPECT is used
    // since ASSERT cannot stand in a function that returns a value.
    long long newReceipt()
    {
        ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(ly::RnFieldOrder, orderNum, QString::number(orderId));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        EXPECT_TRUE(receipts().fillFromOrder(d));
        EXPECT_TRUE(receipts().save(d, SaveMode::New, {}));
        return d.id;
    }
    // A return notice dated 2024-04-20 filled from `field` with id `id`; the
    // operator returns `quantity` of every line at price 2.
    ReceiptNoticeDraft filled(int field, long long id, const QString &text, const QString &quantity = QStringLiteral("5"))
    {
        ReceiptNoticeDraft d;
        d.header.set(ly::RtFieldDate, QStringLiteral("2024-04-20"));
        d.header.set(ly::RtFieldMaker, QStringLiteral("张经理"));
        d.header.set(field, text, QString::number(id));
        const std::optional<ly::ReturnSourceFill> fill = ly::readReturnSource(conn(), field, id);
        EXPECT_TRUE(fill.has_value());
        // A source that was not found has already failed the expectation; the guard avoids reading
        // an empty optional, and the draft then comes back without lines.
        if (fill)
            ly::applyReturnSource(d, *fill);
        // Runs after the source is applied, because applying it replaces the lines. The amount is
        // set by hand as quantity x 2, since no cell check runs here to derive it: quantity 5
        // gives 10.
        for (ReceiptNoticeLine &l : d.lines) {
            l.setCell(u"006", quantity);
            l.setCell(u"007", QStringLiteral("2"));
            l.setCell(u"008", (Decimal::fromString(quantity) * Decimal(2)).toString());
        }
        return d;
    }
    ReceiptNoticeDraft fromReceipt(const QString &quantity = QStringLiteral("5"))
    {
        return filled(ly::RtFieldReceipt, receiptId, receiptNum, quantity);
    }
    // Saves a return notice and hands back the id that the save stored in the draft. Declaring
    // this overload would hide the inherited saveNew that takes material codes, which SetUp calls,
    // hence the using declaration after it.
    long long saveNew(ReceiptNoticeDraft &d)
    {
        const BillOutcome o = store().save(d, SaveMode::New, {});
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    using PurchaseOrderDbTest::saveNew;
    // The arrival totals of the order as one string, quantity/money per order line in line order,
    // joined by '|'. After SetUp it reads 10/791|10/791. The money moves by seven times the
    // notice's amount in this fixture: returning 5 at price 2 takes off 70 and leaves 5/721.
    QString arrived()
    {
        auto rs = conn().query(QStringLiteral("SELECT AddupArriveQuan, AddupArriveMoneyBb FROM Cg_OrderFormSub "
                                              "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID"),
                               {orderId});
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << ly::plainNumberText(rs.dec(u"AddupArriveQuan")) + u'/' +
                       ly::plainNumberText(rs.dec(u"AddupArriveMoneyBb"));
        return out.join(u'|');
    }
    // Empty means unaudited; trimming makes a blank-padded column read the same as an empty one.
    QString checker(long long id)
    {
        return value(QStringLiteral("SELECT Checker FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id})
            .toString()
            .trimmed();
    }
    // A warehouse document made from notice `id`, as the red purchase receipt
    // leaves one.
    void takenByStock(ly::Connection &c, long long id, long long docId = 5000)
    {
        // ReceiptID is what ties the document to the notice, so tests release the notice again by
        // deleting on that column. Passing the connection lets the insert take part in a caller's
        // transaction.
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), docId},
                                                     {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                     {QStringLiteral("BillDate"), QDate(2024, 4, 21)},
                                                     {QStringLiteral("RedBlueFlag"), 1},
                                                     {QStringLiteral("ReceiptID"), id}});
    }

    long long orderId = 0, receiptId = 0;
    QString orderNum, receiptNum;
    // Baselines taken after the receipt notice was audited; a failed audit or a completed unaudit
    // must bring the figures back to exactly these.
    Decimal startOnOrder;
    QString startArrived;
};

TEST_F(DbReturnNotice, FromAReceiptNoticeItStoresNegativeWithItsSourceLinesAndLoadsPositive)
{
    ReceiptNoticeDraft d = fromReceipt();
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.header.t(ly::RtFieldOrder), orderNum); // the receipt notice's order comes along
    EXPECT_EQ(d.header.t(ly::RtFieldSupplier), QStringLiteral("艾睿电子"));
    EXPECT_EQ(d.lines[1].receiptSubId, 2);
    EXPECT_EQ(d.lines[1].orderSubId, 2);
    // Dropping the first line leaves the P002 line, whose source keys are 2. The stored keys must
    // still be 2 afterwards, so a save that renumbered the sources by position would show up as 1.
    d.lines.removeFirst();
    d.lines[0].setCell(u"008", QStringLiteral("10"));
    const long long id = saveNew(d);
    EXPECT_EQ(d.header.t(ly::RtFieldNumber).left(3), QStringLiteral("TLD"));
    auto rs = conn().query(QStringLiteral("SELECT * FROM Cg_V_PurRecipt WHERE PurReciptMainID = ?"), {id});
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.trimmed(u"BillCode"), QStringLiteral("1105"));
    // Quantity and amount change sign in storage while the price does not: 5 at 2 is kept as -5, 2
    // and -10. Loading turns the sign back, so screens and checks work with positive figures.
    EXPECT_EQ(rs.dec(u"Quantity"), Decimal(-5));
    EXPECT_EQ(rs.dec(u"Price"), Decimal(2));
    EXPECT_EQ(rs.dec(u"PurReciptMoney"), Decimal(-10));
    EXPECT_EQ(rs.toInt64(u"ReturnRource"), receiptId);
    EXPECT_EQ(rs.trimmed(u"ReturnSourceNum"), receiptNum);
    EXPECT_EQ(rs.toInt64(u"ReturnMainID"), receiptId);
    EXPECT_EQ(rs.toInt(u"ReturnSubID"), 2);
    EXPECT_EQ(rs.toInt(u"OrderFormSubID"), 2);

    const ReceiptNoticeDraft back = *store().load(id);
    EXPECT_EQ(back.lines[0].cell(u"006"), QStringLiteral("5"));
    EXPECT_EQ(back.lines[0].cell(u"008"), QStringLiteral("10"));
    EXPECT_EQ(back.lines[0].batchFlag, QStringLiteral("False"));
    EXPECT_EQ(back.header.code(ly::RtFieldReceipt), QString::number(receiptId));
    // A receipt notice is no return notice.
    EXPECT_FALSE(store().load(receiptId).has_value());

    // Cleared sources are stored as nulls, the lines' source keys with them.
    ReceiptNoticeDraft e = back;
    // Just the header is cleared; the line objects are not touched here. The nulls expected in the
    // line columns below therefore have to come from the save, which may not keep a line key whose
    // document is gone.
    for (int f : {ly::RtFieldReceipt, ly::RtFieldPlan, ly::RtFieldOrder})
        e.header.set(f, QString(), QString());
    ASSERT_TRUE(store().save(e, SaveMode::Edit, {}));
    rs = conn().query(QStringLiteral("SELECT * FROM Cg_V_PurRecipt WHERE PurReciptMainID = ?"), {id});
    for (const char16_t *c : {u"ReturnRource", u"ReturnSourceNum", u"OrderFormMainID", u"OrderFormNum",
                              u"PurPlanMainID", u"ReturnMainID", u"ReturnSubID", u"OrderFormSubID"})
        EXPECT_TRUE(rs.isNull(c)) << QString::fromUtf16(c).toStdString();
}

// The material cell: found by code or name among purchasable materials, on
// one line only; it brings the batch flag, empties the batch and, changed by
// hand, drops the source lines the line was filled from.
TEST_F(DbReturnNotice, TheMaterialCellFillsTheGoodsAndTheBatchFlag)
{
    // Makes P002 batch managed before the draft is filled, while P001 stays without batches, so
    // the two lines show both behaviours.
    conn().execute(QStringLiteral("UPDATE gy_material SET ispcgl = 1 WHERE MNumber = 'P002'"));
    QVector<ReceiptNoticeLine> lines = fromReceipt().lines;
    // Types the text into the cell and then runs the check, as the grid would. The lines are
    // shared by the calls, so each step below starts from what the previous one left, including
    // text that was refused.
    const auto check = [&](int index, const char16_t *code, const QString &text) {
        lines[index].setCell(code, text);
        return said(ly::checkReturnNoticeCell(conn(), nctx(), lines, index, code));
    };
    EXPECT_EQ(check(1, u"005", QStringLiteral("B7")), QStringLiteral("ok"));
    EXPECT_EQ(lines[1].cell(u"005"), QStringLiteral("B7")); // P002 is batch managed
    // A batch number on a material without batch management is not refused but silently emptied,
    // so the outcome is still ok.
    EXPECT_EQ(check(0, u"005", QStringLiteral("B7")), QStringLiteral("ok"));
    EXPECT_EQ(lines[0].cell(u"005"), QString()); // P001 is not

    // Entry by name has to be resolved before duplicates are looked for: the typed name belongs to
    // the material already on the other line, though the two texts differ.
    EXPECT_EQ(check(0, u"001", QStringLiteral("NE555DR")), QStringLiteral("在这张单据中，此物料编码已存在!"));
    EXPECT_EQ(check(0, u"001", QStringLiteral("样品")), QStringLiteral("此物料编码不存在或不具备采购属性!"));
    // After two refusals the source key is still there; the link to the receipt line is dropped by
    // an accepted change, not by an attempt.
    EXPECT_EQ(lines[0].receiptSubId, 1);
    EXPECT_EQ(check(0, u"001", QStringLiteral("TL431")), QStringLiteral("ok"));
    EXPECT_EQ(lines[0].material(), QStringLiteral("P004"));
    EXPECT_EQ(lines[0].batchFlag, QStringLiteral("False"));
    EXPECT_EQ(lines[0].receiptSubId, 0);
    EXPECT_EQ(lines[0].orderSubId, 0);

    // Emptying the material is allowed and takes everything that depended on it along: the name,
    // the batch B7 entered above and the batch flag.
    EXPECT_EQ(check(1, u"001", QString()), QStringLiteral("ok"));
    EXPECT_EQ(lines[1].cell(u"002"), QString());
    EXPECT_EQ(lines[1].cell(u"005"), QString());
    EXPECT_EQ(lines[1].batchFlag, QString());
}

TEST_F(DbReturnNotice, SaveChecksInTheOperatorsOrder)
{
    // Closes period 3 of 2024, so a March date fails on the period. The batch rule is switched on
    // for P002, which is the second line of the draft.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2024 AND Period = 3"));
    conn().execute(QStringLiteral("UPDATE gy_material SET ispcgl = 1 WHERE MNumber = 'P002'"));
    // Each case starts from a draft that would pass and spoils it through change; the message
    // tells which check spoke first.
    struct Case {
        const char *name;
        std::function<void(ReceiptNoticeDraft &)> change;
        const char *message;
    };
    // Returns a change that puts a material on the given line index, adding empty lines until that
    // index exists. It also sets a batch number, so that the batch rule cannot answer in place of
    // the one under test.
    const auto material = [](int line, const char *code) {
        return [=](ReceiptNoticeDraft &d) {
            while (d.lines.size() <= line)
                d.lines.append(ReceiptNoticeLine());
            d.lines[line].setCell(u"001", QString::fromUtf8(code));
            d.lines[line].setCell(u"005", QStringLiteral("B1"));
        };
    };
    const Case cases[] = {
        {"closed before faulty lines",
         [&](ReceiptNoticeDraft &d) {
             d.header.set(ly::RtFieldDate, QStringLiteral("2024-03-10"));
             d.lines[0].setCell(u"001", QStringLiteral("P003"));
         },
         "退货日期所在的会计期间已经结帐!"},
        {"year before the accounting year",
         [](ReceiptNoticeDraft &d) { d.header.set(ly::RtFieldDate, QStringLiteral("2023-12-10")); },
         "退货日期中的年份不能小于当前会计年!"},
        {"no period", [](ReceiptNoticeDraft &d) { d.header.set(ly::RtFieldDate, QStringLiteral("2031-02-10")); },
         "退货日期不在会计年月内!"},
        {"not purchasable", material(0, "P003"), "(第 1 条单据分录)-此物料编码不存在!"},
        {"batch required", [](ReceiptNoticeDraft &d) { d.lines[1].setCell(u"005", QString()); },
         "(第 2 条单据分录)-物料设置为批次管理，批号不能为空!"},
        {"twins on lines 2 and 4, one with blanks",
         [&](ReceiptNoticeDraft &d) {
             material(3, " P002")(d);
             d.lines[2].setCell(u"001", QStringLiteral("P004"));
             d.lines[2].setCell(u"006", QStringLiteral("1"));
             d.lines[3].setCell(u"006", QStringLiteral("1"));
         },
         "(第 2 条单据分录)-物料编码与第4行分录物料编码重复!"},
        {"more than the receipt line brought", [](ReceiptNoticeDraft &d) { d.lines[1].setCell(u"006", QStringLiteral("10.5")); },
         "(第 2 条单据分录)-退货数量不能大于收料通知单的剩余数量!"},
        {"no lines", [](ReceiptNoticeDraft &d) { d.lines.clear(); }, "单据分录行数不能为零!"},
        {"required cell", [](ReceiptNoticeDraft &d) { d.lines[1].setCell(u"006", QStringLiteral("0")); },
         "(第 2 条单据分录)-数量不能为零!"},
    };
    // The configurable rule runs in all cases, not just the last one. The others carry non-zero
    // quantities, so it stays silent there.
    ly::ReceiptNoticeSaveRules rules;
    rules.columns = {{QStringLiteral("006"), 2, QStringLiteral("数量不能为零!")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptNoticeDraft d = fromReceipt();
        // P002 needs a batch for the save to get past the batch rule; the case that tests this
        // rule empties the cell again in its change.
        d.lines[1].setCell(u"005", QStringLiteral("B1"));
        c.change(d);
        ly::ScriptedResponder said;
        said.answer(ly::ResultOk);
        const BillOutcome o = store().save(d, SaveMode::New, rules);
        EXPECT_FALSE(o);
        // A refusal can reach the operator in two ways: as the message of the outcome, or already
        // shown through the responder with the outcome's message left empty. The first shown text
        // stands in for the latter. The local responder hides the helper function of the same name
        // in this loop.
        const QString text = o.message.isEmpty() && !said.messages().isEmpty() ? said.texts().first() : o.message;
        EXPECT_EQ(text.toStdString(), c.message);
    }
    // None of the refusals may leave a header behind, so the count over all cases is zero.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE BillCode = '1105'")).toInt(), 0);
}

TEST_F(DbReturnNotice, TheRemainderOfAReceiptLineIsSharedByAllReturnNotices)
{
    // The receipt line brought 10. After 7 are returned, 4 more would make 11 and are refused,
    // while 3 make exactly 10 and pass: the limit itself is allowed.
    ReceiptNoticeDraft first = fromReceipt(QStringLiteral("7"));
    const long long firstId = saveNew(first);
    ReceiptNoticeDraft second = fromReceipt(QStringLiteral("4"));
    EXPECT_EQ(said(store().save(second, SaveMode::New, {})),
              QStringLiteral("(第 1 条单据分录)-退货数量不能大于收料通知单的剩余数量!"));
    second = fromReceipt(QStringLiteral("3"));
    const BillOutcome o = store().save(second, SaveMode::New, {});
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + second.header.t(ly::RtFieldNumber));
    // Its own earlier quantity does not count against an edit.
    ReceiptNoticeDraft edit = *store().load(firstId);
    // The edited notice may use 10 less the 3 held by the other one, so 7 still fits and 7.5 does
    // not. If its own stored 7 were counted too, nothing would be left and even an unchanged save
    // would fail.
    edit.lines[0].setCell(u"006", QStringLiteral("7"));
    EXPECT_TRUE(store().save(edit, SaveMode::Edit, {}));
    edit = *store().load(firstId);
    edit.lines[0].setCell(u"006", QStringLiteral("7.5"));
    EXPECT_EQ(said(store().save(edit, SaveMode::Edit, {})),
              QStringLiteral("(第 1 条单据分录)-退货数量不能大于收料通知单的剩余数量!"));
}

TEST_F(DbReturnNotice, EachSourceFillsHeaderAndLinesInPlaceOfTheOnesShown)
{
    // A plan with a single line for P002, so the change from two lines to one shows that the
    // plan's lines replace the old ones instead of being added.
    conn().insertRow(QStringLiteral("Cg_PurPlanMain"), {{QStringLiteral("PurPlanMainID"), 77},
                                                        {QStringLiteral("PurPlanNum"), QStringLiteral("JH001")},
                                                        {QStringLiteral("PurPlanDate"), QDate(2024, 4, 1)},
                                                        {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                        {QStringLiteral("transmitter"), QStringLiteral("张经理")}});
    conn().insertRow(QStringLiteral("Cg_PurPlanSub"), {{QStringLiteral("PurPlanMainID"), 77},
                                                       {QStringLiteral("PurPlanSubID"), 1},
                                                       {QStringLiteral("MNumber"), QStringLiteral("P002")},
                                                       {QStringLiteral("Quantity"), 5}});
    ReceiptNoticeDraft d = fromReceipt();
    d.header.set(ly::RtFieldReason, QStringLiteral("坏品"));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.header.t(ly::RtFieldDepartment), QStringLiteral("采购部"));

    // The order: its lines with their order lines, the receipt notice emptied.
    ly::applyReturnSource(d, *ly::readReturnSource(conn(), ly::RtFieldOrder, orderId));
    EXPECT_EQ(d.header.code(ly::RtFieldReceipt), QString());
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[1].orderSubId, 2);
    EXPECT_EQ(d.lines[1].receiptSubId, 0);
    EXPECT_EQ(d.lines[1].cell(u"006"), QString()); // the operator enters what goes back

    // The plan: supplier and goods only; the department stays.
    ly::applyReturnSource(d, *ly::readReturnSource(conn(), ly::RtFieldPlan, 77));
    EXPECT_EQ(d.header.code(ly::RtFieldOrder), QString());
    EXPECT_EQ(d.header.t(ly::RtFieldDepartment), QStringLiteral("采购部"));
    // The reason was typed by the operator and belongs to no source, so it must survive both
    // changes of source.
    EXPECT_EQ(d.header.t(ly::RtFieldReason), QStringLiteral("坏品"));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].material(), QStringLiteral("P002"));
    EXPECT_EQ(d.lines[0].orderSubId, 0);
    EXPECT_FALSE(ly::readReturnSource(conn(), ly::RtFieldPlan, 999).has_value());
}

// The fixed source checks: only audited receipt notices (never a return
// notice), only issued plans neither split nor merged, only audited orders;
// the save checks the sources again, in new and edit state alike.
TEST_F(DbReturnNotice, OnlyAuditedReceiptNoticesIssuedPlansAndAuditedOrdersAreSources)
{
    ReceiptNoticeDraft ret = fromReceipt();
    const long long retId = saveNew(ret);
    const long long unaudited = newReceipt();
    const QString unauditedNum =
        value(QStringLiteral("SELECT PurReciptNum FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {unaudited}).toString();
    // Runs the stored query behind a source field with the document number bound as its parameter
    // and reports whether it returns a row, which is how a typed number is accepted or rejected.
    const auto found = [this](int field, const QString &text) {
        const ly::BoundQuery q =
            ly::bindStoredQuery(conn().dialect(), ly::returnSourceCheck(field), text, ly::AtPlaceholder::Text);
        return !conn().query(q.sql, q.args).eof();
    };
    EXPECT_TRUE(found(ly::RtFieldReceipt, receiptNum));
    EXPECT_FALSE(found(ly::RtFieldReceipt, unauditedNum));
    EXPECT_FALSE(found(ly::RtFieldReceipt, ret.header.t(ly::RtFieldNumber)));
    EXPECT_TRUE(found(ly::RtFieldOrder, orderNum));
    // The plan conditions are tried one at a time: first a transmitter but the split/merge flag
    // set, then the flag cleared but no transmitter, then both in order. Just the last state is
    // found, so neither condition can stand in for the other.
    conn().insertRow(QStringLiteral("Cg_PurPlanMain"), {{QStringLiteral("PurPlanMainID"), 78},
                                                        {QStringLiteral("PurPlanNum"), QStringLiteral("JH002")},
                                                        {QStringLiteral("PurPlanDate"), QDate(2024, 4, 1)},
                                                        {QStringLiteral("transmitter"), QStringLiteral("张经理")},
                                                        {QStringLiteral("SplitUniteFlag"), 1}});
    EXPECT_FALSE(found(ly::RtFieldPlan, QStringLiteral("JH002")));
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteFlag = 0, transmitter = '' WHERE PurPlanMainID = 78"));
    EXPECT_FALSE(found(ly::RtFieldPlan, QStringLiteral("JH002")));
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = 'x' WHERE PurPlanMainID = 78"));
    EXPECT_TRUE(found(ly::RtFieldPlan, QStringLiteral("JH002")));

    // Named anyway (a stale window): refused by the save in both states.
    ReceiptNoticeDraft bad = fromReceipt(QStringLiteral("1"));
    // Number and id both point to the unaudited notice, so the refusal depends on its state and
    // not on a mismatch between the two.
    bad.header.set(ly::RtFieldReceipt, unauditedNum, QString::number(unaudited));
    EXPECT_EQ(said(store().save(bad, SaveMode::New, {})), ly::kRtReceiptRefused);
    ReceiptNoticeDraft edit = *store().load(retId);
    // Here a return notice names itself as the receipt it came from; the refusal is the same as
    // for an unaudited receipt.
    edit.header.set(ly::RtFieldReceipt, ret.header.t(ly::RtFieldNumber), QString::number(retId));
    EXPECT_EQ(said(store().save(edit, SaveMode::Edit, {})), ly::kRtReceiptRefused);
    edit = *store().load(retId);
    // The draft is saved unchanged this time. Its order lost the audit after the notice was
    // stored, which shows that an edit judges the present state of its sources and not the state
    // at first save.
    conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '' WHERE OrderFormMainID = ?"), {orderId});
    EXPECT_EQ(said(store().save(edit, SaveMode::Edit, {})), ly::kRtOrderRefused);
}

// What goes back on order is counted in the units the order recorded (1000
// stock units a purchase unit), not the factor of today.
TEST_F(DbReturnNotice, AuditRaisesTheQuantityOnOrderAndLowersTheArrivalsUnauditTakesItBack)
{
    // Sets today's factor to 12 while the order recorded 1000. Returning 10 must therefore raise
    // the quantity on order by 10 x 1000 = 10000; with today's factor it would be 120.
    conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 12, PurInvCon2 = 1 WHERE MNumber = 'P001'"));
    const Decimal before = onOrder(QStringLiteral("P001"));
    ReceiptNoticeDraft d = fromReceipt(QStringLiteral("10"));
    d.lines.removeLast();
    const long long id = saveNew(d);
    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(checker(id), QStringLiteral("张经理"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), before + Decimal(10000));
    // Quantity 10 - 10 = 0, money 791 - 7 x 20 = 651. The P002 line was removed from the draft, so
    // its totals stay.
    EXPECT_EQ(arrived(), QStringLiteral("0/651|10/791")); // line 1 went back, to line 1
    EXPECT_EQ(said(store().audit(id)), QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(said(store().checkEditable(id)), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(said(store().remove(id)), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    // The receipt notice cannot be unaudited while a return notice names it.
    EXPECT_EQ(said(receipts().unaudit(receiptId)), QStringLiteral("此收料通知单已被退货通知单调用，不能弃审!"));

    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), before);
    EXPECT_EQ(arrived(), startArrived);
    EXPECT_EQ(said(store().unaudit(id)), QStringLiteral("该单据已弃审,不能再弃审!"));

    ASSERT_TRUE(store().audit(id));
    // Each obstacle to the unaudit is set, tested and removed before the next, so every refusal
    // has one cause. The notice has to be audited again first, or the unaudit would be refused for
    // not being audited.
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET ChalkitupMan = '王会计' WHERE PurReciptMainID = ?"), {id});
    EXPECT_EQ(said(store().unaudit(id)), QStringLiteral("该单据已记帐,不能弃审!"));
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET ChalkitupMan = '' WHERE PurReciptMainID = ?"), {id});
    takenByStock(conn(), id);
    EXPECT_EQ(said(store().unaudit(id)), QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"));
    conn().execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE ReceiptID = ?"), {id});
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), before);
    // Deleting works now because the notice is unaudited again. A second delete and an audit of
    // the vanished notice both report it as gone instead of succeeding without effect.
    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(said(store().remove(id)), QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(said(store().audit(id)), QStringLiteral("该单据可能被其他用户删除!"));
    // The return kind never acts on a receipt notice.
    EXPECT_EQ(said(store().unaudit(receiptId)), QStringLiteral("该单据可能被其他用户删除!"));
    // With the return notice deleted, nothing names the receipt notice any more and the unaudit
    // refused earlier goes through.
    EXPECT_TRUE(receipts().unaudit(receiptId));
}

// An order with two lines of one material: a returned line goes back to the
// order line its receipt notice line came from, not to the first of its
// material.
TEST_F(DbReturnNotice, ArrivalsGoBackToTheOrderLineTheReceiptLineCameFrom)
{
    conn().insertRow(QStringLiteral("Cg_OrderFormSub"), {{QStringLiteral("OrderFormMainID"), orderId},
                                                         {QStringLiteral("OrderFormSubID"), 3},
                                                         {QStringLiteral("MNumber"), QStringLiteral("P001")},
                                                         {QStringLiteral("Quantity"), 20}});
    ReceiptNoticeDraft rd;
    rd.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
    rd.header.set(ly::RnFieldOrder, orderNum, QString::number(orderId));
    ASSERT_TRUE(receipts().fillFromOrder(rd));
    ASSERT_EQ(rd.lines.size(), 3);
    // Keeps the third line alone, the second one for P001. The fill had brought all three although
    // the first two had already arrived in full.
    rd.lines = {rd.lines[2]};
    rd.lines[0].setCell(u"006", QStringLiteral("8"));
    rd.lines[0].setCell(u"007", QStringLiteral("1"));
    rd.lines[0].setCell(u"008", QStringLiteral("8"));
    ASSERT_TRUE(receipts().save(rd, SaveMode::New, {}));
    ASSERT_TRUE(receipts().audit(rd.id));
    // The new line arrived with 8 at price 1, and 7 x 8 = 56.
    EXPECT_EQ(arrived(), QStringLiteral("10/791|10/791|8/56"));

    ReceiptNoticeDraft d = filled(ly::RtFieldReceipt, rd.id, rd.header.t(ly::RnFieldNumber), QStringLiteral("3"));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].orderSubId, 3);
    const long long id = saveNew(d);
    ASSERT_TRUE(store().audit(id));
    // 3 at price 2 is 6, so the third line falls by 42 from 56 to 14 and by 3 from 8 to 5.
    // Matching by material would have changed the first line to 7/749 instead.
    EXPECT_EQ(arrived(), QStringLiteral("10/791|10/791|5/14"));
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(arrived(), QStringLiteral("10/791|10/791|8/56"));
}

// An order no longer audited, a material without its conversion factor: the
// audit fails whole, nothing moved.
TEST_F(DbReturnNotice, TheAuditFailsWholeWhenThePostingCannotBeMade)
{
    ReceiptNoticeDraft d = fromReceipt();
    const long long id = saveNew(d);
    // The first fault concerns the whole order, the second one line of two. In the second case
    // P001 could be posted by itself, so its unchanged quantity on order proves that the sound
    // line is not kept when the other fails.
    const char *faults[] = {"UPDATE Cg_OrderFormMain SET Checker = ''", "UPDATE gy_material SET PurInvCon2 = 0 WHERE MNumber = 'P002'"};
    for (const char *fault : faults) {
        SCOPED_TRACE(fault);
        conn().execute(QString::fromUtf8(fault));
        EXPECT_EQ(said(store().audit(id)), QStringLiteral("审核过程出现错误，恢复到审核前状态!"));
        EXPECT_EQ(checker(id), QString());
        EXPECT_EQ(arrived(), startArrived);
        EXPECT_EQ(onOrder(QStringLiteral("P001")), startOnOrder);
        // Both faults are undone in each round, so the second round meets its own fault alone. The
        // same notice can be tried again because the failed audit left it unaudited.
        conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '张经理'"));
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon2 = 4 WHERE MNumber = 'P002'"));
    }
}

TEST_F(DbReturnNotice, EditAndDeleteRecheckInsideTheirTransaction)
{
    ReceiptNoticeDraft d = fromReceipt();
    const long long id = saveNew(d);
    // Loaded before the stock document exists, this draft knows nothing of it, nor later of the
    // deletion. The refusals below must come from what the database holds at the time of the save.
    ReceiptNoticeDraft e = *store().load(id);
    takenByStock(conn(), id);
    EXPECT_EQ(said(store().save(e, SaveMode::Edit, {})), QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"));
    EXPECT_EQ(said(store().remove(id)), QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"));
    conn().execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE ReceiptID = ?"), {id});
    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptSub WHERE PurReciptMainID = ?"), {id}).toInt(), 0);
    EXPECT_EQ(said(store().save(e, SaveMode::Edit, {})), QStringLiteral("该单据可能被其他用户删除!"));
}

// ---------------------------------------------------------------- two workstations

TEST_F(DbReturnNotice, OfTwoAuditsAtOnceOneWinsAndTheTotalsMoveOnce)
{
    ReceiptNoticeDraft d = fromReceipt();
    const long long id = saveNew(d);
    QStringList results;
    // Both workstations append to one list, so the append is locked. The audit itself stays
    // outside the lock, as holding it there would run the two audits one after the other and there
    // would be no race.
    std::mutex m;
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int) {
        const BillOutcome o = store(c).audit(id);
        std::lock_guard lock(m);
        results << said(o);
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    // One posting takes 5 and 70 off each line. Had both audits posted, the lines would read
    // 0/651.
    EXPECT_EQ(arrived(), QStringLiteral("5/721|5/721"));
}

TEST_F(DbReturnNotice, TwoReturnNoticesOnOneReceiptLineNeverGiveBackMoreThanItBrought)
{
    const ReceiptNoticeDraft six = fromReceipt(QStringLiteral("6"));
    QStringList results(2);
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        // A save writes the id and number into the draft, so each workstation needs its own copy.
        // The results list has its two places from the start and each side writes its own, so no
        // lock is needed.
        ReceiptNoticeDraft mine = six;
        results[w] = said(store(c).save(mine, SaveMode::New, {}));
    });
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    EXPECT_EQ(results.count(QStringLiteral("(第 1 条单据分录)-退货数量不能大于收料通知单的剩余数量!")), 1);
    // One notice with two lines of 6 makes -12 in stored sign. If both had been saved the sum
    // would be -24, that is 12 returned on lines that brought 10.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(Quantity) FROM Cg_PurReciptSub WHERE ReturnMainID = ?"), {receiptId})
                  .toDouble(),
              -12.0);
}

TEST_F(DbReturnNotice, AReturnSaveRacingTheReceiptNoticesUnauditNeverLeavesAnUnauditedSource)
{
    const ReceiptNoticeDraft five = fromReceipt();
    QStringList results(2);
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        if (w == 0) {
            results[w] = said(receipts(c).unaudit(receiptId));
        } else {
            ReceiptNoticeDraft mine = five;
            results[w] = said(store(c).save(mine, SaveMode::New, {}));
        }
    });
    // Which side wins is open, so the stored rows decide which outcome to expect: either the
    // return exists and the receipt notice is still audited, or the unaudit went through and the
    // save was refused for its source.
    const int saved = value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE ReturnRource = ?"), {receiptId}).toInt();
    if (saved == 1) {
        EXPECT_EQ(results[0], QStringLiteral("此收料通知单已被退货通知单调用，不能弃审!"));
        EXPECT_EQ(checker(receiptId), QStringLiteral("张经理"));
    } else {
        EXPECT_EQ(results[0], QStringLiteral("ok"));
        EXPECT_EQ(results[1], ly::kRtReceiptRefused);
    }
}

// The red purchase receipt's save, as far as the notice is concerned: it locks
// the notice, finds it audited and records that it took it out of stock.
TEST_F(DbReturnNotice, AnUnauditRacingAStockDocumentsSaveNeverLeavesBothDone)
{
    ReceiptNoticeDraft d = fromReceipt();
    const long long id = saveNew(d);
    ASSERT_TRUE(store().audit(id));
    QStringList results(2);
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        if (w == 0) {
            results[w] = said(store(c).unaudit(id));
            return;
        }
        // Lock, check, insert and commit form one transaction. Reading Checker with the lock keeps
        // the notice from being unaudited between the check and the insert; without it both sides
        // could succeed. The early return writes nothing, as the insert comes after it, and ok is
        // recorded only once the commit is through.
        ly::Transaction t(c);
        const ly::RecordSet rs = c.query(QStringLiteral("SELECT Checker FROM Cg_PurReciptMain WHERE PurReciptMainID = ?") +
                                             c.dialect().forUpdate(),
                                         {id});
        if (rs.trimmed(u"Checker").isEmpty()) {
            results[w] = QStringLiteral("notice not audited");
            return;
        }
        takenByStock(c, id);
        t.commit();
        results[w] = QStringLiteral("ok");
    });
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    if (results[1] == u"ok") {
        EXPECT_EQ(results[0], QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"));
    }
}

TEST_F(DbReturnNotice, AnEditRacingAnAuditNeverLeavesTotalsApartFromTheStoredLines)
{
    ReceiptNoticeDraft d = fromReceipt();
    const long long id = saveNew(d);
    ReceiptNoticeDraft edit = *store().load(id);
    // Quantity and amount are changed together, 3 x 2 = 6, so the edited line stays consistent at
    // price 2.
    edit.lines[0].setCell(u"006", QStringLiteral("3"));
    edit.lines[0].setCell(u"008", QStringLiteral("6"));
    QStringList results(2);
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        ReceiptNoticeDraft mine = edit;
        results[w] = said(w == 0 ? store(c).audit(id) : store(c).save(mine, SaveMode::Edit, {}));
    });
    // The audit succeeds in either order, since an edit does not block it. If the edit came first,
    // the audit must post the new figures: 10 - 3 = 7 and 791 - 42 = 749. If the audit came first,
    // the edit is refused and the original 5 is posted. Posting 5 while 3 is stored would make a
    // later unaudit give back the wrong amount.
    EXPECT_EQ(results[0], QStringLiteral("ok"));
    if (results[1] == u"ok") {
        EXPECT_EQ(arrived(), QStringLiteral("7/749|5/721"));
    } else {
        EXPECT_EQ(results[1], QStringLiteral("该单据已审核确认,不能修改或删除!"));
        EXPECT_EQ(arrived(), QStringLiteral("5/721|5/721"));
    }
}
