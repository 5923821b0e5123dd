#pragma once
#include "core/BillOutcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ly {

class Connection;

// The period guard of a writing action: the one place that reads the
// accounting calendar, and the rows of the state a close or an
// initialisation changes, inside the action's transaction.
//
// Every read here takes a share lock on PostgreSQL (FOR SHARE; SQLite's
// writing transaction holds the whole file already). A close locks the
// calendar for update before it checks and moves its flag, so an action
// racing it either waits and then reads the period closed, or commits first
// and the close's own pre-checks see what it wrote. Call these only inside
// the action's transaction, after its own row locks and before its writes.

// The module whose month-end close a document's period belongs to.
enum class CloseModule {
    Stock,    // kfjzbz: the warehouse documents and the costing receipts
    Sales,    // xsjzbz
    Purchase, // cgjzbz
};

// A calendar row read under the share lock.
struct LockedPeriod {
    bool found = false; // no calendar row holds the date (or the period)
    int year = 0;
    int period = 0;
    bool closed = false; // the module's flag is set
    bool isOpen() const { return found && !closed; }
};

// The period that holds `date`: for Stock the one of the date's own year
// (the warehouse documents book by it), for the other modules the first by
// year and period. An invalid date finds nothing.
LockedPeriod lockPeriodOfDate(Connection &conn, CloseModule module, const QDate &date);
// The row of year/period itself (a stored document's kjYear and Period).
LockedPeriod lockPeriod(Connection &conn, CloseModule module, int year, int period);

// Share-locks the warehouse rows `codes` (trimmed, without the empty one, in
// code order, as a close locks them), whose closing and freezing marks a
// close or an initialisation moves.
void shareLockWarehouses(Connection &conn, const QStringList &codes);
// Share-locks one option row of Gy_AccInformation (the initialisation and
// opening-close marks) before it is read.
void shareLockOption(Connection &conn, const QString &systemCode, const QString &itemCode);

// ---- the module guards: the calendar share-locked, the module's refusal --
//
// Each returns done, with the period found in `found` when given, or the
// refusal its module tells for a closed period (and for a date no period
// holds). Call each with every date the action touches: a re-dated document
// is guarded at its stored date and at its new one.

// Warehouse documents: "所选年度不正确!" (no period of the date's year),
// kStockPeriodClosedMessage, then, for each warehouse given (their rows
// share-locked first), kWarehouseClosedMessage when the warehouse has closed
// the period; each with the stop icon, as the window's own check shows them.
// A caller with a message of its own per warehouse (the transfer's two)
// guards the calendar here and asks WarehouseClosedInPeriod itself.
BillOutcome guardStockPeriod(Connection &conn, const QDate &date, const QStringList &warehouses = {},
                             LockedPeriod *found = nullptr);
BillOutcome guardStockPeriod(Connection &conn, int year, int period, const QStringList &warehouses = {});

// Sales documents: "当前单据日期的会计年没有设置!" and
// "当前单据日期所在的会计期间已经结帐!", both with the stop icon.
BillOutcome guardSalesPeriod(Connection &conn, const QDate &date, LockedPeriod *found = nullptr);
BillOutcome guardSalesPeriod(Connection &conn, int year, int period);

// Purchasing documents: `dateCaption` + "所在的会计期间已经结帐!" (information
// icon) for a closed period. A date no period holds is not refused here (the
// document's own check before the transaction tells it); `found` then reads
// not found.
BillOutcome guardPurchasePeriod(Connection &conn, const QDate &date, const QString &dateCaption,
                                LockedPeriod *found = nullptr);
BillOutcome guardPurchasePeriod(Connection &conn, int year, int period, const QString &dateCaption);

// A stored warehouse document's period, guarded as guardStockPeriod guards
// it: its kjYear and Period, or, for a document kept without them, the
// period its stored date lies in. A document with neither belongs to no
// period and passes (the warehouses are not asked then).
BillOutcome guardStoredStockPeriod(Connection &conn, int year, int period, const QDate &date,
                                   const QStringList &warehouses = {});

inline const QString kSalesPeriodMissingMessage = QStringLiteral("当前单据日期的会计年没有设置!");
inline const QString kSalesPeriodClosedMessage = QStringLiteral("当前单据日期所在的会计期间已经结帐!");
inline const QString kStockYearInvalidMessage = QStringLiteral("所选年度不正确!");
inline QString purchasePeriodClosedMessage(const QString &dateCaption)
{
    return dateCaption + QStringLiteral("所在的会计期间已经结帐!");
}

} // namespace ly
