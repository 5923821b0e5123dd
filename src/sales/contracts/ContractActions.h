#pragma once
#include "sales/contracts/Contract.h"
#include "sales/orders/OrderStateActions.h"

namespace ly {

class Connection;

// Audit, unaudit, close and reopen of a stored contract. Each asks the
// operator's right first (CheckRight tells a refusal and logs the use), then
// runs as one transaction that locks the header, reads its state again,
// checks it and writes by an update conditional on that state; the outcome
// (its message) comes back after the commit, for the window to show. A
// refusal or failure changes nothing. Audit and unaudit refuse a contract
// booked in a closed sales period (the sales period guard's message); close
// and reopen, which end or resume what is left of it for orders of later
// periods, do not.
class ContractActions : public SalesStateActions {
public:
    using SalesStateActions::SalesStateActions;

    // Checker := the operator's name; the customer's price list gets one row
    // per material of the stored lines (the last line of a material wins)
    // with the quantity, the price with tax in the standard currency (by the
    // stored rate and flag) and the business date. Refused when audited
    // ("该单据已审核确认,不能再审核!") or when the stored rate is unusable.
    BillOutcome audit(long long id);
    // Refused while a sales order names the contract
    // (kContractHasOrderMessage), while not audited and while closed. The
    // price list stays.
    BillOutcome unaudit(long long id);
    // Only an audited, open contract: Closer := the operator, CloseDate :=
    // the business date.
    BillOutcome close(long long id);
    // Only a closed contract: Closer emptied, CloseDate NULL.
    BillOutcome reopen(long long id);
};

} // namespace ly
