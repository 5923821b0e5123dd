/*
 * Describes the audited order lines once, as a ReportDefinition with a source, a date column and
 * conditions, and derives both report statements from it. The summary adds group columns and sums,
 * the detail plain columns and a line order; ReportBuilder then turns the definition and the
 * filter's values into SQL with its arguments. Conditions and values meet by key, so a key has to
 * be spelled alike on both sides.
 */
#include "purchasing/reports/OrderExecution.h"

#include "core/ReportDefinition.h"
#include "purchasing/reports/PurchaseReportParts.h"

namespace ly {

// The layout numbers do not follow the enum values: Material is 1 but uses layout 4, and
// Department is 3 but uses layout 2. The name therefore can't be computed from the number.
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
    // Reached by a value outside the enum, which gets the supplier layout.
    return QStringLiteral("Cg_OrderExecTotal1");
}

// The first column is the one shown ahead of the sums; the rest follow them. Changing the order
// moves columns in the grid as well as in the sort.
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

namespace {

// The audited order lines under the filter; the caller adds the columns,
// the grouping and the order.
ReportDefinition orderLines()
{
    ReportDefinition d;
    d.from = {ReportPart{QStringLiteral("Cg_V_OrderForm a")}};
    d.dateColumn = QStringLiteral("a.OrderFormDate");
    d.conditions = reportCodes({"supplier"});
    // Added by hand between the shared codes, under the key that valuesOf fills.
    d.conditions.append({QStringLiteral("order"), QStringLiteral("a.OrderFormNum")});
    d.conditions += reportCodes({"purSort", "material", "payment", "transferWay", "currency", "person", "orderType"});
    // Only audited orders are ever counted, whatever the conditions.
    d.conditions.append({{}, QStringLiteral("a.Checker <> ''"), ReportCompare::Always});
    return d;
}

ReportValues valuesOf(const OrderExecFilter &f)
{
    ReportValues v = reportCodeValues(f);
    // The order number is not left to the shared code values; without this line the "order"
    // condition would have no value.
    v.set(QStringLiteral("order"), f.orderNumber);
    return v;
}

} // namespace

QueryCondition orderExecCondition(const Dialect &dialect, const OrderExecFilter &f)
{
    return ReportBuilder(dialect).where(orderLines(), valuesOf(f));
}

QueryCondition orderExecSummaryStatement(const Dialect &dialect, const OrderExecFilter &f, OrderExecGrouping g)
{
    // The ordered, arrived and invoiced quantities and amounts of the
    // audited order lines summed per group; the arrival and invoice totals
    // are the lines' own running totals, so no notice or invoice is read.
    ReportDefinition d = orderLines();
    // Each group column goes into both the select list and GROUP BY, since SQL wants an unsummed
    // column to be grouped.
    for (const QString &c : orderExecGroupColumns(g)) {
        d.columns << ReportColumn{.expression = QStringLiteral("a.") + c};
        d.groupBy << QStringLiteral("a.") + c;
    }
    // The "Sum" prefix makes the result names, such as SumQuantity, that the summary window binds
    // its grid columns to.
    for (const char *c : {"Quantity", "MoneyTotalBb", "AddupArriveQuan", "AddupArriveMoneyBb", "AddupInvoiceQuan",
                          "AddupInvoiceMoneyBb"})
        d.columns << ReportColumn{.field = QStringLiteral("Sum") + QLatin1String(c),
                                  .expression = QStringLiteral("a.") + QLatin1String(c),
                                  .kind = ReportColumnKind::Sum};
    // Copied after the loop has filled groupBy; for Supplier the rows sort by name, then by code.
    d.orderBy = d.groupBy;
    return ReportBuilder(dialect).build(d, valuesOf(f)).query;
}

QueryCondition orderExecDetailStatement(const Dialect &dialect, const OrderExecFilter &f)
{
    ReportDefinition d = orderLines();
    for (const char *c :
         {"OrderFormMainID", "SupplierName", "DeptName", "PersonName", "OrderFormNum", "MNumber", "MName", "Model",
          "PurUnitName", "Quantity", "MoneyTotalBb", "AddupArriveQuan", "AddupArriveMoneyBb", "AddupInvoiceQuan",
          "AddupInvoiceMoneyBb", "SupplierCode", "DeptCode", "PersonCode"})
        d.columns << ReportColumn{.expression = QStringLiteral("a.") + QLatin1String(c)};
    // The line id comes second so that lines of one order keep a fixed order among themselves.
    d.orderBy = QStringList{QStringLiteral("a.OrderFormNum"), QStringLiteral("a.OrderFormSubID")};
    return ReportBuilder(dialect).build(d, valuesOf(f)).query;
}

} // namespace ly
