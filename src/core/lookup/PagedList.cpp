/*
 * Wires the parts of a paged list together by reference, so they work on the same query, length,
 * kept pages and found rows.
 */
#include "core/lookup/PagedList.h"

namespace ly::lookup {

PagedList::PagedList(Connection &conn, const PageableShape &shape, const QVariantList &args, const QString &nameField, bool unique)
    : query(conn, shape, args, nameField, unique), len(query), sorting(query), search(query),
      reader(query, len, sorting, run, found, search), locator(query, len, sorting, run, found, search, reader)
{
}

void PagedList::sortBy(const QString &field)
{
    sorting.sortBy(field);
    reader.clear();
    // The next search must not start from a row numbered in the old order.
    found.last.reset();
}

} // namespace ly::lookup
