/*
 * Turns mouse, wheel, key and input method events into cursor moves, scrolling, column and row
 * sizing, header moves and sorting, and tells the window about them by signals. The state sits in
 * GridPrivate: a press picks a drag mode, moves act on that mode, and the release ends it and does
 * any header sort or column move. Some signals go out before the action with a local value that is
 * tested again afterwards, so a handler can change or cancel what follows. The free functions
 * format cell texts, map record fields to columns and scroll the current cell into view.
 */
#include "widgets/Grid.h"
#include "widgets/GridState.h"
#include "widgets/Twips.h"
#include "widgets/TypedField.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace ly {

// --- texts and formats -------------------------------------------------------

bool gridTextIsTrue(const QString &text)
{
    // True is the word "true" in any letter case or a number other than zero, so "-1" and "0.5"
    // count as true. Text that does not parse as a number is false.
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    const auto d = Decimal::parse(t);
    return d && !d->isZero();
}

// Applies a pattern of "#", "0", "," and "." to a number held as text. With "#,##0.00", 1234.5 is
// rounded to two places as "1234.50", split at the point, grouped and joined again to "1,234.50".
// An empty text, an empty format, a pattern with other characters and a text that is no number
// leave the text as it was.
QString formatGridText(const QString &text, const QString &format)
{
    if (format.isEmpty() || text.isEmpty())
        return text;
    for (QChar ch : format)
        if (ch != u'#' && ch != u'0' && ch != u',' && ch != u'.')
            return text; // not a number format of ours
    const auto value = Decimal::parse(text);
    if (!value)
        return text;
    const qsizetype point = format.indexOf(u'.');
    const QString intPart = point < 0 ? format : format.left(point);
    // Commas are dropped here so that they do not count as decimal places below.
    const QString decPart = point < 0 ? QString() : format.mid(point + 1).remove(u',');
    const bool thousands = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    // Each place after the point allows a decimal and each "0" demands one: "0.0##" shows 2.5 as
    // "2.5" and 2.125 as "2.125".
    const int maxDec = int(decPart.size());
    const int minDec = int(decPart.count(u'0'));

    const Decimal rounded = value->rounded(maxDec);
    // Works on the absolute value so that padding and grouping see digits alone; the sign is put
    // back at the end.
    QString digits = rounded.abs().toString(maxDec);
    QString whole = digits;
    QString frac;
    if (const qsizetype p = digits.indexOf(u'.'); p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    // Without a "0" before the point a whole part of zero is left out: 0.5 under "#.##" becomes
    // ".5".
    if (whole == u"0" && minInt == 0)
        whole.clear();
    // Padding comes before grouping so that added zeros are grouped too: 7 under "0,000" becomes
    // "0007", then "0,007".
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (thousands && whole.size() > 3) {
        QString grouped;
        const qsizetype n = whole.size();
        for (qsizetype i = 0; i < n; ++i) {
            // A comma goes in wherever the digits still to come are a multiple of three. For
            // "1234567" that is before index 1 (six left) and index 4 (three left).
            if (i > 0 && (n - i) % 3 == 0)
                grouped += u',';
            grouped += whole.at(i);
        }
        whole = grouped;
    }
    QString out = whole;
    if (!frac.isEmpty())
        out += u'.' + frac;
    // Zero under a pattern without any "0" has lost all its digits by now; it still shows as "0",
    // not as an empty cell.
    if (out.isEmpty())
        out = QStringLiteral("0");
    // Asks the rounded value, not the original, so -0.004 under "0.00" shows as "0.00" without a
    // minus.
    if (rounded.sign() < 0)
        out.prepend(u'-');
    return out;
}

// --- field map -----------------------------------------------------------------

GridFieldMap GridFieldMap::inOrder(const RecordSet &rs, int firstCol)
{
    // Field 0 goes to firstCol, field 1 to the next column and so on. With a negative firstCol the
    // fields that would fall left of column 0 are skipped by bind.
    GridFieldMap m;
    for (int f = 0; f < rs.fieldCount(); ++f)
        m.bind(firstCol + f, f);
    return m;
}

// Binding a column again replaces its field. Returns the map itself so that calls can be chained.
GridFieldMap &GridFieldMap::bind(int col, int field)
{
    if (col < 0)
        return *this;
    // Columns skipped by the growth get -1, which marks them as having no field: binding column 3
    // of an empty map leaves 0 to 2 at -1.
    if (fieldOfCol.size() <= col)
        fieldOfCol.resize(col + 1, -1);
    fieldOfCol[col] = field;
    return *this;
}

// A name the record set does not have throws before the map is touched, so a misspelt field shows
// up at once and not as an empty column.
GridFieldMap &GridFieldMap::bind(int col, const RecordSet &rs, QStringView fieldName)
{
    const int f = rs.fieldIndex(fieldName);
    if (f < 0)
        throw std::out_of_range("no field " + fieldName.toString().toStdString() + " in the record set");
    return bind(col, f);
}

// --- Grid -------------------------------------------------------------------------

Grid::Grid(QWidget *parent) : QAbstractScrollArea(parent), d(std::make_unique<GridPrivate>(this))
{
    d->createModel();
    const QPalette pal = palette();
    d->backColor = pal.color(QPalette::Base);
    d->foreColor = pal.color(QPalette::Text);
    d->backFixed = pal.color(QPalette::Button);
    d->foreFixed = pal.color(QPalette::ButtonText);
    d->backSel = pal.color(QPalette::Highlight);
    d->foreSel = pal.color(QPalette::HighlightedText);
    d->gridColor = pal.color(QPalette::Midlight).darker(110);
    // A 2-pixel sunken border: the 30 twips windows add to a cell's position
    // when they lay an editor over it.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt does not send the composed text that inputMethodEvent turns into
    // KeyPress.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Moves must arrive with no button down too, or the resize cursor would not appear over a
    // border.
    viewport()->setMouseTracking(true);
    setRows(2);
    setCols(2);
    // Bar value 0 stands for the first row below the fixed ones: with one fixed row, value 4
    // scrolls to row 5. While syncingBars is set the change is ignored, so that the grid's own
    // update of the bars does not scroll it again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!d->syncingBars)
            d->scrollTo(v + d->fixedRows, d->leftCol);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!d->syncingBars)
            d->scrollTo(d->topRow, v + d->fixedCols);
    });
}

