/*
 * Checks the desktop on three levels: the splitter arithmetic in twips, the model that turns the
 * function table and an operator's rights into tree and list entries, and the widget that shows
 * both. Model tests replace the function table with a small one, set rights strings, then compare
 * keys, which are "T" plus the function code. Tree clicks pass through the model, which remembers
 * the folder last listed, so the order of calls in a test matters. Activating an entry yields
 * either a new list or a function code for the dispatcher, which makes its own rights check. The
 * window tests need a session in scope before the desktop is built.
 */
#include "DispatchTestSupport.h"

#include "app/Desktop.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "widgets/Twips.h"
#include "db/Connection.h"

#include <QListWidget>
#include <QMdiArea>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTest>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
// Joins with commas so that a whole key order is compared as one string and a failure prints it
// readably.
std::string s(const QStringList &l) { return l.join(u',').toStdString(); }

QStringList keys(const QVector<DesktopNode> &nodes)
{
    QStringList out;
    for (const DesktopNode &n : nodes)
        out << n.key;
    return out;
}

QStringList itemKeys(const DesktopListFill &fill)
{
    QStringList out;
    for (const DesktopItem &i : fill.items)
        out << i.key;
    return out;
}

// Lists the keys depth first, a parent before its children, whether or not a node is expanded.
// That is the order the model builds its nodes in, so widget and model can be held to the same
// kind of string.
QStringList treeKeys(QTreeWidget *tree)
{
    QStringList out;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        out << item->data(0, Xt_Control::KeyRole).toString();
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return out;
}

// Finds a node at any depth, in collapsed branches too; null when no node has the key.
QTreeWidgetItem *treeItem(QTreeWidget *tree, const QString &key)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Xt_Control::KeyRole).toString() == key)
            return *it;
    return nullptr;
}

QListWidgetItem *listItem(QListWidget *list, const QString &key)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Xt_Control::KeyRole).toString() == key)
            return list->item(i);
    return nullptr;
}

} // namespace

// The tree's width is the dragged position held between 3500 and the total width less 1500. The
// list starts 40 after the tree and is 140 narrower than what the tree leaves: at 6000 of 12000 it
// starts at 6040 and is 5860 wide.
TEST(DesktopLayout, SplitterKeepsBothSidesUsable)
{
    struct Case {
        int x, width, tree, listLeft;
    };
    const Case cases[] = {
        {100, 12000, 3500, 3540},     // far left: the tree keeps 3500
        {6000, 12000, 6000, 6040},    // in between: as dragged
        {11900, 12000, 10500, 10540}, // far right: the list starts 1460 from the right edge
    };
    for (const Case &c : cases) {
        const DesktopLayout l = desktopLayout(c.x, c.width);
        EXPECT_EQ(l.treeWidth, c.tree) << c.x;
        EXPECT_EQ(l.listLeft, c.listLeft) << c.x;
        EXPECT_EQ(l.listWidth, c.width - (c.tree + 140)) << c.x;
    }
    // A position far outside the window is held to the same limit: the tree gets 10500, the list
    // starts at 10540, and 1460 remain.
    EXPECT_EQ(12000 - desktopLayout(99999, 12000).listLeft, 1460);
}

// A small function table of its own:
//   14 销售 (2)         1401 订单 (3): 140101 Xs_SysControl (4), 140102 L_B (5), 140103 hidden (6)
//                       1402 发货 (7): 140201 L_C (8)
//   11 采购 (9)         1101 计划 (10): 110101 L_D (11)
//   12 库存 (12)
//   33 基础 (13)        3301 档案 (14): 330101 L_E (15)
class DbDesktop : public FrameDbTest {
protected:
    // The base set-up must run first, since it provides the connection used here. The table is
    // emptied so that IDs, order and node counts depend on these rows alone.
    void SetUp() override
    {
        FrameDbTest::SetUp();
        owner().execute(QStringLiteral("DELETE FROM xt_xtgnb"));
        // A row with ID 1 that is not shown: it takes the first position of every rights string
        // but must never appear in the tree.
        add("01", "", "系统", "Menu_01", 0, 0, 1);
        add("14", "", "销售", "G14", 0, 1, 2);
        add("1401", "14", "订单", "F1401", 0, 1, 3);
        add("140101", "1401", "系统选项", "Xs_SysControl", 1, 1, 4);
        add("140102", "1401", "订单列表", "L_B", 1, 1, 5);
        add("140103", "1401", "隐藏", "L_H", 1, 0, 6);
        add("1402", "14", "发货", "F1402", 0, 1, 7);
        add("140201", "1402", "发货单", "L_C", 1, 1, 8);
        add("11", "", "采购", "G11", 0, 1, 9);
        add("1101", "11", "计划", "F1101", 0, 1, 10);
        add("110101", "1101", "计划单", "L_D", 1, 1, 11);
        add("12", "", "库存", "G12", 0, 1, 12);
        add("33", "", "基础", "G33", 0, 1, 13);
        add("3301", "33", "档案", "F3301", 0, 1, 14);
        add("330101", "3301", "客户", "L_E", 1, 1, 15);
    }

