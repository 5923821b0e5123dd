#include "warehouse/closing/OpeningProcedures.h"

#include "basedata/WarehouseAccess.h"
#include "core/OperatorReads.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "warehouse/opening/OpeningStock.h"

namespace ly {

namespace {

constexpr int kQuantityScale = 6; // quantity columns: decimal(19,6)

OpeningRefusal refusal(const QString &message)
{
    return OpeningRefusal(message);
}

QString argText(const QVariantList &args, int i)
{
    return i < args.size() ? RecordSet::variantText(args.at(i)).trimmed() : QString();
}

// A number, or the word True, that is not 0; anything else is not done.
bool flagIsSet(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0.0;
}

bool optionOn(Connection &conn, const QString &item)
{
    return conn.query(QStringLiteral("SELECT 1 FROM Gy_AccInformation WHERE SystemCode = 'KF' AND ItemCode = ? "
                                     "AND TRIM(ItemValue) = '1'"),
                      {item})
               .recordCount() > 0;
}

// The warehouse row under its lock: whether its opening is closed and
// whether it keeps stock by area; nothing when there is no such warehouse.
struct LockedWarehouse {
    bool found = false;
    bool areaManaged = false;
};

LockedWarehouse lockWarehouse(Connection &conn, const QString &code)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT ishqgl FROM gy_warehouse WHERE WhCode = ?") +
                                        conn.dialect().forUpdate(),
                                    {code});
    if (rs.eof())
        return {};
    return {true, rs.toInt(u"ishqgl") == 1};
}

} // namespace

bool stockInitialisationDone(Connection &conn)
{
    const QVariant v = conn.scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation "
                                                  "WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
    return v.isValid() && flagIsSet(RecordSet::variantText(v));
}

InitialisationFlag lockInitialisationFlag(Connection &conn)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation "
                                                   "WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'") +
                                        conn.dialect().forUpdate());
    if (rs.eof())
        throw refusal(QStringLiteral("公用信息表中未有库存初始化标识!"));
    InitialisationFlag f;
    f.stored = rs.text(u"ItemValue");
    f.done = flagIsSet(f.stored);
    return f;
}

RecordSet KF_SP_JudgeStart(Connection &conn, const QVariantList &args)
{
    if (args.isEmpty() || args.size() > 2)
        throw refusal(QStringLiteral("KF_SP_JudgeStart takes the warehouse code and optionally the operator code"));
    const QString wh = argText(args, 0);
    const QString op = args.size() > 1 ? argText(args, 1)
                       : Session::hasCurrent() ? Session::current().ctx.Str_OperatorCode.trimmed()
                                               : QString();
    // The same refusals as the opening stock save's under its locks.
    if (stockInitialisationDone(conn))
        throw refusal(kOpeningStockInitDoneMessage);
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM gy_warehouse WHERE WhCode = ?"), {wh}).isValid())
        throw refusal(QStringLiteral("仓库") + wh + QStringLiteral("不存在!"));
    if (warehouseOpeningClosed(conn, wh))
        throw refusal(kOpeningStockWarehouseClosedMessage);
    if (!op.isEmpty() && !WarehouseAccess(conn).mayUse(op, wh))
        throw refusal(QStringLiteral("您没有仓库") + wh + QStringLiteral("的操作权限!"));
    return RecordSet();
}

RecordSet KF_SP_InitWareHouse(Connection &conn, const QVariantList &args)
{
    if (args.size() != 2)
        throw refusal(QStringLiteral("KF_SP_InitWareHouse takes the operator code and the kind"));
    const QString op = argText(args, 0);
    const int kind = argText(args, 1).toInt();
    // Nothing is closed or reopened once the initialisation is complete: the
    // flags then belong to the month-end close.
    if (stockInitialisationDone(conn))
        return conn.query(QStringLiteral("SELECT WhCode AS whcode, WhName AS whname FROM gy_warehouse WHERE 1 = 0"));
    // The close and its undo offer only the operator's own warehouses.
    return readWithinRange(conn,
                           {QStringLiteral("SELECT w.WhCode AS whcode, w.WhName AS whname FROM Gy_V_Warehouse w "
                                           "WHERE COALESCE(w.EndDealFlagWh, 0) %1 0 ORDER BY w.WhCode")
                                .arg(kind == 1 ? QStringLiteral("=") : QStringLiteral("<>")),
                            {}},
                           ReadRange::of(op));
}

