/*
 * Moves a sales order between its states: audited and not, closed and open. Each action goes
 * through run, which checks the right, locks the order and hands the state it read to the action's
 * body. The body refuses on that state first and then writes with an UPDATE whose WHERE repeats
 * the condition, so a changed row count of zero is a refusal too. Auditing also carries the
 * order's prices to the customer and marks the quotation it came from, in the same transaction as
 * the state change.
 */
#include "sales/SalesOrderActions.h"

#include "core/Rights.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/OrderStateActions.h"
#include "sales/PriceList.h"
#include "sales/SalesOrderStore.h"
#include "sales/SalesOrderTotals.h"


namespace ly {

namespace {

const QString kNoReply = QStringLiteral("该单据采购没有回复,不能审核!");
const QString kDelivered = QStringLiteral("该订单已产生发货单,不允许弃审!");
const QString kInvoiced = QStringLiteral("该订单已开票,不允许弃审!");

// Runs a state action: the right, then one transaction that reads the
// order's state under its row lock (an order deleted meanwhile is refused)
// and commits only when the body, given that state, succeeds.
template <class Body>
BillOutcome run(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    // The lock callback yields no state when the order's row is gone, which is what the vanished
    // message is for. The body runs while the row is locked, so the state it is given stays
    // current until the transaction ends.
    return runLockedStateAction(
        conn, ctx.operatorCode, right, failed, kOrderVanishedMessage, [&] { return lockSalesOrder(conn, id); }, body);
}

} // namespace

SalesOrderActions::SalesOrderActions(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome SalesOrderActions::audit(long long id)
{
    return run(conn_, ctx_, id, kRightOrderCheck, kStateAuditFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (state.audited())
            return BillOutcome::told(kStateAlreadyAudited);

        // The sort order matters twice: it decides which line is the first, whose Cgdj is tested,
        // and which is the last of a material, whose price is kept. If a material stands on two
        // lines, the second one's price goes to the customer.
        RecordSet lines = conn_.query(QStringLiteral("SELECT WareCode, Quantity, TaxUnitPrice, Cgdj "
                                                     "FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                                     "ORDER BY OrderBillSubId"),
                                      {id});
        // The buyer's reply is read from the first line the order stores.
        if (lines.recordCount() > 0) {
            lines.moveFirst();
            // Later lines are not looked at, and an order without lines skips this test.
            if (lines.dec(u"Cgdj").isZero())
                return BillOutcome::told(kNoReply);
        }
        RecordSet head = conn_.query(QStringLiteral("SELECT CusCode, exchrate, ConVertFlag, QuotationCode "
                                                    "FROM XS_OrderBillMain WHERE OrderBillMainId = ?"),
                                     {id});
        const Decimal rate = head.dec(u"exchrate");
        const QString flag = QString::number(head.toInt(u"ConVertFlag"));
        // The rate is needed to convert the line prices below, so an order with lines cannot be
        // audited at zero. One without lines has no price to convert and passes.
        if (lines.recordCount() > 0 && rate.isZero())
            return BillOutcome::refused(kZeroRateMessage);

        // All refusals come before this first write. COALESCE makes a NULL Checker count as
        // unaudited just like an empty one, and the prices and the quotation are touched only once
        // this statement has changed the row.
        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = ?, Xs_ck = 0, Cg_ck = 0 "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Checker, '') = ''"),
                          {ctx_.operatorName, id}) == 0)
            return BillOutcome::told(kStateAlreadyAudited);

        // One price per customer and material: the last line of a material
        // gives it, replacing the customer's row of that material.
        const QString customer = head.trimmed(u"CusCode");
        if (!customer.isEmpty())
            replaceCustomerPrices(conn_, customer, lastPricePerMaterial(lines, rate, flag, ctx_.priceDecimals),
                                  ctx_.businessDate);

        const QString quotation = head.trimmed(u"QuotationCode");
        // Lines are matched by material, not by position: for a quotation of A, B and C and an
        // order of A and C, the lines of A and C are marked and B is left alone. unaudit takes
        // back neither this mark nor the customer's prices.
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
    // Deliveries and invoices are tested before the state itself, so an order that has them is
    // told about those even when it is not audited.
    return run(conn_, ctx_, id, kRightOrderCheck, kStateUnauditFailed, [&](const SalesOrderState &state) -> BillOutcome {
        RecordSet sums = conn_.query(QStringLiteral("SELECT SUM(ConsignQuantity) AS Consigned, "
                                                    "SUM(InvoiceQuantity) AS Invoiced "
                                                    "FROM XS_OrderBillSub WHERE OrderBillMainId = ?"),
                                     {id});
        // A delivery or return that names the order, or an invoice of one of
        // them, keeps it audited: a full return brings the sums back to zero.
        if (sums.dec(u"Consigned") > Decimal() ||
            conn_.scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE OrderBillMainID = ?"),
                         {id})
                .isValid())
            return BillOutcome::told(kDelivered);
        if (sums.dec(u"Invoiced") > Decimal() ||
            conn_.scalar(QStringLiteral("SELECT ic.InvoiceBillMainID FROM Xs_Invoice_Consign ic "
                                        "JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = ic.ConsignBillMainID "
                                        "WHERE m.OrderBillMainID = ?"),
                         {id})
                .isValid())
            return BillOutcome::told(kInvoiced);
        if (!state.audited())
            return BillOutcome::told(kStateNotAudited);
        if (state.closed())
            return BillOutcome::told(kStateClosedNoUnaudit);
        // The sums are tested again in the statement, with COALESCE turning the NULL of an order
        // without lines into 0. This does not replace the document lookup above: 5 delivered and 5
        // returned sum to 0 and would pass here, while the delivery document still exists.
        const long long n = conn_.execute(
            QStringLiteral("UPDATE XS_OrderBillMain SET Checker = '' WHERE OrderBillMainId = ? "
                           "AND COALESCE(Checker, '') <> '' AND COALESCE(Closer, '') = '' "
                           "AND COALESCE((SELECT SUM(ConsignQuantity) FROM XS_OrderBillSub s "
                           "WHERE s.OrderBillMainId = XS_OrderBillMain.OrderBillMainId), 0) <= 0 "
                           "AND COALESCE((SELECT SUM(InvoiceQuantity) FROM XS_OrderBillSub s "
                           "WHERE s.OrderBillMainId = XS_OrderBillMain.OrderBillMainId), 0) <= 0"),
            {id});
        // Whichever condition kept the row from changing, the user is told that the order is not
        // audited.
        if (n == 0)
            return BillOutcome::told(kStateNotAudited);
        return BillOutcome::done(QStringLiteral("弃审完毕!"));
    });
}

