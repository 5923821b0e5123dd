/*
 * Drives the warehouse code-table window against a test database and checks what the operator sees
 * next to what is stored. The fixture seeds two unused warehouses, and a test turns one into an
 * "in use" warehouse by writing a stock row, either on its own connection or on a second one that
 * plays another workstation. The tests then press toolbar keys, type into the panel, save, and
 * compare messages, field states and table values. Message answers have to be queued before the
 * action that shows the message. The rights test also installs a window registry, which it takes
 * down again at its end.
 */
#include "basedata/OrgWindows.h"
#include "basedata/WarehousePowerWindows.h"
#include "basedata/WarehouseWindow.h"

#include "templates/CodeTableTestSupport.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

// W1 and W2 start without stock, department or prefix and differ in price mode, so a test can lock
// one and keep the other as the editable counterpart.
class DbWarehouseWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Gy_Warehouse_Edit"), QStringLiteral("Gy_Warehouse_Power"),
               QStringLiteral("Gy_Warehouse_PersonPower")});
        conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "01"}, {"DeptName", u8("仓储部")}, {"CodeLevel", 1}});
        warehouse(QStringLiteral("W1"), u8("一号库"), u8("计划价法"));
        warehouse(QStringLiteral("W2"), u8("二号库"), u8("先进先出法"));
        // M1 is the material that the stock rows of useWarehouse name.
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "M1"}});
    }
    void warehouse(const QString &code, const QString &name, const QString &mode, const QString &prefix = {})
    {
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", code}, {"WhName", name}, {"pricemode", mode},
                                                          {"Whprofix", prefix}, {"warehouseattribute", u8("普通仓库")}});
    }
    // One stock row makes the warehouse "in use".
    void useWarehouse(Connection &c, const QString &code)
    {
        // The connection is a parameter so that a test can write the row through conn() before the
        // window opens, or through openSecond() while the window is already editing.
        c.insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", code}, {"MNumber", "M1"}, {"MArea", ""}, {"BatchNum", ""}});
    }
    QString stored(const char *column, const QString &code)
    {
        // A placeholder cannot stand for a column name, so the column is put into the text with
        // arg() while the code stays a bound value.
        return valueOf(QStringLiteral("SELECT %1 FROM gy_warehouse WHERE WhCode = ?").arg(QString::fromLatin1(column)), {code});
    }
    // Not the plain opposite of unlocked(): with only some of the fields disabled both return
    // false, so a half-applied lock fails whichever of the two a test expects.
    static bool locked(const Gy_Warehouse &w)
    {
        // isVisibleTo(Frame1) tells whether the notice would show if the frame were shown, so the
        // answer does not depend on the window really being on screen.
        return !w.LrText[2]->isEnabled() && !w.Lrcomb[0]->isEnabled() && !w.Lrcomb[1]->isEnabled() &&
               !w.LrCheck[1]->isEnabled() && w.lblMsg->isVisibleTo(w.Frame1);
    }
    static bool unlocked(const Gy_Warehouse &w)
    {
        return w.LrText[2]->isEnabled() && w.Lrcomb[0]->isEnabled() && w.Lrcomb[1]->isEnabled() &&
               w.LrCheck[1]->isEnabled() && !w.lblMsg->isVisibleTo(w.Frame1);
    }
};

// A department the first 保存 checked, that save refused for the name;
// deleted by another workstation before the next 保存, it is refused in the
// field's own words, at the field, and the warehouse keeps what it had.
TEST_F(DbWarehouseWindow, ADepartmentGoneBeforeTheSaveIsRefusedInItsFieldsWords)
{
    conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "02"}, {"DeptName", u8("临时部")}, {"CodeLevel", 1}});
    auto w = open<Gy_Warehouse>();
    ASSERT_TRUE(select(*w, QStringLiteral("W1")));
    press(*w, "xg");
    type(w->LrText[3], u8("临时部"));
    // This is the name of W2, so the first save gets past the department and stops at the
    // duplicate name.
    type(w->LrText[1], u8("二号库"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("仓库名称重复!")});
    // Field 3 keeps its text from here on. The second save can therefore only notice the deletion
    // by looking the department up again, not by relying on the earlier check.
    openSecond()->execute(QStringLiteral("DELETE FROM Gy_Department WHERE DeptCode = '02'"));
    type(w->LrText[1], u8("一号库房"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("无此部门!")});
    EXPECT_EQ(focusedField(*w), 3);
    // The new name "一号库房" was valid by itself; it must not be stored when another field of the
    // same save is refused.
    EXPECT_EQ(stored("WhName", QStringLiteral("W1")), u8("一号库"));
}

