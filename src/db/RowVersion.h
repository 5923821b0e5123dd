#pragma once
#include <QString>

namespace ly {

class Connection;

// The lost-update guard of a document: its header table is `versioned`, so
// every save moves the header's RowVer on. The version read when the document
// is loaded travels with it to the save, and the save claims the header with
// it before anything else: another user's save in between is refused instead
// of silently replaced.
//
//   load, before reading the document's rows (a save in between then makes
//   the claim fail rather than keep the older rows):
//       doc.rowVersion = readRowVersion(conn, "XS_OrderBillMain", "OrderBillMainId", id);
//   save over it, the first statement inside the save's transaction:
//       if (!claimRowVersion(conn, "XS_OrderBillMain", "OrderBillMainId", id, doc.rowVersion))
//           return <the document's "deleted meanwhile" message>;
//       ... re-read its state under the lock, check, write, post ...
//       doc.rowVersion = readRowVersion(conn, table, idColumn, id); // before the commit
//   a Conflict thrown by the claim reaches the save's catch, whose shared
//   mapping (core/DocumentFailure.h) says "该单据已被其他用户修改,请重新打开!".
//
// A save over a stored document always holds the version its window loaded:
// one that never read a version (-1, a window whose read failed, say) is
// refused as another user's change, never let through unchecked. Only a
// writing action that holds no loaded version of its own and re-checks what
// it acts on under its lock (a delete, an audit) passes kVersionNotChecked.
//
// Table and column names are checked against the catalog (NotFound when
// unknown; Other when the table is not versioned).
inline constexpr long long kVersionNotChecked = -2;

// Whether a stored row whose version is `stored` may be written by an action
// that holds `loaded`: the same version, or kVersionNotChecked. A version
// never loaded (any other negative value) matches none.
constexpr bool rowVersionHolds(long long stored, long long loaded)
{
    return loaded == kVersionNotChecked || (loaded >= 0 && stored == loaded);
}

// A save over a stored row that checks its version in a statement of its
// own (Connection::updateRow's expected version): one never read (negative,
// kVersionNotChecked aside) throws DbError::Conflict before anything is
// written, as a version that no longer matches does.
void requireLoadedVersion(long long loadedVersion);

// The header's version now; -1 when the row does not exist.
long long readRowVersion(Connection &conn, const QString &table, const QString &idColumn, long long id);

// Inside the caller's transaction: locks the row until the commit and moves
// its RowVer on, when RowVer still equals `loadedVersion` (any version for
// kVersionNotChecked). False when the row no longer exists; throws
// DbError::Conflict when another user saved it since it was loaded, and
// when `loadedVersion` is a version never read (negative).
bool claimRowVersion(Connection &conn, const QString &table, const QString &idColumn, long long id,
                     long long loadedVersion);

} // namespace ly
