#pragma once
// The fill side of a list benchmark: the list's own query, timed, and checked
// to show every line it should.
#include "BenchSupport.h"

#include <stdexcept>

namespace ly::bench {

// The seconds of one query of the list; throws `shortfall` when it shows
// other than `lines` lines.
template <class List>
double timeListQuery(List &list, int lines, const char *shortfall)
{
    const double took = timed([&] { list.runQuery(1); });
    if (list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows() != lines)
        throw std::runtime_error(shortfall);
    return took;
}

} // namespace ly::bench
