/*
 * Builds the exception that database failures are thrown as: a kind to branch on, a message cut to
 * what may be kept, and a native code. The public constructor passes its text through keptWords,
 * while the one tagged Kept stores it as given. The named factories all make ConnectionLost errors
 * and tell the cases apart by a code of their own, most of them adding a reason.
 */
#include "DbError.h"

namespace ly {

DbError::DbError(Kind kind, const QString &message, const QString &nativeCode)
    : DbError(kind, keptWords(message, nativeCode), nativeCode, Kept{})
{
}

DbError::DbError(Kind kind, const QString &kept, const QString &nativeCode, Kept)
    : std::runtime_error(kept.toStdString()), kind_(kind), message_(kept), native_(nativeCode)
{
}

QString DbError::keptWords(const QString &text, const QString &nativeCode)
{
    const QString code = nativeCode.trimmed();
    // Class 22 is SQLSTATE's data exceptions, so 22P02 gets the fixed sentence. Too long a string
    // (22001) and division by zero (22012) keep the server's words.
    if (code.size() == 5 && code.startsWith(u"22") && code != u"22001" && code != u"22012")
        return QStringLiteral("the server refused a value (its words, which quote the value, left out)");
    // Only the first line stays; detail lines after it are dropped.
    return text.trimmed().section(u'\n', 0, 0).trimmed();
}

// Strips severity and driver text: "FATAL:  no such role QPSQL: x" gives "no such role". Without a
// severity on any line, the first line serves.
QString DbError::serverWords(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        // libpq puts two blanks after the severity, in every language.
        const qsizetype severity = line.indexOf(QLatin1String(":  "));
        if (severity < 0)
            continue;
        QString words = line.mid(severity + 3);
        if (const qsizetype driver = words.indexOf(QLatin1String("QPSQL:")); driver >= 0)
            words.truncate(driver);
        return words.trimmed();
    }
    QString first = text.trimmed().section(u'\n', 0, 0);
    // Driver text at the very start is not cut, as nothing would be left.
    if (const qsizetype driver = first.indexOf(QLatin1String("QPSQL:")); driver > 0)
        first.truncate(driver);
    return first.trimmed();
}

DbError DbError::connectionLimit(const QString &message, const QString &reason)
{
    DbError e(ConnectionLost, message, kTooManyConnections);
    e.reason_ = reason;
    return e;
}

DbError DbError::roleDefaults(const QString &message, const QString &role)
{
    DbError e(ConnectionLost, message, kRoleDefaults);
    e.reason_ = role;
    return e;
}

DbError DbError::roleDefaultsHeld(const QString &message, const QString &role)
{
    DbError e(ConnectionLost, message, kRoleDefaultsHeld);
    e.reason_ = role;
    return e;
}

DbError DbError::schemaVersion(const QString &message, const QString &refusal)
{
    DbError e(ConnectionLost, message, kSchemaVersion);
    e.reason_ = refusal;
    return e;
}

DbError DbError::loginRefused(const QString &message, const QString &reason)
{
    DbError e(ConnectionLost, message, kLoginRefused);
    e.reason_ = reason;
    return e;
}

DbError DbError::serverRefused(const QString &message, const QString &nativeCode)
{
    // The server's code, where there is one, stays with its words.
    const QString kept = keptWords(message, nativeCode);
    // The code field holds the marker, so the server's own code goes into the text, as in "no such
    // role [28000]". The Kept constructor stores that text without filtering it again.
    DbError e(ConnectionLost, nativeCode.isEmpty() ? kept : kept + QStringLiteral(" [") + nativeCode + u']', kServerRefused,
              Kept{});
    e.reason_ = serverWords(message);
    return e;
}

DbError DbError::unanswered(const QString &message)
{
    return DbError(ConnectionLost, message, kNoAnswer);
}

// Other and any value outside the list both end up as "other".
const char *DbError::kindName(Kind k)
{
    switch (k) {
    case InUse: return "in use";
    case Duplicate: return "duplicate";
    case OutOfRange: return "out of range";
    case Conflict: return "changed by another user";
    case ConnectionLost: return "connection lost";
    case Busy: return "busy";
    case NotFound: return "not found";
    case Other: break;
    }
    return "other";
}

} // namespace ly
