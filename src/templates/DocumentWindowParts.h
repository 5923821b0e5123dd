#pragma once
// What the document window's files share (DocumentWindow.cpp and the
// DocumentWindow*.cpp beside it, one class split by what it does): the
// messages more than one of its steps tells, and the session's connection,
// login and rights as each step asks for them. For those files only.
#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QString>

namespace ly::documentwindow {

inline const QString kVanished = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kAuditedNoChange = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误，程序自动恢复保存前状态!");
inline const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误，程序自动恢复保存前状态!");
inline const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
inline const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");

inline Connection &conn() { return Session::current().DataConnect(); }

inline const LoginContext &login() { return Session::current().ctx; }

inline bool granted(const QString &right)
{
    return CheckRight(right, login().Str_OperatorCode.trimmed(), RightCheckAndLog, true, true);
}

} // namespace ly::documentwindow
