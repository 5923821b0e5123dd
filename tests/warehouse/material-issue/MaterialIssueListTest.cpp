/*
 * Drives the material issue list through its window and query dialog and reads the result back
 * from the grid by column key. Issues reach the tables in two ways: inserted directly where only
 * searching matters, or saved through the store where a delete has to undo real postings. Searches
 * set the dialog's fields and then run the list's query, which gives one row per issue line.
 * Message boxes are answered by a scripted responder, whose answers must be queued before the
 * action that opens the box.
 */
#include "warehouse/sell-out/SellOutFixture.h"
#include "core/DocumentOpen.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "warehouse/material-issue/MaterialIssueWindowFixture.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/material-issue/MaterialIssueList.h"
#include "widgets/Grid.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QRadioButton>

using namespace ly;

namespace {

// One stored line of an issue. Quantity and amount are texts that write() passes on unchanged, so
// a red issue needs its minus signs spelled out here.
struct IssueLine {
    const char *material;
    const char *quantity; // as stored: negative on a red issue
    const char *money = "0";
    const char *area = "";
    const char *batch = "";
};

// One issue as its rows are to stand in the tables. Requisition 0 means none; the id and number
// are copied into the issue's own row, and write() creates no requisition for them. A name in
// checker makes the issue count as audited in the list's conditions.
struct Issue {
    long long id;
    const char *date;
    const char *number;
    const char *warehouse = "01";
    long long requisition = 0;
    const char *requisitionNum = "";
    const char *dept = "";
    const char *checker = "";
    int red = 0;
    QVector<IssueLine> lines{};
};

// Expected content of the id column. The list has a row per line, so an issue with two lines
// appears twice, and the comparison is also one of row order.
QStringList ids(std::initializer_list<long long> list)
{
    QStringList out;
    for (long long id : list)
        out << QString::number(id);
    return out;
}

} // namespace

