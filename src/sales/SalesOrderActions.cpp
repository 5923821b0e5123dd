#include "sales/SalesOrderActions.h"

#include "core/Rights.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/PriceList.h"
#include "sales/SalesOrderStore.h"
#include "sales/SalesOrderTotals.h"

#include <map>

namespace ly {

namespace {

const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");
const QString kCloseFailed = QStringLiteral("关闭时出错，数据被恢复!");
const QString kReopenFailed = QStringLiteral("打开时出错，数据被恢复!");
const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNoReply = QStringLiteral("该单据采购没有回复,不能审核!");
const QString kDelivered = QStringLiteral("该订单已产生发货单,不允许弃审!");
const QString kInvoiced = QStringLiteral("该订单已开票,不允许弃审!");
const QString kNotAudited = QStringLiteral("该单据已弃审,不能再弃审!");
const QString kClosedNoUnaudit = QStringLiteral("该单据已关闭,不能再弃审!");
const QString kCloseUnaudited = QStringLiteral("该单据没有审核,不能关闭!");
const QString kAlreadyClosed = QStringLiteral("该单据已关闭,不能再关闭!");
const QString kAlreadyOpen = QStringLiteral("该单据已打开,不能再打开!");

// Runs a state action: the right, then one transaction that reads the
// order's state under its row lock (an order deleted meanwhile is refused)
// and commits only when the body, given that state, succeeds.
template <class Body>
BillOutcome run(Connection &conn, const SalesOrderContext &ctx, long long id, const QString &right,
                const QString &failed, Body body)
{
    if (!CheckRight(right, ctx.operatorCode, RightCheckAndLog, true, true, conn))
        return BillOutcome::silent();
    try {
        Transaction t(conn);
        const std::optional<SalesOrderState> state = lockSalesOrder(conn, id);
        if (!state)
            return BillOutcome::told(kOrderVanishedMessage);
        BillOutcome o = body(*state);
        if (o)
            t.commit();
        return o;
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, failed));
    }
}

} // namespace

SalesOrderActions::SalesOrderActions(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome SalesOrderActions::audit(long long id)
{
    return run(conn_, ctx_, id, kRightOrderCheck, kAuditFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (state.audited())
            return BillOutcome::told(kAlreadyAudited);

        RecordSet lines = conn_.query(QStringLiteral("SELECT WareCode, Quantity, TaxUnitPrice, Cgdj "
                                                     "FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                                     "ORDER BY OrderBillSubId"),
                                      {id});
        // The buyer's reply is read from the first line the order stores.
        if (lines.recordCount() > 0) {
            lines.moveFirst();
            if (lines.dec(u"Cgdj").isZero())
                return BillOutcome::told(kNoReply);
        }
        RecordSet head = conn_.query(QStringLiteral("SELECT CusCode, exchrate, ConVertFlag, QuotationCode "
                                                    "FROM XS_OrderBillMain WHERE OrderBillMainId = ?"),
                                     {id});
        const Decimal rate = head.dec(u"exchrate");
        const QString flag = QString::number(head.toInt(u"ConVertFlag"));
        if (lines.recordCount() > 0 && rate.isZero())
            return BillOutcome::refused(kZeroRateMessage);

        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Checker = ?, Xs_ck = 0, Cg_ck = 0 "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Checker, '') = ''"),
                          {ctx_.operatorName, id}) == 0)
            return BillOutcome::told(kAlreadyAudited);

        // One price per customer and material: the last line of a material
        // gives it. Rows are written in material order, so two audits that
        // share materials wait for each other instead of deadlocking.
        const QString customer = head.trimmed(u"CusCode");
        if (!customer.isEmpty()) {
            struct Price {
                QString ware;
                Decimal quantity;
                Decimal price;
            };
            std::map<QString, Price> prices;
            for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
                const QString ware = lines.trimmed(u"WareCode");
                prices[ware.toLower()] = {ware, lines.dec(u"Quantity"),
                                          toStandardCurrency(lines.dec(u"TaxUnitPrice"), rate, flag,
                                                             ctx_.priceDecimals)};
            }
            for (const auto &[key, p] : prices)
                replaceCustomerPrice(conn_, customer, p.ware, p.quantity, p.price, ctx_.businessDate);
        }

        const QString quotation = head.trimmed(u"QuotationCode");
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
    return run(conn_, ctx_, id, kRightOrderCheck, kUnauditFailed, [&](const SalesOrderState &state) -> BillOutcome {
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
            return BillOutcome::told(kNotAudited);
        if (state.closed())
            return BillOutcome::told(kClosedNoUnaudit);
        const long long n = conn_.execute(
            QStringLiteral("UPDATE XS_OrderBillMain SET Checker = '' WHERE OrderBillMainId = ? "
                           "AND COALESCE(Checker, '') <> '' AND COALESCE(Closer, '') = '' "
                           "AND COALESCE((SELECT SUM(ConsignQuantity) FROM XS_OrderBillSub s "
                           "WHERE s.OrderBillMainId = XS_OrderBillMain.OrderBillMainId), 0) <= 0 "
                           "AND COALESCE((SELECT SUM(InvoiceQuantity) FROM XS_OrderBillSub s "
                           "WHERE s.OrderBillMainId = XS_OrderBillMain.OrderBillMainId), 0) <= 0"),
            {id});
        if (n == 0)
            return BillOutcome::told(kNotAudited);
        return BillOutcome::done(QStringLiteral("弃审完毕!"));
    });
}

BillOutcome SalesOrderActions::close(long long id)
{
    return run(conn_, ctx_, id, kRightOrderClose, kCloseFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (!state.audited())
            return BillOutcome::told(kCloseUnaudited);
        if (state.closed())
            return BillOutcome::told(kAlreadyClosed);
        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Closer = ?, CloseDate = ? "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Checker, '') <> '' "
                                         "AND COALESCE(Closer, '') = ''"),
                          {ctx_.operatorName, ctx_.businessDate, id}) == 0)
            return BillOutcome::told(kAlreadyClosed);
        return BillOutcome::done(QStringLiteral("关闭完毕!"));
    });
}

BillOutcome SalesOrderActions::reopen(long long id)
{
    return run(conn_, ctx_, id, kRightOrderClose, kReopenFailed, [&](const SalesOrderState &state) -> BillOutcome {
        if (!state.closed())
            return BillOutcome::told(kAlreadyOpen);
        if (conn_.execute(QStringLiteral("UPDATE XS_OrderBillMain SET Closer = '', CloseDate = NULL "
                                         "WHERE OrderBillMainId = ? AND COALESCE(Closer, '') <> ''"),
                          {id}) == 0)
            return BillOutcome::told(kAlreadyOpen);
        return BillOutcome::done(QStringLiteral("打开完毕!"));
    });
}

} // namespace ly
