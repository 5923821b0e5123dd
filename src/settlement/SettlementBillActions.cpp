/*
 * Stamps the audit name on a settlement bill, clears it again, and deletes a bill together with
 * the settlement behind it. The free functions are bound into kRules, which the constructor hands
 * to BillStateActions, so the class itself adds no logic. The writing functions open their own
 * Transaction and commit last; a return before that commit leaves the database as it was. Refusals
 * travel back as BillOutcome texts, and the writing functions turn a std::exception into an
 * outcome too.
 */
#include "settlement/SettlementBillActions.h"

#include "core/DocumentFailure.h"
#include "core/PeriodGuard.h"
#include "db/Connection.h"
#include "settlement/SettlementRecords.h"

namespace ly {

namespace {

// Tests and changes the state in one UPDATE, so when two operators audit the same bill the second
// matches no row and is refused. `audit` picks the direction: true asks for an empty Checker,
// false for a filled one.
BillOutcome stamp(Connection &conn, long long id, const QString &checker, bool audit, const QString &failed)
{
    try {
        Transaction t(conn);
        const QString guard = audit ? QStringLiteral("TRIM(Checker) = ''") : QStringLiteral("TRIM(Checker) <> ''");
        if (conn.execute(QStringLiteral("UPDATE Kf_BalanceMain SET Checker = ? WHERE BalanceMainId = ? AND ") + guard,
                         {checker, id}) != 1) {
            // An update that hit no row has two causes; looking for the bill without the state
            // test tells a deleted bill from one in the wrong state.
            if (!conn.scalar(QStringLiteral("SELECT 1 FROM Kf_BalanceMain WHERE BalanceMainId = ?"), {id}).isValid())
                return BillOutcome::told(kBillGone);
            return BillOutcome::told(audit ? kBillAlreadyAudited : kBillNotAudited);
        }
        t.commit();
        return BillOutcome::done();
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, failed));
    }
}

BillOutcome audit(Connection &conn, SettlementContext &ctx, long long id)
{
    return stamp(conn, id, ctx.operatorName, true, kBillAuditFailed);
}

BillOutcome unaudit(Connection &conn, SettlementContext &, long long id)
{
    return stamp(conn, id, QString(), false, kBillUnauditFailed);
}

// Reads without a lock, so the answer may be outdated soon after; remove repeats the test on the
// locked row. A bill that no longer exists passes here and is left for remove to report.
BillOutcome checkEditable(Connection &conn, SettlementContext &, long long id)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT Checker FROM Kf_BalanceMain WHERE BalanceMainId = ?"), {id});
    if (!rs.eof() && !rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kBillAuditedNoDelete);
    return BillOutcome::done();
}

BillOutcome remove(Connection &conn, SettlementContext &ctx, long long id)
{
    try {
        Transaction t(conn);
        lockSettlementActions(conn);
        // Before the bill and what it settled: the periods of the receipts
        // it gives back and of the costed receipts it takes away, read in one
        // statement, then the costed receipts' warehouses, as a warehouse
        // close takes them before it marks the receipts (PostgreSQL; SQLite's
        // transaction holds the whole file).
        if (conn.dialect().isPostgres()) {
            const RecordSet booked = conn.query(
                QStringLiteral("SELECT DISTINCT kjYear, Period, WhCode, BillCode FROM Gy_InOutMain "
                               "WHERE InOutMainID IN (SELECT InOutMainId FROM Kf_BalanceRelation WHERE BalanceMainId = ?) "
                               "OR (BanlanceId = ? AND BillCode = '1212')"),
                {id, id});
            ReceiptBookings periods;
            QStringList costedHouses;
            for (int i = 0; i < booked.recordCount(); ++i) {
                periods.periods.insert({int(booked.toInt64(i, 0)), int(booked.toInt64(i, 1))});
                // Each row gives its period, but only a '1212' row adds its warehouse: a '1211'
                // receipt of 2024/3 in house 01 and a '1212' one of 2024/4 in house 02 give two
                // periods and house 02 alone.
                if (booked.text(i, 3).trimmed() == u"1212")
                    costedHouses << booked.text(i, 2).trimmed();
            }
            lockSettlementPeriods(conn, ctx, periods, false, costedHouses);
        }
        // The dialect's row lock keeps an audit from slipping in between this check and the
        // deletion.
        const RecordSet bill = conn.query(QStringLiteral("SELECT Checker FROM Kf_BalanceMain WHERE BalanceMainId = ?") +
                                               conn.dialect().forUpdate(),
                                           {id});
        if (bill.eof())
            return BillOutcome::told(kBillGone).as(BillOutcome::Refusal::Gone);
        if (!bill.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kBillAuditedNoDelete);
        // Relation rows with InvoiceMainID 0 name no invoice and are left out; a single invoice
        // with ApbookFlag 1 blocks the whole bill.
        if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain i WHERE i.ApbookFlag = 1 AND i.InvoiceMainID IN "
                                        "(SELECT r.InvoiceMainID FROM Kf_BalanceRelation r WHERE r.BalanceMainId = ? "
                                        "AND r.InvoiceMainID <> 0)"),
                         {id})
                .toLongLong() != 0)
            return BillOutcome::told(kBillInvoicePosted);
        if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BanlanceId = ? AND BillCode = '1212' "
                                        "AND (TRIM(KFChecker) <> '' OR TRIM(ChalkitupMan) <> '')"),
                         {id})
                .toLongLong() != 0)
            return BillOutcome::told(kBillCostedAudited);
        // The costed receipts the deletion takes away belong to their stock
        // periods: a closed one keeps them (and with them the bill).
        const RecordSet costed = conn.query(QStringLiteral("SELECT DISTINCT kjYear, Period, WhCode FROM Gy_InOutMain "
                                                            "WHERE BanlanceId = ? AND BillCode = '1212' "
                                                            "ORDER BY kjYear, Period, WhCode"),
                                             {id});
        // The first period that refuses ends the deletion, and the ORDER BY makes that the
        // earliest one.
        for (int i = 0; i < costed.recordCount(); ++i)
            if (BillOutcome o = guardStockPeriod(conn, int(costed.toInt64(i, 0)), int(costed.toInt64(i, 1)),
                                                 {costed.text(i, 2).trimmed()});
                !o)
                return o;
        const RecordSet answer = conn.callProc(QStringLiteral("Kf_Sp_BalanceDelete"), {id});
        if (answer.eof())
            return BillOutcome::told(kBillDeleteProcFailed);
        // Returning here skips the commit, so whatever the procedure changed is rolled back. The
        // text is shared with the costed receipt guard above.
        if (RecordSet::variantInt64(answer.at(0, 0)) == 0)
            return BillOutcome::told(kBillCostedAudited);
        t.commit();
        return BillOutcome::done();
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kBillDeleteFailed);
    }
}

// The four functions have the same signature, so a changed order would still compile and run the
// wrong action.
const BillStateRules kRules{QStringLiteral("Kf_BanlanceList"), kBillGone, audit, unaudit, checkEditable, remove};

} // namespace

SettlementBillActions::SettlementBillActions(Connection &conn, SettlementContext ctx)
    : BillStateActions(conn, std::move(ctx), kRules)
{
}

} // namespace ly
