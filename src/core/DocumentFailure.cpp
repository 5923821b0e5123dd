#include "core/DocumentFailure.h"

#include "core/Numbering.h"
#include "db/DbError.h"

namespace ly {

QString connectionLimitMessage(const DbError &e)
{
    const QString reason = e.serverReason().trimmed();
    return reason.isEmpty() ? kConnectionLimitMessage : kConnectionLimitMessage + u'\n' + reason;
}

QString connectionFailureMessage(const DbError &e, const QString &lost)
{
    return e.isConnectionLimit() ? connectionLimitMessage(e) : lost;
}

QString documentFailureMessage(const std::exception *e, const QString &fallback)
{
    if (const auto *db = dynamic_cast<const DbError *>(e)) {
        switch (db->kind()) {
        case DbError::ConnectionLost: return connectionFailureMessage(*db);
        case DbError::Busy: return kDocumentBusyMessage;
        case DbError::Conflict: return kDocumentChangedMessage;
        default: break;
        }
    } else if (const auto *n = dynamic_cast<const NumberingError *>(e)) {
        return n->message();
    }
    return fallback;
}

} // namespace ly
