#include "warehouse/posting/WarehouseLineCells.h"

#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"

namespace ly {

namespace {

QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

QString numberText(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }

} // namespace

WarehouseLineNames readWarehouseLineNames(Connection &conn, const QString &warehouse, const WarehouseLine &l)
{
    WarehouseLineNames names;
    const RecordSet m = conn.query(QStringLiteral("SELECT MName, model, primaryunitname, ispcgl, isbzqgl "
                                                  "FROM gy_material WHERE MNumber = ?"),
                                   {l.material});
    if (!m.eof()) {
        names.name = m.trimmed(u"MName");
        names.model = m.trimmed(u"model");
        names.unit = m.trimmed(u"primaryunitname");
        names.batchManaged = m.toInt(u"ispcgl") != 0;
        names.shelfLife = m.toInt(u"isbzqgl") != 0;
    }
    // The area by its code as it stands, at any level: a line stored before,
    // or filled from a source, names the area it has (a leaf is what the
    // cell asks of an area entered); shown without it, its save would drop
    // the area or refuse the line for it. One gone shows its code
    // (storedAreaText).
    if (!l.area.isEmpty()) {
        QString areaName;
        if (const QVariant name = conn.scalar(QStringLiteral("SELECT MAreaName FROM KF_MArea WHERE WhCode = ? "
                                                             "AND MArea = ?"),
                                              {warehouse.trimmed(), l.area.trimmed()});
            name.isValid())
            areaName = RecordSet::variantText(name).trimmed();
        names.areaName = storedAreaText(l.area, areaName);
    }
    return names;
}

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
    entry.setCell(row, u"010", l.invalidDate.isValid() ? l.invalidDate.toString(u"yyyy-MM-dd") : QString());
    entry.setCell(row, u"012", numberText(l.planPrice));
    entry.setCell(row, u"013", numberText(l.planMoney));
    entry.setCell(row, u"014", l.pinpai);
    entry.setCell(row, u"015", l.fengzhuang);
    entry.setCell(row, u"016", l.baozhuang);
}

void showWarehouseLine(Connection &conn, EntryGrid &entry, int row, const QString &warehouse, const WarehouseLine &l)
{
    showWarehouseLine(entry, row, l, readWarehouseLineNames(conn, warehouse, l));
}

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
