#pragma once
#include "purchasing/plans/PurchasePlan.h"

namespace ly {

class Connection;

// Audit, unaudit, issue, recall, close and reopen of a stored plan. Each asks
// the operator's right first, then runs as one transaction that locks the
// plan, refuses a month purchasing has closed (guardPlanPeriod), and writes
// by a conditional update on the state it moves from, its row count
// deciding: of two workstations acting at once one succeeds and the other is
// told that the state changed. Issue and recall move the lines' buyer with the header.
class PurchasePlanActions {
public:
    PurchasePlanActions(Connection &conn, PurchasePlanContext ctx);

    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);
    BillOutcome issue(long long id, const QString &buyerCode);
    BillOutcome recall(long long id);
    BillOutcome close(long long id);
    BillOutcome reopen(long long id);

private:
    Connection &conn_;
    PurchasePlanContext ctx_;
};

} // namespace ly
