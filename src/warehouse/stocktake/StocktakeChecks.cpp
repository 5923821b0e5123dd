// The checks of a stocktake's save: its header's before the transaction,
// its lines' in it.
#include "warehouse/stocktake/Stocktake.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/stocktake/StocktakeParts.h"

#include <map>

namespace ly {

using namespace stocktake;

// Stops at the first refusal, in the order warehouse, period, remark, lines. The period check
// comes after the empty test because it needs a warehouse, and it is handed `year` and `period` to
// fill for the caller.
BillOutcome StocktakeStore::checkBeforeSave(const StocktakeDraft &draft, int &year, int &period)
{
    // The numbers tie a refusal to a header field. The date's and the remark's go to the helpers,
    // which build their refusals themselves.
    constexpr int kWarehouseField = 1, kDateField = 2, kRemarkField = 7;
    if (draft.warehouse.trimmed().isEmpty())
        return BillOutcome::refused(kStocktakeNoWarehouse).atField(kWarehouseField);
    if (BillOutcome o = checkWarehouseDocumentPeriod(conn_, draft.warehouse, draft.date, kDateField, year, period); !o)
        return o;
    if (BillOutcome o = warehouseRemarkFits(conn_, QStringLiteral("Kf_InventoryMain"), draft.remark, kRemarkField); !o)
        return o;
    // Only the absence of lines is refused here; what they contain is left to checkLines().
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines).atGrid();
    return BillOutcome::done();
}

BillOutcome StocktakeStore::checkLines(const StocktakeDraft &draft)
{
    // Before the lines' codes are looked up with them.
    const auto texts = [](const StocktakeLine &l) {
        return QVariantMap{{QStringLiteral("MNumber"), l.material},
                           {QStringLiteral("MArea"), l.area},
                           {QStringLiteral("BatchNum"), l.batch},
                           {QStringLiteral("Cause"), l.cause}};
    };
    if (BillOutcome o = warehouseLinesTextsFit(conn_, QStringLiteral("Kf_InventorySub"), draft.lines, texts); !o)
        return o;

    // The materials and the areas of the warehouse, each read once.
    std::map<QString, QString> codes;
    QStringList areas;
    for (const StocktakeLine &l : draft.lines) {
        // Codes that fold to the same key are asked for once, in the spelling met first. An empty
        // code may get in here; the loop below refuses its line.
        codes.emplace(folded(l.material), l.material.trimmed());
        if (!l.area.trimmed().isEmpty())
            areas << l.area.trimmed();
    }
    QVariantList keys;
    for (const auto &[k, code] : codes)
        keys << code;
    QHash<QString, bool> batchManaged;
    queryInChunks(conn_, QStringLiteral("SELECT MNumber, ispcgl FROM gy_material WHERE MNumber IN "), keys, {},
                  [&](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r)
                          batchManaged.insert(folded(rs.text(r, 0)), rs.toBool(r, 1));
                  },
                  kAllKeys);
    const QSet<QString> placeAreas = warehouseAreasAmong(conn_, draft.warehouse, areas);
    const bool keepsAreas = warehouseKeepsAreas(conn_, draft.warehouse);

    QHash<QString, int> seen;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const StocktakeLine &l = draft.lines.at(i);
        const int n = i + 1;
        // Comes before the other tests of the line, because a number that could not be read makes
        // its figures meaningless.
        if (!l.unreadNumber.isEmpty())
            return BillOutcome::refused(lineMessage(n, QStringLiteral("数值不正确!"))).atCell(n, l.unreadNumber);
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        // The iterator is dereferenced further down for the batch rule, which is valid only
        // because a code that was not found returns here.
        const auto m = batchManaged.constFind(folded(l.material));
        if (l.material.trimmed().isEmpty() || m == batchManaged.constEnd())
            return BillOutcome::refused(lineMessage(n, QStringLiteral("物料编码不存在!"))).atCell(n, QStringLiteral("001"));
        // A count of 0 is allowed, as it means nothing was found on the shelf. A negative figure
        // small enough to pass as zero is let through too.
        if (l.countedQuantity.sign() < 0 && !warehouseQuantityZero(l.countedQuantity))
            return BillOutcome::refused(lineMessage(n, QStringLiteral("盘点数量不能为负数!")))
                .atCell(n, QStringLiteral("008"));
        WarehouseLine place;
        place.material = l.material;
        place.area = l.area;
        place.batch = l.batch;
        if (BillOutcome o = warehouseLinePlaceRequired(ctx_.stockOptions, keepsAreas, *m, place, n); !o)
            return o;
        if (BillOutcome o = warehouseLineAreaValid(placeAreas, place, n); !o)
            return o;
        // Two lines for one place would each be compared with the full book quantity. With 10 on
        // the books, counts of 4 and 6 would give differences of -6 and -4, a loss of 10 where
        // nothing is missing.
        const QString key = placeKey(l.material, l.area, l.batch);
        if (seen.contains(key))
            return BillOutcome::refused(lineMessage(n, kStocktakeDuplicateLine)).atCell(n, QStringLiteral("001"));
        seen.insert(key, n);
    }
    return BillOutcome::done();
}

} // namespace ly