    // The id is also the entry's position in a rights string, counted from 1, so a new row needs
    // an ID of its own and strings long enough to grant it. For a leaf, gnsy is the code handed to
    // the dispatcher. The name fills both gnmc and gnms.
    void add(const char *gnbm, const char *parent, const char *name, const char *gnsy, int leaf, int shown, int id)
    {
        owner().execute(QStringLiteral("INSERT INTO xt_xtgnb (gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID, gnms) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {QString::fromUtf8(gnbm), QString::fromUtf8(parent), QString::fromUtf8(name),
                         QString::fromUtf8(gnsy), leaf, shown, id, QString::fromUtf8(name)});
    }
    // Replaces the operator's whole own string; character n, counted from 1, grants the entry with
    // ID n. It is an UPDATE, so the operator's row must exist beforehand, which is why T02 is
    // added before its rights are set.
    void setRights(const QString &op, const QString &rights)
    {
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = ?"), {rights, op});
    }
    // The session's connection, through which the model reads; the fixture writes its rows through
    // owner() instead.
    Connection &data() { return session_.DataConnect(); }
};

// With every position granted, only the rows not shown (01 and 140103) drop out. Group 14 comes
// before 11, so a plain sort by function code would fail here.
TEST_F(DbDesktop, TreeKeepsGrantedShownEntriesInGroupOrder)
{
    setRights(QStringLiteral("T01"), QStringLiteral("111111111111111"));
    const QVector<DesktopNode> nodes = DesktopModel::buildTree(data(), QStringLiteral("T01"));
    EXPECT_EQ(s(keys(nodes)), "T,T14,T1401,T140101,T140102,T1402,T140201,T11,T1101,T110101,T12,T33,T3301,T330101");
    EXPECT_EQ(s(nodes.at(0).text), "澜岳IC企业销售管理系统");
    EXPECT_EQ(s(nodes.at(0).image), "xttb");
    EXPECT_FALSE(nodes.at(0).tag.has_value());
    // A key that is missing gives a default node, so the text comparisons below fail with a
    // message instead of reading out of range.
    const auto node = [&](const QString &key) {
        for (const DesktopNode &n : nodes)
            if (n.key == key)
                return n;
        return DesktopNode{};
    };
    EXPECT_EQ(s(node("T14").image), "kpgl");
    EXPECT_EQ(s(node("T1401").image), "stb");
    EXPECT_EQ(s(node("T140101").image), "gnqx");
    EXPECT_EQ(s(node("T140101").parentKey), "T1401");
    // The tag tells leaves (true) from folders (false), following mjbz; the root has none. Clicks
    // pass this value back to the model.
    EXPECT_EQ(node("T140101").tag, std::optional<bool>(true));
    EXPECT_EQ(node("T1401").tag, std::optional<bool>(false));
    // The root and the groups open; deeper folders stay closed.
    EXPECT_TRUE(node("T14").expandParent);
    // The flag sits on the child but speaks of its parent: T1401 carries true, so T14 opens, while
    // T140101 carries false, so T1401 stays closed.
    EXPECT_TRUE(node("T1401").expandParent);
    EXPECT_FALSE(node("T140101").expandParent);
}

TEST_F(DbDesktop, TreeLeavesOutRefusedEntriesAndWhatHangsOnThem)
{
    // Own string: the sales group, folder 1401 and L_B (positions 2, 3, 5) and
    // L_E (15) whose folder and group are refused; a group adds L_D's group only.
    setRights(QStringLiteral("T01"), QStringLiteral("011010000000001"));
    // The group's string is joined with the operator's own: position 9 adds T11 to 2, 3, 5 and 15.
    // It is shorter than the own string, and the positions it lacks grant nothing.
    owner().execute(QStringLiteral("INSERT INTO System_UserGroup (groupid, GroupName, AuthorityID) VALUES ('G1', '组', '000000001')"));
    owner().execute(QStringLiteral("INSERT INTO System_UserGroupInfo (userid, groupid) VALUES ('T01', 'G1')"));
    EXPECT_EQ(s(keys(DesktopModel::buildTree(data(), QStringLiteral("T01")))), "T,T14,T1401,T140102,T11");

    // An operator without any right sees only the root.
    addOperator(QStringLiteral("T02"), QStringLiteral("无权限"));
    // T02 belongs to no group, so nothing is joined to its rights.
    EXPECT_EQ(s(keys(DesktopModel::buildTree(data(), QStringLiteral("T02")))), "T");
}

