#include "templates/DocumentWindowFixture.h"
#include "core/FieldChecks.h"

#include <QLineEdit>

using namespace ly;

namespace {

// The totals strip against the sum of the marked lines counted afresh: each
// summed column, exact in decimals (a blank total is 0).
void expectTotalsOfTheLines(EntryGrid &e, const char *after)
{
    Grid &g = *e.WglrGrid;
    for (const char16_t *code : {u"005", u"009"}) {
        const int col = e.colOf(code);
        Decimal sum;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            if (g.TextMatrix(r, 0) == u"*")
                sum += leadingDecimal(g.TextMatrix(r, col));
        EXPECT_EQ(leadingDecimal(e.HjGrid->TextMatrix(0, col)), sum) << "after " << after;
    }
}

// Typed into the cell's editor and left: the editor stored, the cell checked.
void typed(EntryGrid &e, int row, const char16_t *code, const QString &text)
{
    e.selectQuietly(row, e.colOf(code));
    e.ShowCellEditor();
    e.Ydtext->setText(text);
    ASSERT_TRUE(e.FinishCellEdit());
}

} // namespace

// A passed cell moves the totals by its line's change; whatever else changed
// the grid since (another line written by the program, rows inserted, deleted,
// sorted, the lines replaced as a fill does) has them counted again, so the
// strip always shows the sum of the lines.
TEST_F(DbDocumentWindow, TheTotalsStayTheSumOfTheLinesThroughEveryChange)
{
    addOrder(30, QDate(2024, 4, 15), {}, 12);
    TestBill &w = open(OpenMode::FromList, 30, {});
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    EntryGrid &e = *w.entry;
    Grid &g = *w.WglrGrid;
    e.layout.Settings.DeleteRowAsk_Flag = false;
    expectTotalsOfTheLines(e, "opening");

    typed(e, 1, u"005", QStringLiteral("12.345"));
    expectTotalsOfTheLines(e, "a quantity typed");
    typed(e, 1, u"009", QStringLiteral("0.1"));
    typed(e, 2, u"009", QStringLiteral("0.2"));
    expectTotalsOfTheLines(e, "amounts typed into two lines");
    EXPECT_EQ(e.HjGrid->TextMatrix(0, e.colOf(u"009")), QStringLiteral("0.3"));
    typed(e, 2, u"009", QString());
    typed(e, 1, u"009", QStringLiteral("0"));
    EXPECT_EQ(e.HjGrid->TextMatrix(0, e.colOf(u"009")), QString()); // blank when zero again

    g.setTextMatrix(3, e.colOf(u"005"), QStringLiteral("1000"));
    typed(e, 1, u"005", QStringLiteral("5"));
    expectTotalsOfTheLines(e, "another line written by the program before a typed one");

    e.selectQuietly(2, 1);
    w.runToolbarAction(QStringLiteral("zh"));
    e.setCell(2, u"001", QStringLiteral("M1"));
    typed(e, 2, u"005", QStringLiteral("7.5"));
    expectTotalsOfTheLines(e, "a line inserted and typed");

    e.selectQuietly(4, 1);
    w.runToolbarAction(QStringLiteral("sh"));
    expectTotalsOfTheLines(e, "a line deleted");
    typed(e, 4, u"005", QStringLiteral("-2"));
    expectTotalsOfTheLines(e, "a line typed after a delete");

    g.SortByColumn(e.colOf(u"005"), SortNumericAscending);
    typed(e, 1, u"005", QStringLiteral("3"));
    expectTotalsOfTheLines(e, "the lines sorted, then one typed");

    // The lines replaced as a fill replaces them, each column counted after.
    e.clearRows();
    for (const char *q : {"1.5", "2.25", "4"}) {
        const int row = e.appendLine();
        e.setCell(row, u"001", QStringLiteral("M1"));
        e.setCell(row, u"005", QString::fromLatin1(q));
    }
    e.PadGridRows();
    for (int c = e.beginCol(); c <= e.lastCol(); ++c)
        e.UpdateColumnTotal(c);
    expectTotalsOfTheLines(e, "the lines replaced");
    typed(e, e.rowOfLine(2), u"005", QStringLiteral("0.75"));
    expectTotalsOfTheLines(e, "a line typed after the lines were replaced");
    EXPECT_EQ(e.HjGrid->TextMatrix(0, e.colOf(u"005")), QStringLiteral("6.25"));
}

// A last line emptied of all the operator types goes as it is left, and its
// figures go out of the totals with it, those of a column he does not type
// (a figure the program wrote there) too.
TEST_F(DbDocumentWindow, AnEmptiedLastLineDroppedLeavesTheTotalsAsTheLinesAre)
{
    TestBill &w = open(OpenMode::FromList, 11, {});
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    EntryGrid &e = *w.entry;
    e.layout.col(e.colOf(u"009")).Flags.Edit_Flag = false;
    e.MarkRowEdited(3);
    e.setCell(3, u"001", QStringLiteral("M9"));
    e.setCell(3, u"009", QStringLiteral("7.5"));
    e.UpdateAllTotals();
    ASSERT_EQ(e.lineCount(), 3);
    expectTotalsOfTheLines(e, "a line the program wrote a figure into");

    typed(e, 3, u"001", QString());
    EXPECT_EQ(e.lineCount(), 2);
    expectTotalsOfTheLines(e, "the line emptied and dropped");
    EXPECT_EQ(e.HjGrid->TextMatrix(0, e.colOf(u"009")), QString());
}
