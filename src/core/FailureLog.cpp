/*
 * Writes one warning per failure: the place, then a DbError's kind, message and code, another
 * exception's what(), or a fixed text when `e` is null.
 */
#include "core/FailureLog.h"

#include "db/DbError.h"

#include <QDebug>

namespace ly {

void logFailure(const QString &where, const std::exception *e)
{
    QString detail = QStringLiteral("(unknown exception)");
    if (const auto *db = dynamic_cast<const DbError *>(e)) {
        detail = QString::fromLatin1(DbError::kindName(db->kind())) + QStringLiteral(": ") + db->message();
        if (!db->nativeCode().isEmpty())
            detail += QStringLiteral(" [") + db->nativeCode() + u']';
    } else if (e) {
        detail = QString::fromUtf8(e->what());
    }
    // Without noquote, QDebug would put the text in quotes and escape characters in it.
    qWarning().noquote() << where + QStringLiteral(": ") + detail;
}

} // namespace ly
