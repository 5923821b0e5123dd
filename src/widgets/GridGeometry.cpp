// Where rows and columns lie (pixels, relative to the viewport), what lies
// under a point, and the scroll position with its bars.
#include "widgets/GridState.h"
#include "widgets/Grid.h"
#include "widgets/GridModel.h"

#include <QScrollBar>

#include <cmath>

namespace ly {

// The smaller of the two counts is used because fixedRows can exceed the rows left until
// clampView() has lowered it.
int GridPrivate::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < std::min(fixedRows, rowCount()); ++r)
        h += rowPx(r);
    return h;
}

int GridPrivate::fixedWidth() const
{
    int w = 0;
    for (int c = 0; c < std::min(fixedCols, colCount()); ++c)
        w += colPx(c);
    return w;
}

// Fixed rows stack from 0 and ignore scrolling; the others are measured from topRow, which sits
// right below them. With a fixed height of 20, topRow 5 and rows of 20 pixels, row 7 lies at 60
// and row 3, scrolled away, at -20.
int GridPrivate::rowY(int r) const
{
    if (r < fixedRows) {
        int y = 0;
        for (int i = 0; i < r; ++i)
            y += rowPx(i);
        return y;
    }
    int y = fixedHeight();
    if (r >= topRow)
        for (int i = topRow; i < r; ++i)
            y += rowPx(i);
    else
        for (int i = r; i < topRow; ++i)
            y -= rowPx(i);
    return y;
}

int GridPrivate::colX(int c) const
{
    if (c < fixedCols) {
        int x = 0;
        for (int i = 0; i < c; ++i)
            x += colPx(i);
        return x;
    }
    int x = fixedWidth();
    if (c >= leftCol)
        for (int i = leftCol; i < c; ++i)
            x += colPx(i);
    else
        for (int i = c; i < leftCol; ++i)
            x -= colPx(i);
    return x;
}

// Counts up from the last row while whole rows still fit. With 10 rows of 20 pixels and 50
// available, rows 9 and 8 use 40 and row 7 would make 60, so the result is 8. The test used > 0
// lets in a last row taller than the view, which could not be reached otherwise.
int GridPrivate::maxTopRow() const
{
    const int avail = viewHeight() - fixedHeight();
    int t = rowCount();
    int used = 0;
    while (t > fixedRows) {
        const int h = rowPx(t - 1);
        if (used + h > avail && used > 0)
            break;
        used += h;
        --t;
        if (used >= avail)
            break;
    }
    return std::max(t, fixedRows);
}

int GridPrivate::maxLeftCol() const
{
    const int avail = viewWidth() - fixedWidth();
    int l = colCount();
    int used = 0;
    while (l > fixedCols) {
        const int w = colPx(l - 1);
        if (used + w > avail && used > 0)
            break;
        used += w;
        --l;
        if (used >= avail)
            break;
    }
    return std::max(l, fixedCols);
}

QVector<Span> GridPrivate::rowSpans(bool fixedPart) const
{
    QVector<Span> out;
    if (fixedPart) {
        int y = 0;
        for (int r = 0; r < std::min(fixedRows, rowCount()); ++r) {
            const int h = rowPx(r);
            if (h > 0)
                out.push_back({r, y, h});
            y += h;
        }
        return out;
    }
    int y = fixedHeight();
    const int bottom = viewHeight();
    // Stops at the first row that starts below the view, so the cost follows the rows shown, not
    // the row count. The last span may reach past the bottom edge.
    for (int r = std::max(topRow, fixedRows); r < rowCount() && y < bottom; ++r) {
        const int h = rowPx(r);
        if (h > 0)
            out.push_back({r, y, h});
        y += h;
    }
    return out;
}

QVector<Span> GridPrivate::colSpans(bool fixedPart) const
{
    QVector<Span> out;
    if (fixedPart) {
        int x = 0;
        for (int c = 0; c < std::min(fixedCols, colCount()); ++c) {
            const int w = colPx(c);
            if (w > 0)
                out.push_back({c, x, w});
            x += w;
        }
        return out;
    }
    int x = fixedWidth();
    const int right = viewWidth();
    for (int c = std::max(leftCol, fixedCols); c < colCount() && x < right; ++c) {
        const int w = colPx(c);
        if (w > 0)
            out.push_back({c, x, w});
        x += w;
    }
    return out;
}

int GridPrivate::rowAtY(int y) const
{
    // A span owns its first pixel but not its end: with rows at 0 and 20, both 20 high, y 20 hits
    // the second. Rows of no height have no span and cannot be hit.
    for (const Span &s : rowSpans(true))
        if (y >= s.pos && y < s.pos + s.size)
            return s.index;
    for (const Span &s : rowSpans(false))
        if (y >= s.pos && y < s.pos + s.size)
            return s.index;
    return -1;
}

