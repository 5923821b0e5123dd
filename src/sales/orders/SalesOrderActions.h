#pragma once
#include "sales/orders/SalesOrder.h"
#include "sales/orders/OrderStateActions.h"

namespace ly {

class Connection;

// Audit, unaudit, close and reopen of a stored sales order. Each asks the
// operator's right first (CheckRight tells him a refusal and logs the use),
// then runs as one transaction: the order's state is read under a row lock,
// the state checks give their messages, and the update is conditional on the
// state it read, so two workstations acting at once never both succeed and
// the one that loses is told the state it found. A refusal or failure changes
// nothing. On success the window shows the message, writes the auditor (field
// 19) or closer (field 20) and sets its buttons.
//
// Audit and unaudit refuse an order booked in a closed sales period (the
// sales period guard's message). Close and reopen do not: they end or resume
// what is left to deliver of an order, which deliveries of later periods
// still draw on, and change no figure of the order's own period.
class SalesOrderActions : public SalesStateActions {
public:
    using SalesStateActions::SalesStateActions;

    // Checker := the operator's name; the customer price list gets one row per
    // customer and material of the stored lines (the last line of a material
    // wins), priced in the standard currency; the lines of the order's
    // quotation with those materials are marked youdingdan = 1; the viewed
    // marks return to 0. Refused while audited ("该单据已审核确认,不能再审核!"),
    // while the first stored line has no purchase price
    // ("该单据采购没有回复,不能审核!") and while the order's rate is 0.
    BillOutcome audit(long long id);
    // Refused while anything is delivered or invoiced, while not audited, and
    // while closed. The price list, quotation marks and viewed marks stay.
    BillOutcome unaudit(long long id);
    // Closer := the operator's name, CloseDate := the business date; only an
    // audited, open order.
    BillOutcome close(long long id);
    // Closer := '', CloseDate := NULL; only a closed order.
    BillOutcome reopen(long long id);
};

} // namespace ly
