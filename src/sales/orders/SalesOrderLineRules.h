#pragma once
#include "core/FieldChecks.h"
#include "core/KeptRows.h"
#include "core/LineArithmetic.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrder.h"

#include <QDate>
#include <optional>

namespace ly {

class Connection;

// What a line is refused with, by the cell check and again by the save.
inline const QString kMaterialMissing = QStringLiteral("此存货编码不存在!");
inline const QString kPrepareBeforeOrder = QStringLiteral("预发货日期必须大于等于订单日期!");

// What the material cell of an order, a quotation or a contract takes, for
// the save to confirm the row it keeps: a sellable material, refused as the
// cell's check refuses it.
KeptCellRule saleMaterialRule();
// What the order's supplier cell takes: a supplier of the name it shows.
KeptCellRule orderSupplierRule();

// Recomputes quantity, prices, tax and amounts of a line after the cell of
// `code` was edited: "005" quantity and "006" price with tax give the amounts
// and the price without tax; "009" the amount with tax, "010" the price
// without tax and "011" the amount without tax work back to the rest; "018"
// the purchase price gives the purchase amount. Each step reads the text the
// step before it wrote. A line without quantity is left as it is.
void recalcSalesOrderLine(SalesOrderLine &line, QStringView code, int priceDecimals, int amountDecimals);

// The columns 005 to 011 of the order's line, which a quotation's and a
// contract's line share code for code.
const QStringList &salesArithmeticCodes();

// The same arithmetic on such a line: its shared columns recomputed as an
// order line's.
template <class Line>
void recalcAsSalesOrderLine(Line &line, QStringView code, int priceDecimals, int amountDecimals)
{
    SalesOrderLine order;
    for (const QString &c : salesArithmeticCodes())
        order.setCell(c, line.cell(c));
    recalcSalesOrderLine(order, code, priceDecimals, amountDecimals);
    for (const QString &c : salesArithmeticCodes())
        line.setCell(c, order.cell(c));
}

// A planned delivery date typed in a line cell of a sales document: empty
// passes; otherwise rewritten yyyy-mm-dd, or the refusal's text when it is no
// date or lies before the document's date (`beforeDocument`).
std::optional<QString> plannedDateRefusal(QString &cell, const QString &documentDate, const QString &beforeDocument,
                                          const QDate &businessDate);

// What a material gives a line when it is chosen.
struct SalesMaterial {
    QString MNumber;
    QString MName;
    QString Model;
    QString SaleUnitName;
    QString fengzhuang;          // goes to the description "021"
    QString baozhuang;           // goes to the brand "016"
    Decimal ConsultPrice;        // reference sale price, standard currency
    std::optional<Decimal> Cess; // tax rate in per cent; none for NULL
};

// Steps of a chosen material: names, the price in the order's currency (only
// when the order has a currency; a rate that is empty or 0 refuses it), the
// tax rate, quantity 1, and the line recomputed from the quantity.
BillOutcome applySalesMaterial(SalesOrderLine &line, const SalesMaterial &material, const SalesOrderHeader &header,
                               const SalesOrderContext &ctx);

// The line rules of the order's entry grid (the grid's cell check without the
// grid): the window calls checkCell for a cell the operator has changed and,
// on a refusal, shows the message and opens the cell's editor again.
class SalesOrderLineRules {
public:
    SalesOrderLineRules(Connection &conn, SalesOrderContext ctx);

    // Checks the cell `code` of `line` (line number `lineNumber` for the
    // refusal's focus) and fills what follows from it. Materials are found by
    // code or name among the sellable ones; the planned delivery date must be
    // a date not before the order date and is rewritten yyyy-mm-dd, and so is
    // the shipping date (024), any day; a supplier must exist by name (an
    // emptied supplier cell passes).
    BillOutcome checkCell(SalesOrderLine &line, QStringView code, const SalesOrderHeader &header, int lineNumber = 0);

    // The sellable material whose code or name is `text`.
    std::optional<SalesMaterial> findMaterial(const QString &text);

private:
    Connection &conn_;
    SalesOrderContext ctx_;
};

} // namespace ly