TEST_F(DbWarehouseWindow, InUseLockFromOneReference)
{
    useWarehouse(conn(), QStringLiteral("W2"));
    auto w = open<Gy_Warehouse>();
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    EXPECT_EQ(cell(*w, QStringLiteral("W1"), "006"), u8("计划价法"));

    ASSERT_TRUE(select(*w, QStringLiteral("W1")));
    press(*w, "xg");
    EXPECT_TRUE(unlocked(*w));
    EXPECT_EQ(w->Lrcomb[1]->currentText(), u8("计划价法"));
    EXPECT_EQ(stored("WhName", QStringLiteral("W1")), u8("一号库")) << "the trial delete was rolled back";
    // Leaves the edit of W1 before the other row is selected.
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);

    ASSERT_TRUE(select(*w, QStringLiteral("W2")));
    press(*w, "xg");
    EXPECT_TRUE(locked(*w));
    EXPECT_TRUE(w->LrText[1]->isEnabled()) << "the name stays editable";
    EXPECT_EQ(w->lblMsg->text(), u8("说明：此仓库已被使用，只能修改部分属性!"));
    QTest::mouseClick(w->QxCommand, Qt::LeftButton);

    // Two answers are needed: one confirms the delete question, the other closes the refusal that
    // follows it.
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{u8("请确认是否删除当前记录?"), u8("此仓库已经被使用,不能删除!")}));
    EXPECT_EQ(stored("WhName", QStringLiteral("W2")), u8("二号库"));
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));

    // Showing a new warehouse afterwards unlocks everything again.
    press(*w, "zj");
    EXPECT_TRUE(unlocked(*w));
    EXPECT_EQ(w->Lrcomb[0]->currentIndex(), 0);
}

TEST_F(DbWarehouseWindow, DisabledRequiredPrefixSaves)
{
    // Makes the field with index 2, the prefix, a required one. W2 has an empty prefix and gets
    // locked, so its operator could not fill it in; the rule must not block the save there.
    owner().execute(QStringLiteral("UPDATE Xt_text_input SET NotAllowEmpty_Type = 1 WHERE Text_Group_Code = 'Gy_Warehouse' "
                                   "AND text_index = 2"));
    useWarehouse(conn(), QStringLiteral("W2"));
    auto w = open<Gy_Warehouse>();

    ASSERT_TRUE(select(*w, QStringLiteral("W2")));
    press(*w, "xg");
    ASSERT_TRUE(locked(*w));
    type(w->LrText[1], u8("二号成品库"));
    // No answer is queued, because saving a changed warehouse shows no message, unlike saving a
    // new one, which reports "保存完毕!".
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{});
    EXPECT_EQ(stored("WhName", QStringLiteral("W2")), u8("二号成品库"));
    // A null QString equals an empty one, so this accepts a prefix stored as NULL as well as one
    // stored as empty text.
    EXPECT_EQ(stored("Whprofix", QStringLiteral("W2")), QString());
    EXPECT_EQ(w->EditState, CodeTableWindow::Browse);

    // An editable prefix is still required.
    ASSERT_TRUE(select(*w, QStringLiteral("W1")));
    press(*w, "xg");
    ASSERT_TRUE(unlocked(*w));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("仓库前缀不能为空!")});
}

