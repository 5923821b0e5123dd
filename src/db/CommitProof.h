#pragma once
#include <QString>
#include <QStringList>

namespace ly {

class Connection;

// PostgreSQL: what proves a workstation's commit once the server has
// restarted (Xt_CommitProof, Connection.h), written and cleared only by the
// owner's functions, so that the workstations' shared login reads the rows
// at most: no session can forge another's row, overwrite it, delete it or
// lock it.
//
// public.ly_commit_mark() takes no argument: it names the session that
// calls it (the server's start, its process, the SHA-256 of its key) and
// that session's transaction, and writes them in the caller's transaction,
// so that the row is on file exactly when that transaction is. The key is
// the session's own setting Connection::kCommitKeySetting, drawn at random
// by the workstation as it connects and never sent again: no other session
// can read it, and a later session of the same process number has another,
// so none can take a lost session's place. A session without a key of that
// form (32 hexadecimal digits) writes nothing (the function answers false).
//
// public.ly_commit_mark_sweep() deletes at most kSweepRows rows a day old,
// passing over rows another session holds, and commits without waiting
// for the disk: meant for a statement of its own after a COMMIT, never
// inside a save's transaction.
namespace CommitProof {

inline constexpr int kSweepRows = 200;

// Makes or replaces both functions, EXECUTE for `role` only (none when it
// is empty: the owner works as the workstations). Run by every upgrade of
// an account set; the table must be there.
void install(Connection &conn, const QString &role);

// The functions, as GRANT and REVOKE name them.
QStringList functions();

} // namespace CommitProof
} // namespace ly
