#include "sales/orders/SalesOrderActions.h"

#include "core/Rights.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/orders/OrderStateActions.h"
#include "sales/settings/PriceList.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderTotals.h"


namespace ly {

namespace {

const StateActionTables kTables{QStringLiteral("XS_OrderBillMain"), QStringLiteral("OrderBillMainId"),
                                QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillSubId")};

const QString kNoReply = QStringLiteral("该单据采购没有回复,不能审核!");
const QString kDelivered = QStringLiteral("该订单已产生发货单,不允许弃审!");
const QString kInvoiced = QStringLiteral("该订单已开票,不允许弃审!");

// Runs a state action: the right, then one transaction that reads the
// order's state under its row lock (an order deleted meanwhile is refused,
// and one whose customer is outside the operator's range) and commits only
// when the body, given that state, succeeds.
template <class Body>
BillOutcome run(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    return runLockedStateAction(
        conn, ctx.operatorCode, right, failed, kOrderVanishedMessage,
        [&] { return lockSalesOrder(conn, id, ctx.answerRange()); }, body);
}

// The same for the audit and the unaudit, whose period guard refuses a
// closed period: the order's period is locked before the order.
template <class Body>
BillOutcome runInPeriod(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                        const QString &failed, Body body)
{
    return runBookedStateAction(conn, ctx.operatorCode, right, failed, kOrderVanishedMessage,
                                salesBooking(kTables.header, kTables.idColumn, QStringLiteral("OrderDate")), id,
                                [&] { return lockSalesOrder(conn, id, ctx.answerRange()); }, body);
}

} // namespace

BillOutcome SalesOrderActions::audit(long long id)
{
    return runInPeriod(conn_, ctx_, id, kRightOrderCheck, kStateAuditFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (BillOutcome o = guardStoredSalesPeriod(conn_, state.booked); !o)
            return o;
        if (state.audited())
            return BillOutcome::told(kStateAlreadyAudited);

        // The customer, rate and quotation came with the header's lock; of
        // the lines, whether there are any, how many materials they price
        // and the buyer's reply, read from the first line the order stores.
        const RecordSet lines = conn_.query(QStringLiteral("SELECT COUNT(*) AS Lines, COUNT(DISTINCT WareCode) AS Materials, "
                                                           "(SELECT f.Cgdj FROM XS_OrderBillSub f WHERE f.OrderBillMainId = ? "
                                                           "ORDER BY f.OrderBillSubId LIMIT 1) AS Cgdj "
                                                           "FROM XS_OrderBillSub WHERE OrderBillMainId = ?"),
                                            {id, id});
        const bool hasLines = lines.toInt64(u"Lines") > 0;
        if (hasLines && lines.dec(u"Cgdj").isZero())
            return BillOutcome::told(kNoReply);
        const Decimal rate = state.rate;
        const QString flag = state.convertFlag;
        const QString customer = state.customer;
        const QString quotation = state.quotation;
        if (hasLines && rate.isZero())
            return BillOutcome::refused(kZeroRateMessage);

        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = ?, Xs_ck = 0, Cg_ck = 0 "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Checker, '') = ''"),
                          {ctx_.operatorName, id}) == 0)
            return BillOutcome::told(kStateAlreadyAudited);

        // One price per customer and material: the last line of a material
        // gives it, replacing the customer's row of that material, written
        // from the stored lines by one statement.
        if (!customer.isEmpty() && hasLines)
            replaceCustomerPricesFromLines(conn_, customer, {kTables.lines, kTables.idColumn, kTables.lineIdColumn, id},
                                           int(lines.toInt64(u"Materials")), rate, flag, ctx_.priceDecimals,
                                           ctx_.businessDate);

        if (!quotation.isEmpty())
            conn_.execute(QStringLiteral("UPDATE XS_QuotationSub SET youdingdan = 1 "
                                         "WHERE QuotationMainId IN (SELECT QuotationMainId FROM XS_QuotationMain "
                                         "WHERE QuotationCode = ?) "
                                         "AND WareCode IN (SELECT WareCode FROM XS_OrderBillSub "
                                         "WHERE OrderBillMainId = ?)"),
                          {quotation, id});
        return BillOutcome::done(QStringLiteral("审核完毕!"));
    });
}

BillOutcome SalesOrderActions::unaudit(long long id)
{
    return runInPeriod(conn_, ctx_, id, kRightOrderCheck, kStateUnauditFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (BillOutcome o = guardStoredSalesPeriod(conn_, state.booked); !o)
            return o;
        // The usual case is one conditional update under the header lock
        // already held: audited, open, nothing delivered or invoiced, and no
        // delivery or return (nor an invoice of one) naming the order, for a
        // full return brings the sums back to zero. Both sums come from one
        // pass over the lines.
        const auto something = [this](const char *column) {
            const Dialect &d = conn_.dialect();
            return d.compare(QStringLiteral("COALESCE(%1, 0)")
                                 .arg(d.sum(QStringLiteral("s.") + QLatin1String(column), Dialect::kQuantityScale)),
                             u">", QStringLiteral("0"), Dialect::kQuantityScale);
        };
        if (state.audited() && !state.closed() &&
            conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = '' WHERE OrderBillMainId = ? "
                                         "AND COALESCE(Checker, '') <> '' AND COALESCE(Closer, '') = '' "
                                         "AND (SELECT CASE WHEN %1 OR %2 THEN 1 ELSE 0 END FROM XS_OrderBillSub s "
                                         "WHERE s.OrderBillMainId = XS_OrderBillMain.OrderBillMainId) = 0 "
                                         "AND NOT EXISTS (SELECT 1 FROM Xs_ConsignBillMain c "
                                         "WHERE c.OrderBillMainID = XS_OrderBillMain.OrderBillMainId)")
                              .arg(something("ConsignQuantity"), something("InvoiceQuantity")),
                          {id}) > 0)
            return BillOutcome::done(QStringLiteral("弃审完毕!"));

        // Refused: which reason, in the order the operator is told them.
        RecordSet sums = conn_.query(QStringLiteral("SELECT %1 AS Consigned, %2 AS Invoiced "
                                                    "FROM XS_OrderBillSub WHERE OrderBillMainId = ?")
                                         .arg(conn_.dialect().sum(QStringLiteral("ConsignQuantity"), Dialect::kQuantityScale),
                                              conn_.dialect().sum(QStringLiteral("InvoiceQuantity"), Dialect::kQuantityScale)),
                                     {id});
        if (sums.dec(u"Consigned").rounded(Dialect::kQuantityScale) > Decimal() ||
            conn_.scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE OrderBillMainID = ?"),
                         {id})
                .isValid())
            return BillOutcome::told(kDelivered);
        if (sums.dec(u"Invoiced").rounded(Dialect::kQuantityScale) > Decimal())
            return BillOutcome::told(kInvoiced);
        if (state.audited() && state.closed())
            return BillOutcome::told(kStateClosedNoUnaudit);
        return BillOutcome::told(kStateNotAudited);
    });
}

BillOutcome SalesOrderActions::close(long long id)
{
    return run(conn_, ctx_, id, kRightOrderClose, kStateCloseFailed, [&](const SalesOrderState &state) {
        return closeWithDate(conn_, kTables, ctx_, id, state.audited(), state.closed());
    });
}

BillOutcome SalesOrderActions::reopen(long long id)
{
    return run(conn_, ctx_, id, kRightOrderClose, kStateReopenFailed,
               [&](const SalesOrderState &state) { return reopenWithDate(conn_, kTables, id, state.closed()); });
}

} // namespace ly
