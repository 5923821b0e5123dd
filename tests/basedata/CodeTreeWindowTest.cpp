/*
 * Tests the windows that edit hierarchical code tables, by driving them as a user would and
 * comparing the messages, the database rows, the list and the tree afterwards. One fixture opens
 * the windows directly on two area tables that share a coding scheme. The other goes through the
 * dispatcher and inspects the window from a dialog handler, which runs while the dispatch call is
 * still in progress. In both, replies to message boxes are queued before the action that raises
 * them, and rows inserted straight into a table stay unknown to an open window until it reads them
 * again.
 */
#include "app/DispatchTable.h"
#include "app/DispatchTestSupport.h"
#include "app/Dispatcher.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodingSchemeWindows.h"
#include "basedata/Gy_BaseSortSet.h"
#include "basedata/Gy_SupplierSort.h"
#include "basedata/SupplierFile.h"
#include "basedata/Xs_B_AreaSet.h"
#include "templates/CodeTableTestSupport.h"
#include "templates/CodeTreeWindow.h"
#include "widgets/Help.h"
#include "print/PageSetupWindow.h"

#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// The parameters the dispatcher gives the generic tree for one of its codes.
GenericEditorParams paramsOf(const char *dispatchCode)
{
    // An unknown dispatch code, or a row whose parameters are of another type, gives
    // default-constructed parameters instead of a failure here, so a mistyped code only shows up
    // later in the window.
    const DispatchRow *row = findDispatchRow(QString::fromLatin1(dispatchCode));
    const GenericEditorParams *p = row ? row->params.get<GenericEditorParams>() : nullptr;
    return p ? *p : GenericEditorParams{};
}

// The tree below a node as "key(children...)", children in their order.
QString shape(const QTreeWidgetItem *item)
{
    // Each node is written as key, colon, image name. A node 01 with one child 0101 reads
    // "T01:Cl(T0101:C)", so a single string comparison covers order, nesting and images.
    QString out = CodeTreeWindow::nodeKey(item) + u':' + CodeTreeWindow::nodeImage(item);
    if (item->childCount() == 0)
        return out;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << shape(item->child(i));
    return out + u'(' + children.join(u',') + u')';
}

} // namespace

// Fixture for the tests that open a window without the dispatcher. It grants the edit rights of
// both area trees and puts both on scheme 22, meaning two levels of two characters: "01" is a
// first-level code, "0101" its child, and "010" fits no level.
class DbCodeTree : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the grants and updates below work on what it
        // prepares.
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Xs_B_AreaSetEdit"), QStringLiteral("Cg_AreaSet_Edit")});
        for (const char *item : {"Xs_AreaSet", "Cg_AreaSet"})
            conn().execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '22' WHERE ItemCode = ?"),
                           {QString::fromLatin1(item)});
    }

    // The two copies on their area tables, each with the first-level area "01".
    enum class Copy { SupplierAreas, SalesAreas };
    // Opens the window on the chosen table and hands ownership to the caller. Rows the test wants
    // in the first tree must be inserted before this call.
    std::unique_ptr<CodeTreeWindow> openCopy(Copy copy)
    {
        std::unique_ptr<CodeTreeWindow> w;
        if (copy == Copy::SalesAreas) {
            w = std::make_unique<Xs_B_AreaSet>();
        } else {
            // Held by its own type until the parameters are set, because setWindowParams is called
            // on Gy_BaseSortSet and the result is only a CodeTreeWindow pointer. The parameters
            // must be in place before show(), as they tell the generic window which table it
            // edits. The sales window needs none.
            auto g = std::make_unique<Gy_BaseSortSet>();
            g->setWindowParams(paramsOf("Cg_AreaSet"));
            w = std::move(g);
        }
        w->show();
        EXPECT_TRUE(w->isLoaded());
        return w;
    }
    static QString table(Copy copy) { return copy == Copy::SalesAreas ? "Xs_AreaSet" : "Cg_AreaSet"; }
    // Writes the row directly, past the window's checks. It always marks the row as a leaf and
    // leaves the parent's row alone, so a child added this way would not clear its parent's
    // EndFlag.
    void addArea(Copy copy, const QString &code, const QString &name, const QString &parent = {}, int level = 1)
    {
        conn().insertRow(table(copy), {{"AreaCode", code}, {"AreaName", name}, {"ParentCode", parent},
                                       {"CodeLevel", level}, {"EndFlag", 1}});
    }
    QString areaValue(Copy copy, const QString &code, const char *column)
    {
        return valueOf(QStringLiteral("SELECT %1 FROM %2 WHERE AreaCode = ?").arg(QLatin1String(column), table(copy)),
                       {code});
    }
    // The messages argument is the number of dialogs the delete will raise: 1 for the confirmation
    // alone, 2 when a refusal follows it. The answers are queued before the button is pressed
    // because the dialogs come up during the press. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void deleteThroughWindow(CodeTreeWindow &w, const QString &code, int messages)
    {
        ASSERT_TRUE(select(w, code)) << s(code);
        ui().answer(ResultOk, messages);
        press(w, "sc");
    }
};

