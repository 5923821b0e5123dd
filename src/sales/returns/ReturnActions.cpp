#include "sales/returns/ReturnActions.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "sales/deliveries/ConsignBillStore.h"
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
    QString currency; // the return's, which its lines' amounts are in
    StoredSalesPeriod booked;
    bool inCustomerRange = true; // of the operator it was locked for
};

// The return's header under its row lock, with whether its customer is in
// the range of operator `operatorCode`.
LockedReturn lockReturn(Connection &conn, long long id, const QString &operatorCode)
{
    LockedReturn r;
    const QueryCondition range = consignCustomerFlag(operatorCode);
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, OrderBillMainID, AccountOpt, returnmoneyflag, foreigncurrcode, "
                                             "ConsignDate, %1 AS InRange, ")
                                      .arg(range.sql) +
                                  kStoredPeriodColumns +
                                  QStringLiteral(" FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? AND BillType = 1") +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return r;
    r.found = true;
    r.checker = rs.trimmed(u"Checker");
    r.orderId = rs.toInt64(u"OrderBillMainID");
    r.accountOpt = rs.trimmed(u"AccountOpt");
    r.paid = rs.toBool(u"returnmoneyflag");
    r.currency = rs.trimmed(u"foreigncurrcode");
    r.booked = StoredSalesPeriod::of(rs, u"ConsignDate");
    r.inCustomerRange = rs.toInt(u"InRange") != 0;
    return r;
}

// What the return's lines were issued and invoiced, read under their row
// locks in key order (where the engine has row locks; SQLite's writing
// transaction already holds the whole database), so that a red issue or
// invoice posting to them waits for the unaudit. Only the unaudit asks: the
// audit reads the lines' own values, which only an edit changes, and an edit
// waits for the header's lock.
struct LineTakings {
    Decimal issued;
    Decimal invoiced;
};

LineTakings lockLines(Connection &conn, long long id)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT EmergeQuantity, InvQuantity FROM Xs_ConsignBillSub "
                                             "WHERE ConsignBillMainID = ? ORDER BY ConsignBillSubID") +
                                  conn.dialect().forUpdate(),
                              {id});
    LineTakings t;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        t.issued += rs.dec(u"EmergeQuantity");
        t.invoiced += rs.dec(u"InvQuantity");
    }
    return t;
}

// A red issue or a red invoice that names the return, also one not yet
// audited, whatever the net of its quantities.
const QString kNamedByIssue = QStringLiteral("EXISTS (SELECT 1 FROM Gy_InOutMain WHERE ConsignBillID = ?)");
const QString kNamedByInvoice = QStringLiteral("EXISTS (SELECT 1 FROM Xs_Invoice_Consign WHERE ConsignBillMainID = ?)");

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
                                    LockedReturn r = lockReturn(conn, id, ctx.operatorCode);
                                    if (!r.found)
                                        return std::nullopt;
                                    return r;
                                },
                                body);
}

} // namespace

ReturnActions::ReturnActions(Connection &conn, ReturnContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

void ReturnActions::post(long long id, long long orderId, const QString &currency, int sign)
{
    if (orderId != 0)
        addReturnLinesDelivered(conn_, orderId, id, sign, PostingCurrency{currency, ctx_.amountDecimals});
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
        try {
            post(id, r.orderId, r.currency, 1);
        } catch (const OrderLineTotalShort &e) {
            // Rolled back: the auditor goes with the postings.
            return BillOutcome::refused(lineMessage(e.line(), kReturnOverDelivered));
        }
        return BillOutcome::done(QStringLiteral("审核完毕!"));
    });
}

BillOutcome ReturnActions::unaudit(long long id)
{
    return run(conn_, ctx_, id, kUnauditFailed, [&](const LockedReturn &r) -> BillOutcome {
        // A return of a closed month carries the close's mark, told below in
        // the return's own words; the period's refusal after every one of
        // them.
        const BillOutcome period = guardStoredSalesPeriod(conn_, r.booked);
        if (r.checker.isEmpty())
            return BillOutcome::told(kReturnNotAudited);
        const LineTakings taken = lockLines(conn_, id);
        // Nothing of the return's own rows blocks it: the update clears the
        // auditor unless another document names the return, one statement
        // for the check and the write (the header is already locked, so the
        // update reads the other tables as they are now).
        if (period && taken.issued.isZero() && taken.invoiced.isZero() && r.accountOpt.isEmpty() && !r.paid &&
            conn_.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET Checker = '' "
                                         "WHERE ConsignBillMainID = ? AND BillType = 1 AND Checker <> '' "
                                         "AND NOT ") +
                              kNamedByIssue + QStringLiteral(" AND NOT ") + kNamedByInvoice,
                          {id, id, id}) == 1) {
            post(id, r.orderId, r.currency, -1);
            return BillOutcome::done(QStringLiteral("弃审完毕!"));
        }
        // Refused: the first test that holds, in the order the operator is told.
        RecordSet named = conn_.query(QStringLiteral("SELECT CASE WHEN ") + kNamedByIssue +
                                          QStringLiteral(" THEN 1 ELSE 0 END AS Issues, CASE WHEN ") + kNamedByInvoice +
                                          QStringLiteral(" THEN 1 ELSE 0 END AS Invoices"),
                                      {id, id});
        if (!taken.issued.isZero() || named.toInt(u"Issues") != 0)
            return BillOutcome::told(kReturnIssued);
        if (!taken.invoiced.isZero() || named.toInt(u"Invoices") != 0)
            return BillOutcome::told(kReturnInvoiced);
        if (!r.accountOpt.isEmpty())
            return BillOutcome::told(kReturnClosed);
        if (r.paid)
            return BillOutcome::told(kReturnPaid);
        if (!period)
            return period;
        return BillOutcome::told(kReturnNotAudited);
    });
}

} // namespace ly
