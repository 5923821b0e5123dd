/*
 * Checks and completes the cells of one receipt line. The cells map column codes to text: 001 to
 * 004 describe the material, 005 is the area, 006 the batch, 008 and 009 price and amount, 010 the
 * expiry date, 011 the quantity, 012 and 013 the planned price and amount, 901 and 902 the
 * material's batch and shelf-life flags. checkStockInCell runs for one changed cell and may
 * rewrite others, with recalcRow keeping prices and amounts in step. checkStockInLine changes
 * nothing and looks for required cells left empty.
 */
#include "warehouse/stock-in/StockInLineRules.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseCellRules.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

QString flag(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// An empty flag counts as false; only a set, false flag clears a cell.
bool flagFalse(const QString &text) { return !text.trimmed().isEmpty() && text.trimmed() != u"True"; }

BillOutcome refuse(const QString &message, const char *column)
{
    // The functions here see one line's cells but not its row number, so the row is given as 0.
    return BillOutcome::refused(message).atCell(0, QString::fromLatin1(column));
}

const QString k(const char *key) { return QString::fromLatin1(key); }

// The amounts of the line after the cell `key` changed; the quantity is the
// quantity received.
void recalcRow(StockInCells &c, const QString &key, const StockInLineContext &w)
{
    const Decimal q = num(c.value(k("011")));
    const auto amount = [&](const Decimal &v) { return stockInNumberText(v, w.amountDecimals); };
    const auto price = [&](const Decimal &v) { return stockInNumberText(v, w.priceDecimals); };
    // A new price sets the amount: 0.35 with quantity 100 gives 35. If the rounded amount is 0,
    // both cells end up empty.
    if (key == u"008") {
        c[k("009")].clear();
        const Decimal m = (num(c.value(k("008"))) * q).rounded(w.amountDecimals);
        if (!m.isZero())
            c[k("009")] = amount(m);
        else
            c[k("008")].clear(); // a price is kept only with a quantity
        return;
    }
    // A new amount sets the price and stays as typed: 10 over 3 at four decimals gives 3.3333.
    // With no quantity the price is left empty, which also avoids dividing by zero.
    if (key == u"009") {
        c[k("008")].clear();
        if (!q.isZero()) {
            const Decimal p = (num(c.value(k("009"))) / q).rounded(w.priceDecimals);
            if (!p.isZero())
                c[k("008")] = price(p);
        }
        return;
    }
    if (key != u"011" || q.isZero())
        return;
    // The amounts stay; the prices follow them.
    const Decimal p = (num(c.value(k("009"))) / q).rounded(w.priceDecimals);
    c[k("008")] = p.isZero() ? QString() : price(p);
    // The plan amount leads if there is one. With plan price 2 and no plan amount, quantity 5
    // gives amount 10; changing the quantity to 10 then keeps that amount and turns the plan price
    // into 1.
    const Decimal plan = (num(c.value(k("013"))) / q).rounded(w.priceDecimals);
    if (!plan.isZero()) {
        c[k("012")] = price(plan);
        return;
    }
    c[k("013")] = amount((num(c.value(k("012"))) * q).rounded(w.amountDecimals));
}

} // namespace

QString stockInNumberText(const Decimal &value, int decimals)
{
    const QString text = value.toString(decimals);
    // With no decimals a point is still added, so 12 becomes "12.".
    return decimals <= 0 ? text + u'.' : text;
}

