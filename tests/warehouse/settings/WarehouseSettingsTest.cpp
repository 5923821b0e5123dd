#include "warehouse/settings/KF_FrmArea.h"
#include "warehouse/settings/KF_FrmCostObject.h"
#include "warehouse/settings/KF_FrmIssueUse.h"
#include "warehouse/settings/KF_FrmProject.h"
#include "warehouse/settings/KF_FrmProjectType.h"
#include "warehouse/settings/KF_FrmwlflSet.h"
#include "warehouse/settings/WarehouseSettings.h"

#include "app/DispatchTestSupport.h"
#include "app/Dispatcher.h"
#include "templates/CodeTableTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
QString u8(const char *t) { return QString::fromUtf8(t); }

// The tree below a node as "key(children...)", children in their order.
QString shape(const QTreeWidgetItem *item)
{
    QString out = CodeTreeWindow::nodeKey(item) + u':' + CodeTreeWindow::nodeImage(item);
    if (item->childCount() == 0)
        return out;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << shape(item->child(i));
    return out + u'(' + children.join(u',') + u')';
}

} // namespace

class DbWarehouseSettings : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Kf_Cost_Edit"), QStringLiteral("Kf_ProjectType_Edit"), QStringLiteral("Kf_GetMaterial_Edit"),
               QStringLiteral("Kf_MateSort_Edit"), QStringLiteral("Kf_Project_Edit"), QStringLiteral("Kf_Area_Edit")});
        for (const char *item : {"KF_KfwlflSet", "KF_Project", "KF_MArea"})
            conn().execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '22' WHERE ItemCode = ?"),
                           {QString::fromLatin1(item)});
    }
    QString value(const QString &sql, const QVariantList &args = {}) { return valueOf(sql, args); }
    void deleteThroughWindow(CodeTableWindow &w, const QString &code, int messages)
    {
        ASSERT_TRUE(select(w, code)) << s(code);
        ui().answer(ResultOk, messages);
        press(w, "sc");
    }
};

// The three code tables, each with its own texts: a taken code, a taken name
// (also when editing), a saved row read back into the list in code order.
TEST_F(DbWarehouseSettings, CodeTablesRefuseTakenCodesAndNames)
{
    conn().insertRow("KF_CostObject", {{"CostObjectCode", "01"}, {"CostObjectName", u8("电源模块")}});
    conn().insertRow("KF_ProjectType", {{"ProjectType", "01"}, {"ProjectTypeName", u8("研发项目")}});
    conn().insertRow("KF_IssueUse", {{"IssueUse", "01"}, {"IssueUseName", u8("生产领用")}});
    const struct {
        std::function<std::unique_ptr<CodeTableWindow>()> open;
        const char *table, *codeColumn, *entity, *title;
    } cases[] = {
        {[] { return std::unique_ptr<CodeTableWindow>(new KF_FrmCostObject); }, "KF_CostObject", "CostObjectCode", "成本对象",
         "成 本 对 象 表"},
        {[] { return std::unique_ptr<CodeTableWindow>(new KF_FrmProjectType); }, "KF_ProjectType", "ProjectType", "工程类型",
         "工程类型设置"},
        {[] { return std::unique_ptr<CodeTableWindow>(new KF_FrmIssueUse); }, "KF_IssueUse", "IssueUse", "领料用途",
         "领 料 用 途 表"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        auto w = c.open();
        w->show();
        ASSERT_TRUE(w->isLoaded());
        EXPECT_EQ(s(w->ReportTitle), c.title);
        const QString entity = u8(c.entity);
        addThroughWindow(*w, "01", u8("甲"));
        EXPECT_EQ(newMessages(), QStringList{entity + "编码重复!"});
        EXPECT_EQ(focusedField(*w), 0);
        addThroughWindow(*w, "00", codes(*w).isEmpty() ? QString() : w->CzxsGrid->TextMatrix(1, 2));
        EXPECT_EQ(newMessages(), QStringList{entity + "名称重复!"});
        EXPECT_EQ(focusedField(*w), 1);
        addThroughWindow(*w, "00", u8("乙"));
        EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
        EXPECT_EQ(codes(*w), (QStringList{"00", "01"}));
        EXPECT_EQ(w->EditState, CodeTableWindow::New);
        w->CancelEdit();

        // Editing keeps its own name and refuses another's.
        ASSERT_TRUE(select(*w, "00"));
        press(*w, "xg");
        type(w->LrText[1], cell(*w, "01", "002"));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{entity + "名称重复!"});
        type(w->LrText[1], u8("乙"));
        save(*w);
        EXPECT_TRUE(newMessages().isEmpty());
        EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
        // After an edit 增加 opens an empty panel with the focus on the code.
        press(*w, "zj");
        EXPECT_EQ(focusedField(*w), 0);
        EXPECT_TRUE(w->LrText[0]->isEnabled());
        EXPECT_TRUE(w->LrText[0]->text().isEmpty());
        w->CancelEdit();
    }
}

