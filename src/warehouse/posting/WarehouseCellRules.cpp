/*
 * Applies the rules of a warehouse document line while its cells are edited, on a map from column
 * code to cell text that is changed in place. The functions that take a cell check its text, write
 * it back in normal form and return an outcome; a refusal names the column and leaves the cells as
 * they were. Stock checks and limit warnings build their key from cells 001, 900 and 006, so
 * material and area have to be taken first. The questions about stock itself go to StockServices.
 */
#include "warehouse/posting/WarehouseCellRules.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"

namespace ly {

QString cellFlag(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

bool cellFlagSet(const QString &text) { return text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0; }

// An empty cell is neither set nor cleared, so a flag not filled in yet can be told from one that
// is off. Other text than true counts as cleared.
bool cellFlagCleared(const QString &text) { return !text.trimmed().isEmpty() && !cellFlagSet(text); }

QString cellNumberText(const Decimal &value, int decimals)
{
    // With 2 decimals 12.4 becomes 12.40; with 0 decimals a point is appended, giving 12. with
    // nothing after it.
    const QString text = value.rounded(decimals).toString(decimals);
    return decimals <= 0 ? text + u'.' : text;
}

// The edited cell, named by key, decides which cells follow: a price sets the money, money sets
// the price, and a quantity keeps the money and resets the price. Another key changes nothing.
void recalcWarehouseMoney(WarehouseCells &c, const QString &key, const WarehouseMoneyCells &col, int priceDecimals,
                          int amountDecimals)
{
    const auto num = [&c](const QString &k) { return leadingDecimal(c.value(k)); };
    const Decimal q = num(col.quantity);
    const auto money = [&](const Decimal &v) { return cellNumberText(v, amountDecimals); };
    const auto price = [&](const Decimal &v) { return cellNumberText(v, priceDecimals); };
    const auto nonZero = [](const Decimal &v, int decimals) { return !v.rounded(decimals).isZero(); };
    if (key == col.price) {
        const Decimal m = num(col.price) * q;
        if (nonZero(m, amountDecimals))
            c[col.money] = money(m);
        else
            c[col.price].clear(); // a price is kept only with a quantity
        return;
    }
    // Everything below divides by the quantity, so an empty or zero one has to stop here.
    if (q.isZero())
        return;
    if (key == col.money) {
        const Decimal p = num(col.money) / q;
        if (nonZero(p, priceDecimals))
            c[col.price] = price(p);
        return;
    }
    if (key != col.quantity)
        return;
    // Money of 10.00 with quantity 4 gives price 2.50; changing the quantity to 5 gives 2.00. A
    // price that rounds to zero empties the cell.
    const Decimal p = num(col.money) / q;
    c[col.price] = nonZero(p, priceDecimals) ? price(p) : QString();
    const Decimal planPrice = num(col.planMoney) / q;
    // Plan money wins over plan price when it yields one. Otherwise the plan money is filled from
    // the price: plan price 3 and quantity 4 give 12.00 at two decimals.
    if (nonZero(planPrice, priceDecimals)) {
        c[col.planPrice] = price(planPrice);
        return;
    }
    c[col.planMoney] = money(num(col.planPrice) * q);
}

BillOutcome checkIssueCellStock(Connection &conn, const QString &warehouse, const WarehouseCells &c,
                                const QString &quantityKey, bool red, long long documentId,
                                const ShownStockLines &shown)
{
    // The area comes from 900, the code that takeAreaCell stores, and not from 005, which holds
    // the name shown.
    WarehouseLine typed;
    typed.material = c.value(QStringLiteral("001")).trimmed();
    typed.area = c.value(QStringLiteral("900")).trimmed();
    typed.batch = c.value(QStringLiteral("006")).trimmed();
    typed.quantity = leadingDecimal(c.value(quantityKey));
    const std::optional<Decimal> available = stockShortAtLine(conn, StockFlow::Issue, warehouse, documentId, shown,
                                                              warehouseStockLine(typed, 0, red, 0));
    if (available)
        return BillOutcome::refused(StockShortage(typed.material, *available).message()).atCell(0, quantityKey);
    return BillOutcome::done();
}

BillOutcome takeAreaCell(Connection &conn, const QString &warehouse, WarehouseCells &c)
{
    const std::optional<StorageArea> a = CheckStorageArea(conn, warehouse, c.value(QStringLiteral("005")).trimmed());
    if (!a)
        return BillOutcome::refused(QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"))
            .atCell(0, QStringLiteral("005"));
    // The typed text may be a code or a name; afterwards 005 holds the name and 900 the code, so
    // later stock queries do not depend on what was typed.
    c[QStringLiteral("005")] = a->name.trimmed();
    c[QStringLiteral("900")] = a->code.trimmed();
    return BillOutcome::done();
}

BillOutcome cellRefusal(const QString &message, const char *column)
{
    return BillOutcome::refused(message).atCell(0, QString::fromLatin1(column));
}

StockKey cellStockKey(const QString &warehouse, const WarehouseCells &c)
{
    return StockKey{warehouse.trimmed(), c.value(QStringLiteral("900")).trimmed(),
                    c.value(QStringLiteral("001")).trimmed(), c.value(QStringLiteral("006")).trimmed()};
}

void warnCellStockLimits(Connection &conn, const std::array<int, 8> &stockOptions, const QString &warehouse,
                         const WarehouseCells &c, const QString &quantityKey, bool red, StockMove move,
                         long long documentId)
{
    // Without the option no query is made. The warning's result is dropped, so a crossed limit
    // does not refuse the cell.
    if (stockOptions[KF_Alart] != 1)
        return;
    StockKey key = cellStockKey(warehouse, c);
    key.batch.clear();
    const Decimal q = leadingDecimal(c.value(quantityKey));
    WarnStockLimits(conn, stockLimitSource(stockOptions[KF_HLFlag]), key, red ? -q : q, move, documentId);
}

void fillMaterialCells(WarehouseCells &c, const CellMaterial &m, const WarehouseMoneyCells &columns,
                       int amountDecimals)
{
    c[QStringLiteral("901")] = cellFlag(m.batch);
    c[QStringLiteral("902")] = cellFlag(m.shelfLife);
    c[QStringLiteral("001")] = m.code;
    c[QStringLiteral("002")] = m.name;
    c[QStringLiteral("003")] = m.model;
    c[QStringLiteral("004")] = m.unit;
    c[columns.planPrice] = m.planPrice.toString();
    // A blank quantity leaves the plan money as it is; plan price 2.5 with quantity 4 writes 10.00
    // at two decimals.
    if (!c.value(columns.quantity).trimmed().isEmpty())
        c[columns.planMoney] = cellNumberText(m.planPrice * leadingDecimal(c.value(columns.quantity)), amountDecimals);
}

void clearMaterialCells(WarehouseCells &c)
{
    // Name, model and unit go, while the code in 001, the flags and the price cells stay.
    for (const char *col : {"002", "003", "004"})
        c[QString::fromLatin1(col)].clear();
}

BillOutcome takeExpiryCell(WarehouseCells &c, const QString &text, const QDate &today, const QDate &floor,
                           const QString &beforeFloor)
{
    if (text.isEmpty())
        return cellRefusal(QStringLiteral("此物料为保质期管理的物料,失效日期不能为空!"), "010");
    const std::optional<QDate> d = readTypedDate(text);
    if (!d)
        return cellRefusal(invalidDateMessage(today), "010");
    // An invalid floor means no lower bound, and a date equal to the floor passes.
    if (floor.isValid() && *d < floor)
        return cellRefusal(beforeFloor, "010");
    c[QStringLiteral("010")] = d->toString(u"yyyy-MM-dd");
    return BillOutcome::done();
}

BillOutcome takeDateCell(WarehouseCells &c, const char *column, const QDate &today)
{
    const QString key = QString::fromLatin1(column);
    const QString text = c.value(key).trimmed();
    // A blank date is accepted here, unlike in takeExpiryCell, where the material demands one.
    if (text.isEmpty())
        return BillOutcome::done();
    const std::optional<QDate> d = readTypedDate(text);
    if (!d)
        return cellRefusal(invalidDateMessage(today), column);
    c[key] = d->toString(u"yyyy-MM-dd");
    return BillOutcome::done();
}

} // namespace ly
