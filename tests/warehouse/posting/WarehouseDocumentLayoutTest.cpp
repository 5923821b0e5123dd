/*
 * Opens the warehouse document windows one after another, each on a new document, and checks what
 * they have in common: the number field, the totals strip and the printed captions. The fixture
 * builds a session with its own database connection, makes it current through a scope and installs
 * the print service; TearDown undoes this before the base fixture closes down. The test is one
 * loop over a table of windows, so a new window needs just a row there. Printing is observed by
 * catching the preview dialog and reading its first page.
 */
#include "warehouse/sell-out/SellOutFixture.h"

#include "core/Session.h"
#include "print/DocumentPrintService.h"
#include "print/DocumentPrinting.h"
#include "print/PreviewWindow.h"
#include "warehouse/material-issue/MaterialIssueWindow.h"
#include "warehouse/material-receipt/MaterialReceiptWindow.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/opening/OpeningPurchaseReceiptWindow.h"
#include "warehouse/opening/OpeningStockWindow.h"
#include "warehouse/requisition/RequisitionWindow.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/stock-in/StockInWindow.h"
#include "warehouse/stocktake/StocktakeWindow.h"
#include "warehouse/transfer/TransferWindow.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"

#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace ly;

namespace {

// What a new document's number field holds at 新增.
enum class NewNumber { Empty, Previewed, AsBefore };

// Holds a factory and not a finished window, so that a window is built inside the loop, once the
// session is in place, and destroyed before the next one.
struct WindowCase {
    const char *name;
    std::function<DocumentWindow *()> make;
    // With AsBefore the number is not checked at all; the other two values ask for an empty or a
    // filled field.
    NewNumber number;
};

} // namespace

// Every warehouse document window, opened for a new document on the sales
// issue's account set by operator 001, who holds every right and may use
// both warehouses.
class DbWarehouseDocumentLayout : public SellOutDbTest {
protected:
    // The order matters: the base fixture provides the database first, then the session is
    // connected and filled, and only then is it made current through the scope.
    void SetUp() override
    {
        SellOutDbTest::SetUp();
        // April is the first open stock period, the login's.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张仓管");
        session_.params.StockOptions = context().stockOptions;
        session_.params.Int_QuantityDecimals = 2;
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
        // The installed printing object is remembered because the service replaces it for the
        // whole process, not just for this test.
        printingBefore_ = DocumentPrinting::installed();
        installDocumentPrintService();
    }
    // Puts printing back first, then ends the scope while the session it refers to is still alive,
    // and closes the connection before the base class tears down.
    void TearDown() override
    {
        DocumentPrinting::install(printingBefore_);
        scope_.reset();
        session_.env.DataConnect().close();
        SellOutDbTest::TearDown();
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    DocumentPrinting *printingBefore_ = nullptr;
};

// The totals strip is at least one data row high and shows "合  计" with the
// column totals; every printed caption ends in exactly one colon; and after
// 新增 the number is empty where the series waits for the warehouse.
TEST_F(DbWarehouseDocumentLayout, TotalsCaptionsAndTheNumberOfANewDocument)
{
    const WindowCase cases[] = {
        {"material issue", [] { return new KF_FrmMateOut; }, NewNumber::Empty},
        {"other issue", [] { return new KF_FrmOtherOut; }, NewNumber::Empty},
        {"other receipt", [] { return new KF_FrmOtherIn; }, NewNumber::Empty},
        {"finished-goods receipt", [] { return new KF_FrmProductIn; }, NewNumber::Empty},
        {"material receipt", [] { return new KF_FrmMateIn; }, NewNumber::Empty},
        {"opening stock", [] { return new KF_StartInput; }, NewNumber::Empty},
        {"transfer", [] { return new KF_FrmDBD; }, NewNumber::Previewed},
        {"requisition", [] { return new KF_FrmIssueApply; }, NewNumber::Previewed},
        {"stocktake", [] { return new KF_FrmPDD; }, NewNumber::Previewed},
        {"sales issue", [] { return new KF_FrmSellOut; }, NewNumber::AsBefore},
        {"purchase receipt", [] { return new KF_FrmStockIn; }, NewNumber::AsBefore},
        {"opening purchase receipt", [] { return new KF_FrmStartStockIn; }, NewNumber::AsBefore},
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DocumentWindow> w(c.make());
        w->setWindowParams({});
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // Stops the test if the window did not enter the state expected for a new document; the
        // dialogs shown so far are printed, as they usually tell why.
        ASSERT_EQ(w->operStatus(), QStringLiteral("2")) << ui->texts().join(u'|').toStdString();

        const QString number = w->headerText(w->description().numberField).trimmed();
        if (c.number == NewNumber::Empty) {
            EXPECT_TRUE(number.isEmpty()) << number.toStdString();
        } else if (c.number == NewNumber::Previewed) {
            EXPECT_FALSE(number.isEmpty());
        }

        EntryGrid &e = *w->entry;
        const GridSettings &gs = e.layout.Settings;
        ASSERT_TRUE(gs.ShowSumGrid_Flag);
        EXPECT_TRUE(e.HjGrid->isVisible());
        EXPECT_GE(e.HjGrid->height(), twipsToPixels(gs.DataRowHeight, e.HjGrid));
        // The caption belongs in the first visible column, so hidden ones are skipped. The loop
        // can also stop at the last column while that is hidden, which the check after it catches.
        int caption = gs.BeginCol;
        while (caption + 1 < e.HjGrid->Cols() && e.HjGrid->ColHidden(caption))
            ++caption;
        EXPECT_FALSE(e.HjGrid->ColHidden(caption));
        EXPECT_EQ(e.HjGrid->TextMatrix(0, caption), QStringLiteral("合  计"));
        // Looks for the first column that is both totalled and visible; the assertion keeps -1
        // from being used as a column index.
        int summed = -1;
        for (int col = gs.BeginCol; col <= e.lastCol() && summed < 0; ++col)
            if (e.layout.col(col).Flags.ColSum_Flag && !w->WglrGrid->ColHidden(col))
                summed = col;
        ASSERT_GE(summed, 0);
        // Two appended lines with 3 and 4.5 must give 7.5, which shows that the lines are added up
        // and that decimals are kept.
        for (const char *v : {"3", "4.5"})
            w->WglrGrid->setTextMatrix(e.appendLine(), summed, QString::fromLatin1(v));
        e.UpdateAllTotals();
        EXPECT_EQ(e.HjGrid->TextMatrix(0, summed), QStringLiteral("7.5"));

        QStringList printed;
        // The handler copies the texts of page 0 while the preview exists and rejects the dialog
        // so the test can go on. It has to be set before the toolbar action that opens the
        // preview.
        ui->onDialog([&](QDialog &d) {
            if (auto *preview = dynamic_cast<DY_Tybbyldy *>(&d))
                printed = preview->document().texts(0);
            return int(QDialog::Rejected);
        });
        w->runToolbarAction(QStringLiteral("yl"));
        // At least three captions must end in a colon. Without this count, an empty preview would
        // pass the check for doubled colons.
        int captions = 0;
        for (const QString &t : printed) {
            EXPECT_FALSE(t.endsWith(QStringLiteral("::"))) << t.toStdString();
            captions += t.endsWith(u':') ? 1 : 0;
        }
        EXPECT_GT(captions, 2) << printed.join(u'|').toStdString();
    }
}
