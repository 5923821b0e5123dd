/*
 * Posts a notice's quantities and standard currency money to the arrival totals of its purchase
 * order, or takes them off again. The procedure finds the order, locks and checks its header,
 * locks its lines, and only then works out a target for each notice line and updates it. The
 * totals are changed by relative updates, so several notice lines may post to one order line.
 * Refusals are thrown as DbError, leaving the caller to roll back.
 */
#include "purchasing/ReceiptNoticeProc.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "sales/SalesOrderStore.h"

namespace ly {

namespace {

DbError refusal(const QString &message)
{
    return DbError(DbError::Other, message);
}

// Reads the decimals from the catalog so that amounts are rounded as the total's column holds
// them; a table or column the catalog does not know gives 4.
int scaleOf(const Connection &conn, const QString &column)
{
    const TableDef *t = conn.catalog().table(u"Cg_OrderFormSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->scale : 4;
}

} // namespace

RecordSet Cg_sp_PurReciptAssociateOrderForm(Connection &conn, const QVariantList &args)
{
    if (args.isEmpty() || args.size() > 2)
        throw refusal(QStringLiteral("Cg_sp_PurReciptAssociateOrderForm: expected the notice id and optionally 1"));
    const long long id = args.at(0).toLongLong();
    const bool reverse = args.size() == 2 && args.at(1).toInt() == 1;

    const QVariant orderId =
        conn.scalar(QStringLiteral("SELECT OrderFormMainID FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id});
    // A notice without an order is no error: the call ends with an empty record set before
    // anything is locked.
    if (orderId.isNull() || !orderId.isValid())
        return RecordSet();

    // The header is read and locked in one statement, so its checker and rate cannot change
    // between the checks below and the updates. The checks hold for unaudit as well as audit.
    RecordSet order = conn.query(QStringLiteral("SELECT Checker, AccRate, ForeignCurrCode FROM Cg_OrderFormMain "
                                                "WHERE OrderFormMainID = ?") +
                                     conn.dialect().forUpdate(),
                                 {orderId});
    if (order.eof())
        throw refusal(QStringLiteral("此收料通知单对应的采购订单已被删除!"));
    if (order.trimmed(u"Checker").isEmpty())
        throw refusal(QStringLiteral("此收料通知单对应的采购订单尚未审核!"));
    const Decimal rate = order.dec(u"AccRate");
    if (rate.isZero())
        throw refusal(QStringLiteral("采购订单的汇率为零,不能折算本币金额!"));
    // toInt makes 0 of a null flag, so such a currency is converted as one with flag 0.
    const QString flag = QString::number(
        conn.scalar(QStringLiteral("SELECT ConvertFlag FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"),
                    {order.trimmed(u"ForeignCurrCode")})
            .toInt());

    // Order lines locked in key order, so that two notices of one order queue.
    conn.query(QStringLiteral("SELECT OrderFormSubID FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                              "ORDER BY OrderFormSubID") +
                   conn.dialect().forUpdate(),
               {orderId});

    // Each stored line with the order line it posts to: its own, else the
    // first of its material.
    RecordSet lines = conn.query(
        QStringLiteral("SELECT s.Quantity, s.PurReciptMoney, "
                       "COALESCE(s.OrderFormSubID, (SELECT MIN(o.OrderFormSubID) FROM Cg_OrderFormSub o "
                       "WHERE o.OrderFormMainID = ? AND o.MNumber = s.MNumber)) AS Target "
                       "FROM Cg_PurReciptSub s WHERE s.PurReciptMainID = ? ORDER BY Target, s.PurReciptSubID"),
        {orderId, id});
    const int qtyScale = scaleOf(conn, QStringLiteral("AddupArriveQuan"));
    const int moneyScale = scaleOf(conn, QStringLiteral("AddupArriveMoneyBb"));
    const QString sql = QStringLiteral("UPDATE Cg_OrderFormSub SET %1, %2 WHERE OrderFormMainID = ? AND OrderFormSubID = ?")
                            .arg(conn.dialect().relativeUpdate(QStringLiteral("AddupArriveQuan"), qtyScale),
                                 conn.dialect().relativeUpdate(QStringLiteral("AddupArriveMoneyBb"), moneyScale));
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        // The target is null when the line names no order line and the order has none of its
        // material; the line is then skipped without an error.
        if (lines.isNull(u"Target"))
            continue;
        Decimal qty = lines.dec(u"Quantity");
        Decimal money = toStandardCurrency(lines.dec(u"PurReciptMoney"), rate, flag, moneyScale);
        // Only the sign differs between the two directions. At a scale of 2, a quantity of 1.234
        // is added as 1.23 on audit and taken off as 1.23 on unaudit, so the total returns to its
        // former value.
        if (reverse) {
            qty = -qty;
            money = -money;
        }
        // Exactly one row must change. Any other count means the order line is not there under
        // this order, and the throw leaves the updates already made to the caller's rollback.
        if (conn.execute(sql, {qty.rounded(qtyScale).toVariant(), money.toVariant(), orderId,
                               lines.toInt64(u"Target")}) != 1)
            throw refusal(QStringLiteral("此收料通知单对应的采购订单分录已被删除!"));
    }
    return RecordSet();
}

void registerReceiptNoticeProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("Cg_sp_PurReciptAssociateOrderForm"),
                                      &Cg_sp_PurReciptAssociateOrderForm);
}

} // namespace ly
