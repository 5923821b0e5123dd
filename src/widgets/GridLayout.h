#pragma once
#include "widgets/Grid.h"

#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <QVector>
#include <array>
#include <optional>


namespace ly {

class Connection;
struct AccountSetParams;

// Grid-wide values of a layout that the window keeps (the grid row of Xt_Grid).
struct GridSettings {
    int BeginCol = 0;        // grid column of the first layout column; columns before it stay hidden
    int DataRowHeight = 0;   // twips, the height of every data row the window adds
    int KeepDataRows = 0;
    int AssistantRows = 0;   // spare rows kept below the lines of an entry grid
    bool SaveHelpWidth_Flag = false;
    bool DeleteRowAsk_Flag = false;
    bool ShowSumGrid_Flag = false;
};

// What a column allows.
struct ColFlags {
    bool Edit_Flag = false;
    bool Help_Flag = false;
    bool Combo_Flag = false;
    bool ColSum_Flag = false;
    bool Zero_Empty_Flag = false;
    bool BooleanFlag = false;
};

// The numbers of a column.
struct ColSpecs {
    int Text_Data_Type = 0;    // data type 1 to 12 (InputFilters.h)
    int Text_Length = 0;
    int Text_Int_Length = 0;
    int Text_Deci_Length = 0;
    int NotAllowEmpty_Type = 0; // 1 must not be empty, 2 must not be zero
    int Help_Type = 0;
    int HelpReturnValue = 0;   // 0: a lookup puts the code into the cell, else the name
};

// The texts of a column, trimmed. ColIndex is the column's key ("001").
struct ColTexts {
    QString ColIndex;
    QString EmptyMessage;
    QString Help_Code;
    QString FieldsName;
    QString Combo_Code;
    // Entries 6 to 20 of the column-info array, for the window's own use.
    std::array<QString, 15> Own;
    QString &own(int entry) { return Own.at(std::size_t(entry - 6)); }
    const QString &own(int entry) const { return Own.at(std::size_t(entry - 6)); }
};

// Everything the layout says of one grid column; it moves with the column.
struct GridColumn {
    ColFlags Flags;
    ColSpecs Specs;
    ColTexts Texts;
};

// The layout of one grid as its window keeps it: the grid-wide values and one
// record per grid column (columns before BeginCol hold empty records).
class GridLayout {
public:
    QString GridCode;
    bool Loaded = false; // the layout code had rows when it was last loaded
    GridSettings Settings;
    QVector<GridColumn> Columns; // indexed by grid column

    int LastCol() const { return int(Columns.size()) - 1; }
    // The lowest grid column from 0 to lastCol (-1: the last) whose key,
    // trimmed, equals `key` exactly; nothing when no column carries it.
    std::optional<int> FindGridCol(QStringView key, int lastCol = -1) const;
    // FindGridCol, or -1 when no column carries the key.
    int ColOf(QStringView key) const { return FindGridCol(key).value_or(-1); }

    // The record of a grid column. Reading outside the layout gives an empty
    // record; changing one outside it throws std::out_of_range.
    const GridColumn &col(int c) const;
    GridColumn &col(int c);

    // Each column shows the record-set field named by its FieldsName (columns
    // without one, or naming no field of the set, stay empty).
    GridFieldMap fieldMap(const RecordSet &rs) const;
};

// FindGridCol over a layout's column records, as the windows call it.
std::optional<int> FindGridCol(QStringView key, const GridLayout &layout, int lastCol);

// Lays the grid out from the rows of its layout code in Xt_Grid and fills the
// layout (all of it anew). A layout the installation puts on file that
// lacks any of its rows (the grid-wide row or a column's) throws
// SetUpRowMissing and changes nothing; a code without rows that the
// installation has none of either leaves the grid and the column records as
// they were, resets Settings and returns false. Database errors are thrown
// (DbError). The session's account-set connection and digit counts
// are used unless given. The grid gets every column's key (Grid::ColKey) and
// the layout follows the operator's column drags from then on
// (FollowGridColumnMoves): windows do not call MoveGridColInfo themselves.
bool LoadGridFormat(Grid &grid, const QString &gridCode, GridLayout &layout);
bool LoadGridFormat(Connection &conn, const AccountSetParams &params, Grid &grid, const QString &gridCode,
                    GridLayout &layout);

// The number format of a layout column (empty: none): with thousands
// separators when colFormat is set, its decimals from the data type's digit
// count of the account set (8, 11 amounts; 9, 12 quantities; 10 prices) or
// else from deciLength; without separators only when intLength is not 0.
QString gridColumnFormat(bool colFormat, int intLength, int deciLength, int dataType, const AccountSetParams &params);

// --- saved column layout --------------------------------------------------
// Writes only ColId (the present order), ColWidth and ColHidden of Xt_Grid;
// every column row is matched to its grid column by its key (ColIndex: the
// grid's ColKey, else the layout's record), never by title or list position.

// Stores the present order and widths of the grid's columns and tells the
// operator ("表格格式保存完毕!", or the failure message after a roll-back).
bool SaveGridFormat(Grid &grid, const QString &gridCode, const GridLayout &layout);
bool SaveGridFormat(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout);
// Puts the designed widths (DefaultColWidth) back on the grid and in the table.
bool RestoreGridFormat(Grid &grid, const QString &gridCode, const GridLayout &layout);
bool RestoreGridFormat(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout);
// The key of a layout code's column row in Xt_Grid (Grid_Code, ColIndex).
QVariantMap gridLayoutRowKey(const QString &gridCode, const QString &colIndex);
// What the operator is told when a write of the layout failed and was rolled back.
QString gridLayoutSaveFailed();
// Shows or hides the grid's layout columns as their stored ColHidden says.
void ApplyGridColumnSettings(Grid &grid, const QString &gridCode, const GridLayout &layout);
void ApplyGridColumnSettings(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout);

// Moves the record of grid column fromCol to toCol, shifting those between, so
// that keys, flags and numbers keep naming the grid's columns after a drag. A
// target left of BeginCol becomes BeginCol (and toCol tells the caller). False
// when a column is outside the layout (nothing moved).
bool MoveGridColInfo(int &fromCol, int &toCol, GridLayout &layout);
// Keeps the layout in step with the operator's column drags on this grid: a
// drop left of BeginCol lands on BeginCol, and the layout's records move with
// the grid's columns. LoadGridFormat calls it; calling it again replaces the
// earlier link. The layout must live as long as the grid.
void FollowGridColumnMoves(Grid &grid, GridLayout &layout);

} // namespace ly
