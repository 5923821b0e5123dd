#pragma once
#include "core/lookup/KeptPages.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <utility>

namespace ly {

class RecordSet;

namespace lookup {

class PagedQuery;
class ListLength;
class ListSort;
struct FoundRows;
class SearchSource;

// Reads the pages of a list as rows are asked for: after or before a kept
// page by its keys, from a row a search found, else at the row's place,
// the rows before it counted through the index from the nearest place
// known (code order) or from the top. Places numbered from an estimated
// one (a row located far down) are counted when a row is read at its
// place, when asked (settle), or where the rows read meet the top or a
// counted end.
class KeyedPageReader {
public:
    KeyedPageReader(PagedQuery &q, ListLength &len, ListSort &sorting, KeptPages &pages, FoundRows &found, SearchSource &search)
        : q_(q), len_(len), sorting_(sorting), pages_(pages), found_(found), search_(search)
    {
    }

    // The text of a cell, its page read when no kept page holds it.
    const QString &cell(int row, int column);

    Page pageOf(const RecordSet &rs, bool reversed, int limit = -1);

    // Counts the place of the kept rows numbered from an estimated one and
    // moves them there (the rows-moved hook is told); false when no place
    // was estimated.
    bool settle();
    // Counts the list's length (an estimate until then).
    void countLength();

private:
    void page(int row);
    bool pageByKey(int row);
    void forward(int row, const QString &condition, const QVariantList &args, int offset = 0);
    void backward(int end);
    void atPlace(int row);
    void endsAt(int end);
    void mendGap(const Page *prev, const Page *next);
    std::pair<int, QVariant> firstPlaced() const;
    void shift(int from, int delta, bool lengthMoves = true);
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
