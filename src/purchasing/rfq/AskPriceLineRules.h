#pragma once
#include "purchasing/rfq/AskPrice.h"

#include <optional>

namespace ly {

class Connection;

// A purchasable material as a request line shows it.
struct AskPriceMaterial {
    QString MNumber;
    QString MName;
    QString Model;
    QString PurUnitName;
};

// How a typed material text was resolved: its exact code among the
// purchasable materials first, then the one purchasable material of that
// exact name. Several of that name leave the choice to the operator.
struct AskPriceMaterialMatch {
    enum Kind { Found, Missing, Several } kind = Missing;
    AskPriceMaterial material;
};

// What the check of one cell decided. `openLookup`: the text named several
// materials; the window opens the column's lookup filtered by it, and only
// refuses with `outcome` when the operator chooses none.
struct AskPriceCellCheck {
    BillOutcome outcome;
    bool openLookup = false;
};

// The request's cell checks without the grid: the window calls checkCell for
// a cell the operator changed and, on a refusal, shows the message and
// reopens the cell's editor. Each line's cells are checked on their own;
// nothing is computed from another cell but the material's names.
class AskPriceLineRules {
public:
    explicit AskPriceLineRules(Connection &conn, QDate today = QDate::currentDate());

    // "001" the material (an emptied cell empties name, model and unit);
    // "005" to "007" a number not below zero, rewritten as its plain text (an
    // emptied cell passes and counts as 0); "008" and "009" a date rewritten
    // yyyy-mm-dd, not before the request date.
    AskPriceCellCheck checkCell(AskPriceLine &line, QStringView code, const AskPriceHeader &header);

    AskPriceMaterialMatch findMaterial(const QString &text);

private:
    Connection &conn_;
    QDate today_;
};

// A typed line date as the line keeps it: yyyy-mm-dd; nothing when the text
// is no date.
std::optional<QString> askPriceLineDate(const QString &text);

// The number a request's number cell stands for: an empty cell is 0; nothing
// for a text that is no plain number.
std::optional<QString> askPriceNumberText(const QString &text);

} // namespace ly
