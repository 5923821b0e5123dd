// The grid's property surface: shape, current cell, scrolling, geometry,
// cells, colours, columns, rows and the grid-wide settings.
#include "widgets/GridState.h"
#include "widgets/Grid.h"
#include "widgets/GridModel.h"

#include <algorithm>

namespace ly {

// shape

int Grid::Rows() const { return d->rowCount(); }

// Changes the number of rows at the end of the grid. Negative counts are taken as 0, and an
// unchanged count does nothing.
void Grid::setRows(int rows)
{
    rows = std::max(rows, 0);
    const int old = d->rowCount();
    if (rows == old)
        return;
    if (rows < old) {
        // Runs lie behind the explicit rows, so they are cut first. If the new end still falls
        // among them, the explicit rows below stay as they are.
        d->trimRuns(rows);
        // Each row gives its reference back before it is erased, so that a source no longer used
        // can be emptied.
        for (int r = rows; r < d->explicitCount(); ++r)
            d->release(d->rows[std::size_t(r)]);
        if (rows < d->explicitCount())
            d->rows.erase(d->rows.begin() + rows, d->rows.end());
        d->dropSourcesWhenUnused();
    } else if (d->runs.empty()) {
        // Explicit rows can be added directly only while there are no runs, because they have to
        // come before all of them.
        d->rows.resize(std::size_t(rows));
    } else {
        // Rows behind a run become a run too, with no source and the default height.
        d->appendRun(rows - old, -1, -1);
    }
    d->shapeChanged();
}

int Grid::Cols() const { return d->colCount(); }

// Adds or removes columns at the right end, by their present position.
void Grid::setCols(int cols)
{
    cols = std::max(cols, 0);
    const int old = d->colCount();
    if (cols == old)
        return;
    if (cols < old) {
        d->cols.erase(d->cols.begin() + cols, d->cols.end());
    } else {
        for (int c = old; c < cols; ++c) {
            ColInfo ci;
            // Each new column takes a fresh slot, and nextSlot does not go down when columns are
            // removed. Going from 5 columns to 3 and back to 5 gives slots 5 and 6, so the texts
            // of the removed columns do not reappear.
            ci.slot = d->nextSlot++;
            d->cols.push_back(std::move(ci));
        }
    }
    d->shapeChanged();
}

int Grid::FixedRows() const { return d->fixedRows; }

// Asking for more fixed rows than exist adds the missing ones. The rows are created before
// fixedRows is set, so it does not point past the end in between.
void Grid::setFixedRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows > Rows())
        setRows(rows);
    d->fixedRows = rows;
    d->shapeChanged();
}

int Grid::FixedCols() const { return d->fixedCols; }

// Works like setFixedRows: missing columns are created first.
void Grid::setFixedCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols > Cols())
        setCols(cols);
    d->fixedCols = cols;
    d->shapeChanged();
}

// current cell

int Grid::Row() const { return d->row; }
// The two -1 values collapse the selection to the new cell. A handler of BeforeRowColChange can
// refuse the move, and this setter does not report it; Select does.
void Grid::setRow(int row) { d->moveCursor(row, d->col, -1, -1); }
int Grid::Col() const { return d->col; }
void Grid::setCol(int col) { d->moveCursor(d->row, col, -1, -1); }

// Sets the current cell and the opposite corner of the selection in one step, so SelChange is sent
// once instead of for each part.
bool Grid::Select(int row, int col, int rowSel, int colSel)
{
    return d->moveCursor(row, col, rowSel, colSel);
}

int Grid::RowSel() const { return d->rowSel; }

// Stretches the selection while the current cell stays, so no cell is left or entered.
void Grid::setRowSel(int row)
{
    // Without this test an invalid row would not be ignored: moveCursor would replace it by the
    // current row and shrink the selection.
    if (d->validRow(row))
        d->moveCursor(d->row, d->col, row, d->colSel);
}

int Grid::ColSel() const { return d->colSel; }

// Invalid columns are ignored for the same reason as in setRowSel.
void Grid::setColSel(int col)
{
    if (d->validCol(col))
        d->moveCursor(d->row, d->col, d->rowSel, col);
}

QString Grid::Text() const { return d->text(d->row, d->col); }
// Goes through setTextMatrix, so it does nothing when there is no valid current cell.
void Grid::setText(const QString &text) { setTextMatrix(d->row, d->col, text); }