// A cost object keeps its material by code and shows its name; one without
// a material shows an empty name. A project type that a project names stays.
TEST_F(DbWarehouseSettings, MaterialsOfCostObjectsAndProjectTypesInUse)
{
    conn().insertRow("gy_material", {{"MNumber", "M1"}, {"MName", u8("稳压芯片")}});
    auto w = open<KF_FrmCostObject>();
    press(*w, "zj");
    type(w->LrText[0], "01");
    type(w->LrText[1], u8("电源"));
    type(w->LrText[2], u8("稳压芯片"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(value("SELECT MNumber FROM KF_CostObject WHERE CostObjectCode = '01'"), "M1");
    EXPECT_EQ(cell(*w, "01", "003"), u8("稳压芯片"));
    addThroughWindow(*w, "02", u8("车间"));
    EXPECT_EQ(value("SELECT COALESCE(MNumber, '<null>') FROM KF_CostObject WHERE CostObjectCode = '02'"), "<null>");
    EXPECT_EQ(cell(*w, "02", "003"), "");
    w->CancelEdit();
    newMessages();

    conn().insertRow("KF_ProjectType", {{"ProjectType", "01"}, {"ProjectTypeName", u8("研发项目")}});
    conn().insertRow("KF_ProjectType", {{"ProjectType", "02"}, {"ProjectTypeName", u8("客户项目")}});
    conn().insertRow("KF_Project", {{"ProjectCode", "01"}, {"ProjectName", u8("新品")}, {"ProjectType", "01"}, {"CodeLevel", 1}});
    auto types = open<KF_FrmProjectType>();
    deleteThroughWindow(*types, "01", 2);
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "该工程类型已经被使用,不能删除!"}));
    EXPECT_EQ(codes(*types), (QStringList{"01", "02"}));
    deleteThroughWindow(*types, "02", 1);
    EXPECT_EQ(codes(*types), QStringList{"01"});
    EXPECT_EQ(value("SELECT ProjectType FROM KF_ProjectType WHERE ProjectType = '02'"), "<none>");
}

