#pragma once
#include "core/lookup/FoundRows.h"
#include "core/lookup/KeptList.h"
#include "core/lookup/KeptPages.h"
#include "core/lookup/KeyedPageReader.h"
#include "core/lookup/ListSort.h"
#include "core/lookup/PagedLocator.h"
#include "core/lookup/PagedQuery.h"
#include "core/lookup/SearchSource.h"

namespace ly::lookup {

// A long list read from the database a page at a time as rows are asked
// for (LookupList::open): its query, its length, the rows kept, the order
// shown, what searches read and found, the page reader and the locator.
class PagedList {
public:
    PagedList(Connection &conn, const PageableShape &shape, const QVariantList &args, const QString &nameField, bool unique);
    PagedList(const PagedList &) = delete;
    PagedList &operator=(const PagedList &) = delete;

    PagedQuery query;
    ListLength len;
    KeptPages run;
    FoundRows found;
    ListSort sorting;
    SearchSource search;
    KeyedPageReader reader;
    PagedLocator locator;

    const QString &cell(int row, int column) { return reader.cell(row, column); }
    int locate(const QString &text, bool fuzzy, LocatePasses passes, bool probe = false)
    {
        return locator.locate(text, fuzzy, passes, probe);
    }
    // Orders by a column's field (empty: by the key again); the pages read
    // in the order before go.
    void sortBy(const QString &field);
};

} // namespace ly::lookup
