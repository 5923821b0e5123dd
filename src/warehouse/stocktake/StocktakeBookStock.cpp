// The book stock a count starts from and the book quantities read again.
#include "warehouse/stocktake/Stocktake.h"

#include "db/BulkRows.h"
#include "db/Connection.h"
#include "warehouse/stocktake/StocktakeParts.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace ly {

using namespace stocktake;

namespace {

const QString kBookColumns = QStringLiteral("SELECT WhCode, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, "
                                            "PlanPrice, BatchNum, ispcgl, EndQuan FROM KF_V_NowQuan WHERE WhCode = ?");
const QString kBookOrder = QStringLiteral(" ORDER BY MNumber, MArea, BatchNum");

// A stock row as a line: the book quantity loaded, nothing counted yet.
StocktakeLine bookLine(const RecordSet &rs, int r)
{
    // WhCode, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, PlanPrice, BatchNum, ispcgl, EndQuan
    StocktakeLine l;
    l.area = rs.text(r, 1).trimmed();
    l.areaName = rs.text(r, 2).trimmed();
    l.material = rs.text(r, 3).trimmed();
    l.materialName = rs.text(r, 4).trimmed();
    l.model = rs.text(r, 5).trimmed();
    l.unit = rs.text(r, 6).trimmed();
    l.planPrice = rs.dec(r, 7);
    // The line names the stock row it came from, a batch text on a material
    // no longer batch-managed included, so that posting moves that row.
    l.batch = rs.text(r, 8).trimmed();
    l.batchManaged = rs.toBool(r, 9);
    l.bookQuantity = rs.dec(r, 10);
    computeAmounts(l);
    return l;
}

} // namespace

// ---------------------------------------------------------------- book stock

QVector<StocktakeLine> StocktakeStore::bookStock(const QString &warehouse)
{
    const RecordSet rs = conn_.query(kBookColumns + kBookOrder, {warehouse.trimmed()});
    QVector<StocktakeLine> lines;
    lines.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        lines.append(bookLine(rs, r));
    return lines;
}

QVector<StocktakeLine> StocktakeStore::bookStock(const QString &warehouse, const QStringList &materials)
{
    std::map<QString, QString> codes;
    for (const QString &m : materials)
        if (!m.trimmed().isEmpty())
            codes.emplace(folded(m), m.trimmed());
    QVariantList keys;
    for (const auto &[k, code] : codes)
        keys << code;
    std::vector<StocktakeLine> found;
    queryInChunks(conn_, kBookColumns + QStringLiteral(" AND MNumber IN "), {warehouse.trimmed()}, keys, kBookOrder, {},
                  [&](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r)
                          found.push_back(bookLine(rs, r));
                  },
                  kAllKeys);
    // Chunks each come in order; the whole list follows the same order.
    std::stable_sort(found.begin(), found.end(), [](const StocktakeLine &a, const StocktakeLine &b) {
        return std::tuple(folded(a.material), folded(a.area), folded(a.batch)) <
               std::tuple(folded(b.material), folded(b.area), folded(b.batch));
    });
    return QVector<StocktakeLine>(found.begin(), found.end());
}

Decimal StocktakeStore::bookQuantity(const QString &warehouse, const QString &area, const QString &batch,
                                     const QString &material)
{
    return RecordSet::variantDecimal(conn_.scalar(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = ? "
                                                                 "AND MArea = ? AND MNumber = ? AND BatchNum = ?"),
                                                  {warehouse.trimmed(), area.trimmed(), material.trimmed(),
                                                   batch.trimmed()}));
}

void StocktakeStore::refreshBookQuantities(const QString &warehouse, QVector<StocktakeLine> &lines)
{
    std::map<QString, QString> codes;
    for (const StocktakeLine &l : lines)
        if (!l.material.trimmed().isEmpty())
            codes.emplace(folded(l.material), l.material.trimmed());
    QVariantList keys;
    for (const auto &[k, code] : codes)
        keys << code;
    QHash<QString, Decimal> onHand;
    queryInChunks(conn_, QStringLiteral("SELECT MNumber, MArea, BatchNum, EndQuan FROM Kf_NowQuan WHERE WhCode = ? "
                                        "AND MNumber IN "),
                  {warehouse.trimmed()}, keys, {}, {},
                  [&](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r)
                          onHand.insert(placeKey(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2)), rs.dec(r, 3));
                  },
                  kAllKeys);
    // A place whose stock is gone holds nothing: its book quantity is 0.
    for (StocktakeLine &l : lines) {
        l.bookQuantity = onHand.value(placeKey(l.material, l.area, l.batch));
        computeAmounts(l);
    }
}

} // namespace ly
