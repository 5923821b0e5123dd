#pragma once
#include "core/QueryCondition.h"

#include <QDate>
#include <QString>

namespace ly {

class Dialect;

// What the order execution reports read, without their windows: the lines of
// audited purchase orders (Cg_V_OrderForm) with the ordered quantity and
// amount beside the arrival and invoice totals that the notices' and the
// invoices' postings keep on each line (a return notice posts its quantity
// back, so it lowers what has arrived). An empty condition adds nothing; a
// class code matches the class and every class below it; every value is
// bound.
struct OrderExecFilter {
    QDate dateFrom, dateTo;
    QString supplier;    // supplier code
    QString orderNumber; // order number, equal
    QString purSort;     // purchase material class code
    QString material;    // material code
    QString payment, transferWay, currency, person, orderType; // codes
};

// The summary's groupings, in the order of its dialog's options.
enum class OrderExecGrouping { Supplier = 0, Material = 1, Person = 2, Department = 3 };

// The grid layout of a grouping ("Cg_OrderExecTotal1" .. "4").
QString orderExecGridCode(OrderExecGrouping g);
// The group columns of a grouping, in the order the layout's first column
// keys take them ("001", then "008" .. "010").
QStringList orderExecGroupColumns(OrderExecGrouping g);

// " WHERE ..." on Cg_V_OrderForm under the alias a: the filter and the audit.
QueryCondition orderExecCondition(const Dialect &dialect, const OrderExecFilter &f);

// The summary: per group, the sums of Quantity (SumQuantity), MoneyTotalBb,
// AddupArriveQuan, AddupArriveMoneyBb, AddupInvoiceQuan and
// AddupInvoiceMoneyBb (each Sum<column>), ordered by the group's columns.
QueryCondition orderExecSummaryStatement(const Dialect &dialect, const OrderExecFilter &f, OrderExecGrouping g);

// The detail: every audited line under the filter, by order number and line.
QueryCondition orderExecDetailStatement(const Dialect &dialect, const OrderExecFilter &f);

} // namespace ly