// The tree costs the same few statements whatever the number of functions.
TEST_F(DbDesktop, TreeReadsTheTableAndTheRightsOnce)
{
    // One character for each of the 15 fixture rows; the loop adds one per new row, since IDs 16
    // to 315 would otherwise lie past the end and be refused.
    QString rights(15, u'1');
    for (int i = 0; i < 300; ++i) {
        const QByteArray code = QByteArray("1402") + QByteArray::number(10 + i).rightJustified(3, '0');
        // The temporary built for gnsy lives until the end of this statement, long enough for
        // add() to copy it into its parameters.
        add(code.constData(), "1402", "功能", (QByteArray("X_") + code).constData(), 1, 1, 16 + i);
        rights += u'1';
    }
    setRights(QStringLiteral("T01"), rights);
    // Taken right before the build, so that the difference counts the build's statements alone.
    const auto before = data().statementCount();
    const QVector<DesktopNode> nodes = DesktopModel::buildTree(data(), QStringLiteral("T01"));
    EXPECT_EQ(data().statementCount() - before, 2u);
    // The root and the 13 shown fixture rows, plus the 300 new ones.
    EXPECT_EQ(nodes.size(), 14 + 300);
}

TEST_F(DbDesktop, ClicksFillTheListOnlyWhenItsFolderChanges)
{
    // Everything but Xs_SysControl (position 4).
    setRights(QStringLiteral("T01"), QStringLiteral("111011111111111"));
    // One model serves the whole test: each expectation depends on the folder left by the clicks
    // before it.
    DesktopModel m;
    const QString op = QStringLiteral("T01");

    EXPECT_FALSE(m.nodeClicked(data(), QStringLiteral("T"), std::nullopt, op).changed); // the root

    DesktopListFill f = m.nodeClicked(data(), QStringLiteral("T1401"), false, op);
    EXPECT_TRUE(f.changed);
    EXPECT_EQ(s(f.caption), "明细");
    EXPECT_EQ(s(itemKeys(f)), "T140102"); // refused and hidden entries are not listed
    EXPECT_EQ(s(f.items.first().largeIcon), "y");
    EXPECT_EQ(s(f.items.first().smallIcon), "gnqx");
    EXPECT_EQ(s(m.listParentCode()), "1401");

    EXPECT_FALSE(m.nodeClicked(data(), QStringLiteral("T1401"), false, op).changed);  // the same folder
    // A leaf stands for the folder it hangs in: T140102 leads to 1401, which is already listed, so
    // nothing is filled again.
    EXPECT_FALSE(m.nodeClicked(data(), QStringLiteral("T140102"), true, op).changed); // a leaf of it
    f = m.nodeClicked(data(), QStringLiteral("T140201"), true, op);                   // a leaf elsewhere
    EXPECT_TRUE(f.changed);
    EXPECT_EQ(s(itemKeys(f)), "T140201");
    EXPECT_EQ(s(m.listParentCode()), "1402");

    // A group lists its folders rather than their leaves, and folders carry other icons than
    // leaves do.
    f = m.nodeClicked(data(), QStringLiteral("T14"), false, op);
    EXPECT_EQ(s(itemKeys(f)), "T1401,T1402");
    EXPECT_EQ(s(f.items.first().largeIcon), "i");
    EXPECT_EQ(s(f.items.first().smallIcon), "stb");

    // A folder opened inside the list shows all its shown entries, unfiltered,
    // under the tree node's caption.
    DesktopModel::ListActivation a = m.listItemActivated(data(), QStringLiteral("T1401"), QStringLiteral("销售"));
    // Activating a folder gives a list to show and no code; activating a leaf, as below, gives a
    // code.
    EXPECT_FALSE(a.dispatch.has_value());
    EXPECT_EQ(s(a.fill.caption), "销售");
    EXPECT_EQ(s(itemKeys(a.fill)), "T140101,T140102");
    // Unlike a fill made by a tree click, this unfiltered one is not remembered as folder 1401.
    EXPECT_TRUE(m.listParentCode().isEmpty());
    // T140101 is refused to T01, yet its code comes back: the model does not check rights here, so
    // the dispatcher has to.
    a = m.listItemActivated(data(), QStringLiteral("T140101"), QStringLiteral("销售"));
    EXPECT_EQ(s(a.dispatch.value_or(QString())), "Xs_SysControl");
    EXPECT_FALSE(m.listItemActivated(data(), QStringLiteral("T999"), QString()).dispatch.has_value());

    EXPECT_EQ(s(DesktopModel::treeNodeActivated(data(), QStringLiteral("T140102")).value_or(QString())), "L_B");
    EXPECT_FALSE(DesktopModel::treeNodeActivated(data(), QStringLiteral("T")).has_value());
}