// The material issue list on the issue fixture, with material classes 01 >
// 0101 (M1), 0102 (M2) and departments D1, D2. The issues of the condition
// test are written straight into the tables: the list only reads them.
class DbMaterialIssueList : public WarehouseListTest<WarehouseWindowTest<SellOutDbTest, QWidget>, KF_FrmMateOutList,
                                                     &registerMaterialIssueListWindows> {
protected:
    void SetUp() override
    {
        // The base set-up must run first: the updates below need M1 and M2 to exist already.
        WarehouseListTest::SetUp();
        // Warehouse 02 is granted as well because issue 102 of the condition test lies there.
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        Connection &c = conn();
        // No material is put directly into class 01. A search for 01 therefore has to reach M1 and
        // M2 through 0101 and 0102, and M3, given no class here, stays out.
        for (const auto &[code, name, level] : {std::tuple{"01", "电子", 1}, {"0101", "芯片", 2}, {"0102", "阻容", 2}})
            c.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QString::fromLatin1(code)},
                                                       {QStringLiteral("InvSortName"), QString::fromUtf8(name)},
                                                       {QStringLiteral("CodeLevel"), level}});
        c.execute(QStringLiteral("UPDATE gy_material SET invsortcode = '0101' WHERE MNumber = 'M1'"));
        c.execute(QStringLiteral("UPDATE gy_material SET invsortcode = '0102' WHERE MNumber = 'M2'"));
        for (const auto &[code, name] : {std::pair{"D1", "生产部"}, {"D2", "仓储部"}})
            c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QString::fromLatin1(code)},
                                                          {QStringLiteral("DeptName"), QString::fromUtf8(name)}});
    }

    // Inserts the head row and the lines without the store, so no stock, reservation or
    // requisition quantity moves. Year and period are fixed at 2024 and 4, so the dates given
    // should fall in April 2024.
    void write(const Issue &d)
    {
        Connection &c = conn();
        const auto text = [](const char *s) { return QString::fromUtf8(s); };
        c.insertRow(QStringLiteral("Gy_InOutMain"),
                    {{QStringLiteral("InOutMainID"), d.id},
                     {QStringLiteral("BillCode"), kMaterialIssueBillCode},
                     {QStringLiteral("BillNum"), text(d.number)},
                     {QStringLiteral("BillDate"), QDate::fromString(QString::fromLatin1(d.date), Qt::ISODate)},
                     {QStringLiteral("kjYear"), 2024},
                     {QStringLiteral("Period"), 4},
                     {QStringLiteral("OperType"), kMaterialIssueOperType},
                     {QStringLiteral("InOutFlag"), 0},
                     {QStringLiteral("RedBlueFlag"), d.red},
                     {QStringLiteral("WhCode"), text(d.warehouse)},
                     {QStringLiteral("IssueID"), d.requisition},
                     {QStringLiteral("IssueNum"), text(d.requisitionNum)},
                     {QStringLiteral("DeptCode"), text(d.dept)},
                     {QStringLiteral("Maker"), QStringLiteral("张仓管")},
                     {QStringLiteral("KFChecker"), text(d.checker)}});
        // Lines are numbered from 1 in the order given.
        int n = 0;
        for (const IssueLine &l : d.lines)
            c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), d.id},
                                                        {QStringLiteral("InOutSubID"), ++n},
                                                        {QStringLiteral("MNumber"), text(l.material)},
                                                        {QStringLiteral("MArea"), text(l.area)},
                                                        {QStringLiteral("BatchNum"), text(l.batch)},
                                                        {QStringLiteral("FactIssueQuan"), text(l.quantity)},
                                                        {QStringLiteral("IssueMoney"), text(l.money)}});
    }

    // Opens a new list window in place of any earlier one and hands out its query dialog. Tests
    // set fields through this reference and run the query through list_, so the reference should
    // not be kept past the next call.
    QueryDialog &openList()
    {
        list_ = std::make_unique<KF_FrmMateOutList>();
        list_->show();
        QueryDialog *q = list_->queryDialog();
        EXPECT_NE(q, nullptr);
        return *q;
    }

    // An entry for one dialog field: the text it shows and the tag kept behind it. For a
    // warehouse, department, class or area the tag carries the code, for a requisition its id;
    // plain values leave it empty.
    struct Set {
        int field;
        const char *text;
        const char *tag = "";
    };
    struct Case {
        const char *name;
        QVector<Set> fields;
        int option; // 0 全部, 1 未审核, 2 已审核
        QStringList ids;
    };
    // Each case from empty fields: the ids of the rows the list shows.
    void expectCases(QueryDialog &q, const QVector<Case> &cases)
    {
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            // Emptying every field keeps conditions from adding up across cases and also removes
            // the date the dialog opens with. Some indexes have no entry field, hence the null
            // check.
            for (int i = 0; i < q.LrText.size(); ++i)
                if (EntryField *f = q.field(i))
                    f->clearValue();
            for (const Set &s : k.fields)
                q.field(s.field)->setValue(QString::fromUtf8(s.text), QString::fromUtf8(s.tag));
            // Set in every case, as clearing the fields does not touch the audit choice.
            q.Opt_Check[k.option]->setChecked(true);
            list_->Sub_Query(0);
            EXPECT_EQ(column(QStringLiteral("id")), k.ids);
        }
    }
};

