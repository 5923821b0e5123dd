/*
 * Sets and clears the checker mark of a purchase invoice, and moves the order and supplier totals
 * along with it. Each action hands its own conditions to `run` as a callback; `run` checks the
 * right, opens the transaction, locks the header row and reads its marks before calling back. The
 * mark is updated first and the posting procedure called second, on the same connection and before
 * the commit, so both changes stand or fall together.
 */
#include "purchasing/PurchaseInvoiceActions.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "purchasing/PurchaseInvoiceProcs.h"
#include "purchasing/PurchaseInvoiceStore.h"

namespace ly {

namespace {

// State of the header as read under the row lock; the callbacks decide from this and do not read
// the header again.
struct InvoiceMarks {
    QString checker;
    QString chalkitupMan;
    bool settled = false;
    bool payables = false;
};

// `body` works inside the open transaction and must not commit itself. Exceptions end here and
// come back as outcomes, so callers of the actions need no handler for them.
template <class Body>
BillOutcome run(Connection &conn, const PurchaseInvoiceContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    // Checked before the transaction opens, so a user without the right never takes the row lock.
    if (!CheckRight(right, ctx.operatorCode, RightCheckAndLog, true, true, conn))
        return BillOutcome::silent();
    try {
        Transaction t(conn);
        // The row lock first: on PostgreSQL a condition on another table in
        // the statement that waited for it would see the settlements from
        // before the wait, so the links are counted in a statement of their own.
        RecordSet rs = conn.query(QStringLiteral("SELECT Checker, ChalkitupMan, BanlanceDate, ApbookFlag "
                                                 "FROM Cg_InvoiceMain WHERE InvoiceMainID = ?") +
                                      conn.dialect().forUpdate(),
                                  {id});
        if (rs.eof())
            return BillOutcome::told(kInvoiceGoneMessage);
        rs.moveFirst();
        InvoiceMarks m;
        m.checker = rs.trimmed(u"Checker");
        m.chalkitupMan = rs.trimmed(u"ChalkitupMan");
        // A settlement's link settles the invoice as its settlement date does.
        m.settled = !rs.isNull(u"BanlanceDate") || invoiceNamedBySettlement(conn, id);
        // A null flag counts as 0, matching the null test in the unaudit's UPDATE.
        m.payables = !rs.isNull(u"ApbookFlag") && rs.toInt(u"ApbookFlag") != 0;
        // The commit depends on this outcome alone: a callback that has written something and then
        // returns a refusal leaves its writes uncommitted.
        BillOutcome o = body(m);
        if (o)
            t.commit();
        return o;
    } catch (const InvoiceSourceRefused &e) {
        return BillOutcome::told(e.message());
    } catch (const std::exception &e) {
        // Getting `failed` back means no more specific message was found for the exception; the
        // outcome is then told rather than refused.
        const QString message = documentFailureMessage(e, failed);
        return message == failed ? BillOutcome::told(failed) : BillOutcome::refused(message);
    }
}

} // namespace

PurchaseInvoiceActions::PurchaseInvoiceActions(Connection &conn, PurchaseInvoiceContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome PurchaseInvoiceActions::audit(long long id, const QString &auditRight)
{
    return run(conn_, ctx_, id, auditRight, kIvAuditFailed, [&](const InvoiceMarks &m) -> BillOutcome {
        // The first condition met picks the message: an invoice both audited and posted is
        // reported as already audited.
        if (!m.checker.isEmpty())
            return BillOutcome::told(kIvAlreadyAudited);
        if (m.settled)
            return BillOutcome::told(kIvSettledNoAudit);
        if (!m.chalkitupMan.isEmpty())
            return BillOutcome::told(kIvPostedNoAudit);
        // The WHERE repeats the conditions on the header's own columns, so a count other than 1
        // means the mark was not set, and nothing is posted to the orders.
        if (conn_.execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = ?, RowVer = RowVer + 1 "
                                         "WHERE InvoiceMainID = ? AND TRIM(Checker) = '' AND TRIM(ChalkitupMan) = '' "
                                         "AND BanlanceDate IS NULL"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(kIvAlreadyAudited);
        conn_.callProc(QStringLiteral("Cg_sp_InvoiceAssociateOrderFormAndSupplier"), {id});
        return BillOutcome::done();
    });
}

BillOutcome PurchaseInvoiceActions::unaudit(long long id, const QString &auditRight)
{
    return run(conn_, ctx_, id, auditRight, kIvUnauditFailed, [&](const InvoiceMarks &m) -> BillOutcome {
        // Posting and payables are tested before the missing checker, so an invoice taken further
        // is told that reason first.
        if (!m.chalkitupMan.isEmpty())
            return BillOutcome::told(kIvPostedNoUnaudit);
        if (m.payables)
            return BillOutcome::told(kIvPayablesNoUnaudit);
        if (m.settled)
            return BillOutcome::told(kIvSettledNoUnaudit);
        if (m.checker.isEmpty())
            return BillOutcome::told(kIvNotAudited);
        if (conn_.execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = '', RowVer = RowVer + 1 "
                                         "WHERE InvoiceMainID = ? AND TRIM(Checker) <> '' AND TRIM(ChalkitupMan) = '' "
                                         "AND BanlanceDate IS NULL AND (ApbookFlag IS NULL OR ApbookFlag = 0)"),
                          {id}) != 1)
            return BillOutcome::told(kIvNotAudited);
        // The second argument 1 makes the procedure subtract what the audit added.
        conn_.callProc(QStringLiteral("Cg_sp_InvoiceAssociateOrderFormAndSupplier"), {id, 1});
        return BillOutcome::done();
    });
}

} // namespace ly
