/*
 * Judges a sales issue line while the operator types it, and once more when he leaves it. A
 * changed cell comes in by its column key together with the whole line, and the check rewrites the
 * line in place: codes, names, flags and amounts go back into the same map. Choosing a material
 * stores its batch flag in "901", and the later checks of area, batch and quantity read it there,
 * so the material has to come first. Stock is judged once quantity and place are known, and the
 * amounts follow only when that passes.
 */
#include "warehouse/sell-out/SellOutLineRules.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseCellRules.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

QString flag(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// An empty flag counts as false, so a line whose material has not filled "901" is not treated as
// batch-managed.
bool isTrue(const QString &text) { return text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0; }

// The check sees a single line and does not know its number, so the refusal carries row 0 and only
// the column is meaningful.
BillOutcome refuse(const QString &message, const char *column)
{
    return BillOutcome::refused(message).atCell(0, QString::fromLatin1(column));
}

// Zero becomes an empty cell, so a computed amount of 0 shows as blank.
QString plain(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }

// Reads quantity, area code and batch from the cells, so callers must write the normalised values
// back before calling it.
BillOutcome checkStock(Connection &conn, const SellOutContext &ctx, const SellOutLineContext &where,
                       const SellOutCells &c)
{
    const Decimal typed = num(c.value(QStringLiteral("011")));
    // The place is keyed by the area code in "900", not by the name the operator sees in "005".
    const StockKey key{where.warehouse, c.value(QStringLiteral("900")).trimmed(),
                       c.value(QStringLiteral("001")).trimmed(), c.value(QStringLiteral("006")).trimmed()};
    // A typed 5 is 5 on a blue issue and -5 on a red one. Only the limit warning uses this signed
    // value; the stock check gets the cells and the colour.
    const Decimal quantity = where.red ? -typed : typed;
    if (BillOutcome o = checkIssueCellStock(conn, where.warehouse, c, QStringLiteral("011"), where.red,
                                            where.documentId, where.shown);
        !o)
        return o;
    // The limits only warn: the line passes either way.
    if (ctx.stockOptions[KF_Alart] == 1)
        WarnStockLimits(conn, stockLimitSource(ctx.stockOptions[KF_HLFlag]), key, quantity, StockMove::Issue,
                        where.documentId);
    return BillOutcome::done();
}

// An edited amount drives the price; any other key drives the amounts from quantity and prices.
// With quantity 3 and amount 10 at 4 price decimals the price becomes 3.3333, and the amount stays
// 10 instead of being recomputed to 9.9999.
void recalc(SellOutCells &c, const QString &key, const SellOutLineContext &where)
{
    const Decimal q = num(c.value(QStringLiteral("011")));
    if (key == u"009") {
        // Without a quantity there is nothing to divide by, so the price keeps its value.
        if (!q.isZero())
            c[QStringLiteral("008")] = plain((num(c.value(QStringLiteral("009"))) / q).rounded(where.priceDecimals));
        return;
    }
    c[QStringLiteral("009")] = plain((q * num(c.value(QStringLiteral("008")))).rounded(where.amountDecimals));
    // Without a plan price the plan amount is left as it stands, not blanked.
    if (!num(c.value(QStringLiteral("012"))).isZero())
        c[QStringLiteral("013")] = plain((q * num(c.value(QStringLiteral("012")))).rounded(where.amountDecimals));
}

} // namespace