// scrolling

int Grid::TopRow() const { return d->topRow; }
// Changes the vertical position only; the present left column is passed along unchanged.
void Grid::setTopRow(int row) { d->scrollTo(row, d->leftCol); }
int Grid::LeftCol() const { return d->leftCol; }
void Grid::setLeftCol(int col) { d->scrollTo(d->topRow, col); }

// Index of the last data row in view. If none is in view, it falls back to the top row, or 0 if
// that is negative.
int Grid::BottomRow() const
{
    const auto spans = d->rowSpans(false);
    return spans.isEmpty() ? std::max(d->topRow, 0) : spans.last().index;
}

// Number of rows in a page: the rows in view, plus as many of default height as the empty space
// below could take, less one, and at least 1.
int Grid::PageRows() const
{
    const auto spans = d->rowSpans(false);
    int rows = int(spans.size());
    const int bottom = spans.isEmpty() ? d->fixedHeight() : spans.last().pos + spans.last().size;
    // A default height of 0 must not reach the division below.
    const int height = twipsToPixels(d->defaultRowHeight, d->dpi);
    // Rounds up, so a partly fitting row counts. With a view of 300, three rows ending at 80 and a
    // height of 20, 11 are added to the 3 and the result is 13.
    if (height > 0 && bottom < d->viewHeight())
        rows += (d->viewHeight() - bottom + height - 1) / height;
    return std::max(1, rows - 1);
}

// Counterpart of BottomRow for columns, with the same fallback.
int Grid::RightCol() const
{
    const auto spans = d->colSpans(false);
    return spans.isEmpty() ? std::max(d->leftCol, 0) : spans.last().index;
}

void Grid::ShowCell(int row, int col) { d->showCell(row, col); }

// geometry

int Grid::CellLeftOf(int row, int col) const
{
    Q_UNUSED(row);
    // Twips measured from the viewport's left edge. An invalid column also gives 0, which a valid
    // column at the very edge can return too.
    return d->validCol(col) ? pixelsToTwips(d->colX(col), d->dpi) : 0;
}

int Grid::CellTopOf(int row, int col) const
{
    Q_UNUSED(col);
    // Depends on the row alone, as the left edge depends on the column alone.
    return d->validRow(row) ? pixelsToTwips(d->rowY(row), d->dpi) : 0;
}

int Grid::CellLeft() const { return CellLeftOf(d->row, d->col); }
int Grid::CellTop() const { return CellTopOf(d->row, d->col); }
// Size of the current column itself, even when the cell is part of a merged block.
int Grid::CellWidth() const { return d->validCol(d->col) ? pixelsToTwips(d->colPx(d->col), d->dpi) : 0; }
int Grid::CellHeight() const { return d->validRow(d->row) ? pixelsToTwips(d->rowPx(d->row), d->dpi) : 0; }

// Position and size of the widget are given in twips as well, with the position relative to its
// parent. A twip is 1/1440 inch, so 1500 twips are 100 pixels at 96 dpi.
int Grid::Left() const { return pixelsToTwips(x(), d->dpi); }
int Grid::Top() const { return pixelsToTwips(y(), d->dpi); }
int Grid::Width() const { return pixelsToTwips(width(), d->dpi); }
int Grid::Height() const { return pixelsToTwips(height(), d->dpi); }

// Takes twips, the unit Left, Top, Width and Height return.
void Grid::Move(int left, int top, int width, int height)
{
    setGeometry(twipsToPixels(left, d->dpi), twipsToPixels(top, d->dpi), twipsToPixels(width, d->dpi),
                twipsToPixels(height, d->dpi));
}

int Grid::MouseRow() const { return d->mouseRow; }
int Grid::MouseCol() const { return d->mouseCol; }

// cells

QString Grid::TextMatrix(int row, int col) const { return d->text(row, col); }

// Stores the text, tells the model and repaints. Cells outside the grid are ignored. Writing to a
// row fed by a source detaches that row from it, see GridPrivate::setText.
void Grid::setTextMatrix(int row, int col, const QString &text)
{
    if (!d->validRow(row) || !d->validCol(col))
        return;
    d->setText(row, col, text);
    d->model->cellChanged(row, col);
    d->update();
}