// Codes checked against the scheme (22) with each copy's own texts, trailing
// blanks included; level and parent of what is stored follow from the code.
TEST_F(DbCodeTree, CodesAreCheckedAgainstTheSchemeWithEachCopysTexts)
{
    const struct {
        Copy copy;
        const char *code;
        const char *name;
        const char *message; // "保存完毕!" when stored
        // A null pointer means the code is refused, an empty string means it is stored at the
        // first level, and any other text is the parent's code.
        const char *parent;
    } cases[] = {
        {Copy::SupplierAreas, "010", "甲", "非法编码方式!  ", nullptr},
        {Copy::SupplierAreas, "0201", "甲", "没有上级编码!  ", nullptr},
        {Copy::SupplierAreas, "01", "乙", "供应商地区分类编码重复!", nullptr},
        {Copy::SupplierAreas, "03", "华东", "供应商地区分类名称重复!", nullptr},
        {Copy::SupplierAreas, "0101", "上海", "保存完毕!", "01"},
        {Copy::SalesAreas, "010", "甲", "非法编码方式!", nullptr},
        {Copy::SalesAreas, "0201", "甲", "没有上级编码! ", nullptr},
        {Copy::SalesAreas, "01", "乙", "地区编码重复!", nullptr},
        {Copy::SalesAreas, "03", "华东", "地区名称重复!", nullptr},
        {Copy::SalesAreas, "0101", "上海", "保存完毕!", "01"},
        {Copy::SalesAreas, "03", "海外", "保存完毕!", ""},
    };
    // This one row sets up both duplicate cases, code "01" and name "华东", and is also the parent
    // that "0101" needs.
    for (Copy copy : {Copy::SupplierAreas, Copy::SalesAreas})
        addArea(copy, "01", "华东");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.copy == Copy::SalesAreas ? " sales" : " supplier"));
        auto w = openCopy(c.copy);
        addThroughWindow(*w, QString::fromLatin1(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
        if (!c.parent) {
            // After a refusal the focus goes to the field at fault: 1, the name, when the message
            // speaks of the name (名称), otherwise 0, the code.
            EXPECT_EQ(focusedField(*w), QString::fromUtf8(c.message).contains(u"名称") ? 1 : 0);
            continue;
        }
        // A first-level row is stored with a NULL parent, not an empty one. COALESCE makes that
        // visible, so "03" expects "<null>" while "0101" expects "01".
        EXPECT_EQ(areaValue(c.copy, c.code, "COALESCE(ParentCode, '<null>')"), *c.parent ? c.parent : "<null>");
        EXPECT_EQ(areaValue(c.copy, c.code, "CodeLevel"), *c.parent ? "2" : "1");
        EXPECT_EQ(areaValue(c.copy, c.code, "EndFlag"), "1");
        // The new node stands under its parent at once, and the list is read again.
        ASSERT_NE(w->node("T" + QString::fromLatin1(c.code)), nullptr);
        // A first-level node hangs under the root, whose key is the bare "T"; "0101" hangs under
        // "T01".
        EXPECT_EQ(CodeTreeWindow::nodeKey(w->node("T" + QString::fromLatin1(c.code))->parent()),
                  *c.parent ? "T" + QString::fromLatin1(c.parent) : QStringLiteral("T"));
        EXPECT_EQ(cell(*w, c.code, "003"), *c.parent ? "2" : "1");
        // Saving a new row leaves the window ready for the next one, so a test that wants to do
        // something else calls CancelEdit first.
        EXPECT_EQ(w->EditState, CodeTableWindow::New);
    }
    // The area was inserted as a leaf with EndFlag 1; storing "0101" through the window turned it
    // to 0.
    EXPECT_EQ(areaValue(Copy::SalesAreas, "01", "EndFlag"), "0");
}

