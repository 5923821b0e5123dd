#include "basedata/Cg_CgwlflSet.h"
#include "support/ListReadings.h"
#include "support/Waiting.h"
#include "basedata/Gy_Material.h"
#include "basedata/MaterialQuery.h"
#include "widgets/CodeLookupWindow.h"
#include "templates/CodeTableTestSupport.h"
#include "widgets/Grid.h"
#include "widgets/EnterToTab.h"
#include "core/Rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

using namespace ly;

namespace {

struct MaterialRow {
    const char *code, *name, *model, *invsort, *pursort, *wh;
    int stop;
    const char *abc;
    const char *planprice;
};

const MaterialRow kMaterials[] = {
    {"A%1", "R 10%", "0603", "0101", "01", "W1", 0, "A", "1.5"},
    {"A_2", "R_10K", "0805", "0102", "", "", 1, "B", "0"},
    {"AB3", "RA10K", "0603", "02", "", "", 0, "", "0"},
    {"b01", "C01", "SOT", "01", "", "", 0, "", "0"},
};

} // namespace

class DbMaterialWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Gy_material_Edit")});
        WindowRegistry::install(&registry_);
        registerMaterialWindows(registry_);
        for (const auto &[code, name, parent] : {std::tuple{"01", "原材料", ""}, std::tuple{"0101", "电阻", "01"},
                                                 std::tuple{"0102", "电容", "01"}, std::tuple{"02", "成品", ""}})
            conn().insertRow(QStringLiteral("Kf_InvSort"),
                             {{"InvSortCode", code}, {"InvSortName", name}, {"ParentCode", parent}});
        conn().insertRow(QStringLiteral("Cg_PurSort"), {{"PurSortCode", "01"}, {"PurSortName", "电阻类"}, {"CodeLevel", 1}});
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W1"}, {"WhName", "总仓"}});
        for (const MaterialRow &m : kMaterials)
            conn().insertRow(QStringLiteral("gy_material"),
                             {{"MNumber", m.code}, {"MName", m.name}, {"model", m.model}, {"invsortcode", m.invsort},
                              {"pursortcode", m.pursort}, {"whcode", m.wh}, {"stopflag", m.stop}, {"abcsort", m.abc},
                              {"planprice", m.planprice}, {"issale", 1}});
    }
    void TearDown() override
    {
        window_.reset();
        WindowRegistry::install(nullptr);
        DbCodeTableTest::TearDown();
    }

    Gy_Material &openWindow()
    {
        window_ = std::make_unique<Gy_Material>();
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(window_->isLoaded());
        return *window_;
    }
    // The window with its list read by pages from 100 materials on, 40 rows
    // a page: a long list however few materials a test adds.
    Gy_Material &openPagedList()
    {
        Gy_Material &w = openWindow();
        w.pagedListFrom = 100;
        w.listPageRows = 40;
        w.LoadRecords();
        return w;
    }
    // Every material's code in the list's order, as the file holds them now.
    QStringList materialCodes()
    {
        QStringList out;
        const RecordSet all = conn().query(QStringLiteral("SELECT MNumber FROM gy_material ORDER BY MNumber"));
        for (int r = 0; r < all.recordCount(); ++r)
            out << all.text(r, 0).trimmed();
        return out;
    }
    QStringList listed(Gy_Material &w)
    {
        QStringList out;
        const Grid &g = *w.CzxsGrid;
        const int col = w.gridLayout().ColOf(u"001");
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, col);
        return out;
    }
    bool select(Gy_Material &w, const QString &code)
    {
        const QStringList l = listed(w);
        const int i = int(l.indexOf(code));
        if (i < 0)
            return false;
        w.CzxsGrid->setRow(w.CzxsGrid->FixedRows() + i);
        return true;
    }
    void press(Gy_Material &w, const char *key)
    {
        QAction *a = w.toolButton(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }

    WindowRegistry registry_;
    std::unique_ptr<Gy_Material> window_;
};

