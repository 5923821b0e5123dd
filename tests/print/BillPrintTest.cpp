/*
 * Tests bill printing first on in-memory data and then from stored layouts. The builders linesOf,
 * gridLayout, fieldLayout and billSettings feed layout(), whose pages are checked for row splits,
 * subtotals and positions. The fixture at the end writes layout rows to the database, reads them
 * back, and prints a Grid into recorded print jobs. Expected positions are sums of the margins and
 * the builders' offsets, so changing a number in a builder shifts expectations in several tests.
 */
#include "widgets/Grid.h"
#include "core/Session.h"
#include "print/BillPrint.h"
#include "PrintTestSupport.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

// Lines of a document: keys "001" (code), "002" (quantity, "#,##0.00"),
// "003" (a Boolean column) and "004" (remark).
class MemoryLines final : public BillLines {
public:
    // Cells stand in key order, "001" first. A row may be shorter than four cells, since text()
    // reads a missing one as empty, but the line number itself must exist.
    QVector<QStringList> rows;
    int count() const override { return int(rows.size()); }
    int column(const QString &key) const override
    {
        // An unknown key gives -1, which text(), isBoolean() and format() all accept: empty text,
        // not Boolean, no format. The test with key "099" depends on this.
        static const QStringList keys{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("004")};
        return int(keys.indexOf(key));
    }
    QString text(int line, int col) const override { return rows[line].value(col); }
    bool isBoolean(int col) const override { return col == 2; }
    QString format(int col) const override { return col == 1 ? QStringLiteral("#,##0.00") : QString(); }
};

MemoryLines linesOf(int n)
{
    MemoryLines l;
    for (int i = 1; i <= n; ++i)
        l.rows.append({QStringLiteral("M%1").arg(i), QString::number(i), i % 2 ? QStringLiteral("True") : QStringLiteral("0"),
                       QStringLiteral("r")});
    return l;
}

// dataRows includes the subtotal row: the default 11 leaves room for ten lines a page when
// subtotals are on.
BillGridLayout gridLayout(int dataRows = 11)
{
    BillGridLayout g;
    g.present = true;
    g.FixRows = 2;
    g.PrintGridTop = 1500;
    g.PrintGridLeft = 200;
    g.FixRowHeight = 300.5; // 2 x 300.5 = 601 below the header top
    g.PrintDataRows = dataRows;
    g.DataRowHeight = 280;
    g.BillTitleLeft = 3000;
    g.BillTitleTop = 100;
    g.BillTitlePrint = QStringLiteral("销售订单");
    // Both titles are passed alike for every column, which makes each header title span the two
    // header rows. Alignment 6 is the one expected to come out right-aligned.
    auto col = [](const char *t1, const char *t2, const char *key, bool sum, int align = 0) {
        BillGridLayout::Column c;
        c.ColTitle1 = QString::fromUtf8(t1);
        c.ColTitle2 = QString::fromUtf8(t2);
        c.ColIndex = QString::fromLatin1(key);
        c.ColSum_flag = sum;
        c.ColAlignment = align;
        c.PrintColWidth = 1200;
        return c;
    };
    g.columns = {col("物料", "物料", "001", false), col("数量", "数量", "002", true, 6), col("标志", "标志", "003", false),
                 col("备注", "备注", "004", false)};
    return g;
}

// In each entry the third value is the label's left offset and the last one the value's. Field 2
// is switched off, and the spaces around the first name must be gone from the printed label.
QVector<BillFieldLayout> fieldLayout()
{
    return {BillFieldLayout{1, true, 0, 800, QStringLiteral(" 客户 "), 900},
            BillFieldLayout{2, false, 4000, 800, QStringLiteral("部门"), 5000},
            BillFieldLayout{3, true, 4000, 1100, QStringLiteral("日期"), 5000}};
}