// The stock classes under the scheme 22: codes of the wrong length or without
// a parent in the table, leaf flags after adding and deleting the last child,
// 增加 starting a child of the current class (Ctrl+A does not), the tree
// opened fully expanded.
TEST_F(DbWarehouseSettings, StockClassesFollowTheScheme)
{
    conn().insertRow("Kf_InvSort", {{"InvSortCode", "01"}, {"InvSortName", u8("集成电路")}, {"CodeLevel", 1}});
    auto w = open<KF_FrmwlflSet>();
    EXPECT_EQ(s(w->Lbl_codescheme->text()), "** **");
    const struct {
        const char *code, *name, *message;
    } cases[] = {{"010", "甲", "非法编码方式!"},
                 {"0201", "甲", "没有上级编码!"},
                 {"02", "集成电路", "分类名称重复!"},
                 {"0101", "运放", "保存完毕!"},
                 {"0102", "单片机", "保存完毕!"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        addThroughWindow(*w, c.code, u8(c.name));
        EXPECT_EQ(newMessages(), QStringList{u8(c.message)});
    }
    w->CancelEdit();
    EXPECT_EQ(value("SELECT EndFlag FROM Kf_InvSort WHERE InvSortCode = '01'"), "0");
    for (const auto &[column, expected] : {std::pair("ParentCode", "01"), std::pair("CodeLevel", "2"), std::pair("EndFlag", "1")})
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM Kf_InvSort WHERE InvSortCode = '0101'").arg(QLatin1String(column))),
                  expected);
    EXPECT_EQ(s(shape(w->TreeView->topLevelItem(0))), "T:T(T01:O(T0101:C,T0102:C))");

    // 增加 on a class row starts its child; Ctrl+A starts empty.
    ASSERT_TRUE(select(*w, "0101"));
    press(*w, "zj");
    EXPECT_EQ(s(w->LrText[0]->text()), "0101");
    EXPECT_EQ(focusedField(*w), 0);
    type(w->LrText[0], "0101" + QStringLiteral("01"));
    type(w->LrText[1], u8("深层"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("非法编码方式!")}); // the scheme has two levels
    w->CancelEdit();
    ASSERT_TRUE(select(*w, "0101"));
    QTest::keyRelease(w->CzxsGrid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_TRUE(w->LrText[0]->text().isEmpty());
    w->CancelEdit();

    deleteThroughWindow(*w, "01", 2);
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "该项有下级,不能删除!"}));
    deleteThroughWindow(*w, "0101", 1);
    EXPECT_EQ(value("SELECT EndFlag FROM Kf_InvSort WHERE InvSortCode = '01'"), "0");
    deleteThroughWindow(*w, "0102", 1);
    EXPECT_EQ(value("SELECT EndFlag FROM Kf_InvSort WHERE InvSortCode = '01'"), "1");
    EXPECT_EQ(cell(*w, "01", "004"), "1");
    EXPECT_EQ(s(shape(w->TreeView->topLevelItem(0))), "T:T(T01:C)");
}

// Projects keep their parent in SuperCode, their type by code and their
// state from the list; the list shows the type's name.
TEST_F(DbWarehouseSettings, ProjectsWithTypesAndStates)
{
    conn().insertRow("KF_ProjectType", {{"ProjectType", "01"}, {"ProjectTypeName", u8("研发项目")}});
    auto w = open<KF_FrmProject>();
    EXPECT_EQ(s(w->ComboType->currentText()), "在建");
    press(*w, "zj");
    type(w->LrText[0], "01");
    type(w->LrText[1], u8("新品开发"));
    type(w->LrText[2], u8("研发项目"));
    ui().answer(ResultOk);
    save(*w);
    addThroughWindow(*w, "0101", u8("试产"));
    addThroughWindow(*w, "0201", u8("无父"));
    EXPECT_EQ(newMessages(), (QStringList{"保存完毕!", "保存完毕!", "没有上级编码!  "}));
    w->CancelEdit();
    EXPECT_EQ(value("SELECT ProjectType FROM KF_Project WHERE ProjectCode = '01'"), "01");
    EXPECT_EQ(value("SELECT ProjectState FROM KF_Project WHERE ProjectCode = '01'"), u8("在建"));
    EXPECT_EQ(value("SELECT SuperCode FROM KF_Project WHERE ProjectCode = '0101'"), "01");
    EXPECT_EQ(value("SELECT CodeLevel FROM KF_Project WHERE ProjectCode = '0101'"), "2");
    EXPECT_EQ(value("SELECT COALESCE(ProjectType, '<null>') FROM KF_Project WHERE ProjectCode = '0101'"), "<null>");
    EXPECT_EQ(value("SELECT EndFlag FROM KF_Project WHERE ProjectCode = '01'"), "0");
    EXPECT_EQ(cell(*w, "01", "003"), u8("研发项目"));
    EXPECT_EQ(s(shape(w->TreeView->topLevelItem(0))), "T:T(T01:P(T0101:C))");
    deleteThroughWindow(*w, "0101", 1);
    EXPECT_EQ(value("SELECT EndFlag FROM KF_Project WHERE ProjectCode = '01'"), "1");
}

