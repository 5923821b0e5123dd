#include "warehouse/sell-out/SellOutFixture.h"
#include "support/DocumentLayoutCheck.h"
#include "core/DocumentOpen.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "warehouse/material-issue/MaterialIssueWindowFixture.h"

#include "core/CodeLookup.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/material-issue/MaterialIssueWindow.h"
#include "widgets/Grid.h"

#include <QRadioButton>
#include <QTest>

using namespace ly;

namespace {

using F = MaterialIssueFields;

} // namespace

// The material issue window on the issue fixture (warehouse 01 with areas A1
// and A2; M1 plain, M2 batch-managed; 100 of M1 in A1 and 50 of M2 batch B1
// in 01), with department D1, use U1, cost object C1 and project P1.
// Requisitions are written straight into their tables: the window only
// reads them through the store's fill.
class DbMaterialIssueWindow : public WarehouseWindowTest<SellOutDbTest, KF_FrmMateOut> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        receipt({{"M1", "100", "A1"}, {"M2", "50", "A1", "B1"}});
        addMaterialIssueCodes(conn());
    }

    void requisition(long long id, const char *number, const QVector<RequisitionLine> &lines, bool audited = true)
    {
        writeRequisition(conn(), id, number, lines, audited);
    }

    MaterialIssueStore issueStore() { return MaterialIssueStore(conn(), context()); }

    // Types `text` into header field `index` and leaves it checked.
    bool enter(KF_FrmMateOut &w, int index, const QString &text)
    {
        EntryField *f = w.LrText(index);
        f->setFocus();
        f->clear();
        QTest::keyClicks(f, text);
        return w.CheckHeaderField(index);
    }
    QString cell(KF_FrmMateOut &w, int line, const char *key)
    {
        return w.entry->cell(w.entry->rowOfLine(line), QString::fromLatin1(key));
    }
    QStringList column(KF_FrmMateOut &w, const char *key)
    {
        QStringList out;
        for (int n = 1; n <= w.entry->lineCount(); ++n)
            out << cell(w, n, key);
        return out;
    }
    bool enabled(KF_FrmMateOut &w, int index) { return w.LrText(index)->isEnabled(); }
};

// A new blue issue starts at the requisition; a red one gives material back
// without one, so its requisition field stays closed.
TEST_F(DbMaterialIssueWindow, ANewIssueOpensItsRequisitionFieldOnlyWhenBlue)
{
    KF_FrmMateOut &w = open({});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("材料出库单"));
    EXPECT_TRUE(enabled(w, F::requisition));
    EXPECT_TRUE(enabled(w, F::warehouse));
    EXPECT_FALSE(enabled(w, F::number));
    EXPECT_EQ(w.headerText(F::date), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(F::maker), QStringLiteral("张仓管"));
    EXPECT_TRUE(w.WglrGrid->ColHidden(w.entry->colOf(u"010")));
    expectLinesBelowHeader(w);
    // Every column the window addresses is the layout's, after its own.
    for (const char *key : {"001", "005", "006", "007", "011", "012", "013", "014", "015", "900", "903", "904"}) {
        SCOPED_TRACE(key);
        EXPECT_GE(w.entry->colOf(QString::fromLatin1(key)), 0);
    }
    EXPECT_GE(w.entry->beginCol(), 6);

    // No number before the warehouse: the series runs per warehouse.
    EXPECT_TRUE(w.headerText(F::number).isEmpty());

    // Each click starts afresh: red in the warehouse, blue in the requisition.
    w.OptRed->click();
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_FALSE(enabled(w, F::requisition));
    EXPECT_TRUE(enabled(w, F::warehouse));
    EXPECT_EQ(w.focusWidget(), w.LrText(F::warehouse));
    w.OptBlue->click();
    EXPECT_TRUE(enabled(w, F::requisition));
    EXPECT_EQ(w.focusWidget(), w.LrText(F::requisition));
    w.runToolbarAction(QStringLiteral("fq"));
    w.runToolbarAction(QStringLiteral("xz"));
    EXPECT_EQ(w.focusWidget(), w.LrText(F::requisition));
    EXPECT_TRUE(w.headerText(F::number).isEmpty());

    // The batch lookup offers the batches of the line's material that the
    // chosen warehouse holds.
    receipt({{"M2", "5", "", "B9"}}, QStringLiteral("02"));
    const auto batches = [&] {
        RecordSet rs = runLookupQuery(conn(), w.gridLookupQuery(w.entry->colOf(u"006")), QStringLiteral("M2"));
        QStringList out;
        for (int i = 0; i < rs.recordCount(); ++i)
            out << rs.text(i, 0).trimmed();
        return out;
    };
    ASSERT_TRUE(enter(w, F::warehouse, QStringLiteral("01")));
    EXPECT_FALSE(w.headerText(F::number).isEmpty());
    EXPECT_EQ(batches(), QStringList{QStringLiteral("B1")});
    ASSERT_TRUE(enter(w, F::warehouse, QStringLiteral("02")));
    EXPECT_EQ(batches(), QStringList{QStringLiteral("B9")});
}