// The fractions tell rounding from truncation: 1000.4 must become 1000 and 799.6 must become 800.
PageSettings billSettings()
{
    PageSettings s;
    s.bbmc = QStringLiteral("销售订单");
    s.setup.marginLeft = 1000.4;
    s.setup.marginTop = 799.6;
    return s;
}

// Header values are keyed by field index. Number 2 is supplied although its field is not printed,
// so a test can see that the value stays out too.
BillLayoutResult layout(const BillLines &lines, const BillGridLayout &g = gridLayout(), bool subtotals = true)
{
    static FakeMeasurer measurer;
    return layoutBill(lines, {{1, QStringLiteral("深圳电子")}, {2, QStringLiteral("销售部")}, {3, QStringLiteral("2026-03-05")}},
                      g, fieldLayout(), billSettings(), subtotals, QStringLiteral("HP"), measurer);
}

// A page without a table gives an empty TableItem, so a check of its row count fails cleanly
// instead of reading past the end. The page itself must exist; check pageCount first.
TableItem tableOf(const BillLayoutResult &r, int page)
{
    const QVector<TableItem> t = itemsOf<TableItem>(r.document.pages[page]);
    return t.isEmpty() ? TableItem() : t.first();
}

} // namespace

TEST(BillLayout, PagesOfLinesEachTableEndingInItsSubtotal)
{
    const BillLayoutResult r = layout(linesOf(23));
    ASSERT_TRUE(r.refusal.isEmpty());
    ASSERT_EQ(r.document.pageCount(), 3);
    // Each subtotal covers its own page and does not carry over: 11 to 20 add up to 155, and 21 +
    // 22 + 23 to 66.
    const QStringList subtotals{QStringLiteral("55.00"), QStringLiteral("155.00"), QStringLiteral("66.00")};
    const int filled[] = {10, 10, 3};
    for (int p = 0; p < 3; ++p) {
        const TableItem t = tableOf(r, p);
        ASSERT_EQ(t.rows.size(), 11) << p;
        EXPECT_EQ(t.rows[0][0], QStringLiteral("M%1").arg(p * 10 + 1));
        EXPECT_EQ(t.rows[filled[p] - 1][0], QStringLiteral("M%1").arg(p * 10 + filled[p]));
        if (filled[p] < 10) {
            EXPECT_EQ(t.rows[filled[p]], QStringList(4, QStringLiteral(" ")));
        }
        EXPECT_EQ(t.rows[10], (QStringList{QStringLiteral("小计:"), subtotals[p], QStringLiteral(" "), QStringLiteral(" ")})) << p;
        EXPECT_EQ(t.rowHeights, QVector<double>(11, 280));
        // Every page repeats the title and the printed header fields.
        EXPECT_TRUE(findText(r.document.pages[p], QStringLiteral("销售订单")));
        EXPECT_TRUE(findText(r.document.pages[p], QStringLiteral("客户:")));
    }
    const TableItem first = tableOf(r, 0);
    EXPECT_EQ(first.rows[0], (QStringList{QStringLiteral("M1"), QStringLiteral("1.00"), QStringLiteral("√"), QStringLiteral("r")}));
    EXPECT_EQ(first.rows[1][2], QStringLiteral(" "));
    EXPECT_TRUE(first.columns[1].rightAligned);
    EXPECT_FALSE(first.columns[0].rightAligned);
    // Margins in whole twips; the table under a header of two rows of 300.5.
    EXPECT_EQ(first.origin, QPointF(1000 + 200, 800 + 1500 + 601));
    const Page &p1 = r.document.pages[0];
    EXPECT_EQ(findText(p1, QStringLiteral("销售订单"))->box.topLeft(), QPointF(1000 + 3000, 800 + 100));
    EXPECT_EQ(findText(p1, QStringLiteral("客户:"))->box.topLeft(), QPointF(1000, 800 + 800));
    // The value starts 100 to the right of its own offset of 900. layoutBillFields adds no such
    // gap, as its test below shows.
    EXPECT_EQ(findText(p1, QStringLiteral("深圳电子"))->box.topLeft(), QPointF(1000 + 900 + 100, 800 + 800));
    EXPECT_FALSE(findText(p1, QStringLiteral("部门:")));
    EXPECT_FALSE(findText(p1, QStringLiteral("销售部")));
    // Header titles spanning both header rows: one box each.
    ASSERT_TRUE(findText(p1, QStringLiteral("数量")));
    // The title is centred over the full header height of 601, not over one row of 300.5: (601 -
    // 180) / 2 = 210.5 below the header top.
    EXPECT_EQ(findText(p1, QStringLiteral("数量"))->box.top(), 800 + 1500 + (601 - 180) / 2.0);
    EXPECT_EQ(r.status.paper, QStringLiteral("纸张大小:A4 210 x 297 毫米"));
}

