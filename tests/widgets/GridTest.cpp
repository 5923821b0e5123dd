#include "widgets/Grid.h"
#include "widgets/GridModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ly;

namespace {

// A grid of `fixed` header rows over `data` rows and `cols` columns, column
// 0 fixed, every cell "r,c".
std::unique_ptr<Grid> makeGrid(int fixed, int data, int cols)
{
    auto g = std::make_unique<Grid>();
    g->setCols(cols);
    g->setFixedCols(1);
    g->setRows(fixed + data);
    g->setFixedRows(fixed);
    for (int r = 0; r < g->Rows(); ++r)
        for (int c = 0; c < cols; ++c)
            g->setTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    return g;
}

QStringList column(const Grid &g, int c)
{
    QStringList out;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        out << g.TextMatrix(r, c);
    return out;
}

// Source row k reads "<tag>k.<field>".
class TaggedRows : public GridRowSource {
public:
    explicit TaggedRows(QString tag) : tag_(std::move(tag)) {}
    QString text(int row, int field) const override { return QStringLiteral("%1%2.%3").arg(tag_).arg(row).arg(field); }

private:
    QString tag_;
};

// A header row and two written rows, then rows read from a source A (4 rows,
// 450 twips high), a record set (2 rows, default height) and a source B (3
// rows, 600 twips), back to back; columns 1 and 2 show fields 0 and 1.
struct TailGrid {
    std::unique_ptr<Grid> g = makeGrid(1, 2, 3);
    std::shared_ptr<TaggedRows> a = std::make_shared<TaggedRows>(QStringLiteral("A"));
    std::shared_ptr<TaggedRows> b = std::make_shared<TaggedRows>(QStringLiteral("B"));

    TailGrid()
    {
        const GridFieldMap map = GridFieldMap().bind(1, 0).bind(2, 1);
        const RecordSet rs(QStringList{"f0", "f1"}, QVector<QVector<QVariant>>{{"x0", "y0"}, {"x1", "y1"}});
        EXPECT_EQ(g->AppendRowSource(a, 4, map, 450), 3);
        EXPECT_EQ(g->AppendRecordSet(rs, map), 7);
        EXPECT_EQ(g->AppendRowSource(b, 3, map, 600), 9);
    }
    // What the data rows read, "column 1|column 2" each.
    QStringList texts() const
    {
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << g->TextMatrix(r, 1) + u'|' + g->TextMatrix(r, 2);
        return out;
    }
    static QStringList appended()
    {
        return {"1,1|1,2", "2,1|2,2", "A0.0|A0.1", "A1.0|A1.1", "A2.0|A2.1", "A3.0|A3.1",
                "x0|y0",   "x1|y1",   "B0.0|B0.1", "B1.0|B1.1", "B2.0|B2.1"};
    }
};

} // namespace

TEST(Grid, CellsKeepExactlyTheirTextAndRowsComeAndGo)
{
    auto g = makeGrid(1, 0, 4);
    EXPECT_EQ(g->AddItem(QStringLiteral("*\t 001 \t\t名称")), 1);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral(" 001 ")); // blanks kept
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("名称"));
    EXPECT_EQ(g->AddItem(QStringLiteral("a")), 2);
    EXPECT_EQ(g->AddItem(QStringLiteral("b"), 1), 1); // inserted before row 1
    EXPECT_EQ(column(*g, 0), (QStringList{"b", "*", "a"}));
    g->RemoveItem(2);
    EXPECT_EQ(column(*g, 0), (QStringList{"b", "a"}));

    // Outside the grid: reads are empty, writes do nothing.
    EXPECT_EQ(g->TextMatrix(9, 0), QString());
    g->setTextMatrix(9, 0, QStringLiteral("x"));
    g->setTextMatrix(-1, 0, QStringLiteral("x"));
    EXPECT_EQ(g->Rows(), 3);

    // The fixed-row count as row count removes every data row, never the header.
    g->setRows(g->FixedRows());
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(g->TextMatrix(0, 2), QStringLiteral("0,2"));
    EXPECT_LT(g->Row(), g->Rows());
}

