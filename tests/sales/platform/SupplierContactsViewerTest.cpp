/*
 * Opens the supplier contacts window on freshly seeded rows and checks which contacts it lists,
 * how its menu leads to the editor and what it says when there are none. SetUp registers the
 * window kinds and writes the rows, column reads the grid back as text, and the scripted ui
 * answers messages and dialogs. One window object serves the whole test, so each step starts from
 * what the previous opening left in its grid.
 */
#include "templates/CodeTableTestSupport.h"

#include "basedata/Contacts.h"
#include "basedata/Gy_linkman.h"
#include "sales/platform/Gy_CK_Supplier.h"
#include "widgets/Grid.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace ly;

// A supplier S1 with two contacts, a customer of the same code with one of
// its own, and a supplier S2 without contacts.
class DbSupplierContactsViewer : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        registerContactEditor(registry_);
        registerSupplierContactsViewer(registry_);
        // Built once both kinds are registered; TearDown drops it before the base class tears
        // down.
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        for (const auto &[code, name] : {std::pair{"S1", "甲供应商"}, std::pair{"S2", "乙供应商"}})
            conn().insertRow(QStringLiteral("Gy_Supplier"),
                             {{"SupplierCode", code}, {"SupplierName", name}, {"shiming", "甲供"}});
        // With S1 in both tables, a lookup by code alone would also list 王五; only the owner kind
        // keeps him out.
        conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "S1"}, {"CusName", "同号客户"}});
        add(OwnerKind::Supplier, "张三", " 0755-1 ");
        add(OwnerKind::Supplier, "李四", "");
        add(OwnerKind::Customer, "王五", "");
    }
    void TearDown() override
    {
        registryScope_.reset();
        DbCodeTableTest::TearDown();
    }
    void add(OwnerKind kind, const char *name, const char *tel)
    {
        ContactFields f;
        f.linkmanName1 = QString::fromUtf8(name);
        f.xingbie = QStringLiteral("男");
        f.tel = QString::fromUtf8(tel);
        // A failing ASSERT_EQ leaves only this function, but a fatal failure during SetUp still
        // keeps the test body from running.
        ASSERT_EQ(ContactBook::add(conn(), kind, QStringLiteral("S1"), f), ContactBook::Outcome::Saved);
    }
    // The grid's texts in column `key`, top to bottom.
    static QStringList column(const Gy_CK_Supplier &w, const char16_t *key)
    {
        QStringList out;
        const int col = w.contactsLayout().ColOf(key);
        // Starts below the fixed rows, so a grid without contacts gives an empty list.
        for (int r = w.vsFlexGrid->FixedRows(); r < w.vsFlexGrid->Rows(); ++r)
            out << w.vsFlexGrid->TextMatrix(r, col);
        return out;
    }

    // Declared before the scope that is built on it, so it is destroyed after it.
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

// The supplier's own contacts only, trimmed; an edit through 修改联系人
// reaches the editor on that supplier and shows at the next opening; a
// supplier without contacts, or an empty code, is told so.
TEST_F(DbSupplierContactsViewer, ListsEditsAndTellsAnEmptySupplier)
{
    auto *w = dynamic_cast<Gy_CK_Supplier *>(openWindow(Gy_CK_SupplierKind, {.supplierCode = " S1 "}));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "供应商设置");
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(column(*w, u"002"), (QStringList{"张三", "李四"}));
    EXPECT_EQ(column(*w, u"008"), (QStringList{"0755-1", ""}));

    w->prepareMenu();
    EXPECT_FALSE(w->shanchu->isVisible());
    // The name comes from SupplierName, not from shiming, which is 甲供 for both suppliers.
    EXPECT_EQ(w->Str_MenuSupplierName, "甲供应商");
    // Set before the trigger, since the dialog is answered while trigger runs.
    ui().onDialog([](QDialog &d) {
        auto &editor = dynamic_cast<Gy_linkman &>(d);
        EXPECT_EQ(editor.windowTitle(), "修改联系人");
        EXPECT_EQ(editor.MoKuaiCode, 2);
        EXPECT_EQ(editor.Cd_code, "S1");
        EXPECT_EQ(editor.Text[0]->text(), "甲供应商");
        EXPECT_EQ(editor.contacts().size(), 2);
        return int(QDialog::Rejected);
    });
    w->xiugai->trigger();
    EXPECT_EQ(ui().dialogs().size(), 1);

    ContactFields changed = ContactBook::contactsOf(conn(), OwnerKind::Supplier, "S1").at(1).fields;
    changed.tel = QStringLiteral("021-2");
    ASSERT_EQ(ContactBook::change(conn(), OwnerKind::Supplier, "S1", "李四", "", changed), ContactBook::Outcome::Saved);
    EXPECT_EQ(column(*w, u"008"), (QStringList{"0755-1", ""})) << "not refilled by itself";
    // Opening again refills the same window, so w still serves.
    openWindow(Gy_CK_SupplierKind, {.supplierCode = "S1"});
    EXPECT_EQ(column(*w, u"008"), (QStringList{"0755-1", "021-2"}));

    // S2 exists without contacts, S9 has no supplier row; both get the same message as the empty
    // code. One answer is queued for the opening and one for the menu action, as each shows the
    // message once.
    for (const char *code : {"S2", "", "S9"}) {
        ui().answer(ResultOk);
        openWindow(Gy_CK_SupplierKind, {.supplierCode = QString::fromLatin1(code)});
        EXPECT_EQ(newMessages(), QStringList{"此供应商没有联系人的资料!"}) << code;
        EXPECT_EQ(ui().messages().last().title, "系统提示");
        EXPECT_EQ(w->vsFlexGrid->Rows(), w->vsFlexGrid->FixedRows()) << code;
        ui().answer(ResultOk);
        w->xiugai->trigger();
        EXPECT_EQ(newMessages(), QStringList{"此供应商没有联系人的资料!"}) << code;
    }
    EXPECT_EQ(ui().dialogs().size(), 1);
}