// Three issues, two of them from requisitions: every condition of the dialog
// bound, the requisition by the id its field keeps, the department by its
// code; the rows show the requisition number and the department's name.
TEST_F(DbMaterialIssueList, TheListFindsItsLinesByEveryCondition)
{
    write({.id = 101, .date = "2024-04-10", .number = "CL001", .requisition = 7, .requisitionNum = "LS007",
           .dept = "D1", .lines = {{"M1", "5", "10", "A1"}, {"M2", "3", "30", "A2", "B1"}}});
    // The only issue with a checker, so it alone is found as audited. Its line keeps the default
    // amount of 0.
    write({.id = 102, .date = "2024-04-15", .number = "CL002", .warehouse = "02", .requisition = 8,
           .requisitionNum = "LS008", .dept = "D2", .checker = "张仓管", .lines = {{"M3", "1"}}});
    write({.id = 103, .date = "2024-04-20", .number = "CL010", .red = 1, .lines = {{"M1", "-2", "-4", "A1"}}});

    QueryDialog &q = openList();
    EXPECT_EQ(q.windowTitle(), QStringLiteral("材料出库单列表查询条件"));
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("材料出库单列表"));
    EXPECT_EQ(q.text(KF_FrmMateOutQuery::DateFrom), QStringLiteral("2024-04-15"));
    // Run with the dialog's opening values, which narrow the list to 2024-04-15: the issues of the
    // 10th and the 20th are both left out.
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("id")), ids({102}));

    using F = KF_FrmMateOutQuery;
    // Conditions on material, class, area, quantity or amount pick lines, not whole issues: M2
    // gives 101 once, while its requisition gives it twice. Quantities compare with their stored
    // sign, so "up to 1" finds both the 1 of issue 102 and the -2 of the red issue 103.
    expectCases(q, {
        {"nothing set", {}, 0, ids({101, 101, 102, 103})},
        {"up to a date", {{F::DateTo, "2024-04-15"}}, 0, ids({101, 101, 102})},
        {"a date range", {{F::DateFrom, "2024-04-15"}, {F::DateTo, "2024-04-20"}}, 0, ids({102, 103})},
        {"numbers as text", {{F::NumberFrom, "CL002"}, {F::NumberTo, "CL010"}}, 0, ids({102, 103})},
        {"the warehouse's code", {{F::Warehouse, "备品库", "02"}}, 0, ids({102})},
        {"the requisition's id", {{F::Requisition, "LS007", "7"}}, 0, ids({101, 101})},
        {"the department's code", {{F::Dept, "仓储部", "D2"}}, 0, ids({102})},
        {"a class and its subclasses", {{F::MaterialClass, "电子", "01"}}, 0, ids({101, 101, 103})},
        {"a subclass", {{F::MaterialClass, "阻容", "0102"}}, 0, ids({101})},
        {"the material", {{F::Material, "M2"}}, 0, ids({101})},
        {"quantities as numbers", {{F::QuantityFrom, "3"}}, 0, ids({101, 101})},
        {"a quantity up to", {{F::QuantityTo, "1"}}, 0, ids({102, 103})},
        {"an amount range", {{F::AmountFrom, "10"}, {F::AmountTo, "10.00"}}, 0, ids({101})},
        {"an area by its code prefix", {{F::Warehouse, "成品库", "01"}, {F::Area, "货区A2", "A2"}}, 0, ids({101})},
        {"not audited", {}, 1, ids({101, 101, 103})},
        {"audited", {}, 2, ids({102})},
        {"an apostrophe is a value like any other", {{F::Material, "M1' OR '1'='1"}}, 0, ids({})},
    });

    // Brings back all four rows, since the last case above left the grid empty and the cells are
    // read next.
    expectCases(q, {{"all", {}, 0, ids({101, 101, 102, 103})}});
    EXPECT_EQ(column(QStringLiteral("004")), (QStringList{QStringLiteral("生产部"), QStringLiteral("生产部"),
                                                          QStringLiteral("仓储部"), QString()}));
    EXPECT_EQ(column(QStringLiteral("005")), (QStringList{QStringLiteral("LS007"), QStringLiteral("LS007"),
                                                          QStringLiteral("LS008"), QString()}));
    EXPECT_EQ(column(QStringLiteral("011")),
              (QStringList{QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("-2")}));
    // An amount of 0 is shown as an empty cell, as the third row has it.
    EXPECT_EQ(column(QStringLiteral("013")),
              (QStringList{QStringLiteral("10"), QStringLiteral("30"), QString(), QStringLiteral("-4")}));
    const Grid &g = *list_->CxbbGrid;
    // The column is looked up by its key and the rows count from FixedRows(), below the headings.
    // Offset 3 is the fourth row, the red issue, whose text is red; the first row's is not.
    const int material = list_->gridLayout().ColOf(u"006");
    EXPECT_EQ(g.CellForeColor(g.FixedRows() + 3, material), QColor(255, 0, 0));
    EXPECT_NE(g.CellForeColor(g.FixedRows(), material), QColor(255, 0, 0));
}

