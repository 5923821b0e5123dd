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
    // slots kept for superusers), known by that code in whatever language
    // the server speaks. A ConnectionLost, so that whatever treats a lost
    // connection as one does so here too; `reason` is the server's own words
    // ("too many connections for role ...").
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
    // while it clears the login's defaults), as a session of the login that
    // is still open found by asking the server (the refusal's SQLSTATE,
    // 28000, is that of any refused authorization). The server answered, so
    // this is no lost server; a ConnectionLost all the same for what treats
    // a session that could not be had as one. `reason` is the server's words.
    static DbError loginRefused(const QString &message, const QString &reason);
    // A session the server would not open for any other reason, where a
    // session of the login that is still open shows that the server answers
    // (its words or its code may be anything: a refused TLS handshake, a
    // database that takes no connections, a server shutting down). A
    // ConnectionLost as the others.
    static DbError serverRefused(const QString &message, const QString &nativeCode);
    // A session of an account set, or a transaction on one, refused because
    // the set records another schema version than this program's (lanyue-
    // admin upgraded it under a logged-in workstation, or a program of
    // another version did): nothing was written. A ConnectionLost for what
    // treats a session that could not be had as one (the server answered);
    // `refusal` is the login's words for that version ("数据库 … 的结构版本
    // N 比本程序的版本 M 新，请使用新版程序。"), what the operator is told.
    static DbError schemaVersion(const QString &message, const QString &refusal);
    // A session that could not be opened because nothing answered within the
    // connect timeout (or the bound of every wait, when that is shorter):
    // the one refusal that leaves a server not known to be reachable.
    static DbError unanswered(const QString &message);

    Kind kind() const { return kind_; }
    // What the failure needs to be looked into, as keptWords() leaves it:
    // the server's or the driver's message (its first line: the severity
    // and the primary message, which name the table, the column or the
    // constraint), or the program's own words, which may name the code or
    // the period a refusal concerns as its message to the operator does.
    // Never a row, what a statement was given to bind, or a credential.
    const QString &message() const { return message_; }
    const QString &nativeCode() const { return native_; }
    bool isConnectionLimit() const { return kind_ == ConnectionLost && native_ == kTooManyConnections; }
    bool isRoleDefaults() const { return kind_ == ConnectionLost && native_ == kRoleDefaults; }
    bool isRoleDefaultsHeld() const { return kind_ == ConnectionLost && native_ == kRoleDefaultsHeld; }
    bool isLoginRefused() const { return kind_ == ConnectionLost && native_ == kLoginRefused; }
    bool isServerRefused() const { return kind_ == ConnectionLost && native_ == kServerRefused; }
    bool isUnanswered() const { return kind_ == ConnectionLost && native_ == kNoAnswer; }
    bool isSchemaVersion() const { return kind_ == ConnectionLost && native_ == kSchemaVersion; }
    // A session that could not be had from a server that answered: refused
    // for its connection limit, for the login's LOGIN or its role's
    // defaults, or otherwise. Whoever holds a session of that server keeps
    // it (only a server that cannot be reached makes a session be given up).
    bool serverAnswered() const
    {
        return isConnectionLimit() || isRoleDefaults() || isRoleDefaultsHeld() || isLoginRefused() || isServerRefused() ||
               isSchemaVersion();
    }
    // The server's reason of a connection-limit, a login or another refusal
    // (serverWords), the login's name of one for its role's defaults
    // (cleared in vain or held), the refusal's words of another schema
    // version; empty for others.
    const QString &serverReason() const { return reason_; }
    static const char *kindName(Kind k);

    // Of a driver's text, what a failure needs and nothing that may hold a
    // row or a value. PostgreSQL's message as libpq lays it out has the
    // severity and the primary message on its first line; the lines after
    // it (DETAIL, HINT, CONTEXT, the statement's line), whatever language
    // they are labelled in, are where the server echoes a failing row
    // ("Failing row contains (...)") or a key's values ("Key (x)=(v) already
    // exists"), and are left out. A data exception (SQLSTATE class 22: a
    // value the server could not take) quotes the value in its primary
    // message too, and is told by its code alone, but for a text too long
    // and a division by zero, whose words quote none.
    static QString keptWords(const QString &text, const QString &nativeCode);
    // The server's own words in a driver's text (a refused session's
    // reason): the primary message after its severity ("FATAL:  ", in the
    // server's language), without the driver's address in front or its
    // words behind. The first line as it stands where there is no severity.
    static QString serverWords(const QString &text);

    static inline const QString kTooManyConnections = QStringLiteral("53300");
    // Not the server's: no SQLSTATE has a blank.
    static inline const QString kRoleDefaults = QStringLiteral("role defaults");
    static inline const QString kRoleDefaultsHeld = QStringLiteral("role defaults held");
    // Not the server's either: the server tells a refused login by 28000,
    // and what it means here is known by asking it.
    static inline const QString kLoginRefused = QStringLiteral("login refused");
    static inline const QString kServerRefused = QStringLiteral("server refused");
    static inline const QString kNoAnswer = QStringLiteral("no answer");
    static inline const QString kSchemaVersion = QStringLiteral("schema version");
    // The code of a refused open whose second try, made for the code, got
    // in: the server answered, and whatever refused the first may be gone.
    static inline const QString kOpenedOnSecondTry = QStringLiteral("opened on second try");

private:
    struct Kept {};
    // `kept` as keptWords() left it.
    DbError(Kind kind, const QString &kept, const QString &nativeCode, Kept);

    Kind kind_;
    QString message_;
    QString native_;
    QString reason_;
};

} // namespace ly
