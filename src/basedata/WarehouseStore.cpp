/*
 * Reads and writes single rows of gy_warehouse. Reading goes through the view, which adds the
 * department's name, and writing goes to the table through one shared column map. Whether a
 * warehouse is in use is found by trying to delete it and undoing the attempt, and update relies
 * on that answer before it changes any of the four protected columns.
 */
#include "basedata/WarehouseStore.h"

#include "db/Connection.h"

namespace ly {

namespace {

// The code is left out on purpose: update passes this map as the new values and so can never
// change a warehouse's key, while insert adds WhCode itself. Flags are written as 1 or 0.
QVariantMap columnsOf(const WarehouseEntry &w)
{
    return {{QStringLiteral("WhName"), w.name.trimmed()},
            {QStringLiteral("Whprofix"), w.prefix.trimmed()},
            {QStringLiteral("deptcode"), w.deptCode.trimmed()},
            {QStringLiteral("whaddress"), w.address.trimmed()},
            {QStringLiteral("manageman"), w.manager.trimmed()},
            {QStringLiteral("telephone"), w.telephone.trimmed()},
            {QStringLiteral("moneyration"), w.fundQuota.toVariant()},
            {QStringLiteral("remark"), w.remark.trimmed()},
            {QStringLiteral("warehouseattribute"), w.attribute.trimmed()},
            {QStringLiteral("pricemode"), w.priceMode.trimmed()},
            {QStringLiteral("chhsuseflag"), w.costing ? 1 : 0},
            {QStringLiteral("ishqgl"), w.areaManaged ? 1 : 0},
            {QStringLiteral("isrepertory"), w.reserveWarning ? 1 : 0}};
}

} // namespace

std::optional<WarehouseRecord> WarehouseStore::read(const QString &code) const
{
    const RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Gy_V_Warehouse WHERE WhCode = ?"), {code.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    WarehouseRecord r;
    WarehouseEntry &w = r.entry;
    w.code = rs.trimmed(u"WhCode");
    w.name = rs.trimmed(u"WhName");
    w.prefix = rs.trimmed(u"Whprofix");
    w.deptCode = rs.trimmed(u"deptcode");
    w.address = rs.trimmed(u"whaddress");
    w.manager = rs.trimmed(u"manageman");
    w.telephone = rs.trimmed(u"telephone");
    w.fundQuota = rs.dec(u"moneyration");
    w.remark = rs.trimmed(u"remark");
    w.attribute = rs.trimmed(u"warehouseattribute");
    w.priceMode = rs.trimmed(u"pricemode");
    w.costing = rs.toBool(u"chhsuseflag");
    w.areaManaged = rs.toBool(u"ishqgl");
    w.reserveWarning = rs.toBool(u"isrepertory");
    r.deptName = rs.trimmed(u"Deptname");
    return r;
}

// The database's own references decide, so no list of referring tables is kept here. Nothing in
// this method commits, so the row stays whichever way it ends. Called from update, it runs inside
// that open transaction and must undo only its own delete.
bool WarehouseStore::inUseNow(const QString &code)
{
    Transaction trial(conn_);
    try {
        conn_.execute(QStringLiteral("DELETE FROM gy_warehouse WHERE WhCode = ?"), {code.trimmed()});
    } catch (const DbError &e) {
        if (e.kind() == DbError::InUse)
            return true; // the trial rolls back as it goes
        throw;
    }
    // The delete went through, so nothing refers to the row, and the trial is undone on leaving. A
    // code without a row also ends here, as deleting no rows is no refusal.
    return false;
}

bool WarehouseStore::inUse(const QString &code)
{
    return inUseNow(code);
}

void WarehouseStore::insert(const WarehouseEntry &w)
{
    QVariantMap values = columnsOf(w);
    values.insert(QStringLiteral("WhCode"), w.code.trimmed());
    Transaction t(conn_);
    conn_.insertRow(QStringLiteral("gy_warehouse"), values);
    t.commit();
}

bool WarehouseStore::update(const WarehouseEntry &w)
{
    const QString code = w.code.trimmed();
    Transaction t(conn_);
    // The lock keeps references from being added while the test below runs
    // and the row is written (a reference takes a share lock on the row).
    const RecordSet now = conn_.query(QStringLiteral("SELECT Whprofix, warehouseattribute, pricemode, ishqgl "
                                                     "FROM gy_warehouse WHERE WhCode = ?") +
                                          conn_.dialect().forUpdate(),
                                      {code});
    if (now.recordCount() == 0)
        return false;
    // Both sides are compared trimmed, so a stored prefix padded with blanks does not count as
    // changed. Name, address, costing and the other columns are not compared and may change on a
    // used warehouse.
    const bool locksChanged = now.trimmed(u"Whprofix") != w.prefix.trimmed() ||
                              now.trimmed(u"warehouseattribute") != w.attribute.trimmed() ||
                              now.trimmed(u"pricemode") != w.priceMode.trimmed() ||
                              now.toBool(u"ishqgl") != w.areaManaged;
    // The trial delete runs only when a protected column changed. The throw leaves before the
    // commit, so the unprotected changes of the same save are not written either.
    if (locksChanged && inUseNow(code))
        throw RuleRefusal(kWarehouseInUseNotice);
    conn_.updateRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), code}}, columnsOf(w));
    t.commit();
    return true;
}

void WarehouseStore::remove(const QString &code)
{
    Transaction t(conn_);
    conn_.execute(QStringLiteral("DELETE FROM gy_warehouse WHERE WhCode = ?"), {code.trimmed()});
    t.commit();
}

} // namespace ly
