/*
 * Audits, unaudits, deletes and guards the edit of receipts with bill code 1212 in Gy_InOutMain,
 * handed to the base class as a table of functions. The three changes share one order inside a
 * transaction: guard the stored booking, lock the receipt's row, compare its booking with the
 * guarded one, then judge the operator's range and the period. An early return leaves the
 * transaction uncommitted, and exceptions are turned into an outcome for the window. The edit
 * guard only reads, with neither transaction nor lock.
 */
#include "settlement/CostingReceiptActions.h"

#include "core/DocumentFailure.h"
#include "core/OperatorRange.h"
#include "core/PeriodGuard.h"
#include "db/Connection.h"
#include "warehouse/posting/WarehouseDocumentState.h"

namespace ly {

namespace {

// The first reason that holds is the one told: with BanlanceId 7 and a checker set, the answer is
// kCostedFromBill, not kCostedAuditedOrPosted. Either name, checker or poster, is enough to block.
BillOutcome guard(const RecordSet &rs)
{
    if (rs.toInt64(u"BanlanceId") != 0)
        return BillOutcome::told(kCostedFromBill);
    if (rs.toInt64(u"InvoiceID") != 0)
        return BillOutcome::told(kCostedFromInvoice);
    if (!rs.trimmed(u"KFChecker").isEmpty() || !rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kCostedAuditedOrPosted);
    return BillOutcome::done();
}

// The receipt's header as the actions read it, with InRange: whether its
// warehouse is one of the operator's (core/OperatorRange.h); `lock` the
// dialect's row lock or nothing.
RecordSet readHead(Connection &conn, const SettlementContext &ctx, long long id, const QString &lock = {})
{
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, ctx.operatorCode);
    // The range's placeholders stand in the select list, ahead of the one for the id, so its
    // arguments must come first in the bound list.
    return conn.query(QStringLiteral("SELECT KFChecker, ChalkitupMan, BanlanceId, InvoiceID, kjYear, Period, BillDate, "
                                     "WhCode, %1 AS InRange FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1212'")
                              .arg(range.sql) +
                          lock,
                      range.args + QVariantList{id});
}

BillOutcome outOfRange(const RecordSet &head)
{
    return head.toInt(u"InRange") == 0 ? BillOutcome::refused(kWarehouseOutOfRangeMessage) : BillOutcome::done();
}

// The stored receipt's stock period, still open for stock and for its
// warehouse, guarded before the receipt's row is locked (the calendar row
// and the warehouse row share-locked, so that a close waits for the action
// or the action for the close); the verdict is told once the receipt's own
// state has been.
GuardedBooking guardStoredPeriod(Connection &conn, long long id)
{
    return guardStoredStockBooking(conn, kWarehouseDatedBooking, id);
}

// The receipt as locked (`head`, as readHead reads it) shows the booking
// guarded; the operator's range, then the verdict.
BillOutcome lockedVerdict(const GuardedBooking &booked, const RecordSet &head)
{
    // The booking was guarded before the row was locked, so another save may have changed the
    // receipt in between. The verdict counts only for the booking it was reached on, hence the
    // comparison before it is used.
    requireSameBooking(booked.booking, bookingOfRow(head, kWarehouseDatedBooking));
    if (BillOutcome o = outOfRange(head); !o)
        return o;
    return booked.verdict;
}

BillOutcome audit(Connection &conn, SettlementContext &ctx, long long id)
{
    try {
        // The transaction opens inside the lambda, so that any repeat guards the booking and reads
        // the row afresh.
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const GuardedBooking booked = guardStoredPeriod(conn, id);
            // Test and change are one statement: of two audits at once, only one finds the checker
            // empty and counts 1. The raised RowVer marks copies loaded earlier as outdated.
            if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                             "WHERE InOutMainID = ? AND BillCode = '1212' AND TRIM(KFChecker) = ''"),
                              {ctx.operatorName, id}) != 1) {
                // No row changed, so the header is read to find out why. Once gone and out of
                // range are ruled out, a checker already set is the reason left.
                const RecordSet rs = readHead(conn, ctx, id);
                if (rs.eof())
                    return BillOutcome::told(kCostedGone);
                if (BillOutcome o = outOfRange(rs); !o)
                    return o;
                return BillOutcome::told(kBillAlreadyAudited);
            }
            // Refused, the update rolls back with the transaction.
            if (BillOutcome o = lockedVerdict(booked, readHead(conn, ctx, id)); !o)
                return o;
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, kBillAuditFailed));
    }
}

BillOutcome unaudit(Connection &conn, SettlementContext &ctx, long long id)
{
    try {
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const GuardedBooking booked = guardStoredPeriod(conn, id);
            // Both conditions must hold: a checker is set and nobody has posted the receipt.
            if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                             "WHERE InOutMainID = ? AND BillCode = '1212' AND TRIM(KFChecker) <> '' "
                                             "AND TRIM(ChalkitupMan) = ''"),
                              {id}) != 1) {
                const RecordSet rs = readHead(conn, ctx, id);
                if (rs.eof())
                    return BillOutcome::told(kCostedGone);
                if (BillOutcome o = outOfRange(rs); !o)
                    return o;
                // A poster's name decides the message: with one set, posting is the reason told,
                // even if the checker is empty as well.
                return BillOutcome::told(rs.trimmed(u"ChalkitupMan").isEmpty() ? kBillNotAudited : kCostedPostedNoUnaudit);
            }
            if (BillOutcome o = lockedVerdict(booked, readHead(conn, ctx, id)); !o)
                return o;
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, kBillUnauditFailed));
    }
}

BillOutcome checkEditable(Connection &conn, SettlementContext &ctx, long long id)
{
    // This answer holds only for the moment of reading, which is why the delete runs the same
    // checks again under its lock.
    const RecordSet rs = readHead(conn, ctx, id);
    if (rs.eof())
        return BillOutcome::done();
    if (BillOutcome o = outOfRange(rs); !o)
        return o;
    return guard(rs);
}

BillOutcome remove(Connection &conn, SettlementContext &ctx, long long id)
{
    try {
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const GuardedBooking booked = guardStoredPeriod(conn, id);
            // No update comes first here to lock the row, so the read itself takes the lock and
            // the state judged below stays put until the deletes.
            const RecordSet rs = readHead(conn, ctx, id, conn.dialect().forUpdate());
            if (rs.eof())
                return BillOutcome::told(kCostedGone);
            requireSameBooking(booked.booking, bookingOfRow(rs, kWarehouseDatedBooking));
            if (BillOutcome o = outOfRange(rs); !o)
                return o;
            if (BillOutcome o = guard(rs); !o)
                return o;
            if (!booked.verdict)
                return booked.verdict;
            // Lines and header go in one transaction, so a failure at the second delete leaves the
            // receipt whole.
            conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
            conn.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kBillDeleteFailed));
    }
}

// The functions are matched by position and share one signature, so a swapped pair would still
// compile. The table has static lifetime, as the base class keeps only a reference to it.
const BillStateRules kRules{QStringLiteral("Kf_BalanceMateIn"), kCostedGone, audit, unaudit, checkEditable, remove};

} // namespace

CostingReceiptActions::CostingReceiptActions(Connection &conn, SettlementContext ctx)
    : BillStateActions(conn, std::move(ctx), kRules)
{
}

} // namespace ly
