/*
 * Reads stock rows together with their three limits and writes changed limits back under an
 * optimistic check. The limits handed out by queryStockRows come back to saveStockLimits as
 * `loaded`, and the UPDATE matches only while the database still holds them. No lock is kept
 * between the read and the save; a save that matches no row looks the key up again to tell a
 * changed row from a missing one.
 */
#include "warehouse/stock/StockLimits.h"

#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

QVector<StockQueryRow> queryStockRows(Connection &conn, const QString &whCode, const QString &material)
{
    // The always true condition lets each optional filter be appended with AND, whichever of them
    // is present.
    QString sql = QStringLiteral("SELECT WhCode, WhName, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, "
                                 "BatchNum, EndQuan, HighQuan, LowQuan, SafeQuan FROM KF_V_NowQuan WHERE 1 = 1");
    // Values must be added in the order their question marks enter the statement: warehouse first,
    // then material.
    QVariantList args;
    if (!whCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND WhCode = ?");
        args << whCode.trimmed();
    }
    if (!material.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND MNumber = ?");
        args << material.trimmed();
    }
    sql += QStringLiteral(" ORDER BY MNumber, WhCode, MArea, BatchNum");
    const RecordSet rs = conn.query(sql, args);
    QVector<StockQueryRow> rows;
    rows.reserve(rs.recordCount());
    // Column positions are looked up once, ahead of the loop, instead of by name for each row.
    const int cWh = rs.fieldIndex(u"WhCode"), cWhName = rs.fieldIndex(u"WhName"), cArea = rs.fieldIndex(u"MArea"),
              cAreaName = rs.fieldIndex(u"MAreaName"), cMat = rs.fieldIndex(u"MNumber"),
              cName = rs.fieldIndex(u"MName"), cModel = rs.fieldIndex(u"Model"),
              cUnit = rs.fieldIndex(u"PrimaryUnitName"), cBatch = rs.fieldIndex(u"BatchNum"),
              cEnd = rs.fieldIndex(u"EndQuan"), cHigh = rs.fieldIndex(u"HighQuan"), cLow = rs.fieldIndex(u"LowQuan"),
              cSafe = rs.fieldIndex(u"SafeQuan");
    for (int r = 0; r < rs.recordCount(); ++r) {
        StockQueryRow row;
        // This trimmed key is what a later save binds in its WHERE clause.
        row.key = {rs.text(r, cWh).trimmed(), rs.text(r, cArea).trimmed(), rs.text(r, cMat).trimmed(),
                   rs.text(r, cBatch).trimmed()};
        row.whName = rs.text(r, cWhName).trimmed();
        row.areaName = rs.text(r, cAreaName).trimmed();
        row.materialName = rs.text(r, cName).trimmed();
        row.model = rs.text(r, cModel).trimmed();
        row.unitName = rs.text(r, cUnit).trimmed();
        row.endQuan = rs.dec(r, cEnd);
        // The order must follow the members of StockLimits: high, low, safe.
        row.limits = {rs.dec(r, cHigh), rs.dec(r, cLow), rs.dec(r, cSafe)};
        rows.push_back(std::move(row));
    }
    return rows;
}

LimitSaveResult saveStockLimits(Connection &conn, const StockRowKey &key, const StockLimits &loaded,
                                const StockLimits &typed)
{
    // The order matches the WHERE clause of both the update and the existence check: warehouse,
    // material, area, batch.
    const QVariantList keyArgs{key.whCode, key.material, key.area, key.batch};
    Transaction t(conn);
    // The guard is the limits as read: a posting that moved EndQuan meanwhile
    // is no conflict, another operator's limit edit is.
    const long long written = conn.execute(
        QStringLiteral("UPDATE Kf_NowQuan SET HighQuan = ?, LowQuan = ?, SafeQuan = ? "
                       "WHERE WhCode = ? AND MNumber = ? AND MArea = ? AND BatchNum = ? "
                       "AND HighQuan = ? AND LowQuan = ? AND SafeQuan = ?"),
        QVariantList{QVariant::fromValue(typed.high), QVariant::fromValue(typed.low), QVariant::fromValue(typed.safe)} +
            keyArgs +
            QVariantList{QVariant::fromValue(loaded.high), QVariant::fromValue(loaded.low),
                         QVariant::fromValue(loaded.safe)});
    // Zero rows means that the key or one of the three old limits no longer matched.
    if (written == 1) {
        t.commit();
        return LimitSaveResult::Saved;
    }
    // The same key without the limits: a hit means only the limits differed, so the row was
    // changed and not removed.
    const bool exists = conn.scalar(QStringLiteral("SELECT 1 FROM Kf_NowQuan WHERE WhCode = ? AND MNumber = ? "
                                                   "AND MArea = ? AND BatchNum = ?"),
                                    keyArgs)
                            .isValid();
    t.commit();
    return exists ? LimitSaveResult::Changed : LimitSaveResult::Gone;
}

QString stockRowChangedMessage()
{
    return QStringLiteral("该库存记录已被其他用户修改,请重新查询!");
}

} // namespace ly
