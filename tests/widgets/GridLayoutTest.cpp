/*
 * Checks that a grid on screen, its GridLayout records and the rows of table Xt_Grid stay in step
 * while a layout is loaded, dragged, saved, restored or has columns hidden. The first tests work
 * on layouts built in memory; the DbGridLayout tests insert rows under codes such as T_Grid, load
 * them with LoadGridFormat, act on the grid as an operator would, and then read the table back.
 * Column records are identified by the key in ColIndex, because a drag changes a column's position
 * but not its key. Messages and dialogs go to a ScriptedResponder, whose answers have to be queued
 * before the call that needs them.
 */
#include "widgets/GridColumnDialog.h"
#include "widgets/GridLayout.h"
#include "widgets/GridFormatToolbar.h"
#include "core/Session.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include "widgets/Twips.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Drags the title of grid column `from` onto column `to`, as the operator does.
void dragTitle(Grid &g, int from, int to)
{
    // Showing comes first because Qt delivers a widget's pending resize and layout events when it
    // is shown, and the mouse positions below depend on the grid's geometry.
    g.show();
    // CellLeftOf counts in twips, and 15 twips make one pixel at 96 dpi, so a column starting at
    // 2100 is pressed at x = 146. The extra 6 pixels keep the pointer inside the title, off the
    // column's edge.
    const QPoint a(g.CellLeftOf(0, from) / 15 + 6, 4), b(g.CellLeftOf(0, to) / 15 + 6, 4);
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, a);
    // A move changes no button, hence NoButton, but it must report the left button as held down to
    // count as part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), g.viewport()->mapToGlobal(QPointF(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, b);
}

// Builds a layout whose other fields are derived from the key's place in the list, so a test can
// tell whether a whole record moved or just its key. The third key gets Text_Data_Type 3 and
// Edit_Flag true, the fourth gets 4 and false. Columns before beginCol keep default records with
// an empty key.
GridLayout layoutOfKeys(const QStringList &keys, int beginCol)
{
    GridLayout l;
    l.Settings.BeginCol = beginCol;
    l.Columns.resize(beginCol + keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        GridColumn &c = l.Columns[beginCol + i];
        c.Texts.ColIndex = keys.at(i);
        c.Specs.Text_Data_Type = i + 1;
        c.Flags.Edit_Flag = i % 2 == 0;
    }
    return l;
}

// Returns one entry per column, those before BeginCol included, so expected lists for BeginCol 2
// start with two empty strings.
QStringList keysOf(const GridLayout &l)
{
    QStringList out;
    for (const GridColumn &c : l.Columns)
        out << c.Texts.ColIndex;
    return out;
}

} // namespace

