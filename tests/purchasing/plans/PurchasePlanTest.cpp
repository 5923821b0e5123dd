/*
 * Tests the rules of a purchase plan below the windows: which buttons a stored state allows, what
 * PurchasePlanStore accepts and writes, and how PurchasePlanActions moves a plan from entered to
 * audited, issued and closed, and back. The fixture's helpers build a draft, save it and take it
 * to the issued state, and most checks read the tables again after a step. A refusal comes back as
 * a false BillOutcome with the message for the user. The last tests use several connections at
 * once, because the rules also have to hold between workstations.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "purchasing/plans/PurchasePlan.h"
#include "purchasing/plans/PurchasePlanActions.h"
#include "purchasing/plans/PurchasePlanStore.h"

#include <thread>

using ly::BillOutcome;
using ly::Decimal;
using ly::PlanButtons;
using ly::PlanStateRow;
using ly::PurchasePlanActions;
using ly::PurchasePlanDraft;
using ly::PurchasePlanStore;
using ly::SaveMode;

namespace {

// One stored state with the state and the buttons expected from it; the row is filled by position,
// so the order of PlanStateRow's fields matters here.
struct ButtonCase {
    const char *name;
    PlanStateRow row;
    ly::PlanState state;
    PlanButtons buttons; // edit, audit, unaudit, exec, execPressed, close, closePressed
};

} // namespace

TEST(PurchasePlanButtons, FollowTheStoredState)
{
    const QString manual = ly::kPlanTypeManual;
    const QString split = ly::kPlanTypeSplit;
    const QString mrp = ly::kPlanTypeMrp;
    using S = ly::PlanState;
    // The values of a row are, in order, the auditor, the issuer, the closed flag, the plan type,
    // the split or merge number, the flag of a used-up source, and the style. The fourth case has
    // number 4 and so cannot be unaudited; the fifth has source flag 1 and loses the issue button
    // as well.
    const ButtonCase cases[] = {
        {"entered by hand", {"", "", 0, manual, 0, 0, 2}, S::Entered, {true, true, false, false, false, false, false}},
        {"entered MRP plan", {"", "", 0, mrp, 0, 0, 1}, S::Entered, {false, true, false, false, false, false, false}},
        {"audited", {"张", "", 0, manual, 0, 0, 2}, S::Audited, {false, false, true, true, false, true, false}},
        {"audited split plan", {"张", "", 0, split, 4, 0, 2}, S::Audited, {false, false, false, true, false, true, false}},
        {"audited, used by a merge", {"张", "", 0, manual, 0, 1, 2}, S::Audited, {false, false, false, false, false, true, false}},
        {"issued", {"张", "王", 0, manual, 0, 0, 2}, S::Issued, {false, false, false, true, true, true, false}},
        {"closed after audit", {"张", "", 1, manual, 0, 0, 2}, S::Closed, {false, false, false, false, false, true, true}},
        {"closed after issue", {"张", "王", 1, manual, 0, 0, 2}, S::Closed, {false, false, false, false, true, true, true}},
    };
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ly::planState(c.row), c.state);
        const PlanButtons b = ly::planButtons(c.row);
        // The buttons are compared one at a time so that a failure names the button. A pressed
        // button is a second value next to the enabled one: a plan closed after issue keeps
        // execPressed although its issue button is off.
        EXPECT_EQ(b.edit, c.buttons.edit);
        EXPECT_EQ(b.audit, c.buttons.audit);
        EXPECT_EQ(b.unaudit, c.buttons.unaudit);
        EXPECT_EQ(b.exec, c.buttons.exec);
        EXPECT_EQ(b.execPressed, c.buttons.execPressed);
        EXPECT_EQ(b.close, c.buttons.close);
        EXPECT_EQ(b.closePressed, c.buttons.closePressed);
    }
}

// The order fixture's account set (materials, department 2, buyer B01,
// supplier S001, the 2024 calendar) with operator 001 holding the plan's
// rights too.
class DbPurchasePlan : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"),
                        {QString(1000, u'1')});
    }
    // Returns a new value on each call, so a test can change its copy, for example to act as
    // another operator. Four quantity decimals leave room for 1.125.
    ly::PurchasePlanContext planContext() const
    {
        ly::PurchasePlanContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        c.quantityDecimals = 4;
        return c;
    }
    // Without an argument it works on the fixture's connection; the concurrent test passes its own
    // to actions().
    PurchasePlanStore store(ly::Connection *c = nullptr) { return PurchasePlanStore(c ? *c : conn(), planContext()); }
    PurchasePlanActions actions(ly::Connection *c = nullptr)
    {
        return PurchasePlanActions(c ? *c : conn(), planContext());
    }
    // A plan of April 2024 dated the 10th, one line per material with 2.5 each.
    PurchasePlanDraft draft(const QStringList &materials = {QStringLiteral("P001"), QStringLiteral("P002")}) const
    {
        PurchasePlanDraft d;
        ly::PurchasePlanHeader &h = d.header;
        h.set(ly::PpFieldYear, QStringLiteral("2024"));
        h.set(ly::PpFieldPeriod, QStringLiteral("4"));
        h.set(ly::PpFieldDate, QStringLiteral("2024-04-10"));
        h.set(ly::PpFieldType, ly::kPlanTypeManual);
        // With three arguments the second is the text shown and the third is the code behind it.
        h.set(ly::PpFieldDepartment, QStringLiteral("采购部"), QStringLiteral("2"));
        h.set(ly::PpFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        for (const QString &m : materials) {
            ly::PurchasePlanLine l;
            l.setCell(u"001", m);
            l.setCell(u"005", QStringLiteral("2.5"));
            d.lines.append(l);
        }
        return d;
    }
    // Takes the draft by value, since save writes the new id into it and the caller's draft should
    // stay as it was. EXPECT is used because ASSERT cannot leave a function that returns a value.
    long long saved(PurchasePlanDraft d)
    {
        const BillOutcome o = store().save(d, SaveMode::New);
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    // The order is fixed: issue starts from an audited plan and is refused on one that is only
    // entered.
    long long issued()
    {
        const long long id = saved(draft());
        EXPECT_TRUE(actions().audit(id));
        EXPECT_TRUE(actions().issue(id, QStringLiteral("B01")));
        return id;
    }
    QString column(long long id, const char *name)
    {
        // The column name is put into the SQL text because a placeholder can stand for a value but
        // not for a name. The result is trimmed, so padding does not matter in comparisons.
        return conn()
            .scalar(QStringLiteral("SELECT %1 FROM Cg_PurPlanMain WHERE PurPlanMainID = ?").arg(QLatin1String(name)),
                    {id})
            .toString()
            .trimmed();
    }
    // Writes a bare order row that names the plan, without the order store and its checks, so it
    // can also take part in a transaction the test holds open on `c`.
    void addOrderOf(ly::Connection &c, long long plan, long long orderId)
    {
        c.insertRow(QStringLiteral("Cg_OrderFormMain"), {{QStringLiteral("OrderFormMainID"), orderId},
                                                          {QStringLiteral("OrderFormNum"), QStringLiteral("DD-%1").arg(orderId)},
                                                          {QStringLiteral("OrderFormDate"), QDate(2024, 4, 15)},
                                                          {QStringLiteral("PurPlanMainID"), plan}});
    }
};

TEST_F(DbPurchasePlan, ASavedPlanIsEnteredAndAnEditKeepsItsIdAndNumber)
{
    PurchasePlanDraft d = draft();
    d.urgent = true;
    d.lines[0].setCell(u"005", QStringLiteral("1.125"));
    // Entered without the leading zero; save writes the date back into the draft as 2024-04-20.
    d.lines[0].setCell(u"006", QStringLiteral("2024-4-20"));
    // The spaces around the manufacturer must not reach the table; the second line is read back as
    // "TI".
    d.lines[1].setCell(u"007", QStringLiteral(" TI "));
    // Copied after the changes above, so the third line has the quantity 1.125 and the arrival
    // date as well.
    d.lines.append(d.lines[0]); // a material may come twice
    const BillOutcome o = store().save(d, SaveMode::New);
    ASSERT_TRUE(o) << o.message.toStdString();
    // The draft had no number before; save has put it there, and the same one ends the message.
    const QString number = d.header.t(ly::PpFieldNumber);
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + number);
    EXPECT_EQ(d.lines[0].cell(u"006"), QStringLiteral("2024-04-20"));

    auto h = conn().query(QStringLiteral("SELECT * FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {d.id});
    EXPECT_EQ(h.trimmed(u"PurPlanNum"), number);
    EXPECT_EQ(h.trimmed(u"Maker"), QStringLiteral("张经理"));
    EXPECT_EQ(h.trimmed(u"Checker"), QString());
    EXPECT_EQ(h.toInt(u"PurPlanStyle"), 2);
    EXPECT_EQ(h.toInt(u"ExigenceFlag"), 1);
    // Nothing was entered for the person, and this is stored as NULL, not as an empty text. The
    // same goes for the buyer of a line before issue.
    EXPECT_TRUE(h.isNull(u"PersonCode"));
    // Sorted by line id, so the records come in the order of the draft's lines.
    auto lines = conn().query(QStringLiteral("SELECT * FROM Cg_PurPlanSub WHERE PurPlanMainID = ? ORDER BY PurPlanSubID"),
                              {d.id});
    ASSERT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(lines.dec(u"Quantity"), Decimal::fromString(QStringLiteral("1.125")));
    EXPECT_TRUE(lines.isNull(u"Buyer"));
    lines.moveNext();
    EXPECT_EQ(lines.trimmed(u"ProcFactory"), QStringLiteral("TI"));

    // Through audit, issue, recall and unaudit back to an edit by someone else.
    ASSERT_TRUE(actions().audit(d.id));
    ASSERT_TRUE(actions().issue(d.id, QStringLiteral("B01")));
    // Issuing gives the buyer to the three lines of the plan at once.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanSub WHERE PurPlanMainID = ? AND Buyer = 'B01'"),
                            {d.id})
                  .toInt(),
              3);
    const auto shown = store().load(d.id);
    ASSERT_TRUE(shown);
    // A loaded plan shows the buyer's name in cell 009, not the code B01. The issuer in the header
    // is the operator who issued it, which is a different person.
    EXPECT_EQ(shown->lines[2].cell(u"009"), QStringLiteral("王采购"));
    EXPECT_EQ(shown->header.t(ly::PpFieldTransmitter), QStringLiteral("张经理"));
    EXPECT_EQ(shown->header.t(ly::PpFieldUrgency), ly::kPlanUrgentText);
    ASSERT_TRUE(actions().recall(d.id));
    ASSERT_TRUE(actions().unaudit(d.id));
    EXPECT_EQ(column(d.id, "PurPlanStyle"), QStringLiteral("2"));

    // Loaded again after the unaudit, so that the edit starts from what is stored now. Dropping
    // the first of three lines lets the check below see the lines numbered anew.
    PurchasePlanDraft e = *store().load(d.id);
    e.lines.removeFirst();
    // A store acts for the operator in its context, so a second context is enough to edit as
    // someone else. The edit makes that operator the plan's maker.
    ly::PurchasePlanContext other = planContext();
    other.operatorName = QStringLiteral("李丽");
    ASSERT_TRUE(PurchasePlanStore(conn(), other).save(e, SaveMode::Edit));
    EXPECT_EQ(e.id, d.id);
    EXPECT_EQ(column(d.id, "PurPlanNum"), number);
    EXPECT_EQ(column(d.id, "Maker"), QStringLiteral("李丽"));
    // Two lines are left and are numbered from 1, so the highest id is 2; the old third line is
    // gone.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT MAX(PurPlanSubID) FROM Cg_PurPlanSub WHERE PurPlanMainID = ?"), {d.id})
                  .toInt(),
              2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanSub WHERE PurPlanMainID = ? AND Buyer IS NOT NULL"),
                            {d.id})
                  .toInt(),
              0);
}

TEST_F(DbPurchasePlan, SaveRefusalsNameTheirRuleAndWriteNothing)
{
    // Closes June before the cases run. The other cases stay outside June, so just the one that
    // moves its plan there meets this rule.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2024 AND Period = 6"));
    // A case changes a valid draft in one respect, so the message shows which rule refused it.
    struct Case {
        const char *name;
        std::function<void(PurchasePlanDraft &)> change;
        QString message;
    };
    const auto header = [](int field, const char *text) {
        // Captures by value, because the returned function is called long after header() has ended
        // and its parameters are gone.
        return [=](PurchasePlanDraft &d) { d.header.set(field, QString::fromUtf8(text)); };
    };
    const auto cell = [](int line, const char16_t *code, const char *text) {
        return [=](PurchasePlanDraft &d) { d.lines[line].setCell(code, QString::fromUtf8(text)); };
    };
    const Case cases[] = {
        {"year before the system year", header(ly::PpFieldYear, "2023"), QStringLiteral("计划会计年度不能小于系统年度!")},
        {"year after the next one", header(ly::PpFieldYear, "2026"), QStringLiteral("计划会计年度不能大于下一系统年度!")},
        {"month 13", header(ly::PpFieldPeriod, "13"), QStringLiteral("会计月份应在1到12之间!")},
        {"closed month",
         [](PurchasePlanDraft &d) {
             // The date moves along with the period, so that the closed month is refused and not a
             // date that lies outside the plan's month.
             d.header.set(ly::PpFieldPeriod, QStringLiteral("6"));
             d.header.set(ly::PpFieldDate, QStringLiteral("2024-06-01"));
         },
         QStringLiteral("所录入计划会计年度和会计月份已经结帐，不能录入计划!")},
        {"date after the month", header(ly::PpFieldDate, "2024-05-10"), QStringLiteral("计划日期不能大于会计年度和会计月份!")},
        {"date after the year", header(ly::PpFieldDate, "2025-01-01"), QStringLiteral("计划日期不能大于会计年度!")},
        {"before the business month",
         [](PurchasePlanDraft &d) {
             // The business date is 15 April 2024, so a plan for March lies in a month already
             // past. The date is moved to March too, which keeps it in agreement with the period.
             d.header.set(ly::PpFieldPeriod, QStringLiteral("3"));
             d.header.set(ly::PpFieldDate, QStringLiteral("2024-03-01"));
         },
         QStringLiteral("会计年度和会计月份不能小于当前系统日期!")},
        {"material not purchasable", cell(1, u"001", "P003"),
         QStringLiteral("(第 2 条单据分录)-此物料编码不存在或不具备采购属性!")},
        {"negative quantity", cell(1, u"005", "-1"), QStringLiteral("(第 2 条单据分录)-计划数量不能小于零!")},
        {"quantity not a number", cell(0, u"005", "1e15"), QStringLiteral("(第 1 条单据分录)-数量必须为数字!")},
        {"arrival before the plan", cell(0, u"006", "2024-04-09"), QStringLiteral("计划到货日期不能小于计划日期")},
        {"arrival no date", cell(0, u"006", "2024-13-01"), ly::invalidDateMessage(QDate::currentDate())},
        {"no lines", [](PurchasePlanDraft &d) { d.lines.clear(); }, QStringLiteral("单据分录行数不能为零!")},
    };
    // The cases run against one database without cleaning up in between, so the count of 0 after
    // the loop holds for the whole table of refusals.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchasePlanDraft d = draft();
        c.change(d);
        const BillOutcome o = store().save(d, SaveMode::New);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain")).toInt(), 0);

    // A value the column cannot hold is named by its line.
    PurchasePlanDraft d = draft();
    d.lines[1].setCell(u"005", QStringLiteral("12345678901234"));
    const BillOutcome o = store().save(d, SaveMode::New);
    EXPECT_EQ(o.message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain")).toInt(), 0);
}

TEST_F(DbPurchasePlan, StateActionsRefuseWithTheirMessages)
{
    const long long id = saved(draft());
    const QString changed = QStringLiteral("单据状态已被其他用户改变,请刷新!");
    // Every action from a state it does not start from is a lost race.
    EXPECT_EQ(actions().unaudit(id).message, changed);
    EXPECT_EQ(actions().issue(id, QStringLiteral("B01")).message, changed);
    EXPECT_EQ(actions().close(id).message, changed);
    ASSERT_TRUE(actions().audit(id));
    // Once audited, a second audit is refused like a lost race, and so are recall without an issue
    // and reopen without a close. The auditor stays as written by the first audit.
    EXPECT_EQ(actions().audit(id).message, changed);
    EXPECT_EQ(actions().recall(id).message, changed);
    EXPECT_EQ(actions().reopen(id).message, changed);
    EXPECT_EQ(column(id, "Checker"), QStringLiteral("张经理"));

    // Audited: neither edited nor deleted.
    PurchasePlanDraft e = *store().load(id);
    EXPECT_EQ(store().save(e, SaveMode::Edit).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(store().checkEditable(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(store().remove(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    // With true as second argument the same refusal comes in other words, naming the purchase plan
    // and speaking of deleting only.
    EXPECT_EQ(store().remove(id, true).message, QStringLiteral("该采购计划已审核确认,不能删除!"));

    // Closed: no issue and no unaudit until reopened; a closed issued plan stays issued.
    ASSERT_TRUE(actions().close(id));
    EXPECT_EQ(actions().unaudit(id).message, changed);
    EXPECT_EQ(actions().issue(id, QStringLiteral("B01")).message, changed);
    ASSERT_TRUE(actions().reopen(id));
    ASSERT_TRUE(actions().issue(id, QStringLiteral("B01")));
    EXPECT_EQ(actions().unaudit(id).message, changed);
    ASSERT_TRUE(actions().close(id));
    EXPECT_EQ(actions().recall(id).message, changed);
    ASSERT_TRUE(actions().reopen(id));
    EXPECT_EQ(column(id, "transmitter"), QStringLiteral("张经理"));

    // What names an issued plan keeps it issued, in the order told.
    addOrderOf(conn(), id, 501);
    conn().insertRow(QStringLiteral("Cg_PurReciptMain"), {{QStringLiteral("PurReciptMainID"), 601},
                                                           {QStringLiteral("PurReciptNum"), QStringLiteral("SL-1")},
                                                           {QStringLiteral("BillCode"), QStringLiteral("1105")},
                                                           {QStringLiteral("PurReciptDate"), QDate(2024, 4, 15)},
                                                           {QStringLiteral("PurPlanMainID"), id}});
    conn().insertRow(QStringLiteral("Cg_PlanFeedback"), {{QStringLiteral("PlanFeedbackID"), 701},
                                                          {QStringLiteral("PlanFeedbackNum"), QStringLiteral("FK-1")},
                                                          {QStringLiteral("PurPlanMainID"), id}});
    EXPECT_EQ(actions().recall(id).message, QStringLiteral("该采购计划已被订单使用，不能收回!"));
    conn().execute(QStringLiteral("DELETE FROM Cg_OrderFormMain"));
    EXPECT_EQ(actions().recall(id).message, QStringLiteral("该采购计划已被收料通知单使用，不能收回!"));
    conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain"));
    EXPECT_EQ(actions().recall(id).message, QStringLiteral("该采购计划已生成采购情况反馈单，不能收回!"));
    conn().execute(QStringLiteral("DELETE FROM Cg_PlanFeedback"));
    EXPECT_TRUE(actions().recall(id));

    // Gone meanwhile.
    ASSERT_TRUE(actions().unaudit(id));
    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanSub")).toInt(), 0);
    EXPECT_EQ(actions().audit(id).message, QStringLiteral("此采购计划已被其他用户删除!"));
    EXPECT_EQ(store().remove(id).message, QStringLiteral("此采购计划已被其他用户删除!"));
    EXPECT_EQ(store().save(e, SaveMode::Edit).message, QStringLiteral("此采购计划已被其他用户删除!"));
}

TEST_F(DbPurchasePlan, GeneratedAndMrpPlansKeepTheirOwnRules)
{
    // Both plans are saved as manual ones and then turned into the other types by SQL, so just the
    // columns named there differ from an ordinary plan.
    const long long splitPlan = saved(draft());
    const long long mrpPlan = saved(draft());
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET PurPlanType = ?, SplitUniteNum = 3, Checker = 'x' "
                                  "WHERE PurPlanMainID = ?"),
                   {ly::kPlanTypeSplit, splitPlan});
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET PurPlanType = ? WHERE PurPlanMainID = ?"),
                   {ly::kPlanTypeMrp, mrpPlan});
    EXPECT_EQ(actions().unaudit(splitPlan).message, QStringLiteral("该计划是合并或拆分生成，不能放弃审核!"));
    EXPECT_EQ(store().checkEditable(mrpPlan).message, QStringLiteral("该计划不是手工录入,不能修改或删除!"));
    EXPECT_EQ(store().remove(mrpPlan, true).message, QStringLiteral("该计划不是手工录入,不能删除!"));
    // A requirements plan cannot be edited, but it can be audited and unaudited. Unaudit returns
    // it to style 1, where a manual plan goes back to style 2.
    ASSERT_TRUE(actions().audit(mrpPlan));
    ASSERT_TRUE(actions().unaudit(mrpPlan));
    EXPECT_EQ(column(mrpPlan, "PurPlanStyle"), QStringLiteral("1"));

    // A plan used up as a source is issued no more, nor filled into an order.
    const long long source = saved(draft());
    ASSERT_TRUE(actions().audit(source));
    // Flag 2 is what a split leaves on its source. The plan is audited and otherwise ready, so the
    // refusal comes from the flag alone.
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteFlag = 2 WHERE PurPlanMainID = ?"), {source});
    EXPECT_EQ(actions().issue(source, QStringLiteral("B01")).message, QStringLiteral("单据状态已被其他用户改变,请刷新!"));
    // The base class must be named, since this fixture's own draft() hides the one that builds an
    // order.
    ly::PurchaseOrderDraft order = PurchaseOrderDbTest::draft();
    // The plan's number is the text shown and its id the code behind it.
    order.header.set(ly::PoFieldPlan, column(source, "PurPlanNum"), QString::number(source));
    EXPECT_EQ(ly::PurchaseOrderStore(conn(), context()).save(order, SaveMode::New, {}).message,
              ly::kPlanFieldRefusal);
}

// An order made from the plan on another workstation while the plan is
// recalled: whichever takes the plan's lock first, the recall never leaves
// an order standing on a plan that is no longer issued.
TEST_F(DbPurchasePlan, ARecallRacingAnOrderMadeFromThePlan)
{
    // The same plan serves both halves. The first leaves it issued, as the refused recall changes
    // nothing.
    const long long id = issued();
    {
        // The order's save holds the plan when the recall comes.
        auto second = openSecond();
        second->beginTrans();
        // Takes the lock on the plan inside the open transaction, and the result must test false
        // here, with the plan still issued. The order added next is not visible to others until
        // the commit.
        ASSERT_FALSE(ly::lockPlanForUse(*second, id));
        addOrderOf(*second, id, 900);
        BillOutcome recall;
        // The recall gets a connection of its own, because the thread runs while this one is still
        // using the other.
        auto third = openSecond();
        // It does not matter whether the recall starts before or after the commit: either it waits
        // for the plan's lock or it finds the lock free, and in both cases the order is already
        // there when it looks.
        std::thread t([&] { recall = actions(third.get()).recall(id); });
        second->commitTrans();
        // Joined before `recall` is read, because the thread writes that variable.
        t.join();
        EXPECT_EQ(recall.message, QStringLiteral("该采购计划已被订单使用，不能收回!"));
        EXPECT_EQ(column(id, "transmitter"), QStringLiteral("张经理"));
    }
    // Clears the first half's order, so that the recall would be allowed and the final count of 0
    // speaks for the second half alone.
    conn().execute(QStringLiteral("DELETE FROM Cg_OrderFormMain"));
    {
        // The recall holds the plan when the order's save comes.
        auto second = openSecond();
        second->beginTrans();
        // Plays the recall by hand, locking the row and emptying the issuer, so that the
        // transaction can stay open while the other thread starts. The locking clause comes from
        // the dialect because it differs between databases.
        second->query(QStringLiteral("SELECT 1 FROM Cg_PurPlanMain WHERE PurPlanMainID = ?") +
                          second->dialect().forUpdate(),
                      {id});
        second->execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '' WHERE PurPlanMainID = ?"), {id});
        BillOutcome saved;
        auto third = openSecond();
        std::thread t([&] {
            ly::PurchaseOrderDraft order = PurchaseOrderDbTest::draft();
            // The id is what ties the order to the plan; "JH" is merely the text shown for it.
            order.header.set(ly::PoFieldPlan, QStringLiteral("JH"), QString::number(id));
            saved = ly::PurchaseOrderStore(*third, context()).save(order, SaveMode::New, {});
        });
        second->commitTrans();
        t.join();
        // Once the lock is free the save must see the emptied issuer. Had it relied on a state
        // read before the wait, it would have written an order on a recalled plan.
        EXPECT_EQ(saved.message, ly::kPlanFieldRefusal);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain")).toInt(), 0);
    }
}

// Two workstations audit or issue the same plan at once: one wins, the other
// is told the state changed.
TEST_F(DbPurchasePlan, TwoWorkstationsActingAtOnceOneWins)
{
    const long long id = saved(draft());
    // Audited beforehand, so that both workstations start from a state in which issue is allowed.
    ASSERT_TRUE(actions().audit(id));
    // Each workstation works on the connection `c` it is handed. Losing with the changed-state
    // message is an expected result; another refusal is thrown and comes back in `errors`.
    const QStringList errors = runOnWorkstations(params(), 2, [&](ly::Connection &c, int) {
        const BillOutcome o = PurchasePlanActions(c, planContext()).issue(id, QStringLiteral("B01"));
        if (!o && o.message != QStringLiteral("单据状态已被其他用户改变,请刷新!"))
            throw std::runtime_error(o.message.toStdString());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The issuer is filled in, so one of the two did succeed and they did not block each other.
    EXPECT_EQ(column(id, "transmitter"), QStringLiteral("张经理"));
}