BillOutcome SalesOrderActions::close(long long id)
{
    // Closing requires an audited order and unaudit refuses a closed one, so within these actions
    // a closed order stays audited until it is reopened.
    return run(conn_, ctx_, id, kRightOrderClose, kStateCloseFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (!state.audited())
            return BillOutcome::told(kStateCloseUnaudited);
        if (state.closed())
            return BillOutcome::told(kStateAlreadyClosed);
        // Closer is what marks the order closed; CloseDate goes with it, and reopen clears both
        // together.
        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Closer = ?, CloseDate = ? "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Checker, '') <> '' "
                                         "AND COALESCE(Closer, '') = ''"),
                          {ctx_.operatorName, ctx_.businessDate, id}) == 0)
            return BillOutcome::told(kStateAlreadyClosed);
        return BillOutcome::done(QStringLiteral("关闭完毕!"));
    });
}

BillOutcome SalesOrderActions::reopen(long long id)
{
    // The audit is not tested here, since close has already required it.
    return run(conn_, ctx_, id, kRightOrderClose, kStateReopenFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (!state.closed())
            return BillOutcome::told(kStateAlreadyOpen);
        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Closer = '', CloseDate = NULL "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Closer, '') <> ''"),
                          {id}) == 0)
            return BillOutcome::told(kStateAlreadyOpen);
        return BillOutcome::done(QStringLiteral("打开完毕!"));
    });
}

} // namespace ly
