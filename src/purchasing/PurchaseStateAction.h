#pragma once
// What every purchase document's writing action (audit, unaudit, issue,
// recall, close, reopen, a feedback) does around its own lock and checks.
#include "core/BillOutcome.h"
#include "core/DocumentFailure.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/Connection.h"

#include <exception>

namespace ly {

// One transaction around `body`, which commits on its success, and a new one
// when the document was moved while `body` waited for its lock
// (againWhenMovedMeanwhile); a failure rolls back and is told by
// `failure(e)`.
template <class Body, class Failure>
BillOutcome inPurchaseTransaction(Connection &conn, Body body, Failure failure)
{
    try {
        return againWhenMovedMeanwhile(conn, [&] {
            Transaction t(conn);
            BillOutcome o = body();
            if (o)
                t.commit();
            return o;
        });
    } catch (const std::exception &e) {
        return failure(e);
    }
}

// The right, checked and logged, then the transaction around `body`. The
// right's log row waits for a lock like any write, so its failure is told
// as a failure of the action, by `failure(e)`.
template <class Body, class Failure>
BillOutcome runPurchaseStateAction(Connection &conn, const QString &operatorCode, const QString &right, Body body,
                                   Failure failure)
{
    try {
        if (!CheckRightBeforeAction(right, operatorCode, conn))
            return BillOutcome::silent();
    } catch (const std::exception &e) {
        return failure(e);
    }
    return inPurchaseTransaction(conn, body, failure);
}

// How most of them tell a failure: `failed` itself, unless the error's own
// text says more.
inline BillOutcome purchaseActionFailure(const std::exception &e, const QString &failed)
{
    const QString message = documentFailureMessage(e, failed);
    return message == failed ? BillOutcome::told(failed) : BillOutcome::refused(message);
}

} // namespace ly
