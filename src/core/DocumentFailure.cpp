/*
 * Turns a caught exception into the text an operator reads. The choice goes by the exception's
 * dynamic type and, for a DbError, by its kind; a lost connection is sorted further by
 * connectionFailureMessage. failureHasOwnWords lists the same cases that documentFailureMessage
 * answers itself, so the two have to change together. Only failureKindText, and
 * framedFailureMessage through it, writes to the failure log.
 */
#include "core/DocumentFailure.h"

#include "core/FailureLog.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "db/DbError.h"

namespace ly {

QString connectionLimitMessage(const DbError &e)
{
    const QString reason = e.serverReason().trimmed();
    // The fixed sentence has to come first, because isConnectionLimitMessage recognises these
    // texts by how they start.
    return reason.isEmpty() ? kConnectionLimitMessage : kConnectionLimitMessage + u'\n' + reason;
}

QString roleDefaultsMessage(const DbError &e)
{
    return QStringLiteral("工作站连接数据服务器所用的数据库用户 %1 被设了会话默认值，本机没能清除。"
                          "请系统管理员在管理机上运行 lanyue-admin upgrade --all，然后再登录!")
        .arg(e.serverReason());
}

QString roleDefaultsHeldMessage(const DbError &e)
{
    return QStringLiteral("工作站连接数据服务器所用的数据库用户 %1 的会话默认值正被该用户的另一个会话改动而未提交，本机没能清除。"
                          "请系统管理员在管理机上运行 lanyue-admin upgrade --all，然后再登录!")
        .arg(e.serverReason());
}

QString connectionFailureMessage(const DbError &e, const QString &lost)
{
    if (e.isConnectionLimit())
        return connectionLimitMessage(e);
    if (e.isRoleDefaultsHeld())
        return roleDefaultsHeldMessage(e);
    if (e.isSchemaVersion())
        return e.serverReason();
    return e.isRoleDefaults() ? roleDefaultsMessage(e) : lost;
}

QString documentFailureMessage(const std::exception *e, const QString &fallback)
{
    // A null `e` gives null from both casts, so an unknown exception ends at `fallback`.
    if (const auto *db = dynamic_cast<const DbError *>(e)) {
        switch (db->kind()) {
        case DbError::ConnectionLost: return connectionFailureMessage(*db);
        case DbError::Busy: return kDocumentBusyMessage;
        case DbError::Conflict: return kDocumentChangedMessage;
        case DbError::OutOfRange: return outOfRangeMessage();
        default: break;
        }
    } else if (const auto *n = dynamic_cast<const NumberingError *>(e)) {
        return n->message();
    }
    return fallback;
}

bool failureHasOwnWords(const std::exception *e)
{
    if (const auto *db = dynamic_cast<const DbError *>(e)) {
        switch (db->kind()) {
        case DbError::ConnectionLost:
        case DbError::Busy:
        case DbError::Conflict:
        case DbError::OutOfRange: return true;
        default: return false;
        }
    }
    return dynamic_cast<const NumberingError *>(e) != nullptr;
}

QString framedFailureMessage(const std::exception &e, const QString &frame, const QString &where)
{
    // Built before the kind is looked at, so the failure is logged even when its own message then
    // replaces the framed text.
    const QString framed = frame.arg(failureKindText(e, where));
    const auto *db = dynamic_cast<const DbError *>(&e);
    // OutOfRange is taken out first, since documentFailureMessage would answer it with its own
    // sentence and drop the frame.
    return db && db->kind() == DbError::OutOfRange ? framed : documentFailureMessage(e, framed);
}

QString failureKindText(const std::exception *e, const QString &where)
{
    logFailure(where, e);
    if (const auto *db = dynamic_cast<const DbError *>(e)) {
        switch (db->kind()) {
        case DbError::InUse: return QStringLiteral("数据正被其他资料使用");
        case DbError::Duplicate: return QStringLiteral("数据重复");
        case DbError::OutOfRange: return QStringLiteral("录入数据超出允许范围");
        default: return QStringLiteral("数据库操作");
        }
    }
    return QStringLiteral("数据处理");
}

} // namespace ly
