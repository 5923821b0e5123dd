#include "settlement/CostingReceiptActions.h"

#include "core/DocumentFailure.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/Connection.h"

namespace ly {

namespace {

// The window's own entry right, asked before every state change (told and
// logged by the rights service).
bool entryRight(Connection &conn, const QString &operatorCode)
{
    return CheckRight(QStringLiteral("Kf_BalanceMateIn"), operatorCode, RightCheckAndLog, true, true, conn);
}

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
// warehouse, asked under the receipt's row lock (the calendar row and the
// warehouse row share-locked, so that a close waits for the action or the
// action for the close).
BillOutcome guardStoredPeriod(Connection &conn, const RecordSet &head)
{
    return guardStoredStockPeriod(conn, head.toInt(u"kjYear"), head.toInt(u"Period"), head.date(u"BillDate"),
                                  {head.trimmed(u"WhCode")});
}

} // namespace

CostingReceiptActions::CostingReceiptActions(Connection &conn, SettlementContext ctx) : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome CostingReceiptActions::audit(long long id)
{
    if (!entryRight(conn_, ctx_.operatorCode))
        return BillOutcome::silent();
    try {
        Transaction t(conn_);
        if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                         "WHERE InOutMainID = ? AND BillCode = '1212' AND TRIM(KFChecker) = ''"),
                          {ctx_.operatorName, id}) != 1)
            return BillOutcome::told(conn_.query(kHead, {id}).eof() ? kCostedGone : kCostedAlreadyAudited);
        if (BillOutcome o = guardStoredPeriod(conn_, conn_.query(kHead, {id})); !o)
            return o;
        t.commit();
        return BillOutcome::done();
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, kCostedAuditFailed));
    }
}

BillOutcome CostingReceiptActions::unaudit(long long id)
{
    if (!entryRight(conn_, ctx_.operatorCode))
        return BillOutcome::silent();
    try {
        Transaction t(conn_);
        if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                         "WHERE InOutMainID = ? AND BillCode = '1212' AND TRIM(KFChecker) <> '' "
                                         "AND TRIM(ChalkitupMan) = ''"),
                          {id}) != 1) {
            const RecordSet rs = conn_.query(kHead, {id});
            if (rs.eof())
                return BillOutcome::told(kCostedGone);
            return BillOutcome::told(rs.trimmed(u"ChalkitupMan").isEmpty() ? kCostedNotAudited : kCostedPostedNoUnaudit);
        }
        if (BillOutcome o = guardStoredPeriod(conn_, conn_.query(kHead, {id})); !o)
            return o;
        t.commit();
        return BillOutcome::done();
    } catch (const std::exception &e) {
        return BillOutcome::told(documentFailureMessage(e, QStringLiteral("弃审过程中出现错误，请与有关方面联系!")));
    }
}

BillOutcome CostingReceiptActions::checkEditable(long long id)
{
    const RecordSet rs = conn_.query(kHead, {id});
    return rs.eof() ? BillOutcome::done() : guard(rs);
}

BillOutcome CostingReceiptActions::remove(long long id)
{
    if (!entryRight(conn_, ctx_.operatorCode))
        return BillOutcome::silent();
    try {
        Transaction t(conn_);
        const RecordSet rs = conn_.query(kHead + conn_.dialect().forUpdate(), {id});
        if (rs.eof())
            return BillOutcome::told(kCostedGone);
        if (BillOutcome o = guard(rs); !o)
            return o;
        if (BillOutcome o = guardStoredPeriod(conn_, rs); !o)
            return o;
        conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
        conn_.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
        t.commit();
        return BillOutcome::done();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kCostedDeleteFailed));
    }
}

} // namespace ly
