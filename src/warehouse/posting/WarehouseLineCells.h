#pragma once
#include "core/KeptRows.h"
#include "warehouse/posting/WarehouseCellRules.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseLine.h"

#include <QMap>
#include <QVector>

#include <utility>

namespace ly {

class Connection;
class EntryGrid;

// The working columns of a warehouse document's grid: the line's area code,
// and the material's batch and shelf-life flags ("True" or "False").
inline const QString kLineAreaCode = QStringLiteral("900");
inline const QString kLineBatchFlag = QStringLiteral("901");
inline const QString kLineShelfFlag = QStringLiteral("902");

// What a line's cost object and project cells take, for the save to
// confirm the rows they keep: any row of their tables.
inline KeptCellRule costObjectRule()
{
    return {QStringLiteral("KF_CostObject"), QStringLiteral("CostObjectCode"), {}, {}, QStringLiteral("此成本对象不存在!"),
            {}};
}
inline KeptCellRule projectRule()
{
    return {QStringLiteral("KF_Project"), QStringLiteral("ProjectCode"), {}, {}, QStringLiteral("此工程不存在!"),
            {}};
}

// A line shown in two steps, for a document read whole before it is shown:
// the names of its material (name, model, unit and flags) and of its area in
// the document's warehouse (the area it names, whatever its level now) read
// with it, then the line shown without a statement.
struct WarehouseLineNames {
    QString name, model, unit, areaName;
    bool batchManaged = false, shelfLife = false;
};
// The names of the lines whose materials and areas are `places` (material,
// area; '' for none), in their order, in `warehouse`: every line's in two
// statements (the materials, then the areas named), however many lines.
using WarehouseLinePlace = std::pair<QString, QString>;
QVector<WarehouseLineNames> readWarehouseLineNames(Connection &conn, const QString &warehouse,
                                                   const QVector<WarehouseLinePlace> &places);
template <class Line>
QVector<WarehouseLineNames> readWarehouseLineNames(Connection &conn, const QString &warehouse, const QVector<Line> &lines)
{
    QVector<WarehouseLinePlace> places;
    places.reserve(lines.size());
    for (const Line &l : lines)
        places.append({l.material, l.area});
    return readWarehouseLineNames(conn, warehouse, places);
}
// Writes a line into grid row `row` by column key ("001" material to "016"
// packing), with its names.
void showWarehouseLine(EntryGrid &entry, int row, const WarehouseLine &line, const WarehouseLineNames &names);
// A line's material and place as grid row `row` shows them, with the names
// its store read: the area code and batch flag, the material with its name,
// model and unit, the area's name (only with an area) and the batch.
template <class Grid, class Line>
void showLinePlace(Grid &e, int row, const Line &l)
{
    e.setCell(row, kLineAreaCode, l.area);
    e.setCell(row, kLineBatchFlag, cellFlag(l.batchManaged));
    e.setCell(row, u"001", l.material);
    e.setCell(row, u"002", l.materialName);
    e.setCell(row, u"003", l.model);
    e.setCell(row, u"004", l.unit);
    e.setCell(row, u"005", l.area.isEmpty() ? QString() : l.areaName);
    e.setCell(row, u"006", l.batch);
}
// The material, area and batch of grid row `row`: an area counts only while
// its name shows (a warehouse changed since emptied the names).
template <class Grid, class Line>
void readGridLinePlace(const Grid &e, int row, Line &l)
{
    l.material = e.cell(row, u"001").trimmed();
    l.area = e.cell(row, u"005").trimmed().isEmpty() ? QString() : e.cell(row, kLineAreaCode).trimmed();
    l.batch = e.cell(row, u"006").trimmed();
}
// The line grid row `row` holds; an area counts only while its name shows. A
// number cell the line cannot read exactly is named in `unreadNumber` (and
// read as 0).
WarehouseLine readWarehouseLine(const EntryGrid &entry, int row);
// The number in cell `key` of grid row `row` as a store writes it: a cell
// that holds no exact number reads 0 and, the first such cell, names itself
// in `unread`.
Decimal gridNumber(const EntryGrid &entry, int row, QStringView key, QString &unread);
// The figures typed into the grid's lines as its store judges them: the
// columns the operator types into, shown, that hold figures, and each
// line's texts of them.
TypedLineFigures typedLineFigures(const EntryGrid &entry);
// The texts of grid row `row` that the line rules check and set, by column
// key: "001" to "016" and the working columns.
QMap<QString, QString> warehouseLineCells(const EntryGrid &entry, int row);

} // namespace ly