// On the desktop itself: a re-login rebuilds the tree for the new operator
// without duplicates; a refused function found through the unfiltered folder
// list is still refused by the dispatcher.
TEST_F(DbDesktop, DesktopRebuildsAndDispatchStillChecks)
{
    setRights(QStringLiteral("T01"), QStringLiteral("111011111111111"));
    addOperator(QStringLiteral("T02"), QStringLiteral("二号"));
    setRights(QStringLiteral("T02"), QStringLiteral("011110000000000"));
    Xt_Control desk;
    desk.rebuildTree();
    // The 14 nodes of the full tree less T140101, whose position 4 is refused.
    EXPECT_EQ(treeKeys(desk.tvTreeView).size(), 13);
    EXPECT_EQ(s(treeItem(desk.tvTreeView, QStringLiteral("T14"))->data(0, Xt_Control::ImageRole).toString()), "szk");
    EXPECT_EQ(s(treeItem(desk.tvTreeView, QStringLiteral("T33"))->data(0, Xt_Control::ImageRole).toString()), "kpgl");
    // The widget keeps the image in step with the node's state: collapsing turns T14 from szk to
    // stb, though the model had given it kpgl.
    treeItem(desk.tvTreeView, QStringLiteral("T14"))->setExpanded(false);
    EXPECT_EQ(s(treeItem(desk.tvTreeView, QStringLiteral("T14"))->data(0, Xt_Control::ImageRole).toString()), "stb");

    // rebuildTree takes the operator from the session, so the code must change before the call.
    // The exact key list also shows that no node of T01's tree is left over.
    session_.ctx.Str_OperatorCode = QStringLiteral("T02");
    desk.rebuildTree();
    EXPECT_EQ(s(treeKeys(desk.tvTreeView)), "T,T14,T1401,T140101,T140102");

    session_.ctx.Str_OperatorCode = QStringLiteral("T01");
    desk.rebuildTree();
    QTreeWidgetItem *sales = treeItem(desk.tvTreeView, QStringLiteral("T14"));
    // Making the node current is enough to fill the list. It also supplies the caption 销售 that the
    // folder opened in the list takes over.
    desk.tvTreeView->setCurrentItem(sales);
    ASSERT_NE(listItem(desk.lvListView, QStringLiteral("T1401")), nullptr);
    desk.listItemActivated(listItem(desk.lvListView, QStringLiteral("T1401")));
    EXPECT_EQ(s(desk.listCaption()), "销售");
    QListWidgetItem *refused = listItem(desk.lvListView, QStringLiteral("T140101"));
    ASSERT_NE(refused, nullptr);

    // The answer is set beforehand because the refusal is shown, and answered, inside the call
    // that follows.
    ui_->answer(ResultOk);
    desk.listItemActivated(refused);
    EXPECT_EQ(ui_->texts(), QStringList{rightRefusedMessage()});

    // A folder node with entries is not dispatched; a leaf is.
    desk.treeNodeActivated(sales);
    // Still the one refusal from before: activating the group brought up no message of its own.
    EXPECT_EQ(ui_->messages().size(), 1);
    ui_->answer(ResultOk);
    desk.treeNodeActivated(treeItem(desk.tvTreeView, QStringLiteral("T140102")));
    EXPECT_EQ(s(logStates()), "完成"); // L_B has no row of its own: unknown code, finish step only
}

