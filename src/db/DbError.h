#pragma once
#include <QString>
#include <stdexcept>

namespace ly {

// One classification of database failures on every engine; windows map the
// kind to their own message.
class DbError : public std::runtime_error {
public:
    enum Kind {
        InUse,          // a foreign key refuses the delete or update (row still referenced)
        Duplicate,      // unique or primary key violated
        OutOfRange,     // value too long or too large for its column
        Conflict,       // optimistic update: row changed or deleted by another user
        ConnectionLost, // server unreachable or connection dropped
        Busy,           // deadlock, serialization failure or lock timeout: try again
        NotFound,       // a named object (procedure, table in the catalog) does not exist
        Other
    };

    DbError(Kind kind, const QString &message, const QString &nativeCode = {});

    // A session the server refused because it holds as many as it allows
    // (SQLSTATE 53300: the login's CONNECTION LIMIT, max_connections, the
    // slots kept for superusers). A ConnectionLost, so that whatever treats a
    // lost connection as one does so here too; `reason` is the server's own
    // words ("too many connections for role ...").
    static DbError connectionLimit(const QString &message, const QString &reason);
    // A session of the workstations' login that would start with defaults
    // its role holds, which the workstation could not clear (RoleDefaults.h).
    // A ConnectionLost too; `role` is the login's name.
    static DbError roleDefaults(const QString &message, const QString &role);
    // The same session kept out because another session of the login holds
    // a change to the role's defaults uncommitted, which its clear waited
    // for in vain. A ConnectionLost; `role` is the login's name.
    static DbError roleDefaultsHeld(const QString &message, const QString &role);
    // A session the server refused because the login may not log in at all
    // now (its role NOLOGIN: lanyue-admin takes LOGIN away for a moment
    // while it clears the login's defaults). The server answered, so this is
    // no lost server; a ConnectionLost all the same for what treats a
    // session that could not be had as one. `reason` is the server's words.
    static DbError loginRefused(const QString &message, const QString &reason);

    Kind kind() const { return kind_; }
    // Driver text; may name tables and columns but never holds bound values or credentials.
    const QString &message() const { return message_; }
    const QString &nativeCode() const { return native_; }
    bool isConnectionLimit() const { return kind_ == ConnectionLost && native_ == kTooManyConnections; }
    bool isRoleDefaults() const { return kind_ == ConnectionLost && native_ == kRoleDefaults; }
    bool isRoleDefaultsHeld() const { return kind_ == ConnectionLost && native_ == kRoleDefaultsHeld; }
    bool isLoginRefused() const { return kind_ == ConnectionLost && native_ == kLoginRefused; }
    // The server's reason of a connection-limit or a login refusal, the
    // login's name of one for its role's defaults (cleared in vain or held);
    // empty for others.
    const QString &serverReason() const { return reason_; }
    static const char *kindName(Kind k);

    static inline const QString kTooManyConnections = QStringLiteral("53300");
    // Not the server's: no SQLSTATE has a blank.
    static inline const QString kRoleDefaults = QStringLiteral("role defaults");
    static inline const QString kRoleDefaultsHeld = QStringLiteral("role defaults held");
    // Not the server's either: libpq hands a refused login over as text alone.
    static inline const QString kLoginRefused = QStringLiteral("login refused");

private:
    Kind kind_;
    QString message_;
    QString native_;
    QString reason_;
};

} // namespace ly
