/*
 * Judges what is typed into a material issue line, one cell at a time and once more for the whole
 * line. checkMaterialIssueCell picks the rule by the column key and works on the caller's cell
 * map, which it may change: names, codes, a cleared batch, recalculated money. A refusal carries
 * the message and the column it belongs to. Area, batch and quantity can be typed in any order, so
 * the stock is checked from whichever of them completes the line.
 */
#include "warehouse/material-issue/MaterialIssue.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseCellRules.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

QString k(const char *key) { return QString::fromLatin1(key); }

const WarehouseMoneyCells &moneyCells()
{
    // Built once, at the first call. The keys are positional: quantity, price, money, plan price,
    // plan money. A swapped pair would still compile and put amounts into the wrong cells.
    static const WarehouseMoneyCells columns{k("011"), k("008"), k("009"), k("012"), k("013")};
    return columns;
}

void recalcRow(MaterialIssueCells &c, const QString &key, const MaterialIssueLineContext &w)
{
    recalcWarehouseMoney(c, key, moneyCells(), w.priceDecimals, w.amountDecimals);
}

// The quantity against the stock of its place, as the save judges it (a red
// line returns it). The limits only warn.
BillOutcome checkStock(Connection &conn, const MaterialIssueContext &ctx, const MaterialIssueLineContext &w,
                       const MaterialIssueCells &c)
{
    // The refusing check comes first, so the limits are looked at only for a quantity the stock
    // can bear.
    if (BillOutcome o = checkIssueCellStock(conn, w.warehouse, c, k("011"), w.red, w.documentId, w.shown); !o)
        return o;
    warnCellStockLimits(conn, ctx.stockOptions, w.warehouse, c, k("011"), w.red, StockMove::Issue, w.documentId);
    return BillOutcome::done();
}

// Fills or empties the material's cells from the typed text. The typed text may be a name; the
// material's own code, name, model, unit and plan price are what is handed on to the cells.
BillOutcome checkMaterial(Connection &conn, const MaterialIssueContext &ctx, const MaterialIssueLineContext &w,
                          MaterialIssueCells &c, const QString &text)
{
    if (text.isEmpty()) {
        clearMaterialCells(c);
    } else {
        // A purchasable material, typed by its code or by its name.
        const RecordSet rs = conn.query(QStringLiteral("SELECT MNumber, MName, Model, PrimaryUnitName, Ispcgl, Isbzqgl, "
                                                       "PlanPrice FROM gy_material WHERE isPurchase = 1 "
                                                       "AND (MNumber = ? OR MName = ?) "
                                                       "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                            Dialect::limit(1),
                                        {text, text, text});
        if (rs.eof())
            return cellRefusal(QStringLiteral("此物料编码不存在!"), "001");
        fillMaterialCells(c,
                          CellMaterial{rs.toInt(u"Ispcgl") != 0, rs.toInt(u"Isbzqgl") != 0, rs.trimmed(u"MNumber"),
                                       rs.trimmed(u"MName"), rs.trimmed(u"Model"), rs.trimmed(u"PrimaryUnitName"),
                                       rs.dec(u"PlanPrice")},
                          moneyCells(), w.amountDecimals);
    }
    // A batch typed for the previous material must not stay on a material that is not managed by
    // batch.
    if (ctx.stockOptions[KF_Batch] == 1 && cellFlagCleared(c.value(k("901"))))
        c[k("006")].clear();
    return BillOutcome::done();
}

// A cost object or project typed by its code or its name; `table` and its
// columns come from the fixed pair below.
BillOutcome checkCharge(Connection &conn, MaterialIssueCells &c, const QString &key, const QString &text)
{
    // An emptied cell passes and its kept code in 903 or 904 stays behind. That is harmless to the
    // draft, which takes the code only while the name cell has text.
    if (text.isEmpty())
        return BillOutcome::done();
    const bool cost = key == u"014";
    const QString sql = cost ? QStringLiteral("SELECT CostObjectCode AS Code, CostObjectName AS Name FROM KF_CostObject "
                                              "WHERE CostObjectCode = ? OR CostObjectName = ? "
                                              "ORDER BY CASE WHEN CostObjectCode = ? THEN 0 ELSE 1 END, CostObjectCode")
                             : QStringLiteral("SELECT ProjectCode AS Code, ProjectName AS Name FROM KF_Project "
                                              "WHERE ProjectCode = ? OR ProjectName = ? "
                                              "ORDER BY CASE WHEN ProjectCode = ? THEN 0 ELSE 1 END, ProjectCode");
    const RecordSet rs = conn.query(sql + Dialect::limit(1), {text, text, text});
    if (rs.eof())
        return cellRefusal(cost ? QStringLiteral("此成本对象不存在!") : QStringLiteral("此工程不存在!"),
                           cost ? "014" : "015");
    // The code goes to the companion cell and the typed cell turns into the name, so typing either
    // one ends in the same pair.
    c[k(cost ? "903" : "904")] = rs.trimmed(u"Code");
    c[key] = rs.trimmed(u"Name");
    return BillOutcome::done();
}

} // namespace

