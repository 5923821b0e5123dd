#pragma once
#include "purchasing/orders/PurchaseOrder.h"

namespace ly {

class Connection;

// Audit, unaudit, close and reopen of a stored purchase order. Each asks the
// operator's right first (CheckRight tells a refusal and logs the use), then
// runs as one transaction: the header is locked, its period refused when
// closed (guardOrderPeriod), its state re-read and checked, and the update is
// conditional on that state with its count checked, so of two workstations
// acting at once only one succeeds and the other is told the state it found. Audit and unaudit move the materials'
// quantity on order (speakquan, stock units) by relative updates from the
// stored lines, materials in code order. A refusal or failure changes
// nothing. Every success bumps the header's row version, so an edit opened
// before it is refused at its save.
class PurchaseOrderActions {
public:
    PurchaseOrderActions(Connection &conn, PurchaseOrderContext ctx);

    BillOutcome audit(long long id);   // Checker := operator name; speakquan +
    BillOutcome unaudit(long long id); // Checker := ''; speakquan -; not while closed or named by a notice or invoice
    BillOutcome close(long long id);   // CloseMan := operator name; audited and open only
    BillOutcome reopen(long long id);  // CloseMan := ''; closed only

private:
    Connection &conn_;
    PurchaseOrderContext ctx_;
};

} // namespace ly