// The material query's conditions on a small fixture: partial matches that
// take "%" and "_" literally and ignore case, the stop flag and ABC lists, the
// codes kept in the tags, and the class tree's prefix with subclasses.
TEST_F(DbMaterialWindow, QueryConditionsAndClassClicksListTheRightMaterials)
{
    Gy_Material &w = openWindow();
    auto *q = registry_.existing<Gy_MaterialQuery>(QStringLiteral("Gy_MaterialQuery"));
    ASSERT_NE(q, nullptr);
    q->show();
    struct Case {
        const char *what;
        std::function<void(Gy_MaterialQuery &)> set;
        const char *codes;
    };
    const Case cases[] = {
        {"nothing", [](auto &) {}, "A%1 A_2 AB3 b01"},
        {"percent", [](auto &d) { d.LrText[0]->setValue(QStringLiteral("%")); }, "A%1"},
        {"underscore", [](auto &d) { d.LrText[0]->setValue(QStringLiteral("_")); }, "A_2"},
        {"case", [](auto &d) { d.LrText[0]->setValue(QStringLiteral("a")); }, "A%1 A_2 AB3"},
        {"name", [](auto &d) { d.LrText[1]->setValue(QStringLiteral("10K")); }, "A_2 AB3"},
        {"model", [](auto &d) { d.LrText[2]->setValue(QStringLiteral("0603")); }, "A%1 AB3"},
        {"stopped", [](auto &d) { d.Lrcomb[0]->setCurrentIndex(1); }, "A_2"},
        {"in use", [](auto &d) { d.Lrcomb[0]->setCurrentIndex(2); }, "A%1 AB3 b01"},
        {"blank stop", [](auto &d) { d.Lrcomb[0]->setCurrentIndex(0); }, "A%1 A_2 AB3 b01"},
        {"abc", [](auto &d) { d.Lrcomb[1]->setCurrentIndex(1); }, "A%1"},
        {"stock class tag", [](auto &d) { d.LrText[4]->setValue(QStringLiteral("电阻"), QStringLiteral("0101")); }, "A%1"},
        {"class text without tag", [](auto &d) { d.LrText[3]->setValue(QStringLiteral("电阻类")); }, ""},
        {"warehouse", [](auto &d) { d.LrText[5]->setValue(QStringLiteral("总仓"), QStringLiteral("w1")); }, "A%1"},
    };
    for (const Case &c : cases) {
        QTest::mousePress(q->Cmd_Clear, Qt::LeftButton);
        c.set(*q);
        w.LoadRecords(q->condition());
        EXPECT_EQ(listed(w).join(u' '), QString::fromUtf8(c.codes)) << c.what;
    }
    for (const auto &[key, codes] : {std::pair{"T01", "A_2 A%1 b01"}, std::pair{"T0101", "A%1"},
                                     std::pair{"T02", "AB3"}, std::pair{"T", "A%1 A_2 AB3 b01"}}) {
        w.nodeClicked(w.node(QString::fromLatin1(key)));
        QStringList got = listed(w);
        got.sort();
        QStringList want = QString::fromUtf8(codes).split(u' ');
        want.sort();
        EXPECT_EQ(got, want) << key;
    }
    // The tree: the root, its classes, subclasses under their parents.
    QTreeWidgetItem *c01 = w.node(QStringLiteral("T01"));
    ASSERT_NE(c01, nullptr);
    EXPECT_EQ(c01->text(0), QStringLiteral("(01)原材料"));
    EXPECT_EQ(c01->childCount(), 2);
    EXPECT_EQ(w.node(QStringLiteral("T"))->text(0), QStringLiteral("库存物料分类"));
}

TEST_F(DbMaterialWindow, TheQueryDialogsOkStartsOneQueryAndPricesOfZeroShowEmpty)
{
    Gy_Material &w = openWindow();
    EXPECT_TRUE(listed(w).isEmpty()); // the list waits for a query
    auto *q = registry_.existing<Gy_MaterialQuery>(QStringLiteral("Gy_MaterialQuery"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(tabIndexOf(q, q->Cmd_Clear), 10);
    q->show();
    q->LrText[2]->setValue(QStringLiteral("0603"));
    q->QdCommand->click();
    EXPECT_FALSE(q->isVisible());
    ASSERT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(waitUntil([&] { return !w.Timer1->isActive(); }));
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("A%1"), QStringLiteral("AB3")}));
    const int price = w.gridLayout().ColOf(u"011");
    EXPECT_EQ(w.CzxsGrid->TextMatrix(w.CzxsGrid->FixedRows(), price), QStringLiteral("1.5"));
    EXPECT_EQ(w.CzxsGrid->TextMatrix(w.CzxsGrid->FixedRows() + 1, price), QString());
    // Closing the window unloads its dialog: the next one starts empty.
    QPointer<QWidget> dialog = q;
    w.close();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(DbMaterialWindow, ANewMaterialStartsFromTheDefaultsAndIsListedWhenSaved)
{
    Gy_Material &w = openWindow();
    w.LoadRecords();
    // A stopped material shown first: the new one is in use all the same.
    ASSERT_TRUE(select(w, QStringLiteral("A_2")));
    w.EditRecord();
    EXPECT_TRUE(w.LrCheck[11]->isChecked());
    w.CancelEdit();
    press(w, "zj");
    EXPECT_EQ(w.EditMode, Gy_Material::New);
    for (int i : {5, 6, 8, 9})
        EXPECT_EQ(w.LrText[i]->text(), QStringLiteral("1")) << i;
    EXPECT_EQ(w.LrText[13]->text(), QStringLiteral("17"));
    for (QCheckBox *c : std::as_const(w.LrCheck))
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    EXPECT_EQ(w.Lrcomb[2]->currentIndex(), 0);
    EXPECT_TRUE(w.LrText[0]->isEnabled());
    EXPECT_FALSE(w.lblMsg->isVisibleTo(&w));
    EXPECT_FALSE(w.toolButton(QStringLiteral("sc"))->isEnabled());
    // Enter moves on through the panel up to the buttons, not from the description and brand.
    EXPECT_EQ(tabIndexOf(&w, w.LrText[0]), 0);
    EXPECT_EQ(tabIndexOf(&w, w.LrCheck[7]), 21);
    EXPECT_EQ(tabIndexOf(&w, w.LrText[17]), 27);
    EXPECT_GE(tabIndexOf(&w, w.LrText[46]), 65);

    type(w.LrText[0], QStringLiteral("A00"));
    type(w.LrText[1], QStringLiteral("NE555"));
    w.LrCheck[0]->setChecked(true);
    ui().answer(ResultOk);
    QTest::mouseClick(w.BcCommand, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("保存完毕!")});
    // In code order, as the database orders codes.
    EXPECT_EQ(listed(w).join(u' '), QStringLiteral("A%1 A00 A_2 AB3 b01"));
    EXPECT_EQ(w.EditMode, Gy_Material::New);
    EXPECT_EQ(w.LrText[0]->text(), QString());
    EXPECT_EQ(valueOf(QStringLiteral("SELECT propertyid FROM gy_material WHERE MNumber = 'A00'"), {}),
              QStringLiteral("M"));
}