RecordSet KF_SP_StartCheck(Connection &conn, const QVariantList &args)
{
    if (args.size() != 3)
        throw refusal(QStringLiteral("KF_SP_StartCheck takes the warehouse code, the operator name and the flag"));
    const QString wh = argText(args, 0);
    const int flag = argText(args, 2).toInt();
    if (flag != 0 && flag != 1)
        throw refusal(QStringLiteral("KF_SP_StartCheck: the flag is 1 (close) or 0 (undo)"));

    // The flag row first: a completion holds it while it reads every
    // warehouse, so a close or an undo never slips in between.
    if (lockInitialisationFlag(conn).done)
        throw refusal(QStringLiteral("系统已经完成初始化操作,不允许进行期初结帐操作!"));
    const LockedWarehouse w = lockWarehouse(conn, wh);
    if (!w.found)
        throw refusal(QStringLiteral("仓库") + wh + QStringLiteral("不存在!"));

    if (flag == 0) {
        if (conn.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE WhCode = ? "
                                        "AND COALESCE(EndDealFlagWh, 0) <> 0"),
                         {wh}) == 0)
            throw refusal(QStringLiteral("仓库") + wh + QStringLiteral("的期初尚未结帐!"));
        return RecordSet();
    }

    // The first opening line the options leave incomplete, in bill order.
    const bool batchRequired = optionOn(conn, QStringLiteral("KF_Batch"));
    const bool areaRequired = w.areaManaged && optionOn(conn, QStringLiteral("KF_Area"));
    if (batchRequired || areaRequired) {
        const RecordSet rs = conn.query(
            QStringLiteral("SELECT m.BillNum, s.MNumber, CASE WHEN ? = 1 AND COALESCE(s.MArea, '') = '' "
                           "THEN 1 ELSE 0 END AS NoArea FROM Kf_StartSub s "
                           "JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId "
                           "JOIN gy_material g ON g.MNumber = s.MNumber "
                           "WHERE m.WhCode = ? AND ((? = 1 AND g.ispcgl = 1 AND TRIM(COALESCE(s.BatchNum, '')) = '') "
                           "OR (? = 1 AND COALESCE(s.MArea, '') = '')) "
                           "ORDER BY m.StartMainId, s.StartSubId") +
                Dialect::limit(1),
            {int(areaRequired), wh, int(batchRequired), int(areaRequired)});
        if (!rs.eof())
            throw refusal(QStringLiteral("期初单据") + rs.trimmed(u"BillNum") + QStringLiteral("中物料") +
                          rs.trimmed(u"MNumber") +
                          (rs.toInt(u"NoArea") == 1 ? QStringLiteral("没有货区,不能期初结帐!")
                                                    : QStringLiteral("没有批号,不能期初结帐!")));
    }
    if (conn.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = ? "
                                    "AND COALESCE(EndDealFlagWh, 0) = 0"),
                     {wh}) == 0)
        throw refusal(QStringLiteral("仓库") + wh + QStringLiteral("的期初已经结帐!"));
    return RecordSet();
}