int GridPrivate::colAtX(int x) const
{
    for (const Span &s : colSpans(true))
        if (x >= s.pos && x < s.pos + s.size)
            return s.index;
    for (const Span &s : colSpans(false))
        if (x >= s.pos && x < s.pos + s.size)
            return s.index;
    return -1;
}

// Finds the column whose right edge is within 3 pixels, on either side: an edge at 100 answers for
// x 97 to 103. Where two edges are that close, the left column wins, as spans run from left to
// right.
int GridPrivate::colBorderAtX(int x) const
{
    for (bool fixedPart : {true, false})
        for (const Span &s : colSpans(fixedPart))
            if (std::abs(x - (s.pos + s.size)) <= 3)
                return s.index;
    return -1;
}

int GridPrivate::rowBorderAtY(int y) const
{
    for (bool fixedPart : {true, false})
        for (const Span &s : rowSpans(fixedPart))
            if (std::abs(y - (s.pos + s.size)) <= 2)
                return s.index;
    return -1;
}

void GridPrivate::shapeChanged()
{
    reshaped();
    // Positions are brought into range before the model and the scroll bars, which depend on them,
    // are told of the new shape.
    clampView();
    if (model)
        model->reset();
    if (redraw) {
        syncScrollBars();
        q->viewport()->update();
    }
}

void GridPrivate::clampView()
{
    const int rc = rowCount(), cc = colCount();
    // The fixed counts come first because they are the lower bounds for topRow and leftCol below.
    // An empty grid keeps row and col at 0, though no such cell exists.
    fixedRows = std::min(fixedRows, rc);
    fixedCols = std::min(fixedCols, cc);
    row = std::clamp(row, 0, std::max(rc - 1, 0));
    col = std::clamp(col, 0, std::max(cc - 1, 0));
    rowSel = std::clamp(rowSel, 0, std::max(rc - 1, 0));
    colSel = std::clamp(colSel, 0, std::max(cc - 1, 0));
    topRow = std::clamp(topRow, fixedRows, std::max(fixedRows, rc - 1));
    leftCol = std::clamp(leftCol, fixedCols, std::max(fixedCols, cc - 1));
}

void GridPrivate::syncScrollBars()
{
    if (syncingBars)
        return;
    // Setting a bar's range or value can call back into the grid through QAbstractScrollArea; the
    // flag makes a nested call return at once.
    syncingBars = true;
    QScrollBar *v = q->verticalScrollBar();
    QScrollBar *h = q->horizontalScrollBar();
    const int maxTop = maxTopRow();
    v->setRange(0, std::max(0, maxTop - fixedRows));
    v->setPageStep(std::max(1, (viewHeight() - fixedHeight()) / std::max(1, twipsToPixels(defaultRowHeight, dpi))));
    // Bars count from the first scrollable row: with 2 fixed rows, topRow 7 is value 5.
    v->setValue(topRow - fixedRows);
    const int maxLeft = maxLeftCol();
    h->setRange(0, std::max(0, maxLeft - fixedCols));
    h->setPageStep(std::max(1, (maxLeft - fixedCols) / 4 + 1));
    h->setValue(leftCol - fixedCols);
    syncingBars = false;
}

void GridPrivate::scrollTo(int newTop, int newLeft)
{
    newTop = std::clamp(newTop, fixedRows, maxTopRow());
    newLeft = std::clamp(newLeft, fixedCols, maxLeftCol());
    if (newTop == topRow && newLeft == leftCol)
        return;
    const int oldTop = topRow, oldLeft = leftCol;
    // The new position is stored before the bars move and the signal goes out, so AfterScroll
    // handlers already read it.
    topRow = newTop;
    leftCol = newLeft;
    syncScrollBars();
    update();
    emit q->AfterScroll(oldTop, oldLeft, newTop, newLeft);
}

void GridPrivate::showCell(int r, int c)
{
    int newTop = topRow, newLeft = leftCol;
    if (validRow(r) && r >= fixedRows) {
        if (r < topRow)
            newTop = r;
        else {
            // Drops rows from the top until row r fits, scrolling no further than needed. With 100
            // pixels, rows of 30, topRow 5 and r 9, the 150 used shrink to 120, then 90, giving 7.
            // A row taller than the view ends up at the top.
            const int avail = viewHeight() - fixedHeight();
            int used = 0;
            for (int i = topRow; i <= r; ++i)
                used += rowPx(i);
            while (used > avail && newTop < r) {
                used -= rowPx(newTop);
                ++newTop;
            }
        }
    }
    if (validCol(c) && c >= fixedCols) {
        if (c < leftCol)
            newLeft = c;
        else {
            const int avail = viewWidth() - fixedWidth();
            int used = 0;
            for (int i = leftCol; i <= c; ++i)
                used += colPx(i);
            while (used > avail && newLeft < c) {
                used -= colPx(newLeft);
                ++newLeft;
            }
        }
    }
    // Both directions go in one call, so a diagonal move raises AfterScroll once.
    scrollTo(newTop, newLeft);
}

} // namespace ly
