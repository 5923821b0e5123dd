/*
 * Runs splits, merges, issues and undos from several workstations at once on one database and
 * checks what the tables hold afterwards. A test writes its source plans through the fixture,
 * hands one lambda to runOnWorkstations and files each result in Outcomes under the workstation's
 * index. The outcomes are read only after that call has returned: first that nothing was thrown,
 * then who won. Where two actions exclude each other either may win, so the assertions work out
 * the winner and compare the loser's message and the stored rows with it.
 */
#include "purchasing/plans/PlanSplitMergeFixture.h"

#include "db/RecordSet.h"
#include "purchasing/plans/PurchasePlanActions.h"

#include <mutex>

using ly::BillOutcome;
using ly::Decimal;
using ly::PlanBatch;

namespace {

ly::SplitRow row(const char *material, const char *supplier, const char *qty)
{
    return {QString::fromUtf8(material), QString::fromUtf8(supplier), Decimal::fromString(QString::fromUtf8(qty))};
}

// What each workstation's action ended with, by workstation.
class Outcomes {
public:
    // The vector gets its full length here, so set() never makes it grow; a workstation index must
    // lie in 0..n-1.
    explicit Outcomes(int n) : o_(n) {}
    void set(int w, const BillOutcome &o)
    {
        std::lock_guard l(m_);
        o_[w] = o;
    }
    // Reads without the mutex, so the tests call it only once runOnWorkstations has returned.
    const BillOutcome &operator[](int w) const { return o_[w]; }

private:
    std::mutex m_;
    std::vector<BillOutcome> o_;
};

} // namespace

class PlanSplitMergeRaceDbTest : public PlanSplitMergeDbTest {
protected:
    void SetUp() override
    {
        PlanSplitMergeDbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(900, u'1')});
        // Inserted only where no row has this gnsy yet, so one that is already there is neither
        // doubled nor changed.
        if (count(QStringLiteral("SELECT COUNT(*) FROM xt_xtgnb WHERE gnsy = 'Cg_planinput_exec'")) == 0)
            owner().execute(QStringLiteral("INSERT INTO xt_xtgnb (gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID, gnms) "
                                           "VALUES ('11039901', '1103', '下达', 'Cg_planinput_exec', 1, 0, 899, '')"));
    }
    // The code matches the user row written in SetUp(), and the name is what SplitRacingAnIssue
    // expects in transmitter after a successful issue.
    ly::PurchasePlanContext planContext() const
    {
        ly::PurchasePlanContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        return c;
    }
};

// Two workstations split one plan: one batch is written, the other told.
TEST_F(PlanSplitMergeRaceDbTest, TwoSplitsOfOnePlan)
{
    const long long src = addPlan({QStringLiteral("S1"), {{"M1", "10", "", ""}}});
    Outcomes out(2);
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        // The two requests differ only in the supplier, and each fits the plan on its own (4 of
        // 10), so a refusal can come only from the other run.
        out.set(w, ly::PlanSplitGenerator(c, context()).generate(src, {row("M1", w ? "S2" : "S1", "4")}));
    });
    ASSERT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    // Fails when both succeed as well as when both are refused; the next line relies on there
    // being one loser to pick.
    EXPECT_NE(bool(out[0]), bool(out[1]));
    EXPECT_EQ((out[0] ? out[1] : out[0]).message, QStringLiteral("该计划已经被合并或拆分，不能再拆分!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT SplitUniteNum) FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0")),
              1);
    // The winner's plan of 4 and its remainder of 6. The source is not counted, as it does not
    // take the batch number itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0")), 2);
}

