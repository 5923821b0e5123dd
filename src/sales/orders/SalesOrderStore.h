#pragma once
#include "core/DocumentSaveRules.h"
#include "core/LineArithmetic.h"
#include "core/QueryCondition.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrder.h"
#include "sales/SalesDocumentRead.h"
#include "sales/SalesDocumentSave.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <functional>
#include <optional>

namespace ly {

class Connection;
struct SalesDocumentKey;

// An order read for its window. The margin fields (24 in US dollars, 25 in
// RMB) are computed for management operators only, for orders in USD or RMB;
// `marginComputed` tells the window to show them, `marginNote` why they could
// not be computed when the RMB rate is unusable.
struct LoadedSalesOrder {
    SalesOrderDraft draft;
    bool marginComputed = false;
    QString marginNote;
};

// Loading, checking, saving and deleting sales orders in XS_OrderBillMain and
// XS_OrderBillSub. Each writing action is one transaction that re-checks its
// guard inside it; nothing is shown from here except the period check's own
// message: every outcome comes back to the window.
class SalesOrderStore {
public:
    SalesOrderStore(Connection &conn, SalesOrderContext ctx);

    // The order with its lines in line order, as the window shows it (with
    // the header's row version, which an edit-save checks): texts
    // trimmed, stored numbers as plain number text, dates yyyy-mm-dd (empty
    // for none). nullopt when the order no longer exists: the window says
    // kOrderVanishedMessage and blanks itself.
    std::optional<LoadedSalesOrder> load(long long id);

    // The save in one call, in the order the operator is told: a buyer's new
    // order is refused silently; required header fields; then
    // `headerFieldChecks` (the window's own field checks, which may fill the
    // order from a quotation or contract: it updates `draft` and returns
    // false, after telling the operator, to stop); the lines; the exchange
    // rate; the sales period (which tells the operator itself); and the
    // transaction, which guards the period of the order date again. On
    // success `draft` holds the record id, the number taken and the
    // normalised conversion flag. An edit-save rewrites an order that it
    // locked and found booked in an open sales period (else the period
    // guard's message, also for a re-date out of a closed one), unaudited
    // with nothing delivered or invoiced, and unchanged since
    // `draft.rowVersion` was loaded (else kDocumentChangedMessage).
    BillOutcome save(SalesOrderDraft &draft, SaveMode mode, const SalesOrderSaveRules &rules,
                     const std::function<bool(SalesOrderDraft &)> &headerFieldChecks = {});

    // Deletes an order that is not audited and has nothing delivered or
    // invoiced, lines first, in one transaction. Refusals: kOrderVanishedMessage,
    // the sales period guard's (an order booked in a closed period),
    // kOrderAuditedEditMessage.
    BillOutcome remove(long long id);
    // The window's early check before an edit or a delete
    // (storedSalesDocumentEditable): the customer in the operator's range
    // (SalesOrderContext::answerRange), then not audited (kOrderAuditedEditMessage).
    BillOutcome editable(long long id);

    // Marks the orders a list shows viewed by sales (Xs_ck) or by purchasing
    // (Cg_ck), by their ids in one statement, so that an order saved after
    // the list was read stays unseen; returns how many orders were marked.
    long long markViewed(const QVector<long long> &ids, bool bySales);
    // Whether the order still exists (the list checks before opening it).
    bool exists(long long id);

private:
    void computeMargin(LoadedSalesOrder &out, const Decimal &margin);
    // The steps of save() before the transaction.
    BillOutcome checkHeader(const SalesOrderDraft &draft, SaveMode mode, const QVector<HeaderFieldRule> &rules) const;
    BillOutcome checkLines(const SalesOrderDraft &draft, const QVector<LineColumnRule> &rules);
    BillOutcome write(SalesOrderDraft &draft, SaveMode mode, int year, int period);
    // The steps of write(), inside its transaction. A new order takes its
    // number and id into `key`.
    BillOutcome insertHeader(const SalesOrderDraft &draft, int year, int period, QVariantMap &header,
                             SalesDocumentKey &key);
    BillOutcome rewriteHeader(const SalesOrderDraft &draft, int year, int period, QVariantMap &header);
    QVariantList lineValues(const QVector<SalesOrderLine> &lines, long long id, const QString &number,
                            const Decimal &rate, const QString &flag) const;

    Connection &conn_;
    SalesOrderContext ctx_;
};

// The salesperson, department and delivery address a customer's file names,
// with the salesperson's and department's names (PersonCode, PersonName,
// DeptCode, DeptName, DesAddress): a sales document's defaults for that
// customer. No row for a code no customer has, or one outside the session's
// range.
RecordSet readCustomerDefaults(Connection &conn, const QString &customerCode);

} // namespace ly