// The list's delete is the issue's store delete: refused by the stored
// state (the audit first), else the stored lines taken back (stock, the
// requisition line they were issued against, the reservation) and the
// issue's rows leave the list; one deleted meanwhile only leaves the list.
TEST_F(DbMaterialIssueList, TheListDeletesThroughTheStoreAndGivesTheRequisitionBack)
{
    addMaterialIssueCodes(conn());
    receipt({{"M1", "100", "A1"}});
    // Two lines of the same material, 10 and 5, so M1 starts with 15 reserved and a quantity given
    // back to the wrong line would show.
    writeRequisition(conn(), 7, "LS007", {{"M1", "10"}, {"M1", "5"}});
    MaterialIssueStore store(conn(), context());
    // Saves an issue of one M1 line against line subId of requisition 7 and returns the id that
    // the save has put into the draft. The quantity due equals the quantity, so the requisition's
    // limit is not in play.
    const auto saved = [&](const char *quantity, long long subId) {
        MaterialIssueDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("01");
        d.dept = QStringLiteral("D1"); // the requisition's
        d.issueId = 7;
        d.issueNum = QStringLiteral("LS007");
        MaterialIssueLine l;
        l.material = QStringLiteral("M1");
        l.area = QStringLiteral("A1");
        l.quantity = *Decimal::parse(QString::fromLatin1(quantity));
        l.quantityDue = l.quantity;
        l.issueSubId = subId;
        d.lines = {l};
        const BillOutcome o = store.save(d);
        EXPECT_TRUE(o.ok) << o.message.toStdString();
        return d.id;
    };
    const long long second = saved("2", 2);
    const long long first = saved("4", 1);
    const auto value = [&](const char *sql) {
        return RecordSet::variantDecimal(conn().scalar(QString::fromLatin1(sql))).toString(2);
    };
    const char *firstLine = "SELECT factIssueQuan FROM Kf_IssueSub WHERE IssueMainId = 7 AND IssueSubId = 1";
    const char *secondLine = "SELECT factIssueQuan FROM Kf_IssueSub WHERE IssueMainId = 7 AND IssueSubId = 2";
    const char *reserved = "SELECT AllocateStorage FROM gy_material WHERE MNumber = 'M1'";
    ASSERT_EQ(value(firstLine), QStringLiteral("4.00"));
    // 15 reserved less the 2 and the 4 issued leaves 9.
    ASSERT_EQ(value(reserved), QStringLiteral("9.00"));

    QueryDialog &q = openList();
    expectCases(q, {{"both issues", {}, 0, ids({second, first})}});
    Grid &g = *list_->CxbbGrid;
    struct Guard {
        const char *set;
        const char *message;
    };
    // The first guard sets the checker and CheckFlag together and expects the audit message, so
    // the audit is judged before the closing. CheckFlag alone then gives the closing message.
    for (const Guard &k : {Guard{"KFChecker = '张仓管', CheckFlag = 1", "该单据已审核确认,不能修改或删除!"},
                           Guard{"CheckFlag = 1", "该单据已结帐,不能修改或删除!"},
                           Guard{"ChalkitupMan = '李会计'", "该单据在物料核算系统已经记帐,不能修改或删除!"}}) {
        SCOPED_TRACE(k.message);
        // Clears the state of the guard before, so that each message comes from its own columns
        // alone.
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', CheckFlag = 0, ChalkitupMan = '' "
                                      "WHERE InOutMainID = ?"),
                       {first});
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET %1 WHERE InOutMainID = ?").arg(QString::fromUtf8(k.set)),
                       {first});
        g.setRow(g.FixedRows() + 1);
        // Two answers, for the confirmation and for the refusal that follows it. A delete that
        // succeeds needs just the one.
        ui->answer(ResultOk, 2);
        list_->DeleteSelectedBill();
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(k.message));
        EXPECT_EQ(column(QStringLiteral("id")), ids({second, first}));
    }
    // The last guard's ChalkitupMan is still set and would refuse the delete below as well.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', CheckFlag = 0, ChalkitupMan = '' "
                                  "WHERE InOutMainID = ?"),
                   {first});

    g.setRow(g.FixedRows() + 1);
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    // The confirmation is the last text shown, so the successful delete adds no message of its
    // own.
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否删除当前材料出库单?"));
    EXPECT_EQ(column(QStringLiteral("id")), ids({second}));
    // Only its own requisition line gets its quantity back.
    EXPECT_EQ(value(firstLine), QStringLiteral("0.00"));
    EXPECT_EQ(value(secondLine), QStringLiteral("2.00"));
    // The 4 of the deleted issue return to the reservation, 9 + 4 = 13, and to the stock, where
    // only the other issue's 2 are now missing from the 100.
    EXPECT_EQ(value(reserved), QStringLiteral("13.00"));
    EXPECT_EQ(stock("M1"), QStringLiteral("98"));

    // Deleted by someone else since the list was filled: it only leaves the list.
    ASSERT_TRUE(store.remove(second).ok);
    // The grid has not been refilled, so the removed issue still stands in its first row and can
    // be chosen.
    g.setRow(g.FixedRows());
    // Counting the texts shows that one box appears, the confirmation, and no error about the
    // issue being gone.
    const int told = int(ui->texts().size());
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().size(), told + 1);
    EXPECT_EQ(column(QStringLiteral("id")), ids({}));
    EXPECT_EQ(value(secondLine), QStringLiteral("0.00"));
    // 13 + 2 = 15, given back once by the store's remove above. The list's own delete of the same
    // issue must not add the 2 again.
    EXPECT_EQ(value(reserved), QStringLiteral("15.00"));
}

