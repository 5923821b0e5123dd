#include "purchasing/invoices/PurchaseInvoiceActions.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "purchasing/PurchaseStateAction.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"

namespace ly {

namespace {

struct InvoiceMarks {
    QString checker;
    QString chalkitupMan;
    bool settled = false;
    bool payables = false;
};

template <class Body>
BillOutcome run(Connection &conn, const PurchaseInvoiceContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    const auto locked = [&]() -> BillOutcome {
        // The invoice's period, then the row lock: on PostgreSQL a condition
        // on another table in the statement that waited for it would see the
        // settlements from before the wait, so the links are counted in a
        // statement of their own.
        const DocumentBooking first = lockDocumentBooking(conn, purchaseInvoiceBooking(), id);
        // The opening mark after the calendar, before the invoice.
        const bool openingClosed = lockPurchaseOpeningMark(conn);
        RecordSet rs = conn.query(QStringLiteral("SELECT Checker, ChalkitupMan, BanlanceDate, ApbookFlag, KjYear, "
                                                 "Period, PeriodStarFlag FROM Cg_InvoiceMain WHERE InvoiceMainID = ?") +
                                      conn.dialect().forUpdate(),
                                  {id});
        if (rs.eof())
            return BillOutcome::told(kInvoiceGoneMessage);
        rs.moveFirst();
        requireSameBooking(first, bookingOfRow(rs, purchaseInvoiceBooking()));
        if (BillOutcome o = openingInvoiceVerdict(isOpeningInvoiceRow(rs), openingClosed); !o)
            return o;
        // What a closed period's close counted (its goods in transit among
        // them) stays as it was: neither audit nor unaudit there.
        // The period's row as the first lock read it, where that lock took it.
        const int year = rs.toInt(u"KjYear"), period = rs.toInt(u"Period");
        if (const std::optional<LockedPeriod> held = heldPeriod(first, CloseModule::Purchase, year, period)) {
            if (held->closed)
                return BillOutcome::told(purchasePeriodClosedMessage(kInvoiceDateCaption));
        } else if (BillOutcome o = guardInvoicePeriod(conn, year, period); !o) {
            return o;
        }
        InvoiceMarks m;
        m.checker = rs.trimmed(u"Checker");
        m.chalkitupMan = rs.trimmed(u"ChalkitupMan");
        // A settlement's link settles the invoice as its settlement date
        // does; the links are looked for by the body (see settledByLink).
        m.settled = !rs.isNull(u"BanlanceDate");
        m.payables = !rs.isNull(u"ApbookFlag") && rs.toInt(u"ApbookFlag") != 0;
        return body(m);
    };
    // A lost connection on the right's log row is told like any other failure.
    return runPurchaseStateAction(conn, ctx.operatorCode, right, locked, [&](const std::exception &e) {
        if (const auto *refused = dynamic_cast<const InvoiceSourceRefused *>(&e))
            return BillOutcome::told(refused->message());
        return purchaseActionFailure(e, failed);
    });
}

// The conditional change of Checker, which also finds no settlement's link
// (in a statement after the lock, so a link committed while the lock was
// awaited is seen), and gives back what the posting needs; no row when a
// condition fails.
RecordSet changeChecker(Connection &conn, const QString &set, const QString &checks, const QVariantList &args)
{
    return conn.query(QStringLiteral("UPDATE Cg_InvoiceMain SET %1, RowVer = RowVer + 1 WHERE InvoiceMainID = ? AND %2 "
                                     "AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation k "
                                     "WHERE k.InvoiceMainID = Cg_InvoiceMain.InvoiceMainID) "
                                     "RETURNING SupplierCode, OrderFormMainID, NowValue")
                          .arg(set, checks),
                      args);
}

} // namespace

PurchaseInvoiceActions::PurchaseInvoiceActions(Connection &conn, PurchaseInvoiceContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome PurchaseInvoiceActions::audit(long long id, const QString &auditRight)
{
    return run(conn_, ctx_, id, auditRight, kIvAuditFailed, [&](const InvoiceMarks &m) -> BillOutcome {
        if (!m.checker.isEmpty())
            return BillOutcome::told(kIvAlreadyAudited);
        if (m.settled)
            return BillOutcome::told(kIvSettledNoAudit);
        if (!m.chalkitupMan.isEmpty())
            return BillOutcome::told(invoiceNamedBySettlement(conn_, id) ? kIvSettledNoAudit : kIvPostedNoAudit);
        RecordSet head = changeChecker(conn_, QStringLiteral("Checker = ?"),
                                       QStringLiteral("TRIM(Checker) = '' AND TRIM(ChalkitupMan) = '' "
                                                      "AND BanlanceDate IS NULL"),
                                       {ctx_.operatorName, id});
        if (head.eof())
            return BillOutcome::told(invoiceNamedBySettlement(conn_, id) ? kIvSettledNoAudit : kIvAlreadyAudited);
        head.moveFirst();
        postPurchaseInvoice(conn_, id, head, false);
        return BillOutcome::done();
    });
}

BillOutcome PurchaseInvoiceActions::unaudit(long long id, const QString &auditRight)
{
    return run(conn_, ctx_, id, auditRight, kIvUnauditFailed, [&](const InvoiceMarks &m) -> BillOutcome {
        if (!m.chalkitupMan.isEmpty())
            return BillOutcome::told(kIvPostedNoUnaudit);
        if (m.payables)
            return BillOutcome::told(kIvPayablesNoUnaudit);
        if (m.settled)
            return BillOutcome::told(kIvSettledNoUnaudit);
        RecordSet head;
        if (!m.checker.isEmpty())
            head = changeChecker(conn_, QStringLiteral("Checker = ''"),
                                 QStringLiteral("TRIM(Checker) <> '' AND TRIM(ChalkitupMan) = '' "
                                                "AND BanlanceDate IS NULL AND (ApbookFlag IS NULL OR ApbookFlag = 0)"),
                                 {id});
        if (head.eof())
            return BillOutcome::told(invoiceNamedBySettlement(conn_, id) ? kIvSettledNoUnaudit : kIvNotAudited);
        head.moveFirst();
        postPurchaseInvoice(conn_, id, head, true);
        return BillOutcome::done();
    });
}

} // namespace ly
