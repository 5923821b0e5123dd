#pragma once
#include <QString>
#include <QStringList>

namespace ly {

class Connection;

// PostgreSQL: the locks of the program's own that no one row stands for
// (Dialect::actionLock), taken through a function of the owner's, so that
// the workstations' login needs no advisory lock of its own: the server's
// lock table is the owner's to spend (see the README's PostgreSQL section),
// and the function takes only the program's keys, one lock each.
namespace ActionLocks {

// The keys the program's actions lock: the settlements' (the settlement
// bills' code, settlement/SettlementRecords.cpp).
inline constexpr long long kKeys[] = {1210};

// Makes or replaces public.ly_action_lock(bigint), EXECUTE for `role` only
// (none when it is empty: the owner works as the workstations). Run by every
// upgrade of an account set.
void install(Connection &conn, const QString &role);

// The server's advisory-lock functions the owner's functions take locks with,
// as GRANT and REVOKE name them.
QStringList ownersLockFunctions();

} // namespace ActionLocks
} // namespace ly