// The checks run in a fixed order and stop at the first refusal, by which time c may be partly
// changed; the caller should copy it back only after a pass. Keys without a rule here pass
// untouched.
BillOutcome checkMaterialIssueCell(Connection &conn, const MaterialIssueContext &ctx,
                                   const MaterialIssueLineContext &w, MaterialIssueCells &c, const QString &key)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    const QString text = c.value(key).trimmed();
    const bool noMaterial = c.value(k("001")).trimmed().isEmpty();
    // Both are needed: batches switched on in the stock options and the flag of this material.
    const bool batchManaged = opt[KF_Batch] == 1 && cellFlagSet(c.value(k("901")));
    const Decimal quantity = num(c.value(k("011")));
    if (key == u"001")
        return checkMaterial(conn, ctx, w, c, text);
    // Price and money are open to any value here, even before a material is chosen; only the
    // dependent amounts follow.
    if (key == u"008" || key == u"009") {
        recalcRow(c, key, w);
        return BillOutcome::done();
    }
    if (key == u"014" || key == u"015")
        return checkCharge(conn, c, key, text);
    if (key == u"005") {
        if (text.isEmpty())
            return BillOutcome::done();
        if (noMaterial)
            return cellRefusal(QStringLiteral("请先输入物料!"), "001");
        if (const BillOutcome o = takeAreaCell(conn, w.warehouse, c); !o)
            return o;
        // The stock is asked only once the place is fully known. With quantity 5 typed and a batch
        // still missing on a batch-managed line, the area passes here and the batch cell runs the
        // check later.
        if (!quantity.isZero() && (!batchManaged || !c.value(k("006")).trimmed().isEmpty()))
            return checkStock(conn, ctx, w, c);
        return BillOutcome::done();
    }
    if (key == u"006") {
        if (text.isEmpty())
            return BillOutcome::done();
        if (noMaterial)
            return cellRefusal(QStringLiteral("请先输入物料!"), "001");
        // A batch typed for a material without batch management is wiped, not refused.
        if (opt[KF_Batch] == 1 && cellFlagCleared(c.value(k("901")))) {
            c[k("006")].clear();
            return BillOutcome::done();
        }
        if (batchManaged &&
            !IssueBatchCellTakes(conn, w.warehouse, c.value(k("001")).trimmed(), text, w.red))
            return cellRefusal(QStringLiteral("此批号不存在!"), "006");
        // The counterpart of the area's test: the batch waits for the area only when areas are
        // switched on.
        if (!quantity.isZero() && (opt[KF_Area] != 1 || !c.value(k("005")).trimmed().isEmpty()))
            return checkStock(conn, ctx, w, c);
        return BillOutcome::done();
    }
    // From here on only a filled quantity is left. An emptied one passes without a recalculation,
    // so the refusal of zero below concerns typed text alone.
    if (key != u"011" || text.isEmpty())
        return BillOutcome::done();
    if (noMaterial)
        return cellRefusal(QStringLiteral("请先输入物料!"), "001");
    if (quantity.isZero())
        return cellRefusal(QStringLiteral("实发数量不能为0!"), "011");
    // An area can be demanded only where the operator has a column to type it in.
    if (opt[KF_Area] == 1 && w.areaColumnShown && c.value(k("005")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("请先输入货区!"), "005");
    if (batchManaged && c.value(k("006")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("请先输入批号!"), "006");
    // Only the line's own cells: what its requisition line had open when it
    // was filled. A line without a requested quantity has no limit.
    const Decimal requested = num(c.value(k("007")));
    // With 10 requested, 12 is refused unless KF_Exceed is 1, while exactly 10 passes.
    if (!requested.isZero() && quantity > requested && opt[KF_Exceed] != 1)
        return cellRefusal(kMaterialIssueOverRequested, "011");
    if (BillOutcome o = checkStock(conn, ctx, w, c); !o)
        return o;
    // Money is worked out last, so a refused quantity never changes the amounts.
    recalcRow(c, key, w);
    return BillOutcome::done();
}

// Looks at the cells alone, without a database read. The area is tested before the batch, so a
// line lacking both is sent to 005 first. It catches lines whose quantity was never typed and so
// never met the same demands in the cell check.
BillOutcome checkMaterialIssueLine(const MaterialIssueContext &ctx, bool areaColumnShown,
                                   const MaterialIssueCells &c)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    if (opt[KF_Area] == 1 && areaColumnShown && c.value(k("005")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("仓库设置为货区管理,货区不能为空!"), "005");
    if (opt[KF_Batch] == 1 && cellFlagSet(c.value(k("901"))) && c.value(k("006")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("物料设置为批次管理,批号不能为空!"), "006");
    return BillOutcome::done();
}

} // namespace ly
