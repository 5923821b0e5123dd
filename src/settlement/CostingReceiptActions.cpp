#include "settlement/CostingReceiptActions.h"

#include "core/DocumentFailure.h"
#include "core/PeriodGuard.h"
#include "db/Connection.h"
#include "warehouse/posting/WarehouseDocumentState.h"

namespace ly {

namespace {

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

const QString kHead = QStringLiteral("SELECT KFChecker, ChalkitupMan, BanlanceId, InvoiceID, kjYear, Period, BillDate, WhCode "
                                     "FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1212'");

// The stored receipt's stock period, still open for stock and for its
// warehouse, guarded before the receipt's row is locked (the calendar row
// and the warehouse row share-locked, so that a close waits for the action
// or the action for the close); the verdict is told once the receipt's own
// state has been.
GuardedBooking guardStoredPeriod(Connection &conn, long long id)
{
    return guardStoredStockBooking(conn, kWarehouseDatedBooking, id);
}

// The receipt as locked (`head`, of kHead's columns) shows the booking
// guarded; the verdict.
BillOutcome lockedVerdict(const GuardedBooking &booked, const RecordSet &head)
{
    requireSameBooking(booked.booking, bookingOfRow(head, kWarehouseDatedBooking));
    return booked.verdict;
}

BillOutcome audit(Connection &conn, SettlementContext &ctx, long long id)
{
    try {
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const GuardedBooking booked = guardStoredPeriod(conn, id);
            if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                             "WHERE InOutMainID = ? AND BillCode = '1212' AND TRIM(KFChecker) = ''"),
                              {ctx.operatorName, id}) != 1)
                return BillOutcome::told(conn.query(kHead, {id}).eof() ? kCostedGone : kBillAlreadyAudited);
            if (BillOutcome o = lockedVerdict(booked, conn.query(kHead, {id})); !o)
                return o;
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, kBillAuditFailed));
    }
}

BillOutcome unaudit(Connection &conn, SettlementContext &, long long id)
{
    try {
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const GuardedBooking booked = guardStoredPeriod(conn, id);
            if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                             "WHERE InOutMainID = ? AND BillCode = '1212' AND TRIM(KFChecker) <> '' "
                                             "AND TRIM(ChalkitupMan) = ''"),
                              {id}) != 1) {
                const RecordSet rs = conn.query(kHead, {id});
                if (rs.eof())
                    return BillOutcome::told(kCostedGone);
                return BillOutcome::told(rs.trimmed(u"ChalkitupMan").isEmpty() ? kBillNotAudited : kCostedPostedNoUnaudit);
            }
            if (BillOutcome o = lockedVerdict(booked, conn.query(kHead, {id})); !o)
                return o;
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, kBillUnauditFailed));
    }
}

BillOutcome checkEditable(Connection &conn, long long id)
{
    const RecordSet rs = conn.query(kHead, {id});
    return rs.eof() ? BillOutcome::done() : guard(rs);
}

BillOutcome remove(Connection &conn, SettlementContext &, long long id)
{
    try {
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const GuardedBooking booked = guardStoredPeriod(conn, id);
            const RecordSet rs = conn.query(kHead + conn.dialect().forUpdate(), {id});
            if (rs.eof())
                return BillOutcome::told(kCostedGone);
            requireSameBooking(booked.booking, bookingOfRow(rs, kWarehouseDatedBooking));
            if (BillOutcome o = guard(rs); !o)
                return o;
            if (!booked.verdict)
                return booked.verdict;
            conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
            conn.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kBillDeleteFailed));
    }
}

const BillStateRules kRules{QStringLiteral("Kf_BalanceMateIn"), kCostedGone, audit, unaudit, checkEditable, remove};

} // namespace

CostingReceiptActions::CostingReceiptActions(Connection &conn, SettlementContext ctx)
    : BillStateActions(conn, std::move(ctx), kRules)
{
}

} // namespace ly