// MoveGridColInfo takes its target by reference and corrects it: dropping column 4 on 0 with
// BeginCol 2 moves the record to 2 and hands 2 back. A move onto itself succeeds and changes
// nothing.
TEST(GridLayoutMove, ADraggedColumnTakesItsWholeRecordAlong)
{
    struct Case {
        int from, to;
        // The value the call leaves in `to`; it differs from the requested target when that lies
        // before BeginCol.
        int toAfter;
        QStringList keys;
    };
    // Columns 0 and 1 lie before BeginCol 2; keys 001..004 in columns 2..5.
    const Case cases[] = {
        {5, 3, 3, {"", "", "001", "004", "002", "003"}}, // 3 and 4 shift right
        {3, 5, 5, {"", "", "001", "003", "004", "002"}}, // 4 and 5 shift left
        {4, 0, 2, {"", "", "003", "001", "002", "004"}}, // never in front of BeginCol
        {4, 4, 4, {"", "", "001", "002", "003", "004"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ">" << c.to);
        GridLayout l = layoutOfKeys({"001", "002", "003", "004"}, 2);
        // Copied into plain variables because the cases are const and the call may write to its
        // arguments.
        int from = c.from, to = c.to;
        EXPECT_TRUE(MoveGridColInfo(from, to, l));
        EXPECT_EQ(to, c.toAfter);
        EXPECT_EQ(keysOf(l), c.keys);
        // flags and numbers travel with the key
        for (const GridColumn &col : l.Columns)
            if (!col.Texts.ColIndex.isEmpty()) {
                // Recovers the index layoutOfKeys used: "004" gives 3, so the record must carry
                // Text_Data_Type 4 and Edit_Flag false wherever it now stands.
                const int i = col.Texts.ColIndex.toInt() - 1;
                EXPECT_EQ(col.Specs.Text_Data_Type, i + 1);
                EXPECT_EQ(col.Flags.Edit_Flag, i % 2 == 0);
            }
    }
    // With two columns, target 7 lies past the end. The move is refused as a whole, not cut back
    // to the last column as a target before BeginCol would be.
    GridLayout l = layoutOfKeys({"001", "002"}, 0);
    int from = 1, to = 7;
    EXPECT_FALSE(MoveGridColInfo(from, to, l));
    EXPECT_EQ(keysOf(l), (QStringList{"001", "002"}));
}

// FindGridCol returns an optional because 0 is a valid column, while ColOf reports a missing key
// as -1. Just the stored key is trimmed, so a caller has to pass a key without blanks, and "1"
// does not match "001".
TEST(GridLayoutMove, FindGridColTellsNotFoundFromColumnZero)
{
    GridLayout l = layoutOfKeys({"001", "002", "001"}, 0);
    l.Columns[1].Texts.ColIndex = QStringLiteral("002 ");
    EXPECT_EQ(l.FindGridCol(u"001"), 0);
    EXPECT_EQ(FindGridCol(u"001", l, 2), 0); // the lower of two wins
    EXPECT_EQ(l.FindGridCol(u"002"), 1);      // stored keys compare trimmed
    EXPECT_EQ(l.FindGridCol(u"002 "), std::nullopt); // the key itself is not
    EXPECT_EQ(l.FindGridCol(u"1"), std::nullopt);
    EXPECT_EQ(l.FindGridCol(u"002", 0), std::nullopt); // beyond the last column searched
    EXPECT_EQ(l.ColOf(u"009"), -1);
    const GridLayout &readOnly = l;
    // The const col() answers an index out of range with an empty record, whereas the non-const
    // one throws, as there is no record a caller could write to.
    EXPECT_TRUE(readOnly.col(99).Texts.ColIndex.isEmpty());
    EXPECT_THROW(l.col(99), std::out_of_range);
}

// Drags titles with real mouse events and checks that the layout's records end up in the same
// order as the grid's columns.
TEST(GridLayoutMove, TheLayoutFollowsTheOperatorsDrags)
{
    Grid g;
    g.setCols(5);
    g.setFixedCols(0);
    g.setRows(2);
    g.setFixedRows(1);
    g.setExplorerBar(ExplorerMove);
    g.resize(700, 200);
    GridLayout l = layoutOfKeys({"001", "002", "003"}, 2);
    for (int c = 0; c < 5; ++c)
        g.setTextMatrix(0, c, l.col(c).Texts.ColIndex);
    FollowGridColumnMoves(g, l);
    FollowGridColumnMoves(g, l); // a second call replaces the first, it does not add to it
    dragTitle(g, 4, 2);
    // Were both FollowGridColumnMoves calls in force, the move from 4 to 2 would run twice on the
    // layout and leave 002, 003, 001 there.
    EXPECT_EQ(keysOf(l), (QStringList{"", "", "003", "001", "002"}));
    EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("003"));
    // A drop in front of BeginCol lands on BeginCol, in the grid and the layout alike.
    dragTitle(g, 4, 0);
    // The drag takes "002" from column 4, where the first drag left it. Target 0 becomes 2, and
    // "003" and "001" each shift one to the right.
    EXPECT_EQ(keysOf(l), (QStringList{"", "", "002", "003", "001"}));
    for (int c = 2; c < 5; ++c)
        EXPECT_EQ(g.TextMatrix(0, c), l.col(c).Texts.ColIndex);
}

// --- on the database ---------------------------------------------------------

class DbGridLayout : public DbSessionTest {
protected:
    // The three decimal counts differ on purpose, so the number of zeros in a column's format
    // shows which setting it came from: "#,##0.000" can only be the quantity's.
    void SetUp() override
    {
        DbSessionTest::SetUp();
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 3;
        session_.params.Int_PriceDecimals = 4;
    }

    void addRow(const QVariantMap &values) { owner().insertRow(QStringLiteral("Xt_Grid"), values); }
    // Xt_Grid holds two kinds of row under one Grid_Code. An empty ColIndex with ColId 0 marks the
    // row that describes the grid itself; the rows with a key describe its columns.
    void addGridRow(const QString &code, QVariantMap values)
    {
        values[QStringLiteral("Grid_Code")] = code;
        values[QStringLiteral("ColIndex")] = QString();
        values[QStringLiteral("ColId")] = 0;
        addRow(values);
    }
    // The key names the column for good, while colId is its place in the order and is rewritten
    // when a layout is saved.
    void addColumn(const QString &code, const QString &key, int colId, QVariantMap values)
    {
        values[QStringLiteral("Grid_Code")] = code;
        values[QStringLiteral("ColIndex")] = key;
        values[QStringLiteral("ColId")] = colId;
        addRow(values);
    }
    // Layout "T_Grid": BeginCol 1, three columns 001..003 of widths 1000, 1100, 1200.
    void addSimpleLayout(const QString &code = QStringLiteral("T_Grid"))
    {
        // The current widths (1000, 1100, 1200) differ from the designed ones (1501, 1502, 1503),
        // so a test can see which of them a grid shows. Edit_Flag is set for "003" alone, which
        // lets a test follow that record through a drag.
        addGridRow(code, {{"BeginCol", 1}, {"FixRows", 1}, {"explorerbar", 3}, {"SelectRow_Flag", 1}});
        for (int i = 1; i <= 3; ++i)
            addColumn(code, QStringLiteral("00%1").arg(i), i,
                      {{"ColTitle1", QStringLiteral("列%1").arg(i)},
                       {"ColWidth", 900 + 100 * i},
                       {"DefaultColWidth", 1500 + i},
                       {"Edit_Flag", i == 3 ? 1 : 0},
                       {"Text_Data_Type", i}});
    }
    // Reads a column row straight from the table, past the grid and layout under test. It returns
    // an empty map unless exactly one row matches, so a lost or doubled row fails the comparison
    // with a full map.
    QVariantMap stored(const QString &code, const QString &key)
    {
        RecordSet rs = conn().query(
            QStringLiteral("SELECT ColId, ColWidth, ColHidden FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = ?"),
            {code, key});
        if (rs.recordCount() != 1)
            return {};
        return {{"ColId", rs.toInt(u"ColId")}, {"ColWidth", rs.toInt(u"ColWidth")}, {"ColHidden", rs.toInt(u"ColHidden")}};
    }
    QStringList headerOf(const Grid &g)
    {
        QStringList out;
        for (int c = 0; c < g.Cols(); ++c)
            out << g.TextMatrix(0, c);
        return out;
    }
};

