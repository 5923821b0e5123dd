#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

#include <deque>
#include <optional>

namespace ly::lookup {

// Where a row stands in the order shown: the value it is sorted by (null in
// code order) and its key.
struct RowKey {
    QVariant sort;
    QVariant key;
};

// Rows read by one statement, in the order shown: one text per column each,
// their keys, their sorted values (sorted by a column) and their stored
// initials (read with them).
struct Page {
    QVector<QString> cells;
    int rows = 0;
    bool more = false; // the statement found more rows than it kept
    int skipped = 0;   // rows of a key several rows share, left at the near end for the read that keeps them together
    bool whole = false; // one key's rows, read whole: where they begin is not told by the read
    QVector<QVariant> keys;
    QVector<QVariant> sorts;
    QVector<QString> initials;
    // Each row's hash (Dialect::rowHash of its values and place), where the
    // statement read them with the connection's key; none for rows a search
    // brought.
    QVector<qint64> hashes;

    RowKey at(int i) const { return {sorts.isEmpty() ? QVariant() : sorts.at(i), keys.isEmpty() ? QVariant() : keys.at(i)}; }
};

// The rows of a list read by pages that are kept: one run of rows that
// follow each other in the list's order, each page read next to the rows
// already kept by their keys, so that no row shows twice or out of its
// order and none between two of them is left out. Its rows are numbered from
// the place of its first row (`start`), which is counted from the top, from
// the end or from a row already placed, or estimated (the scroll bar's
// place). A bounded number of rows is kept: reading on at one end lets the
// pages at the other go.
class KeptPages {
public:
    int start = 0;
    bool atTop = false;     // no row comes before the first (as read)
    bool atEnd = false;     // no row comes after the last (as read)
    bool estimated = false; // numbered from an estimated place
    // No row read yet: the key its first row has (the row a search found).
    std::optional<RowKey> anchor;

    int rows() const { return rows_; }
    int end() const { return start + rows_; }
    bool isEmpty() const { return rows_ == 0; }
    bool holds(int row) const { return row >= start && row < start + rows_; }
    int pageCount() const { return int(pages_.size()); }

    // The page that holds a row and the row's index in it (the row held).
    const Page &pageOf(int row, int &index) const;
    const QString &cell(int row, int column, int width) const
    {
        int i = 0;
        const Page &p = pageOf(row, i);
        return p.cells.at(qsizetype(i) * width + column);
    }
    RowKey keyOf(int row) const
    {
        int i = 0;
        return pageOf(row, i).at(i);
    }
    RowKey first() const { return pages_.front().at(0); }
    RowKey last() const { return pages_.back().at(pages_.back().rows - 1); }
    // The first row held with the key.
    std::optional<int> rowOfKey(const QVariant &key) const;
    // The sum of the rows' hashes as the engine sums them (Dialect::
    // rowHashSum), where every page kept read them.
    std::optional<qint64> hashSum() const;
    // A row's hash, where its page read them.
    std::optional<qint64> hashOf(int row) const
    {
        int i = 0;
        const Page &p = pageOf(row, i);
        return p.hashes.isEmpty() ? std::nullopt : std::optional<qint64>(p.hashes.at(i));
    }

    // A page after the last row (before the first); pages at the other end go
    // while more than `bound` rows are kept.
    void append(Page p, int bound);
    void prepend(Page p, int bound);
    void clear();

private:
    std::deque<Page> pages_;
    std::deque<int> offsets_; // where each page begins, from `start`
    int rows_ = 0;
    mutable int lastPage_ = 0; // the page pageOf found last: a screen's rows mostly lie on one
};

} // namespace ly::lookup
