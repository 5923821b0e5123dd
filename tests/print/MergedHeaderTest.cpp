#include "print/Canvas.h"
#include "print/MergedHeader.h"
#include "PrintTestSupport.h"

#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

// Two header rows over four 1000-twip columns: "物料" spans both rows of
// column 0, "数量" spans columns 1-2 of row 0 over "入库" and "出库", and
// column 3 has an empty title in row 0 above "备注".
PrintGrid twoLevelHeader()
{
    return makePrintGrid({{QStringLiteral("物料"), QStringLiteral("数量"), QStringLiteral("数量"), QString()},
                          {QStringLiteral("物料"), QStringLiteral("入库"), QStringLiteral("出库"), QStringLiteral("备注")}},
                         0);
}

struct Drawn {
    QVector<TextItem> texts;
    QVector<LineItem> lines;
};

Drawn draw(const PrintGrid &grid, int first, int last, bool noBoxes = false, double rowHeight = 300)
{
    static FakeMeasurer measurer;
    Canvas canvas(measurer);
    canvas.font = FontSpec{QStringLiteral("宋体"), 9, false};
    canvas.startDoc();
    PrintMergedHeader(canvas, grid, first, last, 1.0, rowHeight, 500, 100, 100, noBoxes);
    const PageDocument doc = canvas.takeDocument();
    return {itemsOf<TextItem>(doc.pages[0]), itemsOf<LineItem>(doc.pages[0])};
}

} // namespace

TEST(PrintGrid, MergedRangesOfHeaderCells)
{
    const PrintGrid g = twoLevelHeader();
    EXPECT_EQ(g.mergedRange(0, 0), (MergedRange{0, 0, 1, 0}));
    EXPECT_EQ(g.mergedRange(1, 0), (MergedRange{0, 0, 1, 0}));
    EXPECT_EQ(g.mergedRange(0, 2), (MergedRange{0, 1, 0, 2}));
    EXPECT_EQ(g.mergedRange(1, 2), (MergedRange{1, 2, 1, 2}));
    PrintGrid withData = makePrintGrid({{QStringLiteral("a"), QStringLiteral("a")}}, 1);
    withData.setText(1, 0, QStringLiteral("x"));
    withData.setText(1, 1, QStringLiteral("x"));
    EXPECT_EQ(withData.mergedRange(1, 0), (MergedRange{1, 0, 1, 0})); // data cells never merge
}

TEST(MergedHeader, OneBoxPerMergedCellWithCentredTexts)
{
    const Drawn d = draw(twoLevelHeader(), 0, 3);
    QStringList texts;
    for (const TextItem &t : d.texts)
        texts << t.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("物料"), QStringLiteral("数量"), QStringLiteral("入库"),
                                  QStringLiteral("出库"), QStringLiteral("备注")}));
    // "物料" (360 x 180) centred in a box 1000 wide and two rows (600) high.
    EXPECT_EQ(d.texts[0].box, QRectF(100 + 320, 500 + 210, 360, 180));
    // "数量" centred over columns 1 and 2.
    EXPECT_EQ(d.texts[1].box, QRectF(1100 + 820, 500 + 60, 360, 180));
    // Six boxes of four sides: 物料, 数量, the empty cell, 入库, 出库, 备注.
    EXPECT_EQ(d.lines.size(), 6 * 4);
    EXPECT_TRUE(draw(twoLevelHeader(), 0, 3, true).lines.isEmpty());
    EXPECT_TRUE(draw(twoLevelHeader(), 3, 2).texts.isEmpty());
}

TEST(MergedHeader, RangeStartingInsideAGroupDrawsItsPartOnly)
{
    const Drawn d = draw(twoLevelHeader(), 2, 3);
    ASSERT_FALSE(d.texts.isEmpty());
    EXPECT_EQ(d.texts[0].text, QStringLiteral("数量"));
    EXPECT_EQ(d.texts[0].box.left(), 100 + (1000 - 360) / 2.0);
    // Top side of the clipped group box: one column wide.
    EXPECT_EQ(d.lines[0].from, QPointF(100, 500));
    EXPECT_EQ(d.lines[0].to, QPointF(1100, 500));
}

TEST(MergedHeader, WideTextsWrapWithinTheirBox)
{
    // Ten Chinese characters (1800 wide, 180 each) in a 760-wide box: four a
    // line, three lines, unless the box is lower than three lines.
    PrintGrid g = makePrintGrid({{QStringLiteral("一二三四五六七八九十")}}, 0, 760);
    Drawn d = draw(g, 0, 0, false, 600);
    ASSERT_EQ(d.texts.size(), 1);
    EXPECT_TRUE(d.texts[0].wrap);
    EXPECT_EQ(d.texts[0].box, QRectF(100 + (760 - 720) / 2.0, 500 + (600 - 540) / 2.0, 720, 540));
    d = draw(g, 0, 0, false, 400);
    EXPECT_EQ(d.texts[0].box.height(), 360);
    // A box narrower than one character draws no text.
    PrintGrid narrow = makePrintGrid({{QStringLiteral("一二")}}, 0, 150);
    EXPECT_TRUE(draw(narrow, 0, 0).texts.isEmpty());
}