TEST_F(DbMaterialWindow, AMaterialInUseLocksItsUnitsRatesAndAttributesAndStays)
{
    conn().insertRow(QStringLiteral("Kf_NowQuan"),
                     {{"WhCode", "W1"}, {"MNumber", "A%1"}, {"MArea", ""}, {"BatchNum", ""}, {"EndQuan", "2"}});
    Gy_Material &w = openWindow();
    w.LoadRecords();
    ASSERT_TRUE(select(w, QStringLiteral("A%1")));
    w.EditRecord();
    ASSERT_EQ(w.EditMode, Gy_Material::Edit);
    for (int i = 0; i < 48; ++i) {
        const bool locked = i == 0 || (i >= 3 && i <= 9) || i == 17;
        EXPECT_EQ(w.LrText[i]->isEnabled(), !locked) << i;
    }
    for (int i : {3, 4, 7})
        EXPECT_FALSE(w.Ydcommand1[i]->isEnabled()) << i;
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(w.LrCheck[b]->isEnabled(), b > 7) << b;
    EXPECT_TRUE(w.lblMsg->isVisibleTo(&w));
    EXPECT_EQ(w.LrText[12]->text(), QStringLiteral("总仓"));
    EXPECT_EQ(w.LrText[12]->tag(), QStringLiteral("W1"));
    w.CancelEdit();

    // Another material shows everything open again; the trial delete kept both.
    ASSERT_TRUE(select(w, QStringLiteral("AB3")));
    w.EditRecord();
    EXPECT_TRUE(w.LrText[5]->isEnabled());
    EXPECT_FALSE(w.lblMsg->isVisibleTo(&w));
    w.CancelEdit();
    EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM gy_material"), {}), QStringLiteral("4"));

    ASSERT_TRUE(select(w, QStringLiteral("A%1")));
    ui().answer(ResultOk, 2);
    press(w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("此物料已经被使用,不能删除!")}));
    EXPECT_TRUE(listed(w).contains(QStringLiteral("A%1")));
    ASSERT_TRUE(select(w, QStringLiteral("AB3")));
    ui().answer(ResultOk);
    press(w, "sc");
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("请确认是否删除当前记录?")});
    EXPECT_FALSE(listed(w).contains(QStringLiteral("AB3")));
}

// Shown while unused, the material comes into use before the save: the
// save refuses its new factor with the panel's note, and the panel shows it
// locked as stored, keeping what else was typed for the next save.
TEST_F(DbMaterialWindow, AMaterialComingIntoUseWhileEditedIsLockedAtTheSave)
{
    Gy_Material &w = openWindow();
    w.LoadRecords();
    ASSERT_TRUE(select(w, QStringLiteral("AB3")));
    w.EditRecord();
    ASSERT_TRUE(w.LrText[5]->isEnabled());
    const QString factor = w.LrText[5]->text();
    type(w.LrText[5], QStringLiteral("2000"));
    type(w.LrText[18], QStringLiteral("4.5"));
    openSecond()->insertRow(QStringLiteral("Kf_NowQuan"),
                            {{"WhCode", "W1"}, {"MNumber", "AB3"}, {"MArea", ""}, {"BatchNum", ""}, {"EndQuan", "2"}});
    ui().answer(ResultOk);
    QTest::mouseClick(w.BcCommand, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{kMaterialInUseNotice});
    EXPECT_FALSE(w.LrText[5]->isEnabled());
    EXPECT_EQ(w.LrText[5]->text(), factor);
    EXPECT_FALSE(w.LrCheck[0]->isEnabled());
    EXPECT_TRUE(w.lblMsg->isVisibleTo(&w));
    EXPECT_EQ(w.LrText[18]->text(), QStringLiteral("4.5"));
    const auto cost = [&] {
        return Decimal::fromString(valueOf(QStringLiteral("SELECT consultcost FROM gy_material WHERE MNumber = 'AB3'"), {}));
    };
    EXPECT_EQ(cost(), Decimal(0));

    QTest::mouseClick(w.BcCommand, Qt::LeftButton);
    EXPECT_EQ(cost(), *Decimal::parse(QStringLiteral("4.5")));
    EXPECT_EQ(Decimal::fromString(valueOf(QStringLiteral("SELECT PurInvCon1 FROM gy_material WHERE MNumber = 'AB3'"), {})),
              Decimal::fromString(factor));
}