// What a reader keeping figures of its own is told changed since its mark:
// one row written (however often), more rows, or a change of shape.
TEST(Grid, TellsWhichRowsTextsWereWrittenSinceTheMark)
{
    auto g = makeGrid(1, 5, 4);
    EXPECT_EQ(g->RowWrittenSinceMark(), Grid::kManyRowsWritten); // never marked
    const std::vector<std::pair<const char *, std::function<void(Grid &)>>> changes = {
        {"nothing", [](Grid &) {}},
        {"one cell", [](Grid &x) { x.setTextMatrix(2, 1, QStringLiteral("7")); }},
        {"one row twice",
         [](Grid &x) {
             x.setTextMatrix(2, 1, QStringLiteral("7"));
             x.setTextMatrix(2, 3, QStringLiteral("8"));
         }},
        {"two rows",
         [](Grid &x) {
             x.setTextMatrix(2, 1, QStringLiteral("7"));
             x.setTextMatrix(3, 1, QStringLiteral("8"));
         }},
        {"a row added", [](Grid &x) { x.AddItem(QStringLiteral("*\t1")); }},
        {"a row inserted and one removed",
         [](Grid &x) {
             x.AddItem(QString(), 2);
             x.RemoveItem(4);
         }},
        {"rows sorted", [](Grid &x) { x.SortByColumn(1, SortStringDescending); }},
        {"a column moved", [](Grid &x) { x.setColPosition(1, 2); }},
        {"rows cut", [](Grid &x) { x.setRows(x.Rows() - 1); }},
    };
    const std::vector<int> told = {-1, 2, 2, Grid::kManyRowsWritten, Grid::kManyRowsWritten, Grid::kManyRowsWritten,
                                   Grid::kManyRowsWritten, Grid::kManyRowsWritten, Grid::kManyRowsWritten};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        g->MarkTextsSeen();
        changes[i].second(*g);
        EXPECT_EQ(g->RowWrittenSinceMark(), told[i]) << changes[i].first;
    }
}

