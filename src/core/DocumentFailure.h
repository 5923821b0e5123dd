#pragma once
#include <QString>
#include <exception>

namespace ly {

// What every document's writing action (save, delete, audit and the other
// state actions) tells the operator when the database fails it, in one place
// for the stores and the document and list windows.
inline const QString kConnectionFailedMessage = QStringLiteral("帐套数据库连接失败!");
inline const QString kDocumentBusyMessage = QStringLiteral("其他用户正在处理该单据,请稍后再试!");
inline const QString kDocumentChangedMessage = QStringLiteral("该单据已被其他用户修改,请重新打开!");

// The message for a failed document write `e` (nullptr: an unknown
// exception); the action's transaction has been rolled back:
//   DbError ConnectionLost  kConnectionFailedMessage
//   DbError Busy            kDocumentBusyMessage (a lock that waited too
//                           long, a deadlock, a serialization failure,
//                           SQLite's busy timeout)
//   DbError Conflict        kDocumentChangedMessage (the document was saved
//                           by another user since it was loaded)
//   NumberingError          its own message (no settings row, numbers used up)
//   anything else           `fallback`, the action's own text (e.g.
//                           "存盘过程中出现未知错误，程序自动恢复保存前状态!")
// A store that tells some failures more precisely (a value too long on a
// given line) checks those first and hands the rest to this function.
QString documentFailureMessage(const std::exception *e, const QString &fallback);
inline QString documentFailureMessage(const std::exception &e, const QString &fallback)
{
    return documentFailureMessage(&e, fallback);
}

} // namespace ly