// The parent's leaf flag follows its children in the insert's and the delete's
// own transaction; a row with children is not deleted.
TEST_F(DbCodeTree, LeafFlagsFollowInsertAndDeleteOfChildren)
{
    addArea(Copy::SupplierAreas, "01", "华东");
    addArea(Copy::SupplierAreas, "02", "华南");
    auto w = openCopy(Copy::SupplierAreas);
    // Scheme 22 is displayed as one asterisk per character and one group per level.
    EXPECT_EQ(s(w->Lbl_codescheme->text()), "** **");
    EXPECT_EQ(s(w->TsLabel[0]->text()), "供应商地区分类编码:");
    addThroughWindow(*w, "0101", "上海");
    addThroughWindow(*w, "0102", "江苏");
    // Ends the entry mode that the second save left open, before the toolbar is used again.
    w->CancelEdit();
    EXPECT_EQ(areaValue(Copy::SupplierAreas, "01", "EndFlag"), "0");
    EXPECT_EQ(cell(*w, "01", "004"), "0");
    press(*w, "sx");
    EXPECT_EQ(s(shape(w->TreeView->topLevelItem(0))), "T:T(T01:Cl(T0101:C,T0102:C),T02:C)"); // the root level shown
    EXPECT_EQ(s(w->TreeView->topLevelItem(0)->text(0)), "供应商地区分类");
    EXPECT_EQ(s(w->node("T0101")->text(0)), "(0101)上海");
    // Discards the messages of the two saves, so the next comparison starts with those of the
    // delete.
    newMessages();

    deleteThroughWindow(*w, "01", 2);
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "该项有下级,不能删除!"}));
    deleteThroughWindow(*w, "0102", 1);
    // "0101" is still there, so the parent must not become a leaf yet. Only the delete of the last
    // child sets the flag back to 1.
    EXPECT_EQ(areaValue(Copy::SupplierAreas, "01", "EndFlag"), "0");
    deleteThroughWindow(*w, "0101", 1);
    EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", "请确认是否删除当前记录?"}));
    EXPECT_EQ(areaValue(Copy::SupplierAreas, "01", "EndFlag"), "1");
    EXPECT_EQ(areaValue(Copy::SupplierAreas, "0101", "AreaCode"), "<none>");
    // With its children gone, T01 also changes its image from Cl to C without a refresh being
    // pressed.
    EXPECT_EQ(s(shape(w->TreeView->topLevelItem(0))), "T:T(T01:C,T02:C)");
    EXPECT_EQ(codes(*w), (QStringList{"01", "02"}));
    // A first-level row changes no other row when it goes.
    deleteThroughWindow(*w, "02", 1);
    EXPECT_EQ(areaValue(Copy::SupplierAreas, "01", "EndFlag"), "1");
}

