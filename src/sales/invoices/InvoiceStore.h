#pragma once
#include "sales/invoices/Invoice.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace ly {

class Connection;
struct PeriodResult;

inline const QString kVatNumberTaken = QStringLiteral("此增值税发票已经存在!");

// Whether an invoice other than `ownId` (0: none), of any kind, blue or red,
// keeps the printed VAT invoice number `number` (trimmed; an empty one is no
// number). The field's check asks it as the operator leaves the field, a new
// invoice's save again in its transaction; the table's unique index over the
// filled numbers keeps two workstations saving one number at once from both
// keeping it, and the one that comes second is told as the check tells it.
bool vatInvoiceNumberTaken(Connection &conn, const QString &number, long long ownId);

// Saving, loading and deleting sales invoices of every kind in
// Xs_InvoiceBillMain, Xs_InvoiceBillSub and Xs_Invoice_Consign. A save is
// one transaction: a new invoice takes its number and id inside it; an
// edited one is locked, read again and refused once audited or changed by
// another user; then the delivery (return) headers and lines its lines were
// picked from are locked in key order and checked (audited, of the line's
// material) before anything is written. Inside the transaction the sales
// period of the invoice date is guarded again, and an edit or a delete
// refuses an invoice booked in a closed sales period under its lock. Lines and links are rewritten from the draft every time, so
// an invoice's links are exactly its lines' sources.
class InvoiceStore {
public:
    InvoiceStore(Connection &conn, const InvoiceKind &kind, InvoiceContext ctx);

    // Checks the draft (lines, materials, picked quantities, rate, sales
    // period) and stores it; on success `draft` holds id, number and row
    // version, and the message is the completion text.
    BillOutcome save(InvoiceDraft &draft);

    // The invoice as stored, values unsigned as the operator types them;
    // nullopt when it no longer exists.
    std::optional<InvoiceDraft> load(long long id);

    // Deletes an invoice that is not audited: links, lines, header.
    BillOutcome remove(long long id);
    // The window's early check before an edit or a delete, read afresh in
    // one statement: its customer in the operator's range
    // (invoiceCustomerVerdict), then not audited ("该单据已审核,不能修改或删除!");
    // an invoice that is gone passes (its save or delete tells it).
    BillOutcome editable(long long id);

private:
    BillOutcome check(const InvoiceDraft &draft) const;
    InvoiceColumn figureNotTaken(const InvoiceLine &l) const;
    QHash<QString, QStringList> materialRows(const InvoiceDraft &draft, const QString &select) const;
    BillOutcome rewriteHeader(const InvoiceDraft &draft, const PeriodResult &period, QVariantMap &header);
    BillOutcome insertHeader(const InvoiceDraft &draft, const PeriodResult &period, QVariantMap &header, long long &id,
                             QString &number);
    void writeLines(const InvoiceDraft &draft, long long id, const QString &number, int &lineNo);

    Connection &conn_;
    const InvoiceKind &kind_;
    InvoiceContext ctx_;
};

} // namespace ly