TEST(Grid, FindRowLooksAtDataRowsOfOneColumn)
{
    auto g = makeGrid(2, 0, 3);
    for (const char *code : {"001", "002", "001 ", "abc"})
        g->AddItem(QStringLiteral("\t") + QString::fromUtf8(code));
    struct Case {
        QString item;
        int from;
        bool caseSensitive;
        bool full;
        int expect;
    };
    const Case cases[] = {
        {"001", -1, true, true, 2},
        {"001", 3, true, true, -1}, // "001 " is not "001"
        {"002", -1, true, true, 3},
        {"ABC", -1, true, true, -1},
        {"ABC", -1, false, true, 5},
        {"00", -1, true, false, 2},
        {"0,1", -1, true, true, -1}, // header rows are never found
        {"", -1, true, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        EXPECT_EQ(g->FindRow(c.item, c.from, 1, c.caseSensitive, c.full), c.expect);
    }
    EXPECT_EQ(g->FindRow(QStringLiteral("001"), -1, 7), -1);
}

TEST(Grid, MergedRangesOfHeaderCells)
{
    // Three header rows over columns 1..6 (column 0 fixed):
    //   row 0:  A  A  A  B  C  C
    //   row 1:  x  y  y  B  C  D
    //   row 2:  x  p  q  B  e  e
    auto g = makeGrid(3, 2, 7);
    const char *titles[3][6] = {{"A", "A", "A", "B", "C", "C"}, {"x", "y", "y", "B", "C", "D"},
                                {"x", "p", "q", "B", "e", "e"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            g->setTextMatrix(r, c + 1, QString::fromUtf8(titles[r][c]));
    g->setTextMatrix(3, 1, QStringLiteral("same"));
    g->setTextMatrix(3, 2, QStringLiteral("same"));
    g->setTextMatrix(4, 1, QStringLiteral("same"));

    // Before merging is switched on every cell stands alone.
    EXPECT_EQ(g->GetMergedRange(0, 1), (GridRange{0, 1, 0, 1}));

    g->setMergeCells(MergeFixedOnly);
    for (int r = 0; r < 3; ++r)
        g->setMergeRow(r, true);
    for (int c = 0; c < 7; ++c)
        g->setMergeCol(c, true);
    struct Case {
        int row, col;
        GridRange expect;
    };
    const Case cases[] = {
        {0, 2, {0, 1, 0, 3}}, // a group title over three columns
        {1, 2, {1, 2, 1, 3}}, // a sub-group under it
        {1, 1, {1, 1, 2, 1}}, // a title spanning two rows
        {2, 1, {1, 1, 2, 1}},
        {0, 4, {0, 4, 2, 4}}, // one title over all three header rows
        {0, 5, {0, 5, 0, 6}}, // "C C" over "C D": the row-0 block does not take row 1
        {1, 5, {1, 5, 1, 5}},
        {2, 6, {2, 5, 2, 6}},
        {3, 1, {3, 1, 3, 1}}, // data cells never merge in this mode
        {9, 9, {9, 9, 9, 9}}, // outside: the cell itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        EXPECT_EQ(g->GetMergedRange(c.row, c.col), c.expect);
    }
    int r1, c1, r2, c2;
    g->GetMergedRange(0, 3, r1, c1, r2, c2);
    EXPECT_EQ((GridRange{r1, c1, r2, c2}), (GridRange{0, 1, 0, 3}));

    // Without its row flag a row does not merge across; without its column
    // flag a column does not merge down.
    g->setMergeRow(0, false);
    EXPECT_EQ(g->GetMergedRange(0, 2), (GridRange{0, 2, 0, 2}));
    g->setMergeCol(4, false);
    EXPECT_EQ(g->GetMergedRange(0, 4), (GridRange{0, 4, 0, 4}));

    // Free merging joins data cells as well.
    g->setMergeCells(MergeFree);
    g->setMergeRow(3, true);
    EXPECT_EQ(g->GetMergedRange(3, 2), (GridRange{3, 1, 3, 2}));
}

TEST(Grid, NumberFormatsShowTheTextFormattedAndKeepItAsWritten)
{
    struct Case {
        const char *text;
        const char *format;
        const char *shown;
    };
    const Case cases[] = {
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"-1234.5", "#,##0.00", "-1,234.50"},
        {"0.005", "#,##0.00", "0.01"},      // half away from zero
        {"-0.004", "#,##0.00", "0.00"},     // no negative zero
        {"1234.5", "##0.", "1235"},
        {"12", "#,##0.000", "12.000"},
        {"999.995", "#,##0.00", "1,000.00"},
        {"0.5", "#.##", ".5"},
        {"abc", "#,##0.00", "abc"},         // not a number: unchanged
        {"", "#,##0.00", ""},
        {"12.5", "", "12.5"},
        {"12.5", "yyyy-mm-dd", "12.5"},     // not a number format
        {"1,234", "#,##0.00", "1,234"},     // already formatted text is not a number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatGridText(QString::fromUtf8(c.text), QString::fromUtf8(c.format)), QString::fromUtf8(c.shown));
    }

    auto g = makeGrid(1, 1, 3);
    g->setColFormat(1, QStringLiteral("#,##0.00"));
    g->setTextMatrix(1, 1, QStringLiteral("1234.5"));
    g->setTextMatrix(0, 1, QStringLiteral("1234.5"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(g->TextDisplay(1, 1), QStringLiteral("1,234.50"));
    EXPECT_EQ(g->TextDisplay(0, 1), QStringLiteral("1234.5")); // header rows are not formatted
    EXPECT_EQ(g->model()->data(g->model()->index(1, 1)).toString(), QStringLiteral("1,234.50"));
    EXPECT_EQ(g->model()->data(g->model()->index(1, 1), Qt::EditRole).toString(), QStringLiteral("1234.5"));

    // The general alignment puts a number right even when its separators
    // make the shown text no number; a text goes left.
    const auto horizontal = [&](int r, int c) {
        return Qt::Alignment(g->model()->data(g->model()->index(r, c), Qt::TextAlignmentRole).toInt())
               & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(horizontal(1, 1), Qt::AlignRight);
    g->setTextMatrix(1, 1, QStringLiteral("abc"));
    EXPECT_EQ(horizontal(1, 1), Qt::AlignLeft);
}

TEST(Grid, BooleanColumnsReadTheirTextAsTicks)
{
    auto g = makeGrid(1, 0, 2);
    g->setColDataType(1, GridDataBoolean);
    const std::pair<const char *, bool> cases[] = {{"True", true}, {"TRUE", true}, {"1", true}, {"-1", true},
                                                   {"0.5", true},  {"False", false}, {"0", false}, {"", false},
                                                   {"yes", false}, {" 1 ", true}};
    for (const auto &[text, ticked] : cases) {
        const int r = g->AddItem(QStringLiteral("\t") + QString::fromUtf8(text));
        EXPECT_EQ(g->CellChecked(r, 1), ticked) << text;
        EXPECT_EQ(g->TextDisplay(r, 1), QString()) << text;
        EXPECT_EQ(g->TextMatrix(r, 1), QString::fromUtf8(text));
        EXPECT_EQ(g->model()->data(g->model()->index(r, 1), Qt::CheckStateRole).toInt(),
                  int(ticked ? Qt::Checked : Qt::Unchecked));
    }
    EXPECT_FALSE(g->CellChecked(0, 1)); // the title is text
}

TEST(Grid, MovesByCodeRaiseLeaveAndEnterAndLeaveCanRefuse)
{
    auto g = makeGrid(1, 5, 4);
    g->Select(1, 1);
    QStringList log;
    bool refuse = false;
    QObject::connect(g.get(), &Grid::BeforeRowColChange, [&](int r0, int c0, int r1, int c1, bool &cancel) {
        log << QStringLiteral("before %1,%2>%3,%4").arg(r0).arg(c0).arg(r1).arg(c1);
        cancel = refuse;
    });
    QObject::connect(g.get(), &Grid::LeaveCell, [&] { log << QStringLiteral("leave %1,%2").arg(g->Row()).arg(g->Col()); });
    QObject::connect(g.get(), &Grid::EnterCell, [&] { log << QStringLiteral("enter %1,%2").arg(g->Row()).arg(g->Col()); });

    g->setRow(3);
    g->setCol(2);
    EXPECT_EQ(log, (QStringList{"before 1,1>3,1", "leave 1,1", "enter 3,1", "before 3,1>3,2", "leave 3,1",
                                "enter 3,2"}));
    log.clear();
    g->setRow(3); // no move, no event
    EXPECT_TRUE(log.isEmpty());

    refuse = true;
    EXPECT_FALSE(g->Select(5, 3));
    EXPECT_EQ(log, QStringList{"before 3,2>5,3"});
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Col(), 2);
    refuse = false;

    // A fixed cell can be made current by code (windows park the cursor there).
    log.clear();
    EXPECT_TRUE(g->Select(0, 0));
    EXPECT_EQ(log.last(), QStringLiteral("enter 0,0"));
    EXPECT_FALSE(g->Select(6, 0)); // outside
}

TEST(Grid, OperatorMovesGoThroughTheSameEvents)
{
    auto g = makeGrid(1, 5, 4);
    g->resize(400, 300);
    g->show();
    g->Select(1, 1);
    QStringList log;
    QObject::connect(g.get(), &Grid::LeaveCell, [&] { log << QStringLiteral("leave"); });
    QObject::connect(g.get(), &Grid::EnterCell, [&] { log << QStringLiteral("enter %1,%2").arg(g->Row()).arg(g->Col()); });
    QTest::keyClick(g.get(), Qt::Key_Down);
    QTest::keyClick(g.get(), Qt::Key_Right);
    EXPECT_EQ(log, (QStringList{"leave", "enter 2,1", "leave", "enter 2,2"}));

    // A hidden column is stepped over.
    g->setColHidden(3, true);
    QTest::keyClick(g.get(), Qt::Key_Right);
    EXPECT_EQ(g->Col(), 2);

    // A key handler that swallows the key stops the move.
    QObject::connect(g.get(), &Grid::KeyDown, [](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up)
            key = 0;
    });
    QTest::keyClick(g.get(), Qt::Key_Up);
    EXPECT_EQ(g->Row(), 2);

    // From the parked cell (0, 0) the arrows reach the first data cell.
    auto h = makeGrid(2, 3, 4);
    h->show();
    h->Select(0, 0);
    QTest::keyClick(h.get(), Qt::Key_Down);
    EXPECT_EQ(std::pair(h->Row(), h->Col()), std::pair(2, 1));
    QTest::keyClick(h.get(), Qt::Key_Right);
    EXPECT_EQ(std::pair(h->Row(), h->Col()), std::pair(2, 2));

    // Clicking a cell makes it current.
    log.clear();
    const QPoint inCell(g->CellLeftOf(4, 1) / 15 + 5, g->CellTopOf(4, 1) / 15 + 5);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, inCell);
    EXPECT_EQ(log, (QStringList{"leave", "enter 4,1"}));
}

TEST(Grid, KeyPressHandsOverTheTypedCharacter)
{
    auto g = makeGrid(1, 2, 3);
    QList<KeyCode> seen;
    QObject::connect(g.get(), &Grid::KeyPress, [&](KeyCode &k) {
        seen << k;
        k = 0;
    });
    QTest::keyClick(g.get(), Qt::Key_A);
    QTest::keyClick(g.get(), Qt::Key_Return);
    QTest::keyClick(g.get(), Qt::Key_Space);
    QTest::keyClick(g.get(), Qt::Key_Backspace);
    EXPECT_EQ(seen, (QList<KeyCode>{U'a', 13, 32, 8}));
}

TEST(Grid, ColumnsMoveWithTheirTextsAndSettings)
{
    auto g = makeGrid(1, 2, 5);
    g->setColWidth(1, 1500);
    g->setColFormat(1, QStringLiteral("#,##0.00"));
    g->setColKey(1, QStringLiteral("001"));
    g->setColKey(3, QStringLiteral("003"));
    g->setColPosition(1, 3);
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral("0,1"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("1,2"));
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("1,3"));
    EXPECT_EQ(g->ColWidth(3), 1500);
    EXPECT_EQ(g->ColFormat(3), QStringLiteral("#,##0.00"));
    EXPECT_EQ(g->ColIndex(u"001"), 3);
    EXPECT_EQ(g->ColIndex(u"003"), 2);
    EXPECT_EQ(g->ColIndex(u"009"), -1);
    // Writing after the move lands in the moved column.
    g->setTextMatrix(2, 3, QStringLiteral("new"));
    g->setColPosition(3, 1);
    EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("new"));
}