TEST_F(DbMaterialWindow, UnitsPassOnAndShelfLifeKeepsToBatches)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET isbzqgl = 1, ispcgl = 0 WHERE MNumber = 'AB3'"));
    for (const auto &[code, name] : {std::pair{"BOX", "箱"}, std::pair{"PCS", "个"}})
        conn().insertRow(QStringLiteral("Gy_UnitSet"), {{"UnitCode", code}, {"UnitName", name}});
    Gy_Material &w = openWindow();
    press(w, "zj");
    type(w.LrText[3], QStringLiteral("PCS"));
    EXPECT_EQ(w.LrText[4]->text(), QStringLiteral("PCS"));
    EXPECT_EQ(w.LrText[7]->text(), QStringLiteral("PCS"));
    // Chosen in the unit lookup: the name shows, the code is kept, and the
    // purchase and sales units follow; choosing one of those changes only it.
    const auto choose = [&](int field, const char *code) {
        ui().onDialog([code](QDialog &d) {
            auto &lookup = static_cast<LookupDialogBase &>(d);
            const Grid &g = *lookup.CzxsGrid;
            for (int r = g.FixedRows(); r < g.Rows(); ++r)
                if (g.TextMatrix(r, lookup.gridLayout().ColOf(u"001")) == QString::fromLatin1(code))
                    lookup.CzxsGrid->setRow(r);
            QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
            return d.result();
        });
        QTest::keyClick(w.LrText[field], Qt::Key_F2);
    };
    choose(3, "BOX");
    for (int i : {3, 4, 7}) {
        EXPECT_EQ(w.LrText[i]->text(), QStringLiteral("箱")) << i;
        EXPECT_EQ(w.LrText[i]->tag(), QStringLiteral("BOX")) << i;
    }
    choose(4, "PCS");
    EXPECT_EQ(w.LrText[4]->tag(), QStringLiteral("PCS"));
    EXPECT_EQ(w.LrText[3]->tag(), QStringLiteral("BOX"));
    EXPECT_EQ(w.LrText[7]->tag(), QStringLiteral("BOX"));

    w.LrCheck[6]->setChecked(true);
    EXPECT_TRUE(w.LrCheck[7]->isChecked());
    w.LrCheck[7]->setChecked(false);
    EXPECT_FALSE(w.LrCheck[6]->isChecked());
    w.LrCheck[7]->setChecked(true);
    EXPECT_FALSE(w.LrCheck[6]->isChecked());
    w.LrCheck[6]->setChecked(true);
    w.LrCheck[6]->setChecked(false);
    EXPECT_TRUE(w.LrCheck[7]->isChecked());
    w.CancelEdit();

    w.LoadRecords();
    ASSERT_TRUE(select(w, QStringLiteral("AB3")));
    w.EditRecord();
    EXPECT_FALSE(w.LrCheck[6]->isChecked());
    EXPECT_FALSE(w.LrCheck[7]->isChecked());
}

TEST_F(DbMaterialWindow, NavigationButtonsFollowTheListAndDropAHalfEnteredMaterial)
{
    Gy_Material &w = openWindow();
    w.nodeClicked(w.node(QStringLiteral("T02")));
    ASSERT_TRUE(select(w, QStringLiteral("AB3")));
    w.EditRecord();
    for (QPushButton *b : {w.Command1, w.Command2, w.Command3, w.Command4})
        EXPECT_FALSE(b->isEnabled());
    w.CancelEdit();

    w.LoadRecords();
    press(w, "zj");
    type(w.LrText[0], QStringLiteral("NEW"));
    QTest::mouseClick(w.Command4, Qt::LeftButton); // no question: the entry goes
    EXPECT_EQ(w.EditMode, Gy_Material::Edit);
    EXPECT_EQ(w.LrText[0]->text(), QStringLiteral("b01"));
    EXPECT_FALSE(w.LrText[0]->isEnabled());
    EXPECT_TRUE(w.Command1->isEnabled() && w.Command2->isEnabled());
    EXPECT_FALSE(w.Command3->isEnabled() || w.Command4->isEnabled());
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(w.LrText[0]->text(), QStringLiteral("A%1"));
    EXPECT_FALSE(w.Command1->isEnabled() || w.Command2->isEnabled());
    EXPECT_TRUE(w.Command3->isEnabled() && w.Command4->isEnabled());
    QTest::mouseClick(w.Command3, Qt::LeftButton);
    EXPECT_EQ(w.LrText[0]->text(), QStringLiteral("A_2"));
    EXPECT_TRUE(w.Command2->isEnabled() && w.Command3->isEnabled());
}

TEST_F(DbMaterialWindow, WithoutTheRightAMaterialIsShownButNotSaved)
{
    grant({});
    Gy_Material &w = openWindow();
    w.LoadRecords();
    ui().answer(ResultOk);
    press(w, "zj");
    EXPECT_EQ(newMessages(), QStringList{rightRefusedMessage()});
    EXPECT_EQ(w.EditMode, Gy_Material::Browse);
    ASSERT_TRUE(select(w, QStringLiteral("A_2")));
    w.EditRecord();
    EXPECT_EQ(w.EditMode, Gy_Material::Edit);
    EXPECT_EQ(w.LrText[1]->text(), QStringLiteral("R_10K"));
    EXPECT_FALSE(w.BcCommand->isEnabled());
    EXPECT_TRUE(newMessages().isEmpty());
}