TEST_F(DbWarehouseWindow, NewWarehouseWithoutDepartmentStoresNull)
{
    auto w = open<Gy_Warehouse>();
    press(*w, "zj");
    type(w->LrText[0], QStringLiteral("W3"));
    type(w->LrText[1], u8("三号库"));
    // findText gives -1 for a text that is not in the list, which would clear the selection; the
    // check of pricemode below would then fail.
    w->Lrcomb[1]->setCurrentIndex(w->Lrcomb[1]->findText(u8("移动平均法")));
    w->LrCheck[1]->setChecked(true);
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("保存完毕!")});
    // Reads the raw value instead of going through stored(), since a QString comparison cannot
    // tell NULL from empty text.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT deptcode FROM gy_warehouse WHERE WhCode = 'W3'")).isNull());
    EXPECT_EQ(stored("moneyration", QStringLiteral("W3")).toDouble(), 0.0);
    EXPECT_EQ(stored("pricemode", QStringLiteral("W3")), u8("移动平均法"));
    EXPECT_EQ(stored("ishqgl", QStringLiteral("W3")), QStringLiteral("1"));
    EXPECT_EQ(codes(*w).last(), QStringLiteral("W3"));
    EXPECT_EQ(cell(*w, QStringLiteral("W3"), "004"), QString());
    EXPECT_EQ(cell(*w, QStringLiteral("W3"), "010"), QString());
    // The panel is ready for the next one.
    EXPECT_EQ(w->EditState, CodeTableWindow::New);
    EXPECT_TRUE(w->LrText[0]->text().isEmpty());
    EXPECT_EQ(w->Lrcomb[1]->currentIndex(), 0);
    EXPECT_FALSE(w->LrCheck[1]->isChecked());

    // A department typed by its name is checked and stored by its code.
    type(w->LrText[0], QStringLiteral("W4"));
    type(w->LrText[1], u8("四号库"));
    // The name "仓储部" goes in, the code "01" is stored, and the grid shows the name again. W4 is
    // typed without pressing "zj" first because the panel stayed in the New state.
    type(w->LrText[3], u8("仓储部"));
    type(w->LrText[7], QStringLiteral("1500.5"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("保存完毕!")});
    EXPECT_EQ(stored("deptcode", QStringLiteral("W4")), QStringLiteral("01"));
    EXPECT_EQ(cell(*w, QStringLiteral("W4"), "004"), u8("仓储部"));
    EXPECT_EQ(cell(*w, QStringLiteral("W4"), "010"), QStringLiteral("1500.5"));

    // The code W5 is free, but the name belongs to W1: a new code alone does not make a warehouse
    // acceptable.
    type(w->LrText[0], QStringLiteral("W5"));
    type(w->LrText[1], u8("一号库"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("仓库名称重复!")});
}

TEST_F(DbWarehouseWindow, PanelTabOrderPutsTheRemarkAfterTheLists)
{
    auto w = open<Gy_Warehouse>();
    press(*w, "zj");
    QVector<QWidget *> expected;
    for (int i = 0; i <= 7; ++i)
        expected << w->LrText[i];
    expected << w->Lrcomb[0] << w->Lrcomb[1] << w->LrCheck[0] << w->LrCheck[1] << w->LrCheck[2] << w->LrText[8]
             << w->BcCommand << w->QxCommand;
    // The focus chain is a ring that also runs through widgets outside this list, so those are
    // skipped. The walk ends when it is back at the first field or has found as many widgets as
    // expected; a widget left out of the chain makes the result shorter and the comparison fail.
    QVector<QWidget *> chain{w->LrText[0]};
    for (QWidget *next = w->LrText[0]->nextInFocusChain(); next != w->LrText[0] && chain.size() < expected.size();
         next = next->nextInFocusChain())
        if (expected.contains(next))
            chain << next;
    EXPECT_EQ(chain, expected);
}

// A warehouse that came into use after it was shown keeps its locked attributes.
TEST_F(DbWarehouseWindow, LockedAttributesRefusedOnceInUse)
{
    auto w = open<Gy_Warehouse>();
    ASSERT_TRUE(select(*w, QStringLiteral("W1")));
    press(*w, "xg");
    ASSERT_TRUE(unlocked(*w));
    // The row arrives after the panel was shown unlocked, so the fields on screen no longer match
    // the state in the database.
    useWarehouse(*openSecond(), QStringLiteral("W1"));

    w->Lrcomb[1]->setCurrentIndex(w->Lrcomb[1]->findText(u8("先进先出法")));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("说明：此仓库已被使用，只能修改部分属性!")});
    EXPECT_EQ(stored("pricemode", QStringLiteral("W1")), u8("计划价法"));
    // The refusal also brings the panel up to date: the fields that were open a moment ago are now
    // disabled. The price mode can still be put back below, since setCurrentIndex works on a
    // disabled list.
    EXPECT_TRUE(locked(*w));

    // The attributes as stored, and any other change, still save.
    w->Lrcomb[1]->setCurrentIndex(w->Lrcomb[1]->findText(u8("计划价法")));
    type(w->LrText[5], u8("李四"));
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{});
    EXPECT_EQ(stored("manageman", QStringLiteral("W1")), u8("李四"));
}