RecordSet KF_SP_StartIntoQuan(Connection &conn, const QVariantList &args)
{
    if (!args.isEmpty())
        throw refusal(QStringLiteral("KF_SP_StartIntoQuan takes no arguments"));
    // Only the completion takes opening stock in, once, after setting the
    // flag in its own transaction.
    if (!stockInitialisationDone(conn))
        throw refusal(QStringLiteral("系统未完成初始化操作,不能将期初数据记入现存量!"));
    // The opening quantities are never negative when saved; a row that is
    // would make stock out of nothing on the way.
    const RecordSet neg = conn.query(QStringLiteral("SELECT m.BillNum, s.MNumber FROM Kf_StartSub s "
                                                    "JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId "
                                                    "WHERE m.WhCode IS NOT NULL AND s.Quan < 0 "
                                                    "ORDER BY m.StartMainId, s.StartSubId") +
                                     Dialect::limit(1));
    if (!neg.eof())
        throw refusal(QStringLiteral("期初单据") + neg.trimmed(u"BillNum") + QStringLiteral("中物料") +
                      neg.trimmed(u"MNumber") + QStringLiteral("的数量小于零!"));

    // One place per warehouse, area, material and batch of the opening
    // lines, as the stock procedure keys them ('' for no area, no batch).
    // Sums are exact at the quantity's decimals, to be stored and to be
    // compared with 0.
    const QString summed = conn.dialect().roundedSum(QStringLiteral("s.Quan"), kQuantityScale);
    const QString grouped =
        QStringLiteral("SELECT m.WhCode, COALESCE(s.MArea, '') AS MArea, s.MNumber, COALESCE(s.BatchNum, '') AS BatchNum, "
                       "%1 AS Quan FROM Kf_StartSub s JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId "
                       "WHERE m.WhCode IS NOT NULL GROUP BY m.WhCode, COALESCE(s.MArea, ''), s.MNumber, "
                       "COALESCE(s.BatchNum, '')")
            .arg(summed);
    // PostgreSQL: the places there already and then the materials locked in
    // key order, as every posting takes them, before the writes below lock
    // them in whatever order they meet them (SQLite holds the whole file).
    if (conn.dialect().isPostgres()) {
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Kf_NowQuan q JOIN (") + grouped +
                    QStringLiteral(") o ON q.WhCode = o.WhCode AND q.MArea = o.MArea AND q.MNumber = o.MNumber "
                                   "AND q.BatchNum = o.BatchNum ORDER BY q.WhCode, q.MNumber, q.MArea, q.BatchNum "
                                   "FOR UPDATE OF q) x"));
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM gy_material g WHERE g.MNumber IN "
                                   "(SELECT s.MNumber FROM Kf_StartSub s JOIN Kf_StartMain m "
                                   "ON m.StartMainId = s.StartMainId WHERE m.WhCode IS NOT NULL) "
                                   "ORDER BY g.MNumber") +
                    conn.dialect().forNoKeyUpdate() + QStringLiteral(") x"));
    }
    // A new place gets the opening quantity, one there already has it added
    // (a place another workstation makes meanwhile is added to as well).
    conn.execute(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) "
                                "SELECT o.WhCode, o.MArea, o.MNumber, o.BatchNum, o.Quan FROM (") +
                 grouped +
                 QStringLiteral(") o WHERE o.Quan <> 0 ON CONFLICT (WhCode, MNumber, MArea, BatchNum) DO UPDATE SET "
                                "EndQuan = ") +
                 conn.dialect().round(QStringLiteral("Kf_NowQuan.EndQuan + excluded.EndQuan"), kQuantityScale));
    conn.execute(QStringLiteral("WITH o AS (SELECT s.MNumber, %1 AS Quan FROM Kf_StartSub s "
                                "JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId WHERE m.WhCode IS NOT NULL "
                                "GROUP BY s.MNumber) UPDATE gy_material SET NowStorage = ")
                     .arg(summed) +
                 conn.dialect().round(QStringLiteral("COALESCE(gy_material.NowStorage, 0) + o.Quan"), kQuantityScale) +
                 QStringLiteral(" FROM o WHERE gy_material.MNumber = o.MNumber AND o.Quan <> 0"));
    return RecordSet();
}

void registerOpeningProcedures()
{
    ProcedureRegistry &r = ProcedureRegistry::instance();
    r.add(QStringLiteral("KF_SP_JudgeStart"), &KF_SP_JudgeStart);
    r.add(QStringLiteral("KF_SP_InitWareHouse"), &KF_SP_InitWareHouse);
    r.add(QStringLiteral("KF_SP_StartCheck"), &KF_SP_StartCheck);
    r.add(QStringLiteral("KF_SP_StartIntoQuan"), &KF_SP_StartIntoQuan);
}

} // namespace ly
