/*
 * Audits, unaudits, closes and reopens quotations, and decides whether a sales order may be made
 * from one. The four actions hand a body to run or runInPeriod, which read the header under its
 * lock and pass its state in; the body judges that state and answers with a BillOutcome. A state
 * read before the lock serves only to spare the operator a useless question, as in close. The
 * functions for orders open no transaction of their own and insist on the caller's, so that the
 * quotation stays locked until the order is saved.
 */
#include "sales/quotations/QuotationActions.h"

#include "core/DocumentFailure.h"
#include "core/OperatorRange.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "sales/orders/OrderStateActions.h"
#include "sales/orders/SalesOrder.h"
#include "sales/SalesPeriodGuard.h"

#include <stdexcept>

namespace ly {

namespace {

const StateActionTables kTables{QStringLiteral("XS_QuotationMain"), QStringLiteral("QuotationMainId"),
                                QStringLiteral("XS_QuotationSub"), QStringLiteral("QuotationSubId")};

const QString kHasOrder = QStringLiteral("该报价单已产生订单,不允许弃审!");
const QString kHasContract = QStringLiteral("该报价单已产生合同,不允许弃审!");

// The header values the actions judge by, as a single read found them. Audited and closed are
// separate marks: a closed quotation normally still has its checker.
struct QuotationState {
    QString checker;
    QString closer;
    QString customer; // trimmed
    Decimal rate;
    QString convertFlag;
    StoredSalesPeriod booked;
    bool inCustomerRange = true; // of the operator it was read for
    // The checker and closer are read trimmed, so a column holding only blanks counts as not
    // audited or not closed.
    bool audited() const { return !checker.isEmpty(); }
    bool closed() const { return !closer.isEmpty(); }
};

// The quotation's state, under its row lock when `lock`; with `rangeOf`
// (an operator's code), whether its customer is in his range.
std::optional<QuotationState> readState(Connection &conn, long long id, bool lock,
                                        const std::optional<QString> &rangeOf = std::nullopt)
{
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), rangeOf);
    // The customer range is a selected column and not part of the WHERE, so a quotation outside
    // the operator's range is still found and can be told apart from a deleted one. Its
    // placeholders stand before the one for the id, hence range.args come first in the argument
    // list.
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, Closer, CusCode, exchrate, ConVertFlag, QuotationDate, "
                                             "%1 AS InRange, ")
                                      .arg(range.sql) +
                                  kStoredPeriodColumns + QStringLiteral(" FROM XS_QuotationMain WHERE QuotationMainId = ?") +
                                  (lock ? conn.dialect().forUpdate() : QString()),
                              range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    // The values are matched to the fields of QuotationState by position, so a field added or
    // moved there must be added or moved here too.
    return QuotationState{rs.trimmed(u"Checker"),
                          rs.trimmed(u"Closer"),
                          rs.trimmed(u"CusCode"),
                          rs.dec(u"exchrate"),
                          QString::number(rs.toInt(u"ConVertFlag")),
                          StoredSalesPeriod::of(rs, u"QuotationDate"),
                          rs.toInt(u"InRange") != 0};
}

// The body runs inside one transaction after the header is locked and its
// state read; it commits only when the body succeeds.
template <class Body>
BillOutcome run(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    return runLockedStateAction(
        conn, ctx.operatorCode, right, failed, kQuotationVanishedMessage,
        [&] { return readState(conn, id, true, ctx.answerRange()); }, body);
}

// The same for the audit and the unaudit, whose period guard refuses a
// closed period: the quotation's period is locked before the quotation.
template <class Body>
BillOutcome runInPeriod(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                        const QString &failed, Body body)
{
    return runBookedStateAction(
        conn, ctx.operatorCode, right, failed, kQuotationVanishedMessage,
        salesBooking(QStringLiteral("XS_QuotationMain"), QStringLiteral("QuotationMainId"), QStringLiteral("QuotationDate")),
        id, [&] { return readState(conn, id, true, ctx.answerRange()); }, body);
}

} // namespace

