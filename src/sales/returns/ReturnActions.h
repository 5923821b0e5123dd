#pragma once
#include "sales/returns/SalesReturn.h"

namespace ly {

class Connection;

// Audit and unaudit of a sales return, with the right "Xs_Q_QuitWareCheck"
// (asked first: a refusal is told by the right check and comes back silent).
// Each is one transaction: the return's header is locked and read again (the
// unaudit also locks its lines in key order), the guards checked, the auditor
// written by a conditional update whose count is checked, then the delivered
// totals moved. Each return line posts to the order line behind the delivery line
// it returns; a typed line to the first order line of its material. A return
// booked in a closed sales period is refused under its lock (the sales period
// guard's message; the unaudit tells it after its own refusals, among them
// the month-end's mark, which a return of a closed month carries). An audit that would take an order line's delivered
// quantity below zero is refused at the return's first line on it
// ("退货数量必须小于等于订单的已发货数量!").
class ReturnActions {
public:
    ReturnActions(Connection &conn, ReturnContext ctx);

    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

private:
    // Adds the stored lines (times `sign`) to the delivered totals of the return's order.
    void post(long long id, long long orderId, const QString &currency, int sign);

    Connection &conn_;
    ReturnContext ctx_;
};

} // namespace ly