// A split and an issue of one plan at once: whichever wins, the other is
// refused, and the plan is never both issued and split.
TEST_F(PlanSplitMergeRaceDbTest, SplitRacingAnIssue)
{
    const long long src = addPlan({QStringLiteral("S1"), {{"M1", "10", "", ""}}});
    Outcomes out(2);
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        if (w == 0)
            out.set(0, ly::PlanSplitGenerator(c, context()).generate(src, {row("M1", "S1", "4")}));
        else
            out.set(1, ly::PurchasePlanActions(c, planContext()).issue(src, QStringLiteral("P01")));
    });
    ASSERT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    ASSERT_NE(bool(out[0]), bool(out[1])) << out[0].message.toStdString() << " / " << out[1].message.toStdString();
    ly::RecordSet h = conn().query(
        QStringLiteral("SELECT transmitter, SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {src});
    if (out[0]) {
        EXPECT_EQ(out[1].message, QStringLiteral("单据状态已被其他用户改变,请刷新!"));
        EXPECT_EQ(h.trimmed(u"transmitter"), QString());
        EXPECT_EQ(h.toInt(u"SplitUniteFlag"), 2);
    } else {
        EXPECT_EQ(out[0].message, QStringLiteral("该计划已经被其他人下达，不能拆分!"));
        EXPECT_EQ(h.trimmed(u"transmitter"), QStringLiteral("张经理"));
        EXPECT_EQ(h.toInt(u"SplitUniteFlag"), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_SplitUnite")), 0);
    }
    // Either way the split source can no longer be issued, nor used.
    if (out[0]) {
        EXPECT_EQ(ly::PurchasePlanActions(conn(), planContext()).issue(src, QStringLiteral("P01")).message,
                  QStringLiteral("单据状态已被其他用户改变,请刷新!"));
        ly::Transaction t(conn());
        const auto refused = ly::lockPlanForUse(conn(), src);
        // An empty optional means no objection to using the plan, so it must hold a value before
        // the refusal in it can be read.
        ASSERT_TRUE(refused.has_value());
        EXPECT_FALSE(refused->ok);
    }
}

// An undo and a document made from one of the batch's plans (issued, then a
// feedback note written under the plan's lock): the batch is either undone
// with no document on it, or kept with the document and the undo told.
TEST_F(PlanSplitMergeRaceDbTest, UndoRacingADocumentFromAGeneratedPlan)
{
    const long long src = addPlan({QStringLiteral("S1"), {{"M1", "10", "", ""}}});
    PlanBatch batch;
    ASSERT_TRUE(ly::PlanSplitGenerator(conn(), context()).generate(src, {row("M1", "S1", "4")}, &batch));
    const long long made = batch.planIds.front();
    Outcomes out(2);
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        if (w == 0) {
            // The undo starts from the remainder plan while the document goes on the first one.
            // They still collide, because an undo takes the whole batch.
            out.set(0, ly::PlanBatchRestorer(c).restore(batch.planIds.back()));
            return;
        }
        // The issue and the note are two separate steps, so the undo can fall before, between or
        // after them. If it comes first, the issue is refused and no note is tried.
        BillOutcome o = ly::PurchasePlanActions(c, planContext()).issue(made, QStringLiteral("P01"));
        if (o) {
            ly::Transaction t(c);
            // A refusal under the lock replaces the successful issue as this workstation's
            // outcome, so success in out[1] means that the note was committed.
            if (const auto refused = ly::lockPlanForUse(c, made); refused && !refused->ok) {
                o = *refused;
            } else {
                c.execute(QStringLiteral("INSERT INTO Cg_PlanFeedback (PlanFeedbackID, PlanFeedbackNum, "
                                         "PurPlanMainID, PlanFeedbackDate) VALUES (1, 'F1', ?, ?)"),
                          {made, QDate(2024, 4, 16)});
                t.commit();
            }
        }
        out.set(1, o);
    });
    ASSERT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    const long long plans = count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum = ?"),
                                  {batch.number});
    const long long notes = count(QStringLiteral("SELECT COUNT(*) FROM Cg_PlanFeedback"));
    if (out[0]) {
        EXPECT_FALSE(out[1]);
        EXPECT_EQ(plans, 0);
        EXPECT_EQ(notes, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {src}), 0);
    } else {
        EXPECT_TRUE(out[1]) << out[1].message.toStdString();
        // Read only in this branch, since a successful undo has deleted the row. The message names
        // the issued plan, not the one the undo was started from.
        const QString number =
            value(QStringLiteral("SELECT PurPlanNum FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {made}).toString();
        EXPECT_EQ(out[0].message, QStringLiteral("已有同时生成计划（计划单号：%1 ）被执行，不能恢复!").arg(number));
        EXPECT_EQ(plans, 2);
        EXPECT_EQ(notes, 1);
    }
}

// Two merges (and a split) at once each get a batch number of their own,
// one after the other from the counter.
TEST_F(PlanSplitMergeRaceDbTest, ConcurrentRunsTakeDistinctBatchNumbers)
{
    // Workstation 0 merges plans 0 and 1, workstation 1 plans 2 and 3, and workstation 2 splits
    // plan 4. No source is shared, so all three must succeed and they compete only for the
    // counters.
    QVector<long long> ids;
    for (int i = 0; i < 5; ++i)
        ids << addPlan({QStringLiteral("S1"), {{"M1", "2", "", ""}, {"M2", "3", "", ""}}});
    Outcomes out(3);
    QVector<PlanBatch> batches(3);
    const QStringList thrown = runOnWorkstations(params(), 3, [&](ly::Connection &c, int w) {
        PlanBatch b;
        BillOutcome o = w < 2 ? ly::PlanMerger(c, context()).merge({ids[2 * w], ids[2 * w + 1]},
                                                                   ly::MergeGrouping::Material, &b)
                              : ly::PlanSplitGenerator(c, context()).generate(ids[4], {row("M1", "S2", "1")}, &b);
        out.set(w, o);
        batches[w] = b; // each workstation writes its own entry
    });
    ASSERT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    QList<long long> numbers;
    for (int w = 0; w < 3; ++w) {
        ASSERT_TRUE(out[w]) << w << out[w].message.toStdString();
        numbers << batches[w].number;
    }
    // Which workstation gets which number depends on timing, so only the sorted set is compared.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<long long>{1, 2, 3}));
    // The counter holds the next number to hand out: after 1, 2 and 3 it stands at 4.
    EXPECT_EQ(count(QStringLiteral("SELECT NowNumber FROM Cg_SplitUniteCounter")), 4);
}