// The storage areas of the operator's area-managed warehouses, by warehouse.
class DbStorageAreas : public DbWarehouseSettings {
protected:
    void SetUp() override
    {
        DbWarehouseSettings::SetUp();
        for (const auto &[code, name, area] : {std::tuple("W1", "元件仓", 1), std::tuple("W2", "成品仓", 1),
                                               std::tuple("W3", "旧仓", 0), std::tuple("W4", "别人的仓", 1)})
            conn().insertRow("gy_warehouse", {{"WhCode", code}, {"WhName", u8(name)}, {"ishqgl", area}});
        for (const char *wh : {"W1", "W2", "W3"})
            conn().execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES ('T01', ?)"),
                           {QString::fromLatin1(wh)});
        addArea("W1", "01", "一号库区");
        addArea("W3", "09", "旧库区");
    }
    void addArea(const char *wh, const char *code, const char *name, const char *parent = "")
    {
        conn().insertRow("KF_MArea", {{"WhCode", wh}, {"MArea", code}, {"MAreaName", u8(name)}, {"ParentCode", parent},
                                      {"CodeLevel", *parent ? 2 : 1}, {"EndFlag", 1}});
    }
    QString area(const char *code, const char *column)
    {
        return value(QStringLiteral("SELECT %1 FROM KF_MArea WHERE MArea = ?").arg(QLatin1String(column)),
                     {QString::fromLatin1(code)});
    }
    static void selectNode(KF_FrmArea &w, const QString &key)
    {
        QTreeWidgetItem *n = w.node(key);
        ASSERT_NE(n, nullptr) << s(key);
        w.TreeView->setCurrentItem(n);
        emit w.TreeView->itemClicked(n, 0);
    }
};

