// How cells show: alignment, merged blocks, selection, colours, and the
// painting of the viewport.
#include "widgets/GridState.h"
#include "widgets/Grid.h"

#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>

namespace ly {

// Turns an alignment code into Qt flags. A code outside the nine fixed ones lets the text decide:
// what Decimal::parse accepts goes right and other text goes left, both centred vertically.
// Callers therefore have to pass the stored text, not the formatted one.
Qt::Alignment gridstate::qtAlignment(int code, const QString &text)
{
    switch (code) {
    case AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case AlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case AlignCenterCenter: return Qt::AlignCenter;
    case AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case AlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default:
        return (Decimal::parse(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

// Tells whether the grid-wide mode lets a cell join its neighbours at all. The merge flags of rows
// and columns are tested later, in hspan and merged.
bool GridPrivate::mergeable(int r, int c) const
{
    if (mergeCells == MergeNever)
        return false;
    if (mergeCells == MergeFixedOnly)
        return r < fixedRows; // the header; the row marks of fixed columns never join
    Q_UNUSED(c);
    return true;
}

// Walks left and right from the cell while the neighbours hold the same text, and returns the
// first and last column of that run. The walk does not cross the border between fixed and data
// columns. With texts A, B, B, C and no fixed columns, column 2 gives {1, 2}; with two fixed
// columns it gives {2, 2}. Equal empty texts join as well.
std::pair<int, int> GridPrivate::hspan(int r, int c) const
{
    if (!rowAt(r).merge || !mergeable(r, c))
        return {c, c};
    const QString t = text(r, c);
    const bool fixedSide = c < fixedCols;
    int c1 = c;
    while (c1 - 1 >= 0 && ((c1 - 1 < fixedCols) == fixedSide) && mergeable(r, c1 - 1) && text(r, c1 - 1) == t)
        --c1;
    int c2 = c;
    while (c2 + 1 < colCount() && ((c2 + 1 < fixedCols) == fixedSide) && mergeable(r, c2 + 1)
           && text(r, c2 + 1) == t)
        ++c2;
    return {c1, c2};
}

// Decides whether row r can extend a block that covers c1 to c2. The bounds test has to come
// first, since merged asks for the rows just outside the block and those may not exist.
bool GridPrivate::rowJoins(int r, int c1, int c2, const QString &t, bool fixedSide) const
{
    if (r < 0 || r >= rowCount() || (r < fixedRows) != fixedSide)
        return false;
    for (int c = c1; c <= c2; ++c)
        if (!mergeable(r, c))
            return false;
    if (text(r, c1) != t)
        return false;
    // The row's own run must cover exactly the same columns, or the block would not stay a
    // rectangle. A row whose equal texts reach one column further is refused.
    return hspan(r, c1) == std::pair{c1, c2};
}

// Finds the block a cell belongs to: first its width from hspan, then its height by adding rows
// above and below. Cells that are invalid or not mergeable give a range of one cell. A negative
// limit means no cap; otherwise it caps the rows added in each direction.
GridRange GridPrivate::merged(int r, int c, int limit) const
{
    GridRange g{r, c, r, c};
    if (!validRow(r) || !validCol(c) || !mergeable(r, c))
        return g;
    const auto [c1, c2] = hspan(r, c);
    g.col1 = c1;
    g.col2 = c2;
    // Rows join only if every column of the span has its merge flag, so one unflagged column keeps
    // the block one row high.
    bool colsMerge = true;
    for (int i = c1; i <= c2 && colsMerge; ++i)
        colsMerge = cols[std::size_t(i)].merge;
    if (colsMerge) {
        const QString t = text(r, c);
        const bool fixedSide = r < fixedRows;
        int steps = 0;
        // A step is counted only after the row has been found to join. With limit 2 the third
        // joining row fails the test and the block grows by two.
        while (rowJoins(g.row1 - 1, c1, c2, t, fixedSide) && (limit < 0 || ++steps <= limit))
            --g.row1;
        // Counting starts again for the downward walk, so a block can reach 2 * limit + 1 rows.
        steps = 0;
        while (rowJoins(g.row2 + 1, c1, c2, t, fixedSide) && (limit < 0 || ++steps <= limit))
            ++g.row2;
    }
    return g;
}

// Tells whether a cell is drawn in the selection colours. Fixed cells never are, and the highlight
// mode can switch them off altogether or while the grid lacks focus.
bool GridPrivate::selected(int r, int c) const
{
    if (r < fixedRows || c < fixedCols)
        return false;
    if (highLight == HighLightNever || (highLight == HighLightWithFocus && !q->hasFocus()))
        return false;
    // rowSel and colSel may lie before the current cell, so the ends are put in order first: row 5
    // with rowSel 3 covers rows 3 to 5.
    const int r1 = std::min(row, rowSel), r2 = std::max(row, rowSel);
    const int c1 = std::min(col, colSel), c2 = std::max(col, colSel);
    // Row mode ignores the columns and returns before the test for the current cell, so that cell
    // is highlighted along with its row.
    if (selectionMode == SelectionByRow)
        return r >= r1 && r <= r2 && row >= fixedRows;
    if (selectionMode == SelectionByColumn)
        return c >= c1 && c <= c2 && col >= fixedCols;
    if (r == row && c == col)
        return false; // the current cell shows its focus frame instead
    return r >= r1 && r <= r2 && c >= c1 && c <= c2;
}

// The first valid colour wins: cell, row, fixed area, alternate band, general background. An
// invalid QColor means "not set" and passes the choice on.
QColor GridPrivate::cellBack(int r, int c) const
{
    if (const CellStyle *s = style(r, c); s && s->back.isValid())
        return s->back;
    if (const RowExtra *x = extraOf(r); x && x->back.isValid())
        return x->back;
    if (r < fixedRows || c < fixedCols)
        return backFixed;
    // Bands are counted from the first data row by index: with one fixed row, row 1 is plain and
    // row 2 takes the alternate colour.
    if (backAlt.isValid() && (r - fixedRows) % 2 == 1)
        return backAlt;
    return backColor;
}

// Same order of precedence as cellBack, without the alternate band.
QColor GridPrivate::cellFore(int r, int c) const
{
    if (const CellStyle *s = style(r, c); s && s->fore.isValid())
        return s->fore;
    if (const RowExtra *x = extraOf(r); x && x->fore.isValid())
        return x->fore;
    if (r < fixedRows || c < fixedCols)
        return foreFixed;
    return foreColor;
}

// Paints background, content and grid lines in that order, so the lines lie on top. For a merged
// block the caller passes its top left cell and the rectangle of the whole block.
void GridPrivate::paintCell(QPainter &p, int r, int c, const QRect &rect)
{
    const bool fixedCell = r < fixedRows || c < fixedCols;
    const bool sel = selected(r, c);
    p.fillRect(rect, sel ? backSel : cellBack(r, c));
    // The margins keep the content off the grid lines. A cell 50 pixels wide at x 0 has its line
    // at 49 and its content from 2 to 46.
    const QRect inner = rect.adjusted(2, 1, -3, -1);
    if (isBooleanData(r, c)) {
        QStyleOptionButton opt;
        const int ind = q->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, q);
        const Qt::Alignment a = qtAlignment(alignmentOf(r, c), QString());
        int x = inner.left();
        if (a & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - ind) / 2;
        else if (a & Qt::AlignRight)
            x = inner.right() - ind;
        opt.rect = QRect(x, rect.top() + (rect.height() - ind) / 2, ind, ind);
        opt.state = QStyle::State_Enabled | (gridTextIsTrue(text(r, c)) ? QStyle::State_On : QStyle::State_Off);
        q->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, q);
    } else {
        const QString raw = text(r, c);
        const QString t = shown(r, c, raw);
        if (!t.isEmpty()) {
            const CellStyle *s = style(r, c);
            if (s && s->bold) {
                QFont f = p.font();
                f.setBold(true);
                // The painter is shared by all cells, so the bold font is undone after the text;
                // otherwise the cells that follow would be bold too.
                p.save();
                p.setFont(f);
            }
            p.setPen(sel ? foreSel : cellFore(r, c));
            // The stored text picks the side, so a number stays on the right even if its format
            // adds other characters.
            int flags = int(qtAlignment(alignmentOf(r, c), raw));
            if (wordWrap)
                flags |= Qt::TextWordWrap;
            p.drawText(inner, flags, t);
            if (s && s->bold)
                p.restore();
        }
    }
    p.setPen(fixedCell ? q->palette().color(QPalette::Mid) : gridColor);
    // Only the right and bottom edges are drawn; the left and top lines come from the neighbouring
    // cells.
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// Paints one of the viewport's areas, clipped to it. A merged block is met once for each of its
// visible cells, and the set of finished blocks keeps it from being painted again.
void GridPrivate::paintArea(QPainter &p, const QVector<Span> &rs, const QVector<Span> &cs, const QRect &clip)
{
    if (rs.isEmpty() || cs.isEmpty())
        return;
    p.setClipRect(clip);
    QSet<quint64> done;
    for (const Span &r : rs)
        for (const Span &c : cs) {
            if (mergeCells != MergeNever && mergeable(r.index, c.index)) {
                const GridRange g = merged(r.index, c.index, 500);
                if (g.row1 != g.row2 || g.col1 != g.col2) {
                    // Top row in the high half, left column in the low half. The casts to 32 bits
                    // keep a column from spilling into the row's half.
                    const quint64 key = (quint64(quint32(g.row1)) << 32) | quint32(g.col1);
                    if (done.contains(key))
                        continue;
                    done.insert(key);
                    // The size covers the whole block, including rows and columns scrolled out of
                    // view, so the text is aligned within the full block and the clip cuts off the
                    // rest.
                    int w = 0, h = 0;
                    for (int i = g.col1; i <= g.col2; ++i)
                        w += colPx(i);
                    for (int i = g.row1; i <= g.row2; ++i)
                        h += rowPx(i);
                    paintCell(p, g.row1, g.col1, QRect(colX(g.col1), rowY(g.row1), w, h));
                    continue;
                }
            }
            paintCell(p, r.index, c.index, QRect(c.pos, r.pos, c.size, r.size));
        }
}

// Fills the viewport, paints data cells, row marks, header and corner, then adds the focus frame
// and the drop mark. Blocks do not cross the fixed borders, so each area can be painted by itself.
void Grid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int vw = d->viewWidth(), vh = d->viewHeight();
    p.fillRect(QRect(0, 0, vw, vh), palette().color(QPalette::Window));
    const int fh = d->fixedHeight(), fw = d->fixedWidth();
    const auto fixedRowSpans = d->rowSpans(true);
    const auto dataRowSpans = d->rowSpans(false);
    const auto fixedColSpans = d->colSpans(true);
    const auto dataColSpans = d->colSpans(false);
    d->paintArea(p, dataRowSpans, dataColSpans, QRect(fw, fh, vw - fw, vh - fh));
    d->paintArea(p, dataRowSpans, fixedColSpans, QRect(0, fh, fw, vh - fh));
    d->paintArea(p, fixedRowSpans, dataColSpans, QRect(fw, 0, vw - fw, fh));
    d->paintArea(p, fixedRowSpans, fixedColSpans, QRect(0, 0, fw, fh));
    p.setClipping(false);

    // The current cell's frame (never on a fixed cell).
    if (d->focusRect != FocusRectNone && d->validRow(d->row) && d->validCol(d->col) && d->row >= d->fixedRows
        && d->col >= d->fixedCols && d->row >= d->topRow && d->col >= d->leftCol) {
        const QRect cell(d->colX(d->col), d->rowY(d->row), d->colPx(d->col), d->rowPx(d->row));
        if (cell.width() > 0 && cell.height() > 0) {
            // Keeps the frame out of the fixed rows and columns.
            p.setClipRect(QRect(fw, fh, vw - fw, vh - fh));
            if (d->focusRect == FocusRectHeavy) {
                p.setPen(QPen(d->foreColor, 2));
                p.drawRect(cell.adjusted(1, 1, -1, -1));
            } else {
                p.setPen(QPen(d->foreColor, 1, Qt::DotLine));
                // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and
                // height, hence the smaller rectangle.
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    }
    if (d->drag == GridPrivate::Drag::HeaderDrag && d->dropPos >= 0) {
        p.setClipping(false);
        // moveColumn puts a column dragged to the right behind the target, so the mark stands at
        // the target's far edge; when dragged to the left, at its near edge.
        const int x = d->colX(d->dropPos) + (d->dropPos > d->dragIndex ? d->colPx(d->dropPos) : 0);
        p.fillRect(QRect(x - 1, 0, 3, fh), palette().color(QPalette::Highlight));
    }
}

} // namespace ly
