#pragma once
// The grid's value types: alignment, merge, selection and sort codes, cell
// ranges, the field map of a record set and the row source, the cell text
// formatting. Apart from the Grid class, so the grid's private state can
// name them without the widget.
#include "core/InputFilters.h"
#include "db/RecordSet.h"

#include <QColor>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace ly {

// Cell alignment codes (ColAlignment, FixedAlignment, CellAlignment), stored
// in the layouts as these numbers.
enum GridAlign {
    AlignLeftTop = 0,
    AlignLeftCenter = 1,
    AlignLeftBottom = 2,
    AlignCenterTop = 3,
    AlignCenterCenter = 4,
    AlignCenterBottom = 5,
    AlignRightTop = 6,
    AlignRightCenter = 7,
    AlignRightBottom = 8,
    AlignGeneral = 9, // text left, numbers right
};

// ColDataType: only the Boolean type changes how a column shows (a check box
// that reads the text as true or false); every other type shows the text.
constexpr int GridDataBoolean = 11;

// MergeCells: which cells with equal texts join their flagged neighbours
// (MergeRow for neighbours in a row, MergeCol for neighbours in a column).
enum GridMerge {
    MergeNever = 0,
    MergeFree = 1,      // any cells
    MergeFixedOnly = 5, // the header (fixed) rows only
};

enum GridSelection { SelectionFree = 0, SelectionByRow = 1, SelectionByColumn = 2 };
enum GridFocusRect { FocusRectNone = 0, FocusRectLight = 1, FocusRectHeavy = 2 };
enum GridHighLight { HighLightNever = 0, HighLightAlways = 1, HighLightWithFocus = 2 };
// ExplorerBar: what the operator may do with the header of a column.
enum GridExplorerBar { ExplorerNone = 0, ExplorerSort = 1, ExplorerMove = 2, ExplorerSortAndMove = 3 };
// AllowUserResizing: 1 column widths, 2 row heights, 3 both.
enum GridResizing { ResizeNone = 0, ResizeColumns = 1, ResizeRows = 2, ResizeBoth = 3 };

// Sort orders. Generic compares two numbers as numbers and anything else as
// text; String compares texts code point by code point ("10" before "9").
enum GridSort {
    SortNone = 0,
    SortGenericAscending = 1,
    SortGenericDescending = 2,
    SortNumericAscending = 3,
    SortNumericDescending = 4,
    SortStringNoCaseAscending = 5,
    SortStringNoCaseDescending = 6,
    SortStringAscending = 7,
    SortStringDescending = 8,
};

// A block of cells, first and last row and column (inclusive).
struct GridRange {
    int row1 = 0;
    int col1 = 0;
    int row2 = 0;
    int col2 = 0;
    bool operator==(const GridRange &) const = default;
};

// Which field of a record set each grid column shows, for Grid::AppendRecordSet.
struct GridFieldMap {
    QVector<int> fieldOfCol; // indexed by grid column; -1 (or beyond the end): no field
    bool trimmed = true;     // texts without surrounding blanks, as the windows write them

    // Field i shows in grid column firstCol + i.
    static GridFieldMap inOrder(const RecordSet &rs, int firstCol = 0);
    GridFieldMap &bind(int col, int field);
    // Throws std::out_of_range when the record set has no such field.
    GridFieldMap &bind(int col, const RecordSet &rs, QStringView fieldName);
    int field(int col) const { return col >= 0 && col < fieldOfCol.size() ? fieldOfCol.at(col) : -1; }
};

// Where the cells of rows appended with Grid::AppendRowSource come from: asked
// for a text only when a cell is read or painted (a long list read by pages).
class GridRowSource {
public:
    virtual ~GridRowSource() = default;
    virtual QString text(int row, int field) const = 0;
};

// Formats a cell text with a number format of the grid ("#,##0.00", "##0.",
// "0.000"): '#' an optional digit, '0' a required one, ',' thousands
// separators, '.' the decimal point; rounded half away from zero. A text that
// is not a number, an empty text, and a format that is not a number format
// give the text unchanged.
QString formatGridText(const QString &text, const QString &format);
// How a Boolean cell reads its text: "True" in any case, or a number other than 0.
bool gridTextIsTrue(const QString &text);

} // namespace ly