BillOutcome checkSellOutCell(Connection &conn, const SellOutContext &ctx, const SellOutLineContext &where,
                             SellOutCells &c, const QString &key)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    const QString text = c.value(key).trimmed();
    const bool noMaterial = c.value(QStringLiteral("001")).trimmed().isEmpty();
    if (key == u"001") {
        if (text.isEmpty()) {
            for (const char *k : {"002", "003", "004"})
                c[QString::fromLatin1(k)].clear();
            return BillOutcome::done();
        }
        // The operator may type a code or a name. If the text is one material's code and another's
        // name, the code wins; among equal names the lowest code is taken.
        const RecordSet m = conn.query(QStringLiteral("SELECT MNumber, MName, model, primaryunitname, ispcgl, isbzqgl, "
                                                      "planprice FROM gy_material WHERE (issale = 1 OR isinthemill = 1) "
                                                      "AND (MNumber = ? OR MName = ?) "
                                                      "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                           Dialect::limit(1),
                                       {text, text, text});
        if (m.eof())
            return refuse(QStringLiteral("此物料编码不存在!"), "001");
        // The code replaces what was typed, so a material found by name is still stored by its
        // code.
        c[QStringLiteral("001")] = m.trimmed(u"MNumber");
        c[QStringLiteral("002")] = m.trimmed(u"MName");
        c[QStringLiteral("003")] = m.trimmed(u"model");
        c[QStringLiteral("004")] = m.trimmed(u"primaryunitname");
        c[QStringLiteral("901")] = flag(m.toInt(u"ispcgl") != 0);
        c[QStringLiteral("902")] = flag(m.toInt(u"isbzqgl") != 0);
        // A batch left from the previous material would not fit one that keeps no batches. With
        // batch management off the batch stays.
        if (opt[KF_Batch] == 1 && m.toInt(u"ispcgl") == 0)
            c[QStringLiteral("006")].clear();
        return BillOutcome::done();
    }
    // Handled before the empty-text test below, so that clearing a price or an amount also
    // recomputes its counterpart.
    if (key == u"008" || key == u"009") {
        recalc(c, key, where);
        return BillOutcome::done();
    }
    // The expiry asks nothing of the line here; typed, it is a date.
    if (key == u"010")
        return takeDateCell(c, "010", QDate::currentDate());
    // Emptying the area, batch or quantity is accepted here; checkSellOutLine asks for a required
    // area or batch when the line is left.
    if (text.isEmpty() || (key != u"005" && key != u"006" && key != u"011"))
        return BillOutcome::done();
    if (noMaterial)
        return refuse(QStringLiteral("请先输入物料!"), "001");
    const Decimal quantity = num(c.value(QStringLiteral("011")));
    // Both the account option and the material's own flag must be on.
    const bool batchManaged = opt[KF_Batch] == 1 && isTrue(c.value(QStringLiteral("901")));
    if (key == u"005") {
        const std::optional<StorageArea> a = CheckStorageArea(conn, where.warehouse, text);
        if (!a)
            return refuse(QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"), "005");
        c[QStringLiteral("005")] = a->name;
        c[QStringLiteral("900")] = a->code;
        // Stock waits until the batch is known too. With quantity 5 typed and the batch of a
        // batch-managed material still empty, entering the area checks nothing, and entering the
        // batch later does.
        if (!quantity.isZero() && (!batchManaged || !c.value(QStringLiteral("006")).trimmed().isEmpty()))
            return checkStock(conn, ctx, where, c);
        return BillOutcome::done();
    }
    if (key == u"006") {
        if (opt[KF_Batch] == 1 && !c.value(QStringLiteral("901")).trimmed().isEmpty()) {
            // A batch typed for a material without batches is dropped silently, not refused.
            if (!batchManaged) {
                c[QStringLiteral("006")].clear();
                return BillOutcome::done();
            }
            if (!IssueBatchCellTakes(conn, where.warehouse, c.value(QStringLiteral("001")), text, where.red))
                return refuse(QStringLiteral("此批号不存在!"), "006");
        }
        if (!quantity.isZero() && (opt[KF_Area] != 1 || !c.value(QStringLiteral("005")).trimmed().isEmpty()))
            return checkStock(conn, ctx, where, c);
        return BillOutcome::done();
    }
    // "011": the operator types the quantity positive; the colour gives the sign.
    if (quantity.isZero())
        return refuse(QStringLiteral("实发数量不能为0!"), "011");
    if (quantity.sign() < 0)
        return refuse(QStringLiteral("实发数量不能为负数!"), "011");
    // The refusal names the area column although the quantity was edited, since that is the cell
    // to fill first.
    if (opt[KF_Area] == 1 && where.warehouseAreas && c.value(QStringLiteral("005")).trimmed().isEmpty())
        return refuse(QStringLiteral("请先输入货区!"), "005");
    if (batchManaged && c.value(QStringLiteral("006")).trimmed().isEmpty())
        return refuse(QStringLiteral("请先输入批号!"), "006");
    // Judged before recalc, so a refused quantity leaves the amounts as they were.
    if (BillOutcome o = checkStock(conn, ctx, where, c); !o)
        return o;
    recalc(c, key, where);
    return BillOutcome::done();
}

// Works from the cells alone, without a database read, and so relies on the flag that the material
// check stored in "901".
BillOutcome checkSellOutLine(const SellOutContext &ctx, bool areaColumnShown, const SellOutCells &c)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    if (opt[KF_Area] == 1 && areaColumnShown && c.value(QStringLiteral("005")).trimmed().isEmpty())
        return refuse(QStringLiteral("仓库设置为货区管理,货区不能为空!"), "005");
    if (opt[KF_Batch] == 1 && isTrue(c.value(QStringLiteral("901"))) && c.value(QStringLiteral("006")).trimmed().isEmpty())
        return refuse(QStringLiteral("物料设置为批次管理,批号不能为空!"), "006");
    return BillOutcome::done();
}

} // namespace ly