Grid::~Grid() = default;

GridModel *Grid::model() const { return d->model; }

// --- events ---------------------------------------------------------------------------

void Grid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // With redraw off the bars are left as they are by a resize.
    if (d->redraw)
        d->syncScrollBars();
}

void Grid::scrollContentsBy(int, int)
{
    // The scroll bars move TopRow and LeftCol (connected in the constructor).
    d->update();
}

// The cursor has moved, or a drag has begun, before MouseDown goes out, so its handler finds the
// new state. The cell under the mouse is noted for every button; cursor and drags belong to the
// left one.
void Grid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int r = d->rowAtY(pos.y());
    const int c = d->colAtX(pos.x());
    d->mouseRow = r;
    d->mouseCol = c;
    d->pressPos = pos;
    if (event->button() == Qt::LeftButton) {
        const bool inFixedRows = pos.y() < d->fixedHeight();
        const bool inFixedCols = pos.x() < d->fixedWidth();
        // Borders are tested before the plain header press, so that a press on one sizes the
        // column and does not sort or move it.
        if (inFixedRows && (d->allowResize & ResizeColumns) && d->colBorderAtX(pos.x()) >= 0) {
            d->drag = GridPrivate::Drag::ResizeCol;
            d->dragIndex = d->colBorderAtX(pos.x());
            d->dragStart = pos.x();
            d->dragOrigPx = d->colPx(d->dragIndex);
        } else if (inFixedCols && (d->allowResize & ResizeRows) && d->rowBorderAtY(pos.y()) >= 0) {
            d->drag = GridPrivate::Drag::ResizeRow;
            d->dragIndex = d->rowBorderAtY(pos.y());
            d->dragStart = pos.y();
            d->dragOrigPx = d->rowPx(d->dragIndex);
        } else if (inFixedRows) {
            // Nothing happens to the column yet: a move past the drag distance makes this a column
            // move, a release before that a sort.
            if (c >= d->fixedCols && d->explorerBar != ExplorerNone) {
                d->drag = GridPrivate::Drag::HeaderPress;
                d->dragIndex = c;
            }
        } else if (r >= d->fixedRows && r >= 0 && c >= 0) {
            // A press in a fixed column goes to that row but keeps the current column, or takes
            // the first one that is not fixed. With one fixed column, current column 3 stays 3 and
            // 0 becomes 1.
            const int targetCol = c < d->fixedCols ? std::max(d->col, d->fixedCols) : c;
            // Fails when all columns are fixed, as targetCol then lies past the last one.
            if (d->validCol(targetCol)) {
                bool moved;
                if (event->modifiers() & Qt::ShiftModifier) {
                    // With Shift the cursor cell stays as the anchor and the pressed cell becomes
                    // the other end of the selection.
                    moved = d->moveCursor(d->row, d->col, r, targetCol);
                } else {
                    moved = d->moveCursor(r, targetCol, -1, -1);
                    if (moved)
                        d->showCell(r, targetCol);
                }
                if (moved) // a refused move starts no selection either
                    d->drag = GridPrivate::Drag::Select;
            }
        }
    }
    emit MouseDown(int(event->button()), int(event->modifiers()), pixelsToTwips(pos.x(), d->dpi),
                   pixelsToTwips(pos.y(), d->dpi));
}