TEST(Grid, DraggingATitleMovesTheColumnThroughTheMoveEvents)
{
    auto g = makeGrid(1, 2, 5);
    g->setDefaultColWidth(1200);
    g->setExplorerBar(ExplorerMove);
    g->resize(600, 200);
    g->show();
    QList<std::pair<int, int>> before, after;
    int redirect = -2;
    QObject::connect(g.get(), &Grid::BeforeMoveColumn, [&](int col, int &pos) {
        before << std::pair{col, pos};
        if (redirect != -2)
            pos = redirect;
    });
    QObject::connect(g.get(), &Grid::AfterMoveColumn, [&](int col, int pos) { after << std::pair{col, pos}; });
    auto drag = [&](int from, int to) {
        const QPoint a(g->CellLeftOf(0, from) / 15 + 10, 5), b(g->CellLeftOf(0, to) / 15 + 10, 5);
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), g->viewport()->mapToGlobal(QPointF(b)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &move);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, b);
    };
    drag(3, 1);
    EXPECT_EQ(before, (QList<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(after, (QList<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("0,3"));

    // A handler may redirect the drop or refuse it.
    redirect = 2;
    drag(4, 1);
    EXPECT_EQ(after.last(), (std::pair{4, 2}));
    EXPECT_EQ(g->TextMatrix(0, 2), QStringLiteral("0,4"));
    redirect = -1;
    drag(1, 4);
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("0,3"));
}

TEST(Grid, SortsDataRowsByTheCurrentColumn)
{
    auto g = makeGrid(1, 0, 3);
    for (const char *t : {"9", "10", "b", "A", "2.5"})
        g->AddItem(QStringLiteral("\t") + QString::fromUtf8(t) + QStringLiteral("\tr") + QString::fromUtf8(t));
    g->setCol(1);
    g->Sort(SortStringAscending);
    EXPECT_EQ(column(*g, 1), (QStringList{"10", "2.5", "9", "A", "b"}));
    EXPECT_EQ(column(*g, 2), (QStringList{"r10", "r2.5", "r9", "rA", "rb"})); // rows move whole
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("0,1"));
    g->Sort(SortGenericAscending);
    EXPECT_EQ(column(*g, 1), (QStringList{"2.5", "9", "10", "A", "b"}));
    g->SortByColumn(1, SortStringNoCaseDescending);
    EXPECT_EQ(column(*g, 1), (QStringList{"b", "A", "9", "2.5", "10"}));
}