BillOutcome QuotationActions::audit(long long id)
{
    return runInPeriod(conn_, ctx_, id, kRightQuotationCheck, kStateAuditFailed, [&](const QuotationState &state) -> BillOutcome {
        // A closed period is answered before anything else about the quotation, even when it is
        // audited already.
        if (BillOutcome o = guardStoredSalesPeriod(conn_, state.booked); !o)
            return o;
        if (state.audited())
            return BillOutcome::told(kStateAlreadyAudited);
        // The customer, rate and flag come with the state, read under the lock.
        const Decimal &rate = state.rate;
        const QString &flag = state.convertFlag;
        // A rate of exactly zero is refused as well as a negative one, before any customer price
        // is worked out with it.
        if (rate <= Decimal())
            return BillOutcome::refused(kQuotationRateMessage);
        // A false answer here gets the same message as the audited test above.
        if (!auditWithCustomerPrices(conn_, kTables, ctx_, id, state.customer, rate, flag))
            return BillOutcome::told(kStateAlreadyAudited);
        return BillOutcome::done(QStringLiteral("审核完毕!"));
    });
}

BillOutcome QuotationActions::unaudit(long long id)
{
    return runInPeriod(conn_, ctx_, id, kRightQuotationCheck, kStateUnauditFailed, [&](const QuotationState &state) -> BillOutcome {
        // After the period guard, one UPDATE both tests and clears the checker, and a row count
        // above zero means it is done. Its COALESCE calls make a NULL checker or closer count as
        // empty. When nothing was updated, the reads that follow only find out which message to
        // give.
        if (BillOutcome o = guardStoredSalesPeriod(conn_, state.booked); !o)
            return o;
        // Under the quotation's lock: an order being saved from it either
        // committed before (and is found here) or waits and finds it
        // unaudited. The usual case is one conditional update.
        if (state.audited() && !state.closed() &&
            conn_.execute(QStringLiteral("UPDATE XS_QuotationMain SET Checker = '' "
                                         "WHERE QuotationMainId = ? AND COALESCE(Checker, '') <> '' "
                                         "AND COALESCE(Closer, '') = '' "
                                         "AND NOT EXISTS (SELECT 1 FROM XS_OrderBillMain o "
                                         "WHERE o.QuotationMainID = XS_QuotationMain.QuotationMainId) "
                                         "AND NOT EXISTS (SELECT 1 FROM XS_ContractMain c "
                                         "WHERE c.QuotationMainID = XS_QuotationMain.QuotationMainId)"),
                          {id}) > 0)
            return BillOutcome::done(QStringLiteral("弃审完毕!"));
        // Refused: which reason, in the order the operator is told them.
        if (conn_.scalar(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE QuotationMainID = ?"), {id})
                .isValid())
            return BillOutcome::told(kHasOrder);
        // Reached only when no order names the quotation, so one that has both an order and a
        // contract is told about the order.
        if (conn_.scalar(QStringLiteral("SELECT ContractMainId FROM XS_ContractMain WHERE QuotationMainID = ?"), {id})
                .isValid())
            return BillOutcome::told(kHasContract);
        if (state.audited() && state.closed())
            return BillOutcome::told(kStateClosedNoUnaudit);
        // An unaudited quotation without order or contract ends here, whether or not it is closed.
        return BillOutcome::told(kStateNotAudited);
    });
}

// Works in three steps: a first check without a lock, the question for the cause, then the same
// check again under the lock followed by the update. If another operator closes the quotation
// while the dialog is open, the second check answers that it is closed already.
BillOutcome QuotationActions::close(long long id, const std::function<QString()> &askCause)
{
    if (!CheckRight(kRightQuotationClose, ctx_.operatorCode, RightCheckAndLog, true, true, conn_))
        return BillOutcome::silent();
    // The operator is asked only about a quotation that can be closed; no
    // lock is held while the dialog is open, so the state is checked again.
    const auto refusal = [](const std::optional<QuotationState> &state) -> std::optional<BillOutcome> {
        // The range is tested before the audit and close marks, so an operator outside it is told
        // about the range and not about the quotation's state. An empty optional means the
        // quotation can be closed.
        if (!state)
            return BillOutcome::told(kQuotationVanishedMessage);
        if (!state->inCustomerRange)
            return BillOutcome::refused(kCustomerOutOfRangeMessage);
        if (!state->audited())
            return BillOutcome::told(kStateCloseUnaudited);
        if (state->closed())
            return BillOutcome::told(kStateAlreadyClosed);
        return std::nullopt;
    };
    // This read runs outside run(), so a database error is turned into the close action's failure
    // message here.
    try {
        if (const auto r = refusal(readState(conn_, id, false, ctx_.answerRange())))
            return *r;
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kStateCloseFailed));
    }
    // A missing askCause and a cause of blanks both count as no answer: the action ends silently
    // and nothing is written.
    const QString cause = askCause ? askCause().trimmed() : QString();
    if (cause.isEmpty())
        return BillOutcome::silent();
    // The cause must be one of the listed texts exactly. Any other is a mistake of the calling
    // code, so it throws instead of giving the operator a message.
    if (!kQuotationCloseCauses.contains(cause))
        throw std::invalid_argument("close cause not offered by the close dialog");
    // The right was already checked at the start, so an empty right name is passed.
    return run(conn_, ctx_, id, QString(), kStateCloseFailed, [&](const QuotationState &state) -> BillOutcome {
        if (const auto r = refusal(state))
            return *r;
        conn_.execute(QStringLiteral("UPDATE XS_QuotationMain SET Closer = ?, CloseCause = ? "
                                     "WHERE QuotationMainId = ?"),
                      {ctx_.operatorName, cause, id});
        // The lines are marked in the same transaction as the header, so a failure here leaves the
        // header open too.
        conn_.execute(QStringLiteral("UPDATE XS_QuotationSub SET guanbi = 1 WHERE QuotationMainId = ?"), {id});
        return BillOutcome::done(QStringLiteral("关闭完毕!"));
    });
}

