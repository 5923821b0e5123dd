/*
 * Carries warehouse lines between WarehouseLine values and the text cells of an EntryGrid, with a
 * database lookup for the names that a line itself does not hold. For display,
 * readWarehouseLineNames turns material and area codes into names and flags, and showWarehouseLine
 * writes these beside the line's own values. On the way back, readWarehouseLine parses the cells
 * of one row and notes the first number it could not read. Two further functions take copies of
 * the raw cell text, unparsed: one of the editable figures of all lines, one of a whole row. The
 * cell keys tie these functions together, so a key changed in one must be changed in the others.
 */
#include "warehouse/posting/WarehouseLineCells.h"

#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"
#include "widgets/LayoutSaveRules.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QHash>

#include <map>

namespace ly {

namespace {

QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// A zero becomes an empty cell, so an amount of 0 and one never entered look alike in the grid.
QString numberText(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }

} // namespace

// Gives one entry per place, in the order of places, so a caller can pair them by index. At most
// two lookups serve all the lines, and a kind of code that no line uses costs none.
QVector<WarehouseLineNames> readWarehouseLineNames(Connection &conn, const QString &warehouse,
                                                   const QVector<WarehouseLinePlace> &places)
{
    // The codes as codes compare, each asked once.
    const auto folded = [](const QString &code) { return code.trimmed().toCaseFolded(); };
    // Keyed by the folded code, valued with the trimmed spelling. emplace keeps the first spelling
    // met: places with " m01" and "M01" share the key "m01", ask once for "m01", and both get its
    // names.
    std::map<QString, QString> materials, areas;
    for (const auto &[material, area] : places) {
        if (!material.trimmed().isEmpty())
            materials.emplace(folded(material), material.trimmed());
        if (!area.trimmed().isEmpty())
            areas.emplace(folded(area), area.trimmed());
    }
    const auto values = [](const std::map<QString, QString> &codes) {
        QVariantList v;
        for (const auto &[key, code] : codes)
            v << code;
        return v;
    };
    QHash<QString, WarehouseLineNames> ofMaterial;
    if (!materials.empty())
        queryByCodes(conn,
                     QStringLiteral("SELECT m.MNumber, m.MName, m.model, m.primaryunitname, m.ispcgl, m.isbzqgl "
                                    "FROM %codes_from gy_material m WHERE m.MNumber %codes_match"),
                     values(materials), {}, [&](RecordSet &m) {
                         for (m.moveFirst(); !m.eof(); m.moveNext()) {
                             // Folded again because the stored code may differ in case from the
                             // typed one; without it the lookup by place below would miss.
                             WarehouseLineNames &n = ofMaterial[folded(m.trimmed(u"MNumber"))];
                             n.name = m.trimmed(u"MName");
                             n.model = m.trimmed(u"model");
                             n.unit = m.trimmed(u"primaryunitname");
                             n.batchManaged = m.toInt(u"ispcgl") != 0;
                             n.shelfLife = m.toInt(u"isbzqgl") != 0;
                         }
                     });
    // The areas by their codes as they stand, at any level: a line stored
    // before, or filled from a source, names the area it has (a leaf is what
    // the cell asks of an area entered); shown without it, its save would
    // drop the area or refuse the line for it.
    QHash<QString, QString> areaNames;
    // Limited to the one warehouse, so an area code known only in another warehouse finds no name
    // here.
    if (!areas.empty())
        queryByCodes(conn,
                     QStringLiteral("SELECT a.MArea, a.MAreaName FROM %codes_from KF_MArea a "
                                    "WHERE a.MArea %codes_match AND a.WhCode = ?"),
                     values(areas), {warehouse.trimmed()}, [&](RecordSet &a) {
                         for (a.moveFirst(); !a.eof(); a.moveNext())
                             areaNames.insert(folded(a.trimmed(u"MArea")), a.trimmed(u"MAreaName"));
                     });
    QVector<WarehouseLineNames> names;
    names.reserve(places.size());
    for (const auto &[material, area] : places) {
        // value() gives a default entry for a material that was not found, so the line keeps its
        // slot in the result and shows without a name.
        WarehouseLineNames n = ofMaterial.value(folded(material));
        // One gone shows its code (storedAreaText).
        if (!area.isEmpty())
            n.areaName = storedAreaText(area, areaNames.value(folded(area)));
        names.append(n);
    }
    return names;
}

// Fills every cell of the row, with empty text where there is no value, so nothing of a line shown
// there earlier stays behind. unreadNumber has no cell.
void showWarehouseLine(EntryGrid &entry, int row, const WarehouseLine &l, const WarehouseLineNames &names)
{
    entry.setCell(row, u"001", l.material);
    entry.setCell(row, u"002", names.name);
    entry.setCell(row, u"003", names.model);
    entry.setCell(row, u"004", names.unit);
    entry.setCell(row, kLineBatchFlag, flagText(names.batchManaged));
    entry.setCell(row, kLineShelfFlag, flagText(names.shelfLife));
    entry.setCell(row, kLineAreaCode, l.area);
    entry.setCell(row, u"005", names.areaName);
    entry.setCell(row, u"006", l.batch);
    entry.setCell(row, u"007", numberText(l.quantityDue));
    entry.setCell(row, u"011", numberText(l.quantity));
    entry.setCell(row, u"008", numberText(l.price));
    entry.setCell(row, u"009", numberText(l.money));
    // An invalid date gives an empty cell; 5 March 2024 gives "2024-03-05".
    entry.setCell(row, u"010", l.invalidDate.isValid() ? l.invalidDate.toString(u"yyyy-MM-dd") : QString());
    entry.setCell(row, u"012", numberText(l.planPrice));
    entry.setCell(row, u"013", numberText(l.planMoney));
    entry.setCell(row, u"014", l.pinpai);
    entry.setCell(row, u"015", l.fengzhuang);
    entry.setCell(row, u"016", l.baozhuang);
}

// Reads one number and records a failure in unread, which the caller passes to each call in turn.
// Only the first failing key is kept, and a default Decimal is returned so that reading goes on;
// the figure alone therefore does not tell that the cell failed.
Decimal gridNumber(const EntryGrid &entry, int row, QStringView key, QString &unread)
{
    const std::optional<Decimal> v = storedNumber(entry.cell(row, key));
    if (!v && unread.isEmpty())
        unread = key.toString();
    return v.value_or(Decimal());
}

WarehouseLine readWarehouseLine(const EntryGrid &entry, int row)
{
    WarehouseLine l;
    const auto num = [&](QStringView key) { return gridNumber(entry, row, key, l.unreadNumber); };
    readGridLinePlace(entry, row, l);
    // The order of these reads decides which key is reported: with both "008" and "011"
    // unreadable, unreadNumber is "011", since that cell is read first.
    l.quantityDue = num(u"007");
    l.quantity = num(u"011");
    l.price = num(u"008");
    l.money = num(u"009");
    l.invalidDate = parseDocumentDate(entry.cell(row, u"010").trimmed());
    l.planPrice = num(u"012");
    l.planMoney = num(u"013");
    l.pinpai = entry.cell(row, u"014").trimmed();
    l.fengzhuang = entry.cell(row, u"015").trimmed();
    l.baozhuang = entry.cell(row, u"016").trimmed();
    return l;
}

TypedLineFigures typedLineFigures(const EntryGrid &entry)
{
    TypedLineFigures typed;
    // The lambda answers true for a column the grid does not show as editable. A column is kept
    // only if its rule is editable and its data type is a figure.
    for (const LineColumnRule &r : lineColumnRules(entry.layout, [&entry](int c) { return !entry.editableShown(c); }))
        if (r.editable && isFigureType(r.figure.dataType))
            typed.columns.append(r);
    for (int n = 1, count = entry.lineCount(); n <= count; ++n) {
        QHash<QString, QString> texts;
        for (const LineColumnRule &r : std::as_const(typed.columns))
            texts.insert(r.code, entry.cell(entry.rowOfLine(n), r.code));
        typed.lines.append(texts);
    }
    return typed;
}

// Takes the text of the same 19 cells that showWarehouseLine writes; a cell added there is missing
// from this map until its key joins the list. Empty cells are included, so each map has the same
// keys.
QMap<QString, QString> warehouseLineCells(const EntryGrid &entry, int row)
{
    static const QStringList keys{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                  QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                  QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("009"),
                                  QStringLiteral("010"), QStringLiteral("011"), QStringLiteral("012"),
                                  QStringLiteral("013"), QStringLiteral("014"), QStringLiteral("015"),
                                  QStringLiteral("016"), kLineAreaCode, kLineBatchFlag, kLineShelfFlag};
    QMap<QString, QString> cells;
    for (const QString &k : keys)
        cells.insert(k, entry.cell(row, k));
    return cells;
}

} // namespace ly