// A row used elsewhere is not deleted: the sales areas ask the customers
// first; every tree learns it from the database refusing the delete.
TEST_F(DbCodeTree, RowsInUseAreNotDeleted)
{
    addArea(Copy::SalesAreas, "01", "华东");
    addArea(Copy::SupplierAreas, "01", "华东");
    conn().insertRow("Gy_Customer", {{"CusCode", "C01"}, {"CusName", "上海电子"}, {"AreaCode", "01"}});
    // A supplier file of tomorrow that names its area.
    const QString code = isPostgres() ? QStringLiteral("citext") : QStringLiteral("TEXT");
    // The foreign key names no ON DELETE action, so the database refuses to delete area 01 as long
    // as S01 refers to it.
    executeAsOwner(QStringLiteral("CREATE TABLE Zz_SupplierArea (SupplierCode %1 PRIMARY KEY, "
                                  "AreaCode %1 REFERENCES Cg_AreaSet (AreaCode))")
                       .arg(code));
    conn().execute(QStringLiteral("INSERT INTO Zz_SupplierArea (SupplierCode, AreaCode) VALUES ('S01', '01')"));

    const struct {
        Copy copy;
        const char *message;
    } cases[] = {{Copy::SalesAreas, "该地区已经被客户引用,不能删除!"},
                 {Copy::SupplierAreas, "该供应商地区分类已经被使用,不能删除!"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto w = openCopy(c.copy);
        deleteThroughWindow(*w, "01", 2);
        EXPECT_EQ(newMessages(), (QStringList{"请确认是否删除当前记录?", QString::fromUtf8(c.message)}));
        // A refused delete must leave the row, the list and the tree as they were.
        EXPECT_EQ(areaValue(c.copy, "01", "AreaCode"), "01");
        EXPECT_EQ(codes(*w), QStringList{"01"});
        EXPECT_NE(w->node("T01"), nullptr);
    }
}

// Renaming changes the node's text; a row that has no node yet (listed
// after another workstation added it) gets the tree rebuilt, and the rename
// stays saved.
TEST_F(DbCodeTree, RenameUpdatesOrRebuildsTheTree)
{
    addArea(Copy::SalesAreas, "01", "华东");
    auto w = openCopy(Copy::SalesAreas);
    // Inserted after the window has read its data, so at this point neither the list nor the tree
    // knows "02".
    addArea(Copy::SalesAreas, "02", "华南"); // elsewhere
    addThroughWindow(*w, "03", "海外");      // reads the list again, not the tree
    w->CancelEdit();
    // Confirms the starting point for the second pass: "02" can be selected in the list but has no
    // node. In the loop, "01" takes the path that changes a node's text and "02" the one that
    // rebuilds the tree.
    ASSERT_EQ(w->node("T02"), nullptr);
    newMessages();

    for (const char *code : {"01", "02"}) {
        ASSERT_TRUE(select(*w, code));
        press(*w, "xg");
        type(w->LrText[1], QStringLiteral("改名") + code);
        save(*w);
        // Saving a change is silent, unlike saving a new row, which reports "保存完毕!".
        EXPECT_TRUE(newMessages().isEmpty());
        EXPECT_EQ(areaValue(Copy::SalesAreas, code, "AreaName"), QStringLiteral("改名") + code);
        ASSERT_NE(w->node(QStringLiteral("T") + code), nullptr) << code;
        // Both %1 are replaced by the same code, giving "(01)改名01" for the first pass.
        EXPECT_EQ(w->node(QStringLiteral("T") + code)->text(0), QStringLiteral("(%1)改名%1").arg(code));
        // A changed row returns the window to browsing, whereas a new one keeps it in entry mode.
        EXPECT_EQ(w->EditState, CodeTableWindow::Browse);
    }
}

// Without a scheme row the sales areas say so on opening and refuse every code.
TEST_F(DbCodeTree, SalesAreasWithoutASchemeRefuseEveryCode)
{
    conn().execute(QStringLiteral("DELETE FROM Gy_CodeScheme WHERE ItemCode = 'Xs_AreaSet'"));
    // The message appears while the window is opening, so its answer must be queued before
    // openCopy. The window still counts as loaded afterwards.
    ui().answer(ResultOk);
    auto w = openCopy(Copy::SalesAreas);
    EXPECT_EQ(newMessages(), QStringList{"请先进行编码方案"});
    // "01" would be valid under scheme 22, so the refusal comes from the missing scheme alone.
    addThroughWindow(*w, "01", "华东");
    EXPECT_EQ(newMessages(), QStringList{"非法编码方式!"});
    EXPECT_EQ(areaValue(Copy::SalesAreas, "01", "AreaCode"), "<none>");
}


// The generic tree opened through each of its four dispatch codes: both codes
// of a tree edit the same table with the same layouts and the same edit
// right, the purchasing ones included.
class DbGenericTree : public FrameDbTest {};

TEST_F(DbGenericTree, OpensThroughEachOfItsFourCodes)
{
    registerCodingSchemeWindows(registry_);
    // The two codes of one tree differ only in their help number. The edit rights are spelled out
    // because they cannot be derived from the table name: Cg_AreaSet_Edit, but GCg_TradeSet_Edit.
    const struct {
        const char *code;
        const char *title;
        const char *label;
        const char *table;
        const char *gridCode;
        const char *rightEdit;
        qint64 help;
    } cases[] = {
        {"Cg_areasort", "供应商地区分类设置", "供应商地区分类", "Cg_AreaSet", "gy_AreaSet", "Cg_AreaSet_Edit", 1101001},
        {"Cg_Tradesort", "供应商行业分类设置", "供应商行业分类", "Cg_TradeSet", "gy_TradeSet", "GCg_TradeSet_Edit", 1101002},
        {"Cg_AreaSet", "供应商地区分类设置", "供应商地区分类", "Cg_AreaSet", "gy_AreaSet", "Cg_AreaSet_Edit", 33120017},
        {"Cg_TradeSet", "供应商行业分类设置", "供应商行业分类", "Cg_TradeSet", "gy_TradeSet", "GCg_TradeSet_Edit", 33120018},
    };
    Dispatcher dispatcher;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(c.code), QString::fromLatin1(c.rightEdit)});
        // Filled by the handler during the dispatch call and compared after it. It lives for one
        // pass only, so the handler is installed anew for each code.
        QStringList seen;
        ui_->onDialog([&](QDialog &d) {
            auto *w = dynamic_cast<Gy_BaseSortSet *>(&d);
            // Any other dialog is rejected and records nothing, so the comparison below fails if
            // the wrong window opens.
            if (!w)
                return int(QDialog::Rejected);
            seen << w->windowTitle() << w->TsLabel[0]->text() << w->TsLabel[1]->text()
                 << w->TreeView->topLevelItem(0)->text(0) << w->description().table << w->GridCode
                 << w->TextGroupCode << w->Str_RightEdit << QString::number(helpContextOf(w))
                 << w->pageSetup()->reportCode();
            // The edit right is the tree's own: 增加 opens the panel.
            w->toolButton(QStringLiteral("zj"))->trigger();
            seen << QString::number(w->EditState);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(c.code)), DispatchOutcome::Done);
        const QString label = QString::fromUtf8(c.label);
        // The table name is expected three times: as the edited table, as the text group and as
        // the report code of the page setup. The final "1" is the edit state after 增加 was
        // triggered.
        EXPECT_EQ(seen, (QStringList{QString::fromUtf8(c.title), label + "编码:", label + "名称:", label,
                                     QString::fromLatin1(c.table), QString::fromLatin1(c.gridCode),
                                     QString::fromLatin1(c.table), QString::fromLatin1(c.rightEdit),
                                     QString::number(c.help), QString::fromLatin1(c.table), "1"}));
        EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    }
    Gy_BaseSortSet w;
    // paramsOf returns a copy, so changing the table name leaves the dispatch table untouched.
    // Everything else stays valid, which pins the exception on the foreign table.
    GenericEditorParams foreign = paramsOf("Cg_AreaSet");
    foreign.str_TableName = QStringLiteral("Gy_Czygl");
    EXPECT_THROW(w.setWindowParams(foreign), std::invalid_argument);
}

