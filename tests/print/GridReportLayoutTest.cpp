/*
 * Checks where layoutGridReport puts a grid on paper: how many rows go in a block, how blocks and
 * column slices become pages, and at which twip positions tables, rules and texts land. The tests
 * change a few switches on settings() and call layout(), which supplies a fake measurer, a fixed
 * printer name and a fixed date, so positions can be worked out by hand. tables() and labels()
 * then pick items out of the resulting pages. The layout writes cleaned texts back into its grid,
 * which is why a second layout is given a fresh one.
 */
#include "print/GridReport.h"
#include "print/PageSettings.h"
#include "PrintTestSupport.h"

#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

// A4 portrait, margins 1000/800/1000/1000, 宋体 16 title and 9 body (the
// defaults). With the fake measurer and a grid in 宋体 9 of 300-twip rows, one
// blank condition line and no footer line a block holds 42 rows: (16838 -
// 1000 - 900 header band - 1000 - 870 footer band - 300 header row) / 300.
PageSettings settings()
{
    PageSettings s;
    s.bbmc = QStringLiteral("物料档案");
    return s;
}

// The single condition line is blank but present; without one the layout prints no page label and
// labels() would find nothing.
GridReportTexts listTexts()
{
    return GridReportTexts{QStringLiteral("物料档案"), {ReportLine{QStringLiteral(" "), 0}}, {}};
}

GridReportLayout layout(PrintGrid &grid, const PageSettings &s, const GridReportTexts &texts = listTexts(),
                        QStringList *progress = nullptr)
{
    static FakeMeasurer measurer;
    return layoutGridReport(grid, s, QStringLiteral("HP"), texts,
                            FooterTexts::make(QStringLiteral("张丽"), QStringLiteral("演示公司"), QDate(2026, 3, 5)),
                            measurer, [progress](const QString &t) {
                                if (progress)
                                    progress->append(t);
                            });
}

QVector<TableItem> tables(const GridReportLayout &l, int page)
{
    return itemsOf<TableItem>(l.document.pages[page]);
}

// Matches by the first character only, so headers and cells in tests that use it must not begin
// with 第. The list follows page order, and a page with several blocks adds one label for each.
QStringList labels(const GridReportLayout &l)
{
    QStringList out;
    for (const Page &p : l.document.pages)
        for (const TextItem &t : itemsOf<TextItem>(p))
            if (t.text.startsWith(QStringLiteral("第")))
                out << t.text;
    return out;
}

const QStringList kHeader{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量")};

} // namespace

TEST(GridReportLayout, RowsPerBlockPagesLabelsAndProgress)
{
    PrintGrid grid = makePrintGrid({kHeader}, 100);
    QStringList progress;
    const GridReportLayout l = layout(grid, settings(), listTexts(), &progress);
    ASSERT_EQ(l.refusal, GridReportLayout::Refusal::None);
    // 16838 - 1000 - 900 - 1000 - 870 - 300 leaves 12768 twips; divided by 300 that is 42.56, and
    // only whole rows count.
    EXPECT_EQ(l.rowsPerBlock, 42);
    ASSERT_EQ(l.document.pageCount(), 3);
    // The table item holds data rows only; header cells are laid out as separate text items. 100
    // rows split into 42 + 42 + 16.
    EXPECT_EQ(tables(l, 0).first().rows.size(), 42);
    EXPECT_EQ(tables(l, 2).first().rows.size(), 16);
    // Row 0 is the header, so data starts at r1 and the third block at 2 x 42 + 1 = 85.
    EXPECT_EQ(tables(l, 2).first().rows.first().first(), QStringLiteral("r85c0"));
    EXPECT_EQ(labels(l), (QStringList{QStringLiteral("第1页  "), QStringLiteral("第2页  "), QStringLiteral("第3页  ")}));
    EXPECT_EQ(progress, (QStringList{QStringLiteral("正在输出打印信息...第1页"), QStringLiteral("正在输出打印信息...第2页"),
                                     QStringLiteral("正在输出打印信息...第3页"), QString()}));
    EXPECT_EQ(l.caption, QStringLiteral("报表预览_物料档案"));
    EXPECT_EQ(l.status.printer, QStringLiteral("打印机:HP"));
    EXPECT_EQ(l.status.paper, QStringLiteral("纸张大小:A4 210 x 297 毫米"));
    EXPECT_EQ(l.status.orientation, QStringLiteral("输出方向:纵向"));
}

