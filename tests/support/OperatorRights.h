#pragma once
#include "db/Connection.h"

#include <QString>
#include <QStringList>

// The warehouse rights (gy_whlimit) of operator `op` (who has his Gy_Czygl
// row) on every warehouse the account set holds now; the rights he holds
// stay. Every action of a warehouse document asks them, so a fixture whose
// operator works all its warehouses grants them once they are made.
inline void grantEveryWarehouse(ly::Connection &conn, const QString &op = QStringLiteral("001"))
{
    conn.execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) SELECT ?, w.WhCode FROM gy_warehouse w "
                                "WHERE NOT EXISTS (SELECT 1 FROM gy_whlimit l WHERE l.czybm = ? AND l.whcode = w.WhCode)"),
                 {op, op});
}

// The rights of operator `op` made exactly those on `codes`: a test of an
// operator who may use some warehouses only.
inline void setOperatorWarehouses(ly::Connection &conn, const QString &op, const QStringList &codes)
{
    conn.execute(QStringLiteral("DELETE FROM gy_whlimit WHERE czybm = ?"), {op});
    for (const QString &wh : codes)
        conn.insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), op}, {QStringLiteral("whcode"), wh}});
}