// The supplier classes open from both desktops in their own window, whose
// texts are its own ("！" full width), open fully expanded, and whose 刷新
// reads the list only.
TEST_F(DbGenericTree, SupplierClassesOpenInTheirOwnWindow)
{
    registerSupplierWindows(registry_);
    conn().execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '22' WHERE ItemCode = 'Gy_SupplierSort'"));
    // These rows bypass the window, so level and leaf flag are given by hand: "01" has a child and
    // gets level 1 and flag 0, "0101" gets level 2 and flag 1.
    for (const auto &[code, name, parent] : {std::tuple("01", "电子", ""), std::tuple("0101", "芯片", "01")})
        conn().insertRow("Gy_SupplierSort", {{"SupplierSortCode", code}, {"SupplierSortName", name},
                                             {"ParentCode", parent}, {"CodeLevel", *parent ? 2 : 1},
                                             {"EndFlag", *parent ? 1 : 0}});
    Dispatcher dispatcher;
    // The list of message texts keeps growing across both passes; this counts those already
    // compared, so each pass looks only at its own.
    qsizetype shown = 0;
    for (const char *dispatchCode : {"Gy_SupplierSort", "Cg_SupplierSort"}) {
        SCOPED_TRACE(dispatchCode);
        grant(QStringLiteral("T01"), {QString::fromLatin1(dispatchCode), QStringLiteral("Gy_SupplierSort_Edit")});
        QStringList seen;
        ui_->onDialog([&](QDialog &d) {
            auto *w = dynamic_cast<Gy_SupplierSort *>(&d);
            if (!w)
                return int(QDialog::Rejected);
            seen << w->windowTitle() << QString::number(w->node(QStringLiteral("T01"))->isExpanded());
            // Added while the window is open. After the refresh the list must find "02" (1) while
            // the tree still has no node for it (0).
            conn().insertRow("Gy_SupplierSort", {{"SupplierSortCode", "02"}, {"SupplierSortName", "五金"},
                                                 {"CodeLevel", 1}, {"EndFlag", 1}});
            w->toolButton(QStringLiteral("sx"))->trigger();
            seen << QString::number(w->findCodeRow(QStringLiteral("02")) > 0)
                 << QString::number(w->node(QStringLiteral("T02")) != nullptr);
            // Removed again so that the second pass can insert the same code and starts with a
            // tree that lacks it.
            conn().execute(QStringLiteral("DELETE FROM Gy_SupplierSort WHERE SupplierSortCode = '02'"));
            w->toolButton(QStringLiteral("zj"))->trigger();
            w->LrText[0]->setText(QStringLiteral("010"));
            w->LrText[1]->setText(QStringLiteral("甲"));
            // Marks the code as still to be checked, so that the save puts "010" to the scheme and
            // is refused: three characters fall between the valid lengths 2 and 4.
            w->LrText[0]->markUnchecked();
            ui_->answer(ResultOk);
            w->BcCommand->click();
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(dispatchCode)), DispatchOutcome::Done);
        EXPECT_EQ(seen, (QStringList{"分级设置", "1", "1", "0"}));
        EXPECT_EQ(ui_->texts().mid(shown), QStringList{"非法编码方式！  "});
        shown = ui_->texts().size();
    }
}