// Needs the same right as closing. The checker is not touched, so a quotation that was audited
// when it was closed comes back audited.
BillOutcome QuotationActions::reopen(long long id)
{
    return run(conn_, ctx_, id, kRightQuotationClose, kStateReopenFailed, [&](const QuotationState &state) -> BillOutcome {
        if (!state.closed())
            return BillOutcome::told(kStateAlreadyOpen);
        conn_.execute(QStringLiteral("UPDATE XS_QuotationMain SET Closer = '', CloseCause = '' "
                                     "WHERE QuotationMainId = ?"),
                      {id});
        return BillOutcome::done(QStringLiteral("打开完毕!"));
    });
}

BillOutcome lockQuotationForOrder(Connection &conn, long long quotationId, long long orderId)
{
    // Outside a transaction the row lock would not last beyond the statement that took it, and the
    // quotation could change before the order is stored.
    if (!conn.inTransaction())
        throw std::logic_error("lockQuotationForOrder: runs inside the caller's transaction");
    // An order that already names this quotation may be saved again even if the quotation was
    // closed since. If stored order 12 names quotation 7, saving it with 7 passes, but switching
    // it to 8 requires 8 to be open. An orderId of 0 has no stored row, so it is never counted as
    // already named.
    const bool alreadyNamed =
        orderId != 0 &&
        conn.scalar(QStringLiteral("SELECT QuotationMainID FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {orderId})
                .toLongLong() == quotationId;
    return judgeQuotationForOrder(lockQuotationStateForOrder(conn, quotationId), alreadyNamed);
}

QuotationForOrder lockQuotationStateForOrder(Connection &conn, long long quotationId)
{
    if (!conn.inTransaction())
        throw std::logic_error("lockQuotationStateForOrder: runs inside the caller's transaction");
    const std::optional<QuotationState> state = readState(conn, quotationId, true);
    if (!state)
        return {};
    // Open means audited and not closed, so an unaudited quotation counts as not open here even
    // when nobody has closed it.
    return QuotationForOrder{true, state->audited() && !state->closed()};
}

// Decides from its two arguments alone, without the database, so a caller that already holds the
// locked state can use it directly. A quotation that was not found is refused even when the order
// already names it.
BillOutcome judgeQuotationForOrder(const QuotationForOrder &quotation, bool alreadyNamed)
{
    if (!quotation.found)
        return BillOutcome::refused(QStringLiteral("此报价单号不存在!"), IconInformation);
    if (!alreadyNamed && !quotation.open)
        return BillOutcome::refused(QStringLiteral("此报价单已经被关闭或未被审核!"), IconInformation);
    return BillOutcome::done();
}

} // namespace ly
