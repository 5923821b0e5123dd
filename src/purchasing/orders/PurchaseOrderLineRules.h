#pragma once
#include "db/Decimal.h"
#include "purchasing/orders/PurchaseOrder.h"

#include <optional>

namespace ly {

class Connection;

inline const QString kPoMaterialNotPurchasable = QStringLiteral("此物料编码不存在或不具备采购属性!");
inline const QString kPoMaterialTwice = QStringLiteral("在这张单据中，此物料编码已存在!");
inline const QString kPoArrivalBeforeOrder = QStringLiteral("计划到货日期不能小于订单日期!");
inline const QString kPoBadTaxRate = QStringLiteral("物料税率不正确,不能计算不含税金额!");

// Recomputes a line after the cell `code` changed ("001" material, "005"
// quantity, "006" price with tax, "007" amount with tax). The tax rate in the
// line is in percent, so amounts without tax are the amounts with tax divided
// by 1 + rate / 100. Prices come out with `priceDecimals`, amounts with
// `amountDecimals`, the tax as plain text of the difference. Each step reads
// back the text the step before wrote, as the grid does. A rate of -100 %
// cannot be divided out and is refused (kPoBadTaxRate) with the line as it was.
BillOutcome recalcPurchaseOrderLine(PurchaseOrderLine &line, QStringView code, int priceDecimals, int amountDecimals);

// A purchasable material as a line takes it.
struct PurchaseMaterial {
    QString MNumber;
    QString MName;
    QString Model;
    QString PurUnitName;
    QString Cess; // percent, as stored
    QString fengzhuang;
    QString baozhuang;
};

// Copies a material into a line: code, name, model, purchase unit and tax
// rate; the material's description goes to the line's description "014" and
// its brand to the line's brand "010". Without a material those cells empty.
void applyPurchaseMaterial(PurchaseOrderLine &line, const std::optional<PurchaseMaterial> &material);

// The grid's cell check without the grid: the window calls checkCell for a
// cell the operator changed and, on a refusal, shows the message and reopens
// the cell's editor.
class PurchaseOrderLineRules {
public:
    PurchaseOrderLineRules(Connection &conn, PurchaseOrderContext ctx);

    // Checks cell `code` of lines[index] and fills what follows from it:
    // a material found by code or exact name among the purchasable ones and
    // on no other line; quantity, price and amount non-negative numbers
    // rewritten as plain numbers; the planned arrival date a date, rewritten
    // yyyy-mm-dd, not before the order date.
    BillOutcome checkCell(QVector<PurchaseOrderLine> &lines, int index, QStringView code,
                          const PurchaseOrderHeader &header);

    // The purchasable material whose code or exact name is `text`.
    std::optional<PurchaseMaterial> findMaterial(const QString &text);

private:
    Connection &conn_;
    PurchaseOrderContext ctx_;
};

// A typed date (readTypedDate) as yyyy-mm-dd; "" when the text is no date.
QString normalizedArrivalDate(const QString &text);

} // namespace ly
