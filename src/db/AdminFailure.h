#pragma once
#include "DbError.h"

#include <QString>

namespace ly {

// The first line of a text, trimmed: what the operator reads of a longer one.
QString firstLine(const QString &text);

// Turns a database failure into the one line the operator reads.
[[noreturn]] void failDb(const DbError &e, const QString &server, const QString &database);

} // namespace ly
