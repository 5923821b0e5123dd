#pragma once
#include "core/DocumentSaveRules.h"

#include <QVector>
#include <functional>

namespace ly {

class GridLayout;
class TextInputLayout;

// The emptiness rules a document's save takes from its layouts: each header
// field its layout requires (1 must not be empty, 2 must not be zero), and
// each grid column from the grid's first data column on, with its figure
// and whether it is typed into; `hidden` leaves out the columns it names.
QVector<HeaderFieldRule> headerFieldRules(const TextInputLayout &fields);
QVector<LineColumnRule> lineColumnRules(const GridLayout &grid, const std::function<bool(int)> &hidden = {});

} // namespace ly
