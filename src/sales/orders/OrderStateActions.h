#pragma once
#include "core/BillOutcome.h"
#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"

#include <QString>
#include <optional>

namespace ly {

// What the state actions of the quotation and the sales order (audit,
// unaudit, close, reopen) share: their messages and the way each runs.

inline const QString kStateAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
inline const QString kStateUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");
inline const QString kStateCloseFailed = QStringLiteral("关闭时出错，数据被恢复!");
inline const QString kStateReopenFailed = QStringLiteral("打开时出错，数据被恢复!");
inline const QString kStateAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
inline const QString kStateNotAudited = QStringLiteral("该单据已弃审,不能再弃审!");
inline const QString kStateClosedNoUnaudit = QStringLiteral("该单据已关闭,不能再弃审!");
inline const QString kStateCloseUnaudited = QStringLiteral("该单据没有审核,不能关闭!");
inline const QString kStateAlreadyClosed = QStringLiteral("该单据已关闭,不能再关闭!");
inline const QString kStateAlreadyOpen = QStringLiteral("该单据已打开,不能再打开!");

// Runs a state action: the right `right` (none when empty), then one
// transaction that reads the document's state under its row lock
// (`lockState`: nullopt for a document deleted meanwhile, refused with
// `vanished`) and commits only when `body`, given that state, succeeds. A
// failure rolls back and is told with `failed` where it has no message of
// its own.
template <class LockState, class Body>
BillOutcome runLockedStateAction(Connection &conn, const QString &operatorCode, const QString &right,
                                 const QString &failed, const QString &vanished, LockState lockState, Body body)
{
    if (!right.isEmpty() && !CheckRight(right, operatorCode, RightCheckAndLog, true, true, conn))
        return BillOutcome::silent();
    try {
        Transaction t(conn);
        const auto state = lockState();
        if (!state)
            return BillOutcome::told(vanished);
        BillOutcome o = body(*state);
        if (o)
            t.commit();
        return o;
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, failed));
    }
}

} // namespace ly
