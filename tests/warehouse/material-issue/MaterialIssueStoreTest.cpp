#include "warehouse/material-issue/MaterialIssueFixture.h"

#include "core/CodeLookup.h"
#include "db/Connection.h"
#include "db/StoredQuery.h"
#include "warehouse/posting/WarehouseLookups.h"

#include <functional>

using ly::BillOutcome;
using ly::MaterialIssueDraft;

namespace {

const QString kSaved = QStringLiteral("单据存盘完毕! 单据号:");

} // namespace

class DbMaterialIssueStore : public MaterialIssueDbTest {};

// The reservation of an audited requisition stays what its lines still wait
// for, whatever its issues do: a requisition of M1 10 and M1 5, 100 M1 in
// stock, and a sequence of actions with the outcome each must have.
TEST_F(DbMaterialIssueStore, ReservationFollowsTheOpenQuantitiesThroughEverySequence)
{
    enum Act { Audit, Unaudit, Issue, Red, Resave, Delete };
    struct Step {
        Act act;
        const char *quantity = ""; // issued on requisition line 1
        QString outcome = {};      // '' = done
    };
    const QString over = QStringLiteral("(第 1 行分录)-实发数量大于请领数量,不允许超限额领料!");
    const QString used = QStringLiteral("该单据已被使用,不能弃审!");
    struct Case {
        const char *name;
        bool exceed;
        QVector<Step> steps;
    };
    const QVector<Case> cases{
        {"partial issues, re-save and delete", false,
         {{Audit}, {Issue, "4"}, {Issue, "3"}, {Resave, "6"}, {Delete}, {Delete}, {Unaudit}}},
        {"over-issue refused without the option", false, {{Audit}, {Issue, "10"}, {Issue, "0.5", over}, {Resave, "11", over}}},
        {"over-issue allowed with the option", true,
         {{Audit}, {Issue, "12"}, {Issue, "3"}, {Resave, "1"}, {Delete}, {Resave, "9"}}},
        {"red issue gives back to its line", false, {{Audit}, {Issue, "8"}, {Red, "3"}, {Red, "6", QStringLiteral("(第 1 行分录)-红字实发数量大于已领数量!")}, {Delete}}},
        {"unaudit refused while issued from", false, {{Audit}, {Issue, "2"}, {Unaudit, "", used}, {Delete}, {Unaudit}, {Audit}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setExceed(c.exceed);
        receipt({{"M1", "100"}});
        const long long req = requisition({{"M1", "10"}, {"M1", "5"}}, false);
        QVector<long long> issues;
        int n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(++n);
            BillOutcome o;
            switch (s.act) {
            case Audit: o = auditRequisition(req); break;
            case Unaudit: o = unauditRequisition(req); break;
            case Issue:
            case Red: {
                MaterialIssueDraft d = draft(s.act == Red);
                d.issueId = req;
                d.issueNum = QStringLiteral("LL%1").arg(req);
                d.lines = {line("M1", s.quantity, 1)};
                o = store().save(d);
                if (o)
                    issues.append(d.id);
                break;
            }
            case Resave: {
                MaterialIssueDraft d = *store().load(issues.last());
                d.lines[0].quantity = *ly::Decimal::parse(QString::fromLatin1(s.quantity));
                o = store().save(d);
                break;
            }
            case Delete: o = store().remove(issues.takeLast()); break;
            }
            if (s.outcome.isEmpty())
                EXPECT_TRUE(o) << o.message.toStdString();
            else
                EXPECT_EQ(o.message, s.outcome);
            expectConsistent(c.name);
        }
        // A fresh account set for the next sequence.
        TearDown();
        SetUp();
    }
}

// A requisition holding one material twice: each line counts what was
// issued from it; a line typed by hand counts against the first line of its
// material with something open, and a material the requisition does not ask
// for counts against nothing and reserves nothing back.
TEST_F(DbMaterialIssueStore, EachRequisitionLineCountsItsOwnIssue)
{
    receipt({{"M1", "100"}, {"M3", "100"}});
    const long long req = requisition({{"M1", "10"}, {"M1", "5"}});
    EXPECT_EQ(reserved("M1"), QStringLiteral("15"));

    MaterialIssueDraft d = filled(req);
    ASSERT_EQ(d.lines.size(), 2);
    d.lines[1].quantity = *ly::Decimal::parse(QStringLiteral("3"));
    saved(d);
    EXPECT_EQ(issued(req, 1), QStringLiteral("10"));
    EXPECT_EQ(issued(req, 2), QStringLiteral("3"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("2"));

    MaterialIssueDraft typed = draft();
    typed.issueId = req;
    typed.lines = {line("M1", "2"), line("M3", "7")};
    saved(typed);
    EXPECT_EQ(issued(req, 1), QStringLiteral("10"));
    EXPECT_EQ(issued(req, 2), QStringLiteral("5"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("0"));
    EXPECT_EQ(reserved("M3"), QStringLiteral("0"));
    EXPECT_EQ(store().load(typed.id)->lines[0].issueSubId, 2);
    EXPECT_EQ(stock("M3"), QStringLiteral("93"));
    expectConsistent("after both issues");

    ASSERT_TRUE(store().remove(d.id));
    EXPECT_EQ(issued(req, 1), QStringLiteral("0"));
    EXPECT_EQ(issued(req, 2), QStringLiteral("2"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("13"));
    expectConsistent("after the delete");

    // Lines typed by hand fill the open lines one after another.
    const long long other = requisition({{"M1", "10"}, {"M1", "5"}});
    MaterialIssueDraft hand = draft();
    hand.issueId = other;
    hand.lines = {line("M1", "10"), line("M1", "3")};
    saved(hand);
    EXPECT_EQ(issued(other, 1), QStringLiteral("10"));
    EXPECT_EQ(issued(other, 2), QStringLiteral("3"));
    expectConsistent("after the typed lines");
}

// The fill replaces every line with the requisition's open ones, each
// keeping its requisition line, cost object included; a red fill gives what
// was issued beyond the request.
TEST_F(DbMaterialIssueStore, FillTakesEveryOpenLineInPlaceOfTheGrid)
{
    receipt({{"M1", "100"}, {"M3", "100"}});
    const long long req = requisition({{"M1", "10"}, {"M3", "4"}, {"M1", "5"}});
    MaterialIssueDraft first = filled(req);
    first.lines = {line("M3", "4", 2)};
    saved(first);

    MaterialIssueDraft d = draft();
    d.lines = {line("M3", "1")};
    ASSERT_TRUE(store().fillFromRequisition(req, d));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.issueId, req);
    EXPECT_EQ(d.issueNum, QStringLiteral("LL%1").arg(req));
    EXPECT_EQ(d.lines[0].issueSubId, 1);
    EXPECT_EQ(d.lines[0].quantity.toString(), QStringLiteral("10"));
    EXPECT_EQ(d.lines[0].quantityDue.toString(), QStringLiteral("10"));
    EXPECT_EQ(d.lines[0].costObject, QStringLiteral("CO1"));
    EXPECT_EQ(d.lines[1].issueSubId, 3);

    setExceed(true);
    MaterialIssueDraft more = draft();
    more.issueId = req;
    more.lines = {line("M3", "3", 2)};
    saved(more);
    MaterialIssueDraft red = draft(true);
    ASSERT_TRUE(store().fillFromRequisition(req, red));
    ASSERT_EQ(red.lines.size(), 1);
    EXPECT_EQ(red.lines[0].issueSubId, 2);
    EXPECT_EQ(red.lines[0].quantity.toString(), QStringLiteral("3"));

    const long long unaudited = requisition({{"M1", "1"}}, false);
    MaterialIssueDraft none = draft();
    EXPECT_EQ(store().fillFromRequisition(unaudited, none).message, QStringLiteral("领料申请单不存在或未审核!"));
}

// What the save refuses under its locks, each with its exact message and
// nothing written.
TEST_F(DbMaterialIssueStore, SaveRefusalsUnderTheLocks)
{
    receipt({{"M1", "5"}, {"M2", "4", "A1", "B1"}});
    const long long req = requisition({{"M1", "10"}});
    struct Case {
        const char *name;
        std::function<void(MaterialIssueDraft &)> make;
        QString message;
    };
    const QVector<Case> cases{
        {"stock of a plain material", [&](MaterialIssueDraft &d) { d.lines = {line("M1", "6", 1)}; },
         QStringLiteral("您要出库的数量大于现存量,现存量为:5")},
        {"a batch beyond its sources", [&](MaterialIssueDraft &d) { d.lines = {line("M2", "5", 0, "A1", "B1")}; },
         QStringLiteral("您要出库的数量大于现存量,现存量为:4")},
        {"a copied line of another material", [&](MaterialIssueDraft &d) { d.lines = {line("M3", "1", 1)}; },
         QStringLiteral("(第 1 行分录)-领料申请单已被其他用户修改,请重新选择领料申请单!")},
        {"an unknown cost object",
         [&](MaterialIssueDraft &d) {
             d.lines = {line("M1", "1", 1)};
             d.lines[0].costObject = QStringLiteral("CO9");
         },
         QStringLiteral("(第 1 行分录)-此成本对象不存在!")},
        {"a requisition not audited",
         [&](MaterialIssueDraft &d) {
             d.issueId = requisition({{"M1", "1"}}, false);
             d.lines = {line("M1", "1", 1)};
         },
         QStringLiteral("领料申请单不存在或未审核!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MaterialIssueDraft d = draft();
        d.issueId = req;
        c.make(d);
        EXPECT_EQ(store().save(d).message, c.message);
        EXPECT_EQ(d.id, 0);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1204'")).toInt(), 0);
    EXPECT_EQ(stock("M1"), QStringLiteral("5"));
    expectConsistent("after the refusals");
}

// Audit and unaudit are conditional updates; a vanished issue is named; an
// audited issue is neither saved again nor deleted; a save over a version
// another user wrote since is refused.
TEST_F(DbMaterialIssueStore, StateActionsAndTheirGuards)
{
    receipt({{"M1", "100"}});
    const long long req = requisition({{"M1", "10"}});
    MaterialIssueDraft d = filled(req);
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("4"));
    const long long id = saved(d);
    const QString vanished = QStringLiteral("此材料出库单已被其他用户删除!");

    MaterialIssueDraft stale = *store().load(id);
    MaterialIssueDraft fresh = stale;
    ASSERT_TRUE(store().save(fresh));
    EXPECT_EQ(store().save(stale).message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    MaterialIssueDraft moved = fresh;
    moved.issueId = requisition({{"M1", "1"}});
    EXPECT_EQ(store().save(moved).message, QStringLiteral("已保存的材料出库单不能更改领料申请单、仓库或单据号!"));

    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(store().audit(id).message, QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(store().remove(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(store().save(fresh).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(store().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));

    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(store().remove(id).message, vanished);
    EXPECT_EQ(store().audit(id).message, vanished);
    EXPECT_EQ(store().unaudit(id).message, vanished);
    EXPECT_EQ(store().save(fresh).message, vanished);
    EXPECT_EQ(store().editable(id).message, vanished) << "修改 tells at once, not only at the save";
    EXPECT_EQ(reserved("M1"), QStringLiteral("11"));
    expectConsistent("after the delete");
}

// A cost object or project an issue line is charged to cannot be deleted.
TEST_F(DbMaterialIssueStore, ChargedCostObjectAndProjectAreInUse)
{
    receipt({{"M1", "100"}});
    MaterialIssueDraft d = draft();
    d.lines = {line("M1", "1")};
    d.lines[0].costObject = QStringLiteral("CO1");
    d.lines[0].project = QStringLiteral("P1");
    saved(d);
    for (const auto &[table, column] : {std::pair{"KF_CostObject", "CostObjectCode"}, std::pair{"KF_Project", "ProjectCode"}})
        EXPECT_EQ(failureOf([&] {
                      conn().execute(QStringLiteral("DELETE FROM %1 WHERE %2 IS NOT NULL").arg(QLatin1String(table), QLatin1String(column)));
                  }),
                  ly::DbError::InUse)
            << table;
}

// The batch lookup of an issue line starts from the line's material and lists
// that material's batches with stock in the document's warehouse, none
// before the line names its material.
TEST_F(DbMaterialIssueStore, TheBatchLookupListsTheLinesMaterialsBatchesInItsWarehouse)
{
    ly::registerLookupProcedures();
    ly::registerWarehouseLookupContexts();
    receipt({{"M1", "3"}, {"M2", "4", "A1", "B1"}, {"M2", "2", "A1", "B2"}});
    const auto batches = [&](const char *warehouse, const char *material) {
        const ly::StoredQuery q = ly::GetHelpFilter(conn(), ly::kStockBatchHelp, QStringLiteral("whcode"),
                                                    QString::fromLatin1(warehouse));
        const ly::BoundQuery b =
            ly::bindStoredQuery(conn().dialect(), q, QString::fromLatin1(material), ly::AtPlaceholder::Prefix);
        QStringList rows;
        ly::RecordSet rs = conn().query(b.sql, b.args);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows << rs.trimmed(u"BatchNum") + QLatin1Char(':') + rs.dec(u"EndQuan").toString();
        return rows;
    };
    EXPECT_EQ(batches("01", "M2"), (QStringList{QStringLiteral("B1:4"), QStringLiteral("B2:2")}));
    EXPECT_EQ(batches("01", "M1"), QStringList{});
    EXPECT_EQ(batches("01", ""), QStringList{}); // a line without its material takes none
    EXPECT_EQ(batches("02", "M2"), QStringList{});
}

// The receipts' batch lookup, which starts from the typed text, finds the
// batches by material or by number.
TEST_F(DbMaterialIssueStore, TheWarehouseBatchLookupFindsBatchesByMaterialOrByNumber)
{
    ly::registerLookupProcedures();
    ly::registerWarehouseLookupContexts();
    receipt({{"M1", "3"}, {"M2", "4", "A1", "B1"}, {"M2", "2", "A1", "B2"}});
    const auto batches = [&](const char *start) {
        const ly::StoredQuery q =
            ly::GetHelpFilter(conn(), ly::kWarehouseBatchHelp, QStringLiteral("whcode"), QStringLiteral("01"));
        const ly::BoundQuery b =
            ly::bindStoredQuery(conn().dialect(), q, QString::fromLatin1(start), ly::AtPlaceholder::Prefix);
        QStringList rows;
        ly::RecordSet rs = conn().query(b.sql, b.args);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows << rs.trimmed(u"BatchNum");
        return rows;
    };
    EXPECT_EQ(batches("M2"), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    EXPECT_EQ(batches("B2"), QStringList{QStringLiteral("B2")});
    EXPECT_EQ(batches("M1"), QStringList{});
}

// A long issue asks for its codes as a joined table of values, which must
// compare as the code columns do: lines whose codes are typed in another
// case than the materials, batches and requisition lines keep them save,
// count against their requisition lines and leave every total consistent,
// saved and saved again.
TEST_F(DbMaterialIssueStore, ManyLinesTypedInAnotherCaseFindTheirRows)
{
    constexpr int kLines = 24; // beyond what goes as an IN list
    QVector<QByteArray> codes;
    {
        ly::Transaction t(conn());
        for (int i = 1; i <= kLines; ++i) {
            codes << "LC" + QByteArray::number(i).rightJustified(2, '0');
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(codes.last())},
                                                             {QStringLiteral("MName"), QString::fromLatin1(codes.last())},
                                                             {QStringLiteral("ispcgl"), 1},
                                                             {QStringLiteral("isPurchase"), 1}});
        }
        t.commit();
    }
    QVector<ReceiptLine> received;
    QVector<AskedLine> asked;
    for (const QByteArray &m : codes) {
        received.append(ReceiptLine{m.constData(), "10", "A1", "BT1"});
        asked.append(AskedLine{m.constData(), "8"});
    }
    receipt(received);
    const long long req = requisition(asked);
    MaterialIssueDraft d = filled(req);
    ASSERT_EQ(d.lines.size(), kLines);
    for (ly::MaterialIssueLine &l : d.lines) {
        l.material = l.material.toLower();
        l.batch = QStringLiteral("bt1");
        l.quantity = ly::Decimal(5);
    }
    const BillOutcome o = store().save(d);
    ASSERT_TRUE(o) << o.message.toStdString();
    for (const ly::MaterialIssueLine &l : d.lines)
        EXPECT_NE(l.issueSubId, 0) << l.material.toStdString();
    expectConsistent("after the save");

    MaterialIssueDraft edited = *store().load(d.id);
    for (ly::MaterialIssueLine &l : edited.lines) {
        l.material = l.material.toLower();
        l.quantity = ly::Decimal(7);
    }
    const BillOutcome again = store().save(edited);
    ASSERT_TRUE(again) << again.message.toStdString();
    expectConsistent("after the edit");
    EXPECT_EQ(issued(req, kLines), issued(req, 1));
}

// A red issue of 20 brought goods back; an issue of 15 leaves 5. The red
// issue's re-save is judged on what it changes: a remark, a price, a raise
// and a lowering the 5 cover save; a lowering to 14 is refused at its
// quantity cell with the 5 on hand before the save.
TEST_F(DbMaterialIssueStore, ARedIssueWhoseGoodsWentOutAgainSavesEveryEditTheStockCovers)
{
    struct Case {
        const char *name;
        const char *remark, *price, *quantity;
        const char *stockAfter;
        bool refused;
    };
    const Case cases[] = {
        {"remark", "改了备注", "2.5", "20", "5", false},       {"price", "", "3", "20", "5", false},
        {"raise", "", "2.5", "25", "10", false},              {"lowering covered", "", "2.5", "17", "2", false},
        {"lowering beyond", "", "2.5", "14", "5", true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray m = QStringLiteral("R%1").arg(++n).toLatin1();
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                         {QStringLiteral("MName"), QString::fromLatin1(m)},
                                                         {QStringLiteral("ispurchase"), 1}});
        MaterialIssueDraft red = draft(true);
        red.lines = {line(m.constData(), "20")};
        const long long id = saved(red);
        MaterialIssueDraft out = draft();
        out.lines = {line(m.constData(), "15")};
        saved(out);
        ASSERT_EQ(stock(m.constData()), QStringLiteral("5"));

        std::optional<MaterialIssueDraft> again = store().load(id);
        ASSERT_TRUE(again);
        again->remark = QString::fromUtf8(c.remark);
        again->lines[0].price = *ly::Decimal::parse(QString::fromLatin1(c.price));
        again->lines[0].quantity = *ly::Decimal::parse(QString::fromLatin1(c.quantity));
        again->lines[0].money = again->lines[0].price * again->lines[0].quantity;
        const BillOutcome o = store().save(*again);
        EXPECT_EQ(stock(m.constData()), QString::fromLatin1(c.stockAfter));
        if (!c.refused) {
            EXPECT_TRUE(o) << o.message.toStdString();
            continue;
        }
        EXPECT_EQ(o.message, QStringLiteral("您要出库的数量大于现存量,现存量为:5"));
        EXPECT_EQ(o.focus, BillOutcome::LineCell);
        EXPECT_EQ(o.line, 1);
        EXPECT_EQ(o.column, QStringLiteral("011"));
    }
    expectConsistent("after the red issues' edits");
}
