/*
 * Throws a SchemaError built from the first line of a DbError's message, naming the server only
 * when the connection was lost.
 */
#include "AdminFailure.h"

#include "Upgrade.h"

namespace ly {

QString firstLine(const QString &text)
{
    // Trimmed before the search, so leading blank lines cannot make the result empty.
    const QString t = text.trimmed();
    const qsizetype nl = t.indexOf(u'\n');
    return (nl < 0 ? t : t.left(nl)).trimmed();
}

[[noreturn]] void failDb(const DbError &e, const QString &server, const QString &database)
{
    if (e.kind() == DbError::ConnectionLost)
        throw SchemaError(QStringLiteral("无法连接数据服务器 %1（数据库 %2）：%3").arg(server, database, firstLine(e.message())));
    throw SchemaError(QStringLiteral("数据库 %1 出错：%2").arg(database, firstLine(e.message())));
}

} // namespace ly
