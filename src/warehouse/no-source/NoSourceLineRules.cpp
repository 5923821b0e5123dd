#include "warehouse/no-source/NoSourceLineRules.h"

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
    static const WarehouseMoneyCells columns{k("007"), k("008"), k("009"), k("011"), k("012")};
    return columns;
}

void recalcRow(NoSourceCells &c, const QString &key, const NoSourceLineContext &w)
{
    recalcWarehouseMoney(c, key, moneyCells(), w.priceDecimals, w.amountDecimals);
}

// An issue's quantity against the stock of its place, as the save judges it.
BillOutcome checkIssueStock(Connection &conn, const NoSourceLineContext &w, const NoSourceCells &c)
{
    return checkIssueCellStock(conn, w.warehouse, c, k("007"), w.red, w.documentId, w.shown);
}

void warnLimits(Connection &conn, const NoSourceDocumentKind &kind, const NoSourceContext &ctx,
                const NoSourceLineContext &w, const NoSourceCells &c)
{
    const bool issue = kind.flow == StockFlow::Issue;
    warnCellStockLimits(conn, ctx.stockOptions, w.warehouse, c, k("007"), w.red,
                        issue ? StockMove::Issue : StockMove::Receipt, issue ? w.documentId : 0);
}

BillOutcome checkMaterial(Connection &conn, const NoSourceDocumentKind &kind, const NoSourceContext &ctx,
                          const NoSourceLineContext &w, NoSourceCells &c, const QString &text)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    if (text.isEmpty()) {
        clearMaterialCells(c);
    } else {
        const std::optional<NoSourceMaterial> m = NoSourceStore(conn, ctx, kind).findMaterial(text);
        if (!m)
            return cellRefusal(QStringLiteral("此物料编码不存在!"), "001");
        fillMaterialCells(c, CellMaterial{m->batch, m->shelfLife, m->code, m->name, m->model, m->unit, m->planPrice},
                          moneyCells(), w.amountDecimals);
    }
    if (opt[KF_Batch] == 1 && cellFlagCleared(c.value(k("901"))))
        c[k("006")].clear();
    if (kind.flow == StockFlow::Receipt && opt[KF_Quan] == 1 && cellFlagCleared(c.value(k("902"))))
        c[k("010")].clear();
    return BillOutcome::done();
}

BillOutcome checkExpiry(const NoSourceDocumentKind &kind, const NoSourceContext &ctx, const NoSourceLineContext &w,
                        NoSourceCells &c, const QString &text)
{
    if (kind.flow == StockFlow::Issue || ctx.stockOptions[KF_Quan] != 1)
        return BillOutcome::done();
    if (!cellFlagSet(c.value(k("902")))) {
        c[k("010")].clear();
        return BillOutcome::done();
    }
    const QDate floor = kind.expiryRule == ExpiryRule::BusinessDate   ? w.businessDate
                        : kind.expiryRule == ExpiryRule::DocumentDate ? w.documentDate
                                                                      : QDate();
    return takeExpiryCell(c, text, w.today, floor, kExpiryBeforeDateMessage);
}

} // namespace

BillOutcome checkNoSourceCell(Connection &conn, const NoSourceDocumentKind &kind, const NoSourceContext &ctx,
                              const NoSourceLineContext &w, NoSourceCells &c, const QString &key)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    const bool issue = kind.flow == StockFlow::Issue;
    const QString text = c.value(key).trimmed();
    const bool noMaterial = c.value(k("001")).trimmed().isEmpty();
    const bool batchManaged = opt[KF_Batch] == 1 && cellFlagSet(c.value(k("901")));
    const Decimal quantity = num(c.value(k("007")));
    if (key == u"001")
        return checkMaterial(conn, kind, ctx, w, c, text);
    if (key == u"008" || key == u"009") {
        recalcRow(c, key, w);
        return BillOutcome::done();
    }
    if (key == u"010")
        return checkExpiry(kind, ctx, w, c, text);
    if (key == u"005") {
        if (text.isEmpty())
            return BillOutcome::done();
        if (issue && noMaterial)
            return cellRefusal(QStringLiteral("请先输入物料!"), "001");
        if (const BillOutcome o = takeAreaCell(conn, w.warehouse, c); !o)
            return o;
        if (issue && !quantity.isZero() && (!batchManaged || !c.value(k("006")).trimmed().isEmpty()))
            return checkIssueStock(conn, w, c);
        return BillOutcome::done();
    }
    if (key == u"006") {
        if (issue && !text.isEmpty() && noMaterial)
            return cellRefusal(QStringLiteral("请先输入物料!"), "001");
        if (opt[KF_Batch] == 1 && cellFlagCleared(c.value(k("901")))) {
            c[k("006")].clear();
            return BillOutcome::done();
        }
        if (!issue || text.isEmpty())
            return BillOutcome::done();
        if (batchManaged &&
            !IssueBatchCellTakes(conn, w.warehouse, c.value(k("001")).trimmed(), text, w.red))
            return cellRefusal(kNoSourceBatchMissingMessage, "006");
        if (!quantity.isZero() && (opt[KF_Area] != 1 || !c.value(k("005")).trimmed().isEmpty()))
            return checkIssueStock(conn, w, c);
        return BillOutcome::done();
    }
    if (key != u"007" || (issue && text.isEmpty()))
        return BillOutcome::done();
    if (noMaterial)
        return cellRefusal(QStringLiteral("请先输入物料!"), "001");
    if (quantity.isZero())
        return cellRefusal(QStringLiteral("数量不能为0!"), "007");
    if (issue) {
        if (opt[KF_Area] == 1 && w.areaColumnShown && c.value(k("005")).trimmed().isEmpty())
            return cellRefusal(QStringLiteral("请先输入货区!"), "005");
        if (batchManaged && c.value(k("006")).trimmed().isEmpty())
            return cellRefusal(QStringLiteral("请先输入批号!"), "006");
        if (BillOutcome o = checkIssueStock(conn, w, c); !o)
            return o;
    }
    warnLimits(conn, kind, ctx, w, c);
    recalcRow(c, key, w);
    return BillOutcome::done();
}

BillOutcome checkNoSourceLine(const NoSourceDocumentKind &kind, const NoSourceContext &ctx, bool areaColumnShown,
                              const NoSourceCells &c)
{
    const std::array<int, 8> &opt = ctx.stockOptions;
    if (opt[KF_Area] == 1 && areaColumnShown && c.value(k("005")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("仓库设置为货区管理,货区不能为空!"), "005");
    if (opt[KF_Batch] == 1 && cellFlagSet(c.value(k("901"))) && c.value(k("006")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("物料设置为批次管理,批号不能为空!"), "006");
    if (kind.flow == StockFlow::Receipt && opt[KF_Quan] == 1 && cellFlagSet(c.value(k("902"))) &&
        c.value(k("010")).trimmed().isEmpty())
        return cellRefusal(QStringLiteral("物料设置为保质期管理,失效日期不能为空!"), "010");
    return BillOutcome::done();
}

} // namespace ly