TEST(BillLayout, PageCountsAtTheEdges)
{
    struct Case {
        int lines;
        int pages;
    };
    // Ten lines fill a page exactly and must not start an empty second one; the eleventh does. No
    // lines at all still make one page.
    for (const Case c : {Case{0, 1}, Case{10, 1}, Case{11, 2}, Case{20, 2}, Case{21, 3}}) {
        const BillLayoutResult r = layout(linesOf(c.lines));
        EXPECT_EQ(r.document.pageCount(), c.pages) << c.lines;
    }
    // A bill without lines: empty rows and the subtotal row with no subtotal yet.
    const TableItem empty = tableOf(layout(linesOf(0)), 0);
    ASSERT_EQ(empty.rows.size(), 11);
    // The summed cell is empty here, unlike the single space in cells that are not summed and the
    // "0" of a column whose lines hold no numbers.
    EXPECT_EQ(empty.rows[10], (QStringList{QStringLiteral("小计:"), QString(), QStringLiteral(" "), QStringLiteral(" ")}));
    // Without subtotals the table holds PrintDataRows - 1 rows.
    EXPECT_EQ(tableOf(layout(linesOf(3), gridLayout(), false), 0).rows.size(), 10);
}

TEST(BillLayout, LayoutsWithoutRoomForLinesAndOddCells)
{
    // The subtotal would take the single data row and leave no room for lines, so the layout is
    // refused with a message.
    EXPECT_EQ(layout(linesOf(3), gridLayout(1)).refusal, billOneRowLayoutMessage());

    // Zero data rows are no refusal: thirty lines still give one page, with the title but without
    // a table.
    const BillLayoutResult none = layout(linesOf(30), gridLayout(0));
    ASSERT_EQ(none.document.pageCount(), 1);
    EXPECT_TRUE(itemsOf<TableItem>(none.document.pages[0]).isEmpty());
    EXPECT_TRUE(findText(none.document.pages[0], QStringLiteral("销售订单")));

    // A key the grid lacks prints blank; texts holding "|" and ";" print whole;
    // a summed column without numbers sums to 0.
    BillGridLayout g = gridLayout();
    g.columns[2].ColIndex = QStringLiteral("099");
    // The remark column has no number format, so its sum prints as "0" and not as "0.00".
    g.columns[3].ColSum_flag = true;
    MemoryLines lines = linesOf(2);
    lines.rows[0][3] = QStringLiteral("a|b;c");
    // The thousands separator and the unit must not disturb the sum: 1 + 1234.5 prints as
    // "1,235.50".
    lines.rows[1][1] = QStringLiteral("1,234.5 kg");
    const TableItem t = tableOf(layout(lines, g), 0);
    EXPECT_EQ(t.rows[0], (QStringList{QStringLiteral("M1"), QStringLiteral("1.00"), QStringLiteral(" "), QStringLiteral("a|b;c")}));
    EXPECT_EQ(t.rows[10], (QStringList{QStringLiteral("小计:"), QStringLiteral("1,235.50"), QStringLiteral(" "), QStringLiteral("0")}));
}

