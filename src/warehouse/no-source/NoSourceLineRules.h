#pragma once
#include "core/BillOutcome.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/StockServices.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace ly {

class Connection;

// One grid line of a document without a source by column key: "001"
// material, "002" name, "003" model, "004" unit, "005" area name, "006"
// batch, "007" quantity (typed positive whatever the colour), "008" price,
// "009" money, "010" expiry date, "011" plan price, "012" plan money, and the
// working columns "900" area code, "901" batch flag, "902" shelf-life flag
// ("True" or "False"; empty counts as false).
using NoSourceCells = QMap<QString, QString>;

// Where the line is checked: the document's warehouse, date, colour and id
// (an issue being edited finds its own issued quantity available again), the
// business date of the login, the account set's decimals, and today for the
// date message.
struct NoSourceLineContext {
    QString warehouse;
    QDate documentDate;
    QDate businessDate;
    bool red = false;
    long long documentId = 0;
    bool areaColumnShown = false; // the warehouse keeps areas and they are managed
    // The document's lines as the window shows them, with the line checked:
    // an issue's quantity is judged with them, as the save judges it.
    ShownStockLines shown{};
    int priceDecimals = 4;
    int amountDecimals = 2;
    QDate today = QDate::currentDate();
};

// The check of the cell `key` after the operator changed it: fills the
// columns it implies (the material's name, unit, flags and plan price, typed
// as its code or its name, of the kind's materials; an area's code), keeps
// price, money, plan price and plan money consistent with the quantity, and
// for an issue refuses a batch without source lines and a quantity the stock
// does not cover; a refusal's `column` names the cell to correct. Stock
// limits only warn.
BillOutcome checkNoSourceCell(Connection &conn, const NoSourceDocumentKind &kind, const NoSourceContext &ctx,
                              const NoSourceLineContext &where, NoSourceCells &cells, const QString &key);

// The required cells of a line beyond its layout's own rules, as the
// operator leaves it: the area of an area-managed warehouse ("005" shown),
// the batch of a batch-managed material, and on a receipt the expiry date of
// a shelf-life one.
BillOutcome checkNoSourceLine(const NoSourceDocumentKind &kind, const NoSourceContext &ctx, bool areaColumnShown,
                              const NoSourceCells &cells);

} // namespace ly
