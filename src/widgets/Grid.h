#pragma once
#include "core/InputFilters.h"
#include "widgets/GridTypes.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace ly {

class GridModel;
struct GridPrivate;

// The grid control of every list, report and entry window.
//
// Rows and columns are counted from 0 with the fixed ones: rows 0 to
// FixedRows() - 1 are the header, columns 0 to FixedCols() - 1 do not scroll.
// Every size and position is in twips. Cells keep exactly the text written to
// them (TextMatrix); formats and check boxes only change how a cell shows.
//
// The current cell (Row, Col) moves by the operator or by code (setRow,
// setCol, Select) alike, and every move raises BeforeRowColChange (which may
// cancel it) and LeaveCell before, EnterCell and AfterRowColChange after.
// Indexes out of range read as empty and are ignored on write.
//
// Windows never build the shape themselves: LoadGridFormat (GridLayout.h)
// shapes the grid from its layout code. Rows are added with AddItem or, for a
// query result, AppendRecordSet, which keeps the record set's block and makes
// cell texts only when they are read or painted.
class Grid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // --- shape -------------------------------------------------------------
    int Rows() const;
    // Adds empty rows at the end or removes rows from the end; setting it to
    // FixedRows() removes every data row.
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const;
    void setFixedRows(int rows); // grows Rows() when needed
    int FixedCols() const;
    void setFixedCols(int cols); // grows Cols() when needed

    // --- current cell and selection ----------------------------------------
    int Row() const;
    void setRow(int row); // a move: raises the leave and enter events
    int Col() const;
    void setCol(int col);
    // Moves the current cell to (row, col) in one move and selects up to
    // (rowSel, colSel) (-1: the cell itself). Returns false when a
    // BeforeRowColChange handler cancelled the move or the cell is out of range.
    bool Select(int row, int col, int rowSel = -1, int colSel = -1);
    int RowSel() const;
    void setRowSel(int row);
    int ColSel() const;
    void setColSel(int col);
    // Text of the current cell.
    QString Text() const;
    void setText(const QString &text);

    // --- scrolling ---------------------------------------------------------
    int TopRow() const;       // first scrollable row shown
    void setTopRow(int row);  // kept between FixedRows() and the last top that still fills the grid
    int LeftCol() const;      // first scrollable column shown
    void setLeftCol(int col);
    int BottomRow() const;    // last row shown, even partly
    // Rows Page_Down and Page_Up move: one less than the rows the view shows
    // from the top row, rows past the last counted at the default height
    // (rows a list read by pages has yet to bring).
    int PageRows() const;
    int RightCol() const;     // last column shown, even partly
    // Scrolls so that the cell is shown.
    void ShowCell(int row, int col);

    // --- geometry of the current cell, relative to the grid control ----------
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;
    // Of any cell (twips, relative to the grid control; a cell scrolled away
    // reports where it would be).
    int CellLeftOf(int row, int col) const;
    int CellTopOf(int row, int col) const;

    // The control itself in twips, in its parent's coordinates.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void Move(int left, int top, int width, int height);
    // The cell under the mouse at the last mouse event (-1 outside the cells).
    int MouseRow() const;
    int MouseCol() const;

    // --- cells ---------------------------------------------------------------
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Which texts changed since MarkTextsSeen(), for a reader that keeps
    // figures of its own from them: -1 none, the row when every text written
    // was that one row's, kManyRowsWritten for more rows or a change of shape
    // (rows added, removed, appended or sorted, columns added or moved), and
    // before the first mark.
    static constexpr int kManyRowsWritten = -2;
    int RowWrittenSinceMark() const;
    void MarkTextsSeen();
    // The text as the cell shows it: formatted by its column's format in the
    // data rows; a Boolean data cell shows no text.
    QString TextDisplay(int row, int col) const;
    // Whether a Boolean data cell shows ticked.
    bool CellChecked(int row, int col) const;

    // Colours and weight of one cell, of a row and of the grid. An invalid
    // colour means "the colour of the row, else of the grid".
    QColor CellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor &color);
    QColor CellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor &color);
    bool CellFontBold(int row, int col) const;
    void setCellFontBold(int row, int col, bool bold);
    int CellAlignment(int row, int col) const; // -1: the column's
    void setCellAlignment(int row, int col, int alignment);
    QColor RowBackColor(int row) const;
    void setRowBackColor(int row, const QColor &color);
    QColor RowForeColor(int row) const;
    void setRowForeColor(int row, const QColor &color);

    QColor BackColor() const;
    void setBackColor(const QColor &color);
    QColor ForeColor() const;
    void setForeColor(const QColor &color);
    QColor BackColorFixed() const;
    void setBackColorFixed(const QColor &color);
    QColor ForeColorFixed() const;
    void setForeColorFixed(const QColor &color);
    QColor BackColorSel() const;
    void setBackColorSel(const QColor &color);
    QColor ForeColorSel() const;
    void setForeColorSel(const QColor &color);
    QColor BackColorAlternate() const; // invalid: none
    void setBackColorAlternate(const QColor &color);
    QColor GridColor() const;
    void setGridColor(const QColor &color);

    // A value a window keeps with a row or a column (moves with it).
    QVariant RowData(int row) const;
    void setRowData(int row, const QVariant &value);
    QVariant ColData(int col) const;
    void setColData(int col, const QVariant &value);
    // A value a window keeps with one cell (moves with its row and its
    // column; gone with its row). An invalid value removes it.
    QVariant CellData(int row, int col) const;
    void setCellData(int row, int col, const QVariant &value);

    // --- columns -------------------------------------------------------------
    int ColWidth(int col) const; // twips; a hidden column keeps its width
    void setColWidth(int col, int twips);
    int DefaultColWidth() const;
    void setDefaultColWidth(int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    int FixedAlignment(int col) const; // -1: the column's alignment
    void setFixedAlignment(int col, int alignment);
    QString ColFormat(int col) const;
    void setColFormat(int col, const QString &format);
    int ColDataType(int col) const;
    void setColDataType(int col, int dataType);
    bool ColHidden(int col) const;
    void setColHidden(int col, bool hidden);
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    // A key kept with the column wherever it moves; ColIndex finds it (-1 when none).
    QString ColKey(int col) const;
    void setColKey(int col, const QString &key);
    int ColIndex(QStringView key) const;
    // Moves column col to the given position, with its texts and settings; the
    // columns between shift by one. Raises no event (the operator's drag does).
    void setColPosition(int col, int position);

    // --- rows ----------------------------------------------------------------
    int RowHeight(int row) const; // twips
    void setRowHeight(int row, int twips);
    int DefaultRowHeight() const; // of rows that got no height of their own
    void setDefaultRowHeight(int twips);
    bool RowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    bool MergeRow(int row) const;
    void setMergeRow(int row, bool merge);

    // Adds a row at the end (row -1) or inserts it before `row`; the item's
    // tab-separated texts fill columns 0, 1, ... Returns the new row.
    int AddItem(const QString &item = QString(), int row = -1);
    void RemoveItem(int row);
    // Appends one data row per record: column c shows field map.field(c) (a
    // column without a field stays empty). The rows keep the record set's
    // block; texts are made when read. rowHeight -1 keeps the default height.
    // Returns the first appended row.
    int AppendRecordSet(const RecordSet &rs, const GridFieldMap &map, int rowHeight = -1);
    // Appends `rows` rows whose texts the source gives as they are read or
    // painted (field numbers as the map binds them).
    int AppendRowSource(std::shared_ptr<const GridRowSource> source, int rows, const GridFieldMap &map,
                        int rowHeight = -1);
    // The first data row from `row` (-1: from the first data row) whose text
    // in column col equals item; -1 when none.
    int FindRow(const QString &item, int row, int col, bool caseSensitive = true, bool fullMatch = true) const;

    // Subtotal rows: after each run of data rows with the same trimmed text in
    // groupCol, one marked row whose totalCol holds the run's sum (an empty or
    // non-numeric cell counts as 0; exact decimals), with `caption` in
    // groupCol and the back colour. Asked again, for the same or another total
    // column, it writes into the subtotal rows already there and adds a row
    // only for a run that has none; a subtotal row left without a run above it
    // is removed. Subtotal rows never count as data of a run. `each`, when
    // given, is called once per subtotal row after it is written, with the
    // run's first row and the subtotal row, for cells the sum does not fill;
    // it must not add or remove rows.
    void Subtotal(int groupCol, int totalCol, const QString &caption, const QColor &back,
                  const std::function<void(int firstRow, int subtotalRow)> &each = {});
    bool IsSubtotal(int row) const;
    // Removes every subtotal row.
    void ClearSubtotals();

    // Sorts the data rows by the current column.
    void Sort(int order);
    void SortByColumn(int col, int order);

    // --- grid-wide settings --------------------------------------------------
    int MergeCells() const;
    void setMergeCells(int mode);
    // The block of merged cells that holds (row, col); the cell alone when it
    // merges with nothing.
    GridRange GetMergedRange(int row, int col) const;
    void GetMergedRange(int row, int col, int &row1, int &col1, int &row2, int &col2) const;
    int SelectionMode() const;
    void setSelectionMode(int mode);
    int FocusRect() const;
    void setFocusRect(int mode);
    int HighLight() const;
    void setHighLight(int mode);
    int ExplorerBar() const;
    void setExplorerBar(int mode);
    int AllowUserResizing() const;
    void setAllowUserResizing(int mode);
    bool WordWrap() const;
    void setWordWrap(bool on);
    // Painting off around bulk changes; switching it on repaints once.
    bool Redraw() const;
    void setRedraw(bool on);

    // Writes every cell, fixed rows and columns and hidden ones included, as
    // UTF-8 text: cells separated by tabs, rows by CR LF (a tab or line break
    // inside a cell becomes a blank). Returns false when the file cannot be written.
    bool SaveGrid(const QString &fileName) const;

    // The cells as a Qt item model (display text, alignment, colours, check
    // state), for code that wants Qt's model interface.
    GridModel *model() const;

signals:
    // A click anywhere on the cells, the header included (MouseRow and
    // MouseCol tell where); a double click on the data rows only (the
    // header's double clicks belong to sizing and sorting).
    void Click();
    void DblClick();
    // Key codes are Qt::Key values; a handler that sets keyCode to 0 swallows the key.
    void KeyDown(int &keyCode, Qt::KeyboardModifiers shift);
    void KeyUp(int &keyCode, Qt::KeyboardModifiers shift);
    // The character a key types (13 Enter, 27 Esc, 8 Backspace, or the
    // character); set to 0 to swallow it.
    void KeyPress(ly::KeyCode &key);
    void BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel);
    void LeaveCell();
    void EnterCell();
    void AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void SelChange();
    // TopRow or LeftCol changed, by the operator or by code.
    void AfterScroll(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol);
    // The operator dropped column col on a new position; a handler may change
    // the position (or set it to -1 to refuse the move).
    void BeforeMoveColumn(int col, int &position);
    void AfterMoveColumn(int col, int position);
    // The operator clicked a column title to sort (ExplorerBar 1 or 3): the
    // first click sorts ascending, the next one on the same title descending
    // (generic orders); a handler may change the order, 0 refuses.
    void BeforeSort(int col, int &order);
    void AfterSort(int col, int order);
    // The operator resized a row (col -1) or a column (row -1).
    void AfterUserResize(int row, int col);
    // Mouse buttons as Qt::MouseButton, shift as Qt::KeyboardModifiers, x and y twips.
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void GotFocus();
    void LostFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QSize sizeHint() const override;

private:
    friend class GridModel;
    friend struct GridPrivate;
    std::unique_ptr<GridPrivate> d;
};

// Scrolls an editing grid to its current cell (sizes in twips). Rows: down a
// row at a time while the cell's bottom (its top plus `cellHeight` plus
// `below`) lies beyond `height`, then up while its top lies above `header`
// and the top row is 2 or more. Columns: nothing left of `beginCol` or in a
// fixed column; else the cell's column at least at the left edge, then right
// while its right edge lies beyond `width`. Each stops where the grid does
// not move.
void scrollCurrentRowIntoView(Grid &grid, int height, int cellHeight, int below, int header);
void scrollCurrentColIntoView(Grid &grid, int width, int beginCol);

// Turns a grid's drawing off for a scope (filling it row by row) and on again
// however the scope ends.
class GridRedrawOff {
public:
    explicit GridRedrawOff(Grid &grid) : grid_(grid) { grid_.setRedraw(false); }
    ~GridRedrawOff() { grid_.setRedraw(true); }
    GridRedrawOff(const GridRedrawOff &) = delete;
    GridRedrawOff &operator=(const GridRedrawOff &) = delete;

private:
    Grid &grid_;
};

} // namespace ly