TEST(BillLayout, SingleRecordDocumentTitleCentredOnThePaper)
{
    static FakeMeasurer measurer;
    PageSettings s = billSettings();
    for (const bool landscape : {false, true}) {
        s.setup.paper.landscape = landscape;
        const BillLayoutResult r = layoutBillFields(QStringLiteral("收款单"), 2000, {{1, QStringLiteral("深圳电子")}},
                                                    fieldLayout(), s, QStringLiteral("HP"), measurer);
        ASSERT_EQ(r.document.pageCount(), 1);
        const Page &p = r.document.pages[0];
        const double pageWidth = landscape ? 16837.8 : 11905.5;
        EXPECT_NEAR(findText(p, QStringLiteral("收款单"))->box.left(), pageWidth / 2 - 1000, 0.5);
        EXPECT_EQ(findText(p, QStringLiteral("收款单"))->box.top(), 800);
        EXPECT_EQ(findText(p, QStringLiteral("深圳电子"))->box.left(), 1000 + 900);
        EXPECT_EQ(r.status.orientation, landscape ? QStringLiteral("输出方向:横向") : QStringLiteral("输出方向:纵向"));
    }
}

namespace {

// Stores one grid layout and one header field layout, both under the code "default", for the tests
// below to read back.
class DbBillPrint : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        Connection &c = owner(); // print layouts are installation data
        // YnPrint works in opposite ways in the two tables: here 0 prints the column and 1 hides
        // it, while in xt_billtextprint 1 prints the field. Settings of the whole grid, such as
        // PrintDataRows and the title, are repeated on every column's row.
        auto layoutRow = [&](int colId, int yn, const char *t1, const char *key, int sum) {
            c.insertRow(QStringLiteral("xt_billgridprint"),
                        {{QStringLiteral("Grid_Code"), QStringLiteral("T_Grid")}, {QStringLiteral("PrintGridCode"), QStringLiteral("default")},
                         {QStringLiteral("ColId"), colId}, {QStringLiteral("FixRows"), 1}, {QStringLiteral("PrintGridTop"), 1200},
                         {QStringLiteral("PrintDataRows"), 6}, {QStringLiteral("DataRowHeight"), 300},
                         {QStringLiteral("BillTitlePrint"), QStringLiteral(" 测试单 ")}, {QStringLiteral("YnPrint"), yn},
                         {QStringLiteral("ColTitle1"), QString::fromUtf8(t1)}, {QStringLiteral("ColIndex"), QString::fromLatin1(key)},
                         {QStringLiteral("ColSum_flag"), sum}, {QStringLiteral("PrintColWidth"), 1500}});
        };
        // The row with ColId 0 is not hidden, yet it must not appear among the columns read.
        layoutRow(0, 0, "", "", 0);
        layoutRow(1, 0, "物料", "001", 0);
        layoutRow(2, 1, "隐藏", "002", 0);
        layoutRow(3, 0, "数量", "003", 1);
        // The label offset is stored as text with a unit, "250twips", and must be read as the
        // number 250.
        c.insertRow(QStringLiteral("xt_billtextprint"),
                    {{QStringLiteral("Text_Group_Code"), QStringLiteral("T_Text")}, {QStringLiteral("PrintTextCode"), QStringLiteral("default")},
                     {QStringLiteral("Text_Index"), 1}, {QStringLiteral("YnPrint"), 1}, {QStringLiteral("printLabelLeft"), QStringLiteral("250twips")},
                     {QStringLiteral("PrintTop"), 600}, {QStringLiteral("Text_Name"), QStringLiteral("单号")}, {QStringLiteral("PrintLeft"), 1500}});
    }
};

} // namespace

