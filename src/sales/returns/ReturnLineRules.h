#pragma once
#include "sales/returns/SalesReturn.h"

namespace ly {

class Connection;

// Recomputes prices, tax and amounts of a return line after the cell of
// `code` changed: "006" the quantity gives the amounts at the line's prices;
// "007" the price with tax and "013" the price without tax give the amounts;
// "009" the amount with tax and "010" the amount without tax work back to
// the prices (nothing without a quantity). Each step reads the text the step
// before it wrote; amounts are written with `amountDecimals`, prices with
// `priceDecimals`. A tax rate of -1 or below gives no price without tax from
// a price with tax (the cell keeps what it held) instead of dividing by zero
// or by a negative factor.
void recalcReturnLine(ReturnLine &line, QStringView code, int priceDecimals, int amountDecimals);

// The cell check of the return's entry grid, without the grid. checkCell
// examines the cell `code` of line `index` of `lines` (the other lines are
// what the duplicate test compares with), fills what follows from it and
// recomputes the line; a refusal leaves the line as it was and points at the
// cell. With a source delivery in the header (field 2), a material must be a
// line of that delivery and brings the delivery line's key and remainder;
// without one it comes from the material file.
class ReturnLineRules {
public:
    ReturnLineRules(Connection &conn, const ReturnContext &ctx);

    BillOutcome checkCell(QVector<ReturnLine> &lines, int index, QStringView code, const ReturnHeader &header,
                          long long returnId = 0);

private:
    BillOutcome fillFromSourceLine(ReturnLine &line, const QString &deliveryCode, const QString &text,
                                   long long returnId);
    BillOutcome fillFromMaterial(ReturnLine &line, const QString &text, const ReturnHeader &header);

    Connection &conn_;
    ReturnContext ctx_;
};

} // namespace ly
