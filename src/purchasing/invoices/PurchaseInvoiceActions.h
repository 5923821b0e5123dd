#pragma once
#include "purchasing/invoices/PurchaseInvoice.h"
#include "purchasing/PurchaseStoreParts.h"
#include "core/BillOutcome.h"

namespace ly {

class Connection;

// Audit and unaudit of a stored purchase invoice. Each asks the kind's audit
// right first (CheckRight tells a refusal and logs the use), then runs as one
// transaction: the header is locked (after its period and the opening mark),
// an opening invoice refused once the opening is closed, its stored period refused when
// purchasing has closed it (guardInvoicePeriod), its marks re-read and
// checked, Checker changes by an update conditional on that state, and the procedure
// Cg_sp_InvoiceAssociateOrderFormAndSupplier moves the order lines' invoiced
// totals and the supplier's balance (an order it refuses is told). Whether a
// settlement names the invoice is asked after the header's lock, in a
// statement of its own, so that a settlement committed meanwhile is seen. Of
// two workstations acting at once only one succeeds; the other is told the
// state it found; a lock held too long is told as busy. A refusal or failure
// changes nothing; every success bumps the header's row version.
class PurchaseInvoiceActions {
public:
    PurchaseInvoiceActions(Connection &conn, PurchaseInvoiceContext ctx);

    BillOutcome audit(long long id, const QString &auditRight);
    BillOutcome unaudit(long long id, const QString &auditRight);

private:
    Connection &conn_;
    PurchaseInvoiceContext ctx_;
};

inline const QString &kIvAuditFailed = kPurchaseAuditFailed;
inline const QString &kIvUnauditFailed = kPurchaseUnauditFailed;
inline const QString kIvAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
inline const QString kIvNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
inline const QString kIvSettledNoAudit = QStringLiteral("该单据已结算,不能审核或弃审!");
inline const QString kIvSettledNoUnaudit = QStringLiteral("该单据已结算,不能弃审!");
inline const QString kIvPostedNoAudit = QStringLiteral("该单据已结账,不允许审核!");
inline const QString kIvPostedNoUnaudit = QStringLiteral("该单据已结账,不允许弃审!");
inline const QString kIvPayablesNoUnaudit = QStringLiteral("该单据已被应付系统使用,不允许弃审!");

} // namespace ly