// The tree groups the areas under their warehouses (only the operator's
// area-managed ones); the list holds every area of the operator's warehouses.
// A new area takes its warehouse, and under an area the start of its code,
// from the node selected; parent and warehouse must agree.
TEST_F(DbStorageAreas, AreasUnderTheirWarehouses)
{
    auto w = open<KF_FrmArea>();
    EXPECT_EQ(s(shape(w->TreeView->topLevelItem(0))), "T:T(TW1*:p(T01:C),TW2*:Cl)");
    EXPECT_EQ(CodeTreeWindow::nodeKey(w->TreeView->currentItem()), "T");
    EXPECT_EQ(codes(*w), (QStringList{"01", "09"}));
    EXPECT_FALSE(w->isDataRow());

    // The warehouse node: the warehouse filled and locked, the code empty.
    selectNode(*w, "TW1*");
    press(*w, "zj");
    EXPECT_EQ(s(w->LrText[2]->text()), "元件仓");
    EXPECT_EQ(s(w->LrText[2]->tag()), "W1");
    EXPECT_FALSE(w->LrText[2]->isEnabled());
    EXPECT_TRUE(w->LrText[0]->text().isEmpty());
    type(w->LrText[0], "0101");
    type(w->LrText[1], u8("A排"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{"保存完毕!"});
    EXPECT_EQ(area("0101", "WhCode"), "W1");
    EXPECT_EQ(area("0101", "ParentCode"), "01");
    EXPECT_EQ(area("01", "EndFlag"), "0");
    ASSERT_NE(w->node("T0101"), nullptr);
    EXPECT_EQ(CodeTreeWindow::nodeKey(w->node("T0101")->parent()), "T01");
    // The next new area starts from the root: nothing filled, the warehouse open.
    EXPECT_TRUE(w->LrText[2]->isEnabled());
    EXPECT_TRUE(w->LrText[2]->text().isEmpty());

    // A parent in another warehouse, a warehouse the operator may not use or
    // that is not managed by area, taken codes and names (any warehouse).
    const struct {
        const char *code, *name, *warehouse, *message;
    } cases[] = {
        {"0102", "B排", "成品仓", "上级货区不属于所选仓库!"},
        {"02", "二号", "别人的仓", "此仓库不存在或不按货区管理!"},
        {"02", "二号", "旧仓", "此仓库不存在或不按货区管理!"},
        {"09", "二号", "成品仓", "货区编码重复!"},
        {"02", "旧库区", "成品仓", "货区名称重复!"},
        {"02", "二号", "成品仓", "保存完毕!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code + std::string(" ") + c.warehouse);
        type(w->LrText[0], c.code);
        type(w->LrText[1], u8(c.name));
        type(w->LrText[2], u8(c.warehouse));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{u8(c.message)});
    }
    EXPECT_EQ(area("02", "WhCode"), "W2");
    EXPECT_EQ(CodeTreeWindow::nodeKey(w->node("T02")->parent()), "TW2*");
    w->CancelEdit();

    // An area node with its row: the child's code begun, its warehouse locked.
    ASSERT_TRUE(select(*w, "0101"));
    selectNode(*w, "T0101");
    press(*w, "zj");
    EXPECT_EQ(s(w->LrText[0]->text()), "0101");
    EXPECT_EQ(s(w->LrText[2]->tag()), "W1");
    EXPECT_FALSE(w->LrText[2]->isEnabled());
    w->CancelEdit();
    EXPECT_TRUE(w->LrText[2]->isEnabledTo(w->Frame1));

    // Editing: the code read-only, the warehouse locked, the name changed.
    ASSERT_TRUE(select(*w, "02"));
    press(*w, "xg");
    EXPECT_TRUE(w->LrText[0]->isReadOnly());
    EXPECT_FALSE(w->LrText[2]->isEnabled());
    EXPECT_EQ(focusedField(*w), 1);
    type(w->LrText[1], u8("二号库区"));
    save(*w);
    EXPECT_EQ(area("02", "MAreaName"), u8("二号库区"));
    EXPECT_EQ(area("02", "WhCode"), "W2");
    EXPECT_EQ(s(w->node("T02")->text(0)), "(02)二号库区");
}

// An area with children stays; so does one with stock (even none left, and
// with no document line), or named by a line of a receipt or an issue, an
// opening stock, a transfer (either side) or a stocktake, none of which
// guards it by a key. The last child gone, its parent is a leaf again.
TEST_F(DbStorageAreas, AreasInUseStay)
{
    addArea("W1", "0101", "A排", "01");
    addArea("W1", "0102", "B排", "01");
    conn().execute("UPDATE KF_MArea SET EndFlag = 0 WHERE MArea = '01'");
    conn().insertRow("gy_material", {{"MNumber", "M1"}, {"MName", u8("芯片")}});
    auto w = open<KF_FrmArea>();
    deleteThroughWindow(*w, "01", 2);
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "该项有下级,不能删除!"}));

    const struct {
        const char *header, *headerId, *lines, *lineId, *areaColumn;
    } uses[] = {
        {"", "", "Kf_NowQuan", "", "MArea"},
        {"Gy_InOutMain", "InOutMainID", "Gy_InoutSub", "InOutSubID", "MArea"},
        {"Kf_StartMain", "StartMainId", "Kf_StartSub", "StartSubId", "MArea"},
        {"KF_MoveMain", "MoveMainID", "KF_MoveSub", "MoveSubID", "MArea1"},
        {"KF_MoveMain", "MoveMainID", "KF_MoveSub", "MoveSubID", "MArea2"},
        {"Kf_InventoryMain", "InventoryMainId", "Kf_InventorySub", "InventorySubId", "MArea"},
    };
    for (const auto &u : uses) {
        SCOPED_TRACE(std::string(u.lines) + "." + u.areaColumn);
        const QString lines = QLatin1String(u.lines);
        if (*u.header) {
            conn().insertRow(QLatin1String(u.header), {{QLatin1String(u.headerId), 9001}});
            conn().insertRow(lines, {{QLatin1String(u.headerId), 9001}, {QLatin1String(u.lineId), 1}, {"MNumber", "M1"},
                                     {QLatin1String(u.areaColumn), "0102"}});
        } else {
            conn().insertRow(lines, {{"WhCode", "W1"}, {"MArea", "0102"}, {"MNumber", "M1"}, {"BatchNum", ""}, {"EndQuan", 2}});
        }
        deleteThroughWindow(*w, "0102", 2);
        EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "该货区已经被使用,不能删除!"}));
        EXPECT_EQ(area("0102", "MArea"), "0102");
        conn().execute(QStringLiteral("DELETE FROM %1").arg(lines));
        if (*u.header)
            conn().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(u.header)));
    }

    deleteThroughWindow(*w, "0101", 1);
    EXPECT_EQ(area("01", "EndFlag"), "0");
    deleteThroughWindow(*w, "0102", 1);
    EXPECT_EQ(area("01", "EndFlag"), "1");
    EXPECT_EQ(codes(*w), (QStringList{"01", "09"}));
    EXPECT_EQ(CodeTreeWindow::nodeKey(w->TreeView->currentItem()), "T");
}

