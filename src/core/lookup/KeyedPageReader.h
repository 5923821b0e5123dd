#pragma once
#include "core/lookup/KeptPages.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ly {

class RecordSet;

namespace lookup {

class PagedQuery;
class ListLength;
class ListSort;
struct FoundRows;
class SearchSource;

// Reads the pages of a list as rows are asked for: after or before a kept
// page by its keys, from a row a search found, by a key estimated between
// the pages around a row far down, or counted from the top; and mends the
// places estimated before where pages meet.
class KeyedPageReader {
public:
    KeyedPageReader(PagedQuery &q, ListLength &len, ListSort &sorting, KeptPages &pages, FoundRows &found, SearchSource &search)
        : q_(q), len_(len), sorting_(sorting), pages_(pages), found_(found), search_(search)
    {
    }

    // The text of a cell, its page read when no kept page holds it.
    const QString &cell(int row, int column);

    Page pageOf(const RecordSet &rs, bool reversed, int limit = -1);

private:
    void page(int row);
    bool pageByKey(int row);
    void forward(int row, const QString &condition, const QVariantList &args, int offset = 0);
    void backward(int end);
    void jump(int row);
    void tail();
    void shift(int from, int delta);
    Page read(const QString &sql, const QVariantList &more, bool reversed);
    static QString where(const QStringList &conditions);

    PagedQuery &q_;
    ListLength &len_;
    ListSort &sorting_;
    KeptPages &pages_;
    FoundRows &found_;
    SearchSource &search_;
};

} // namespace lookup
} // namespace ly
