#pragma once
#include <QString>
#include <exception>

namespace ly {

// Where a failure's own text goes: an exception's what(), a driver's message.
// The operator never reads it (every window tells a failure in the program's
// own words); whoever looks after the workstation does, on the program's
// diagnostic output (Qt's warning channel: the terminal that started it, or
// the desktop session's journal). The usage log records who did what and
// nothing of this.
//
// `where` names the action that failed in a few words; `e` may be nullptr
// (an exception of no known kind).
void logFailure(const QString &where, const std::exception *e);
inline void logFailure(const QString &where, const std::exception &e) { logFailure(where, &e); }

} // namespace ly
