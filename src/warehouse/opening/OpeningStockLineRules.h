#pragma once
#include "core/BillOutcome.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <array>

namespace ly {

class Connection;

// One grid line of an opening stock bill by column key: "001" material,
// "002" name, "003" model, "004" unit, "005" area name, "006" batch, "007"
// quantity, "008" price, "009" amount, "010" expiry date, and the working
// columns "900" area code, "901" batch flag, "902" shelf-life flag ("True"
// or "False"; empty counts as false).
using OpeningStockCells = QMap<QString, QString>;

// Where a line is checked: the bill's warehouse, the login's business date
// (no expiry date before it), the account set's decimals, and today for the
// date message.
struct OpeningStockLineContext {
    QString warehouse;
    QDate businessDate;
    int priceDecimals = 4;
    int amountDecimals = 2;
    QDate today = QDate::currentDate();
};

// The check of cell `key` after the operator changed it: a material found by
// its code or its name among those in use fills its name, model, unit and
// flags (and empties batch and expiry); an area found by code or name among
// the warehouse's leaf areas fills its code; a batch or expiry date of a
// material that keeps none is emptied; quantity, price and amount follow
// each other. A refusal's `column` names the cell to correct. A batch or
// expiry date typed before the material is emptied and accepted with the
// message "请先输入物料编码!" to show.
BillOutcome checkOpeningStockCell(Connection &conn, const std::array<int, 8> &stockOptions,
                                  const OpeningStockLineContext &where, OpeningStockCells &cells, const QString &key);

// After quantity "007", price "008" or amount "009" changed: the amount is
// the product (empty when it is 0), or after an amount the price its
// quotient (unchanged for a zero quantity or amount).
void recalcOpeningStockRow(OpeningStockCells &cells, const QString &key, int priceDecimals, int amountDecimals);

// What a line must hold beyond its layout's own rules, as the operator
// leaves it: an area where `areaRequired` (an area-managed warehouse while
// areas are managed), a batch for a batch-managed material and an expiry
// date for a shelf-life one while those are managed (the flags as the
// material check left them).
BillOutcome checkOpeningStockLine(const std::array<int, 8> &stockOptions, bool areaRequired,
                                  const OpeningStockCells &cells);

} // namespace ly