TEST_F(DbMaterialWindow, AMaterialGoneOrTypedAgainIsToldAbout)
{
    Gy_Material &w = openWindow();
    w.LoadRecords();
    ASSERT_TRUE(select(w, QStringLiteral("AB3")));
    openSecond()->execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = 'AB3'"));
    ui().answer(ResultOk);
    w.EditRecord();
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
    EXPECT_EQ(w.EditMode, Gy_Material::Browse);
    EXPECT_TRUE(listed(w).contains(QStringLiteral("AB3")));

    // The code of an existing material typed for a new one brings its values;
    // the save refuses the code.
    press(w, "zj");
    type(w.LrText[0], QStringLiteral("A_2"));
    w.LrText[1]->setFocus();
    EXPECT_EQ(w.LrText[1]->text(), QStringLiteral("R_10K"));
    EXPECT_EQ(w.LrText[2]->text(), QStringLiteral("0805"));
    EXPECT_TRUE(w.LrText[0]->isEnabled());
    EXPECT_EQ(w.EditMode, Gy_Material::New);
    w.LrCheck[0]->setChecked(true);
    ui().answer(ResultOk);
    QTest::mouseClick(w.BcCommand, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("物料编码重复!")});
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);
}

// A default warehouse the first 保存 checked, that save refused for the
// name, model and material on file; deleted by another workstation before the
// next 保存, it is refused in the field's own words, at the field, and no
// material is written.
TEST_F(DbMaterialWindow, AWarehouseGoneBeforeTheSaveIsRefusedInItsFieldsWords)
{
    conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W9"}, {"WhName", "分仓"}});
    Gy_Material &w = openWindow();
    press(w, "zj");
    type(w.LrText[0], QStringLiteral("A09"));
    type(w.LrText[1], QStringLiteral("RA10K"));
    type(w.LrText[2], QStringLiteral("0603"));
    w.LrCheck[0]->setChecked(true);
    w.LrText[12]->setText(QStringLiteral("W9"));
    w.LrText[12]->markUnchecked();
    ui().answer(ResultOk);
    QTest::mouseClick(w.BcCommand, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("物料名称+规格型号+材质不能重复!")});
    openSecond()->execute(QStringLiteral("DELETE FROM gy_warehouse WHERE WhCode = 'W9'"));
    type(w.LrText[2], QStringLiteral("0805"));
    ui().answer(ResultOk);
    QTest::mouseClick(w.BcCommand, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("无此仓库!")});
    EXPECT_EQ(w.focusWidget(), w.LrText[12]);
    EXPECT_EQ(valueOf(QStringLiteral("SELECT MName FROM gy_material WHERE MNumber = 'A09'"), {}), "<none>");
}

// --- the purchase material class tree -------------------------------------------

class DbPurchaseClassTree : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Cg_wlsort")});
        conn().execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '223' WHERE ItemCode = 'Cg_CgwlflSet'"));
    }
    std::unique_ptr<Cg_CgwlflSet> openTree() { return open<Cg_CgwlflSet>(); }
    QString endFlag(const QString &code)
    {
        return valueOf(QStringLiteral("SELECT EndFlag FROM Cg_PurSort WHERE PurSortCode = ?"), {code});
    }
};

TEST_F(DbPurchaseClassTree, CodesFollowTheSchemeAndParentsKeepTheirLeafFlag)
{
    auto w = openTree();
    const struct {
        const char *code, *name, *message;
    } cases[] = {
        {"010", "甲", "非法编码方式!"},   {"01", "电阻", "保存完毕!"},   {"01001", "甲", "非法编码方式!"},
        {"0201", "甲", "没有上级编码!"}, {"0101", "贴片电阻", "保存完毕!"}, {"010101", "甲", "非法编码方式!"},
        {"0101001", "0603电阻", "保存完毕!"}, {"01010010", "甲", "非法编码方式!"}, {"02", "电阻", "分类名称重复!"},
    };
    for (const auto &c : cases) {
        addThroughWindow(*w, QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)}) << c.code;
    }
    EXPECT_EQ(valueOf(QStringLiteral("SELECT ParentCode FROM Cg_PurSort WHERE PurSortCode = '0101001'"), {}),
              QStringLiteral("0101"));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT CodeLevel FROM Cg_PurSort WHERE PurSortCode = '0101001'"), {}),
              QStringLiteral("3"));
    EXPECT_EQ(endFlag(QStringLiteral("01")), QStringLiteral("0"));
    EXPECT_EQ(endFlag(QStringLiteral("0101")), QStringLiteral("0"));
    EXPECT_EQ(endFlag(QStringLiteral("0101001")), QStringLiteral("1"));
    w->CancelEdit();

    // A class with subclasses stays; deleting the last subclass makes its parent a leaf.
    ASSERT_TRUE(select(*w, QStringLiteral("0101")));
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该项有下级,不能删除!")}));
    ASSERT_TRUE(select(*w, QStringLiteral("0101001")));
    ui().answer(ResultOk);
    press(*w, "sc");
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("请确认是否删除当前记录?")});
    EXPECT_EQ(endFlag(QStringLiteral("0101")), QStringLiteral("1"));
    EXPECT_EQ(w->node(QStringLiteral("T0101001")), nullptr);

    // A class that a material names stays, and keeps its node.
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "R"}, {"pursortcode", "0101"}});
    ASSERT_TRUE(select(*w, QStringLiteral("0101")));
    ui().answer(ResultOk, 2);
    press(*w, "sc");
    EXPECT_EQ(newMessages(),
              (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该采购物料分类已经被使用,不能删除!")}));
    EXPECT_NE(w->node(QStringLiteral("T0101")), nullptr);
    EXPECT_EQ(endFlag(QStringLiteral("01")), QStringLiteral("0"));
}

TEST_F(DbPurchaseClassTree, AClassIsNotStoredUnderAParentDeletedMeanwhile)
{
    conn().insertRow(QStringLiteral("Cg_PurSort"), {{"PurSortCode", "01"}, {"PurSortName", "电阻"}, {"CodeLevel", 1}});
    auto w = openTree();
    press(*w, "zj");
    type(w->LrText[0], QStringLiteral("0101"));
    type(w->LrText[1], QStringLiteral("贴片电阻"));
    // The code check finds 01; another workstation deletes it before the
    // save, whose transaction reads the parent again and says it is gone.
    ASSERT_TRUE(w->CheckHeaderField(0));
    openSecond()->execute(QStringLiteral("DELETE FROM Cg_PurSort WHERE PurSortCode = '01'"));
    ui().answer(ResultOk);
    save(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("没有上级编码!")});
    EXPECT_EQ(valueOf(QStringLiteral("SELECT COUNT(*) FROM Cg_PurSort"), {}), QStringLiteral("0"));
}

