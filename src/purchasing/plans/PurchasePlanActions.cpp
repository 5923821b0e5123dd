#include "purchasing/plans/PurchasePlanActions.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "purchasing/PurchaseStateAction.h"
#include "purchasing/PurchaseStoreParts.h"

namespace ly {

namespace {

const QString &kAuditFailed = kPurchaseAuditFailed;
const QString &kUnauditFailed = kPurchaseUnauditFailed;
const QString kIssueFailed = QStringLiteral("下达过程中出现错误，恢复到下达前状态!");
const QString kRecallFailed = QStringLiteral("收回过程中出现错误，恢复到收回前状态!");
const QString &kCloseFailed = kPurchaseCloseFailed;
const QString &kReopenFailed = kPurchaseReopenFailed;

// What a conditional update that moved no row tells: the plan is gone, or
// someone changed its state since the window loaded it.
BillOutcome lostRace(Connection &conn, long long id)
{
    const bool gone = conn.query(QStringLiteral("SELECT 1 FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {id}).eof();
    return BillOutcome::told(gone ? kPlanVanishedMessage : kPlanStateChangedMessage);
}

// The right, then one transaction around the body; the body's success commits.
// The plan's month and then its row are locked first, so an order or notice being saved from it
// (which holds the same lock) has committed or waits, and the plan's month
// is refused when purchasing has closed it.
template <class Body>
BillOutcome run(Connection &conn, const PurchasePlanContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    const auto locked = [&]() -> BillOutcome {
        const DocumentBooking first = lockDocumentBooking(conn, planBooking(), id);
        RecordSet plan = conn.query(QStringLiteral("SELECT KjYear, Period FROM Cg_PurPlanMain WHERE PurPlanMainID = ?") +
                                        conn.dialect().forUpdate(),
                                    {id});
        if (plan.eof())
            return BillOutcome::told(kPlanVanishedMessage);
        requireSameBooking(first, bookingOfRow(plan, planBooking()));
        if (BillOutcome o = guardPlanPeriod(conn, plan.toInt(u"KjYear"), plan.toInt(u"Period")); !o)
            return o;
        return body();
    };
    return runPurchaseStateAction(conn, ctx.operatorCode, right, locked,
                                  [&](const std::exception &e) { return purchaseActionFailure(e, failed); });
}

bool namedBy(Connection &conn, const QString &table, long long id)
{
    // `table` is one of the fixed names below, never data.
    return !conn.query(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE PurPlanMainID = ?"), {id})
                .eof();
}

} // namespace

PurchasePlanActions::PurchasePlanActions(Connection &conn, PurchasePlanContext ctx) : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome PurchasePlanActions::audit(long long id)
{
    return run(conn_, ctx_, id, kRightPlanCheck, kAuditFailed, [&]() -> BillOutcome {
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET Checker = ?, PurPlanStyle = 2 "
                                         "WHERE PurPlanMainID = ? AND Checker = ''"),
                          {ctx_.operatorName, id}) != 1)
            return lostRace(conn_, id);
        return BillOutcome::done();
    });
}

BillOutcome PurchasePlanActions::unaudit(long long id)
{
    return run(conn_, ctx_, id, kRightPlanCheck, kUnauditFailed, [&]() -> BillOutcome {
        const auto state = readPlanState(conn_, id);
        if (!state)
            return BillOutcome::told(kPlanVanishedMessage);
        if (state->type == kPlanTypeMerge || state->type == kPlanTypeSplit || state->splitUniteNum != 0)
            return BillOutcome::told(kPlanGeneratedUnauditMessage);
        // Only an audited plan that was neither issued, closed nor used as a
        // source; an MRP plan goes back to "withdrawn" rather than released.
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET Checker = '', "
                                         "PurPlanStyle = CASE WHEN PurPlanType = ? THEN 1 ELSE PurPlanStyle END "
                                         "WHERE PurPlanMainID = ? AND Checker <> '' AND transmitter = '' "
                                         "AND FinishFlag = 0 AND SplitUniteNum = 0 AND SplitUniteFlag = 0"),
                          {kPlanTypeMrp, id}) != 1)
            return lostRace(conn_, id);
        return BillOutcome::done();
    });
}

BillOutcome PurchasePlanActions::issue(long long id, const QString &buyerCode)
{
    const QString buyer = buyerCode.trimmed();
    if (buyer.isEmpty())
        return BillOutcome::silent();
    return run(conn_, ctx_, id, kRightPlanExec, kIssueFailed, [&]() -> BillOutcome {
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = ? "
                                         "WHERE PurPlanMainID = ? AND Checker <> '' AND transmitter = '' "
                                         "AND FinishFlag = 0 AND SplitUniteFlag = 0"),
                          {ctx_.operatorName, id}) != 1)
            return lostRace(conn_, id);
        conn_.execute(QStringLiteral("UPDATE Cg_PurPlanSub SET Buyer = ? WHERE PurPlanMainID = ?"), {buyer, id});
        return BillOutcome::done();
    });
}

BillOutcome PurchasePlanActions::recall(long long id)
{
    return run(conn_, ctx_, id, kRightPlanExec, kRecallFailed, [&]() -> BillOutcome {
        // Under the plan's lock (taken by run): what the checks below read is
        // what was committed.
        if (namedBy(conn_, QStringLiteral("Cg_OrderFormMain"), id))
            return BillOutcome::told(kPlanUsedByOrderMessage);
        if (namedBy(conn_, QStringLiteral("Cg_PurReciptMain"), id))
            return BillOutcome::told(kPlanUsedByNoticeMessage);
        if (namedBy(conn_, QStringLiteral("Cg_PlanFeedback"), id))
            return BillOutcome::told(kPlanUsedByFeedbackMessage);
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '' "
                                         "WHERE PurPlanMainID = ? AND transmitter <> '' AND FinishFlag = 0"),
                          {id}) != 1)
            return lostRace(conn_, id);
        conn_.execute(QStringLiteral("UPDATE Cg_PurPlanSub SET Buyer = NULL WHERE PurPlanMainID = ?"), {id});
        return BillOutcome::done();
    });
}

BillOutcome PurchasePlanActions::close(long long id)
{
    return run(conn_, ctx_, id, kRightPlanClose, kCloseFailed, [&]() -> BillOutcome {
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET FinishFlag = 1 "
                                         "WHERE PurPlanMainID = ? AND Checker <> '' AND FinishFlag = 0"),
                          {id}) != 1)
            return lostRace(conn_, id);
        return BillOutcome::done();
    });
}

BillOutcome PurchasePlanActions::reopen(long long id)
{
    return run(conn_, ctx_, id, kRightPlanClose, kReopenFailed, [&]() -> BillOutcome {
        if (conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET FinishFlag = 0 "
                                         "WHERE PurPlanMainID = ? AND FinishFlag = 1"),
                          {id}) != 1)
            return lostRace(conn_, id);
        return BillOutcome::done();
    });
}

} // namespace ly