TEST(Grid, GeometryOfTheCurrentCellInTwips)
{
    auto g = makeGrid(2, 30, 6);
    g->setDefaultRowHeight(300);
    g->setDefaultColWidth(1500);
    g->setColWidth(0, 600);
    g->resize(500, 300); // viewport a little less: the 2-pixel frame
    g->show();
    g->Select(3, 2);
    EXPECT_EQ(g->CellLeft(), 600 + 1500);
    EXPECT_EQ(g->CellTop(), 300 * 3);
    EXPECT_EQ(g->CellWidth(), 1500);
    EXPECT_EQ(g->CellHeight(), 300);

    // Scrolling moves the cell under the fixed rows and columns.
    g->setTopRow(3);
    g->setLeftCol(2);
    EXPECT_EQ(g->CellTop(), 300 * 2);
    EXPECT_EQ(g->CellLeft(), 600);
    g->setColHidden(1, true);
    EXPECT_EQ(g->CellLeft(), 600);
    g->setLeftCol(1);
    EXPECT_EQ(g->CellLeft(), 600); // the hidden column takes no room
    EXPECT_EQ(g->ColWidth(1), 1500); // and keeps its width

    // TopRow stops where the last row fills the grid; it never passes it.
    g->setTopRow(10000);
    const int top = g->TopRow();
    EXPECT_GT(top, 2);
    EXPECT_LT(top, 31);
    g->setTopRow(top + 1);
    EXPECT_EQ(g->TopRow(), top);
    g->setTopRow(0);
    EXPECT_EQ(g->TopRow(), 2);
}

TEST(Grid, ScrollingRaisesAfterScroll)
{
    auto g = makeGrid(1, 50, 3);
    g->resize(300, 200);
    g->show();
    QList<int> tops;
    QObject::connect(g.get(), &Grid::AfterScroll, [&](int, int, int newTop, int) { tops << newTop; });
    g->setTopRow(10);
    g->setTopRow(10);
    g->ShowCell(3, 1);
    EXPECT_EQ(tops, (QList<int>{10, 3}));
}

TEST(Grid, RedrawOffKeepsWorkingAndSaveWritesEveryCell)
{
    auto g = makeGrid(1, 0, 3);
    g->setRedraw(false);
    for (int i = 0; i < 3; ++i)
        g->AddItem(QStringLiteral("*\t%1\tA\tB").arg(i));
    g->setTextMatrix(2, 2, QStringLiteral("tab\there\nline"));
    g->setColHidden(2, true);
    g->setRedraw(true);
    EXPECT_EQ(g->Rows(), 4);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.xls"));
    ASSERT_TRUE(g->SaveGrid(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("0,0\t0,1\t0,2\r\n*\t0\tA\r\n*\t1\ttab here line\r\n*\t2\tA\r\n"));
    EXPECT_FALSE(g->SaveGrid(dir.filePath(QStringLiteral("no/such/folder/x.txt"))));
}

TEST(Grid, RecordSetRowsReadFromTheBlockUntilWritten)
{
    RecordSet rs(QStringList{"code", "qty", "ok", "extra"},
                 QVector<QVector<QVariant>>{{QStringLiteral(" A1 "), 12.5, 1, QStringLiteral("x")},
                                            {QStringLiteral("B2"), QVariant(), 0, QStringLiteral("y")}});
    auto g = makeGrid(1, 0, 5);
    g->setColFormat(2, QStringLiteral("#,##0.00"));
    g->setColDataType(3, GridDataBoolean);
    GridFieldMap map;
    map.bind(1, rs, u"code").bind(2, rs, u"qty").bind(3, rs, u"ok");
    EXPECT_THROW(map.bind(4, rs, u"nope"), std::out_of_range);
    EXPECT_EQ(g->AppendRecordSet(rs, map, 400), 1);
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("A1")); // trimmed as windows write codes
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("12.5"));
    EXPECT_EQ(g->TextDisplay(1, 2), QStringLiteral("12.50"));
    EXPECT_EQ(g->TextMatrix(2, 2), QString()); // NULL
    EXPECT_TRUE(g->CellChecked(1, 3));
    EXPECT_FALSE(g->CellChecked(2, 3));
    EXPECT_EQ(g->TextMatrix(1, 4), QString()); // no field
    EXPECT_EQ(g->RowHeight(1), 400);

    // Writing a cell keeps the row's other texts; columns move with their fields.
    g->setTextMatrix(1, 4, QStringLiteral("mine"));
    g->setColPosition(1, 4);
    EXPECT_EQ(g->TextMatrix(1, 4), QStringLiteral("A1"));
    EXPECT_EQ(g->TextMatrix(2, 4), QStringLiteral("B2"));
    EXPECT_EQ(g->TextMatrix(1, 3), QStringLiteral("mine"));
    EXPECT_EQ(g->FindRow(QStringLiteral("B2"), -1, 4), 2);

    // In order: field i in column firstCol + i.
    auto h = makeGrid(1, 0, 4);
    h->AppendRecordSet(rs, GridFieldMap::inOrder(rs, 1));
    EXPECT_EQ(h->TextMatrix(1, 3), QStringLiteral("1"));
    EXPECT_EQ(h->TextMatrix(2, 1), QStringLiteral("B2"));
    h->setRows(1);
    EXPECT_EQ(h->Rows(), 1);
}

