/*
 * Answers which warehouses an operator may use and reads a warehouse's settings. The operator
 * lookups pass their query through readWithinRange with the operator's range, while mayUse asks
 * operatorMayUseWarehouses. The plain lookup by code applies no such limit, so a caller that needs
 * the right checked must ask for it separately.
 */
#include "basedata/WarehouseAccess.h"

#include "core/OperatorReads.h"

#include "core/OperatorRange.h"
#include "db/Connection.h"


namespace ly {

namespace {

// Reads the row the record set stands on, so the caller makes sure there is one.
WarehouseRef refOf(const RecordSet &rs)
{
    return {rs.trimmed(u"WhCode"), rs.trimmed(u"WhName"), rs.toBool(u"EndDealFlagWh")};
}

} // namespace

QVector<WarehouseRef> WarehouseAccess::operatorWarehouses(const QString &operatorCode) const
{
    QVector<WarehouseRef> out;
    for (RecordSet rs = readWithinRange(
             conn_, {QStringLiteral("SELECT WhCode, WhName, EndDealFlagWh FROM Gy_V_Warehouse ORDER BY WhCode"), {}},
             ReadRange::of(operatorCode));
         !rs.eof(); rs.moveNext())
        out.append(refOf(rs));
    return out;
}

bool WarehouseAccess::mayUse(const QString &operatorCode, const QString &whCode) const
{
    // The empty test comes first, so a blank code is refused without asking the database.
    return !whCode.trimmed().isEmpty() && operatorMayUseWarehouses(conn_, operatorCode, {whCode});
}

std::optional<WarehouseRef> WarehouseAccess::operatorWarehouse(const QString &operatorCode,
                                                               const QString &codeOrName) const
{
    const QString text = codeOrName.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A code wins over a name that happens to equal another warehouse's code.
    const RecordSet rs = readWithinRange(conn_,
                                         {QStringLiteral("SELECT WhCode, WhName, EndDealFlagWh, "
                                                         "CASE WHEN WhCode = ? THEN 0 ELSE 1 END AS ByName "
                                                         "FROM Gy_V_Warehouse WHERE WhCode = ? OR WhName = ? "
                                                         "ORDER BY ByName, WhCode"),
                                          {text, text, text}},
                                         ReadRange::of(operatorCode));
    // At most the first row counts. If the text is "02" and the rows found are a warehouse coded
    // 02 and another named "02", they get ByName 0 and 1, so the coded one is answered. Among
    // equal names the lowest code wins.
    if (rs.recordCount() == 0)
        return std::nullopt;
    return refOf(rs);
}

std::optional<WarehouseInfo> WarehouseAccess::warehouse(const QString &whCode) const
{
    // Reads the table itself, not the view, and takes no operator: a row is found whether or not
    // anyone has a right on it.
    const RecordSet rs = conn_.query(QStringLiteral("SELECT WhCode, WhName, pricemode, deptcode, ishqgl, "
                                                    "EndDealFlagWh, freezeflag FROM gy_warehouse WHERE WhCode = ?"),
                                     {whCode.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    WarehouseInfo w;
    w.code = rs.trimmed(u"WhCode");
    w.name = rs.trimmed(u"WhName");
    w.priceMode = rs.trimmed(u"pricemode");
    w.deptCode = rs.trimmed(u"deptcode");
    w.areaManaged = rs.toBool(u"ishqgl");
    w.closed = rs.toBool(u"EndDealFlagWh");
    w.frozen = rs.toBool(u"freezeflag");
    return w;
}

} // namespace ly
