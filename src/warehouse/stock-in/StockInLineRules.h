#pragma once
#include "core/BillOutcome.h"
#include "warehouse/stock-in/StockInStore.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace ly {

class Connection;

// One grid line of a purchase receipt by column key: "001" material, "002"
// name, "003" model, "004" unit, "005" area name, "006" batch, "007" due,
// "008" price, "009" amount, "010" expiry, "011" received, "012" plan price,
// "013" plan amount, "014" to "016" brand, package, packing, and the working
// columns "900" area code, "901" batch flag, "902" shelf-life flag ("True" or
// "False"; empty counts as false).
using StockInCells = QMap<QString, QString>;

// Where the line is checked: the receipt's warehouse, date and colour, the
// account set's decimals, and today for the date message.
struct StockInLineContext {
    QString warehouse;
    QDate receiptDate;
    bool red = false;
    int priceDecimals = 4;
    int amountDecimals = 2;
    QDate today = QDate::currentDate();
    // A purchase receipt takes purchasable materials only, a received
    // quantity only after its material, and warns of stock limits; an
    // opening receipt, which moves no stock, does none of these.
    bool purchasableOnly = true;
    bool quantityNeedsMaterial = true;
    bool warnStockLimits = true;
};

// The check of the cell `key` after the operator changed it: fills the
// columns it implies (a purchasable material's name, unit, flags and plan
// price, whether typed as its code or its name; an area's code) and keeps
// price, amount, plan price and plan amount consistent with the quantity
// received; a refusal's `column` names the cell to correct. Stock limits
// only warn.
BillOutcome checkStockInCell(Connection &conn, const StockInContext &ctx, const StockInLineContext &where,
                             StockInCells &cells, const QString &key);

// The required cells of a line beyond its layout's own rules, as the
// operator leaves it: the area of an area-managed warehouse ("005" shown),
// the batch of a batch-managed material, the expiry of a shelf-life one.
BillOutcome checkStockInLine(const StockInContext &ctx, bool areaColumnShown, const StockInCells &cells);

// An amount or price as the receipt's grid writes it: rounded to `decimals`,
// at least one digit before the point, and a bare point with no decimals.
QString stockInNumberText(const Decimal &value, int decimals);

} // namespace ly