void Grid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    using Drag = GridPrivate::Drag;
    switch (d->drag) {
    case Drag::ResizeCol: {
        // Measured from the press, not from the last move, so rounding to twips does not add up. A
        // column 80 pixels wide, pressed at 100 and dragged to 70, becomes 50; it stops at 0.
        const int px = std::max(0, d->dragOrigPx + pos.x() - d->dragStart);
        d->cols[std::size_t(d->dragIndex)].width = pixelsToTwips(px, d->dpi);
        d->syncScrollBars();
        d->update();
        return;
    }
    case Drag::ResizeRow: {
        const int px = std::max(0, d->dragOrigPx + pos.y() - d->dragStart);
        d->rowMut(d->dragIndex).height = pixelsToTwips(px, d->dpi);
        d->syncScrollBars();
        d->update();
        return;
    }
    // Until the pointer has gone the platform's drag distance this stays a press, so a slightly
    // shaky click still sorts.
    case Drag::HeaderPress:
        if ((d->explorerBar & ExplorerMove) && (pos - d->pressPos).manhattanLength() >= QApplication::startDragDistance())
            d->drag = Drag::HeaderDrag;
        else
            return;
        // The same move must also set dropPos, which the release reads.
        [[fallthrough]];
    case Drag::HeaderDrag: {
        int c = d->colAtX(pos.x());
        // Right of the last column counts as the last one; over or left of the fixed columns the
        // drop goes to the first column that may move.
        if (c < 0 && pos.x() >= d->fixedWidth())
            c = d->colCount() - 1;
        d->dropPos = c >= d->fixedCols ? c : d->fixedCols;
        d->update();
        return;
    }
    case Drag::Select: {
        const int r = d->rowAtY(pos.y());
        const int c = d->colAtX(pos.x());
        // Skips moves within the same cell and positions outside the data cells, so the selection
        // changes only when its end does.
        if (r >= d->fixedRows && c >= d->fixedCols && (r != d->rowSel || c != d->colSel))
            d->moveCursor(d->row, d->col, r, c);
        return;
    }
    case Drag::None:
        break;
    }
    // Resize cursor over a border the operator may drag.
    const bool colBorder = pos.y() < d->fixedHeight() && (d->allowResize & ResizeColumns) && d->colBorderAtX(pos.x()) >= 0;
    const bool rowBorder = pos.x() < d->fixedWidth() && (d->allowResize & ResizeRows) && d->rowBorderAtY(pos.y()) >= 0;
    viewport()->setCursor(colBorder ? Qt::SplitHCursor : rowBorder ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void Grid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    using Drag = GridPrivate::Drag;
    const Drag drag = d->drag;
    // Cleared before any signal, so that a handler which opens a window or causes more mouse
    // events does not find the drag still running.
    d->drag = Drag::None;
    if (drag == Drag::ResizeCol)
        emit AfterUserResize(-1, d->dragIndex);
    else if (drag == Drag::ResizeRow)
        emit AfterUserResize(d->dragIndex, -1);
    else if (drag == Drag::HeaderDrag) {
        const int from = d->dragIndex;
        int position = d->dropPos;
        d->dropPos = -1;
        d->update();
        if (position >= d->fixedCols && position != from) {
            emit BeforeMoveColumn(from, position);
            // Tested again because the BeforeMoveColumn handler may have changed the position; one
            // that is no longer valid, or equals the old place, cancels the move.
            if (d->validCol(position) && position >= d->fixedCols && position != from) {
                d->moveColumn(from, position);
                emit AfterMoveColumn(from, position);
            }
        }
    } else if (drag == Drag::HeaderPress && (d->explorerBar & ExplorerSort)) {
        const int c = d->dragIndex;
        // A column already sorted ascending turns to descending; any other state starts with
        // ascending.
        int order = (d->sortCol == c && d->sortOrder == SortGenericAscending) ? SortGenericDescending
                                                                                : SortGenericAscending;
        emit BeforeSort(c, order);
        // A BeforeSort handler that sets SortNone cancels, and the remembered column and order
        // stay those of the last sort done.
        if (order > SortNone) {
            d->sortRows(c, order);
            d->sortCol = c;
            d->sortOrder = order;
            emit AfterSort(c, order);
        }
    }
    emit MouseUp(int(event->button()), int(event->modifiers()), pixelsToTwips(pos.x(), d->dpi),
                 pixelsToTwips(pos.y(), d->dpi));
    // Click follows MouseUp, and only when the button is let go inside the viewport.
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(pos))
        emit Click();
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Qt sends a double click in place of the second press, so mousePressEvent does not run and
    // the cell has to be noted here.
    d->mouseRow = d->rowAtY(pos.y());
    d->mouseCol = d->colAtX(pos.x());
    // The header's double clicks belong to sizing and sorting.
    if (event->button() == Qt::LeftButton && pos.y() >= d->fixedHeight())
        emit DblClick();
}

