#include "sales/contracts/ContractActions.h"

#include "core/OperatorRange.h"
#include "db/Connection.h"
#include "sales/orders/OrderStateActions.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

namespace {

const StateActionTables kTables{QStringLiteral("XS_ContractMain"), QStringLiteral("ContractMainId"),
                                QStringLiteral("XS_ContractSub"), QStringLiteral("ContractSubId")};

struct ContractState {
    QString checker;
    QString closer;
    StoredSalesPeriod booked;
    bool inCustomerRange = true; // of the operator it was locked for
    bool audited() const { return !checker.isEmpty(); }
    bool closed() const { return !closer.isEmpty(); }
};

// The contract's state under its row lock, with whether its customer is in
// the range of operator `operatorCode`.
std::optional<ContractState> lockContract(Connection &conn, long long id, const QString &operatorCode)
{
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), operatorCode);
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, Closer, ContractDate, %1 AS InRange, ").arg(range.sql) +
                                  kStoredPeriodColumns + QStringLiteral(" FROM XS_ContractMain WHERE ContractMainId = ?") +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return ContractState{rs.trimmed(u"Checker"), rs.trimmed(u"Closer"), StoredSalesPeriod::of(rs, u"ContractDate"),
                         rs.toInt(u"InRange") != 0};
}

// The body runs inside one transaction after the header is locked and its
// state read; it commits only when the body succeeds.
template <class Body>
BillOutcome run(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    return runLockedStateAction(conn, ctx.operatorCode, right, failed, kContractVanishedMessage,
                                [&] { return lockContract(conn, id, ctx.operatorCode); }, body);
}

// The same for the audit and the unaudit, whose period guard refuses a
// closed period: the contract's period is locked before the contract.
template <class Body>
BillOutcome runInPeriod(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                        const QString &failed, Body body)
{
    return runBookedStateAction(
        conn, ctx.operatorCode, right, failed, kContractVanishedMessage,
        salesBooking(QStringLiteral("XS_ContractMain"), QStringLiteral("ContractMainId"), QStringLiteral("ContractDate")),
        id, [&] { return lockContract(conn, id, ctx.operatorCode); }, body);
}

} // namespace

BillOutcome ContractActions::audit(long long id)
{
    return runInPeriod(conn_, ctx_, id, kRightContractCheck, kStateAuditFailed, [&](const ContractState &state) -> BillOutcome {
        if (BillOutcome o = guardStoredSalesPeriod(conn_, state.booked); !o)
            return o;
        if (state.audited())
            return BillOutcome::told(kStateAlreadyAudited);
        // The prices come from what is stored, never from a window's grid.
        RecordSet head = conn_.query(QStringLiteral("SELECT CusCode, exchrate, ConVertFlag FROM XS_ContractMain "
                                                    "WHERE ContractMainId = ?"),
                                     {id});
        const Decimal rate = head.dec(u"exchrate");
        const QString flag = QString::number(head.toInt(u"ConVertFlag"));
        if (rate <= Decimal())
            return BillOutcome::refused(kContractRateMessage);
        if (!auditWithCustomerPrices(conn_, kTables, ctx_, id, head.trimmed(u"CusCode"), rate, flag))
            return BillOutcome::told(kStateAlreadyAudited);
        return BillOutcome::done(QStringLiteral("审核完毕!"));
    });
}

BillOutcome ContractActions::unaudit(long long id)
{
    return runInPeriod(conn_, ctx_, id, kRightContractCheck, kStateUnauditFailed, [&](const ContractState &state) -> BillOutcome {
        if (BillOutcome o = guardStoredSalesPeriod(conn_, state.booked); !o)
            return o;
        // In a statement of its own, under the contract's lock: an order
        // being saved from it either committed before (and is found here) or
        // waits for this lock and then finds the contract unaudited.
        if (conn_.scalar(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE ConTractMainID = ?"), {id})
                .isValid())
            return BillOutcome::told(kContractHasOrderMessage);
        if (!state.audited())
            return BillOutcome::told(kStateNotAudited);
        if (state.closed())
            return BillOutcome::told(kStateClosedNoUnaudit);
        if (conn_.execute(QStringLiteral("UPDATE XS_ContractMain SET Checker = '' "
                                         "WHERE ContractMainId = ? AND COALESCE(Checker, '') <> '' "
                                         "AND COALESCE(Closer, '') = ''"),
                          {id}) == 0)
            return BillOutcome::told(kStateNotAudited);
        return BillOutcome::done(QStringLiteral("弃审完毕!"));
    });
}

BillOutcome ContractActions::close(long long id)
{
    return run(conn_, ctx_, id, kRightContractClose, kStateCloseFailed, [&](const ContractState &state) {
        return closeWithDate(conn_, kTables, ctx_, id, state.audited(), state.closed());
    });
}

BillOutcome ContractActions::reopen(long long id)
{
    return run(conn_, ctx_, id, kRightContractClose, kStateReopenFailed,
               [&](const ContractState &state) { return reopenWithDate(conn_, kTables, id, state.closed()); });
}

} // namespace ly
