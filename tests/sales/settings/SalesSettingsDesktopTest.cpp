/*
 * Opens the sales settings windows through the dispatcher and checks what the user meets there.
 * The tests register the windows, grant rights to T01 and install a dialog handler before they
 * dispatch a code, because modal dialogs run inside that call. The handler plays the user: it
 * records values or clicks, then returns the dialog's result.
 */
#include "app/DispatchTestSupport.h"
#include "app/Dispatcher.h"
#include "sales/settings/PriceListWindow.h"
#include "sales/settings/SellTypeWindow.h"
#include "sales/settings/TradeSetWindow.h"
#include "templates/CodeTreeWindow.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "print/PageSetupWindow.h"

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

class DbSalesSettingsDesktop : public FrameDbTest {};

// The sell types and the trades open modally from the desktop with their own
// help numbers, page settings and edit rights.
TEST_F(DbSalesSettingsDesktop, CodeWindowsOpenWithTheirOwnSettings)
{
    registerSellTypeWindow(registry_);
    registerTradeSetWindow(registry_);
    // The dispatch code and the report code can differ: the trades open as Xs_B_TradeSet, but
    // their page setup carries Xs_TradeSet.
    const struct {
        const char *code, *rightEdit, *title, *reportCode;
        qint64 help;
    } cases[] = {
        {"Xs_B_SellType", "Xs_B_SellTypeEdit", "销售类型设置", "Xs_B_SellType", 1402003},
        {"Xs_B_TradeSet", "Xs_B_TradeSetEdit", "行业设置", "Xs_TradeSet", 1402002},
    };
    Dispatcher dispatcher;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        grant(QStringLiteral("T01"), {QString::fromLatin1(c.code), QString::fromLatin1(c.rightEdit)});
        QStringList seen;
        // The handler fills seen by reference while the dispatch below is still running. If no
        // code table opens, seen stays empty and the comparison after the dispatch fails.
        ui_->onDialog([&](QDialog &d) {
            auto *w = dynamic_cast<CodeTableWindow *>(&d);
            if (!w)
                return int(QDialog::Rejected);
            seen << w->windowTitle() << w->pageSetup()->reportCode() << QString::number(helpContextOf(w));
            w->toolButton(QStringLiteral("zj"))->trigger();
            // Read after the zj trigger, so it records the state that button leads to, expected as
            // 1 below.
            seen << QString::number(w->EditState);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(c.code)), DispatchOutcome::Done);
        EXPECT_EQ(seen, (QStringList{QString::fromUtf8(c.title), QString::fromLatin1(c.reportCode),
                                     QString::number(c.help), QStringLiteral("1")}));
    }
    EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
}

// The price list opens modeless with its query dialog modal after it; the
// dialog's OK loads the list, which stays open when the dispatch is done.
TEST_F(DbSalesSettingsDesktop, ThePriceListOpensWithItsQueryDialog)
{
    registerPriceListWindows(registry_);
    // Management: the list shows every customer's prices.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'"));
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C001"}, {"CusName", "华强电子"}});
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M001"}, {"MName", "LM358"}});
    // The price row stores only the codes. LM358, expected in column 005 further down, has to be
    // found through material M001.
    conn().insertRow(QStringLiteral("Xs_PriceList"), {{"PriceListId", 1}, {"CusCode", "C001"}, {"WareCode", "M001"},
                                                      {"Quantity", 10}, {"CapitalUnitTaxPrice", "0.5"}});
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_B_PriceList")});
    ui_->onDialog([](QDialog &d) {
        auto *q = dynamic_cast<Xs_B_PriceListQuery *>(&d);
        if (!q)
            return int(QDialog::Rejected);
        q->QdCommand->click();
        return int(QDialog::Accepted);
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_B_PriceList")), DispatchOutcome::Done);
    auto *w = made<XS_B_PriceList>(QStringLiteral("XS_B_PriceList"));
    // Fatal on purpose: the checks below dereference w.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(helpContextOf(w), 1402011);
    // Row indexes start at 0 and the fixed rows come first, so their count is the index of the
    // first data row.
    const int first = w->WglrGrid->FixedRows();
    EXPECT_EQ(w->cell(first, u"002"), QStringLiteral("C001"));
    EXPECT_EQ(w->cell(first, u"005"), QStringLiteral("LM358"));
    EXPECT_FALSE(w->isMarkedRow(first + 1));
    // Entering must be logged before completion, and nothing else may be logged for this dispatch.
    EXPECT_EQ(logStates(), (QStringList{QStringLiteral("进入"), QStringLiteral("完成")}));
    EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    w->close();
    EXPECT_EQ(registry_.existing(QStringLiteral("Xs_B_PriceListQuery")), nullptr) << "unloaded with the list";
}