// Naming a requisition replaces whatever the grid held with one line per
// requisition line still open, each keeping its requisition line, its open
// quantity at the quantity decimals as asked and issued, and its charges;
// the header takes the requisition's warehouse, department and use and the
// warehouse's previewed number, which can no longer be typed.
TEST_F(DbMaterialIssueWindow, TheRequisitionReplacesTheGridWithItsOpenLines)
{
    requisition(7, "LS007", {{"M1", "10", "7.5", "C1", "P1"}, {"M2", "4", "4"}, {"M1", "3", "0", "", "P1"}});
    KF_FrmMateOut &w = open({});
    ASSERT_TRUE(enter(w, F::warehouse, QStringLiteral("02")));
    // A line entered by hand before the requisition was chosen.
    const int hand = w.WglrGrid->FixedRows();
    w.entry->MarkRowEdited(hand);
    w.entry->setCell(hand, u"001", QStringLiteral("M3"));
    w.entry->setCell(hand, u"011", QStringLiteral("1"));
    ASSERT_EQ(w.entry->lineCount(), 1);

    ASSERT_TRUE(enter(w, F::requisition, QStringLiteral("LS007")));
    EXPECT_EQ(ui->texts(), QStringList{});
    EXPECT_EQ(w.headerText(F::requisition), QStringLiteral("LS007"));
    EXPECT_EQ(w.headerTag(F::requisition), QStringLiteral("7"));
    EXPECT_EQ(w.headerText(F::warehouse), QStringLiteral("成品库"));
    EXPECT_EQ(w.headerTag(F::warehouse), QStringLiteral("01"));
    EXPECT_EQ(w.headerText(F::dept), QStringLiteral("生产部"));
    EXPECT_EQ(w.headerTag(F::issueUse), QStringLiteral("U1"));
    EXPECT_FALSE(w.headerText(F::number).isEmpty());
    EXPECT_FALSE(enabled(w, F::number));

    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(column(w, "001"), (QStringList{QStringLiteral("M1"), QStringLiteral("M1")}));
    EXPECT_EQ(column(w, "007"), (QStringList{QStringLiteral("2.50"), QStringLiteral("3.00")}));
    EXPECT_EQ(column(w, "011"), (QStringList{QStringLiteral("2.50"), QStringLiteral("3.00")}));
    EXPECT_EQ(column(w, "014"), (QStringList{QStringLiteral("主板"), QString()}));
    EXPECT_EQ(column(w, "015"), (QStringList{QStringLiteral("一期"), QStringLiteral("一期")}));
    EXPECT_EQ(column(w, "903"), (QStringList{QStringLiteral("C1"), QString()}));
    EXPECT_EQ(w.draft().lines[0].issueSubId, 1);
    EXPECT_EQ(w.draft().lines[1].issueSubId, 3);

    // A plan-priced warehouse: the plan amount of the open quantity at the
    // amount decimals.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '计划价法' WHERE WhCode = '01'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET PlanPrice = 1.5 WHERE MNumber = 'M1'"));
    ASSERT_TRUE(enter(w, F::requisition, QStringLiteral("LS007")));
    EXPECT_FALSE(w.WglrGrid->ColHidden(w.entry->colOf(u"013")));
    EXPECT_EQ(column(w, "012"), (QStringList{QStringLiteral("1.5"), QStringLiteral("1.5")}));
    EXPECT_EQ(column(w, "013"), (QStringList{QStringLiteral("3.75"), QStringLiteral("4.50")}));

    // The draft the save gets: the requisition, and each line's own line
    // and charges.
    const MaterialIssueDraft d = w.draft();
    EXPECT_EQ(d.issueId, 7);
    EXPECT_EQ(d.warehouse, QStringLiteral("01"));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[0].issueSubId, 1);
    EXPECT_EQ(d.lines[0].costObject, QStringLiteral("C1"));
    EXPECT_EQ(d.lines[0].project, QStringLiteral("P1"));
    EXPECT_EQ(d.lines[1].issueSubId, 3);
    EXPECT_EQ(d.lines[1].quantity.toString(2), QStringLiteral("3.00"));

    // Another material typed over a copied line: a line typed by hand from
    // then on, which no longer names its requisition line.
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M2"));
    EXPECT_EQ(cell(w, 1, "001"), QStringLiteral("M2"));
    EXPECT_EQ(w.draft().lines[0].issueSubId, 0);
    EXPECT_EQ(w.draft().lines[1].issueSubId, 3);
}

