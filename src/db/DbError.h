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

    Kind kind() const { return kind_; }
    // Driver text; may name tables and columns but never holds bound values or credentials.
    const QString &message() const { return message_; }
    const QString &nativeCode() const { return native_; }
    static const char *kindName(Kind k);

private:
    Kind kind_;
    QString message_;
    QString native_;
};

} // namespace ly
