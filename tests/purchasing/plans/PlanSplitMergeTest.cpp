/*
 * Checks splitting, merging and undoing of purchase plans one action at a time, by reading back
 * the headers, lines and link rows they write. Sources come from addPlan(), a generator or merger
 * fills a PlanBatch with the batch number and the new plan ids, and PlanBatchRestorer takes any
 * one of those ids to undo the batch. Successful runs are held to a balance: the new plans carry
 * the same quantity per material as their sources. Refused runs are compared by footprint() before
 * and after, so the footprint has to be taken after the test's own last write.
 */
#include "purchasing/plans/PlanSplitMergeFixture.h"

#include "db/RecordSet.h"

#include <QSet>

using ly::BillOutcome;
using ly::Decimal;
using ly::MergeGrouping;
using ly::PlanBatch;
using ly::SplitRow;

namespace {

// Quantities are given as text so that a value such as 10.000001 reaches Decimal without passing
// through a double. An empty supplier gives a plan without one.
SplitRow row(const char *material, const char *supplier, const char *qty)
{
    return {QString::fromUtf8(material), QString::fromUtf8(supplier), Decimal::fromString(QString::fromUtf8(qty))};
}

} // namespace

// The spec's example: three grid plans, then the rest of M2 in a plan of the
// source's supplier; all four of one batch, each line linked to the source.
TEST_F(PlanSplitMergeDbTest, SplitWritesAPlanPerRowAndTheRemainder)
{
    const long long src = addPlan({QStringLiteral("S2"), {{"M1", "30", "", ""}, {"M1", "20", "", ""}, {"M2", "10", "", ""}}});
    PlanBatch batch;
    // The rows use up M1 (30 + 20 of 50) and take 5 of the 10 of M2, so a fourth plan must hold
    // the other 5 of M2.
    const BillOutcome o = ly::PlanSplitGenerator(conn(), context())
                              .generate(src, {row("M1", "S1", "30"), row("M1", "S1", "20"), row("M2", "", "5")}, &batch);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! "));
    EXPECT_EQ(batch.number, 1);
    ASSERT_EQ(batch.planIds.size(), 4);
    // The third row names no supplier and its plan gets none; it does not fall back on the
    // source's S2. Only the remainder takes S2.
    const QStringList suppliers{QStringLiteral("S1"), QStringLiteral("S1"), QString(), QStringLiteral("S2")};
    const QList<QStringList> expected{{QStringLiteral("M1//30")}, {QStringLiteral("M1//20")}, {QStringLiteral("M2//5")},
                                      {QStringLiteral("M2//5")}};
    QStringList expectedLinks;
    for (int i = 0; i < 4; ++i) {
        const long long id = batch.planIds[i];
        EXPECT_EQ(lines(id), expected[i]) << i;
        ly::RecordSet h = conn().query(QStringLiteral("SELECT * FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {id});
        EXPECT_EQ(h.trimmed(u"SupplierCode"), suppliers[i]) << i;
        // trimmed() gives an empty string for NULL too, so this line is what shows that a missing
        // supplier is stored as NULL and not as blank text.
        EXPECT_EQ(h.isNull(u"SupplierCode"), suppliers[i].isEmpty()) << i;
        EXPECT_EQ(h.trimmed(u"PurPlanType"), QStringLiteral("拆分生成"));
        EXPECT_EQ(h.trimmed(u"Checker"), QStringLiteral("张经理"));
        EXPECT_EQ(h.trimmed(u"Maker"), QStringLiteral("张经理"));
        EXPECT_EQ(h.trimmed(u"transmitter"), QString());
        EXPECT_EQ(h.toInt(u"SplitUniteNum"), 1);
        EXPECT_EQ(h.toInt(u"SplitUniteFlag"), 0);
        EXPECT_EQ(h.trimmed(u"DeptCode"), QStringLiteral("2"));
        // The new plans carry the date 2024-04-15, not the source's 2024-04-10.
        EXPECT_EQ(h.date(u"PurPlanDate"), QDate(2024, 4, 15));
        EXPECT_EQ(h.toInt(u"Period"), 4);
        expectedLinks << QStringLiteral("%1.1<-%2.%3").arg(id).arg(src).arg(i < 2 ? 1 : 3);
    }
    expectedLinks.sort();
    EXPECT_EQ(links(1), expectedLinks);
    EXPECT_EQ(count(QStringLiteral("SELECT SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {src}), 2);
    // The source keeps its lines unchanged; only its flag, now 2, shows that it has been split.
    EXPECT_EQ(lines(src), (QStringList{"M1//30", "M1//20", "M2//10"}));
    EXPECT_EQ(quantities(batch.planIds), quantities({src}));
}

// What the remainder plan holds: the rests first, then copies of the lines
// with a manufacturer, each copy linked to its own source line.
TEST_F(PlanSplitMergeDbTest, SplitRemainderCases)
{
    struct Case {
        const char *name;
        QVector<Line> source;
        QVector<SplitRow> rows;
        QStringList remainder; // empty: no remainder plan
        // For each remainder line in order, the number of the source line it must be linked to.
        QList<int> remainderLinks;
    };
    const QVector<Case> cases{
        {"all given, no manufacturer", {{"M1", "30", "", ""}, {"M2", "10", "", ""}},
         {row("M1", "S1", "30"), row("M2", "S2", "10")}, {}, {}},
        {"all given, a manufacturer line", {{"M1", "30", "", ""}, {"M3", "7", "TI", ""}},
         {row("M1", "S1", "30")}, {"M3/TI/7"}, {2}},
        {"rests and a manufacturer line", {{"M1", "30", "", ""}, {"M3", "7", "TI", ""}, {"M2", "10.5", "", ""}},
         {row("M1", "S1", "10")}, {"M1//20", "M2//10.5", "M3/TI/7"}, {1, 3, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long src = addPlan({QStringLiteral("S2"), c.source});
        PlanBatch batch;
        const BillOutcome o = ly::PlanSplitGenerator(conn(), context()).generate(src, c.rows, &batch);
        ASSERT_TRUE(o) << o.message.toStdString();
        // One plan per row, plus the remainder where one is expected. An empty remainder plan
        // would show up here.
        ASSERT_EQ(batch.planIds.size(), c.rows.size() + (c.remainder.isEmpty() ? 0 : 1));
        EXPECT_EQ(quantities(batch.planIds), quantities({src}));
        if (c.remainder.isEmpty())
            continue;
        // The remainder is the last id of the batch, after the plans made from the rows.
        const long long rest = batch.planIds.back();
        EXPECT_EQ(lines(rest), c.remainder);
        EXPECT_EQ(value(QStringLiteral("SELECT SupplierCode FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {rest})
                      .toString(),
                  QStringLiteral("S2"));
        // Line numbers in the new plan start at 1, so remainder entry i is line i + 1. count()
        // fetches the linked source line number here, not a number of rows.
        for (int i = 0; i < c.remainderLinks.size(); ++i)
            EXPECT_EQ(count(QStringLiteral("SELECT PurPlanSubID FROM Cg_SplitUnite WHERE NewPurPlanMainID = ? "
                                           "AND NewPurPlanSubID = ? AND PurPlanMainID = ?"),
                            {rest, i + 1, src}),
                      c.remainderLinks[i]);
    }
}

// Every refusal leaves plans, links, flags and counters as they were.
TEST_F(PlanSplitMergeDbTest, SplitRefusals)
{
    struct Case {
        const char *name;
        Plan plan;
        QVector<SplitRow> rows;
        QString message;
        int line; // the row the refusal names, 0 none
    };
    // M1 can be split and M3, with its manufacturer, cannot. Inside this test the name hides the
    // fixture's lines().
    const QVector<Line> lines{{"M1", "30", "", ""}, {"M3", "5", "TI", ""}};
    // This plan and the next three each break one condition and are otherwise fit to split, so the
    // message shows which check refused them.
    Plan unaudited{QString(), lines};
    unaudited.checker.clear();
    Plan issued{QString(), lines};
    issued.transmitter = QStringLiteral("王采购");
    Plan closed{QString(), lines};
    closed.finish = 1;
    Plan taken{QString(), lines};
    taken.flag = 1;
    // Row numbers count from 1 and name the row where the check fails. For "more than planned"
    // neither row is too large alone, but 20 + 10.000001 = 30.000001 exceeds the 30 of M1 at row
    // 2. With only manufacturer lines the answer concerns the plan and names no row, although its
    // M3 row would also fail the material check; the plan is therefore judged before its rows.
    const QVector<Case> cases{
        {"no rows", {QString(), lines}, {}, QStringLiteral("单据录入行数为零,不能存盘!"), 0},
        {"material with a manufacturer", {QString(), lines}, {row("M1", "S1", "1"), row("M3", "S1", "1")},
         QStringLiteral("此拆分计划中不存在此物料编码或此物料编码已指定生产厂家!"), 2},
        {"material not planned", {QString(), lines}, {row("M2", "S1", "1")},
         QStringLiteral("此拆分计划中不存在此物料编码或此物料编码已指定生产厂家!"), 1},
        {"more than planned", {QString(), lines}, {row("M1", "S1", "20"), row("M1", "S2", "10.000001")},
         QStringLiteral("M1数量超出计划范围"), 2},
        {"negative", {QString(), lines}, {row("M1", "S1", "-1")}, QStringLiteral("数量不能小于零!"), 1},
        {"stopped supplier", {QString(), lines}, {row("M1", "S1", "1"), row("M1", "S3", "1")},
         QStringLiteral("此供应商不存在或已经停用!"), 2},
        {"unknown supplier", {QString(), lines}, {row("M1", "S9", "1")}, QStringLiteral("此供应商不存在或已经停用!"), 1},
        {"only manufacturer lines", {QString(), {{"M3", "5", "TI", ""}}}, {row("M3", "S1", "1")},
         QStringLiteral("该计划的所有物料带有生产厂家，不能拆分!"), 0},
        {"unaudited", unaudited, {row("M1", "S1", "1")}, QStringLiteral("该计划已经被其他人弃审，不能拆分!"), 0},
        {"issued", issued, {row("M1", "S1", "1")}, QStringLiteral("该计划已经被其他人下达，不能拆分!"), 0},
        {"closed", closed, {row("M1", "S1", "1")}, QStringLiteral("该计划已经被其他人关闭，不能拆分!"), 0},
        {"already merged", taken, {row("M1", "S1", "1")}, QStringLiteral("该计划已经被合并或拆分，不能再拆分!"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long src = addPlan(c.plan);
        // Taken after addPlan(), which changes the tables itself.
        const QString before = footprint();
        const BillOutcome o = ly::PlanSplitGenerator(conn(), context()).generate(src, c.rows);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.line, c.line);
        EXPECT_EQ(footprint(), before);
    }
    EXPECT_EQ(ly::PlanSplitGenerator(conn(), context()).generate(99999, {row("M1", "S1", "1")}).message,
              QStringLiteral("此采购计划已被其他用户删除!"));
}

// Each grouping over plans whose keys are partly NULL and whose lines partly
// carry a manufacturer (one of them NULL): no line is lost or counted twice,
// and the plans fall as the grouping says.
TEST_F(PlanSplitMergeDbTest, MergeGroupings)
{
    struct Case {
        MergeGrouping grouping;
        // Each new plan as "<key>:" + its lines, sorted.
        QStringList plans;
    };
    // Lines with a manufacturer never share a plan with lines without one, even under the same
    // key: M3//2 stands apart from the M3/TI lines in every grouping. Equal material and
    // manufacturer are added up within a plan, so TI gives 3 + 4 = 7 where suppliers do not
    // matter. SupplierMaterial puts TI and AD of S1 into two plans, while Supplier keeps them as
    // two lines of one. A NULL key forms a group of its own: M1//5 of the plan without supplier
    // joins neither S1 nor S2.
    const QVector<Case> cases{
        {MergeGrouping::SupplierMaterial,
         {"S1:M1//30", "S1:M2//2", "S1:M3//2", "S2:M1//7", ":M1//5", "S1:M3/TI/3", "S1:M3/AD/1", ":M3/TI/4"}},
        {MergeGrouping::PurchaseClass, {"C1:M1//42", "C2:M2//2", ":M3//2", ":M3/AD/1,M3/TI/7"}},
        {MergeGrouping::StockClass, {"I1:M1//42", ":M2//2,M3//2", ":M3/AD/1,M3/TI/7"}},
        {MergeGrouping::ArriveDate, {"2024-05-01:M1//17,M3//2", ":M1//25,M2//2", ":M3/AD/1,M3/TI/7"}},
        {MergeGrouping::PlanDate, {"2024-04-01:M1//30,M2//2,M3//2", "2024-04-02:M1//12", "2024-04-01:M3/TI/3",
                                   "2024-04-02:M3/AD/1,M3/TI/4"}},
        {MergeGrouping::Supplier, {"S1:M1//30,M2//2,M3//2", "S2:M1//7", ":M1//5", "S1:M3/AD/1,M3/TI/3", ":M3/TI/4"}},
        {MergeGrouping::Material, {":M1//42", ":M2//2", ":M3//2", ":M3/AD/1,M3/TI/7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.grouping));
        // M1 has classes C1 and I1, M2 only C2, M3 none; plan n has no
        // supplier.
        Plan a{QStringLiteral("S1"),
               {{"M1", "10", "", "2024-05-01"}, {"M1", "20", "", ""}, {"M2", "2", "", ""}, {"M3", "3", "TI", ""},
                {"M3", "2", "", "2024-05-01"}}};
        a.date = QStringLiteral("2024-04-01");
        Plan b{QStringLiteral("S2"), {{"M1", "7", "", "2024-05-01"}}};
        b.date = QStringLiteral("2024-04-02");
        Plan n{QString(), {{"M1", "5", "", ""}, {"M3", "4", "TI", ""}}};
        n.date = QStringLiteral("2024-04-02");
        Plan ad{QStringLiteral("S1"), {{"M3", "1", "AD", ""}}};
        ad.date = QStringLiteral("2024-04-02");
        const QVector<long long> sources{addPlan(a), addPlan(b), addPlan(n), addPlan(ad)};
        // 5 + 1 + 2 + 1 lines in the four plans; keep it in step with them, as both link checks
        // below compare with it.
        const long long sourceLines = 9;

        PlanBatch batch;
        const BillOutcome o = ly::PlanMerger(conn(), context()).merge(sources, c.grouping, &batch);
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(o.message, QStringLiteral("合并生成完毕!"));
        EXPECT_EQ(quantities(batch.planIds), quantities(sources));

        QStringList got;
        for (long long id : batch.planIds) {
            ly::RecordSet h = conn().query(QStringLiteral("SELECT * FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {id});
            QString key;
            // Supplier and plan date are stored on the new header and can be read there. For
            // Material the key stays empty, since the lines already show the material.
            if (c.grouping == MergeGrouping::SupplierMaterial || c.grouping == MergeGrouping::Supplier)
                key = h.trimmed(u"SupplierCode");
            else if (c.grouping == MergeGrouping::PlanDate)
                key = h.date(u"PurPlanDate").toString(Qt::ISODate);
            else if (c.grouping == MergeGrouping::PurchaseClass || c.grouping == MergeGrouping::StockClass ||
                     c.grouping == MergeGrouping::ArriveDate) {
                // The key of these groupings is not written on the header:
                // read it back from the plan's lines.
                ly::RecordSet l = conn().query(
                    QStringLiteral("SELECT s.PlanArriveDate, g.pursortcode, g.invsortcode FROM Cg_PurPlanSub s "
                                   "JOIN gy_material g ON g.MNumber = s.MNumber WHERE s.PurPlanMainID = ? "
                                   "ORDER BY s.PurPlanSubID"),
                    {id});
                // Reading the first line is enough, because the lines of one plan share the key. A
                // missing date turns into an empty string, as a missing class does, which matches
                // the plans written as ":..." above.
                key = c.grouping == MergeGrouping::PurchaseClass ? l.trimmed(u"pursortcode")
                      : c.grouping == MergeGrouping::StockClass  ? l.trimmed(u"invsortcode")
                                                                 : l.date(u"PlanArriveDate").toString(Qt::ISODate);
            }
            got << key + u':' + lines(id).join(u',');
            EXPECT_EQ(h.trimmed(u"PurPlanType"), QStringLiteral("合并生成"));
            EXPECT_EQ(h.trimmed(u"Checker"), QStringLiteral("张经理"));
            EXPECT_EQ(h.toInt(u"SplitUniteNum"), batch.number);
            // Grouping by plan date keeps the sources' date on the new plan; the others use
            // 2024-04-15.
            if (c.grouping != MergeGrouping::PlanDate) {
                EXPECT_EQ(h.date(u"PurPlanDate"), QDate(2024, 4, 15));
            }
            // A plan that may mix lines of several suppliers, such as M1//42 from S1, S2 and none,
            // carries no supplier at all.
            if (c.grouping != MergeGrouping::SupplierMaterial && c.grouping != MergeGrouping::Supplier) {
                EXPECT_TRUE(h.isNull(u"SupplierCode"));
            }
        }
        // Both lists are sorted, so the order in which the merger writes its plans is not part of
        // the test.
        got.sort();
        QStringList want = c.plans;
        want.sort();
        EXPECT_EQ(got, want);

        // Each source line linked exactly once, to a new line of its material.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_SplitUnite WHERE SplitUniteNum = ?"), {batch.number}),
                  sourceLines);
        // The count above would still be 9 if one line were linked twice and another not at all;
        // counting distinct "plan.line" keys gives 8 then. The dot keeps pairs apart that would
        // otherwise run together, such as 1 and 12 with 11 and 2. A link to a line of another
        // material drops out through the WHERE.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM Cg_SplitUnite u "
                                       "JOIN Cg_PurPlanSub o ON o.PurPlanMainID = u.PurPlanMainID AND "
                                       "o.PurPlanSubID = u.PurPlanSubID JOIN Cg_PurPlanSub n ON n.PurPlanMainID = "
                                       "u.NewPurPlanMainID AND n.PurPlanSubID = u.NewPurPlanSubID "
                                       "WHERE u.SplitUniteNum = ? AND o.MNumber = n.MNumber")
                            .arg(conn().dialect().concat({QStringLiteral("CAST(u.PurPlanMainID AS TEXT)"),
                                                          QStringLiteral("'.'"),
                                                          QStringLiteral("CAST(u.PurPlanSubID AS TEXT)")})),
                        {batch.number}),
                  sourceLines);
        // A merged source is flagged 1, where a split one is flagged 2.
        for (long long s : sources)
            EXPECT_EQ(count(QStringLiteral("SELECT SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {s}),
                      1);
        // Free the sources again for the next grouping.
        ASSERT_TRUE(ly::PlanBatchRestorer(conn()).restore(batch.planIds.front()));
    }
}

TEST_F(PlanSplitMergeDbTest, MergeRefusals)
{
    const QVector<Line> l{{"M1", "1", "", ""}};
    // Builds a plan that could be merged and lets the caller spoil one field of it, so that a case
    // fails for that reason alone.
    auto with = [&](auto change) {
        Plan p{QStringLiteral("S1"), l};
        change(p);
        return p;
    };
    struct Case {
        const char *name;
        Plan other;
        QString message;
    };
    const QVector<Case> cases{
        {"another period", with([](Plan &p) { p.period = 5; }),
         QStringLiteral("应为同一会计年度和会计月份，请重新选择采购计划!")},
        {"urgent with ordinary", with([](Plan &p) { p.urgent = 1; }),
         QStringLiteral("普通计划和紧急计划不能合并，请重新选择采购计划!")},
        {"unaudited", with([](Plan &p) { p.checker.clear(); }),
         QStringLiteral("已经有选择的计划被其他人弃审,合并生成失败,返回为生成状态!")},
        {"issued", with([](Plan &p) { p.transmitter = QStringLiteral("王采购"); }),
         QStringLiteral("已经有选择的计划被其他人下达,合并生成失败,返回为生成状态!")},
        {"closed", with([](Plan &p) { p.finish = 1; }),
         QStringLiteral("已经有选择的计划被其他人关闭,合并生成失败,返回为生成状态!")},
        {"already split", with([](Plan &p) { p.flag = 2; }),
         QStringLiteral("已经有选择的计划被合并或拆分,合并生成失败,返回为生成状态!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sound plan comes first and the changed one second, so a merge that looked only at
        // its first plan would not pass.
        const QVector<long long> ids{addPlan({QStringLiteral("S1"), l}), addPlan(c.other)};
        const QString before = footprint();
        const BillOutcome o = ly::PlanMerger(conn(), context()).merge(ids, MergeGrouping::Material);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(footprint(), before);
    }
    const long long one = addPlan({QStringLiteral("S1"), l});
    // The same id given twice counts as one plan, which is fewer than the two a merge needs.
    EXPECT_EQ(ly::PlanMerger(conn(), context()).merge({one, one}, MergeGrouping::Material).message,
              QStringLiteral("请选择至少两个要合并的采购计划!"));
    EXPECT_EQ(ly::PlanMerger(conn(), context()).merge({one, 99999}, MergeGrouping::Material).message,
              QStringLiteral("此采购计划已被其他用户删除!"));
}

// A batch is undone whole from any of its plans; the batch number goes on
// from the counter, never reused.
TEST_F(PlanSplitMergeDbTest, RestoreUndoesTheWholeBatch)
{
    // By supplier and material this gives three plans: S1 with 3 of M1, S1 with 4 of M2, and S2
    // with 5 of M1. The undo below starts from the middle one, so it has to find the others
    // through the batch.
    const QVector<long long> sources{addPlan({QStringLiteral("S1"), {{"M1", "3", "", ""}, {"M2", "4", "", ""}}}),
                                     addPlan({QStringLiteral("S2"), {{"M1", "5", "", ""}}})};
    const QString before = footprint();
    PlanBatch merged;
    ASSERT_TRUE(ly::PlanMerger(conn(), context()).merge(sources, MergeGrouping::SupplierMaterial, &merged));
    ASSERT_EQ(merged.planIds.size(), 3);
    const BillOutcome o = ly::PlanBatchRestorer(conn()).restore(merged.planIds[1]);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("恢复成功!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_SplitUnite")), 0);
    // The sources still exist, so the sum covers real rows; zero means that both lost their merge
    // flag and can be used again.
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(SplitUniteFlag) FROM Cg_PurPlanMain")), 0);
    EXPECT_EQ(quantities(sources), (std::map<QString, QString>{{"M1", "8"}, {"M2", "4"}}));
    // Only the batch and id counters moved on.
    EXPECT_NE(footprint(), before);
    PlanBatch again;
    // Splitting a former source shows that it is free again. No plan carries the old batch number
    // any more, yet the new batch still gets the next one.
    ASSERT_TRUE(ly::PlanSplitGenerator(conn(), context()).generate(sources[1], {row("M1", "S1", "2")}, &again));
    EXPECT_EQ(again.number, merged.number + 1);
}

TEST_F(PlanSplitMergeDbTest, RestoreRefusals)
{
    const long long hand = addPlan({QStringLiteral("S1"), {{"M1", "3", "", ""}}});
    EXPECT_EQ(ly::PlanBatchRestorer(conn()).restore(hand).message, QStringLiteral("该计划不是合并或拆分生成，不能恢复!"));
    EXPECT_EQ(ly::PlanBatchRestorer(conn()).restore(99999).message, QStringLiteral("此采购计划已被其他用户删除!"));

    const long long src = addPlan({QStringLiteral("S1"), {{"M1", "10", "", ""}}});
    PlanBatch split;
    // 4 and 3 of 10 leave a remainder of 3, so planIds holds the S1 plan, the S2 plan and the
    // remainder. The refusals below are provoked on the second and third plan, while the undo is
    // asked for on the first.
    ASSERT_TRUE(ly::PlanSplitGenerator(conn(), context())
                    .generate(src, {row("M1", "S1", "4"), row("M1", "S2", "3")}, &split));
    ASSERT_EQ(split.planIds.size(), 3);
    const QString number1 =
        value(QStringLiteral("SELECT PurPlanNum FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {split.planIds[1]})
            .toString();

    // A generated plan split again: its batch stays.
    PlanBatch second;
    // planIds[1] now belongs to the first batch as a result and to the second as its source.
    // Undoing the first would delete the source of the second, so the later batch has to be undone
    // first.
    ASSERT_TRUE(ly::PlanSplitGenerator(conn(), context()).generate(split.planIds[1], {row("M1", "S1", "1")}, &second));
    QString before = footprint();
    EXPECT_EQ(ly::PlanBatchRestorer(conn()).restore(split.planIds[0]).message,
              QStringLiteral("已有同时生成计划（计划单号：%1 ）被合并或拆分，不能恢复!").arg(number1));
    EXPECT_EQ(footprint(), before);
    // Frees planIds[1] again; otherwise its refusal could hide the one for the issued plan tested
    // next.
    ASSERT_TRUE(ly::PlanBatchRestorer(conn()).restore(second.planIds[0]));

    // Issued, then used by a document: told by its number, then by the
    // database's refusal.
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '王采购' WHERE PurPlanMainID = ?"),
                   {split.planIds[2]});
    const QString number2 =
        value(QStringLiteral("SELECT PurPlanNum FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {split.planIds[2]})
            .toString();
    before = footprint();
    EXPECT_EQ(ly::PlanBatchRestorer(conn()).restore(split.planIds[0]).message,
              QStringLiteral("已有同时生成计划（计划单号：%1 ）被执行，不能恢复!").arg(number2));
    EXPECT_EQ(footprint(), before);
    // The plan must look unissued again, or the undo would stop at the issued check and never
    // reach the feedback note.
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '' WHERE PurPlanMainID = ?"),
                   {split.planIds[2]});
    conn().insertRow(QStringLiteral("Cg_PlanFeedback"), {{QStringLiteral("PlanFeedbackID"), 1},
                                                         {QStringLiteral("PlanFeedbackNum"), QStringLiteral("F1")},
                                                         {QStringLiteral("PurPlanMainID"), split.planIds[2]},
                                                         {QStringLiteral("PlanFeedbackDate"), QDate(2024, 4, 16)}});
    before = footprint();
    // This message names no plan number, unlike the two before it.
    EXPECT_EQ(ly::PlanBatchRestorer(conn()).restore(split.planIds[0]).message,
              QStringLiteral("此采购计划已被使用，不能恢复!"));
    // Nothing of the undo may remain: the plans without a document and the link rows must still be
    // there as well.
    EXPECT_EQ(footprint(), before);
}

// A plan carrying a batch number the counter never handed out (imported or
// upgraded data) makes no later run share it: each takes the larger of the
// counter and the largest number stored, plus one, and succeeds.
TEST_F(PlanSplitMergeDbTest, ABatchNumberNeverRepeatsOneAPlanCarries)
{
    const long long imported = addPlan({QString(), {{"M1", "7", "", ""}}});
    // Only the number is set: the plan has no link rows and its flag stays 0, so the plan headers
    // are the one place where 5 can be found.
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteNum = 5 WHERE PurPlanMainID = ?"), {imported});
    const long long first = addPlan({QString(), {{"M1", "30", "", ""}}});
    const long long second = addPlan({QString(), {{"M1", "20", "", ""}}});
    // The order matters: the first run must step over the stored 5 to reach 6, and the second must
    // go on to 7 from there.
    for (const auto &[src, number] : {std::pair{first, 6LL}, std::pair{second, 7LL}}) {
        SCOPED_TRACE(number);
        PlanBatch batch;
        const BillOutcome o = ly::PlanSplitGenerator(conn(), context()).generate(src, {row("M1", "S1", "10")}, &batch);
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(batch.number, number);
        EXPECT_EQ(quantities(batch.planIds), quantities({src}));
    }
    // Still just the imported plan; neither run joined its batch or changed its number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum = 5")), 1);
}
