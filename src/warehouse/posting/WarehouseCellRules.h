#pragma once
#include "core/BillOutcome.h"
#include "db/Decimal.h"
#include "warehouse/posting/StockServices.h"

#include <QMap>
#include <QString>
#include <QDate>
#include <array>

namespace ly {

class Connection;

// Widget-free helpers of the line rules every warehouse document's cells
// share; the cells are a line's texts by layout code.
using WarehouseCells = QMap<QString, QString>;

// The working flags of a line ("True"/"False", as the grid keeps them).
QString cellFlag(bool on);
bool cellFlagSet(const QString &text);
// An empty flag counts as false; only a set, false flag clears a cell.
bool cellFlagCleared(const QString &text);

// A money or price as the grid writes it: rounded, at least one digit
// before the point, and a bare point with no decimals.
QString cellNumberText(const Decimal &value, int decimals);

// The layout codes of a line's quantity, price, money, plan price and plan
// money.
struct WarehouseMoneyCells {
    QString quantity, price, money, planPrice, planMoney;
};

// After the cell `key` changed: money stays when the quantity changes (the
// price follows it, plan money is kept over plan price), the money follows a
// changed price, the price a changed money.
void recalcWarehouseMoney(WarehouseCells &c, const QString &key, const WarehouseMoneyCells &columns,
                          int priceDecimals, int amountDecimals);

// The area typed in "005" (not empty) as a last-level area of `warehouse`:
// its name in "005" and its code in "900"; refused at "005" otherwise.
BillOutcome takeAreaCell(Connection &conn, const QString &warehouse, WarehouseCells &c);

// An issue line's quantity (cell `quantityKey`; a red line returns it) at
// its place (warehouse; area "900", material "001", batch "006") judged as
// the save judges it: with the document's other lines `shown` and stored
// issue `documentId` (0: none) netted, place by place and batch by batch
// (stockShortAtLine). Refused at the quantity's cell, with what the place
// held before the save, where the save would refuse this line; a shortage
// passes where the account set allows negative stock and no batch is
// involved.
BillOutcome checkIssueCellStock(Connection &conn, const QString &warehouse, const WarehouseCells &c,
                                const QString &quantityKey, bool red, long long documentId,
                                const ShownStockLines &shown);

// A refusal at the cell `column` of the line being checked.
BillOutcome cellRefusal(const QString &message, const char *column);

// A line's stock place: the warehouse, area "900", material "001", batch
// "006".
StockKey cellStockKey(const QString &warehouse, const WarehouseCells &c);

// With the limit warning on, the limits of the line's material and area
// (they hold over all batches) warned of for its quantity (cell
// `quantityKey`; a red line moves it the other way). They only warn.
void warnCellStockLimits(Connection &conn, const std::array<int, 8> &stockOptions, const QString &warehouse,
                         const WarehouseCells &c, const QString &quantityKey, bool red, StockMove move,
                         long long documentId);

// A material as the line's cells take it.
struct CellMaterial {
    bool batch = false;
    bool shelfLife = false;
    QString code, name, model, unit;
    Decimal planPrice;
};

// The material's flags ("901", "902"), code, name, model and unit ("001" to
// "004") and plan price written; with a quantity typed, its plan money too.
void fillMaterialCells(WarehouseCells &c, const CellMaterial &m, const WarehouseMoneyCells &columns,
                       int amountDecimals);
// An emptied material empties its name, model and unit.
void clearMaterialCells(WarehouseCells &c);

// The expiry date typed in "010" (`text`) of a line kept by shelf life:
// required and a date, not before `floor` when that is valid (refused with
// `beforeFloor`); written back as the grid shows a date.
BillOutcome takeExpiryCell(WarehouseCells &c, const QString &text, const QDate &today, const QDate &floor,
                           const QString &beforeFloor);
// A date cell `column` whose rules ask nothing more of it (the sales
// issue's expiry): empty, or a date (readTypedDate) written back as the grid
// shows one; any other text is refused with invalidDateMessage, so that the
// save never writes the line without it.
BillOutcome takeDateCell(WarehouseCells &c, const char *column, const QDate &today);

} // namespace ly
