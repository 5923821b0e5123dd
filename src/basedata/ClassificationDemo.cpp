/*
 * Fills five classification tables with small demo trees inside one transaction, committed after
 * the last table. Each list goes through addTree, which inserts the nodes one by one and clears
 * the leaf mark of a parent as its children arrive.
 */
#include "basedata/ClassificationDemo.h"

#include "db/Connection.h"

namespace ly {

namespace {

// A list must name a parent before its children: the child's insert updates the parent's row,
// which has to exist by then.
struct DemoNode {
    const char *code;
    const char *name;
    const char *parent; // "" on the first level
};

void addTree(Connection &conn, const QString &table, const QString &codeColumn, const QString &nameColumn,
             std::initializer_list<DemoNode> nodes)
{
    // A node counts as present when either its code or its name is taken, so a name kept under
    // another code also holds the demo row back.
    const QString exists = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? OR %3 = ?").arg(table, codeColumn, nameColumn);
    for (const DemoNode &n : nodes) {
        const QString code = QString::fromLatin1(n.code), name = QString::fromUtf8(n.name);
        if (conn.scalar(exists, {code, name}).isValid())
            continue;
        // "0201" under "02" has four characters, so its level is 4 / 2 = 2; "02" gets level 1.
        // Every node goes in with EndFlag 1, as one without children.
        const QString parent = QString::fromLatin1(n.parent);
        // The demo codes follow the installed two-character levels.
        conn.insertRow(table, {{codeColumn, code},
                               {nameColumn, name},
                               {QStringLiteral("ParentCode"), parent},
                               {QStringLiteral("CodeLevel"), int(code.size() / 2)},
                               {QStringLiteral("EndFlag"), 1}});
        // The parent has a child now, so its flag drops to 0: supplier sort "02" starts with 1 and
        // turns to 0 once "0201" is in. First-level nodes have no parent row to touch.
        if (!parent.isEmpty())
            conn.execute(QStringLiteral("UPDATE %1 SET EndFlag = 0 WHERE %2 = ?").arg(table, codeColumn), {parent});
    }
}

} // namespace

void addClassificationDemoData(Connection &conn)
{
    Transaction t(conn);
    addTree(conn, QStringLiteral("Gy_SupplierSort"), QStringLiteral("SupplierSortCode"), QStringLiteral("SupplierSortName"),
            {{"01", "原厂", ""}, {"02", "代理商", ""}, {"0201", "一级代理", "02"}, {"0202", "二级代理", "02"},
             {"03", "现货贸易商", ""}});
    addTree(conn, QStringLiteral("Cg_AreaSet"), QStringLiteral("AreaCode"), QStringLiteral("AreaName"),
            {{"01", "国内", ""}, {"0101", "华东", "01"}, {"0102", "华南", "01"}, {"02", "境外", ""},
             {"0201", "香港", "02"}});
    addTree(conn, QStringLiteral("Cg_TradeSet"), QStringLiteral("TradeCode"), QStringLiteral("TradeName"),
            {{"01", "半导体", ""}, {"0101", "集成电路", "01"}, {"0102", "分立器件", "01"}, {"02", "被动元件", ""}});
    addTree(conn, QStringLiteral("Xs_AreaSet"), QStringLiteral("AreaCode"), QStringLiteral("AreaName"),
            {{"01", "华东地区", ""}, {"0101", "上海", "01"}, {"0102", "杭州", "01"}, {"02", "华南地区", ""},
             {"0201", "深圳", "02"}, {"03", "海外", ""}});
    addTree(conn, QStringLiteral("Xs_TradeSet"), QStringLiteral("TradeCode"), QStringLiteral("TradeName"),
            {{"01", "电子制造", ""}, {"0101", "消费电子", "01"}, {"0102", "工业控制", "01"}, {"02", "电子贸易", ""},
             {"03", "通信设备", ""}, {"04", "汽车电子", ""}});
    t.commit();
}

} // namespace ly