// What the window refuses, each with its exact message: a requisition that
// does not exist, is not audited or has nothing left to issue, and a
// quantity beyond what the line asks.
TEST_F(DbMaterialIssueWindow, BadInputsAreRefusedWithTheirMessages)
{
    requisition(7, "LS007", {{"M1", "10"}});
    requisition(8, "LS008", {{"M1", "10"}}, false);
    requisition(9, "LS009", {{"M1", "10", "10"}});
    KF_FrmMateOut &w = open({});
    for (const char *number : {"LS999", "LS008", "LS009"}) {
        SCOPED_TRACE(number);
        ui->answer(ResultOk);
        enter(w, F::requisition, QString::fromLatin1(number));
        EXPECT_EQ(ui->texts().last(), kMaterialIssueRequisitionNotOpen);
        EXPECT_EQ(w.entry->lineCount(), 0);
    }

    ASSERT_TRUE(enter(w, F::requisition, QStringLiteral("LS007")));
    ASSERT_EQ(w.entry->lineCount(), 1);
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    ui->answer(ResultOk);
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("10.5"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("实发数量大于请领数量,不允许超限额领料!"));
}

// A stored red issue shows its quantities positive, a stored 0 as an empty
// cell and its charges by name; in edit it keeps its requisition, warehouse
// and number, whose postings the save takes back.
TEST_F(DbMaterialIssueWindow, AStoredIssueLoadsAndKeepsItsRequisitionInEdit)
{
    requisition(7, "LS007", {{"M1", "10", "0", "C1", "P1"}});
    KF_FrmMateOut &w = open({});
    ASSERT_TRUE(enter(w, F::requisition, QStringLiteral("LS007")));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("4"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕! 单据号:")));
    const long long id = w.billId();
    ASSERT_NE(id, 0);

    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    KF_FrmMateOut &v = open(how);
    EXPECT_EQ(v.headerText(F::requisition), QStringLiteral("LS007"));
    EXPECT_EQ(v.headerText(F::issueUse), QStringLiteral("生产领用"));
    EXPECT_EQ(cell(v, 1, "011"), QStringLiteral("4"));
    EXPECT_EQ(cell(v, 1, "007"), QStringLiteral("10"));
    EXPECT_EQ(cell(v, 1, "008"), QString());
    EXPECT_EQ(cell(v, 1, "014"), QStringLiteral("主板"));
    EXPECT_EQ(cell(v, 1, "015"), QStringLiteral("一期"));
    EXPECT_EQ(cell(v, 1, "005"), QStringLiteral("货区A1"));

    // The same issue stored red: shown positive, the colour closed.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET RedBlueFlag = 1 WHERE InOutMainID = ?"), {id});
    conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET FactIssueQuan = -FactIssueQuan, QuanIssue = -QuanIssue "
                                  "WHERE InOutMainID = ?"),
                   {id});
    KF_FrmMateOut &r = open(how);
    EXPECT_TRUE(r.OptRed->isChecked());
    EXPECT_FALSE(r.OptRed->isEnabled());
    EXPECT_EQ(cell(r, 1, "011"), QStringLiteral("4"));
    EXPECT_EQ(cell(r, 1, "007"), QStringLiteral("10"));
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET RedBlueFlag = 0 WHERE InOutMainID = ?"), {id});
    conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET FactIssueQuan = -FactIssueQuan, QuanIssue = -QuanIssue "
                                  "WHERE InOutMainID = ?"),
                   {id});

    how.Str_CallParam = OpenMode::FromList;
    KF_FrmMateOut &e = open(how);
    e.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(e.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(enabled(e, F::requisition));
    EXPECT_FALSE(enabled(e, F::warehouse));
    EXPECT_FALSE(enabled(e, F::number));
    EXPECT_TRUE(enabled(e, F::remark));
}

// An issue another user deleted since it was shown: the window's delete
// says so and moves on, taking back nothing twice.
TEST_F(DbMaterialIssueWindow, ADeleteOfAnIssueDeletedMeanwhileTellsIt)
{
    requisition(7, "LS007", {{"M1", "10"}});
    MaterialIssueDraft d;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("01");
    d.dept = QStringLiteral("D1"); // the requisition's
    d.issueId = 7;
    d.issueNum = QStringLiteral("LS007");
    MaterialIssueLine l;
    l.material = QStringLiteral("M1");
    l.area = QStringLiteral("A1");
    l.quantity = *Decimal::parse(QStringLiteral("4"));
    l.quantityDue = *Decimal::parse(QStringLiteral("10"));
    l.issueSubId = 1;
    d.lines = {l};
    ASSERT_TRUE(issueStore().save(d).ok);

    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = d.id;
    KF_FrmMateOut &w = open(how);
    ASSERT_EQ(cell(w, 1, "011"), QStringLiteral("4"));
    ASSERT_TRUE(issueStore().remove(d.id).ok);
    EXPECT_EQ(stock("M1"), QStringLiteral("100"));

    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts(), (QStringList{QStringLiteral("请确认是否删除当前单据?"), kMaterialIssueVanished}));
    EXPECT_EQ(stock("M1"), QStringLiteral("100"));
    EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT factIssueQuan FROM Kf_IssueSub "
                                                                      "WHERE IssueMainId = 7")))
                  .toString(2),
              QStringLiteral("0.00"));
}