// The demo trees are consistent (a leaf flag on every row without children
// and only there) and a second run adds nothing.
TEST_F(DbCodeTree, DemoTreesAreConsistentAndAddedOnce)
{
    addClassificationDemoData(conn());
    addClassificationDemoData(conn());
    for (const auto &[table, code] : {std::pair("Gy_SupplierSort", "SupplierSortCode"), std::pair("Cg_AreaSet", "AreaCode"),
                                      std::pair("Cg_TradeSet", "TradeCode"), std::pair("Xs_AreaSet", "AreaCode"),
                                      std::pair("Xs_TradeSet", "TradeCode")}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table), c = QString::fromLatin1(code);
        // Guards the check below, which an empty table would pass as well.
        EXPECT_GT(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 3);
        // Counts mistakes in both directions: a row with children that is marked as a leaf, and a
        // childless row that is not. With "01" and "0101" present, "01" needs 0 and "0101" needs
        // 1.
        const int wrong = conn()
                              .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 t WHERE EndFlag <> CASE WHEN EXISTS "
                                                     "(SELECT 1 FROM %1 c WHERE c.ParentCode = t.%2) THEN 0 ELSE 1 END")
                                          .arg(t, c))
                              .toInt();
        EXPECT_EQ(wrong, 0);
    }
}
