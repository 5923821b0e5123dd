/*
 * Registers the warehouse settings windows and adds demo rows for some of the tables behind them.
 * The demo runs in one transaction: areas first, then project types, projects, cost objects and
 * requisition uses. Each row is looked up by code and by name and inserted only when neither is
 * taken, so a repeated run adds nothing twice. In the two trees a parent is listed before its
 * children and has its EndFlag set to 0 when a child is added.
 */
#include "warehouse/settings/WarehouseSettings.h"

#include "db/Connection.h"
#include "warehouse/settings/KF_FrmArea.h"
#include "warehouse/settings/KF_FrmCostObject.h"
#include "warehouse/settings/KF_FrmIssueUse.h"
#include "warehouse/settings/KF_FrmProject.h"
#include "warehouse/settings/KF_FrmProjectType.h"
#include "warehouse/settings/KF_FrmwlflSet.h"
#include "widgets/WindowRegistry.h"

namespace ly {

void registerWarehouseSettingsWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmCostObjectKind, [] { return freshWindow<KF_FrmCostObject>(); });
    registry.registerKind(KF_FrmwlflSetKind, [] { return freshWindow<KF_FrmwlflSet>(); });
    registry.registerKind(KF_FrmProjectTypeKind, [] { return freshWindow<KF_FrmProjectType>(); });
    registry.registerKind(KF_FrmIssueUseKind, [] { return freshWindow<KF_FrmIssueUse>(); });
    registry.registerKind(KF_FrmProjectKind, [] { return freshWindow<KF_FrmProject>(); });
    registry.registerKind(KF_FrmAreaKind, [] { return freshWindow<KF_FrmArea>(); });
}

namespace {

// Works with the SELECT 1 queries here: a found row gives a valid value, no row an invalid one.
bool exists(Connection &conn, const QString &sql, const QVariantList &args)
{
    return conn.scalar(sql, args).isValid();
}

QString u8(const char *s) { return QString::fromUtf8(s); }

void addCodeNames(Connection &conn, const QString &table, const QString &codeColumn, const QString &nameColumn,
                  std::initializer_list<std::pair<const char *, const char *>> rows)
{
    // A pair is skipped when either its code or its name is taken: if 01 exists under another
    // name, 01 is passed over and 02 is still tried. Table and column names go into the SQL text,
    // so they must be fixed names from the code; the values are bound.
    for (const auto &[code, name] : rows)
        if (!exists(conn, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? OR %3 = ?").arg(table, codeColumn, nameColumn),
                    {u8(code), u8(name)}))
            conn.insertRow(table, {{codeColumn, u8(code)}, {nameColumn, u8(name)}});
}

} // namespace

void addWarehouseSettingsDemoData(Connection &conn)
{
    Transaction t(conn);
    // Two areas of the first level and shelves below them, under the scheme
    // "222" of the item KF_MArea, in the first area-managed warehouse.
    const QString wh = conn.scalar(QStringLiteral("SELECT WhCode FROM gy_warehouse WHERE ishqgl = 1 ORDER BY WhCode") +
                                   Dialect::limit(1))
                           .toString()
                           .trimmed();
    for (const auto &[code, name, parent] :
         {std::tuple("01", "一号库区", ""), std::tuple("0101", "一号库区A排", "01"), std::tuple("0102", "一号库区B排", "01"),
          std::tuple("02", "二号库区", ""), std::tuple("0201", "二号库区A排", "02")}) {
        // Without an area-managed warehouse only the areas are left out; the demo goes on with the
        // project types.
        if (wh.isEmpty())
            break;
        if (exists(conn, QStringLiteral("SELECT 1 FROM KF_MArea WHERE MArea = ? OR MAreaName = ?"), {u8(code), u8(name)}))
            continue;
        const QString parentCode = u8(parent);
        // The parent must exist in this same warehouse. If 01 was skipped because another
        // warehouse holds it, 0101 and 0102 are skipped too.
        if (!parentCode.isEmpty() &&
            !exists(conn, QStringLiteral("SELECT 1 FROM KF_MArea WHERE MArea = ? AND WhCode = ?"), {parentCode, wh}))
            continue;
        conn.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), wh},
                                                    {QStringLiteral("MArea"), u8(code)},
                                                    {QStringLiteral("MAreaName"), u8(name)},
                                                    {QStringLiteral("ParentCode"), parentCode},
                                                    {QStringLiteral("CodeLevel"), parentCode.isEmpty() ? 1 : 2},
                                                    {QStringLiteral("EndFlag"), 1}});
        // A new row starts as a leaf with EndFlag 1, and its parent stops being one: 01 goes in
        // with 1 at level 1, then 0101 goes in at level 2 and sets 01 to 0.
        if (!parentCode.isEmpty())
            conn.execute(QStringLiteral("UPDATE KF_MArea SET EndFlag = 0 WHERE MArea = ?"), {parentCode});
    }

    // Types come before projects because both demo projects carry type code 01.
    addCodeNames(conn, QStringLiteral("KF_ProjectType"), QStringLiteral("ProjectType"), QStringLiteral("ProjectTypeName"),
                 {{"01", "研发项目"}, {"02", "客户项目"}});
    for (const auto &[code, name, type, parent] :
         {std::tuple("01", "新品开发", "01", ""), std::tuple("0101", "电源模块试产", "01", "01")}) {
        if (exists(conn, QStringLiteral("SELECT 1 FROM KF_Project WHERE ProjectCode = ? OR ProjectName = ?"),
                   {u8(code), u8(name)}))
            continue;
        const QString parentCode = u8(parent);
        if (!parentCode.isEmpty() &&
            !exists(conn, QStringLiteral("SELECT 1 FROM KF_Project WHERE ProjectCode = ?"), {parentCode}))
            continue;
        conn.insertRow(QStringLiteral("KF_Project"),
                       {{QStringLiteral("ProjectCode"), u8(code)},        {QStringLiteral("ProjectName"), u8(name)},
                        {QStringLiteral("ProjectType"), u8(type)},        {QStringLiteral("ProjectState"), u8("在建")},
                        {QStringLiteral("SuperCode"), parentCode},        {QStringLiteral("CodeLevel"), parentCode.isEmpty() ? 1 : 2},
                        {QStringLiteral("EndFlag"), 1}});
        if (!parentCode.isEmpty())
            conn.execute(QStringLiteral("UPDATE KF_Project SET EndFlag = 0 WHERE ProjectCode = ?"), {parentCode});
    }
    addCodeNames(conn, QStringLiteral("KF_CostObject"), QStringLiteral("CostObjectCode"), QStringLiteral("CostObjectName"),
                 {{"01", "电源模块"}, {"02", "车间通用"}});
    addCodeNames(conn, QStringLiteral("KF_IssueUse"), QStringLiteral("IssueUse"), QStringLiteral("IssueUseName"),
                 {{"01", "生产领用"}, {"02", "研发领用"}, {"03", "维修领用"}});
    // An exception before this point leaves none of the demo rows stored.
    t.commit();
}

} // namespace ly
