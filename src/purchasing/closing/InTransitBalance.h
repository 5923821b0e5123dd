#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QVector>

namespace ly {

class Connection;

// The conditions of the in-transit balance: a range of periods (from and to,
// inclusive) and, when not empty, one supplier code and one material code.
struct InTransitConditions {
    int fromYear = 0, fromPeriod = 0;
    int toYear = 0, toPeriod = 0;
    QString supplierCode;
    QString materialCode;
    int fromKey() const { return fromYear * 100 + fromPeriod; }
    int toKey() const { return toYear * 100 + toPeriod; }
};

// One supplier and material of the balance: in transit at the opening of the
// range, invoiced in it, settled in it, and what is left.
struct InTransitBalanceRow {
    QString supplierCode, supplierName;
    QString materialCode, materialName, model, unit;
    bool hasOpening = false, hasInvoiced = false, hasSettled = false;
    Decimal openingQuantity, openingMoney;
    Decimal invoicedQuantity, invoicedMoney;
    Decimal settledQuantity, settledMoney, settledCharge, settledWastageQuantity, settledWastageMoney;

    Decimal closingQuantity() const
    {
        return openingQuantity + invoicedQuantity - settledQuantity - settledWastageQuantity;
    }
    Decimal closingMoney() const
    {
        return openingMoney + invoicedMoney - settledMoney - settledWastageMoney - settledCharge;
    }
};

// A snapshot period of Cg_Account; year 0 when there is none.
struct SnapshotPeriod {
    int year = 0, period = 0;
    bool found() const { return year != 0; }
    int key() const { return year * 100 + period; }
};
// The latest snapshot (year, period) not after `key` (year × 100 + period).
SnapshotPeriod latestSnapshotNotAfter(Connection &conn, int key);

// The goods-in-transit balance over the audited purchase invoice lines
// (Cg_V_InvoiceBill) and the period-end snapshots (Cg_V_AccountList). Three
// grouped statements, each by supplier code and material code:
//   opening   the latest snapshot not after the first period, plus what was
//             invoiced and less what was settled from that snapshot up to the
//             period before the first (everything before it when there is
//             no snapshot);
//   invoiced  the lines whose invoice period lies in the range;
//   settled   the lines of invoices that a settlement relation names, whose
//             settlement period lies in the range, with their wastage sums
//             (each taken as 0 when no line recorded any).
// A row stands for every key of any of the three sets, in supplier code then
// material code order (letter case aside, as the codes compare).
QVector<InTransitBalanceRow> queryInTransitBalance(Connection &conn, const InTransitConditions &c);

// The purchase close's share: writes the in-transit balance at the opening
// of (year, period) into Cg_Account, replacing any snapshot of that period,
// in one grouped insert; pairs with nothing in transit are left out.
void writeInTransitSnapshot(Connection &conn, int year, int period);
// The undo's: takes the snapshot of (year, period) out again.
void dropInTransitSnapshot(Connection &conn, int year, int period);

} // namespace ly