// Uses a layout that is already in the database, not one inserted here, through the overload that
// takes no connection or parameters.
TEST_F(DbGridLayout, InstalledLayoutOfTheColumnChoiceDialog)
{
    Grid g;
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("Gy_Wgxsxm"), l));
    EXPECT_TRUE(l.Loaded);
    // LastCol is an index, not a count, hence the one added.
    EXPECT_EQ(g.Cols(), l.LastCol() + 1);
    EXPECT_EQ(g.Rows(), g.FixedRows()); // header rows only
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.SelectionMode(), SelectionByRow);
    for (const char *key : {"001", "002", "003"}) {
        const auto c = l.FindGridCol(QString::fromLatin1(key));
        ASSERT_TRUE(c.has_value()) << key;
        EXPECT_FALSE(g.ColHidden(*c));
        EXPECT_FALSE(g.TextMatrix(0, *c).isEmpty());
        EXPECT_GT(g.ColWidth(*c), 0);
        EXPECT_EQ(g.ColKey(*c), QString::fromLatin1(key));
    }
    EXPECT_EQ(l.FindGridCol(u"001"), 0); // column 0, which is not "not found"
    EXPECT_EQ(l.FindGridCol(u"004"), std::nullopt);
}

// Every installed layout shows each caption of its title rows whole: a
// caption longer than its column (or its merged run of columns) wraps, and
// its row is tall enough for the lines it wraps to.
TEST_F(DbGridLayout, EveryInstalledLayoutsCaptionsShowWhole)
{
    QStringList codes;
    for (RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT Grid_Code FROM Xt_Grid ORDER BY Grid_Code")); !rs.eof();
         rs.moveNext())
        codes << rs.trimmed(u"Grid_Code");
    // Guards against an empty pass: with no codes the loop below would check nothing and still
    // succeed.
    ASSERT_GT(codes.size(), 100);
    // Collects the captions that do not fit instead of stopping at the first, so one run names
    // them all with their layout, row and heights.
    QStringList cut;
    for (const QString &code : codes) {
        Grid g;
        GridLayout l;
        if (!LoadGridFormat(g, code, l))
            continue;
        const QFontMetrics fm(g.font());
        for (int r = 0; r < g.FixedRows(); ++r) {
            // Each row is measured by its own height. A title that spans two rows is therefore
            // checked in both, against a smaller space than its merged cell has.
            const int rowPx = twipsToPixels(g.RowHeight(r), &g);
            for (int c = 0; c < g.Cols();) {
                const QString text = g.ColHidden(c) ? QString() : g.TextMatrix(r, c);
                int width = 0;
                int next = c;
                // Neighbouring visible columns with the same title count as one caption over their
                // summed width; a hidden column ends the run. The test for next == c takes in the
                // first column even if it is hidden or untitled, without which the outer loop
                // would not advance.
                while (next < g.Cols() && (next == c || (!text.isEmpty() && !g.ColHidden(next) && g.TextMatrix(r, next) == text))) {
                    width += g.ColHidden(next) ? 0 : twipsToPixels(g.ColWidth(next), &g);
                    ++next;
                }
                c = next;
                if (text.isEmpty())
                    continue;
                // The cell's inner box, as the grid paints its text.
                const QRect box = fm.boundingRect(QRect(0, 0, std::max(1, width - 5), 10000),
                                                  Qt::AlignCenter | Qt::TextWordWrap, text);
                if (box.height() > rowPx - 2)
                    cut << QStringLiteral("%1 row %2 \"%3\": %4 px in %5").arg(code).arg(r).arg(text).arg(box.height()).arg(rowPx - 2);
            }
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// Loads one layout with most fields filled in and checks where each of them ends up: in the grid's
// properties, in Settings, or in a column's Flags, Specs and Texts.
TEST_F(DbGridLayout, LaysTheGridOutFromItsRows)
{
    const QString code = QStringLiteral("T_Full");
    addGridRow(code, {{"GridType", 1}, {"GridLeft", 150}, {"GridTop", 300}, {"Gridwidth", 6000}, {"GridHeight", 3000},
                      {"BeginCol", 2}, {"FixRows", 2}, {"FixCols", 1}, {"FixRowHeight", 330}, {"DataRowHeight", 270},
                      {"SelectRow_Flag", 0}, {"explorerbar", 2}, {"KeepDataRows", 5}, {"AssistantRows", 3},
                      {"SaveHelpWidth_Flag", 1}, {"DeleteRowAsk_Flag", 0}, {"ShowSumGrid_Flag", 1}});
    // Two columns under one group title, one whose title spans both rows.
    addColumn(code, "001", 1,
              {{"ColTitle1", "数量"}, {"ColTitle2", "订货"}, {"ColTitle3", "ignored"}, {"ColWidth", 1000},
               {"ColFormat", 1}, {"Text_Data_Type", 9}, {"Text_Deci_Length", 6}, {"ColAlignment", 7},
               {"Edit_Flag", 1}, {"Help_Flag", 1}, {"NotAllowEmpty_Type", 2}, {"Help_Type", 0}, {"HelpReturnValue", 1},
               {"Help_Code", " Gy_Material "}, {"EmptyMessage", "数量不能为零!"}, {"FieldsName", "Quantity"}});
    // Shares ColTitle1 with "001", so the two titles merge in header row 0 while row 1 keeps them
    // apart.
    addColumn(code, "002", 2,
              {{"ColTitle1", "数量"}, {"ColTitle2", "发货"}, {"ColWidth", 1100}, {"ColFormat", 0},
               {"Text_Int_Length", 10}, {"Text_Deci_Length", 0}, {"ColSum_Flag", 1}, {"Combo_Flag", 1},
               {"Combo_Code", "单位"}});
    // Equal titles in both rows merge downwards. The column sets no length, so its format has to
    // come out empty and replace the one left on the grid.
    addColumn(code, "003", 3,
              {{"ColTitle1", "审核"}, {"ColTitle2", "审核"}, {"ColWidth", 800}, {"ColHidden", 1}, {"BooleanFlag", 1},
               {"Zero_Empty_Flag", 1}, {"Text_Length", 20}});

    Grid g;
    // Starts with more columns than the layout needs, so loading has to shrink the grid as well as
    // fill it.
    g.setCols(9);
    g.setColFormat(3, QStringLiteral("0.0")); // left over from an earlier layout
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(conn(), session_.params, g, code, l));

    EXPECT_EQ(g.Left(), 150);
    EXPECT_EQ(g.Top(), 300);
    EXPECT_EQ(g.Width(), 6000);
    EXPECT_EQ(g.Height(), 3000);
    // Two columns before BeginCol plus the three keyed ones.
    EXPECT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.RowHeight(0), 330);
    EXPECT_EQ(g.DefaultRowHeight(), 270);
    EXPECT_EQ(g.ExplorerBar(), 2);
    EXPECT_EQ(g.SelectionMode(), SelectionFree);
    EXPECT_EQ(g.FocusRect(), FocusRectHeavy);
    EXPECT_EQ(g.MergeCells(), MergeFixedOnly);
    EXPECT_EQ(g.AllowUserResizing(), ResizeBoth);
    EXPECT_TRUE(g.WordWrap());

    // Columns before BeginCol: hidden, untitled, no width, no key.
    for (int c : {0, 1}) {
        EXPECT_TRUE(g.ColHidden(c));
        EXPECT_EQ(g.ColWidth(c), 0);
        EXPECT_EQ(g.TextMatrix(0, c), QString());
        EXPECT_TRUE(l.col(c).Texts.ColIndex.isEmpty());
    }
    EXPECT_EQ(headerOf(g), (QStringList{"", "", "数量", "数量", "审核"}));
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("订货"));
    EXPECT_EQ(g.ColWidth(3), 1100);
    EXPECT_EQ(g.ColAlignment(2), 7);
    EXPECT_EQ(g.FixedAlignment(2), AlignCenterCenter);
    EXPECT_FALSE(g.ColHidden(3));
    EXPECT_TRUE(g.ColHidden(4));
    EXPECT_EQ(g.ColDataType(4), GridDataBoolean);
    EXPECT_EQ(g.ColFormat(2), QStringLiteral("#,##0.000")); // quantity decimals, whatever Text_Deci_Length says
    EXPECT_EQ(g.ColFormat(3), QStringLiteral("##0."));
    EXPECT_EQ(g.ColFormat(4), QString()); // the old format is gone
    // Ranges read top row, left column, bottom row, right column: the first covers columns 2 and 3
    // of row 0, the last covers rows 0 and 1 of column 4, merged although that column is hidden.
    EXPECT_EQ(g.GetMergedRange(0, 2), (GridRange{0, 2, 0, 3}));
    EXPECT_EQ(g.GetMergedRange(1, 2), (GridRange{1, 2, 1, 2}));
    EXPECT_EQ(g.GetMergedRange(0, 4), (GridRange{0, 4, 1, 4}));

    const GridSettings &s = l.Settings;
    EXPECT_EQ(s.BeginCol, 2);
    EXPECT_EQ(s.DataRowHeight, 270);
    EXPECT_EQ(s.KeepDataRows, 5);
    EXPECT_EQ(s.AssistantRows, 3);
    EXPECT_TRUE(s.SaveHelpWidth_Flag);
    EXPECT_FALSE(s.DeleteRowAsk_Flag);
    EXPECT_TRUE(s.ShowSumGrid_Flag);

    const GridColumn &q = l.col(2);
    EXPECT_TRUE(q.Flags.Edit_Flag);
    EXPECT_TRUE(q.Flags.Help_Flag);
    EXPECT_FALSE(q.Flags.Combo_Flag);
    EXPECT_EQ(q.Specs.Text_Data_Type, 9);
    EXPECT_EQ(q.Specs.Text_Deci_Length, 6);
    EXPECT_EQ(q.Specs.NotAllowEmpty_Type, 2);
    EXPECT_EQ(q.Specs.HelpReturnValue, 1);
    EXPECT_EQ(q.Texts.ColIndex, QStringLiteral("001"));
    // The row stores this code with a blank on either side; loading trims it.
    EXPECT_EQ(q.Texts.Help_Code, QStringLiteral("Gy_Material"));
    EXPECT_EQ(q.Texts.EmptyMessage, QStringLiteral("数量不能为零!"));
    EXPECT_EQ(q.Texts.FieldsName, QStringLiteral("Quantity"));
    EXPECT_TRUE(l.col(3).Flags.ColSum_Flag);
    EXPECT_TRUE(l.col(3).Flags.Combo_Flag);
    EXPECT_EQ(l.col(3).Texts.Combo_Code, QStringLiteral("单位"));
    EXPECT_TRUE(l.col(4).Flags.BooleanFlag);
    EXPECT_TRUE(l.col(4).Flags.Zero_Empty_Flag);
    EXPECT_EQ(l.col(4).Specs.Text_Length, 20);
    EXPECT_EQ(l.FindGridCol(u"003"), 4);

    // Data rows added later get the layout's row height; FieldsName maps a query.
    RecordSet rs = conn().query(QStringLiteral("SELECT 12.5 AS Quantity, 'x' AS Other"));
    // Quantity reaches column 2 because "001" names it in FieldsName. No column names Other, so
    // that field has no place in the grid.
    const int r = g.AppendRecordSet(rs, l.fieldMap(rs));
    // TextDisplay applies the column's format, so three quantity decimals turn 12.5 into 12.500.
    EXPECT_EQ(g.TextDisplay(r, 2), QStringLiteral("12.500"));
    EXPECT_EQ(g.RowHeight(r), 270);
}