TEST(GridReportLayout, RowsPerPageSwitchAndContinuousBlocks)
{
    PrintGrid grid = makePrintGrid({kHeader}, 25);
    PageSettings s = settings();
    // With this switch on, zdmybbhs replaces the computed 42 rows: 25 rows become blocks of 10, 10
    // and 5.
    s.sfzdbbhs = true;
    s.zdmybbhs = 10;
    GridReportLayout l = layout(grid, s);
    EXPECT_EQ(l.rowsPerBlock, 10);
    EXPECT_EQ(l.document.pageCount(), 3); // one block per sheet

    s.sflxdy = true;
    PrintGrid again = makePrintGrid({kHeader}, 25);
    l = layout(again, s);
    // Each block takes 900 + 300 + 3000 + 150 + 180 + 360 (with the gap) = 4890 twips:
    // three blocks fit on a sheet, each with its own title and the same label.
    ASSERT_EQ(l.document.pageCount(), 1);
    // 3 x 4890 = 14670 twips, just inside the 14838 between the top and bottom margins, so a
    // fourth block would not fit.
    const QVector<TableItem> t = tables(l, 0);
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].rows.size(), 10);
    EXPECT_EQ(t[2].rows.size(), 5);
    EXPECT_EQ(labels(l), QStringList(3, QStringLiteral("第1页  ")));
    EXPECT_DOUBLE_EQ(t[1].origin.y() - t[0].origin.y(), 4890);
}

TEST(GridReportLayout, PaperTooShortIsRefused)
{
    PrintGrid grid = makePrintGrid({kHeader}, 5);
    PageSettings s = settings();
    s.setup.paper.code = 256;
    // customSize applies with code 256. Margins, bands and header row need 1000 + 900 + 1000 + 870
    // + 300 = 4070 twips, more than the 4000 available, so not one data row fits.
    s.setup.paper.customSize = QSizeF(11906, 4000);
    const GridReportLayout l = layout(grid, s);
    EXPECT_EQ(l.refusal, GridReportLayout::Refusal::PaperTooShort);
    EXPECT_EQ(l.message, QStringLiteral("纸张高度不足以输出一行有效数据行,请重新设置!"));
    EXPECT_EQ(l.status.paper, QStringLiteral("纸张大小:4000 x 11906"));
}