TEST_F(DbDesktop, ClosingBeforeTheExitOnlyMinimises)
{
    // Declared first so that it is removed last, after the settings objects below have written to
    // it. The paths are redirected before any QSettings is made here, since setPath does not
    // affect existing ones.
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The area takes ownership through addSubWindow, so the desktop is not deleted by hand.
    auto *desk = new Xt_Control;
    QMdiSubWindow *frame = area.addSubWindow(desk);
    frame->showMaximized();
    desk->setViewMode(2);

    // The close must become a minimise: the sub-window QMdiArea wraps around a plain widget
    // deletes itself once a close is accepted, and both frame and desk are used again below.
    frame->close();
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("Settings/ViewMode")));

    // After the confirmed exit a minimised desktop writes only its view.
    session_.Bl_SystemExit = true;
    // The frame is still minimised from the refused close, which is why no position is written
    // although this close is accepted.
    EXPECT_TRUE(desk->close());
    QSettings settings;
    EXPECT_EQ(s(settings.value(QStringLiteral("Settings/ViewMode")).toString()), "2");
    EXPECT_FALSE(settings.contains(QStringLiteral("Settings/MainLeft")));

    // Not minimised: its place is written too.
    settings.clear();
    settings.sync();
    frame->showNormal();
    desk->setViewMode(3);
    QSettings out;
    desk->saveSettings(out);
    EXPECT_EQ(s(out.value(QStringLiteral("Settings/ViewMode")).toString()), "3");
    EXPECT_TRUE(out.contains(QStringLiteral("Settings/MainWidth")));
    EXPECT_GT(out.value(QStringLiteral("Settings/MainWidth")).toString().toInt(), 0);
}

// Dragging the splitter stops where the layout rules put their limits: the
// tree keeps 3500 twips, the list the last 1500 of the desktop's width.
TEST(DesktopWindow, SplitterDragStopsAtItsLimits)
{
    // The session and its scope come before the desktop, so they also outlive it when the test
    // ends.
    Session session;
    SessionScope scope(session);
    Xt_Control desk;
    desk.resize(twipsToPixels(12000, &desk), 500);
    desk.show();
    QSplitterHandle *handle = desk.splitter->handle(1);
    ASSERT_NE(handle, nullptr);
    // toX is where the handle's left edge should go, in the splitter's coordinates, while mouse
    // events use the handle's own. The offset is worked out again for the release because the
    // handle has moved by then; where a limit stopped it, the release still points at the same
    // toX.
    auto drag = [&](int toX) {
        const QPoint grab(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        QTest::mouseMove(handle, grab + QPoint(toX - handle->x(), 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grab + QPoint(toX - handle->x(), 0));
    };
    // Measured back from the real width, since turning 12000 twips into whole pixels can round.
    const int width = pixelsToTwips(desk.splitter->width(), &desk);

    drag(5);
    EXPECT_EQ(desk.splitter->sizes().first(), twipsToPixels(3500, &desk));
    drag(desk.splitter->width() - 5);
    // The tree ends 1500 twips before the right edge, matching the layout rule's upper limit of
    // 10500 in 12000.
    EXPECT_EQ(desk.splitter->sizes().first(), twipsToPixels(width - 1500, &desk));
    // A drag between the limits, made after both stops, shows that the handle still follows the
    // mouse.
    drag(twipsToPixels(6000, &desk));
    EXPECT_EQ(desk.splitter->sizes().first(), twipsToPixels(6000, &desk));
}

// The details view shows its one column "rcsw", 3000 twips wide, with its
// header icon; the entries stand in that column.
TEST(DesktopWindow, DetailsViewShowsTheColumn)
{
    Session session;
    SessionScope scope(session);
    Xt_Control desk;
    desk.resize(800, 500);
    desk.show();
    EXPECT_FALSE(desk.lvHeader->isVisible());
    desk.setViewMode(3);
    ASSERT_TRUE(desk.lvHeader->isVisible());
    const auto *model = qobject_cast<QStandardItemModel *>(desk.lvHeader->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->columnCount(), 1);
    const QStandardItem *column = model->horizontalHeaderItem(0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(s(column->data(Xt_Control::KeyRole).toString()), "rcsw");
    EXPECT_EQ(s(column->text()), "明细");
    EXPECT_FALSE(column->icon().isNull());
    EXPECT_EQ(desk.lvHeader->sectionSize(0), twipsToPixels(3000, &desk));
    // The list's grid is as wide as the header's column, so that the entries line up beneath it.
    EXPECT_EQ(desk.lvListView->gridSize().width(), twipsToPixels(3000, &desk));
    desk.setViewMode(0);
    EXPECT_FALSE(desk.lvHeader->isVisible());
    // An invalid size turns QListView's grid off; left at 3000 twips, it would space the entries
    // of the other views as well.
    EXPECT_FALSE(desk.lvListView->gridSize().isValid());
}