// RowWrittenSinceMark hands out writtenRow as it is, so the public constant must equal the private
// one for callers to recognise it.
static_assert(Grid::kManyRowsWritten == GridPrivate::kManyRowsWritten);

int Grid::RowWrittenSinceMark() const { return d->writtenRow; }

// Sets the mark back to -1, the state in which no written row is recorded.
void Grid::MarkTextsSeen() { d->writtenRow = -1; }

// The text as displayed, whereas TextMatrix gives the text as stored.
QString Grid::TextDisplay(int row, int col) const
{
    return d->validRow(row) && d->validCol(col) ? d->display(row, col) : QString();
}

// True only for cells that hold boolean data; the same text in an ordinary cell gives false.
bool Grid::CellChecked(int row, int col) const
{
    return d->validRow(row) && d->validCol(col) && d->isBooleanData(row, col) && gridTextIsTrue(d->text(row, col));
}

// Returns only the colour set on the cell itself. An invalid QColor means there is none, and the
// colour painted then comes from the row or the grid, as cellBack decides.
QColor Grid::CellBackColor(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return {};
    const CellStyle *s = d->style(row, col);
    return s ? s->back : QColor();
}

// Setting an invalid QColor hands the cell back to the row's or grid's colour.
void Grid::setCellBackColor(int row, int col, const QColor &color)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).back = color;
        d->update();
    }
}

// The cell's own text colour, invalid if none was set; cellFore works out the one painted.
QColor Grid::CellForeColor(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return {};
    const CellStyle *s = d->style(row, col);
    return s ? s->fore : QColor();
}

void Grid::setCellForeColor(int row, int col, const QColor &color)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).fore = color;
        d->update();
    }
}

bool Grid::CellFontBold(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return false;
    const CellStyle *s = d->style(row, col);
    return s && s->bold;
}

void Grid::setCellFontBold(int row, int col, bool bold)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).bold = bold;
        d->update();
    }
}

// Gives -1 both for a cell without a style and for one outside the grid.
int Grid::CellAlignment(int row, int col) const
{
    if (!d->validRow(row) || !d->validCol(col))
        return -1;
    const CellStyle *s = d->style(row, col);
    return s ? s->align : -1;
}

void Grid::setCellAlignment(int row, int col, int alignment)
{
    if (d->validRow(row) && d->validCol(col)) {
        d->styleRef(row, col).align = alignment;
        d->update();
    }
}

// The row's own colour, invalid if none was set. In painting it ranks below the cell's colour and
// above those of the fixed area and the bands.
QColor Grid::RowBackColor(int row) const
{
    const RowExtra *x = d->validRow(row) ? d->extraOf(row) : nullptr;
    return x ? x->back : QColor();
}

void Grid::setRowBackColor(int row, const QColor &color)
{
    if (d->validRow(row)) {
        d->rowMut(row).ext().back = color;
        d->update();
    }
}

QColor Grid::RowForeColor(int row) const
{
    const RowExtra *x = d->validRow(row) ? d->extraOf(row) : nullptr;
    return x ? x->fore : QColor();
}

void Grid::setRowForeColor(int row, const QColor &color)
{
    if (d->validRow(row)) {
        d->rowMut(row).ext().fore = color;
        d->update();
    }
}

QColor Grid::BackColor() const { return d->backColor; }
void Grid::setBackColor(const QColor &color) { d->backColor = color; d->update(); }
QColor Grid::ForeColor() const { return d->foreColor; }
void Grid::setForeColor(const QColor &color) { d->foreColor = color; d->update(); }
QColor Grid::BackColorFixed() const { return d->backFixed; }
void Grid::setBackColorFixed(const QColor &color) { d->backFixed = color; d->update(); }
QColor Grid::ForeColorFixed() const { return d->foreFixed; }
void Grid::setForeColorFixed(const QColor &color) { d->foreFixed = color; d->update(); }
QColor Grid::BackColorSel() const { return d->backSel; }
void Grid::setBackColorSel(const QColor &color) { d->backSel = color; d->update(); }
QColor Grid::ForeColorSel() const { return d->foreSel; }
void Grid::setForeColorSel(const QColor &color) { d->foreSel = color; d->update(); }
QColor Grid::BackColorAlternate() const { return d->backAlt; }
// An invalid colour turns the banding off, since cellBack tests for that.
void Grid::setBackColorAlternate(const QColor &color) { d->backAlt = color; d->update(); }
QColor Grid::GridColor() const { return d->gridColor; }
void Grid::setGridColor(const QColor &color) { d->gridColor = color; d->update(); }