// With colFormat set, data types 8, 9 and 10 take the amount, quantity and price decimals and
// ignore the column's own length: type 8 with deciLength 5 still gives two. Type 3 follows
// deciLength once intLength is not 0. Without colFormat, an intLength of 0 means no format at all.
// Zero decimals keep the point, as in "##0.".
TEST_F(DbGridLayout, FormatRules)
{
    AccountSetParams p;
    p.Int_AmountDecimals = 2;
    // Zero here, unlike the fixture's 3, to cover a setting without decimals.
    p.Int_QuantityDecimals = 0;
    p.Int_PriceDecimals = 4;
    struct Case {
        bool colFormat;
        int intLength, deciLength, dataType;
        const char *format;
    };
    const Case cases[] = {
        {true, 10, 5, 8, "#,##0.00"},  {true, 0, 0, 11, "#,##0.00"}, {true, 0, 3, 3, "#,##0.00"},
        {true, 8, 3, 3, "#,##0.000"},  {true, 8, 0, 0, "#,##0."},    {true, 8, 3, 9, "#,##0."},
        {true, 0, 0, 10, "#,##0.0000"}, {false, 10, 0, 8, "##0."},   {false, 10, 2, 8, "##0.00"},
        {false, 0, 2, 8, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colFormat << " " << c.intLength << " " << c.deciLength << " " << c.dataType);
        EXPECT_EQ(gridColumnFormat(c.colFormat, c.intLength, c.deciLength, c.dataType, p), QString::fromLatin1(c.format));
    }
}

