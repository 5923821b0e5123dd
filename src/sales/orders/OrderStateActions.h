#pragma once
#include "core/BillOutcome.h"
#include "core/DocumentFailure.h"
#include "core/OperatorRange.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrder.h"
#include "sales/SalesPeriodGuard.h"

#include <QString>
#include <optional>

namespace ly {

// What the state actions of the quotation, the contract and the sales order
// (audit, unaudit, close, reopen) share: their messages, the way each runs
// and the steps they write alike.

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
// `vanished`; a state whose inCustomerRange is false, read for an operator
// whose range its customer is outside, refused as kCustomerOutOfRangeMessage)
// and commits only when `body`, given that state, succeeds; run
// again when the document was moved while it waited
// (againWhenMovedMeanwhile). A failure rolls back and is told with `failed`
// where it has no message of its own.
template <class LockState, class Body>
BillOutcome runLockedStateAction(Connection &conn, const QString &operatorCode, const QString &right,
                                 const QString &failed, const QString &vanished, LockState lockState, Body body)
{
    if (!right.isEmpty() && !CheckRightBeforeAction(right, operatorCode, conn))
        return BillOutcome::silent();
    try {
        return againWhenMovedMeanwhile(conn, [&] {
            Transaction t(conn);
            const auto state = lockState();
            if (!state)
                return BillOutcome::told(vanished);
            // A state read for an operator tells whether its customer is his.
            if constexpr (requires { state->inCustomerRange; })
                if (!state->inCustomerRange)
                    return BillOutcome::refused(kCustomerOutOfRangeMessage);
            BillOutcome o = body(*state);
            if (o)
                t.commit();
            return o;
        });
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, failed));
    }
}

// The same for an action that its period guard refuses in a closed sales
// period (audit, unaudit): the document's period locked first
// (lockDocumentBooking of `booking`, in the order of core/PeriodGuard.h),
// then `lockState`, whose state's `booked` must still show it.
template <class LockState, class Body>
BillOutcome runBookedStateAction(Connection &conn, const QString &operatorCode, const QString &right,
                                 const QString &failed, const QString &vanished, const BookingColumns &booking,
                                 long long id, LockState lockState, Body body)
{
    return runLockedStateAction(
        conn, operatorCode, right, failed, vanished,
        [&] {
            const DocumentBooking first = lockDocumentBooking(conn, booking, id);
            auto state = lockState();
            if (state)
                requireSameBooking(first, state->booked.booking());
            return state;
        },
        body);
}

// The tables a document's state actions write: the header keyed by its id
// column, and the lines, which name the header by the same column and are
// ordered by their own id. The actions' own fixed names.
struct StateActionTables {
    QString header;
    QString idColumn;
    QString lines;
    QString lineIdColumn;
};

// What an action set of one document kind holds: where it writes and who
// works.
class SalesStateActions {
public:
    SalesStateActions(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

protected:
    Connection &conn_;
    SalesOrderContext ctx_;
};

// Checker := the operator's name by an update conditional on the header not
// being audited (false for the audit that loses); then, for a customer, its
// price list gets one row per material of the stored lines (the last line of
// a material wins), priced in the standard currency by `rate` and `flag`.
bool auditWithCustomerPrices(Connection &conn, const StateActionTables &tables, const SalesOrderContext &ctx,
                             long long id, const QString &customer, const Decimal &rate, const QString &flag);

// Close of an audited, open document (Closer := the operator, CloseDate :=
// the business date) and reopen of a closed one (both emptied), each by an
// update conditional on the state it was given, under the header's lock.
BillOutcome closeWithDate(Connection &conn, const StateActionTables &tables, const SalesOrderContext &ctx,
                          long long id, bool audited, bool closed);
BillOutcome reopenWithDate(Connection &conn, const StateActionTables &tables, long long id, bool closed);

} // namespace ly