QVariant Grid::RowData(int row) const
{
    const RowExtra *x = d->validRow(row) ? d->extraOf(row) : nullptr;
    return x ? x->data : QVariant();
}

// No repaint follows, because the painting does not use this value.
void Grid::setRowData(int row, const QVariant &value)
{
    if (d->validRow(row))
        d->rowMut(row).ext().data = value;
}

QVariant Grid::CellData(int row, int col) const
{
    const RowExtra *x = d->validRow(row) && d->validCol(col) ? d->extraOf(row) : nullptr;
    // Values are filed under the column's slot, not its position, so they stay with the column
    // when it is moved.
    return x ? x->cellData.value(d->cols[std::size_t(col)].slot) : QVariant();
}

void Grid::setCellData(int row, int col, const QVariant &value)
{
    if (!d->validRow(row) || !d->validCol(col))
        return;
    const int slot = d->cols[std::size_t(col)].slot;
    // An invalid value removes the entry instead of storing it. The removal calls rowMut only for
    // rows that already have extras, so clearing data on a plain row changes nothing.
    if (value.isValid())
        d->rowMut(row).ext().cellData.insert(slot, value);
    else if (RowExtra *x = d->extraOf(row) ? d->rowMut(row).extra.get() : nullptr)
        x->cellData.remove(slot);
}

QVariant Grid::ColData(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].data : QVariant(); }

void Grid::setColData(int col, const QVariant &value)
{
    if (d->validCol(col))
        d->cols[std::size_t(col)].data = value;
}

// columns

int Grid::ColWidth(int col) const { return d->validCol(col) ? d->colTwips(col) : 0; }

// Any negative width is stored as -1, while 0 is kept as a real width.
void Grid::setColWidth(int col, int twips)
{
    if (!d->validCol(col))
        return;
    d->cols[std::size_t(col)].width = twips < 0 ? -1 : twips;
    // With redraw off, the scroll bars are left alone; setRedraw brings them up to date later, so
    // setting many widths costs one pass.
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

int Grid::DefaultColWidth() const { return d->defaultColWidth; }

// Can move every column without a width of its own, so it goes through shapeChanged rather than a
// plain repaint.
void Grid::setDefaultColWidth(int twips)
{
    d->defaultColWidth = std::max(twips, 0);
    d->shapeChanged();
}

int Grid::ColAlignment(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].align : AlignGeneral; }

void Grid::setColAlignment(int col, int alignment)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].align = alignment;
        d->update();
    }
}

// Outside the grid this gives -1, while ColAlignment gives AlignGeneral there.
int Grid::FixedAlignment(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].fixedAlign : -1; }

void Grid::setFixedAlignment(int col, int alignment)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].fixedAlign = alignment;
        d->update();
    }
}

QString Grid::ColFormat(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].format : QString(); }

// Only the format changes; the stored texts stay as they are.
void Grid::setColFormat(int col, const QString &format)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].format = format;
        d->update();
    }
}

int Grid::ColDataType(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].dataType : 0; }

void Grid::setColDataType(int col, int dataType)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].dataType = dataType;
        d->update();
    }
}

bool Grid::ColHidden(int col) const { return d->validCol(col) && d->cols[std::size_t(col)].hidden; }