TEST(Grid, ClickingATitleSortsWhenTheHeaderAllowsIt)
{
    auto g = makeGrid(1, 0, 3);
    for (const char *t : {"9", "10", "2"})
        g->AddItem(QStringLiteral("\t") + QString::fromUtf8(t));
    g->resize(400, 200);
    g->show();
    const QPoint title(g->CellLeftOf(0, 1) / 15 + 10, 5);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(column(*g, 1), (QStringList{"9", "10", "2"})); // ExplorerBar 0: nothing

    g->setExplorerBar(ExplorerSortAndMove);
    QList<int> orders;
    QObject::connect(g.get(), &Grid::AfterSort, [&](int, int order) { orders << order; });
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(column(*g, 1), (QStringList{"2", "9", "10"}));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(column(*g, 1), (QStringList{"10", "9", "2"}));
    EXPECT_EQ(orders, (QList<int>{SortGenericAscending, SortGenericDescending}));

    QObject::connect(g.get(), &Grid::BeforeSort, [](int, int &order) { order = SortNone; });
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(column(*g, 1), (QStringList{"10", "9", "2"}));
}

TEST(Grid, SubtotalRowsSumEachRunOfEqualKeysAndUpdateInPlace)
{
    auto g = makeGrid(1, 0, 4);
    const QColor back(236, 243, 247);
    // material, quantity, money; B runs twice apart, empty and text cells count 0
    for (const char *row : {"A\t0.1\t1.005", "A\t0.2\t", "B\t3\tx", "C\t\t", "B\t1.25\t2"})
        g->AddItem(QString::fromUtf8(row));
    g->Subtotal(0, 1, QStringLiteral("合计"), back);
    g->Subtotal(0, 2, QStringLiteral("合计"), back);
    EXPECT_EQ(column(*g, 0), (QStringList{"A", "A", "合计", "B", "合计", "C", "合计", "B", "合计"}));
    EXPECT_EQ(column(*g, 1), (QStringList{"0.1", "0.2", "0.3", "3", "3", "", "0", "1.25", "1.25"}));
    EXPECT_EQ(column(*g, 2), (QStringList{"1.005", "", "1.005", "x", "0", "", "0", "2", "2"}));
    QVector<int> marked;
    for (int r = 0; r < g->Rows(); ++r)
        if (g->IsSubtotal(r))
            marked << r;
    EXPECT_EQ(marked, (QVector<int>{3, 5, 7, 9}));
    EXPECT_EQ(g->RowBackColor(3), back);
    EXPECT_EQ(g->RowBackColor(1), QColor());

    // An entry, then the sums again: the same rows, new sums, no second row.
    g->setTextMatrix(2, 1, QStringLiteral("-0.05"));
    g->setTextMatrix(3, 3, QStringLiteral("kept"));
    QVector<QPair<int, int>> runs; // each run's first row and its subtotal row
    g->Subtotal(0, 1, QStringLiteral("合计"), back, [&](int first, int subtotal) { runs.append({first, subtotal}); });
    EXPECT_EQ(runs, (QVector<QPair<int, int>>{{1, 3}, {4, 5}, {6, 7}, {8, 9}}));
    EXPECT_EQ(g->Rows(), 10);
    EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("0.05"));
    EXPECT_EQ(g->TextMatrix(3, 3), QStringLiteral("kept"));
    EXPECT_TRUE(g->IsSubtotal(3));

    // A run removed leaves its subtotal row alone: it goes; a new run gets one.
    g->RemoveItem(6);
    g->AddItem(QStringLiteral("D\t7\t"));
    g->Subtotal(0, 1, QStringLiteral("合计"), back);
    EXPECT_EQ(column(*g, 0), (QStringList{"A", "A", "合计", "B", "合计", "B", "合计", "D", "合计"}));
    EXPECT_EQ(column(*g, 1), (QStringList{"0.1", "-0.05", "0.05", "3", "3", "1.25", "1.25", "7", "7"}));

    g->ClearSubtotals();
    EXPECT_EQ(column(*g, 0), (QStringList{"A", "A", "B", "B", "D"}));
}

