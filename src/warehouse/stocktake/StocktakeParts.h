#pragma once
// What the stocktake store's files share (Stocktake.cpp and the Stocktake*.cpp
// beside it, one class split by what it does): the scales its quantities and
// amounts are stored at, a place as codes compare, a line's amounts and where
// its header keeps its booking. For those files only.
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/stocktake/Stocktake.h"

#include <QString>

namespace ly::stocktake {

inline constexpr int kQuantityScale = 6;
inline constexpr int kAmountScale = 4;

inline QString folded(const QString &code) { return code.trimmed().toLower(); }

// A line's place as codes compare.
inline QString placeKey(const QString &material, const QString &area, const QString &batch)
{
    return folded(material) + QChar(0x1f) + folded(area) + QChar(0x1f) + folded(batch);
}

// The amounts follow the quantities and prices: the difference at the
// planned price and at the unit price, signed as the difference.
inline void computeAmounts(StocktakeLine &l)
{
    l.planMoney = (l.difference() * l.planPrice).rounded(kAmountScale);
    l.money = (l.difference() * l.price).rounded(kAmountScale);
}

// Where Kf_InventoryMain keeps a stocktake's booking.
inline const BookingColumns kStocktakeBooking{QStringLiteral("Kf_InventoryMain"), QStringLiteral("InventoryMainId"),
                                              QStringLiteral("kjyear"),           QStringLiteral("period"),
                                              QStringLiteral("BillDate"),         QStringLiteral("WhCode")};

} // namespace ly::stocktake