TEST_F(DbBillPrint, LayoutsReadThroughTheViews)
{
    // The layout code is passed with spaces around it and must still match the stored "default";
    // the title likewise comes back trimmed.
    const BillGridLayout g = readBillGridLayout(conn(), QStringLiteral("T_Grid"), QStringLiteral(" default "));
    EXPECT_TRUE(g.present);
    EXPECT_EQ(g.PrintDataRows, 6);
    EXPECT_EQ(g.BillTitlePrint, QStringLiteral("测试单"));
    // Of the four stored rows, those with ColId 1 and 3 remain, so columns[1] is the quantity with
    // key "003".
    ASSERT_EQ(g.columns.size(), 2);
    EXPECT_EQ(g.columns[1].ColIndex, QStringLiteral("003"));
    EXPECT_TRUE(g.columns[1].ColSum_flag);
    // A code without rows gives a layout with present false.
    EXPECT_FALSE(readBillGridLayout(conn(), QStringLiteral("T_Grid"), QStringLiteral("plan")).present);
    const QVector<BillFieldLayout> f = readBillFieldLayout(conn(), QStringLiteral("T_Text"), QStringLiteral("default"));
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].printLabelLeft, 250);
    EXPECT_TRUE(f[0].YnPrint);
}

TEST_F(DbBillPrint, PrintAtOnceFromTheEntryGrid)
{
    // Created before PrintBill runs, so that the job and its pages end up here for the checks.
    RecordingPrinters printers;
    Grid grid;
    grid.setCols(4);
    grid.setFixedRows(1);
    grid.setRows(9);
    // Column 0 has no key, as it holds the line mark. Key "002" exists in the grid, but its layout
    // column is hidden, so each printed row has two cells.
    const QStringList keys{QString(), QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")};
    for (int c = 0; c < 4; ++c)
        grid.setColKey(c, keys[c]);
    for (int r = 1; r <= 7; ++r) {
        grid.setTextMatrix(r, 0, QStringLiteral("*"));
        grid.setTextMatrix(r, 1, QStringLiteral("M%1").arg(r));
        grid.setTextMatrix(r, 3, QString::number(r));
    }
    grid.setTextMatrix(8, 0, QStringLiteral("*")); // after an unmarked row: not a line
    // Clearing this mark ends the lines at row 5, although row 7 is still marked from the loop.
    grid.setTextMatrix(6, 0, QString());
    BillPrintRequest request;
    request.gridCode = QStringLiteral("T_Grid");
    request.textGroupCode = QStringLiteral("T_Text");
    request.reportCode = QStringLiteral("Xs_O_OrderList");
    request.printNow = true;
    request.title = QStringLiteral("窗口标题"); // only for a layout without a title of its own
    PrintBill(grid, {{1, QStringLiteral("XS0001")}}, request);
    ASSERT_EQ(printers.jobs.size(), 1);
    EXPECT_EQ(printers.jobs[0], (RecordingPrinters::Job{QStringLiteral("HP LaserJet"), 1, 1, 1, 1}));
    const PageDocument &doc = printers.documents[0];
    const TableItem t = itemsOf<TableItem>(doc.pages[0]).first();
    // The five lines and the subtotal fill the six data rows exactly, with no padding between
    // them.
    ASSERT_EQ(t.rows.size(), 6);
    EXPECT_EQ(t.rows[4], (QStringList{QStringLiteral("M5"), QStringLiteral("5")}));
    // The sum is 1 + 2 + 3 + 4 + 5; counting the marked rows 7 and 8 or the cleared row 6 would
    // change the lines or the total. No number format is set on the grid, so it prints without
    // decimals.
    EXPECT_EQ(t.rows[5], (QStringList{QStringLiteral("小计:"), QStringLiteral("15")}));
    EXPECT_TRUE(findText(doc.pages[0], QStringLiteral("XS0001")));
    EXPECT_TRUE(findText(doc.pages[0], QStringLiteral("测试单")));
    EXPECT_FALSE(findText(doc.pages[0], QStringLiteral("窗口标题")));
}
