#pragma once
#include "sales/quotations/Quotation.h"
#include "sales/orders/OrderStateActions.h"

#include <functional>

namespace ly {

class Connection;

// Audit, unaudit, close and reopen of a stored quotation. Each asks the
// operator's right first (CheckRight tells a refusal and logs the use), then
// runs as one transaction that locks the header, reads its state again, checks
// it and writes; the outcome (its message) comes back after the commit, for
// the window to show. A refusal or failure changes nothing. Audit and unaudit
// refuse a quotation booked in a closed sales period (the sales period
// guard's message); close and reopen, which end or resume what is left of it
// for orders and contracts of later periods, do not.
class QuotationActions : public SalesStateActions {
public:
    using SalesStateActions::SalesStateActions;

    // Checker := the operator's name, by an update conditional on the
    // quotation not being audited ("该单据已审核确认,不能再审核!" for the one
    // that loses); the customer's price list gets one row per material of the
    // stored lines (the last line of a material wins) with the quantity, the
    // price with tax in the standard currency and the business date.
    BillOutcome audit(long long id);
    // Refused while a sales order ("该报价单已产生订单,不允许弃审!") or a
    // contract ("该报价单已产生合同,不允许弃审!") names the quotation, while
    // not audited and while closed. The price list stays.
    BillOutcome unaudit(long long id);
    // Only an audited, open quotation. The state is checked before
    // `askCause` runs (the close-cause dialog; an empty answer ends the close
    // without a word) and again under the lock; Closer, CloseCause and
    // guanbi = 1 on every line are written together.
    BillOutcome close(long long id, const std::function<QString()> &askCause);
    // Closer and CloseCause emptied; the lines keep guanbi.
    BillOutcome reopen(long long id);
};

// For a sales order (or contract) that is saved from quotation `quotationId`,
// inside its transaction: locks the quotation's header, so that an unaudit
// waits for the order's commit and then finds it, and refuses a quotation
// that is gone ("此报价单号不存在!") or no longer audited and open
// ("此报价单已经被关闭或未被审核!"). An order saved again (`orderId`, 0 for a
// new one) that already named the quotation only takes the lock: closing a
// quotation "转订单" after its order is made is the normal course.
BillOutcome lockQuotationForOrder(Connection &conn, long long quotationId, long long orderId = 0);

// The same in two steps, for a save that reads everything it judges before
// it judges any of it and knows already which quotation its stored order
// named. The read: the quotation's header locked and its state read (found,
// and audited and open).
struct QuotationForOrder {
    bool found = false;
    bool open = false;
};
QuotationForOrder lockQuotationStateForOrder(Connection &conn, long long quotationId);
// The verdict on that state: the refusals of lockQuotationForOrder, where
// `alreadyNamed` says the stored order named this quotation already.
BillOutcome judgeQuotationForOrder(const QuotationForOrder &quotation, bool alreadyNamed);

} // namespace ly
