#pragma once
#include "core/lookup/ListShape.h"
#include "core/lookup/FoundRows.h"
#include "core/lookup/SearchTerms.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace ly::lookup {

class PagedQuery;
class ListLength;
class ListSort;
class KeptPages;
class SearchSource;
class KeyedPageReader;
struct Trigram;

// Locates a text in a paged list as LookupList::locate does in a whole one:
// a code that begins with it, a name that holds it, initials that hold it,
// asked of the engine by its indexes (the key's, the trigram and short-text
// tables) and, for a text typed on, from the row the last one found. The
// row found is the row of the key found (KeyedPageReader::anchor): its place
// is counted near the top or near the row the search started from, else
// estimated far down.
class PagedLocator {
public:
    PagedLocator(PagedQuery &q, ListLength &len, ListSort &sorting, KeptPages &run, FoundRows &found,
                 SearchSource &search, KeyedPageReader &reader);

    int locate(const QString &text, bool fuzzy, LocatePasses passes, bool probe = false);

private:
    struct AtOnce;

    int remember(const QString &text, bool fuzzy, LocatePasses passes, Pass pass, int row);
    int contains(const Trigram &fts, const QString &column, bool fuzzy, const QString &text, int rows);
    int nearBase(const QString &column, const QString &text, int rows);
    std::optional<int> firstHeldFromBase(Pass pass, const QString &text, const QString &upper);
    int firstFromBase(const QString &column, const QString &text, int count);
    int throughIndex(const QString &condition, const QVariantList &args, const QString &column, const QString &text, int rows,
                     const std::function<int(int)> &holders);
    int manyHolders(int rows) const;
    int first(const QString &condition, const QVariantList &args, bool scan = false);
    int firstWithRow(const QString &with, const QVariantList &args);
    int placed(const QVariant &row, const QVariant &key, const RecordSet *page = nullptr);
    int probeCode(const QString &text);
    QString rowsBefore(const QString &key, QVariantList &args);
    QString placeOf(const QString &key, QVariantList &args);
    int firstInHead(const QString &condition, const QVariantList &args, bool fromBase = false);

    // PostgreSQL in code order: one statement (LocateAtOnce.cpp).
    int locateAtOnce(const QString &text, const QString &upper, bool withName, bool withInitials, Pass from, LocatePasses passes);
    void headArms(AtOnce &q, const QString &column, const QString &t, bool fromBase);
    void indexArm(AtOnce &q, const Trigram &index, const QString &column, const QString &t);
    void foundRow(AtOnce &q);

    // At most this many rows are read from the base before the long walk
    // (SQLite); at most a page.
    static constexpr int kShortWalk = 32;
    // About how many rows a walk along the key index reads for the cost of
    // one row an index question hands over.
    static constexpr int kWalkPerLookup = 10;

    // The pages it reads through and what it asks the engine with first,
    // then the parts of the list it reads and moves.
    KeyedPageReader &reader_;
    SearchTerms terms_;
    PagedQuery &q_;
    SearchSource &search_;
    ListSort &sorting_;
    ListLength &len_;
    KeptPages &run_;
    FoundRows &found_;
};

} // namespace ly::lookup
