#pragma once
#include "db/Decimal.h"
#include "sales/SalesPeriodGuard.h"

#include <QString>
#include <QVector>
#include <optional>
#include <stdexcept>

namespace ly {

class Connection;

// The running totals that deliveries, returns and invoices keep on sales
// order lines. Every function runs inside the caller's transaction (it
// throws std::logic_error outside one) and first takes the order's row lock,
// so an unaudit of the order waits for the caller's commit and then sees what
// it wrote. Values are added relatively (x = x + ?), rounded to the columns;
// pass negative values to take back (returns, unaudits, voids).

struct SalesOrderState {
    long long id = 0;
    QString checker; // trimmed; "" = not audited
    QString closer;  // trimmed; "" = open
    StoredSalesPeriod booked; // the period and date the order is booked in
    // What the audit prices the customer's rows by, read with the lock.
    QString customer, quotation; // trimmed
    // The quotation and contract records it draws on (0: none), for a save
    // that tells whether it named them already.
    long long quotationId = 0, contractId = 0;
    Decimal rate;
    QString convertFlag;
    bool audited() const { return !checker.isEmpty(); }
    bool closed() const { return !closer.isEmpty(); }
    bool auditedAndOpen() const { return audited() && !closed(); }
};

// The order's state read under its row lock; nullopt when the order no longer exists.
std::optional<SalesOrderState> lockSalesOrder(Connection &conn, long long orderId);

// Delivered quantity, amount in the order's currency and in the standard
// currency, on the order line a delivery line was filled from: the line
// `orderSubId` of the order while it still holds the material. A line typed
// by hand (orderSubId 0), or one whose source line no longer holds the
// material (the order was re-saved meanwhile), posts to the first line of the
// order with the material. Returns the number of lines changed (0 or 1; 0
// when the order or the material is not there).
long long addSalesOrderLineDelivered(Connection &conn, long long orderId, long long orderSubId,
                                     const QString &wareCode, const Decimal &quantity, const Decimal &money,
                                     const Decimal &capitalMoney);

// The same for the lines of one document at once, under one lock of the
// order; returns the number of order lines changed. The delivered quantity
// of an order line never falls below zero: when the postings landing on a
// line lower it below zero (its stored value read under the lines' lock),
// nothing is written and OrderLineTotalShort names the first of them that
// lowers it.
struct DeliveredPosting {
    long long orderSubId = 0;
    QString wareCode;
    Decimal quantity;
    Decimal money;
    Decimal capitalMoney;
    // The posting document's line (from 1) it comes from, for the refusal's
    // message; 0 where the document tells none.
    int line = 0;
};
long long addSalesOrderLinesDelivered(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines);

// An order line whose delivered quantity the postings would take below
// zero: what a later document (a return) took off it is more than is left.
// The caller rolls back and tells it in its own rule's words.
class OrderLineTotalShort : public std::runtime_error {
public:
    OrderLineTotalShort(long long orderSubId, int line)
        : std::runtime_error("sales order line total below zero"), orderSubId_(orderSubId), line_(line)
    {
    }
    long long orderSubId() const { return orderSubId_; }
    // The document's line (DeliveredPosting::line) of the first posting that lowers it.
    int line() const { return line_; }

private:
    long long orderSubId_ = 0;
    int line_ = 0;
};

// The delivered totals of a sales return's stored lines, times `sign` (1 at
// its audit, -1 at its unaudit), under one lock of the order: each line on
// the order line its returned delivery line was filled from; a line typed by
// hand, or one whose order line no longer holds its material, on the first
// line of the order with the material. As addSalesOrderLinesDelivered, an
// audit that would take an order line's delivered quantity below zero
// throws OrderLineTotalShort naming the return's line (ConsignBillSubID).
// Returns the number of order lines changed.
long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign);

// Invoiced quantity and amounts on the first line (lowest line number) of the
// order with the material; a cash sale also adds the amounts to ReturnMoney
// and CapReturnMoney. Returns the number of lines changed (0 or 1).
long long addSalesOrderInvoiced(Connection &conn, long long orderId, const QString &wareCode, const Decimal &quantity,
                                const Decimal &money, const Decimal &capitalMoney, bool cashSale);

// Invoiced quantity and amounts of one document's lines at once, under one
// lock of the order, each on the order line its delivery line came from
// (as addSalesOrderLinesDelivered finds it); a cash sale also adds the
// amounts to ReturnMoney and CapReturnMoney. A line's invoiced quantity may
// not end below zero where the postings lower it (a red invoice, a blue one
// taken back): nothing is written and OrderLineTotalShort names the first
// posting that would. Returns the lines changed.
long long addSalesOrderLinesInvoiced(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                     bool cashSale);

} // namespace ly
