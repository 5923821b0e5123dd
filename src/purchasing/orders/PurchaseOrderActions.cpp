/*
 * Moves a stored purchase order between its unaudited, audited and closed states. The four methods
 * share run, which locks the booking and then the header row, refuses a vanished order or a closed
 * period, and hands the state it read to the method's own body. Each body tests that state and
 * repeats the test in the WHERE clause of its update, going on only when exactly one row changed.
 * Audit and unaudit also move the quantity on order within the same transaction.
 */
#include "purchasing/orders/PurchaseOrderActions.h"

#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "purchasing/PurchaseStateAction.h"
#include "purchasing/PurchaseStoreParts.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "purchasing/notices/ReceiptNoticeProc.h"

#include <map>

namespace ly {

namespace {

const QString &kAuditFailed = kPurchaseAuditFailed;
const QString &kUnauditFailed = kPurchaseUnauditFailed;
const QString &kCloseFailed = kPurchaseCloseFailed;
const QString &kReopenFailed = kPurchaseReopenFailed;
const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
const QString kClosedNoUnaudit = QStringLiteral("该单据已关闭,不能弃审!");
const QString kCloseUnaudited = QStringLiteral("该单据尚未审核,不能关闭!");
const QString kAlreadyClosed = QStringLiteral("该单据已关闭,不能再关闭!");
const QString kNotClosed = QStringLiteral("该单据没有关闭,不能恢复!");

// The names themselves carry the state: an empty checker means not audited, an empty closeMan
// means not closed.
struct OrderState {
    QString checker;
    QString closeMan;
};

// The right, then one transaction around the body given the state read under
// the header's lock; the body's success commits.
template <class Body>
BillOutcome run(Connection &conn, const PurchaseOrderContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    const auto locked = [&]() -> BillOutcome {
        // The order's period before the order.
        const DocumentBooking first = lockDocumentBooking(conn, purchaseOrderBooking(), id);
        RecordSet rs = conn.query(QStringLiteral("SELECT Checker, CloseMan, KjYear, Period FROM Cg_OrderFormMain "
                                                 "WHERE OrderFormMainID = ?") +
                                      conn.dialect().forUpdate(),
                                  {id});
        if (rs.eof())
            return BillOutcome::told(kPurchaseOrderVanishedMessage);
        // The period was locked from a first reading, before the header. An order moved to another
        // period in between would leave the wrong period locked, so that reading is compared with
        // the locked row.
        requireSameBooking(first, bookingOfRow(rs, purchaseOrderBooking()));
        if (BillOutcome o = guardOrderPeriod(conn, rs.toInt(u"KjYear"), rs.toInt(u"Period")); !o)
            return o;
        return body(OrderState{rs.trimmed(u"Checker"), rs.trimmed(u"CloseMan")});
    };
    return runPurchaseStateAction(conn, ctx.operatorCode, right, locked, [&](const std::exception &e) {
        // A value that cannot be converted is told with the action's own general message; other
        // exceptions go to purchaseActionFailure, which gets that message as well.
        if (dynamic_cast<const ConversionError *>(&e))
            return BillOutcome::told(failed);
        return purchaseActionFailure(e, failed);
    });
}

// Shared by audit and unaudit, so the lines added to the quantity on order are the ones taken off
// it again.
const OnOrderLines kOrderLines{QStringLiteral("Cg_OrderFormSub"), QStringLiteral("OrderFormSubID"),
                               QStringLiteral("OrderFormMainID")};

} // namespace

PurchaseOrderActions::PurchaseOrderActions(Connection &conn, PurchaseOrderContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome PurchaseOrderActions::audit(long long id)
{
    return run(conn_, ctx_, id, kRightPurchaseOrderCheck, kAuditFailed, [&](const OrderState &s) -> BillOutcome {
        if (!s.checker.isEmpty())
            return BillOutcome::told(kAlreadyAudited);
        if (conn_.execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = ? "
                                         "WHERE OrderFormMainID = ? AND Checker = ''"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(kAlreadyAudited);
        // The fourth argument gives the direction: true adds the order's quantities, false in
        // unaudit takes them back, while the last argument is +1 in both. It runs after the row
        // count check, so an order that was already audited is not added twice.
        moveQuantityOnOrder(conn_, kOrderLines, id, true, +1);
        return BillOutcome::done();
    });
}

BillOutcome PurchaseOrderActions::unaudit(long long id)
{
    return run(conn_, ctx_, id, kRightPurchaseOrderCheck, kUnauditFailed, [&](const OrderState &s) -> BillOutcome {
        // The usual case is one conditional update under the header lock
        // already held: audited, open, and named by no notice or invoice.
        if (!s.checker.isEmpty() && s.closeMan.isEmpty() &&
            conn_.execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '' "
                                         "WHERE OrderFormMainID = ? AND Checker <> '' AND CloseMan = '' "
                                         "AND NOT EXISTS (SELECT 1 FROM Cg_PurReciptMain r "
                                         "WHERE r.OrderFormMainID = Cg_OrderFormMain.OrderFormMainID) "
                                         "AND NOT EXISTS (SELECT 1 FROM Cg_InvoiceMain i "
                                         "WHERE i.OrderFormMainID = Cg_OrderFormMain.OrderFormMainID)"),
                          {id}) == 1) {
            // Reached only when the update above cleared the checker, so a repeated unaudit does
            // not take the quantity off again.
            moveQuantityOnOrder(conn_, kOrderLines, id, false, +1);
            return BillOutcome::done();
        }
        // Refused: which reason, in the order the operator is told them.
        if (purchaseOrderReferencedBy(conn_, id, QStringLiteral("Cg_PurReciptMain")))
            return BillOutcome::told(kPurchaseOrderNoticeMessage);
        if (purchaseOrderReferencedBy(conn_, id, QStringLiteral("Cg_InvoiceMain")))
            return BillOutcome::told(kPurchaseOrderInvoiceMessage);
        // The references were asked first, so a closed order that a notice names is told of the
        // notice. With no reference left, an audited and closed order gets the closing message and
        // the rest are told they are not audited.
        if (!s.checker.isEmpty() && !s.closeMan.isEmpty())
            return BillOutcome::told(kClosedNoUnaudit);
        return BillOutcome::told(kNotAudited);
    });
}

// Sets CloseMan alone: Checker and the quantity on order stay as the audit left them.
BillOutcome PurchaseOrderActions::close(long long id)
{
    return run(conn_, ctx_, id, kRightPurchaseOrderClose, kCloseFailed, [&](const OrderState &s) -> BillOutcome {
        if (s.checker.isEmpty())
            return BillOutcome::told(kCloseUnaudited);
        if (!s.closeMan.isEmpty())
            return BillOutcome::told(kAlreadyClosed);
        if (conn_.execute(QStringLiteral("UPDATE Cg_OrderFormMain SET CloseMan = ? "
                                         "WHERE OrderFormMainID = ? AND Checker <> '' AND CloseMan = ''"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(kAlreadyClosed);
        return BillOutcome::done();
    });
}

// Checker is not tested here. Close demands an audited order and unaudit refuses a closed one, so
// among these four methods a closed order is still audited, and reopening brings it back to that
// state.
BillOutcome PurchaseOrderActions::reopen(long long id)
{
    return run(conn_, ctx_, id, kRightPurchaseOrderClose, kReopenFailed, [&](const OrderState &s) -> BillOutcome {
        if (s.closeMan.isEmpty())
            return BillOutcome::told(kNotClosed);
        if (conn_.execute(QStringLiteral("UPDATE Cg_OrderFormMain SET CloseMan = '' "
                                         "WHERE OrderFormMainID = ? AND CloseMan <> ''"),
                          {id}) != 1)
            return BillOutcome::told(kNotClosed);
        return BillOutcome::done();
    });
}

} // namespace ly