TEST(GridReportLayout, ColumnSlicesRepeatFixedColumnsAndCarrySliceLabels)
{
    QStringList header;
    for (int c = 0; c < 10; ++c)
        header << QStringLiteral("列%1").arg(c);
    // 2000-twip columns print 1998 wide; 10106 twips are available: 5 a slice.
    PrintGrid grid = makePrintGrid({header}, 50, 2000);
    GridReportLayout l = layout(grid, settings());
    // 50 rows make two blocks (42 and 8) and 10 columns make two slices, hence four sheets. The
    // slices of one block come before the next block, as the labels show.
    ASSERT_EQ(l.document.pageCount(), 4);
    EXPECT_EQ(labels(l), (QStringList{QStringLiteral("第1-1页  "), QStringLiteral("第1-2页  "),
                                      QStringLiteral("第2-1页  "), QStringLiteral("第2-2页  ")}));
    // Each sheet carries the number it is stamped with, for the preview to tell it by.
    QStringList numbers;
    for (const Page &p : l.document.pages)
        numbers << p.number;
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("1-1"), QStringLiteral("1-2"), QStringLiteral("2-1"),
                                    QStringLiteral("2-2")}));
    // The same rows slice after slice.
    EXPECT_EQ(tables(l, 1).first().rows.first().first(), QStringLiteral("r1c5"));
    EXPECT_EQ(tables(l, 2).first().rows.first().first(), QStringLiteral("r43c0"));

    PageSettings s = settings();
    s.sfgdsc = true;
    s.gdsczzl = 1; // columns 0 and 1 stand before every slice; 3 more fit
    PrintGrid fixed = makePrintGrid({header}, 10, 2000);
    l = layout(fixed, s);
    // The eight remaining columns go out as 3 + 3 + 2, so the last sheet has 2 + 2 = 4 columns.
    ASSERT_EQ(l.document.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const TableItem t = tables(l, p).first();
        EXPECT_EQ(t.rows.first().mid(0, 2), (QStringList{QStringLiteral("r1c0"), QStringLiteral("r1c1")})) << p;
        ASSERT_TRUE(findText(l.document.pages[p], QStringLiteral("列0"))) << p;
    }
    EXPECT_EQ(tables(l, 1).first().rows.first().mid(2), (QStringList{QStringLiteral("r1c5"), QStringLiteral("r1c6"), QStringLiteral("r1c7")}));
    EXPECT_EQ(tables(l, 2).first().columns.size(), 4);
}

TEST(GridReportLayout, ColumnWiderThanPaperPrintsAloneCutToThePaper)
{
    PrintGrid grid = makePrintGrid({kHeader}, 3, 1000);
    // Wider than the 10106 twips available, so column 1 gets a slice of its own, which ends the
    // slice of column 0 and pushes column 2 to a third sheet.
    grid.column(1).width = 30000;
    const GridReportLayout l = layout(grid, settings());
    ASSERT_EQ(l.refusal, GridReportLayout::Refusal::None);
    ASSERT_EQ(l.document.pageCount(), 3);
    const TableItem wide = tables(l, 1).first();
    ASSERT_EQ(wide.columns.size(), 1);
    EXPECT_NEAR(wide.columns.first().width, 11905.5 - 1000 - 800, 1);
    EXPECT_EQ(wide.rows.first(), QStringList{QStringLiteral("r1c1")});
    EXPECT_EQ(tables(l, 2).first().rows.first(), QStringList{QStringLiteral("r1c2")});
    EXPECT_EQ(labels(l).last(), QStringLiteral("第1-3页  "));

    // Repeated fixed columns that leave no room are refused.
    PageSettings s = settings();
    s.sfgdsc = true;
    s.gdsczzl = 1;
    PrintGrid fixedTooWide = makePrintGrid({kHeader}, 3, 1000);
    // Unlike an ordinary column, fixed ones are not cut: 20000 + 1000 twips before every slice
    // leave nothing for the others, and the layout refuses.
    fixedTooWide.column(0).width = 20000;
    EXPECT_EQ(layout(fixedTooWide, s).message, QStringLiteral("纸张宽度太小不能输出报表,请重新设置!"));
}