// The write tests the locked attributes again inside its transaction: a
// warehouse that came into use after the rules passed refuses with the notice.
TEST_F(DbWarehouseWindow, LockedAttributesRefusedByTheWriteItself)
{
    // Lets the window's own rules pass without looking, so the refusal expected below has to come
    // from the write.
    struct WithoutPrecheck : Gy_Warehouse {
        bool checkOwnRules() override { return true; }
    };
    auto w = open<WithoutPrecheck>();
    ASSERT_TRUE(select(*w, QStringLiteral("W1")));
    press(*w, "xg");
    useWarehouse(*openSecond(), QStringLiteral("W1"));
    w->Lrcomb[1]->setCurrentIndex(w->Lrcomb[1]->findText(u8("先进先出法")));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{u8("说明：此仓库已被使用，只能修改部分属性!")});
    EXPECT_EQ(stored("pricemode", QStringLiteral("W1")), u8("计划价法"));
}

// A prefix is a text: "01" changed to "1" is a change of what an in-use
// warehouse keeps, both at the window's check and at the write's own.
TEST_F(DbWarehouseWindow, ALockedPrefixIsJudgedAsItsText)
{
    struct WithoutPrecheck : Gy_Warehouse {
        bool checkOwnRules() override { return true; }
    };
    for (const bool precheck : {true, false}) {
        SCOPED_TRACE(precheck ? "window" : "write");
        // Each round needs its own warehouse. The first leaves a stock row on W1, so a second
        // round on W1 would open locked and fail at the unlocked() check.
        const QString code = precheck ? QStringLiteral("W1") : QStringLiteral("W2");
        conn().updateRow(QStringLiteral("gy_warehouse"), {{"WhCode", code}}, {{"Whprofix", "01"}});
        std::unique_ptr<Gy_Warehouse> w;
        if (precheck)
            w = open<Gy_Warehouse>();
        else
            w = open<WithoutPrecheck>();
        ASSERT_TRUE(select(*w, code));
        press(*w, "xg");
        ASSERT_TRUE(unlocked(*w));
        useWarehouse(*openSecond(), code);
        // As numbers "01" and "1" are equal, so a numeric comparison would let this change
        // through.
        type(w->LrText[2], QStringLiteral("1"));
        ui().answer(ResultOk);
        save(*w);
        EXPECT_EQ(newMessages(), QStringList{u8("说明：此仓库已被使用，只能修改部分属性!")});
        EXPECT_EQ(stored("Whprofix", code), QStringLiteral("01"));
    }
}

TEST_F(DbWarehouseWindow, RightsWindowsOpenForTheCurrentWarehouse)
{
    // The registry lives on this test's stack while install() keeps its address for everybody,
    // hence the install(nullptr) before the function returns.
    WindowRegistry registry;
    WindowRegistry::install(&registry);
    registerOrgWindows(registry);
    conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "T01"}, {"whcode", "W2"}});
    auto w = open<Gy_Warehouse>();
    ASSERT_TRUE(select(*w, QStringLiteral("W2")));
    QString shown;
    QStringList rightHand;
    ui().onDialog([&](QDialog &d) {
        // The cast to a reference throws if "Limit" opens some other window, so a wrong dialog
        // cannot pass unnoticed.
        auto &p = dynamic_cast<Gy_WarehousePower &>(d);
        shown = p.Label1->text();
        for (int i = 0; i < p.List1->count(); ++i)
            rightHand << p.List1->item(i)->text();
        return int(QDialog::Accepted);
    });
    press(*w, "Limit");
    EXPECT_EQ(shown, u8("仓库：二号库"));
    EXPECT_EQ(rightHand, QStringList{u8("  测试员")});

    // Without warehouses there is nothing to give rights on.
    w->CzxsGrid->setRows(w->CzxsGrid->FixedRows());
    // Only the grid was emptied; both warehouses are still in the table. The refusal thus goes by
    // the rows shown, and it needs one answer.
    ui().answer(ResultOk);
    press(*w, "Limit");
    EXPECT_EQ(newMessages(), QStringList{u8("没有仓库,不能设置仓库权限!")});
    // Still the one dialog from the first press: the refusal came before a rights window was
    // opened.
    EXPECT_EQ(ui().dialogs().size(), 1);
    // The window goes first, while the registry is still installed.
    w.reset();
    WindowRegistry::install(nullptr);
}
