/*
 * Runs the material picker window against a real database and checks its class tree, its material
 * list and the result it hands back. SetUp seeds classes, materials and stock, then shows the
 * picker for warehouse 01, so each test starts with an open window and nothing ticked. The tests
 * drive it through tick() and read it back through ticked() and listed(), which turn the tree and
 * the grid into plain string lists. Ticks add up within a test, so each expectation depends on the
 * steps before it.
 */
#include "core/DocumentOpen.h"
#include "warehouse/stocktake/MaterialPicker.h"
#include "warehouse/sell-out/SellOutFixture.h"
#include "warehouse/WarehouseWindowFixture.h"

#include <QTreeWidget>

using namespace ly;

namespace {

// Classes 01 > 0101, 0102 > 010201, and 02; M1 (0101) held in two areas of
// warehouse 01, M2 (0102) and M3 (010201) held there too, M4 (02) held only
// in warehouse 02.
class DbMaterialPicker : public WarehouseWindowTest<SellOutDbTest, KF_FrmMateChoice> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        struct C {
            const char *code, *name, *parent;
        };
        // A parent comes before its children, and an empty parent code puts a class directly below
        // the root. The names are Chinese, hence fromUtf8 here where the plain ASCII codes further
        // down use fromLatin1.
        for (const C &c : {C{"01", "元件", ""}, C{"0101", "电阻", "01"}, C{"0102", "电容", "01"},
                           C{"010201", "贴片电容", "0102"}, C{"02", "模块", ""}})
            conn().insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QString::fromUtf8(c.code)},
                                                            {QStringLiteral("InvSortName"), QString::fromUtf8(c.name)},
                                                            {QStringLiteral("ParentCode"), QString::fromUtf8(c.parent)}});
        // Only M4 is added here. M1 to M3 must already exist, because the UPDATE below gives a
        // class to existing rows and would silently match none.
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M4")},
                                                         {QStringLiteral("MName"), QStringLiteral("M4")}});
        struct M {
            const char *material, *cls;
        };
        for (const M &m : {M{"M1", "0101"}, M{"M2", "0102"}, M{"M3", "010201"}, M{"M4", "02"}})
            conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = ? WHERE MNumber = ?"),
                           {QString::fromLatin1(m.cls), QString::fromLatin1(m.material)});
        struct S {
            const char *wh, *area, *material;
        };
        // M1 gets two stock rows in warehouse 01, so a list built straight from these rows would
        // show it twice.
        for (const S &s : {S{"01", "A1", "M1"}, S{"01", "A2", "M1"}, S{"01", "A1", "M2"}, S{"01", "A2", "M3"},
                           S{"02", "", "M4"}})
            conn().insertRow(QStringLiteral("Kf_NowQuan"), {{QStringLiteral("WhCode"), QString::fromLatin1(s.wh)},
                                                            {QStringLiteral("MArea"), QString::fromLatin1(s.area)},
                                                            {QStringLiteral("MNumber"), QString::fromLatin1(s.material)},
                                                            {QStringLiteral("BatchNum"), QString()},
                                                            {QStringLiteral("EndQuan"), 5}});
        picker_ = std::make_unique<KF_FrmMateChoice>();
        picker_->setWindowParams({.warehouse = QStringLiteral("01")});
        picker_->show(); // the picker reads its set-up as it shows
    }
    void TearDown() override
    {
        // The window goes before the base class tears down the fixture it was opened on.
        picker_.reset();
        WarehouseWindowTest::TearDown();
    }

    // An empty code addresses the root. The code must exist in the tree, as the node is used
    // without a null check.
    void tick(const char *code, bool on = true)
    {
        picker_->classNode(QString::fromLatin1(code))->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Gives the codes in grid order and marks a deselected row with "(-)", so one comparison
    // covers content, order and selection: M2 deselected reads "M2(-)".
    QStringList listed() const
    {
        QStringList out;
        const Grid &g = *picker_->vs;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, picker_->layout.ColOf(u"001")) +
                       (picker_->isRowSelected(r) ? QString() : QStringLiteral("(-)"));
        return out;
    }
    QStringList ticked() const { return picker_->classList(); }

    std::unique_ptr<KF_FrmMateChoice> picker_;
};

} // namespace

TEST_F(DbMaterialPicker, TheTreeHangsEveryClassUnderItsParentBelowTheRoot)
{
    const QTreeWidgetItem *root = picker_->classNode(QString());
    // Stops the test here on a null root, since the next line dereferences it.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("物料选择"));
    EXPECT_EQ(picker_->classNode(QStringLiteral("010201"))->text(0), QStringLiteral("(010201)贴片电容"));
    EXPECT_EQ(picker_->classNode(QStringLiteral("010201"))->parent(), picker_->classNode(QStringLiteral("0102")));
    EXPECT_EQ(picker_->classNode(QStringLiteral("02"))->parent(), root);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(DbMaterialPicker, ATickSpreadsOverTheBranchAndListsTheWarehousesMaterialsOnceEachSelected)
{
    tick("0102");
    EXPECT_EQ(ticked(), (QStringList{QStringLiteral("0102"), QStringLiteral("010201")}));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("M2"), QStringLiteral("M3")}));

    tick("01");
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}))
        << "M1 is held in two areas and listed once";
    // Unticking a child leaves its ancestors ticked: 0102 and 01 stay, and only M3, the one
    // material of class 010201, drops out.
    tick("010201", false);
    EXPECT_EQ(ticked(), (QStringList{QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("0102")}));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));

    // The root ticks every class; M4 is held only in another warehouse.
    tick("");
    // Five are the seeded classes 01, 0101, 0102, 010201 and 02; the root itself is not counted.
    EXPECT_EQ(ticked().size(), 5);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}));
    tick("", false);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(DbMaterialPicker, ChoosingHandsBackTheSelectedCodesInListOrderAndLeavingHandsBackNone)
{
    tick("01");
    // The first row after the fixed ones is M1, so the offset of 1 hits M2.
    picker_->setRowSelected(picker_->vs->FixedRows() + 1, false);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("M1"), QStringLiteral("M2(-)"), QStringLiteral("M3")}));
    picker_->choose();
    EXPECT_EQ(picker_->windowResult().materials, (QStringList{QStringLiteral("M1"), QStringLiteral("M3")}));

    // A new showing starts afresh; 退出 and the close box hand back nothing.
    picker_->setWindowParams({.warehouse = QStringLiteral("01")});
        picker_->show(); // the picker reads its set-up as it shows
    EXPECT_TRUE(ticked().isEmpty());
    // Ticking again gives the window selected materials to discard; without them an empty result
    // would prove nothing.
    tick("01");
    picker_->leave();
    EXPECT_TRUE(picker_->windowResult().materials.isEmpty());
    picker_->setWindowParams({.warehouse = QStringLiteral("01")});
        picker_->show(); // the picker reads its set-up as it shows
    tick("01");
    picker_->reject();
    EXPECT_TRUE(picker_->windowResult().materials.isEmpty());
}
