/*
 * Turns the Xt_Grid rows of a layout code into a live grid plus a GridLayout record, and writes
 * later changes of order and width back. Loading runs in stages: the first row yields the
 * grid-wide shape, the other rows yield one entry per column, and both are then applied to the
 * grid with redrawing off. After that the layout is kept in step with column drags, so grid and
 * records share one column numbering. Saving, restoring and re-applying visibility go through one
 * helper that matches stored rows to grid columns by key. Those paths therefore need a grid whose
 * keys, or whose layout records, are already filled.
 */
#include "widgets/GridLayout.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"

#include "widgets/Twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <algorithm>
#include <functional>

namespace ly {

namespace {

const QString kRestoreFailed = QStringLiteral("恢复过程中出现未知错误,程序自动恢复保存前状态!");

// ColId carries the saved order and ColIndex breaks ties. Callers treat the first row as the
// grid-wide one; saving numbers columns from 1, so that row stays first while its ColId is below
// 1.
RecordSet layoutRows(Connection &conn, const QString &gridCode)
{
    return conn.query(QStringLiteral("SELECT * FROM Xt_Grid WHERE Grid_Code = ? ORDER BY ColId, ColIndex"),
                      {gridCode});
}

// The key of a grid column: the grid keeps it with the column wherever the
// operator drags it; a grid shaped by other means falls back on the layout.
QString keyOfGridCol(const Grid &grid, const GridLayout &layout, int c)
{
    const QString k = grid.ColKey(c).trimmed();
    return k.isEmpty() ? layout.col(c).Texts.ColIndex.trimmed() : k;
}

// The search starts at BeginCol, so the hidden columns before it never match, and the lowest
// column wins if a key occurs twice.
int gridColOfKey(const Grid &grid, const GridLayout &layout, int beginCol, const QString &key)
{
    // Without this test an empty key would match the first column that has no key of its own.
    if (key.isEmpty())
        return -1;
    for (int c = std::max(beginCol, 0); c < grid.Cols(); ++c)
        if (keyOfGridCol(grid, layout, c) == key)
            return c;
    return -1;
}

// Runs `each` on every column row of a grid code (the grid row, which comes
// first, gives BeginCol) with the grid column showing its key, -1 when none.
void forEachColumnRow(Connection &conn, const Grid &grid, const GridLayout &layout, const QString &code,
                      const std::function<void(const RecordSet &row, int col, int beginCol)> &each)
{
    // A code without rows makes no calls at all, and so does one that has just its grid row.
    RecordSet rs = layoutRows(conn, code);
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    const int beginCol = rs.toInt(u"BeginCol");
    for (rs.moveNext(); !rs.eof(); rs.moveNext())
        each(rs, gridColOfKey(grid, layout, beginCol, rs.trimmed(u"ColIndex")), beginCol);
}

} // namespace

// --- layout records -------------------------------------------------------------

std::optional<int> GridLayout::FindGridCol(QStringView key, int lastCol) const
{
    // A negative lastCol means the whole layout, and a larger one is cut to the last record. With
    // no records LastCol is -1, so the loop does not run.
    const int last = lastCol < 0 ? LastCol() : std::min(lastCol, LastCol());
    for (int c = 0; c <= last; ++c)
        if (QStringView(Columns.at(c).Texts.ColIndex).trimmed() == key)
            return c;
    return std::nullopt;
}

const GridColumn &GridLayout::col(int c) const
{
    // One shared empty record serves each read outside the layout, so the returned reference stays
    // valid. Its numbers are 0, its flags false and its texts empty.
    static const GridColumn empty;
    return c >= 0 && c < Columns.size() ? Columns.at(c) : empty;
}

GridColumn &GridLayout::col(int c)
{
    // Writing must not fall back on a shared empty record as reading does, because a change made
    // there would show up in later reads outside the layout.
    if (c < 0 || c >= Columns.size())
        throw std::out_of_range("grid column outside the layout " + GridCode.toStdString());
    return Columns[c];
}

GridFieldMap GridLayout::fieldMap(const RecordSet &rs) const
{
    GridFieldMap m;
    for (int c = 0; c < Columns.size(); ++c) {
        // The map is keyed by grid column, so one built before a column drag no longer fits the
        // layout afterwards.
        const QString &name = Columns.at(c).Texts.FieldsName;
        if (!name.isEmpty())
            m.bind(c, rs.fieldIndex(name));
    }
    return m;
}

std::optional<int> FindGridCol(QStringView key, const GridLayout &layout, int lastCol)
{
    return layout.FindGridCol(key, lastCol);
}

// --- loading ---------------------------------------------------------------------

QString gridColumnFormat(bool colFormat, int intLength, int deciLength, int dataType, const AccountSetParams &params)
{
    // A negative digit count is taken as none. With 0 digits the pattern still ends in its point,
    // as in "#,##0.".
    auto zeros = [](int n) { return QString(std::max(n, 0), u'0'); };
    // For example, intLength 8 and deciLength 3 give "##0.000", while intLength 0 gives no format
    // whatever deciLength says.
    if (!colFormat)
        return intLength != 0 ? QStringLiteral("##0.") + zeros(deciLength) : QString();
    switch (dataType) {
    case TypeSignedAmount:
    case TypeUnsignedAmount:
        return QStringLiteral("#,##0.") + zeros(params.Int_AmountDecimals);
    case TypeSignedQuantity:
    case TypeUnsignedQuantity:
        return QStringLiteral("#,##0.") + zeros(params.Int_QuantityDecimals);
    case TypePrice:
        return QStringLiteral("#,##0.") + zeros(params.Int_PriceDecimals);
    default:
        // Types without a digit count in the account set use the column's own: deciLength 1 gives
        // "#,##0.0" when intLength is set. With intLength 0 the column's deciLength is ignored and
        // two decimals are used.
        return intLength != 0 ? QStringLiteral("#,##0.") + zeros(deciLength) : QStringLiteral("#,##0.00");
    }
}

bool LoadGridFormat(Grid &grid, const QString &gridCode, GridLayout &layout)
{
    Session &s = Session::current();
    return LoadGridFormat(s.DataConnect(), s.params, grid, gridCode, layout);
}

namespace {

// The layout's first row: the grid as a whole.
struct GridShape {
    bool placed = false; // at the stored position and size
    int left = 0, top = 0, width = 0, height = 0;
    // readGridShape raises negative column and row counts to 0, and shapeGrid further limits
    // fixCols to the number of columns.
    int fixCols = 0, fixRows = 0, fixRowHeight = 0;
    int explorerBar = 0;
    bool selectRow = false;
};

// Expects the record set to stand on the grid-wide row. Values needed after loading go into gs,
// which is part of the layout; the returned shape serves just the current load.
GridShape readGridShape(const RecordSet &rs, GridSettings &gs)
{
    // BeginCol becomes the base index into the column vectors, so a negative stored value must not
    // get through.
    gs.BeginCol = std::max(rs.toInt(u"BeginCol"), 0);
    gs.DataRowHeight = rs.toInt(u"DataRowHeight");
    gs.KeepDataRows = rs.toInt(u"KeepDataRows");
    gs.AssistantRows = rs.toInt(u"AssistantRows");
    gs.SaveHelpWidth_Flag = rs.toBool(u"SaveHelpWidth_Flag");
    gs.DeleteRowAsk_Flag = rs.toBool(u"DeleteRowAsk_Flag");
    gs.ShowSumGrid_Flag = rs.toBool(u"ShowSumGrid_Flag");
    GridShape g;
    g.placed = rs.toInt(u"GridType") == 1;
    g.left = rs.toInt(u"GridLeft");
    g.top = rs.toInt(u"GridTop");
    g.width = rs.toInt(u"Gridwidth");
    g.height = rs.toInt(u"GridHeight");
    g.fixCols = std::max(rs.toInt(u"FixCols"), 0);
    g.fixRows = std::max(rs.toInt(u"FixRows"), 0);
    g.fixRowHeight = rs.toInt(u"FixRowHeight");
    g.explorerBar = rs.toInt(u"explorerbar");
    g.selectRow = rs.toBool(u"SelectRow_Flag");
    return g;
}

// How each column shows: its titles (one per fixed row, at most three),
// width, format, alignment and whether it is hidden.
struct ColumnLooks {
    // The vectors are all n long and indexed by grid column, like layout.Columns. Entries before
    // BeginCol keep their defaults, since no row describes them.
    QVector<QStringList> titles;
    QVector<int> widths;
    QVector<QString> formats;
    QVector<int> aligns;
    QVector<bool> hidden;
};

// The layout's other rows, a column each from BeginCol on.
ColumnLooks readGridColumns(RecordSet &rs, const AccountSetParams &params, const GridShape &shape, int n,
                            GridLayout &layout)
{
    const int beginCol = layout.Settings.BeginCol;
    // With fixRows 5 each column gets three titles, as there are three title fields;
    // showGridColumns leaves the remaining two rows blank.
    ColumnLooks looks{QVector<QStringList>(n, QStringList(qsizetype(std::min(shape.fixRows, 3)), QString())),
                      QVector<int>(n, 0), QVector<QString>(n), QVector<int>(n, 0), QVector<bool>(n, false)};
    // Starting from new records keeps anything of an earlier load, including the windows' own
    // texts, out of this one.
    layout.Columns = QVector<GridColumn>(n);
    // Row 0 is the grid-wide row, so row k + 1 describes column beginCol + k. With BeginCol 2 and
    // four rows, rows 1 to 3 fill columns 2 to 4 and n is 5, which keeps c inside the vectors.
    for (int k = 0; k < rs.recordCount() - 1; ++k) {
        rs.moveTo(k + 1);
        const int c = beginCol + k;
        looks.widths[c] = rs.toInt(u"ColWidth");
        const QStringView titleNames[] = {u"ColTitle1", u"ColTitle2", u"ColTitle3"};
        for (int t = 0; t < looks.titles[c].size(); ++t)
            looks.titles[c][t] = rs.trimmed(titleNames[t]);
        looks.formats[c] = gridColumnFormat(rs.toBool(u"ColFormat"), rs.toInt(u"Text_Int_Length"),
                                            rs.toInt(u"Text_Deci_Length"), rs.toInt(u"Text_Data_Type"), params);
        looks.aligns[c] = rs.toInt(u"ColAlignment");
        looks.hidden[c] = rs.toBool(u"ColHidden");

        GridColumn &gc = layout.Columns[c];
        gc.Flags.Edit_Flag = rs.toBool(u"Edit_Flag");
        gc.Flags.Help_Flag = rs.toBool(u"Help_Flag");
        gc.Flags.Combo_Flag = rs.toBool(u"Combo_Flag");
        gc.Flags.ColSum_Flag = rs.toBool(u"ColSum_Flag");
        gc.Flags.Zero_Empty_Flag = rs.toBool(u"Zero_Empty_Flag");
        gc.Flags.BooleanFlag = rs.toBool(u"BooleanFlag");
        gc.Specs.Text_Data_Type = rs.toInt(u"Text_Data_Type");
        gc.Specs.Text_Length = rs.toInt(u"Text_Length");
        gc.Specs.Text_Int_Length = rs.toInt(u"Text_Int_Length");
        gc.Specs.Text_Deci_Length = rs.toInt(u"Text_Deci_Length");
        gc.Specs.NotAllowEmpty_Type = rs.toInt(u"NotAllowEmpty_Type");
        gc.Specs.Help_Type = rs.toInt(u"Help_Type");
        gc.Specs.HelpReturnValue = rs.toInt(u"HelpReturnValue");
        // The key is stored trimmed because showGridColumns hands it to the grid and later lookups
        // compare against trimmed keys.
        gc.Texts.ColIndex = rs.trimmed(u"ColIndex");
        gc.Texts.EmptyMessage = rs.trimmed(u"EmptyMessage");
        gc.Texts.Help_Code = rs.trimmed(u"Help_Code");
        gc.Texts.FieldsName = rs.trimmed(u"FieldsName");
        gc.Texts.Combo_Code = rs.trimmed(u"Combo_Code");
    }
    return looks;
}

void shapeGrid(Grid &grid, const GridShape &shape, const GridSettings &gs, int n)
{
    if (shape.placed)
        grid.Move(shape.left, shape.top, shape.width, shape.height);
    grid.setBackColorFixed(QApplication::palette().color(QPalette::Button));
    // The row count becomes that of the title rows, so a load leaves the grid without data rows
    // and the window has to fill it afterwards.
    grid.setRows(shape.fixRows);
    grid.setFixedRows(shape.fixRows);
    grid.setCols(n);
    grid.setFixedCols(std::min(shape.fixCols, n));
    grid.setAllowUserResizing(ResizeBoth);
    grid.setMergeCells(MergeFixedOnly);
    const QPalette pal = QApplication::palette();
    if (shape.selectRow) {
        grid.setSelectionMode(SelectionByRow);
        grid.setFocusRect(FocusRectLight);
        grid.setBackColorSel(pal.color(QPalette::Highlight));
        grid.setForeColorSel(pal.color(QPalette::HighlightedText));
    } else {
        // Entry grids: only the heavy frame of the current cell shows.
        grid.setSelectionMode(SelectionFree);
        grid.setFocusRect(FocusRectHeavy);
        // The selection takes the colours of ordinary cells, so a selected range does not stand
        // out.
        grid.setBackColorSel(pal.color(QPalette::Base));
        grid.setForeColorSel(pal.color(QPalette::Text));
    }
    grid.setExplorerBar(shape.explorerBar);
    grid.setWordWrap(true);
    // A stored height of 0 or less leaves the grid's present default height in force.
    if (gs.DataRowHeight > 0)
        grid.setDefaultRowHeight(gs.DataRowHeight);
}

// How tall a title row must be for every caption in it to show whole, as
// the grid wraps it in its column: at least the layout's height.
int titleRowHeight(const Grid &grid, const ColumnLooks &looks, int row, int n, int beginCol, int layoutHeight)
{
    const QFontMetrics fm(grid.font());
    // The text's inner box in a cell, as the grid paints it.
    constexpr int kCellMarginsPx = 5;
    constexpr int kCellPaddingPx = 2;
    // Hidden columns and rows beyond the stored titles count as having no caption, so they never
    // add to the height. A hidden column also ends a run of equal captions.
    const auto title = [&](int c) {
        return looks.hidden[c] || row >= looks.titles[c].size() ? QString() : looks.titles[c][row];
    };
    int tallest = 0;
    for (int c = beginCol; c < n;) {
        const QString text = title(c);
        // Neighbours of one caption are one merged cell.
        int widthTwips = 0;
        int next = c;
        // Column c is taken in even when its caption is empty, so the outer loop moves on each
        // time. Captions "A", "A", "B" with widths 900, 900 and 1200 are measured as one box of
        // 1800 twips and one of 1200.
        while (next < n && (next == c || (!text.isEmpty() && title(next) == text))) {
            widthTwips += looks.hidden[next] ? 0 : looks.widths[next];
            ++next;
        }
        c = next;
        if (text.isEmpty())
            continue;
        // Very narrow columns would otherwise give a zero or negative width to wrap in.
        const int width = std::max(1, twipsToPixels(widthTwips, &grid) - kCellMarginsPx);
        // The height of 10000 is just ample room: the width forces the wrapping, and the height of
        // the returned box is what counts.
        const QRect box = fm.boundingRect(QRect(0, 0, width, 10000), Qt::AlignCenter | Qt::TextWordWrap, text);
        tallest = std::max(tallest, box.height() + kCellPaddingPx);
    }
    // Measuring is done in pixels while row heights are in twips, hence the conversion. Without
    // any caption tallest stays 0 and the layout's height decides.
    return std::max(layoutHeight, pixelsToTwips(tallest, &grid));
}

// The title rows, then every column; those before BeginCol hidden and of no width.
void showGridColumns(Grid &grid, const GridShape &shape, const ColumnLooks &looks, const GridLayout &layout, int n)
{
    const int beginCol = layout.Settings.BeginCol;
    for (int r = 0; r < shape.fixRows; ++r) {
        grid.setMergeRow(r, true);
        // A caption longer than its column wraps; the row grows to hold it.
        grid.setRowHeight(r, titleRowHeight(grid, looks, r, n, beginCol, shape.fixRowHeight));
        for (int c = 0; c < n; ++c)
            grid.setTextMatrix(r, c, r < looks.titles[c].size() ? looks.titles[c][r] : QString());
    }
    for (int c = 0; c < n; ++c) {
        // A column hidden by its row still receives its stored width below, so
        // ApplyGridColumnSettings can show it later by changing visibility alone.
        grid.setColHidden(c, c < beginCol || looks.hidden[c]);
        grid.setMergeCol(c, true);
        grid.setColWidth(c, c < beginCol ? 0 : looks.widths[c]);
        grid.setColAlignment(c, looks.aligns[c]);
        grid.setColFormat(c, looks.formats[c]);
        grid.setColDataType(c, layout.Columns[c].Flags.BooleanFlag ? GridDataBoolean : 0);
        grid.setFixedAlignment(c, AlignCenterCenter);
        // From here on keyOfGridCol can identify the column by the grid's own key, wherever it has
        // been moved.
        grid.setColKey(c, layout.Columns[c].Texts.ColIndex);
    }
}

} // namespace

bool LoadGridFormat(Connection &conn, const AccountSetParams &params, Grid &grid, const QString &gridCode,
                    GridLayout &layout)
{
    // Reading and checking the rows come before any change to layout or grid, so an incomplete
    // layout throws while both are still as they were.
    RecordSet rs = layoutRows(conn, gridCode);
    // Part of a layout is none: a grid built without its grid-wide row or a
    // column's would shift every column after it, or lose a column's rules.
    if (!installedSetUpKeys(QStringLiteral("Xt_Grid"), {gridCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("Xt_Grid"), gridCode, rs);
    layout.Settings = GridSettings{};
    if (rs.recordCount() == 0) {
        layout.Loaded = false;
        return false;
    }
    layout.GridCode = gridCode;
    layout.Loaded = true;

    rs.moveFirst();
    const GridShape shape = readGridShape(rs, layout.Settings);
    // The grid-wide row makes no column, hence the minus one: BeginCol 1 with five rows gives n =
    // 5, column 0 hidden and columns 1 to 4 from the rows.
    const int n = layout.Settings.BeginCol + rs.recordCount() - 1;
    const ColumnLooks looks = readGridColumns(rs, params, shape, n, layout);

    // The caller's redraw state is put back rather than simply switched on, so a caller that had
    // turned redrawing off keeps it off.
    const bool redraw = grid.Redraw();
    grid.setRedraw(false);
    shapeGrid(grid, shape, layout.Settings, n);
    showGridColumns(grid, shape, looks, layout, n);
    grid.setRedraw(redraw);
    FollowGridColumnMoves(grid, layout);
    return true;
}

// --- column moves -----------------------------------------------------------------

bool MoveGridColInfo(int &fromCol, int &toCol, GridLayout &layout)
{
    // The limit applies to moves to the left. Both arguments are references, so the corrected
    // target reaches the caller, even when the range test below then refuses the move.
    if (toCol < fromCol && toCol < layout.Settings.BeginCol)
        toCol = layout.Settings.BeginCol;
    const int last = layout.LastCol();
    if (fromCol < 0 || fromCol > last || toCol < 0 || toCol > last)
        return false;
    // The copy is needed because the first shift overwrites this slot. Moving column 0 to 2 in A B
    // C D shifts B and C left and then puts A at 2, giving B C A D.
    const GridColumn moved = layout.Columns.at(fromCol);
    if (fromCol < toCol)
        for (int k = fromCol; k < toCol; ++k)
            layout.Columns[k] = layout.Columns.at(k + 1);
    else
        for (int k = fromCol; k > toCol; --k)
            layout.Columns[k] = layout.Columns.at(k - 1);
    layout.Columns[toCol] = moved;
    return true;
}

void FollowGridColumnMoves(Grid &grid, GridLayout &layout)
{
    // One follower per grid: laying the grid out again replaces it.
    static const QString kName = QStringLiteral("ly_gridLayoutFollower");
    // Deleting the old follower also drops its connection, because it is the connection's
    // receiver. Were it left in place, one drag would move the records twice. Deleting null on the
    // first call does nothing.
    delete grid.findChild<QObject *>(kName, Qt::FindDirectChildrenOnly);
    auto *follower = new QObject(&grid);
    follower->setObjectName(kName);
    // The position is taken by reference, so a target corrected to BeginCol goes back to the grid.
    // A move the layout refuses is answered with -1. The lambda holds a reference to the layout,
    // not a copy.
    QObject::connect(&grid, &Grid::BeforeMoveColumn, follower, [&layout](int col, int &position) {
        int from = col;
        if (!MoveGridColInfo(from, position, layout))
            position = -1;
    });
}

// --- saving and restoring ---------------------------------------------------------------

QVariantMap gridLayoutRowKey(const QString &gridCode, const QString &colIndex)
{
    // Both parts are needed to name one column row, since different grid codes may use the same
    // ColIndex.
    return {{QStringLiteral("Grid_Code"), gridCode}, {QStringLiteral("ColIndex"), colIndex}};
}

QString gridLayoutSaveFailed()
{
    return QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
}

bool SaveGridFormat(Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    return SaveGridFormat(Session::current().DataConnect(), grid, gridCode, layout);
}

bool SaveGridFormat(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    const QString code = gridCode.trimmed();
    try {
        Transaction t(conn);
        // A stored row whose key no grid column shows is skipped and keeps its old ColId and
        // ColWidth.
        forEachColumnRow(conn, grid, layout, code, [&](const RecordSet &rs, int k, int beginCol) {
            if (k < 0)
                return;
            // The row is addressed by ColIndex as stored, although the match used the trimmed key.
            // ColId counts from 1 at BeginCol: with BeginCol 2, grid column 4 is saved as 3.
            conn.updateRow(QStringLiteral("Xt_Grid"), gridLayoutRowKey(code, rs.text(u"ColIndex")),
                           {{QStringLiteral("ColId"), k - beginCol + 1}, {QStringLiteral("ColWidth"), grid.ColWidth(k)}});
        });
        // All rows are committed together. An exception leaves the block before this point, and
        // the Transaction object is gone before the message appears.
        t.commit();
    } catch (const std::exception &) {
        ShowMsg(gridLayoutSaveFailed(), MsgOk, IconStop);
        return false;
    }
    ShowMsg(QStringLiteral("表格格式保存完毕!"), MsgOk, IconInformation);
    return true;
}

bool RestoreGridFormat(Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    return RestoreGridFormat(Session::current().DataConnect(), grid, gridCode, layout);
}

bool RestoreGridFormat(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    const QString code = gridCode.trimmed();
    // New widths are collected here and put on the grid after the commit, so a failed write leaves
    // the grid's widths untouched.
    QVector<std::pair<int, int>> widths;
    try {
        Transaction t(conn);
        forEachColumnRow(conn, grid, layout, code, [&](const RecordSet &rs, int k, int) {
            const int designed = rs.toInt(u"DefaultColWidth");
            // A column without a designed width keeps the one it has.
            if (k < 0 || designed <= 0)
                return;
            conn.updateRow(QStringLiteral("Xt_Grid"), gridLayoutRowKey(code, rs.text(u"ColIndex")),
                           {{QStringLiteral("ColWidth"), designed}});
            widths.push_back({k, designed});
        });
        t.commit();
    } catch (const std::exception &) {
        ShowMsg(kRestoreFailed, MsgOk, IconStop);
        return false;
    }
    for (const auto &[k, w] : widths)
        grid.setColWidth(k, w);
    return true;
}

// --- column choice -------------------------------------------------------------------

void ApplyGridColumnSettings(Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    ApplyGridColumnSettings(Session::current().DataConnect(), grid, gridCode, layout);
}

void ApplyGridColumnSettings(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    // Columns without a stored row, and those before BeginCol, keep their present visibility.
    forEachColumnRow(conn, grid, layout, gridCode.trimmed(), [&](const RecordSet &rs, int k, int) {
        if (k >= 0)
            grid.setColHidden(k, rs.toBool(u"ColHidden"));
    });
}

} // namespace ly
