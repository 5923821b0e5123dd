/*
 * Opens the three list windows of documents without a source and checks which rows they show, how
 * cells are written, what deleting does and how the query dialog checks its fields. Most tests
 * write documents straight into the tables with write, open a list with openList and run a table
 * of conditions through expectCases. The delete test saves through the store instead, because a
 * reversal needs stock that was really moved. The window in list_, its dialog and the recorded
 * message boxes are shared by the steps of a test, so their order matters.
 */
#include "warehouse/no-source/NoSourceFixture.h"
#include "core/DocumentOpen.h"
#include "warehouse/WarehouseWindowFixture.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "warehouse/no-source/NoSourceList.h"
#include "widgets/Grid.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

using namespace ly;

namespace {

// Texts rather than numbers, so a test states exactly what goes into the columns. The zero
// defaults for price and money serve the cases where the list must leave those cells empty.
struct DocLine {
    const char *material;
    const char *quantity; // as stored: negative on a red document
    const char *price = "0";
    const char *money = "0";
    const char *area = "";
    const char *batch = "";
};

// Tests fill this with designated initializers, which must follow the order of the fields here.
// The id, date and number have no default and must be given; an empty date text is stored as null.
struct Doc {
    long long id;
    const char *date;
    const char *number;
    const char *warehouse = "01";
    const char *operType = "";
    const char *operBillNum = "";
    const char *dept = "";
    const char *produceDate = "";
    const char *checker = "";
    int red = 0;
    QVector<DocLine> lines{};
};

} // namespace

