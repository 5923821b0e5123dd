#pragma once
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// What the receiving reports read, without their windows: the audited lines
// of receipt and return notices (return lines count negative) under the
// conditions of their query dialogs. Prices and amounts are in the standard
// currency, converted in the one query with the rate stored on each notice's
// purchase order, so that sums never mix currencies; a notice without an
// order is taken as in the standard currency already. An empty condition
// value adds nothing; every value is bound.

// 采购收料明细表 (Cg_PaymentList): one row per notice line.
struct ReceiptDetailConditions {
    QString number;      // notice number, equal
    QString planNumber;  // plan number, equal
    QString supplier;    // supplier code, equal
    QString purSort;     // purchase class code: the class and its subclasses
    QString material;    // material code, equal
    QDate dateFrom, dateTo;
    QString quantityFrom, quantityTo; // leading numbers of the typed texts
    QString moneyFrom, moneyTo;
    QString orderNumber; // order number, equal
};

struct ReceiptDetailRow {
    qint64 id = 0;
    QDate date;
    QString number, supplierName, material, materialName;
    Decimal quantity, price, money;
};

QueryCondition receiptDetailCondition(const Dialect &dialect, const ReceiptDetailConditions &c);
QVector<ReceiptDetailRow> queryReceiptDetail(Connection &conn, const ReceiptDetailConditions &c);

// 采购收料统计表 (Cg_ReceiptTotalList): one row per supplier and material.
struct ReceiptTotalConditions {
    QDate dateFrom, dateTo;
    QString supplier, purSort, material, inOutClass, transferWay, department, person; // codes
};

struct ReceiptTotalRow {
    QString supplier, supplierName, material, materialName, model, unit;
    Decimal quantity, money;
    // Money over quantity; empty (nullopt) when the quantity is 0 or the
    // quotient negative.
    std::optional<Decimal> averagePrice() const;
};

QueryCondition receiptTotalCondition(const Dialect &dialect, const ReceiptTotalConditions &c);
// The grouped statement under a condition (receiptTotalCondition's, or the
// query dialog's), with the average price beside the sums.
QueryCondition receiptTotalStatement(const Dialect &dialect, const QueryCondition &where);
QVector<ReceiptTotalRow> queryReceiptTotal(Connection &conn, const ReceiptTotalConditions &c);

// The printed condition line of a report: four blanks, then each caption
// directly followed by its value, padded to its display width (double-width
// characters count two); a piece wider than its width is printed whole, with
// one blank more when a double-width character straddles the width.
struct HeadingPiece {
    QString caption;
    QString value;
    int width;
};
QString reportHeadingLine(const QVector<HeadingPiece> &pieces);
// The padding above for one text.
QString padWholeToWidth(const QString &text, int width);

} // namespace ly
