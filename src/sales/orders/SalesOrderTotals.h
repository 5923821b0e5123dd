#pragma once
#include "core/LineArithmetic.h"
#include "db/Decimal.h"
#include "sales/SalesPeriodGuard.h"

#include <QHash>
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
//
// The money columns are kept in the order's currency, the Cap* columns in
// the standard currency. A document in another currency than the order
// books its standard amounts as they are; its money is what the order line
// holds of every document on file (LineParts): each part converted alone
// (amountForSource, at the order's rate; a document in the order's currency
// at another rate books its own amounts), and the order line's amount once
// they take all that was ordered, so that the parts of a whole add up to it
// whatever order they came and went in.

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
    QString currencyCode; // trimmed; "" = the standard currency
    Decimal rate;
    QString convertFlag;
    // Whether the customer is in the range of the operator the order was
    // locked for (operatorCustomerFlag, read with the lock); true when asked
    // for no one.
    bool inCustomerRange = true;
    HeaderCurrency currency() const { return {currencyCode, rate, convertFlag}; }
    bool audited() const { return !checker.isEmpty(); }
    bool closed() const { return !closer.isEmpty(); }
    bool auditedAndOpen() const { return audited() && !closed(); }
};

// The order's state read under its row lock; nullopt when the order no
// longer exists. With `rangeOf` (an operator's code: an action of his on the
// order itself, not a posting of another document onto it), also whether its
// customer is in his range.
std::optional<SalesOrderState> lockSalesOrder(Connection &conn, long long orderId,
                                              const std::optional<QString> &rangeOf = std::nullopt);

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
// order, their money in the order's currency already; returns the number of
// order lines changed. The delivered quantity of an order line never falls
// below zero: when the postings landing on a line lower it below zero (its
// stored value read under the lines' lock), nothing is written and
// OrderLineTotalShort names the first of them that lowers it.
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

// The currency the postings of one document are in (its header's code;
// empty: the standard currency) and the amount decimals a figure converted
// into the order's currency is rounded to.
struct PostingCurrency {
    QString code;
    int decimals = 2;
};

long long addSalesOrderLinesDelivered(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines);

// A delivery's or a return's lines as its action finds them on file before
// and leaves them after (none before its audit, none after its unaudit; a
// receipt's lines as they stood and as it leaves them), each as stored
// (signed, its money in the document's currency `currency`), `line` naming
// the document's line; `documentId` is the document's own, whose lines the
// order's other documents are read without.
struct DeliveredChange {
    long long documentId = 0;
    PostingCurrency currency;
    QVector<DeliveredPosting> before, after;
};

// What the change moves on the order lines the document's lines land on (as
// addSalesOrderLinesDelivered finds them): the delivered quantity and
// standard money by the change of the lines, the delivered money by the
// change of what each order line holds of every audited delivery and return
// of the order on file (LineParts), the document's lines before and after.
// The delivered quantity never falls below zero, as above. Returns the
// order lines changed.
long long moveSalesOrderDelivered(Connection &conn, long long orderId, const DeliveredChange &change);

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
// `currency` is the return's; its money moves as moveSalesOrderDelivered
// moves it. Returns the number of order lines changed.
long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign,
                                  const PostingCurrency &currency);

// Invoiced quantity and amounts on the first line (lowest line number) of the
// order with the material; a cash sale also adds the amounts to ReturnMoney
// and CapReturnMoney. Returns the number of lines changed (0 or 1).
long long addSalesOrderInvoiced(Connection &conn, long long orderId, const QString &wareCode, const Decimal &quantity,
                                const Decimal &money, const Decimal &capitalMoney, bool cashSale);

// Invoiced quantity and amounts of one document's lines at once, under one
// lock of the order, each on the order line its delivery line came from
// (as addSalesOrderLinesDelivered finds it), in the order's currency
// already; a cash sale also adds the amounts to ReturnMoney and
// CapReturnMoney. A line's invoiced quantity may not end below zero where
// the postings lower it (a red invoice, a blue one taken back): nothing is
// written and OrderLineTotalShort names the first posting that would.
// Returns the lines changed.
long long addSalesOrderLinesInvoiced(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                     bool cashSale);

// What an invoice moves on one order line: the quantity and money invoiced,
// and the money received by cash invoices, in the order's currency, with
// their standard money; `line` as DeliveredPosting's.
struct InvoicedPosting {
    long long orderSubId = 0;
    QString wareCode;
    Decimal quantity;
    Decimal money;
    Decimal capitalMoney;
    Decimal received;
    Decimal capitalReceived;
    int line = 0;
};

// An order line as read under the lock of the order's lines: the total a
// posting may not take below zero (`total`), and the figures the documents
// on file complete it by, in the order's currency.
struct OrderLineTotals {
    long long subId = 0;
    QString wareCode; // trimmed
    Decimal total;
    Decimal ordered;      // Quantity
    Decimal whole;        // WholeMoney
    Decimal capitalWhole; // capitalWholeMoney
};

// An order's header and lines as locked for its documents' postings.
struct LockedOrderLines {
    SalesOrderState order;
    QVector<OrderLineTotals> lines; // in key order
    QHash<long long, int> indexOf;  // by line id
    QHash<QString, long long> firstOf; // by the material's folded code
    // The line a posting from `orderSubId` of material `wareCode` lands on
    // (as addSalesOrderLinesDelivered finds it); 0: none.
    long long lineFor(long long orderSubId, const QString &wareCode) const;
};

// addSalesOrderLinesInvoiced in two steps, for an invoice that decides what
// it books by the order lines it finds: the order's header and lines
// locked and read (nullopt: the order is gone), then the postings added to
// them (InvoiceQuantity, InvoiceMoney, CapInvoiceMoney, ReturnMoney and
// CapReturnMoney), checked as addSalesOrderLinesInvoiced checks them.
std::optional<LockedOrderLines> lockSalesOrderLinesInvoiced(Connection &conn, long long orderId);
long long addLockedOrderLinesInvoiced(Connection &conn, const LockedOrderLines &locked,
                                      const QVector<InvoicedPosting> &lines);

} // namespace ly