// The lists of the documents without a source on their store's account set,
// with material classes 01 电子 > 0101, 0102 (M1, M2; M3 has none) and
// departments D1, D2. The documents are written straight into the tables:
// the lists only read them.
class DbNoSourceList
    : public WarehouseListTest<WarehouseWindowTest<NoSourceDbTest, QWidget>, NoSourceList, &registerNoSourceListWindows> {
protected:
    // The base set-up prepares the account set that the classes and departments are added to. Both
    // warehouses are granted, since the cases expect documents of 01 and of 02.
    void SetUp() override
    {
        WarehouseListTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        Connection &c = conn();
        // The subclass codes begin with their parent's code, so a search for 01 has 0101 and 0102
        // to find beneath it.
        for (const auto &[code, name, level] : {std::tuple{"01", "电子", 1}, {"0101", "芯片", 2}, {"0102", "阻容", 2}})
            c.insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QString::fromLatin1(code)},
                                                       {QStringLiteral("InvSortName"), QString::fromUtf8(name)},
                                                       {QStringLiteral("CodeLevel"), level}});
        // M1 and M2 go into different subclasses and M3 into none, so a condition on the class can
        // be told apart from no condition.
        c.execute(QStringLiteral("UPDATE gy_material SET invsortcode = '0101' WHERE MNumber = 'M1'"));
        c.execute(QStringLiteral("UPDATE gy_material SET invsortcode = '0102' WHERE MNumber = 'M2'"));
        for (const auto &[code, name] : {std::pair{"D1", "生产部"}, {"D2", "仓储部"}})
            c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QString::fromLatin1(code)},
                                                          {QStringLiteral("DeptName"), QString::fromUtf8(name)}});
    }

    // Stores a header and its lines without moving any stock, so documents written this way are
    // not fit for expectDocumentsAddUp.
    void write(const QString &billCode, const Doc &d)
    {
        Connection &c = conn();
        // The bill code decides the direction flag and the pair of columns the lines use:
        // FactIssueQuan and IssueMoney for an issue, FactReceiptQuan and EMoney for a receipt.
        const bool issue = billCode == kOtherOutBillCode;
        const auto text = [](const char *s) { return QString::fromUtf8(s); };
        const auto dateOrNull = [](const char *s) {
            // An empty text becomes a null date, not an invalid one, so a receipt without a
            // production date can be written.
            return *s ? QVariant(QDate::fromString(QString::fromLatin1(s), Qt::ISODate)) : QVariant();
        };
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), d.id},
                                                     {QStringLiteral("BillCode"), billCode},
                                                     {QStringLiteral("BillNum"), text(d.number)},
                                                     {QStringLiteral("BillDate"), dateOrNull(d.date)},
                                                     {QStringLiteral("kjYear"), 2024},
                                                     {QStringLiteral("Period"), 4},
                                                     {QStringLiteral("InOutFlag"), issue ? 0 : 1},
                                                     {QStringLiteral("RedBlueFlag"), d.red},
                                                     {QStringLiteral("WhCode"), text(d.warehouse)},
                                                     {QStringLiteral("OperType"), text(d.operType)},
                                                     {QStringLiteral("OperbillNum"), text(d.operBillNum)},
                                                     {QStringLiteral("DeptCode"), text(d.dept)},
                                                     {QStringLiteral("ProduceDate"), dateOrNull(d.produceDate)},
                                                     {QStringLiteral("Maker"), QStringLiteral("张仓管")},
                                                     {QStringLiteral("KFChecker"), text(d.checker)}});
        // Line ids start again at 1 in each document, in the order the lines are given; that is
        // also the order the expected rows follow.
        int n = 0;
        for (const DocLine &l : d.lines)
            c.insertRow(QStringLiteral("Gy_InoutSub"),
                        {{QStringLiteral("InOutMainID"), d.id},
                         {QStringLiteral("InOutSubID"), ++n},
                         {QStringLiteral("MNumber"), text(l.material)},
                         {QStringLiteral("MArea"), text(l.area)},
                         {QStringLiteral("BatchNum"), text(l.batch)},
                         {issue ? QStringLiteral("FactIssueQuan") : QStringLiteral("FactReceiptQuan"), text(l.quantity)},
                         {QStringLiteral("Price"), text(l.price)},
                         {issue ? QStringLiteral("IssueMoney") : QStringLiteral("EMoney"), text(l.money)}});
    }

    // Replaces the window in list_, so the dialog returned for an earlier list must not be used
    // after a second call.
    template <class List>
    QueryDialog &openList()
    {
        list_ = std::make_unique<List>();
        list_->show();
        QueryDialog *q = list_->queryDialog();
        EXPECT_NE(q, nullptr);
        return *q;
    }

    // The text is what the field displays, and the tag is the code that checking the field would
    // have left there. Setting them apart lets a case have a name without its code.
    struct Set {
        int field;
        const char *text;
        const char *tag = "";
    };
    struct Case {
        const char *name;
        QVector<Set> fields;
        int option; // 0 全部, 1 未审核, 2 已审核
        // The list has a row for each document line, so a document with two matching lines appears
        // twice.
        QStringList ids;
    };
    // Each case from empty fields: the ids of the rows the list shows.
    void expectCases(QueryDialog &q, const QVector<Case> &cases)
    {
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            // Fields keep their values between queries, so they are all cleared first. Not every
            // index has an entry field, hence the null test.
            for (int i = 0; i < q.LrText.size(); ++i)
                if (EntryField *f = q.field(i))
                    f->clearValue();
            for (const Set &s : k.fields)
                q.field(s.field)->setValue(QString::fromUtf8(s.text), QString::fromUtf8(s.tag));
            q.Opt_Check[k.option]->setChecked(true);
            // Argument 0 builds the condition anew from the dialog; 1 repeats the last one.
            list_->Sub_Query(0);
            EXPECT_EQ(column(QStringLiteral("id")), k.ids);
        }
    }
};

namespace {

// Gives the ids as texts, the form in which the grid's column is read. An empty list stands for no
// rows.
QStringList ids(std::initializer_list<long long> list)
{
    QStringList out;
    for (long long id : list)
        out << QString::number(id);
    return out;
}

} // namespace