// A list longer than the window keeps whole is read by pages: every row shows
// once, in code order and with the texts of the whole list, read forwards and
// (afresh) from the end back, with and without a condition, and a class's
// list whose codes lie among those of other classes.
TEST_F(DbMaterialWindow, ALongListReadByPagesShowsEveryRowOnceInOrder)
{
    for (int i = 0; i < 23; ++i)
        conn().insertRow(QStringLiteral("gy_material"),
                         {{"MNumber", QStringLiteral("%1%2").arg(i % 2 ? u'c' : u'C').arg(i, 3, 10, QChar(u'0'))},
                          {"MName", QStringLiteral("电阻%1").arg(i)}, {"model", i % 3 ? "0603" : "0402"},
                          {"invsortcode", i % 5 ? "0101" : "02"}, {"planprice", i % 4 ? "0" : "2.25"}, {"issale", 1}});
    Gy_Material &w = openWindow();
    const Grid &g = *w.CzxsGrid;
    auto rowsOf = [&](bool backwards) {
        QStringList out;
        const int first = g.FixedRows(), last = g.Rows() - 1;
        for (int i = 0; i <= last - first; ++i) {
            const int r = backwards ? last - i : first + i;
            QStringList cells;
            for (int c = 0; c < g.Cols(); ++c)
                cells << g.TextMatrix(r, c);
            out << cells.join(u'|');
        }
        if (backwards)
            std::reverse(out.begin(), out.end());
        return out;
    };
    QueryCondition some;
    some.sql = QStringLiteral("model = ?");
    some.args = {QStringLiteral("0603")};
    const std::pair<const char *, std::function<void()>> loads[] = {
        {"every material", [&] { w.LoadRecords(); }},
        {"model", [&] { w.LoadRecords(some); }},
        {"class", [&] { w.nodeClicked(w.node(QStringLiteral("T01"))); }},
    };
    for (const auto &[what, load] : loads) {
        w.pagedListFrom = LookupList::kWholeListLimit;
        load();
        const QStringList whole = rowsOf(false);
        ASSERT_GT(whole.size(), 10);
        w.pagedListFrom = 3;
        w.listPageRows = 4;
        for (bool backwards : {false, true}) {
            load();
            EXPECT_EQ(rowsOf(backwards), whole) << what << backwards;
        }
        w.pagedListFrom = LookupList::kWholeListLimit;
        w.listPageRows = LookupList::kPageRows;
    }
}

// A long list read by pages shows at every place the row that stands there,
// however the operator gets there: fifty Page_Down queued while nothing is
// painted land where fifty typed one at a time land, and show the rows there;
// Ctrl+End then Page_Up, and a drag of the scroll bar to the middle then a row
// clicked and Page_Down, likewise. The row under the cursor stays the same
// row while the operator only scrolls.
TEST_F(DbMaterialWindow, ALongListShowsEveryRowAtItsPlaceWhereverTheOperatorGoes)
{
    QVariantList values;
    for (int n = 0; n < 3000; ++n)
        values << QStringLiteral("M%1").arg(n, 6, 10, QChar(u'0')) << QStringLiteral("贴片%1").arg(n) << QStringLiteral("TP%1").arg(n);
    conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                      values);
    const QStringList truth = materialCodes();
    Gy_Material &w = openPagedList();
    Grid &g = *w.CzxsGrid;
    const int first = g.FixedRows();
    const int col = w.gridLayout().ColOf(u"001");
    ASSERT_EQ(g.Rows() - first, truth.size());
    const auto paint = [&] { g.viewport()->repaint(); };
    const auto cursorCode = [&] { return g.TextMatrix(g.Row(), col); };
    // Every row in view, as painted, is the row at its place.
    const auto expectShownRight = [&](const char *what) {
        paint();
        for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r)
            ASSERT_EQ(g.TextMatrix(r, col), truth.at(r - first)) << what << ": " << r - first;
    };
    const auto pageDowns = [&](int n, bool painted) {
        for (int i = 0; i < n; ++i) {
            QTest::keyClick(&g, Qt::Key_PageDown);
            if (painted)
                paint();
        }
    };
    paint();
    pageDowns(50, true);
    const int oneAtATime = g.Row();
    ASSERT_GT(oneAtATime - first, LookupList::kCountedRows);
    EXPECT_EQ(cursorCode(), truth.at(oneAtATime - first));
    w.LoadRecords();
    paint();
    pageDowns(50, false);
    EXPECT_EQ(g.Row(), oneAtATime);
    EXPECT_EQ(cursorCode(), truth.at(oneAtATime - first));
    expectShownRight("queued Page_Down");
    pageDowns(3, true);
    expectShownRight("then Page_Down");

    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), g.Rows() - 1);
    EXPECT_EQ(cursorCode(), truth.last());
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&g, Qt::Key_PageUp);
        expectShownRight("Ctrl+End then Page_Up");
    }

    const QString held = cursorCode();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
    expectShownRight("dragged to the middle");
    EXPECT_EQ(cursorCode(), held);
    g.setRow(g.TopRow() + 2);
    QTest::keyClick(&g, Qt::Key_PageDown);
    expectShownRight("a row clicked, then Page_Down");
    EXPECT_EQ(cursorCode(), truth.at(g.Row() - first));
}