// A layout may consist of its grid row alone, and then has just the hidden columns before
// BeginCol. A code with no rows at all makes loading return false.
TEST_F(DbGridLayout, LayoutsWithoutColumnsOrWithoutRows)
{
    addGridRow(QStringLiteral("T_Empty"), {{"BeginCol", 3}, {"FixRows", 4}});
    addColumn(QStringLiteral("T_Four"), "001", 1, {{"ColTitle1", "A"}, {"ColTitle2", "B"}, {"ColTitle3", "C"}});
    // Inserted after its column row, so loading cannot depend on the order in which rows were
    // written.
    addGridRow(QStringLiteral("T_Four"), {{"FixRows", 4}});

    Grid g;
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Empty"), l));
    EXPECT_EQ(g.Cols(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(g.ColHidden(c));

    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Four"), l));
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("C"));
    EXPECT_EQ(g.TextMatrix(3, 0), QString()); // a fourth header row stays empty

    // A code without rows leaves the grid and the column records alone.
    g.AddItem(QStringLiteral("kept"));
    EXPECT_FALSE(LoadGridFormat(g, QStringLiteral("T_None"), l));
    // Loaded drops to false although the T_Four records stay in place, so finding a key in the
    // layout does not prove that the latest load succeeded.
    EXPECT_FALSE(l.Loaded);
    // Four header rows and the "kept" row; a successful load would have removed the data row.
    EXPECT_EQ(g.Rows(), 5);
    EXPECT_EQ(l.LastCol(), 0);
    EXPECT_EQ(l.col(0).Texts.ColIndex, QStringLiteral("001"));
    EXPECT_EQ(l.Settings.BeginCol, 0);
}

// Follows one layout through a drag, a save, a fresh load and a restore. Saving writes position
// and width by key; restoring resets widths and leaves the order alone.
TEST_F(DbGridLayout, SavedOrderAndWidthsFollowTheKeys)
{
    addSimpleLayout();
    Grid g;
    // Wide enough for the drag: column 3 starts at 2100 twips, or 140 pixels, and has to be
    // visible to be pressed.
    g.resize(700, 200);
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Grid"), l));
    // A column row the window's grid does not carry (added after the layout was read).
    addColumn(QStringLiteral("T_Grid"), "004", 4, {{"ColWidth", 777}, {"DefaultColWidth", 0}});

    // FollowGridColumnMoves is not called here, yet the layout follows the drag, so LoadGridFormat
    // has already tied the two together.
    dragTitle(g, 3, 1); // "003" in front of "001"
    EXPECT_EQ(headerOf(g), (QStringList{"", "列3", "列1", "列2"}));
    EXPECT_EQ(l.col(1).Texts.ColIndex, QStringLiteral("003"));
    EXPECT_TRUE(l.col(1).Flags.Edit_Flag); // its flags came along
    // Works by position: after the drag column 2 holds "001", so 2222 has to be stored under that
    // key.
    g.setColWidth(2, 2222);

    ScriptedResponder ui;
    ui.answer(ResultOk);
    EXPECT_TRUE(SaveGridFormat(g, QStringLiteral("T_Grid"), l));
    EXPECT_EQ(ui.texts(), QStringList{"表格格式保存完毕!"});
    EXPECT_EQ(ui.messages().at(0).icon, int(IconInformation));
    EXPECT_EQ(stored("T_Grid", "003"), (QVariantMap{{"ColId", 1}, {"ColWidth", 1200}, {"ColHidden", 0}}));
    EXPECT_EQ(stored("T_Grid", "001"), (QVariantMap{{"ColId", 2}, {"ColWidth", 2222}, {"ColHidden", 0}}));
    EXPECT_EQ(stored("T_Grid", "002"), (QVariantMap{{"ColId", 3}, {"ColWidth", 1100}, {"ColHidden", 0}}));
    EXPECT_EQ(stored("T_Grid", "004"), (QVariantMap{{"ColId", 4}, {"ColWidth", 777}, {"ColHidden", 0}}));
    EXPECT_EQ(stored("T_Grid", "").value("ColId"), 0); // the grid row keeps its place

    Grid again;
    GridLayout l2;
    ASSERT_TRUE(LoadGridFormat(again, QStringLiteral("T_Grid"), l2));
    // Skips the hidden column 0 and stops before "004", which this second load picks up from the
    // table as a fourth column.
    EXPECT_EQ(headerOf(again).mid(1, 3), (QStringList{"列3", "列1", "列2"}));
    EXPECT_EQ(again.ColWidth(2), 2222);
    EXPECT_EQ(l2.FindGridCol(u"003"), 1);
    EXPECT_TRUE(l2.col(1).Flags.Edit_Flag);

    // Restoring puts the designed widths back on the grid and in the table; a
    // row without a designed width, or without a grid column, keeps its own.
    again.setColWidth(1, 50);
    ASSERT_TRUE(RestoreGridFormat(again, QStringLiteral("T_Grid"), l2));
    EXPECT_EQ(ui.messages().size(), 1); // no message on success
    // Column 1 now carries "003", so it gets that key's designed width, 1500 + 3, and column 2
    // gets 1501 for "001".
    EXPECT_EQ(again.ColWidth(1), 1503);
    EXPECT_EQ(again.ColWidth(2), 1501);
    EXPECT_EQ(stored("T_Grid", "001").value("ColWidth"), 1501);
    EXPECT_EQ(stored("T_Grid", "004").value("ColWidth"), 777);
    EXPECT_EQ(stored("T_Grid", "003").value("ColId"), 1); // order untouched

    // A code without rows commits nothing and still says it saved.
    ui.answer(ResultOk);
    EXPECT_TRUE(SaveGridFormat(g, QStringLiteral("T_None"), l));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("表格格式保存完毕!"));
}

