#pragma once
#include "core/BillOutcome.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/sell-out/SellOutStore.h"

#include <QMap>
#include <QString>

namespace ly {

class Connection;

// One grid line of a sales issue by column key: "001" material, "002" name,
// "003" model, "004" unit, "005" area name, "006" batch, "007" due, "008"
// price, "009" amount, "010" expiry, "011" issued, "012" plan price, "013"
// plan amount, "014" to "016" brand, package, packing, and the working
// columns "900" area code, "901" batch flag, "902" shelf-life flag ("True" or
// "False").
using SellOutCells = QMap<QString, QString>;

// Where the line is checked: the warehouse (its area management),
// colour and id (0 before the first save), with the options of `ctx`.
struct SellOutLineContext {
    QString warehouse;
    bool warehouseAreas = false;
    bool red = false;
    long long documentId = 0;
    // The lines as the window shows them, with the line checked: its
    // quantity is judged with them, as the save judges it.
    ShownStockLines shown{};
    int priceDecimals = 4;
    int amountDecimals = 2;
};

// The check of the cell `key` after the operator changed it: fills the
// columns it implies (a material's name, unit and flags, an area's code) and
// recomputes the amounts; a refusal's message names the column to correct
// (`column`). The stock check asks the save's own judgement of the line
// (checkIssueCellStock): "您要出库的数量大于现存量,现存量为:" and what the
// place held before the save.
BillOutcome checkSellOutCell(Connection &conn, const SellOutContext &ctx, const SellOutLineContext &where,
                             SellOutCells &cells, const QString &key);

// The required cells of a line beyond its layout's own rules, as the
// operator leaves it: the area of an area-managed warehouse ("005" shown),
// the batch of a batch-managed material; a refusal's `column` names the cell.
BillOutcome checkSellOutLine(const SellOutContext &ctx, bool areaColumnShown, const SellOutCells &cells);

} // namespace ly