TEST(Grid, RowsFromSourcesReadTheirOwnRowsAfterWrittenRows)
{
    TailGrid t;
    Grid &g = *t.g;
    EXPECT_EQ(g.Rows(), 12);
    EXPECT_EQ(t.texts(), TailGrid::appended());
    EXPECT_EQ(g.TextMatrix(12, 1), QString());
    EXPECT_EQ(g.TextMatrix(9, 0), QString()); // no field bound
    EXPECT_EQ(g.FindRow(QStringLiteral("x1"), -1, 1), 8);
    EXPECT_EQ(g.FindRow(QStringLiteral("B1.0"), 4, 1), 10);
    EXPECT_EQ(g.FindRow(QStringLiteral("A1.0"), 5, 1), -1);

    // Each run keeps its height; positions add them up.
    const int heights[] = {300, 300, 300, 450, 450, 450, 450, 300, 300, 600, 600, 600};
    int top = 0;
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g.RowHeight(r), heights[r]);
        EXPECT_EQ(g.CellTopOf(r, 1), top);
        EXPECT_FALSE(g.RowHidden(r));
        EXPECT_FALSE(g.IsSubtotal(r));
        top += heights[r];
    }

    // The operator walks down into the runs and to the last row.
    g.resize(400, 200);
    g.show();
    g.Select(2, 1);
    g.setRowHidden(4, true);
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 5); // over the hidden row
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), 11);
    EXPECT_EQ(g.BottomRow(), 11);
    EXPECT_EQ(g.Text(), QStringLiteral("B2.1"));
}

TEST(Grid, AWriteInsideARunLeavesEveryOtherRowReadingItsOwnRow)
{
    struct Write {
        const char *what;
        std::function<void(Grid &, int)> write;
        std::function<bool(const Grid &, int)> took;
    };
    const Write writes[] = {
        {"text", [](Grid &g, int r) { g.setTextMatrix(r, 2, QStringLiteral("w")); },
         [](const Grid &g, int r) { return g.TextMatrix(r, 2) == u"w"; }},
        {"hidden", [](Grid &g, int r) { g.setRowHidden(r, true); }, [](const Grid &g, int r) { return g.RowHidden(r); }},
        {"row data", [](Grid &g, int r) { g.setRowData(r, 42); },
         [](const Grid &g, int r) { return g.RowData(r) == QVariant(42); }},
        {"height", [](Grid &g, int r) { g.setRowHeight(r, 900); }, [](const Grid &g, int r) { return g.RowHeight(r) == 900; }},
        {"cell colour", [](Grid &g, int r) { g.setCellBackColor(r, 1, Qt::red); },
         [](const Grid &g, int r) { return g.CellBackColor(r, 1) == QColor(Qt::red); }},
        {"row colour", [](Grid &g, int r) { g.setRowForeColor(r, Qt::blue); },
         [](const Grid &g, int r) { return g.RowForeColor(r) == QColor(Qt::blue); }},
        {"merge", [](Grid &g, int r) { g.setMergeRow(r, true); }, [](const Grid &g, int r) { return g.MergeRow(r); }},
    };
    // The middle of a run, the last row of a run, the first row of the last
    // run; then the grid's last row, further down.
    for (const Write &w : writes)
        for (const int target : {4, 8, 9}) {
            SCOPED_TRACE(testing::Message() << w.what << " at " << target);
            TailGrid t;
            w.write(*t.g, target);
            w.write(*t.g, 11);
            const QStringList want = TailGrid::appended();
            const QStringList got = t.texts();
            for (int r = 1; r < t.g->Rows(); ++r) {
                SCOPED_TRACE(r);
                EXPECT_EQ(w.took(*t.g, r), r == target || r == 11);
                if (r == target || r == 11)
                    EXPECT_EQ(t.g->TextMatrix(r, 1), want[r - 1].section(u'|', 0, 0));
                else
                    EXPECT_EQ(got[r - 1], want[r - 1]);
            }
        }
}

