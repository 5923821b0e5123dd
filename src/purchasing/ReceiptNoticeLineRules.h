#pragma once
#include "purchasing/ReceiptNotice.h"

namespace ly {

class Connection;

inline const QString kRnMaterialNotPurchasable = QStringLiteral("此物料编码不存在或不具备采购属性!");
inline const QString kRnMaterialTwice = QStringLiteral("在这张单据中，此物料编码已存在!");

// Keeps quantity x price = amount on a line after the cell `code` changed
// ("006" quantity, "007" price, "008" amount). A computed amount is written
// with `amountDecimals`, a computed price with `priceDecimals`; the quantity
// is never rounded. A price typed without a quantity, or an amount typed
// without one, clears the three: there is nothing to compute from.
void recalcNoticeLine(ReceiptNoticeLine &line, QStringView code, int priceDecimals, int amountDecimals);

// The grid's cell check without the grid. The window calls checkCell for a
// cell the operator changed; on a refusal it shows the message and reopens
// the editor of the cell the outcome names (the batch cell for an expiry
// date typed without a batch).
class ReceiptNoticeLineRules {
public:
    ReceiptNoticeLineRules(Connection &conn, ReceiptNoticeContext ctx);

    // "001": a purchasable material found by code or exact name, on no other
    // line, fills code, name, model, unit and the inspection flag ("011",
    // "True"/"False"); an empty code empties name, model and unit.
    // "006".."008": non-negative numbers, written back plain, then the line
    // recomputed. "009": a date not before the notice date, only with a batch.
    BillOutcome checkCell(QVector<ReceiptNoticeLine> &lines, int index, QStringView code,
                          const ReceiptNoticeHeader &header);

private:
    Connection &conn_;
    ReceiptNoticeContext ctx_;
};

} // namespace ly
