#pragma once
#include <QDateTime>
#include <QString>

namespace ly {

class Grid;
class GridLayout;

// The stamp of the platforms' in-place edits (the sales platform's stock
// list, the customer platform's customer list): storing the cell keyed "023"
// records on its row who did it and when, the operator's name in the cell
// keyed "022" and the workstation's date and time in the cell keyed "024";
// emptying it empties both. A layout without one of those keys leaves that
// cell alone. Like every in-place edit there, it changes cells only.
//
// The time is this workstation's, never the login's business date: the
// stamp says when it was typed, whatever day the login books on.

// Applies the stamp after the cell (row, col) was stored: nothing unless
// `col` is the column keyed "023" and `row` a data row.
void stampEditedRow(Grid &grid, const GridLayout &layout, int row, int col);

// A stamp's date and time as text: yyyy-MM-dd HH:mm:ss, the form the program
// writes every date with its time in.
QString stampTimeText(const QDateTime &at);

} // namespace ly