void Grid::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // One usual wheel notch is 120, which gives three rows, or one column when the wheel is
    // tilted.
    if (delta.y() != 0)
        d->scrollTo(d->topRow - delta.y() / 40, d->leftCol);
    else if (delta.x() != 0)
        d->scrollTo(d->topRow, d->leftCol - delta.x() / 120);
    event->accept();
}

// A key passes through KeyDown, then KeyPress if it has a character, then navigation. A handler
// that sets its value to 0 ends the event there; any other change does not alter the navigation,
// which reads the event's own key.
void Grid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    emit KeyDown(key, mods);
    if (key == 0) {
        event->accept();
        return;
    }
    KeyCode ch = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ch = 13;
        break;
    case Qt::Key_Escape:
        ch = 27;
        break;
    default:
        if (const auto t = typedKey(*event))
            ch = *t;
        break;
    }
    if (ch != 0) {
        emit KeyPress(ch);
        if (ch == 0) {
            event->accept();
            return;
        }
    }

    const bool shift = mods & Qt::ShiftModifier;
    // With Shift the selection's far end moves and the cursor cell stays; otherwise the cursor
    // itself moves.
    int r = shift ? d->rowSel : d->row;
    int c = shift ? d->colSel : d->col;
    const int firstRow = d->fixedRows, lastRow = d->rowCount() - 1;
    const int firstCol = d->fixedCols, lastCol = d->colCount() - 1;
    // From a fixed cell (where windows park the cursor) the first step lands
    // on the first data row or column.
    auto nextVisibleCol = [&](int from, int step) {
        // Hidden columns are stepped over, and when no visible one is left in that direction the
        // start comes back unchanged. With two fixed columns a step right from column 0 begins at
        // 2, not 1.
        for (int i = step > 0 ? std::max(from + 1, firstCol) : from - 1; i >= firstCol && i <= lastCol; i += step)
            if (!d->cols[std::size_t(i)].hidden)
                return i;
        return from;
    };
    auto nextVisibleRow = [&](int from, int step) {
        for (int i = step > 0 ? std::max(from + 1, firstRow) : from - 1; i >= firstRow && i <= lastRow; i += step)
            if (!d->rowAt(i).hidden)
                return i;
        return from;
    };
    const int page = PageRows();
    switch (event->key()) {
    case Qt::Key_Up: r = nextVisibleRow(r, -1); break;
    case Qt::Key_Down: r = nextVisibleRow(r, +1); break;
    case Qt::Key_Left: c = nextVisibleCol(c, -1); break;
    case Qt::Key_Right: c = nextVisibleCol(c, +1); break;
    case Qt::Key_PageUp: r = std::max(firstRow, r - page); break;
    case Qt::Key_PageDown: r = std::min(lastRow, r + page); break;
    case Qt::Key_Home:
        if (mods & Qt::ControlModifier)
            r = firstRow;
        // Starting one place outside the range lets the search include the first column itself;
        // End does the same from the other side.
        c = nextVisibleCol(firstCol - 1, +1);
        break;
    case Qt::Key_End:
        if (mods & Qt::ControlModifier)
            r = lastRow;
        c = nextVisibleCol(lastCol + 1, -1);
        break;
    default:
        // Keys that do not navigate, such as Tab or Enter, go on to the parent widget after the
        // signals above.
        event->ignore();
        return;
    }
    // A cursor parked in a fixed row is brought to the data even by a sideways key: Right from row
    // 0 also moves down to the first visible data row.
    if (r < firstRow)
        r = nextVisibleRow(r, +1);
    if (c < firstCol)
        c = nextVisibleCol(c, +1);
    // Reached with no visible data row or column to go to; the key is used up and the cursor
    // stays.
    if (r < firstRow || c < firstCol || r > lastRow || c > lastCol) {
        event->accept();
        return;
    }
    if (shift)
        d->moveCursor(d->row, d->col, r, c);
    else if (d->moveCursor(r, c, -1, -1))
        d->showCell(r, c);
    event->accept();
}

