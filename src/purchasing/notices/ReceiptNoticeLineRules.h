#pragma once
#include "purchasing/notices/ReceiptNotice.h"

namespace ly {

class Connection;

inline const QString kRnMaterialNotPurchasable = QStringLiteral("此物料编码不存在或不具备采购属性!");
inline const QString kRnMaterialTwice = QStringLiteral("在这张单据中，此物料编码已存在!");

// A line that now holds `material` (empty: none) keeps its source lines only
// while that is the material they were copied with: typed over with another,
// it becomes a line typed by hand.
void dropSourceLinks(ReceiptNoticeLine &line, const QString &material);

// Keeps quantity x price = amount on a line after the cell `code` changed
// ("006" quantity, "007" price, "008" amount). A computed amount is written
// with `amountDecimals`, a computed price with `priceDecimals`; the quantity
// is never rounded. A price typed without a quantity, or an amount typed
// without one, clears the three: there is nothing to compute from.
void recalcNoticeLine(ReceiptNoticeLine &line, QStringView code, int priceDecimals, int amountDecimals);

// Quantity "006", price "007" or amount "008" of line `lineNumber` as typed:
// a number not below zero, written back plain (an empty cell becomes "0"),
// then the line recomputed; else "请输入数字!" or "数量不能小于零!",
// "单价不能小于零!", "金额不能小于零!" at that cell.
BillOutcome checkNoticeFigure(ReceiptNoticeLine &line, int lineNumber, QStringView code, int priceDecimals,
                              int amountDecimals);

// The grid's cell check without the grid. The window calls checkCell for a
// cell the operator changed; on a refusal it shows the message and reopens
// the editor of the cell the outcome names (the batch cell for an expiry
// date typed without a batch).
class ReceiptNoticeLineRules {
public:
    ReceiptNoticeLineRules(Connection &conn, ReceiptNoticeContext ctx);

    // "001": a purchasable material found by code or exact name, on no other
    // line, fills code, name, model, unit and the inspection flag ("011",
    // "True"/"False"); an empty code empties name, model and unit. Another
    // material than the order line's drops the line's order line.
    // "006".."008": non-negative numbers, written back plain, then the line
    // recomputed. "009": a date not before the notice date, only with a batch.
    BillOutcome checkCell(QVector<ReceiptNoticeLine> &lines, int index, QStringView code,
                          const ReceiptNoticeHeader &header);

private:
    Connection &conn_;
    ReceiptNoticeContext ctx_;
};

// The return notice's cell check: "001" a purchasable material by code or
// exact name, on no other line, fills code, name, model, unit and the batch
// flag and empties the batch (a material changed by hand also drops the
// source lines the line was filled from); an empty code empties the row's
// goods cells. "005" keeps a batch only for a batch-managed material.
// "006".."008" as checkNoticeFigure.
BillOutcome checkReturnNoticeCell(Connection &conn, const ReceiptNoticeContext &ctx,
                                  QVector<ReceiptNoticeLine> &lines, int index, QStringView code);

} // namespace ly