// The demo: areas on two levels in the area-managed warehouse, consistent
// leaf flags, a project with its type; a second run adds nothing.
TEST_F(DbStorageAreas, DemoRowsAreConsistentAndAddedOnce)
{
    conn().execute("DELETE FROM KF_MArea");
    addWarehouseSettingsDemoData(conn());
    addWarehouseSettingsDemoData(conn());
    EXPECT_EQ(value("SELECT COUNT(*) FROM KF_MArea WHERE WhCode = 'W1'"), "5");
    EXPECT_EQ(value("SELECT COUNT(*) FROM KF_MArea WHERE CodeLevel = 2"), "3");
    EXPECT_EQ(value("SELECT COUNT(*) FROM KF_MArea t WHERE EndFlag <> CASE WHEN EXISTS "
                    "(SELECT 1 FROM KF_MArea c WHERE c.ParentCode = t.MArea) THEN 0 ELSE 1 END"),
              "0");
    EXPECT_EQ(value("SELECT ProjectTypeName FROM KF_V_Project WHERE ProjectCode = '0101'"), u8("研发项目"));
}

// Two workstations on the children of one class: the other holds the class
// (as a tree's insert or delete does) while this window deletes the last
// child, or adds one; whichever waits, the class is never left a leaf with a
// child, nor a parent without one.
TEST_F(DbWarehouseSettings, LeafFlagStaysRightWhenChildrenComeAndGoAtOnce)
{
    conn().insertRow("Kf_InvSort", {{"InvSortCode", "01"}, {"InvSortName", u8("集成电路")}, {"CodeLevel", 1}, {"EndFlag", 0}});
    conn().insertRow("Kf_InvSort", {{"InvSortCode", "0101"}, {"InvSortName", u8("运放")}, {"ParentCode", "01"},
                                    {"CodeLevel", 2}});
    auto w = open<KF_FrmwlflSet>();

    // The other workstation's work on the class "01", committed once this
    // window's own waits for it (seen on PostgreSQL; on SQLite the window
    // waits at the start of its transaction or begins after the commit).
    const auto otherWorkstation = [this](const QString &statement, const QVariantList &args) {
        std::promise<void> holding;
        std::future<void> held = holding.get_future();
        std::thread t([&, p = params()] {
            Connection c, watcher;
            c.open(p);
            watcher.open(p);
            Transaction tx(c);
            c.query(QStringLiteral("SELECT * FROM Kf_InvSort WHERE InvSortCode = '01'") + c.dialect().forUpdate());
            c.execute(statement, args);
            c.execute(QStringLiteral("UPDATE Kf_InvSort SET EndFlag = CASE WHEN EXISTS (SELECT 1 FROM Kf_InvSort c "
                                     "WHERE c.ParentCode = '01') THEN 0 ELSE 1 END WHERE InvSortCode = '01'"));
            holding.set_value();
            const bool queued = waitForQueuedSessions(watcher, 1);
            tx.commit();
            EXPECT_TRUE(queued) << "the window never waited for the class";
        });
        held.wait();
        return t;
    };

    // A child added there while the last child goes here.
    std::thread adding = otherWorkstation(QStringLiteral("INSERT INTO Kf_InvSort (InvSortCode, InvSortName, ParentCode, "
                                                         "CodeLevel, EndFlag) VALUES ('0102', ?, '01', 2, 1)"),
                                          {u8("单片机")});
    deleteThroughWindow(*w, "0101", 1);
    adding.join();
    EXPECT_EQ(value("SELECT EndFlag FROM Kf_InvSort WHERE InvSortCode = '01'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Kf_InvSort WHERE ParentCode = '01'"), "1");

    // The last child deleted there while a child is added here.
    press(*w, "sx");
    std::thread deleting = otherWorkstation(QStringLiteral("DELETE FROM Kf_InvSort WHERE InvSortCode = '0102'"), {});
    addThroughWindow(*w, "0103", u8("电源"));
    deleting.join();
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "保存完毕!"}));
    EXPECT_EQ(value("SELECT EndFlag FROM Kf_InvSort WHERE InvSortCode = '01'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Kf_InvSort WHERE ParentCode = '01'"), "1");
}