void Grid::keyReleaseEvent(QKeyEvent *event)
{
    int key = event->key();
    emit KeyUp(key, event->modifiers());
    event->accept();
}

void Grid::inputMethodEvent(QInputMethodEvent *event)
{
    // Only finished text counts, not what is still being composed. Going by UCS-4 gives one
    // KeyPress for each code point, also for those that take two QChars.
    for (uint code : event->commitString().toUcs4()) {
        KeyCode ch = code;
        emit KeyPress(ch);
    }
    event->accept();
}

void Grid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    d->update();
    emit GotFocus();
}

void Grid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    d->update();
    emit LostFocus();
}

QSize Grid::sizeHint() const
{
    return QSize(400, 240);
}

// CellTop is read anew after each step, as scrolling changes it. With height 3000, a cell 300 high
// at 2900 and 100 below it, 3300 does not fit; one row of 300 further it is 3000 and the loop
// stops. The upward loop runs last, so in a grid too low for both limits the cell's top wins.
void scrollCurrentRowIntoView(Grid &g, int height, int cellHeight, int below, int header)
{
    while (height < g.CellTop() + cellHeight + below) {
        const int old = g.TopRow();
        g.setTopRow(old + 1);
        // A top row that did not change means the grid can scroll no further; without this test
        // the loop would not end.
        if (g.TopRow() == old)
            break;
    }
    while (g.CellTop() < header && g.TopRow() >= 2) {
        const int old = g.TopRow();
        g.setTopRow(old - 1);
        if (g.TopRow() == old)
            break;
    }
}

void scrollCurrentColIntoView(Grid &g, int width, int beginCol)
{
    const int col = g.Col();
    // Fixed columns do not scroll, and the caller can leave out the columns before beginCol.
    if (col < g.FixedCols() || col < beginCol)
        return;
    // A column left of the view is reached in one jump; one that sticks out on the right is
    // brought in step by step below.
    if (col < g.LeftCol())
        g.setLeftCol(col);
    while (width < g.CellLeft() + g.CellWidth()) {
        const int old = g.LeftCol();
        g.setLeftCol(old + 1);
        if (g.LeftCol() == old)
            break;
    }
}

} // namespace ly
