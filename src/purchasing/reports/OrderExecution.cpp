#include "purchasing/reports/OrderExecution.h"

#include "purchasing/WhereTerms.h"

namespace ly {

QString orderExecGridCode(OrderExecGrouping g)
{
    switch (g) {
    case OrderExecGrouping::Supplier:
        return QStringLiteral("Cg_OrderExecTotal1");
    case OrderExecGrouping::Material:
        return QStringLiteral("Cg_OrderExecTotal4");
    case OrderExecGrouping::Person:
        return QStringLiteral("Cg_OrderExecTotal3");
    case OrderExecGrouping::Department:
        return QStringLiteral("Cg_OrderExecTotal2");
    }
    return QStringLiteral("Cg_OrderExecTotal1");
}

QStringList orderExecGroupColumns(OrderExecGrouping g)
{
    switch (g) {
    case OrderExecGrouping::Supplier:
        return {QStringLiteral("SupplierName"), QStringLiteral("SupplierCode")};
    case OrderExecGrouping::Material:
        return {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("Model"), QStringLiteral("PurUnitName")};
    case OrderExecGrouping::Person:
        return {QStringLiteral("PersonName"), QStringLiteral("PersonCode")};
    case OrderExecGrouping::Department:
        return {QStringLiteral("DeptName"), QStringLiteral("DeptCode")};
    }
    return {};
}

QueryCondition orderExecCondition(const Dialect &dialect, const OrderExecFilter &f)
{
    WhereTerms t(dialect);
    t.from(QStringLiteral("a.OrderFormDate"), f.dateFrom);
    t.to(QStringLiteral("a.OrderFormDate"), f.dateTo);
    t.equal(QStringLiteral("a.SupplierCode"), f.supplier);
    t.equal(QStringLiteral("a.OrderFormNum"), f.orderNumber);
    t.prefix(QStringLiteral("a.PurSortCode"), f.purSort);
    t.equal(QStringLiteral("a.MNumber"), f.material);
    t.equal(QStringLiteral("a.PayCode"), f.payment);
    t.equal(QStringLiteral("a.TransferWayCode"), f.transferWay);
    t.equal(QStringLiteral("a.ForeignCurrCode"), f.currency);
    t.equal(QStringLiteral("a.PersonCode"), f.person);
    t.equal(QStringLiteral("a.OrderTypeCode"), f.orderType);
    // Only audited orders are ever counted, whatever the conditions.
    t.add(QStringLiteral("a.Checker <> ''"));
    return t.condition();
}

QueryCondition orderExecSummaryStatement(const Dialect &dialect, const OrderExecFilter &f, OrderExecGrouping g)
{
    // The ordered, arrived and invoiced quantities and amounts of the
    // audited order lines summed per group; the arrival and invoice totals
    // are the lines' own running totals, so no notice or invoice is read.
    QStringList keys;
    for (const QString &c : orderExecGroupColumns(g))
        keys << QStringLiteral("a.") + c;
    const QString group = keys.join(QStringLiteral(", "));
    const QueryCondition where = orderExecCondition(dialect, f);
    return {QStringLiteral("SELECT %1, SUM(a.Quantity) AS SumQuantity, SUM(a.MoneyTotalBb) AS SumMoneyTotalBb, "
                           "SUM(a.AddupArriveQuan) AS SumAddupArriveQuan, SUM(a.AddupArriveMoneyBb) AS SumAddupArriveMoneyBb, "
                           "SUM(a.AddupInvoiceQuan) AS SumAddupInvoiceQuan, "
                           "SUM(a.AddupInvoiceMoneyBb) AS SumAddupInvoiceMoneyBb FROM Cg_V_OrderForm a")
                    .arg(group) +
                where.sql + QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(group),
            where.args};
}

QueryCondition orderExecDetailStatement(const Dialect &dialect, const OrderExecFilter &f)
{
    const QueryCondition where = orderExecCondition(dialect, f);
    return {QStringLiteral("SELECT a.OrderFormMainID, a.SupplierName, a.DeptName, a.PersonName, a.OrderFormNum, "
                           "a.MNumber, a.MName, a.Model, a.PurUnitName, a.Quantity, a.MoneyTotalBb, a.AddupArriveQuan, "
                           "a.AddupArriveMoneyBb, a.AddupInvoiceQuan, a.AddupInvoiceMoneyBb, a.SupplierCode, "
                           "a.DeptCode, a.PersonCode FROM Cg_V_OrderForm a") +
                where.sql + QStringLiteral(" ORDER BY a.OrderFormNum, a.OrderFormSubID"),
            where.args};
}

} // namespace ly