// The other issue list over three issues: every condition of its dialog
// bound, dates compared as dates, codes by the code a check left in the tag.
TEST_F(DbNoSourceList, TheOtherIssueListFindsItsLinesByEveryCondition)
{
    // The three issues differ in date, warehouse, type, number and colour. Only 102 is audited,
    // and its material M3 has no class and no money; 103 is red, with its quantity and money
    // stored negative.
    write(kOtherOutBillCode, {.id = 101, .date = "2024-04-10", .number = "QC001", .operType = "其它出库",
                              .operBillNum = "YW1",
                              .lines = {{"M1", "5", "2", "10", "A1"}, {"M2", "3", "10", "30", "A2", "B1"}}});
    write(kOtherOutBillCode, {.id = 102, .date = "2024-04-15", .number = "QC002", .warehouse = "02",
                              .operType = "盘亏出库", .operBillNum = "PD7", .checker = "张仓管",
                              .lines = {{"M3", "1"}}});
    write(kOtherOutBillCode, {.id = 103, .date = "2024-04-20", .number = "QC010", .operType = "其它出库",
                              .red = 1, .lines = {{"M1", "-2", "2", "-4", "A1"}}});
    // Not an other issue: never listed.
    write(kOtherInBillCode, {.id = 104, .date = "2024-04-15", .number = "QR001", .lines = {{"M1", "1"}}});

    QueryDialog &q = openList<KF_FrmOtherOutList>();
    EXPECT_EQ(q.windowTitle(), QStringLiteral("其它出库单列表查询条件"));
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("其它出库单列表"));
    // A fresh dialog lists the issues of the business date.
    EXPECT_EQ(q.text(NoSourceQuery::DateFrom), QStringLiteral("2024-04-15"));
    list_->Sub_Query(0);
    // Issue 103 of 04-20 is absent, so the fresh dialog also has an upper date. With the lower
    // date alone, as in a case below, 103 is listed too.
    EXPECT_EQ(column(QStringLiteral("id")), ids({102}));

    using F = NoSourceQuery;
    // Quantities keep their sign: "up to 1" finds the 1 of 102 and the -2 of 103. The amount range
    // from 10 to 10.00 finds only the line of 10, so the two texts count as one number. A
    // warehouse without its code is ignored, but a class without its code still drops the line of
    // M3, which has no class.
    expectCases(q, {
        {"nothing set", {}, 0, ids({101, 101, 102, 103})},
        {"from a date alone", {{F::DateFrom, "2024-04-15"}}, 0, ids({102, 103})},
        {"a date range", {{F::DateFrom, "2024-04-10"}, {F::DateTo, "2024-04-15"}}, 0, ids({101, 101, 102})},
        {"numbers as text", {{F::NumberFrom, "QC002"}, {F::NumberTo, "QC010"}}, 0, ids({102, 103})},
        {"the warehouse's code", {{F::Warehouse, "备品库", "02"}}, 0, ids({102})},
        {"a warehouse without its code adds nothing", {{F::Warehouse, "备品库"}}, 0, ids({101, 101, 102, 103})},
        {"the business type as typed", {{F::OperType, "盘亏出库"}}, 0, ids({102})},
        {"the business number", {{F::OperBillNum, "YW1"}}, 0, ids({101, 101})},
        {"a class and its subclasses", {{F::MaterialClass, "电子", "01"}}, 0, ids({101, 101, 103})},
        {"a subclass", {{F::MaterialClass, "阻容", "0102"}}, 0, ids({101})},
        {"a class without its code: lines with any class", {{F::MaterialClass, "电"}}, 0, ids({101, 101, 103})},
        {"the material", {{F::Material, "M2"}}, 0, ids({101})},
        {"quantities as numbers", {{F::QuantityFrom, "3"}}, 0, ids({101, 101})},
        {"a quantity up to", {{F::QuantityTo, "1"}}, 0, ids({102, 103})},
        {"an amount range", {{F::AmountFrom, "10"}, {F::AmountTo, "10.00"}}, 0, ids({101})},
        {"an area by its code prefix", {{F::Warehouse, "成品库", "01"}, {F::Area, "货区A2", "A2"}}, 0, ids({101})},
        {"not audited", {}, 1, ids({101, 101, 103})},
        {"audited", {}, 2, ids({102})},
        {"an apostrophe is a value like any other", {{F::OperBillNum, "YW1' OR '1'='1"}}, 0, ids({})},
    });

    // The cells: a zero amount stays empty; a red issue is drawn in red.
    expectCases(q, {{"all", {}, 0, ids({101, 101, 102, 103})}});
    // The four values follow the rows 101, 101, 102, 103. Header cells such as the type are
    // repeated on both lines of 101.
    EXPECT_EQ(column(QStringLiteral("005")),
              (QStringList{QStringLiteral("其它出库"), QStringLiteral("其它出库"), QStringLiteral("盘亏出库"),
                           QStringLiteral("其它出库")}));
    EXPECT_EQ(column(QStringLiteral("006")), (QStringList{QStringLiteral("YW1"), QStringLiteral("YW1"),
                                                          QStringLiteral("PD7"), QString()}));
    EXPECT_EQ(column(QStringLiteral("012")),
              (QStringList{QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("-2")}));
    // The third cell belongs to 102, whose money is 0.
    EXPECT_EQ(column(QStringLiteral("014")),
              (QStringList{QStringLiteral("10"), QStringLiteral("30"), QString(), QStringLiteral("-4")}));
    EXPECT_EQ(column(QStringLiteral("011")), (QStringList{QStringLiteral("货区A1"), QStringLiteral("货区A2"),
                                                          QString(), QStringLiteral("货区A1")}));
    const Grid &g = *list_->CxbbGrid;
    const int material = list_->gridLayout().ColOf(u"007");
    // Offset 3 is the row of the red issue 103 and offset 0 the first line of the blue 101.
    EXPECT_EQ(g.CellForeColor(g.FixedRows() + 3, material), QColor(255, 0, 0));
    EXPECT_NE(g.CellForeColor(g.FixedRows(), material), QColor(255, 0, 0));

    // A refresh repeats the condition as it was built.
    expectCases(q, {{"not audited", {}, 1, ids({101, 101, 103})}});
    // The audit happens behind the list's back, after its query for documents not audited.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '张仓管' WHERE InOutMainID = 103"));
    // The dialog now says all, which would bring back 102 and 103 if the refresh read it again.
    // Only the two lines of 101 are left: the old condition still holds, and it is run on the
    // current data.
    q.Opt_Check[0]->setChecked(true);
    list_->Sub_Query(1);
    EXPECT_EQ(column(QStringLiteral("id")), ids({101, 101}));
}

