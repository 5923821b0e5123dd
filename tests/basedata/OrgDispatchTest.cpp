/*
 * Sends the organisation codes through the Dispatcher and compares what opens with a table of
 * expected windows. For the modal rows a callback notes the open dialog's name, title and help
 * number, then accepts it. The modeless department tree is instead fetched from the registry after
 * the call.
 */
#include "app/DispatchTestSupport.h"
#include "app/Dispatcher.h"
#include "basedata/OrgWindows.h"
#include "widgets/Help.h"

#include <QDialog>

using namespace ly;

// Every dispatch code of the organisation windows opens its window, modal or
// modeless as its row says, once the operator holds the code's right.
class DbOrgDispatch : public FrameDbTest {};

TEST_F(DbOrgDispatch, EachCodeOpensItsWindow)
{
    registerOrgWindows(registry_);
    const struct {
        const char *code;
        const char *window;
        const char *title;
        qint64 help;
    } modal[] = {
        {"Xs_B_Deptset", "Gy_Department", "部门设置", 1402005},
        {"Gy_Warehouse", "Gy_Warehouse", "仓库档案设置", 3312003},
        {"KF_Warehouse", "Gy_Warehouse", "仓库档案设置", 0},
        {"Gy_BillNumber", "Gy_BillNumber", "单据设置", 33120015},
        {"Gy_TransferCompany", "Gy_TransferCompany", "承运单位设置", 3312008},
        {"Xs_B_TransferCompany", "Gy_TransferCompany", "承运单位设置", 1402008},
        {"Gy_PayCon", "Gy_PayCon", "付款条件设置", 33120013},
    };
    Dispatcher dispatcher;
    for (const auto &c : modal) {
        SCOPED_TRACE(c.code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(c.code)});
        QStringList seen;
        // Set anew for each row, because the callback holds this pass's seen and c by reference.
        ui_->onDialog([&](QDialog &d) {
            seen << d.objectName() << d.windowTitle();
            // A help value of 0 leaves the number out on both sides: KF_Warehouse compares two
            // entries, the other rows three.
            if (c.help)
                seen << QString::number(helpContextOf(&d));
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(c.code)), DispatchOutcome::Done);
        QStringList expected{QString::fromLatin1(c.window), QString::fromUtf8(c.title)};
        if (c.help)
            expected << QString::number(c.help);
        // Also catches a dialog that never opened (empty list) or opened twice (doubled entries).
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    }

    // The department tree of the base-data desktop opens modeless.
    grant(QStringLiteral("T01"), {QStringLiteral("Gy_Department")});
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Gy_Department")), DispatchOutcome::Done);
    QWidget *tree = registry_.existing(QStringLiteral("Gy_Department"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(helpContextOf(tree), 3312001);
    tree->close();

    // Without the right nothing opens.
    grant(QStringLiteral("T01"), {});
    ui_->answer(ResultOk);
    EXPECT_NE(dispatcher.Zxxymk(QStringLiteral("Gy_PayCon")), DispatchOutcome::Done);
    // The seven modal rows account for every recorded dialog, so neither the modeless tree nor the
    // refused call may add one.
    EXPECT_EQ(ui_->dialogs().size(), int(std::size(modal)));
}
