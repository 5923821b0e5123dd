#pragma once
#include <QString>
#include <exception>

namespace ly {

class DbError;

// What every document's writing action (save, delete, audit and the other
// state actions) tells the operator when the database fails it, in one place
// for the stores and the document and list windows.
inline const QString kConnectionFailedMessage = QStringLiteral("帐套数据库连接失败!");
inline const QString kDocumentBusyMessage = QStringLiteral("其他用户正在处理该单据,请稍后再试!");
inline const QString kDocumentChangedMessage = QStringLiteral("该单据已被其他用户修改,请重新打开!");
// What any other action that failed tells, when it has no words of its own.
inline const QString kActionFailedMessage = QStringLiteral("操作过程中出现错误，数据已恢复到操作前的状态!");
// A session the server refused for its connection limit (a login, a
// report's reader, the id session, a reconnect): the first line of what the
// operator reads; the server's reason follows on a line of its own.
inline const QString kConnectionLimitMessage =
    QStringLiteral("数据服务器连接数已满,请稍后再试或请系统管理员加大连接数!");

// kConnectionLimitMessage with the server's reason `e` gives (DbError::
// isConnectionLimit) on its second line.
QString connectionLimitMessage(const DbError &e);
// A session the workstation would not use because its login's role holds
// defaults it could not clear (DbError::isRoleDefaults): what the operator
// is to have done about it.
QString roleDefaultsMessage(const DbError &e);
// The same for defaults another session of the login holds a change to
// uncommitted (DbError::isRoleDefaultsHeld), with the same remedy: the
// admin command ends that session.
QString roleDefaultsHeldMessage(const DbError &e);
// What a failed connection `e` tells: the connection-limit message when the
// server refused a session for its limit, roleDefaultsMessage or
// roleDefaultsHeldMessage for the role's defaults, the login's refusal of a
// set of another schema version (DbError::isSchemaVersion), else `lost` (by
// default kConnectionFailedMessage), the server's own failures among them.
QString connectionFailureMessage(const DbError &e, const QString &lost = kConnectionFailedMessage);
// Whether an outcome's text is a connection-limit message (a list that
// passes the database's own refusals on, as it does kConnectionFailedMessage).
inline bool isConnectionLimitMessage(const QString &text) { return text.startsWith(kConnectionLimitMessage); }

// The message for a failed document write `e` (nullptr: an unknown
// exception); the action's transaction has been rolled back:
//   DbError ConnectionLost  kConnectionFailedMessage (connectionLimitMessage
//                           when the server refused a session for its limit)
//   DbError Busy            kDocumentBusyMessage (a lock that waited too
//                           long, a deadlock, a serialization failure,
//                           SQLite's busy timeout)
//   DbError Conflict        kDocumentChangedMessage (the document was saved
//                           by another user since it was loaded)
//   DbError OutOfRange      "录入数据超出允许范围!" (a value its column cannot
//                           hold, where the store names no line of it)
//   NumberingError          its own message (no settings row, numbers used up)
//   anything else           `fallback`, the action's own text (e.g.
//                           "存盘过程中出现未知错误，程序自动恢复保存前状态!")
// A store that tells some failures more precisely (a value too long on a
// given line) checks those first and hands the rest to this function.
QString documentFailureMessage(const std::exception *e, const QString &fallback);
// Whether documentFailureMessage tells `e` in words of its own (every row
// above but the last).
bool failureHasOwnWords(const std::exception *e);
inline QString documentFailureMessage(const std::exception &e, const QString &fallback)
{
    return documentFailureMessage(&e, fallback);
}

// What kind of failure `e` (nullptr: an unknown exception) was, in the
// program's words, for a message whose frame names the failure in its text
// ("记帐中出现{...}错误,..."): the driver's or the exception's own text goes to
// the failure log, never to the operator.
//   DbError InUse       "数据正被其他资料使用"
//   DbError Duplicate   "数据重复"
//   DbError OutOfRange  "录入数据超出允许范围"
//   other DbError       "数据库操作"
//   anything else       "数据处理"
QString failureKindText(const std::exception *e, const QString &where);
inline QString failureKindText(const std::exception &e, const QString &where) { return failureKindText(&e, where); }

// What an action whose message frames the kind of its failure tells
// (`frame` holding "%1"): documentFailureMessage's own texts for a lost
// connection, a busy or changed document and a numbering failure, else the
// frame with failureKindText, a value out of range ("{录入数据超出允许范围}")
// among them.
QString framedFailureMessage(const std::exception &e, const QString &frame, const QString &where);

} // namespace ly
