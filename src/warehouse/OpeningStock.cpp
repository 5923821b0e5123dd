#include "warehouse/OpeningStock.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// A share lock on PostgreSQL (saves of several workstations pass each
// other, a close or a completion waits for them); SQLite's writing
// transaction holds the whole file already.
QString shareLock(Connection &conn)
{
    return conn.dialect().isPostgres() ? QStringLiteral(" FOR SHARE") : QString();
}

} // namespace

bool warehouseOpeningClosed(Connection &conn, const QString &warehouse)
{
    const QVariant flag =
        conn.scalar(QStringLiteral("SELECT EndDealFlagWh FROM gy_warehouse WHERE WhCode = ?"), {warehouse.trimmed()});
    return flag.isValid() && !flag.isNull() && flag.toLongLong() != 0;
}

BillOutcome lockOpeningWarehouse(Connection &conn, const QString &warehouse)
{
    conn.query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = ? AND ItemCode = ?") +
                   shareLock(conn),
               {QStringLiteral("KF"), QStringLiteral("KFInit")});
    if (IsStockInitDone(conn))
        return BillOutcome::refused(kOpeningStockInitDoneMessage);
    conn.query(QStringLiteral("SELECT WhCode FROM gy_warehouse WHERE WhCode = ?") + shareLock(conn),
               {warehouse.trimmed()});
    if (warehouseOpeningClosed(conn, warehouse))
        return BillOutcome::refused(kOpeningStockWarehouseClosedMessage);
    return BillOutcome::done();
}

} // namespace ly
