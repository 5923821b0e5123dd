#pragma once
#include "core/QueryCondition.h"
#include "sales/invoices/Invoice.h"

#include <exception>
#include <memory>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// Audit, unaudit and void of sales invoices of every kind. Each is one
// transaction: the invoice's header row is locked and its state checked
// again, then the delivery headers and lines it links to are locked in key
// order, checked, and posted by their ids; the order lines by the order line
// each delivery line came from.
//
// Audit carries every link's quantity and standard money onto its delivery
// line (InvQuantity, CapInvoiceMoney) and the order line (InvoiceQuantity,
// CapInvoiceMoney), and moves their money (invoiceMoney, InvoiceMoney) by
// what they hold of the invoices on file once it joins them
// (InvoiceShares.h). A cash sale also adds the standard money to
// CapReturnMoney of those lines, moves ReturnMoney as the rule holds the
// money its cash invoices received, marks a delivery
// line settled once its money is complete and a delivery paid once all its
// lines are, and makes one audited receipt with one write-off, dated by the
// invoice in its sales period; their ids are kept on the invoice. Unaudit
// and void take back the stored links' quantities and standard money, and
// move the money by what the lines hold once the invoice leaves the
// invoices on file.
// A cash sale needs at least one link: its receipt is written off against
// the delivery lines it invoices. Each of the three refuses an invoice booked
// in a closed sales period under the invoice's lock (the sales period
// guard's message), before it locks or moves anything else; unaudit and void
// tell it after their own refusals, among them the month-end's mark
// (AccountOpt), which an invoice of a closed month carries.
//
// The sources an invoice was picked from, in two steps, for a save that reads
// everything it judges before it judges any of it. lockInvoiceSources locks
// the delivery (return) headers and lines that `sources` were picked from, in
// key order (nothing when there are none); judgeInvoiceSources checks each on
// what was read: still there, audited, of its material. A red kind also
// checks that what the sources take of each line (quantities as typed) is left
// to invoice, and counts a return line that is gone or no longer audited as
// having nothing left; a blue kind leaves the quantities to its audit, as a
// pick reserves nothing. Nothing when they pass, else the refusal.
struct LockedInvoiceSources;
std::shared_ptr<const LockedInvoiceSources> lockInvoiceSources(Connection &conn, const QVector<InvoiceSource> &sources);
std::optional<QString> judgeInvoiceSources(Connection &conn, const InvoiceKind &kind,
                                           const LockedInvoiceSources &sources);
// Whether every delivery (return) the sources were picked from, as locked,
// is of `customer`, the invoice's.
bool invoiceSourcesOfCustomer(const LockedInvoiceSources &sources, const QString &customer);

// The range of operator `operatorCode` on a stored invoice's customer
// (cusCode), as a column of the header's read (operatorCustomerFlag, read as
// InRange), and its verdict on a header row read with it: refused as
// kCustomerOutOfRangeMessage. Every action on a stored invoice of any kind
// (its save, delete, audit, unaudit and void) asks it in its header's lock.
QueryCondition invoiceCustomerFlag(const QString &operatorCode);
BillOutcome invoiceCustomerVerdict(const RecordSet &header);

// What an invoice's save, delete, audit, unaudit or void that failed with
// `e` (its transaction rolled back) tells: try again when the database was
// busy, the lost connection, a change by another user; `otherwise` for
// anything else.
BillOutcome invoiceFailure(const std::exception &e, const QString &otherwise);

class InvoicePosting {
public:
    InvoicePosting(Connection &conn, const InvoiceKind &kind, InvoiceContext ctx);

    // Each asks the kind's right first (a refusal is told by the right check
    // and comes back silent) and ends with the completion text.
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);
    BillOutcome voidInvoice(long long id);

private:
    BillOutcome reverse(long long id, bool voiding);

    Connection &conn_;
    const InvoiceKind &kind_;
    InvoiceContext ctx_;
};

} // namespace ly
