#pragma once
#include "sales/returns/ReturnLinePrices.h"
#include "sales/returns/SalesReturn.h"

namespace ly {

class Connection;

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
