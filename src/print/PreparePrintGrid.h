#pragma once
#include "print/PrintGrid.h"

namespace ly {

class Grid;

// The print grid of a window's grid: its font, its header rows (the fixed-row
// count copied as it is), the visible columns with their widths, alignments
// and formats, and the visible rows that hold any text, with their heights.
// Data cells of Boolean columns become "√" (true) or empty. Header cells with
// equal texts print merged.
PrintGrid PreparePrintGrid(const Grid &source);

// True when every cell of the row, hidden columns included, is blank.
bool IsGridRowEmpty(const Grid &grid, int row);

} // namespace ly