// Runs both operations on a connection that cannot execute anything. Each has to return false and
// show its own message with the stop icon.
TEST_F(DbGridLayout, FailedSaveOrRestoreRollsBackAndSaysSo)
{
    addSimpleLayout();
    Grid g;
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Grid"), l));
    g.setColWidth(1, 4321);
    Connection closed; // never opened: every statement fails
    ScriptedResponder ui;
    // Queues two answers, one for the failed save and one for the failed restore.
    ui.answer(ResultOk, 2);
    EXPECT_FALSE(SaveGridFormat(closed, g, QStringLiteral("T_Grid"), l));
    EXPECT_FALSE(RestoreGridFormat(closed, g, QStringLiteral("T_Grid"), l));
    EXPECT_EQ(ui.texts(), (QStringList{"存盘过程中出现未知错误,程序自动恢复保存前状态!",
                                       "恢复过程中出现未知错误,程序自动恢复保存前状态!"}));
    EXPECT_EQ(ui.messages().at(0).icon, int(IconStop));
    // A failed restore must leave the screen alone too: the width set by hand stays, not the
    // designed 1501.
    EXPECT_EQ(g.ColWidth(1), 4321);
    EXPECT_EQ(stored("T_Grid", "001").value("ColWidth"), 1000);
}

// Hides columns through the dialog while the grid's order differs from the stored one and two
// columns share a title. A choice matched by title or by list position would hide the wrong
// column.
TEST_F(DbGridLayout, ColumnChoiceStoresTicksByKey)
{
    addSimpleLayout();
    // Two columns with the same title: each keeps its own choice.
    owner().execute(QStringLiteral("UPDATE Xt_Grid SET ColTitle1 = '同名' WHERE Grid_Code = 'T_Grid' AND ColIndex IN ('001', '003')"));
    Grid g;
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Grid"), l));
    // The grid now shows 003, 001, 002, but nothing is saved, so the dialog still lists 001, 002,
    // 003.
    dragTitle(g, 3, 1); // the list follows the stored order, the grid its own

    ScriptedResponder ui;
    // Runs when ShowGridColumnDialog opens its dialog, so it has to be registered first. It plays
    // the operator and returns the dialog's result.
    ui.onDialog([&](QDialog &d) {
        // A cast to a reference throws if another kind of dialog turns up, which ends the test
        // instead of working on a null pointer.
        auto &dlg = dynamic_cast<XT_BgxsxmszFrm &>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("表格显示项目设置"));
        EXPECT_EQ(dlg.QdCommand->text(), QStringLiteral("确定(&O)"));
        EXPECT_EQ(dlg.QxCommand->text(), QStringLiteral("取消(&C)"));
        Grid &list = *dlg.XmxzGrid;
        EXPECT_EQ(list.Rows() - list.FixedRows(), 3);
        EXPECT_EQ(list.TextMatrix(1, 0), QStringLiteral("同名"));
        EXPECT_EQ(list.TextMatrix(2, 0), QStringLiteral("列2"));
        EXPECT_EQ(dlg.tickedCount(), 3);
        // Untick the first ("001") by a double click and the second by the space bar.
        list.Select(1, 0);
        // The position goes from twips to pixels as in dragTitle, with 5 added to land inside the
        // cell.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                           QPoint(list.CellLeftOf(1, 0) / 15 + 5, list.CellTopOf(1, 0) / 15 + 5));
        list.Select(2, 0);
        QTest::keyClick(&list, Qt::Key_Space);
        EXPECT_EQ(dlg.tickedCount(), 1);
        QTest::mouseClick(dlg.QdCommand, Qt::LeftButton);
        return dlg.result();
    });
    ShowGridColumnDialog(g, QStringLiteral("T_Grid"), l);
    EXPECT_EQ(ui.dialogs().size(), 1);
    EXPECT_EQ(stored("T_Grid", "001").value("ColHidden"), 1);
    EXPECT_EQ(stored("T_Grid", "002").value("ColHidden"), 1);
    EXPECT_EQ(stored("T_Grid", "003").value("ColHidden"), 0);
    // Column 1 of the grid is now "003" (dragged): shown; the others hidden.
    EXPECT_FALSE(g.ColHidden(1));
    // Columns 2 and 3 hold "001" and "002" after the drag, the two that were unticked.
    EXPECT_TRUE(g.ColHidden(2));
    EXPECT_TRUE(g.ColHidden(3));
    EXPECT_TRUE(g.ColHidden(0)); // before BeginCol it stays hidden
}