// While another workstation adds and deletes materials, a long list shows at
// every place the rows as one reading of the list has them, before or after
// the writes, never a mix: 100 materials added right after M001500 leave the
// rows before them at their places whatever the jumps in between, rows
// deleted before the cursor move no row in view, and the row under the
// cursor keeps its material through drags, queued keys and Ctrl+End, even
// once it is deleted (it shows as it was until the panel reads it).
TEST_F(DbMaterialWindow, ALongListShowsOneReadingWhileAnotherWorkstationAddsAndDeletes)
{
    QVariantList values;
    for (int n = 0; n < 3000; ++n)
        values << QStringLiteral("M%1").arg(n, 6, 10, QChar(u'0')) << QStringLiteral("贴片%1").arg(n) << QStringLiteral("TP%1").arg(n);
    conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                      values);
    const auto truth = [&] { return materialCodes(); };
    const auto addAfter = [&](const QString &code, int n) {
        QVariantList rows;
        for (int i = 0; i < n; ++i)
            rows << QStringLiteral("%1A%2").arg(code).arg(i, 3, 10, QChar(u'0')) << QStringLiteral("加%1%2").arg(code).arg(i)
                 << QStringLiteral("J%1").arg(i);
        conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                          rows);
    };
    Gy_Material &w = openPagedList();
    Grid &g = *w.CzxsGrid;
    const int first = g.FixedRows();
    const int col = w.gridLayout().ColOf(u"001");
    const auto cursorCode = [&] { return g.TextMatrix(g.Row(), col); };
    QStringList before = truth(), after;
    const auto jump = [&](int row, const char *what) {
        g.setTopRow(first + row);
        EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << what;
    };
    codesInView(g, col);

    addAfter(QStringLiteral("M001500"), 100);
    after = truth();
    jump(2000, "jumped to 2000");
    // Before the rows added both readings agree.
    jump(1490, "back to 1490");
    EXPECT_EQ(g.TextMatrix(first + 1490, col), before.at(1490));
    EXPECT_EQ(after.at(1490), before.at(1490));
    jump(900, "on to 900");
    EXPECT_EQ(g.TextMatrix(first + 900, col), before.at(900));

    // The cursor on a row; rows deleted before it and added at it.
    g.setRow(first + 1495);
    const QString held = cursorCode();
    ASSERT_EQ(held, before.at(1495));
    before = truth();
    conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber >= 'M000100' AND MNumber < 'M000200'"));
    addAfter(held, 20);
    after = truth();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 5);
    EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << "dragged away";
    g.setTopRow(std::max(first, g.Row() - 4));
    EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << "dragged back";
    EXPECT_EQ(cursorCode(), held);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << "ten Page_Down queued";
    const QString moved = cursorCode();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 5);
    EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << "dragged";
    EXPECT_EQ(cursorCode(), moved);
    g.setTopRow(std::max(first, g.Row() - 4));
    EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << "back at the cursor";
    EXPECT_EQ(cursorCode(), moved);

    // Its material deleted by the other workstation: it keeps showing it.
    conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = ?"), {moved});
    before = after;
    after = truth();
    g.setTopRow(first + 10);
    EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << "dragged to the top";
    g.setTopRow(std::max(first, g.Row() - 4));
    codesInView(g, col);
    EXPECT_EQ(cursorCode(), moved);

    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(cursorCode(), after.last());
    EXPECT_TRUE(inOneReading(codesInView(g, col), after, after)) << "Ctrl+End";
}

