#pragma once
#include <QString>
#include <QVariantList>
#include <utility>

namespace ly::lookup {

class PagedQuery;
struct RowKey;

// The order a paged list shows its rows in: by its key, or by a column's
// field and then the key, and the conditions that keep the rows after or
// before a row in it. A text column of the list's own table with an index of
// its own is ordered by that index, page by page; any other field sorts the
// whole list for each page read.
class ListSort {
public:
    explicit ListSort(PagedQuery &q) : q_(q) {}

    // Orders by a column's field (empty: by the key again).
    void sortBy(const QString &field);

    bool byKey() const { return sort_.isEmpty(); }
    const QString &sort() const { return sort_; } // what the rows are sorted by besides the key
    const QString &field() const { return field_; } // the field it is worked out from (empty: by the key)
    // Whether places are estimated far down (code order, one row a key);
    // otherwise they are counted.
    bool estimates() const;

    QString orderBy(bool descending = false) const;
    // What a page's statement selects besides the rows: the sorted value,
    // as kSortAlias (sorted by a column).
    QString sortedValue() const;
    static const QString kSortAlias;
    // The rows after a row in the order shown (`inclusive`: from it on),
    // the rows before it, and the rows that stand where it stands.
    std::pair<QString, QVariantList> after(const RowKey &k, bool inclusive = false) const;
    std::pair<QString, QVariantList> before(const RowKey &k) const;
    std::pair<QString, QVariantList> same(const RowKey &k) const;
    // The rows up to a row, it included.
    std::pair<QString, QVariantList> through(const RowKey &k) const;

private:
    bool orderedByIndex(const QString &field);
    QString textOf(const QString &field) const;

    PagedQuery &q_;
    QString sort_;
    QString field_;
};

} // namespace ly::lookup