// At least one column has to stay ticked: confirming with none shows a message and keeps the
// dialog open. Cancelling stores no ticks but still brings the grid into line with the table.
TEST_F(DbGridLayout, ColumnChoiceRefusesNoTickAndCancelWritesNothing)
{
    addSimpleLayout();
    Grid g;
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Grid"), l));

    ScriptedResponder ui;
    ui.answer(ResultOk);
    ui.onDialog([&](QDialog &d) {
        auto &dlg = dynamic_cast<XT_BgxsxmszFrm &>(d);
        // Flips just the ticked rows, so the loop ends with no ticks whatever the dialog opened
        // with; flipping a row that is already off would turn it on.
        for (int r = 1; r <= 3; ++r)
            if (dlg.XmxzGrid->TextMatrix(r, 2) == QStringLiteral("√"))
                dlg.flipTick(r);
        EXPECT_FALSE(dlg.confirm());
        EXPECT_TRUE(dlg.isVisible()); // stays open
        // Enter ticks the current row again; then the operator cancels.
        dlg.XmxzGrid->Select(2, 0);
        QTest::keyClick(dlg.XmxzGrid, Qt::Key_Return);
        // The list has one tick at this point, so it could be confirmed; cancelling must drop that
        // state.
        EXPECT_EQ(dlg.tickedCount(), 1);
        QTest::mouseClick(dlg.QxCommand, Qt::LeftButton);
        return dlg.result();
    });
    // Meanwhile another workstation hid column "002": cancelling still shows the stored choice.
    owner().execute(QStringLiteral("UPDATE Xt_Grid SET ColHidden = 1 WHERE Grid_Code = 'T_Grid' AND ColIndex = '002'"));
    ShowGridColumnDialog(g, QStringLiteral("T_Grid"), l);
    EXPECT_EQ(ui.texts(), QStringList{"网格显示项目个数不能为0!"});
    EXPECT_EQ(ui.messages().at(0).icon, int(IconInformation));
    EXPECT_EQ(stored("T_Grid", "001").value("ColHidden"), 0);
    EXPECT_EQ(stored("T_Grid", "003").value("ColHidden"), 0);
    // The layout was loaded while "002" was visible, so the hidden state can only come from
    // reading the table again when the dialog is shown.
    EXPECT_TRUE(g.ColHidden(2));
    EXPECT_FALSE(g.ColHidden(1));
}

