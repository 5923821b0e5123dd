#pragma once
#include <QString>
#include <exception>

namespace ly {

// Where a failure's own text goes: one line on the program's diagnostic
// output (Qt's warning channel: the terminal that started it, or the desktop
// session's journal), which whoever looks after the workstation reads; the
// operator never does (every window tells a failure in the program's own
// words), and the usage log records who did what and nothing of this.
//
// The line holds what the failure needs to be looked into and nothing of the
// business it was about: where it happened, the kind of database failure,
// the server's words as DbError keeps them (its first line: the primary
// message, which names the table, the column or the constraint; never the
// DETAIL lines where PostgreSQL repeats a failing row or a key's values, nor
// the words of a value it could not take) and its SQLSTATE or the driver's
// code in brackets; for another exception its what(), the program's own
// words. A write that fails (the output closed, its reader gone) is passed
// over (platform::guardStandardStreams).
//
// `where` names the action that failed in a few words; `e` may be nullptr
// (an exception of no known kind).
void logFailure(const QString &where, const std::exception *e);
inline void logFailure(const QString &where, const std::exception &e) { logFailure(where, &e); }

} // namespace ly