// The finished-goods receipt list looks for the department by its code and
// the production date as a date; the other receipt list for the business
// type and number; each lists only its own bill code.
TEST_F(DbNoSourceList, TheReceiptListsFindTheirOwnConditions)
{
    // Both finished-goods receipts have the same date, so the department and the production date
    // alone tell them apart. The issue 205 shares department D1 with 201 and would turn up in the
    // department case if the bill code were not part of the condition.
    write(kProductInBillCode, {.id = 201, .date = "2024-04-15", .number = "CP001", .dept = "D1",
                               .produceDate = "2024-04-01", .lines = {{"M1", "8", "1.5", "12", "A1"}}});
    write(kProductInBillCode, {.id = 202, .date = "2024-04-15", .number = "CP002", .dept = "D2",
                               .lines = {{"M2", "4", "0", "0", "A2", "B7"}}});
    write(kOtherInBillCode, {.id = 203, .date = "2024-04-15", .number = "QR001", .operType = "盘盈入库",
                             .operBillNum = "PD1", .lines = {{"M1", "2"}}});
    write(kOtherInBillCode, {.id = 204, .date = "2024-04-15", .number = "QR002", .operType = "其它入库",
                             .lines = {{"M3", "6"}}});
    write(kOtherOutBillCode, {.id = 205, .date = "2024-04-15", .number = "QC001", .dept = "D1",
                              .lines = {{"M1", "1"}}});

    using F = NoSourceQuery;
    {
        QueryDialog &q = openList<KF_FrmProductInList>();
        EXPECT_EQ(q.windowTitle(), QStringLiteral("产成品入库单列表查询条件"));
        // 202 has no production date, so neither production date case may list it. The
        // department's name without its code does not narrow the list.
        expectCases(q, {
            {"all", {}, 0, ids({201, 202})},
            {"the department's code", {{F::Dept, "生产部", "D1"}}, 0, ids({201})},
            {"a department without its code adds nothing", {{F::Dept, "生产部"}}, 0, ids({201, 202})},
            {"the production date", {{F::ProduceDate, "2024-04-01"}}, 0, ids({201})},
            {"another production date", {{F::ProduceDate, "2024-04-02"}}, 0, ids({})},
        });
        expectCases(q, {{"all", {}, 0, ids({201, 202})}});
        // The documents store only the codes D1 and D2; the list shows the departments' names.
        EXPECT_EQ(column(QStringLiteral("004")), (QStringList{QStringLiteral("生产部"), QStringLiteral("仓储部")}));
        EXPECT_EQ(column(QStringLiteral("005")), (QStringList{QStringLiteral("2024-04-01"), QString()}));
        EXPECT_EQ(column(QStringLiteral("009")), (QStringList{QString(), QStringLiteral("B7")}));
        EXPECT_EQ(column(QStringLiteral("011")), (QStringList{QStringLiteral("8"), QStringLiteral("4")}));
        // 202 was written with price and money 0, and both cells must come out empty.
        EXPECT_EQ(column(QStringLiteral("012")), (QStringList{QStringLiteral("1.5"), QString()}));
        EXPECT_EQ(column(QStringLiteral("013")), (QStringList{QStringLiteral("12"), QString()}));
        // Closed before the next openList puts another window into list_.
        list_->close();
    }
    {
        QueryDialog &q = openList<KF_FrmOtherInList>();
        EXPECT_EQ(q.windowTitle(), QStringLiteral("其它入库单列表查询条件"));
        // Searching for "PD" does not find "PD1": the business number is compared whole, not by
        // its beginning.
        expectCases(q, {
            {"all", {}, 0, ids({203, 204})},
            {"the business type", {{F::OperType, "盘盈入库"}}, 0, ids({203})},
            {"the business number", {{F::OperBillNum, "PD1"}}, 0, ids({203})},
            {"another business number", {{F::OperBillNum, "PD"}}, 0, ids({})},
        });
        expectCases(q, {{"all", {}, 0, ids({203, 204})}});
        EXPECT_EQ(column(QStringLiteral("005")), (QStringList{QStringLiteral("盘盈入库"), QStringLiteral("其它入库")}));
        EXPECT_EQ(column(QStringLiteral("007")), (QStringList{QStringLiteral("M1"), QStringLiteral("M3")}));
        EXPECT_EQ(column(QStringLiteral("012")), (QStringList{QStringLiteral("2"), QStringLiteral("6")}));
    }
}