// The desktop opens each settings window by its dispatch code, modally, with
// the entry and exit rows of the usage log; its edit right has a function row.
class DbWarehouseSettingsDispatch : public FrameDbTest {};

TEST_F(DbWarehouseSettingsDispatch, EachCodeOpensItsWindow)
{
    registerWarehouseSettingsWindows(registry_);
    const struct {
        const char *code, *window, *caption, *rightEdit;
    } cases[] = {
        {"Kf_Cost", "KF_FrmCostObject", "成本对象设置", "Kf_Cost_Edit"},
        {"Kf_MateSort", "KF_FrmwlflSet", "物料分类设置", "Kf_MateSort_Edit"},
        {"Kf_ProjectType", "KF_FrmProjectType", "工程类型设置", "Kf_ProjectType_Edit"},
        {"Kf_GetMaterial", "KF_FrmIssueUse", "领料用途设置", "Kf_GetMaterial_Edit"},
        {"Kf_Project", "KF_FrmProject", "工程设置", "Kf_Project_Edit"},
        {"Kf_Area", "KF_FrmArea", "货区设置", "Kf_Area_Edit"},
    };
    Dispatcher dispatcher;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(c.code), QString::fromLatin1(c.rightEdit)});
        QStringList seen;
        ui_->onDialog([&](QDialog &d) {
            auto *w = dynamic_cast<CodeTableWindow *>(&d);
            if (!w)
                return int(QDialog::Rejected);
            seen << w->objectName() << w->windowTitle() << w->Str_RightEdit << QString::number(w->isLoaded());
            // The edit right is granted: 增加 opens the panel.
            w->toolButton(QStringLiteral("zj"))->trigger();
            seen << QString::number(w->EditState);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(c.code)), DispatchOutcome::Done);
        EXPECT_EQ(seen, (QStringList{QString::fromLatin1(c.window), u8(c.caption), QString::fromLatin1(c.rightEdit), "1", "1"}));
        EXPECT_TRUE(ui_->texts().isEmpty()) << s(ui_->texts().join(u'|'));
    }
}

// The three code tables refuse blanks and punctuation in every field, names
// included; the trees filter by data type alone.
TEST_F(DbWarehouseSettings, CodeTablesRefusePunctuationWhereTheTreesDoNot)
{
    const auto typed = [](CodeTableWindow &w, int field, const QString &text) {
        press(w, "zj");
        type(w.LrText[field], text);
        return s(w.LrText[field]->text());
    };
    auto costs = open<KF_FrmCostObject>();
    EXPECT_EQ(typed(*costs, 0, "A-1 B"), "A1B");
    EXPECT_EQ(typed(*costs, 1, u8("电源,主板")), s(u8("电源主板")));
    auto types = open<KF_FrmProjectType>();
    EXPECT_EQ(typed(*types, 1, u8("研发！项目")), s(u8("研发项目")));
    auto uses = open<KF_FrmIssueUse>();
    EXPECT_EQ(typed(*uses, 0, "0;1"), "01");
    auto projects = open<KF_FrmProject>();
    EXPECT_EQ(typed(*projects, 1, u8("新品-开发")), s(u8("新品-开发")));
}
