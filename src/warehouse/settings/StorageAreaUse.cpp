/*
 * Tells whether stock or document lines name a storage area, with one query over five tables.
 */
#include "warehouse/settings/StorageAreaUse.h"

#include "db/Connection.h"

namespace ly {

bool storageAreaInUse(Connection &conn, const QString &area)
{
    const QString code = area.trimmed();
    // Any matching row yields a valid value; the six arguments follow the placeholders, two of
    // them for KF_MoveSub.
    return conn
        .scalar(QStringLiteral("SELECT 1 FROM Kf_NowQuan WHERE MArea = ? UNION ALL "
                               "SELECT 1 FROM Gy_InoutSub WHERE MArea = ? UNION ALL "
                               "SELECT 1 FROM Kf_StartSub WHERE MArea = ? UNION ALL "
                               "SELECT 1 FROM KF_MoveSub WHERE MArea1 = ? OR MArea2 = ? UNION ALL "
                               "SELECT 1 FROM Kf_InventorySub WHERE MArea = ?"),
                {code, code, code, code, code, code})
        .isValid();
}

} // namespace ly