// The list's delete goes through the store: the guards in their order, read
// from the stored document (its operation type too, never the list's cell),
// then the reversal of every line; a document gone meanwhile only leaves the
// list.
TEST_F(DbNoSourceList, TheListDeletesThroughTheStoreAfterItsGuardsInOrder)
{
    NoSourceDraft d = nsDraft();
    d.operType = QStringLiteral("其它入库");
    // M2 goes into A2 under batch B1, a place of its own that must read 0 once this receipt is
    // deleted.
    d.lines = {nsLine("M1", "5"), nsLine("M2", "3", "A2", "B1")};
    const long long id = nsSaved(otherInKind(), d);
    NoSourceDraft other = nsDraft();
    other.lines = {nsLine("M3", "2")};
    const long long gone = nsSaved(otherInKind(), other);

    QueryDialog &q = openList<KF_FrmOtherInList>();
    // Rows 0 and 1 are the two lines of the first receipt and row 2 is the other one; the row
    // numbers chosen below rely on this order.
    expectCases(q, {{"both receipts", {}, 0, ids({id, id, gone})}});
    EXPECT_EQ(column(QStringLiteral("005")).first(), QStringLiteral("其它入库"));

    // The text in set is a list of SQL assignments put into the UPDATE as it stands, so it may
    // change several columns at once.
    struct Guard {
        const char *name;
        const char *set; // on the stored header
        const char *message;
    };
    // The first case breaks two rules at once, and the message it gets shows which is tested
    // first. In the last one the grid still shows the type it was loaded with, so a refusal can
    // only come from the stored header.
    const Guard guards[] = {
        {"audited and of a system type: the audit comes first",
         "KFChecker = '张仓管', OperType = '盘盈入库'", "该单据已审核确认,不能修改或删除!"},
        {"closed", "CheckFlag = 1", "该单据已结帐,不能修改或删除!"},
        {"posted by costing", "ChalkitupMan = '李会计'", "该单据在物料核算系统已经记帐,不能修改或删除!"},
        {"of a system type as stored, though the list shows another", "OperType = '盘盈入库'",
         "该单据由系统生成,不允许修改或删除!"},
    };
    Grid &g = *list_->CxbbGrid;
    // Taken after both saves, so that refused deletes can be shown to have moved nothing.
    const auto before = stockTotals();
    for (const Guard &k : guards) {
        SCOPED_TRACE(k.name);
        // Puts the header back first, so that a mark left by the case before cannot cause this
        // refusal.
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', CheckFlag = 0, ChalkitupMan = '', "
                                      "OperType = '其它入库' WHERE InOutMainID = ?"),
                       {id});
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET %1 WHERE InOutMainID = ?").arg(QString::fromUtf8(k.set)),
                       {id});
        g.setRow(g.FixedRows());
        // A refused delete shows two boxes, the question and then the reason, so two answers are
        // prepared and the reason is the last text.
        ui->answer(ResultOk, 2);
        list_->DeleteSelectedBill();
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(k.message));
        EXPECT_EQ(column(QStringLiteral("id")), ids({id, id, gone}));
        // The save gave the draft its number; finding it in the header shows the document is still
        // there.
        EXPECT_EQ(storedText(id, "BillNum"), d.number);
    }
    EXPECT_EQ(stockTotals(), before);

    // Clears the system type left by the last case, which would otherwise block the delete that
    // should succeed.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', CheckFlag = 0, ChalkitupMan = '', "
                                  "OperType = '其它入库' WHERE InOutMainID = ?"),
                   {id});
    // Picks the second line of the receipt, to show that deleting from any of its rows removes the
    // whole document.
    g.setRow(g.FixedRows() + 1);
    const int shown = int(ui->texts().size());
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().size(), shown + 1); // the question alone
    EXPECT_EQ(column(QStringLiteral("id")), ids({gone}));
    // An empty number here means that the header row is gone.
    EXPECT_EQ(storedText(id, "BillNum"), QString());
    EXPECT_EQ(stock("M2", "A2", "B1"), QStringLiteral("0"));
    expectDocumentsAddUp("after the list's delete");

    // Removes the second receipt through the store while the list still shows its row.
    ASSERT_TRUE(nsStore(otherInKind()).remove(gone));
    g.setRow(g.FixedRows());
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    // Counted from before the first successful delete: each of the two deletes asked its question,
    // and the missing document brought up no message of its own.
    EXPECT_EQ(ui->texts().size(), shown + 2);
    EXPECT_EQ(column(QStringLiteral("id")), QStringList());
}

