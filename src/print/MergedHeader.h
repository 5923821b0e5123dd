#pragma once
#include <functional>

namespace ly {

class Canvas;
class PrintGrid;

// Draws the header rows of the print grid for columns firstCol..lastCol as
// boxed cells, one box per merged cell, header row 0 at (left, top) and every
// further header row starting at rowLeft. A merged cell that reaches outside
// the range is clipped to it. Texts are centred in their boxes and wrapped
// when wider; with noBoxes only the texts are drawn. Uses the canvas's font.
// `printedWidth` gives the printed width of a grid column.
void PrintMergedHeader(Canvas &canvas, const PrintGrid &grid, int firstCol, int lastCol,
                       const std::function<double(int)> &printedWidth, double rowHeight, double top, double left,
                       double rowLeft, bool noBoxes);

// The same with every column's printed width = its grid width x widthFactor.
void PrintMergedHeader(Canvas &canvas, const PrintGrid &grid, int firstCol, int lastCol, double widthFactor,
                       double rowHeight, double top, double left, double rowLeft, bool noBoxes);

} // namespace ly
