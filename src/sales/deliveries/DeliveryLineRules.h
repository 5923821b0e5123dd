#pragma once
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "sales/deliveries/Delivery.h"

#include <optional>

namespace ly {

class Connection;

// What a delivery line is refused with by the cell check.
inline const QString kDeliveryMaterialMissing = QStringLiteral("此货物不存在!");
inline const QString kDeliveryMaterialNotForSale = QStringLiteral("此货物不具销售属性或被停用!");
inline const QString kDeliveryMaterialTwice = QStringLiteral("不能重复录入货物!");
inline const QString kDeliveryQuantityNegative = QStringLiteral("发货数量必须大于等于0!");
inline const QString kDeliveryReceivedNegative = QStringLiteral("实收数量必须大于等于0!");

// What the material cell of a delivery or of a return typed by hand takes,
// for the save to confirm the row it keeps: a material for sale and in use,
// a row gone and one no longer taken refused apart, as the cell's check
// refuses them.
inline KeptCellRule deliveryMaterialRule()
{
    return {QStringLiteral("gy_material"), QStringLiteral("MNumber"),
            QStringLiteral("COALESCE(issale, 0) <> 0 AND COALESCE(stopflag, 0) <> 1"), {}, kDeliveryMaterialMissing,
            kDeliveryMaterialNotForSale};
}

// Recomputes prices, tax and amounts of a delivery line after the cell of
// `code` changed: "007" the received quantity prices the line on what was
// received; "008" the price with tax and "015" the price without tax give
// the amounts; "010" the total and "011" the amount without tax work back to
// the prices (nothing without a delivered quantity). Each step reads the
// text the step before it wrote; amounts are written with `amountDecimals`,
// prices with `priceDecimals`.
void recalcDeliveryLine(DeliveryLine &line, QStringView code, int priceDecimals, int amountDecimals);

// A material as the delivery reads it from Xs_V_material.
struct DeliveryMaterial {
    QString MNumber;
    QString MName;
    QString Model;
    QString PrimaryUnitName;
    std::optional<Decimal> cess; // per cent
    Decimal consultprice;        // standard currency
    QString consultcost;
    QString fengzhuang;          // goes to the description "021"
    QString baozhuang;           // goes to the brand "017"
    bool forSale = false;        // issale set and not stopped
    bool isfew = false;
};

// The reference price in the delivery's currency: as it stands without a
// rate (empty rate text); divided by the rate for flag "0", multiplied for
// any other flag, kept at `priceDecimals` as the price cell and its save
// take it (a converted price runs to as many decimals as the division
// gives). A rate that is 0 or negative refuses it.
std::optional<Decimal> referencePrice(const Decimal &consultprice, const QString &rateText, const QString &flag,
                                      int priceDecimals);

// The line rules of the delivery's entry grid (its cell check without the
// grid). checkCell examines the cell `code` of line `index` of `lines` (the
// other lines are what the duplicate test compares with), fills what
// follows from it and recomputes the line; a refusal leaves the line as it
// was and points at the cell.
class DeliveryLineRules {
public:
    DeliveryLineRules(Connection &conn, const DeliveryContext &ctx);

    BillOutcome checkCell(QVector<DeliveryLine> &lines, int index, QStringView code, const DeliveryHeader &header,
                          bool receiptMode);

    // The material whose code or name is `text` (the first by code).
    std::optional<DeliveryMaterial> findMaterial(const QString &text);

private:
    // Whether line `orderSubId` of the header's source order holds the material.
    bool sourceLineHolds(const DeliveryHeader &header, long long orderSubId, const QString &wareCode);

    Connection &conn_;
    DeliveryContext ctx_;
};

} // namespace ly
