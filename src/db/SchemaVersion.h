#pragma once
#include <QString>

namespace ly {

// What a program of schema version `own` says of database `database`
// recording version `stored`: "" when they are the same. A newer set needs
// the newer program (the upgrade's own refusal too); an older one must be
// upgraded first. The login's words, and those of every session and
// transaction an account set refuses for its version (ConnectionParams::
// schemaVersion).
QString schemaVersionRefusalText(const QString &database, int stored, int own);

} // namespace ly
