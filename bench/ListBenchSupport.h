#pragma once
// The fill side of a list benchmark: the list's own query, timed round by
// round and checked to show every line it should.
#include "BenchSupport.h"

#include <string>

namespace ly::bench {

template <class List>
void timeListQueries(benchmark::State &state, List &list, int lines, const char *shortfall, Times &times,
                     const std::string &name)
{
    RoundTimer timer;
    for (auto _ : state) {
        timer.start();
        list.runQuery(1);
        timer.stop();
        if (list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows() != lines)
            state.SkipWithError(shortfall);
    }
    timer.keep(times, name, state);
}

} // namespace ly::bench