// The finished-goods receipt's dialog as its field rows lay it out: the
// material found by its code or its name and kept as the code, the production
// date checked and written as a date, ranges of numbers as text and of
// quantities as numbers.
TEST_F(DbNoSourceList, TheQueryDialogChecksItsFieldsByTheirRows)
{
    QueryDialog &q = openList<KF_FrmProductInList>();
    // The cast holds because the dialogs of these lists are NoSourceQuery objects; the page widget
    // is reached only through that type.
    auto *pages = static_cast<NoSourceQuery &>(q).SSTab1;
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("基本条件"));
    EXPECT_EQ(q.Label1[NoSourceQuery::ProduceDate]->text(), QStringLiteral("生产日期:"));

    using F = NoSourceQuery;
    // A field of -1 means that no text is checked afterwards, as in the range cases, where only
    // the verdict counts.
    struct Typed {
        const char *name;
        QVector<std::pair<int, const char *>> typed;
        const char *message; // "" when OK passes
        int field = -1;      // and the text it then shows
        const char *shows = "";
    };
    // M4 is neither sold nor produced, and the finished-goods dialog still finds it. As text "9"
    // comes after "10", so that number range is refused, while 9 to 10 as quantities is in order.
    // A range with one end open passes, and an unknown material stays as typed.
    const Typed cases[] = {
        {"a material by its name becomes its code", {{F::Material, "样品"}}, "", F::Material, "M4"},
        {"a material by its code", {{F::Material, "M2"}}, "", F::Material, "M2"},
        {"no such material", {{F::Material, "M9"}}, "此物料编码不存在!", F::Material, "M9"},
        {"a production date written out", {{F::ProduceDate, "2024-4-1"}}, "", F::ProduceDate, "2024-04-01"},
        {"numbers compare as text", {{F::NumberFrom, "9"}, {F::NumberTo, "10"}}, "查询单据范围应由小到大!"},
        {"quantities as numbers", {{F::QuantityFrom, "9"}, {F::QuantityTo, "10"}}, ""},
        {"an open range", {{F::AmountFrom, "50"}}, ""},
    };
    for (const Typed &k : cases) {
        SCOPED_TRACE(k.name);
        // Values from the case before would take part in the check, so each case starts from empty
        // fields.
        for (int i = 0; i < q.LrText.size(); ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        for (const auto &[field, text] : k.typed) {
            // Typed as an input method commits it, Chinese text too.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(text));
            // Sent straight to the field, so the result does not depend on which widget has the
            // focus.
            QApplication::sendEvent(q.field(field), &key);
        }
        // The boxes of earlier cases stay recorded, so the count before the check marks where this
        // case's message would appear.
        const int shown = int(ui->texts().size());
        if (*k.message)
            ui->answer(ResultOk);
        // The answer has to be ready before this call, since the message box comes up inside it.
        // The check also rewrites the fields, which is why their texts are read only afterwards.
        EXPECT_EQ(q.CheckQueryRanges(), !*k.message);
        if (*k.message) {
            EXPECT_EQ(ui->texts().value(shown), QString::fromUtf8(k.message));
        } else {
            EXPECT_EQ(ui->texts().size(), shown);
        }
        if (k.field >= 0) {
            EXPECT_EQ(q.text(k.field), QString::fromUtf8(k.shows));
        }
    }
}
