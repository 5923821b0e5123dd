#pragma once
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// What the goods-in-transit totals (在途统计表) read, without their window:
// the lines of purchase invoices that are audited and not settled, summed per
// currency and exchange rate, supplier and material. An invoice is settled
// once a settlement relation names it (or its settlement date is set): the
// relation is what settlement writes first, so an invoice half-way through a
// settlement never counts twice. Groups are keyed by codes; the names shown
// beside them come from the code's own row, so a supplier renamed since, or
// two suppliers of one name, never split or merge a group. Every sum is
// decimal and counts a missing amount as 0. Rows come ordered by supplier,
// currency, rate and material. An empty condition value adds nothing; every
// value is bound.

struct InTransitTotalConditions {
    QDate dateFrom, dateTo; // invoice date
    QString supplier;       // code, equal
    QString purSort;        // purchase class code: the class and the classes below it
    QString material;       // code, equal
    QString department, person, payment, transferWay, currency; // codes, equal
};

struct InTransitTotalRow {
    QString currencyCode, currencyName;
    Decimal rate;
    QString supplier, supplierName, material, materialName, model, unit;
    Decimal quantity, money, tax, total;

    // Money over quantity; nothing when the quantity is 0 or the quotient
    // negative.
    std::optional<Decimal> averagePrice() const;
    // The rate as the report shows it: four decimals always ("6.8300").
    QString rateText() const;
};

QueryCondition inTransitTotalCondition(const Dialect &dialect, const InTransitTotalConditions &c);
// The grouped statement under a condition made by inTransitTotalCondition.
QVector<InTransitTotalRow> queryInTransitTotals(Connection &conn, const QueryCondition &where);
QVector<InTransitTotalRow> queryInTransitTotals(Connection &conn, const InTransitTotalConditions &c);

} // namespace ly