// Triggers the toolbar's actions by object name and checks that each works on the grid, layout and
// code the toolbar was made with.
TEST_F(DbGridLayout, FormatToolbarRunsTheThreeActions)
{
    addSimpleLayout();
    Grid g;
    GridLayout l;
    ASSERT_TRUE(LoadGridFormat(g, QStringLiteral("T_Grid"), l));
    // Declared after g and l, so the toolbar is destroyed first, while the grid and layout it was
    // given still exist.
    std::unique_ptr<QToolBar> bar(makeGridFormatToolbar(&g, QStringLiteral("T_Grid"), &l));
    QStringList captions;
    for (QAction *a : bar->actions())
        captions << a->objectName() + QStringLiteral("=") + a->text();
    EXPECT_EQ(captions, (QStringList{"bcgs=保存格式", "hfmrgs=默认列宽", "szxsxm=显示项目"}));
    std::unique_ptr<QToolBar> two(
        makeGridFormatToolbar(&g, QStringLiteral("T_Grid"), &l, GridFormatButtons::WithoutColumnChoice));
    EXPECT_EQ(two->actions().size(), 2);

    ScriptedResponder ui;
    // One answer is enough for the first two actions: saving reports success, restoring widths
    // does not.
    ui.answer(ResultOk);
    g.setColWidth(2, 3333);
    bar->findChild<QAction *>(QStringLiteral("bcgs"))->trigger();
    EXPECT_EQ(ui.texts(), QStringList{"表格格式保存完毕!"});
    EXPECT_EQ(stored("T_Grid", "002").value("ColWidth"), 3333);
    bar->findChild<QAction *>(QStringLiteral("hfmrgs"))->trigger();
    // The designed width of "002", 1500 + 2, replaces the 3333 that was just saved.
    EXPECT_EQ(g.ColWidth(2), 1502);
    ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    bar->findChild<QAction *>(QStringLiteral("szxsxm"))->trigger();
    EXPECT_EQ(ui.dialogs().size(), 1);
}