void Grid::setColHidden(int col, bool hidden)
{
    // Returning early on an unchanged flag saves the scroll bar update.
    if (!d->validCol(col) || d->cols[std::size_t(col)].hidden == hidden)
        return;
    d->cols[std::size_t(col)].hidden = hidden;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

bool Grid::MergeCol(int col) const { return d->validCol(col) && d->cols[std::size_t(col)].merge; }

// Lets equal texts join downwards in this column. It takes effect only if the MergeCells mode
// allows it, and a block several columns wide needs the flag on all of them.
void Grid::setMergeCol(int col, bool merge)
{
    if (d->validCol(col)) {
        d->cols[std::size_t(col)].merge = merge;
        d->update();
    }
}

QString Grid::ColKey(int col) const { return d->validCol(col) ? d->cols[std::size_t(col)].key : QString(); }

void Grid::setColKey(int col, const QString &key)
{
    if (d->validCol(col))
        d->cols[std::size_t(col)].key = key;
}

// Finds the first column with this key, comparing case-sensitively. Keys are not forced to be
// unique, and an empty key finds the first column whose key is empty. Returns -1 if there is no
// match.
int Grid::ColIndex(QStringView key) const
{
    for (int c = 0; c < d->colCount(); ++c)
        if (d->cols[std::size_t(c)].key == key)
            return c;
    return -1;
}

// The position is the index the column will have after the move.
void Grid::setColPosition(int col, int position) { d->moveColumn(col, position); }

// rows

int Grid::RowHeight(int row) const { return d->validRow(row) ? d->rowTwips(row) : 0; }

// Negative heights are stored as -1 and 0 is kept, as for column widths.
void Grid::setRowHeight(int row, int twips)
{
    if (!d->validRow(row))
        return;
    d->rowMut(row).height = twips < 0 ? -1 : twips;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

int Grid::DefaultRowHeight() const { return d->defaultRowHeight; }

void Grid::setDefaultRowHeight(int twips)
{
    d->defaultRowHeight = std::max(twips, 0);
    d->shapeChanged();
}

bool Grid::RowHidden(int row) const { return d->validRow(row) && d->rowAt(row).hidden; }

void Grid::setRowHidden(int row, bool hidden)
{
    // Read through rowAt first, so a row whose flag does not change is not requested for writing.
    if (!d->validRow(row) || d->rowAt(row).hidden == hidden)
        return;
    d->rowMut(row).hidden = hidden;
    if (d->redraw) {
        d->syncScrollBars();
        d->update();
    }
}

bool Grid::MergeRow(int row) const { return d->validRow(row) && d->rowAt(row).merge; }

// Lets equal texts join sideways in this row; joining downwards is controlled by the columns'
// flags.
void Grid::setMergeRow(int row, bool merge)
{
    if (d->validRow(row)) {
        d->rowMut(row).merge = merge;
        d->update();
    }
}

// grid-wide

int Grid::MergeCells() const { return d->mergeCells; }
void Grid::setMergeCells(int mode) { d->mergeCells = mode; d->update(); }

// A cell that is not merged, or lies outside the grid, comes back as a range of just that cell.
GridRange Grid::GetMergedRange(int row, int col) const { return d->merged(row, col); }

// Same result as the other overload, handed out through four references that are all overwritten.
void Grid::GetMergedRange(int row, int col, int &row1, int &col1, int &row2, int &col2) const
{
    const GridRange g = d->merged(row, col);
    row1 = g.row1;
    col1 = g.col1;
    row2 = g.row2;
    col2 = g.col2;
}

int Grid::SelectionMode() const { return d->selectionMode; }
void Grid::setSelectionMode(int mode) { d->selectionMode = mode; d->update(); }
int Grid::FocusRect() const { return d->focusRect; }
void Grid::setFocusRect(int mode) { d->focusRect = mode; d->update(); }
int Grid::HighLight() const { return d->highLight; }
void Grid::setHighLight(int mode) { d->highLight = mode; d->update(); }
int Grid::ExplorerBar() const { return d->explorerBar; }
// Neither this nor AllowUserResizing is read by the painting, so no repaint is needed.
void Grid::setExplorerBar(int mode) { d->explorerBar = mode; }
int Grid::AllowUserResizing() const { return d->allowResize; }
void Grid::setAllowUserResizing(int mode) { d->allowResize = mode; }
bool Grid::WordWrap() const { return d->wordWrap; }
void Grid::setWordWrap(bool on) { d->wordWrap = on; d->update(); }
bool Grid::Redraw() const { return d->redraw; }

// Switches repainting off for bulk changes and catches up when it is switched on. The flag is not
// counted: after two calls with false, a single true turns it on again.
void Grid::setRedraw(bool on)
{
    if (d->redraw == on)
        return;
    d->redraw = on;
    if (on) {
        // Rows or columns may have gone while redraw was off, so the view position is corrected
        // before the scroll bars are set from it.
        d->clampView();
        d->syncScrollBars();
        viewport()->update();
    }
}

} // namespace ly