TEST(GridReportLayout, CentringBindingAndGuideLines)
{
    // binding goes to zdxwz: 0 reserves nothing, 1 a 700-twip strip along the top, 2 one along the
    // left.
    struct Case {
        int binding;
        bool centred;
        double tableX;
        double tableY; // top of the table: band above it + offset
    };
    // Table width 3 x 1000 / 1.001; title band etc. put the table 900 + 300 below the top margin.
    const double w = 3 * 1000 / 1.001;
    const double pageW = 11905.5;
    // Without a strip, centring uses the whole sheet and ignores the unequal side margins:
    // (11905.5 - 2997) / 2 = 4454.25. With a left strip the table is centred between 1700 and the
    // right edge of the sheet: 1700 + (11905.5 - 2997 - 1700) / 2 = 5304.25.
    const Case cases[] = {
        {0, false, 1000, 1000 + 1200},
        {0, true, (pageW - w) / 2, 1000 + 1200},
        {1, false, 1000, 1700 + 1200},
        {2, false, 1700, 1000 + 1200},
        {2, true, 1000 + 700 + (pageW - w - 700 - 1000) / 2, 1000 + 1200},
    };
    for (const Case &c : cases) {
        PrintGrid grid = makePrintGrid({kHeader}, 2);
        PageSettings s = settings();
        s.zdxwz = c.binding;
        s.sfdcybj = c.centred;
        const GridReportLayout l = layout(grid, s);
        const TableItem t = tables(l, 0).first();
        EXPECT_NEAR(t.origin.x(), c.tableX, 0.6) << c.binding << c.centred;
        EXPECT_NEAR(t.origin.y(), c.tableY, 0.01) << c.binding << c.centred;
        const QVector<LineItem> red = [&] {
            QVector<LineItem> out;
            for (const LineItem &li : itemsOf<LineItem>(l.document.pages[0]))
                if (li.color == QColor(255, 0, 0))
                    out << li;
            return out;
        }();
        if (c.binding == 0) {
            EXPECT_TRUE(red.isEmpty());
        } else {
            ASSERT_EQ(red.size(), 1);
            EXPECT_EQ(red[0].style, Qt::DashDotLine);
            EXPECT_EQ(red[0].from, c.binding == 1 ? QPointF(0, 700) : QPointF(700, 0));
        }
    }
}

TEST(GridReportLayout, RulesFillerRowsAndOverprint)
{
    PageSettings s = settings();
    // Asks for a rule below every fifth row, so 12 rows of 300 twips get rules at 5 x 300 = 1500
    // and 10 x 300 = 3000 below the table top.
    s.bbbxjg = 5;
    PrintGrid grid = makePrintGrid({kHeader}, 12);
    GridReportLayout l = layout(grid, s);
    TableItem t = tables(l, 0).first();
    EXPECT_EQ(t.border, TableBorder::BoxColumns);
    QVector<double> ruleYs;
    for (const LineItem &li : itemsOf<LineItem>(l.document.pages[0]))
        if (li.from.y() == li.to.y() && li.from.x() == t.origin.x() && li.from.y() > t.origin.y())
            ruleYs << li.from.y() - t.origin.y();
    EXPECT_EQ(ruleYs, (QVector<double>{1500, 3000}));

    s = settings();
    // Pads the block with blank rows up to the 30 set for it, each with one empty text per column;
    // the seven real rows stay on top.
    s.sfmydy = true;
    s.sfzdbbhs = true;
    s.zdmybbhs = 30;
    PrintGrid seven = makePrintGrid({kHeader}, 7);
    t = tables(layout(seven, s), 0).first();
    ASSERT_EQ(t.rows.size(), 30);
    EXPECT_EQ(t.rows[6].first(), QStringLiteral("r7c0"));
    EXPECT_EQ(t.rows[7], QStringList(3, QString()));

    s = settings();
    // This switch removes the lines and the table border, and wins over the rule interval set
    // next.
    s.sftdfssc = true;
    s.bbbxjg = 2;
    PrintGrid over = makePrintGrid({kHeader}, 12);
    l = layout(over, s);
    EXPECT_TRUE(itemsOf<LineItem>(l.document.pages[0]).isEmpty());
    EXPECT_EQ(tables(l, 0).first().border, TableBorder::None);
}

