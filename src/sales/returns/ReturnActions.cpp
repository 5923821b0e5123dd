#include "sales/returns/ReturnActions.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "sales/orders/OrderStateActions.h"
#include "sales/orders/SalesOrderTotals.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

namespace {

const QString kAuditFailed = QStringLiteral("审核时出错,数据被恢复!");
const QString kUnauditFailed = QStringLiteral("弃审时出错,数据被恢复!");

struct LockedReturn {
    bool found = false;
    QString checker;
    long long orderId = 0;
    QString accountOpt;
    bool paid = false;
    StoredSalesPeriod booked;
};

// The return's header under its row lock, then its lines in key order.
LockedReturn lockReturn(Connection &conn, long long id)
{
    LockedReturn r;
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, OrderBillMainID, AccountOpt, returnmoneyflag, ConsignDate, ") +
                                  kStoredPeriodColumns +
                                  QStringLiteral(" FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? AND BillType = 1") +
                                  conn.dialect().forUpdate(),
                              {id});
    if (rs.recordCount() == 0)
        return r;
    r.found = true;
    r.checker = rs.trimmed(u"Checker");
    r.orderId = rs.toInt64(u"OrderBillMainID");
    r.accountOpt = rs.trimmed(u"AccountOpt");
    r.paid = rs.toBool(u"returnmoneyflag");
    r.booked = StoredSalesPeriod::of(rs, u"ConsignDate");
    // Row locks where the engine has them (SQLite's writing transaction
    // already holds the whole database).
    if (const QString lock = conn.dialect().forUpdate(); !lock.isEmpty())
        conn.query(QStringLiteral("SELECT ConsignBillSubID FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                  "ORDER BY ConsignBillSubID") +
                       lock,
                   {id});
    return r;
}

// The body runs inside one transaction after the return's period and then
// the return are locked and its state read; it commits only when the body
// succeeds.
template <class Body>
BillOutcome run(Connection &conn, const ReturnContext &ctx, long long id, const QString &failed, Body body)
{
    return runBookedStateAction(conn, ctx.operatorCode, kRightReturnCheck, failed, kReturnVanished,
                                salesBooking(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"),
                                             QStringLiteral("ConsignDate")),
                                id, [&]() -> std::optional<LockedReturn> {
                                    LockedReturn r = lockReturn(conn, id);
                                    if (!r.found)
                                        return std::nullopt;
                                    return r;
                                },
                                body);
}

} // namespace

ReturnActions::ReturnActions(Connection &conn, ReturnContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

void ReturnActions::post(long long id, long long orderId, int sign)
{
    if (orderId != 0)
        addReturnLinesDelivered(conn_, orderId, id, sign);
}

BillOutcome ReturnActions::audit(long long id)
{
    return run(conn_, ctx_, id, kAuditFailed, [&](const LockedReturn &r) -> BillOutcome {
        if (BillOutcome o = guardStoredSalesPeriod(conn_, r.booked); !o)
            return o;
        if (!r.checker.isEmpty())
            return BillOutcome::told(kReturnAlreadyAudited);
        if (conn_.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = ? "
                                         "WHERE ConsignBillMainID = ? AND BillType = 1 AND Checker = ''"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(kReturnAlreadyAudited);
        post(id, r.orderId, 1);
        return BillOutcome::done(QStringLiteral("审核完毕!"));
    });
}

BillOutcome ReturnActions::unaudit(long long id)
{
    return run(conn_, ctx_, id, kUnauditFailed, [&](const LockedReturn &r) -> BillOutcome {
        if (BillOutcome o = guardStoredSalesPeriod(conn_, r.booked); !o)
            return o;
        if (r.checker.isEmpty())
            return BillOutcome::told(kReturnNotAudited);
        // A red issue or a red invoice that names the return blocks it, also
        // one not yet audited, whatever the net of its quantities.
        // One read for the lines' sums and for the documents naming the return.
        RecordSet sums = conn_.query(
            QStringLiteral("SELECT SUM(EmergeQuantity) AS Issued, SUM(InvQuantity) AS Invoiced, "
                           "(SELECT COUNT(*) FROM (SELECT 1 FROM Gy_InOutMain WHERE ConsignBillID = ? LIMIT 1) i) "
                           "AS Issues, (SELECT COUNT(*) FROM (SELECT 1 FROM Xs_Invoice_Consign "
                           "WHERE ConsignBillMainID = ? LIMIT 1) v) AS Invoices "
                           "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"),
            {id, id, id});
        if (!sums.dec(u"Issued").isZero() || sums.toInt(u"Issues") != 0)
            return BillOutcome::told(kReturnIssued);
        if (!sums.dec(u"Invoiced").isZero() || sums.toInt(u"Invoices") != 0)
            return BillOutcome::told(kReturnInvoiced);
        if (!r.accountOpt.isEmpty())
            return BillOutcome::told(kReturnClosed);
        if (r.paid)
            return BillOutcome::told(kReturnPaid);
        if (conn_.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = '' "
                                         "WHERE ConsignBillMainID = ? AND BillType = 1 AND Checker <> ''"),
                          {id}) != 1)
            return BillOutcome::told(kReturnNotAudited);
        post(id, r.orderId, -1);
        return BillOutcome::done(QStringLiteral("弃审完毕!"));
    });
}

} // namespace ly
