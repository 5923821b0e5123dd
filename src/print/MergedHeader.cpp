/*
 * Draws the header rows of a grid as merged boxes with centred text. Cells are visited row by row;
 * the one that starts a merged area draws the whole area, and the cells it covers only advance the
 * position. The overload with a width factor turns the factor into a width function and calls the
 * other one, so both share the same drawing.
 */
#include "print/MergedHeader.h"
#include "print/Canvas.h"
#include "print/PrintGrid.h"

#include <cmath>

namespace ly {

void PrintMergedHeader(Canvas &canvas, const PrintGrid &grid, int firstCol, int lastCol,
                       const std::function<double(int)> &printedWidth, double rowHeight, double top, double left,
                       double rowLeft, bool noBoxes)
{
    if (lastCol < firstCol)
        return;
    const int headerRows = std::min(grid.fixedRows(), grid.rows());
    double y = top;
    double x = left;
    for (int r = 0; r < headerRows; ++r) {
        for (int c = firstCol; c <= lastCol; ++c) {
            const QString &text = grid.text(r, c);
            // A cell with the same text as the one above or to its left belongs to an area already
            // drawn. The left neighbour is compared only inside the printed range, so an area cut
            // off by firstCol still gets drawn from the first printed column.
            const bool continues = (r > 0 && text == grid.text(r - 1, c))
                                   || (c > firstCol && text == grid.text(r, c - 1));
            if (!continues) {
                const MergedRange m = grid.mergedRange(r, c);
                const double h = (m.lastRow - m.firstRow + 1) * rowHeight;
                double w = 0;
                // Only printed columns add to the width: a merge over columns 2 to 6, printed from
                // 4 to 8, is as wide as columns 4, 5 and 6.
                for (int cc = std::max(m.firstCol, firstCol); cc <= std::min(m.lastCol, lastCol); ++cc)
                    w += printedWidth(cc);
                const QSizeF size = canvas.measure(text);
                const double tw = size.width();
                const double th = size.height();
                double boxW = 0;
                double boxH = 0;
                bool draw = true;
                if (tw < w) {
                    boxW = tw;
                    boxH = th;
                } else {
                    const int chars = int(text.size());
                    // Wrapping is estimated from the average character width. A text of 6
                    // characters measuring 900 gives d = 150; in a width of 500 that makes 3
                    // characters per line and 2 lines, in a box 450 wide.
                    const double d = chars > 0 ? std::nearbyint(tw / chars) : 1.0;
                    if (w > d && d > 0) {
                        const int perLine = int(std::floor(w / d));
                        int lines = (chars + perLine - 1) / perLine;
                        const int fit = th > 0 ? int(std::floor(h / th)) : lines;
                        if (fit < lines)
                            lines = fit;
                        boxW = d * perLine;
                        boxH = th * lines;
                    } else {
                        // Not even one average character fits, so the text is left out while the
                        // box is still outlined.
                        draw = false;
                    }
                }
                if (draw && boxW != 0)
                    canvas.textBox(text, x + (w - boxW) / 2, y + (h - boxH) / 2, boxW, boxH, true);
                if (!noBoxes) {
                    canvas.line(x, y, x + w, y);
                    canvas.line(x, y, x, y + h);
                    canvas.line(x + w, y, x + w, y + h);
                    canvas.line(x, y + h, x + w, y + h);
                }
            }
            x += printedWidth(c);
        }
        x = rowLeft;
        y += rowHeight;
    }
}

void PrintMergedHeader(Canvas &canvas, const PrintGrid &grid, int firstCol, int lastCol, double widthFactor,
                       double rowHeight, double top, double left, double rowLeft, bool noBoxes)
{
    PrintMergedHeader(
        canvas, grid, firstCol, lastCol, [&](int c) { return grid.column(c).width * widthFactor; }, rowHeight, top,
        left, rowLeft, noBoxes);
}

} // namespace ly
