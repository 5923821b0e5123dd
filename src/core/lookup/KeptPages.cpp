#include "core/lookup/KeptPages.h"

#include "core/lookup/ListShape.h"

#include <limits>

namespace ly::lookup {

const Page &KeptPages::keep(Page p)
{
    lastPage_ = nullptr;
    order_.removeOne(p.start);
    while (pages_.size() >= kKeptPages && !order_.isEmpty())
        pages_.remove(order_.takeFirst());
    order_.append(p.start);
    return *pages_.insert(p.start, std::move(p));
}

void KeptPages::shift(int from, int delta)
{
    QMap<int, Page> moved;
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        Page p = std::move(*it);
        if (p.start >= from)
            p.start += delta;
        moved.insert(p.start, std::move(p));
    }
    // Pages the move runs over go.
    int end = std::numeric_limits<int>::min();
    for (auto it = moved.begin(); it != moved.end();) {
        if (it->start < end) {
            it = moved.erase(it);
            continue;
        }
        end = it->start + it->rows;
        ++it;
    }
    QList<int> order;
    for (int start : std::as_const(order_)) {
        const int s = start >= from ? start + delta : start;
        if (moved.contains(s) && !order.contains(s))
            order << s;
    }
    pages_ = std::move(moved);
    lastPage_ = nullptr;
    order_ = std::move(order);
}

} // namespace ly::lookup
