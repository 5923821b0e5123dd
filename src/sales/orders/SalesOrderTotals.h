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
// books its standard amounts as they are and its money as the order's
// currency holds it (amountForSource, at the order's rate; a document in the
// order's currency at another rate books its own amounts): each posting is
// converted alone, so that a later posting of the same stored line takes
// back exactly what this one booked.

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
    // What the document's line stood at before this change, in its currency
    // and in the standard one (0: the posting books the line whole, or takes
    // it back whole): a changed line books the change of what it stands for
    // in the order's currency.
    Decimal moneyFrom{};
    Decimal capitalFrom{};
};

// The currency the postings of one document are in (its header's code;
// empty: the standard currency) and the amount decimals a figure converted
// into the order's currency is rounded to. Postings without one are in the
// order's currency already.
struct PostingCurrency {
    QString code;
    int decimals = 2;
};

long long addSalesOrderLinesDelivered(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                      const std::optional<PostingCurrency> &currency = std::nullopt);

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
// `currency` is the return's. Returns the number of order lines changed.
long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign,
                                  const std::optional<PostingCurrency> &currency = std::nullopt);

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
                                     bool cashSale, const std::optional<PostingCurrency> &currency = std::nullopt);

// An order line as read under the lock of the order's lines: the total a
// posting may not take below zero (`total`), and the figures an invoice in
// another currency completes it by, in the order's currency.
struct OrderLineTotals {
    long long subId = 0;
    QString wareCode; // trimmed
    Decimal total;
    Decimal ordered;         // Quantity
    Decimal whole;           // WholeMoney
    Decimal capitalWhole;    // capitalWholeMoney
    Decimal invoiced;        // InvoiceQuantity
    Decimal invoicedMoney;   // InvoiceMoney
    Decimal capitalInvoiced; // CapInvoiceMoney
};

// An order's header and lines as locked for its invoices' postings.
struct LockedOrderLines {
    SalesOrderState order;
    QVector<OrderLineTotals> lines; // in key order
    QHash<long long, int> indexOf;  // by line id
    QHash<QString, long long> firstOf; // by the material's folded code
    // The line a posting from `orderSubId` of material `wareCode` lands on
    // (as addSalesOrderLinesDelivered finds it); 0: none.
    long long lineFor(long long orderSubId, const QString &wareCode) const;
};

// addSalesOrderLinesInvoiced in two steps, for an audit that decides what
// it books by the order lines it finds: the order's header and lines
// locked and read (nullopt: the order is gone), then the postings added to
// them, with the same statements as the one call.
std::optional<LockedOrderLines> lockSalesOrderLinesInvoiced(Connection &conn, long long orderId);
long long addLockedOrderLinesInvoiced(Connection &conn, const LockedOrderLines &locked,
                                      const QVector<DeliveredPosting> &lines, bool cashSale,
                                      const std::optional<PostingCurrency> &currency = std::nullopt);

} // namespace ly