TEST(GridReportLayout, EmptyReportAndEmptyTable)
{
    // Without data rows the layout still gives one page, but an empty one; the switches set below
    // bring the title and a table padded to the full 42 blank rows.
    PrintGrid none = makePrintGrid({kHeader}, 0);
    GridReportLayout l = layout(none, settings());
    ASSERT_EQ(l.document.pageCount(), 1);
    EXPECT_TRUE(l.document.pages[0].items.isEmpty());

    PageSettings s = settings();
    s.sfsckb = true;
    s.sfmydy = true;
    PrintGrid empty = makePrintGrid({kHeader}, 0);
    l = layout(empty, s);
    ASSERT_EQ(l.document.pageCount(), 1);
    EXPECT_TRUE(findText(l.document.pages[0], QStringLiteral("物料档案")));
    EXPECT_EQ(tables(l, 0).first().rows.size(), 42);
}

TEST(GridReportLayout, CellTextsAreCleanedFormattedAndNarrowColumnsLeftBlank)
{
    PrintGrid grid = makePrintGrid({kHeader}, 1);
    // The semicolon becomes its full-width form and the bar is dropped. The result is also written
    // back into grid, as the last check shows.
    grid.setText(1, 0, QStringLiteral("a;b|c"));
    grid.setText(1, 2, QStringLiteral("1234.5"));
    grid.column(2).format = QStringLiteral("#,##0.00");
    grid.column(2).alignment = 6;
    grid.column(1).width = 150; // below half of "测试" (360 / 2)
    const GridReportLayout l = layout(grid, settings());
    const TableItem t = tables(l, 0).first();
    // Column 1 is 150 wide, below the limit of 180, so its text is left out, but the column keeps
    // its place and the row still has three entries.
    EXPECT_EQ(t.rows.first(), (QStringList{QStringLiteral("a；bc"), QString(), QStringLiteral("1,234.50")}));
    EXPECT_TRUE(t.columns[2].rightAligned);
    EXPECT_EQ(grid.text(1, 0), QStringLiteral("a；bc"));
}

TEST(GridReportLayout, ConditionAndFooterLinesByKindAndFixedFooter)
{
    PrintGrid grid = makePrintGrid({kHeader}, 2, 2000);
    // The number after each text places the line: 0 left, 1 centred, 2 right. The footer line with
    // 7 is not printed.
    GridReportTexts texts{QStringLiteral("销售明细表"),
                          {{QStringLiteral("  日期:2026"), 0}, {QStringLiteral("客户:甲"), 1}, {QStringLiteral("部门"), 2}},
                          {{QStringLiteral("合计"), 2}, {QStringLiteral("x"), 7}}};
    const GridReportLayout l = layout(grid, settings(), texts);
    const Page &p = l.document.pages[0];
    const TableItem t = tables(l, 0).first();
    const double left = t.origin.x();
    const double right = left + t.width();
    ASSERT_TRUE(findText(p, QStringLiteral("  日期:2026")));
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("  日期:2026"))->box.left(), left);
    // The centred line starts where the widest line (kind 0, 990 wide) would be centred.
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("客户:甲"))->box.left(), left + t.width() / 2 - 990.0 / 2);
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("部门"))->box.right(), right);
    const TextItem *label = findText(p, QStringLiteral("第1页  "));
    ASSERT_TRUE(label);
    EXPECT_DOUBLE_EQ(label->box.right(), right);
    // The page label shares the line of the last condition text instead of taking one of its own.
    EXPECT_DOUBLE_EQ(label->box.top(), findText(p, QStringLiteral("部门"))->box.top());
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("合计"))->box.right(), right);
    EXPECT_FALSE(findText(p, QStringLiteral("x")));
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("制表:张丽"))->box.left(), left);
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("打印日期:2026.03.05"))->box.right(), right);
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("【演示公司】"))->box.left(), left);
    EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("【澜岳ERP】"))->box.right(), right);
    EXPECT_GT(findText(p, QStringLiteral("【演示公司】"))->box.top(), findText(p, QStringLiteral("制表:张丽"))->box.top());

    // Without condition lines there is no page label.
    PrintGrid bare = makePrintGrid({kHeader}, 2);
    EXPECT_TRUE(labels(layout(bare, settings(), GridReportTexts{QStringLiteral("t"), {}, {}})).isEmpty());
}