TEST(Grid, RowsInsertedAndRemovedInsideTheRunsShiftTheRowsAfterThem)
{
    TailGrid t;
    Grid &g = *t.g;
    QStringList want = TailGrid::appended();
    g.RemoveItem(4); // A1, inside A
    want.removeAt(3);
    EXPECT_EQ(t.texts(), want);
    EXPECT_EQ(g.AddItem(QStringLiteral("\tn1\tn2"), 9), 9); // before B1
    want.insert(8, QStringLiteral("n1|n2"));
    EXPECT_EQ(t.texts(), want);
    g.RemoveItem(g.Rows() - 1); // B2, the last
    want.removeLast();
    EXPECT_EQ(g.AddItem(QStringLiteral("\tend")), 11);
    want << QStringLiteral("end|");
    EXPECT_EQ(t.texts(), want);
    EXPECT_EQ(g.RowHeight(8), 600); // B0 kept its run's height
    EXPECT_EQ(g.RowHeight(9), 300);
    EXPECT_EQ(g.RowHeight(10), 600);

    // Subtotals insert their rows between rows of record sets; a key's run
    // goes on across two record sets.
    auto h = makeGrid(1, 0, 3);
    const GridFieldMap map = GridFieldMap().bind(0, 0).bind(1, 1);
    h->AppendRecordSet(RecordSet(QStringList{"key", "qty"}, QVector<QVector<QVariant>>{{"K1", 1}, {"K1", 2}}), map);
    h->AppendRecordSet(RecordSet(QStringList{"key", "qty"}, QVector<QVector<QVariant>>{{"K1", 4}, {"K2", 5}}), map);
    h->Subtotal(0, 1, QStringLiteral("合计"), Qt::gray);
    EXPECT_EQ(column(*h, 0), (QStringList{"K1", "K1", "K1", "合计", "K2", "合计"}));
    EXPECT_EQ(column(*h, 1), (QStringList{"1", "2", "4", "7", "5", "5"}));
    h->ClearSubtotals();
    EXPECT_EQ(column(*h, 1), (QStringList{"1", "2", "4", "5"}));
}

TEST(Grid, ASourceIsLetGoWhenNoRowReadsItAnyMore)
{
    TailGrid t;
    Grid &g = *t.g;
    EXPECT_EQ(t.a.use_count(), 2);
    EXPECT_EQ(t.b.use_count(), 2);

    g.setRows(10); // inside B
    EXPECT_EQ(t.texts(), TailGrid::appended().mid(0, 9));
    EXPECT_EQ(t.b.use_count(), 2);
    g.setRows(9); // B's rows all gone
    EXPECT_EQ(t.b.use_count(), 1);
    g.setRows(5); // inside A
    EXPECT_EQ(t.texts(), TailGrid::appended().mid(0, 4));
    EXPECT_EQ(t.a.use_count(), 2);

    g.setTextMatrix(3, 2, QStringLiteral("w3"));
    EXPECT_EQ(t.a.use_count(), 2); // row 4 still reads it

    // Rows added at the end are empty and take their own texts.
    g.setRows(7);
    const QStringList grown{"1,1|1,2", "2,1|2,2", "A0.0|w3", "A1.0|A1.1", "|", "|"};
    EXPECT_EQ(t.texts(), grown);
    g.setTextMatrix(6, 1, QStringLiteral("new"));
    EXPECT_EQ(t.texts(), grown.mid(0, 5) + QStringList({"new|"}));

    // Once both of A's rows have their own texts, A is done with.
    g.setTextMatrix(4, 2, QStringLiteral("w4"));
    EXPECT_EQ(t.a.use_count(), 1);
    EXPECT_EQ(t.texts(), grown.mid(0, 3) + QStringList({"A1.0|w4", "|", "new|"}));

    // Cleared with a row read from B partly written, and listed again.
    TailGrid u;
    u.g->setRowData(9, 1); // rows up to B0 leave their runs
    u.g->setRows(u.g->FixedRows());
    EXPECT_EQ(u.a.use_count(), 1);
    EXPECT_EQ(u.b.use_count(), 1);
    auto c = std::make_shared<TaggedRows>(QStringLiteral("C"));
    EXPECT_EQ(u.g->AppendRowSource(c, 2, GridFieldMap().bind(1, 0).bind(2, 1)), 1);
    EXPECT_EQ(u.texts(), (QStringList{"C0.0|C0.1", "C1.0|C1.1"}));
    EXPECT_EQ(u.g->RowData(1), QVariant());
}

TEST(Grid, SortingMovesRowsOutOfTheirRuns)
{
    TailGrid t;
    Grid &g = *t.g;
    g.SortByColumn(1, SortStringDescending);
    EXPECT_EQ(t.texts(), (QStringList{"x1|y1", "x0|y0", "B2.0|B2.1", "B1.0|B1.1", "B0.0|B0.1", "A3.0|A3.1",
                                      "A2.0|A2.1", "A1.0|A1.1", "A0.0|A0.1", "2,1|2,2", "1,1|1,2"}));
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("0,1"));
    EXPECT_EQ(g.RowHeight(3), 600); // B2 took its height along
    EXPECT_EQ(g.RowHeight(1), 300);
    g.setRows(g.FixedRows());
    EXPECT_EQ(t.a.use_count(), 1);
    EXPECT_EQ(t.b.use_count(), 1);
}
