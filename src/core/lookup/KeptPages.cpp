/*
 * Finds rows in a run of pages held in two deques side by side: the pages, and where each begins
 * counted from `start`. append and prepend add a page at one end and drop whole pages at the
 * other, mending offsets, row count and `start` together, as pageOf and rowOfKey rely on their
 * agreeing.
 */
#include "core/lookup/KeptPages.h"

#include "core/lookup/ListShape.h"
#include "db/Dialect.h"

#include <algorithm>

namespace ly::lookup {

const Page &KeptPages::pageOf(int row, int &index) const
{
    const int at = row - start;
    // The page found last is tried first, else the last one beginning at or before `at`: with
    // offsets 0, 50 and 120, `at` 50 gives page 1, index 0.
    if (lastPage_ >= int(pages_.size()) || at < offsets_[lastPage_] || at >= offsets_[lastPage_] + pages_[lastPage_].rows) {
        const auto it = std::upper_bound(offsets_.cbegin(), offsets_.cend(), at);
        lastPage_ = std::max(0, int(it - offsets_.cbegin()) - 1);
    }
    index = at - offsets_[lastPage_];
    return pages_[lastPage_];
}

std::optional<int> KeptPages::rowOfKey(const QVariant &key) const
{
    for (std::size_t p = 0; p < pages_.size(); ++p)
        if (const qsizetype i = pages_[p].keys.indexOf(key); i >= 0)
            return start + offsets_[p] + int(i);
    return std::nullopt;
}

std::optional<qint64> KeptPages::hashSum() const
{
    qint64 sum = 0;
    for (const Page &p : pages_) {
        // One page without hashes leaves the whole sum unknown.
        if (p.hashes.size() != p.rows)
            return std::nullopt;
        for (const qint64 h : p.hashes)
            sum = Dialect::addRowHash(sum, h);
    }
    return sum;
}

void KeptPages::append(Page p, int bound)
{
    if (p.rows == 0)
        return;
    anchor.reset();
    offsets_.push_back(rows_);
    rows_ += p.rows;
    pages_.push_back(std::move(p));
    // The page just added stays, even when it alone passes the bound.
    while (pages_.size() > 1 && (rows_ > bound || int(pages_.size()) > kKeptPages)) {
        const int gone = pages_.front().rows;
        pages_.pop_front();
        offsets_.pop_front();
        for (int &o : offsets_)
            o -= gone;
        rows_ -= gone;
        start += gone;
        atTop = false;
    }
    lastPage_ = 0;
}

void KeptPages::prepend(Page p, int bound)
{
    if (p.rows == 0)
        return;
    anchor.reset();
    const int n = p.rows;
    for (int &o : offsets_)
        o += n;
    offsets_.push_front(0);
    pages_.push_front(std::move(p));
    rows_ += n;
    // Rows already kept hold their numbers, so `start` must be at least n beforehand to stay at 0
    // or above.
    start -= n;
    while (pages_.size() > 1 && (rows_ > bound || int(pages_.size()) > kKeptPages)) {
        rows_ -= pages_.back().rows;
        pages_.pop_back();
        offsets_.pop_back();
        atEnd = false;
    }
    lastPage_ = 0;
}

void KeptPages::clear()
{
    pages_.clear();
    offsets_.clear();
    rows_ = 0;
    start = 0;
    atTop = atEnd = estimated = false;
    anchor.reset();
    lastPage_ = 0;
}

} // namespace ly::lookup
