#include "app/DispatchTable.h"
#include "app/InstalledWindowKinds.h"
#include "app/WindowSetUpCases.h"

#include "basedata/Gy_linkman.h"
#include "basedata/WarehousePowerWindows.h"
#include "sales/platform/Gy_CK_Supplier.h"
#include "sales/platform/Xs_SSGZ.h"
#include "sales/receipts/WriteOffWindow.h"
#include "templates/WindowSetUp.h"
#include "warehouse/stocktake/MaterialPicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ly;

namespace {

// What the desktop hands a window as it opens it, or the window that opens
// it with what it names (a receipt's customer, a warehouse, a contact's owner).
WindowArgs openingArgs(const QString &kind)
{
    static const QHash<QString, WindowArgs> fromOtherWindows{
        {QStringLiteral("Gy_CK_Supplier"), SupplierContactsParams{.supplierCode = QStringLiteral("S001")}},
        {QStringLiteral("Gy_linkman"), ContactEditorParams{.MoKuaiCode = 1,
                                                           .SheZhiCode = ContactEditMode::Edit,
                                                           .Cd_code = QStringLiteral("C001"),
                                                           .ownerName = QStringLiteral("深圳市华强电子有限公司")}},
        {QStringLiteral("Xs_M_Return"), WriteOffOpen{QStringLiteral("C001")}},
        {QStringLiteral("Xs_SSGZ"), EventEntryParams{.SheZhiCode = EventEntryMode::Edit,
                                                     .Lab_BiaoShi = 1,
                                                     .JL_CusCode = QStringLiteral("C001")}},
        {QStringLiteral("Gy_WarehousePower"), WarehousePowerParams{QStringLiteral("001"), QStringLiteral("成品仓")}},
        {QStringLiteral("KF_FrmMateChoice"), MaterialPickerParams{.warehouse = QStringLiteral("001")}},
    };
    if (const auto it = fromOtherWindows.constFind(kind); it != fromOtherWindows.constEnd())
        return *it;
    for (const DispatchRow &row : dispatchTable()) {
        if (row.window == kind && !row.params.isEmpty())
            return row.params;
        if (row.second == kind && !row.queryParams.isEmpty())
            return row.queryParams;
    }
    return {};
}

class DbWindowSetUp : public WindowSetUpTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The window opened as the desktop or its opening window opens it (a
    // document on a new one).
    WindowOpening opening()
    {
        const QString kind = QString::fromStdString(GetParam());
        WindowOpening o;
        o.name = kind;
        o.make = [this, kind] { return registry_.prepare(kind, openingArgs(kind)); };
        o.show = [](QWidget *w) {
            if (auto *d = dynamic_cast<DocumentWindow *>(w))
                showWithParams(*d, DocumentOpen{});
            else
                w->show();
        };
        return o;
    }
};

} // namespace

// Every installed kind, each statement of its opening's set-up failed in
// turn (its page setup, layouts, lists, options, the operator's department
// and rules, what it shows as it opens): blank, told in the program's words.
TEST_P(DbWindowSetUp, EachOpeningStatementFailedInTurn)
{
    eachSetUpFailure(opening(), SetUpCases::Statements);
}

// Every installed kind, each row of each design, field group, grid layout
// (the grid-wide row and every column's), page setup, drop-down list and
// lookup its opening reads deleted in turn: blank, told in the program's
// words, whole again once the row is back.
TEST_P(DbWindowSetUp, EachLayoutMissingInTurn)
{
    eachSetUpFailure(opening(), SetUpCases::Rows);
}

INSTANTIATE_TEST_SUITE_P(Windows, DbWindowSetUp, ::testing::ValuesIn(installedWindowKinds()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

namespace {

class DbWindowSetUpNamed : public WindowSetUpTest {};

} // namespace

// The windows outside the templates that read the database as they open,
// by name: each is an installed kind of the suite above and takes the step.
TEST_F(DbWindowSetUpNamed, WindowsOutsideTheTemplatesTakeTheStep)
{
    const std::vector<std::string> kinds = installedWindowKinds();
    for (const char *name : {"Balance_KF_HandBalance", "Xs_M_Return", "Gy_CK_Supplier", "Gy_DeptAllot",
                             "Gy_WarehousePower", "Gy_WarehousePersonPower", "KF_FrmAccInfo", "Xs_SSGZ",
                             "KF_FrmMateChoice", "Gy_linkman"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), name), kinds.end());
        EXPECT_NE(dynamic_cast<SetUpWindow *>(registry_.instance(QString::fromLatin1(name))), nullptr);
        registry_.release(QString::fromLatin1(name));
    }
}
