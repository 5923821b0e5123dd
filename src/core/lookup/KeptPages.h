#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <iterator>
#include <optional>

namespace ly::lookup {

// A page of a list read by pages: its rows' cells, one text per column,
// and the keys it begins and ends with.
struct Page {
    QVector<QString> cells;
    int start = 0; // the row number of the first row
    int rows = 0;
    bool more = false; // rows follow (as many came as were asked)
    QVariant firstKey;
    QVariant lastKey;
    QVariant firstSort; // the sorted field's values there (sorted by an index)
    QVariant lastSort;
    QVector<QVariant> keys; // of each row
    QVector<QString> initials; // the stored initials of each row, when the page was read with them
};

// The pages of a list kept in memory, by the row number of their first row:
// a bounded number of them, the least recently used going first.
class KeptPages {
public:
    int size() const { return int(pages_.size()); }
    bool isEmpty() const { return pages_.isEmpty(); }
    // The kept pages that begin first and last.
    const Page *firstPage() const { return pages_.isEmpty() ? nullptr : &*pages_.cbegin(); }
    const Page *lastPage() const { return pages_.isEmpty() ? nullptr : &*std::prev(pages_.cend()); }

    // The page that begins at `start` is the one used last.
    void touch(int start)
    {
        if (order_.isEmpty() || order_.constLast() != start) {
            order_.removeOne(start);
            order_.append(start);
        }
    }

    const Page &keep(Page p);

    // The kept page that holds a row, or nullptr. A screen's cells mostly
    // lie on the page the last one lay on.
    Page *keptPage(int row)
    {
        if (lastPage_ && row >= lastPage_->start && row < lastPage_->start + lastPage_->rows)
            return lastPage_;
        auto it = pages_.upperBound(row);
        if (it == pages_.begin())
            return nullptr;
        --it;
        if (row >= it.key() + it->rows)
            return nullptr;
        lastPage_ = &*it;
        return lastPage_;
    }

    // The kept page that begins after a row, and the one that begins at or
    // before it.
    const Page *nextPage(int row) const
    {
        const auto it = pages_.upperBound(row);
        return it == pages_.cend() ? nullptr : &*it;
    }
    const Page *prevPage(int row) const
    {
        auto it = pages_.upperBound(row);
        return it == pages_.cbegin() ? nullptr : &*std::prev(it);
    }

    // The row of a key that a kept page holds.
    std::optional<int> rowOfKey(const QVariant &key) const
    {
        for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
            if (const qsizetype at = it->keys.indexOf(key); at >= 0)
                return it->start + int(at);
        return std::nullopt;
    }

    void clear()
    {
        pages_.clear();
        lastPage_ = nullptr;
        order_.clear();
    }

    // Moves the pages from a row on by `delta` rows; pages the move runs
    // over go.
    void shift(int from, int delta);

private:
    QMap<int, Page> pages_; // by the row number of their first row
    Page *lastPage_ = nullptr; // the page keptPage found last; reset whenever pages_ changes
    QList<int> order_;      // their first rows, least recently used first
};

} // namespace ly::lookup
