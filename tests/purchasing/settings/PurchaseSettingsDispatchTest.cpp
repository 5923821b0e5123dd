/*
 * Runs each menu code through the dispatcher and records the dialog it opens, by object name and
 * title. A handler rejects each dialog, so no setting is changed.
 */
#include "app/DispatchTestSupport.h"
#include "app/Dispatcher.h"
#include "purchasing/closing/InTransitTotalWindows.h"
#include "purchasing/settings/PurchaseTypeWindows.h"

#include <QDialog>

using namespace ly;

// The desktop's codes of the purchase settings open their windows: the three
// type tables modally, the goods-in-transit totals modeless behind their
// query dialog.
class DbPurchaseSettingsDispatch : public FrameDbTest {};

TEST_F(DbPurchaseSettingsDispatch, EachCodeOpensItsWindow)
{
    registerPurchaseTypeWindows(registry_);
    registerInTransitTotalWindows(registry_);
    // Code and window name are kept apart because they can differ: Cg_ordertype opens
    // Cg_OrderTypeSet.
    const struct {
        const char *code, *window, *title;
    } modal[] = {
        {"Cg_PurTypeSet", "Cg_PurTypeSet", "采购类型设置"},
        {"Cg_ordertype", "Cg_OrderTypeSet", "订单类型设置"},
        {"Cg_Invoicetype", "Cg_InvoiceTypeSet", "发票类型设置"},
        {"Cg_zttjb", "Cg_OnRoadTotalQuery", "在途统计表查询条件"},
    };
    Dispatcher dispatcher;
    for (const auto &c : modal) {
        SCOPED_TRACE(c.code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(c.code)});
        QStringList seen;
        // Set anew for each code before dispatching, since the call returns only after the modal
        // dialog has ended.
        ui_->onDialog([&](QDialog &d) {
            seen << d.objectName() << d.windowTitle();
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(c.code)), DispatchOutcome::Done);
        EXPECT_EQ(seen, (QStringList{QString::fromLatin1(c.window), QString::fromUtf8(c.title)}));
        EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    }
    // The last row's query was rejected, yet its report window must be in the registry and
    // visible.
    QWidget *report = registry_.existing(QStringLiteral("Cg_OnRoadTotalList"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    report->close();
}