// What the dialog takes typed: a requisition by its number, kept by its id
// for the list's condition; the layout's refusal of an unknown one; the
// ranges the wrong way round; a warehouse change empties the area.
TEST_F(DbMaterialIssueList, TheDialogKeepsTheRequisitionsIdAndRefusesBadEntries)
{
    addMaterialIssueCodes(conn());
    writeRequisition(conn(), 7, "LS007", {{"M1", "10"}});
    QueryDialog &q = openList();
    // SSTab1 is reached through the derived dialog type, as openList() returns the base.
    auto *pages = static_cast<KF_FrmMateOutQuery &>(q).SSTab1;
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("辅助条件"));
    EXPECT_EQ(q.Label1[KF_FrmMateOutQuery::Requisition]->text(), QStringLiteral("领料申请单号:"));

    using F = KF_FrmMateOutQuery;
    // What is typed into which fields and what the check then says. A field of -1 means that no
    // tag is compared, as in the refused cases.
    struct Typed {
        const char *name;
        QVector<std::pair<int, const char *>> typed;
        const char *message; // "" when OK passes
        int field = -1;      // and the tag it then keeps
        const char *keeps = "";
    };
    const Typed cases[] = {
        {"a requisition by its number", {{F::Requisition, "LS007"}}, "", F::Requisition, "7"},
        {"no such requisition", {{F::Requisition, "LS999"}}, "此领料申请单不存在!"},
        {"a department by its name", {{F::Dept, "生产部"}}, "", F::Dept, "D1"},
        {"dates the wrong way", {{F::DateFrom, "2024-04-16"}, {F::DateTo, "2024-04-15"}}, "查询日期范围应由小到大!"},
        {"amounts the wrong way", {{F::AmountFrom, "50"}, {F::AmountTo, "5"}}, "查询金额范围应由小到大!"},
    };
    for (const Typed &k : cases) {
        SCOPED_TRACE(k.name);
        for (int i = 0; i < q.LrText.size(); ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        for (const auto &[field, text] : k.typed) {
            // A single key event carrying the whole text enters it as typing would. Unlike
            // setValue in the other tests it brings no tag, so the dialog has to find the id or
            // code itself.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(text));
            QApplication::sendEvent(q.field(field), &key);
        }
        const int shown = int(ui->texts().size());
        // An answer is queued only where a box is expected.
        if (*k.message)
            ui->answer(ResultOk);
        EXPECT_EQ(q.CheckQueryRanges(), !*k.message);
        if (*k.message) {
            // value() yields an empty string when no new text exists, so a missing message fails
            // the comparison instead of reading past the end.
            EXPECT_EQ(ui->texts().value(shown), QString::fromUtf8(k.message));
        } else {
            EXPECT_EQ(ui->texts().size(), shown);
        }
        if (k.field >= 0) {
            // The typed LS007 must have become id 7 and the typed department name the code D1, the
            // forms the list's conditions take.
            EXPECT_EQ(q.tag(k.field), QString::fromUtf8(k.keeps));
        }
    }

    // The area starts with both its text and its code, as if it had been chosen.
    q.field(F::Area)->setValue(QStringLiteral("货区A1"), QStringLiteral("A1"));
    // One typed character in the warehouse is enough; it need not be a complete code.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("0"));
    QApplication::sendEvent(q.field(F::Warehouse), &key);
    EXPECT_EQ(q.text(F::Area), QString());
    // The code has to go along with the text, or the query could still search an area of the
    // former warehouse while the field looks empty.
    EXPECT_EQ(q.tag(F::Area), QString());
}