BillOutcome checkStockInCell(Connection &conn, const StockInContext &ctx, const StockInLineContext &where,
                             StockInCells &c, const QString &key)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    const QString text = c.value(key).trimmed();
    if (key == u"001") {
        if (text.isEmpty()) {
            clearMaterialCells(c);
        } else {
            // The purchase attribute is required for a name as for a code.
            const RecordSet m = conn.query(QStringLiteral("SELECT MNumber, MName, model, primaryunitname, ispcgl, "
                                                          "isbzqgl, planprice FROM gy_material WHERE (ispurchase = 1 "
                                                          "OR ? = 0) AND (MNumber = ? OR MName = ?) "
                                                          "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                               Dialect::limit(1),
                                           {where.purchasableOnly ? 1 : 0, text, text, text});
            // A text that is one material's code and another's name finds the first, as the query
            // sorts code matches ahead. Nothing has been written to the line yet, so a refused
            // entry leaves its other cells as they were.
            if (m.eof())
                return refuse(QStringLiteral("此物料编码不存在!"), "001");
            c[k("901")] = flag(m.toInt(u"ispcgl") != 0);
            c[k("902")] = flag(m.toInt(u"isbzqgl") != 0);
            c[k("001")] = m.trimmed(u"MNumber");
            c[k("002")] = m.trimmed(u"MName");
            c[k("003")] = m.trimmed(u"model");
            c[k("004")] = m.trimmed(u"primaryunitname");
            const Decimal plan = m.dec(u"planprice");
            c[k("012")] = plan.toString();
            if (!c.value(k("011")).trimmed().isEmpty())
                c[k("013")] = stockInNumberText((plan * num(c.value(k("011")))).rounded(where.amountDecimals),
                                                where.amountDecimals);
        }
        // These two checks read the flags set above, so they must come after the lookup; a batch
        // or date left from the previous material goes when the new one does not use it.
        if (opt[KF_Batch] == 1 && flagFalse(c.value(k("901"))))
            c[k("006")].clear();
        if (opt[KF_Quan] == 1 && flagFalse(c.value(k("902"))))
            c[k("010")].clear();
        return BillOutcome::done();
    }
    if (key == u"005") {
        if (text.isEmpty())
            return BillOutcome::done();
        return takeAreaCell(conn, where.warehouse, c);
    }
    if (key == u"006") {
        if (opt[KF_Batch] == 1 && flagFalse(c.value(k("901"))))
            c[k("006")].clear();
        return BillOutcome::done();
    }
    if (key == u"010") {
        if (opt[KF_Quan] != 1)
            return BillOutcome::done();
        // Stricter than the batch cell: an empty flag clears the date too, not only a false one.
        if (c.value(k("902")).trimmed() != u"True") {
            c[k("010")].clear();
            return BillOutcome::done();
        }
        return takeExpiryCell(c, text, where.today, where.receiptDate,
                              QStringLiteral("失效日期不能小于系统登陆日期!"));
    }
    if (key == u"011") {
        if (where.quantityNeedsMaterial && c.value(k("001")).trimmed().isEmpty())
            return refuse(QStringLiteral("请先输入物料!"), "001");
        const Decimal q = num(c.value(k("011")));
        // Zero is refused before recalcRow, which divides by the quantity.
        if (q.isZero())
            return refuse(QStringLiteral("实收数量不能为0!"), "011");
        // The limits only warn: the line passes either way.
        if (where.warnStockLimits && opt[KF_Alart] == 1)
            WarnStockLimits(conn, stockLimitSource(opt[KF_HLFlag]),
                            StockKey{where.warehouse.trimmed(), c.value(k("900")).trimmed(),
                                     c.value(k("001")).trimmed(), QString()},
                            where.red ? -q : q, StockMove::Receipt, 0);
        recalcRow(c, key, where);
        return BillOutcome::done();
    }
    if (key == u"008" || key == u"009")
        recalcRow(c, key, where);
    return BillOutcome::done();
}

BillOutcome checkStockInLine(const StockInContext &ctx, bool areaColumnShown, const StockInCells &c)
{
    // The first empty required cell ends the check, in the order area, batch, expiry date. The
    // area is asked for only while its column is shown, batch and date only when the material's
    // flag reads True.
    const std::array<int, 8> &opt = ctx.stockOptions;
    if (opt[KF_Area] == 1 && areaColumnShown && c.value(k("005")).trimmed().isEmpty())
        return refuse(QStringLiteral("仓库设置为货区管理,货区不能为空!"), "005");
    if (opt[KF_Batch] == 1 && c.value(k("901")).trimmed() == u"True" && c.value(k("006")).trimmed().isEmpty())
        return refuse(QStringLiteral("物料设置为批次管理,批号不能为空!"), "006");
    if (opt[KF_Quan] == 1 && c.value(k("902")).trimmed() == u"True" && c.value(k("010")).trimmed().isEmpty())
        return refuse(QStringLiteral("物料设置为保质期管理,失效日期不能为空!"), "010");
    return BillOutcome::done();
}

} // namespace ly