// A long list paged on after another workstation wrote: materials deleted
// and added before the rows read, right beside the cursor and after the last
// row. Paged to the end screen by screen, every screen shows the rows at their
// places in one reading, every Page_Down moves a full page, and the list ends
// where it now ends; Ctrl+End and Page_Up then show each material where paging
// showed it. Materials added after the end meanwhile are reached by Page_Down
// queued while nothing is painted, a full page each.
TEST_F(DbMaterialWindow, ALongListPagedOnAfterAnotherWorkstationWroteShowsOneReadingAndMovesFullPages)
{
    // Codes `prefix` + n, zero-padded to `width` digits.
    const auto add = [&](const QString &prefix, int n, int width = 3) {
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values << QStringLiteral("%1%2").arg(prefix).arg(i, width, 10, QChar(u'0')) << QStringLiteral("贴片%1%2").arg(prefix).arg(i)
                   << QStringLiteral("TP%1").arg(i);
        conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                          values);
    };
    conn().execute(QStringLiteral("DELETE FROM gy_material"));
    add(QStringLiteral("M"), 3000, 4);
    const auto truth = [&] { return materialCodes(); };
    Gy_Material &w = openPagedList();
    Grid &g = *w.CzxsGrid;
    const int first = g.FixedRows();
    const int col = w.gridLayout().ColOf(u"001");
    const auto cursorCode = [&] { return g.TextMatrix(g.Row(), col); };
    const QStringList before = truth();
    g.setTopRow(first + 1995);
    g.setRow(first + 2000);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(&g, Qt::Key_PageDown);
        ASSERT_TRUE(atPlacesOfOneReading(g, col, before, before));
    }
    const int page = g.BottomRow() - g.TopRow();
    const QString held = cursorCode();
    conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber >= 'M0100' AND MNumber < 'M0140'"));
    add(QStringLiteral("M0500A"), 30);
    conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = ?"), {before.at(before.indexOf(held) + 1)});
    add(held + u'B', 1);
    add(QStringLiteral("M2999A"), 50);
    const QStringList after = truth();
    std::map<QString, int> placeShown;
    for (int i = 0; i < 200 && g.Row() < g.Rows() - 1; ++i) {
        const QString from = cursorCode();
        QTest::keyClick(&g, Qt::Key_PageDown);
        ASSERT_TRUE(atPlacesOfOneReading(g, col, before, after)) << "Page_Down " << i;
        const QString to = cursorCode();
        const bool full = after.indexOf(to) - after.indexOf(from) == page || before.indexOf(to) - before.indexOf(from) == page;
        ASSERT_TRUE(full || to == after.last()) << "Page_Down " << i << " from " << from.toStdString() << " to " << to.toStdString();
        for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r)
            placeShown[g.TextMatrix(r, col)] = r - first;
    }
    EXPECT_EQ(g.Rows() - first, after.size());
    EXPECT_EQ(cursorCode(), after.last());
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.Rows() - first, after.size());
    int moved = 0;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(&g, Qt::Key_PageUp);
        ASSERT_TRUE(atPlacesOfOneReading(g, col, after, after)) << "Ctrl+End then Page_Up";
        for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r)
            if (const auto it = placeShown.find(g.TextMatrix(r, col)); it != placeShown.end() && it->second != r - first)
                ++moved;
    }
    EXPECT_EQ(moved, 0) << "materials Ctrl+End found elsewhere than paging showed them";

    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    add(QStringLiteral("M2999B"), 200);
    const QStringList grown = truth();
    const qsizetype from = grown.indexOf(cursorCode());
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_EQ(grown.indexOf(cursorCode()), from + 5 * page);
    EXPECT_TRUE(atPlacesOfOneReading(g, col, grown, grown)) << "Page_Down queued past the end";
}

// A material another workstation renames among the rows read shows its new
// name once a page is read after the rename: paged on 200 rows and back, the
// rows in view show the materials with their names as the file now holds
// them, at their places.
TEST_F(DbMaterialWindow, AMaterialRenamedByAnotherWorkstationShowsItsNewNameOnceAPageIsRead)
{
    QVariantList values;
    for (int n = 0; n < 3000; ++n)
        values << QStringLiteral("M%1").arg(n, 4, 10, QChar(u'0')) << QStringLiteral("贴片%1").arg(n) << QStringLiteral("TP%1").arg(n);
    conn().execute(QStringLiteral("DELETE FROM gy_material"));
    conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                      values);
    const QStringList codes = materialCodes();
    Gy_Material &w = openPagedList();
    Grid &g = *w.CzxsGrid;
    const int first = g.FixedRows();
    const int col = w.gridLayout().ColOf(u"001"), nameCol = w.gridLayout().ColOf(u"002");
    ASSERT_GE(nameCol, 0);
    g.setTopRow(first + 1995);
    g.setRow(first + 2000);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(&g, Qt::Key_PageDown);
        g.viewport()->repaint();
    }
    // A material in view below the cursor.
    const int renamed = g.Row() + 3;
    const QString code = g.TextMatrix(renamed, col);
    ASSERT_EQ(code, codes.at(renamed - first));
    openSecond()->execute(QStringLiteral("UPDATE gy_material SET MName = ? WHERE MNumber = ?"), {QStringLiteral("改名的贴片"), code});
    const int from = g.Row();
    while (g.Row() - from < 200) {
        QTest::keyClick(&g, Qt::Key_PageDown);
        g.viewport()->repaint();
    }
    while (g.TopRow() > renamed) {
        QTest::keyClick(&g, Qt::Key_PageUp);
        g.viewport()->repaint();
    }
    ASSERT_LE(renamed, g.BottomRow());
    ASSERT_TRUE(atPlacesOfOneReading(g, col, codes, codes));
    EXPECT_EQ(g.TextMatrix(renamed, col), code);
    EXPECT_EQ(g.TextMatrix(renamed, nameCol), QStringLiteral("改名的贴片"));
    for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r) {
        if (r != renamed) {
            EXPECT_EQ(g.TextMatrix(r, nameCol), QStringLiteral("贴片%1").arg(r - first)) << r - first;
        }
    }
}
