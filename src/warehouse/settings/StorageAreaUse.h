#pragma once
#include <QString>

namespace ly {

class Connection;

// Whether stock or a document line names the storage area `area`: a stock
// row, a line of a receipt or an issue, of an opening stock, of a transfer
// (either side) or of a stocktake. They name it by its code alone and "no
// area" by an empty code, so no key guards an area in use. The area's delete
// asks this after it has locked the area's row: a save writing into the area
// holds the row with a key-share lock from its read of the lines' areas to
// its commit, so the delete waits for it and then finds its lines, or the
// save waits for the delete and then finds the area gone.
bool storageAreaInUse(Connection &conn, const QString &area);

} // namespace ly
