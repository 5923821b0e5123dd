/*
 * Drives the sales options dialog by setting its two check boxes and clicking a button, then
 * compares the stored rows, the login session's copy and the messages shown.
 */
#include "sales/settings/SalesOptions.h"
#include "sales/settings/SalesOptionsWindow.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

class DbSalesOptions : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, StandardFlag) "
                                      "VALUES ('RMB', '人民币', 1)"));
    }
    QString stored(const QString &item)
    {
        const QVariant v = conn().scalar(
            QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = 'Xs' AND ItemCode = ?"), {item});
        return v.isValid() ? v.toString() : QStringLiteral("<none>");
    }
    // The dialog with its boxes set to `consign` and `invoice`, confirmed.
    void saveThroughDialog(bool consign, bool invoice, int button = 0)
    {
        // Button 0 confirms and button 1 cancels. The dialog is never shown; click() runs its
        // handler before the local object goes away.
        ly::Xs_SysControl d;
        d.Chk_IfConsign[0]->setChecked(consign);
        d.Chk_IfConsign[1]->setChecked(invoice);
        d.cmdOK[button]->click();
    }
    ly::ScriptedResponder ui;
};

} // namespace

TEST_F(DbSalesOptions, OkStoresBothBoxesAsDigitsAndRefreshesTheLogin)
{
    // Two answers, one for each of the two saves below.
    ui.answer(ly::ResultOk, 2);
    saveThroughDialog(true, false);
    EXPECT_EQ(stored(QStringLiteral("Xs_IfConsign")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("Xs_IfInvoice")), QStringLiteral("0"));
    EXPECT_TRUE(session_.params.SalesOptions.Xs_IfConsign);
    EXPECT_FALSE(session_.params.SalesOptions.Xs_IfInvoice);

    // Opened again, the dialog shows what was saved.
    ly::Xs_SysControl again;
    EXPECT_TRUE(again.Chk_IfConsign[0]->isChecked());
    EXPECT_FALSE(again.Chk_IfConsign[1]->isChecked());

    // Both boxes are reversed, so a swapped pair or a value left over from the first save would
    // show.
    saveThroughDialog(false, true);
    EXPECT_EQ(stored(QStringLiteral("Xs_IfConsign")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("Xs_IfInvoice")), QStringLiteral("1"));
    EXPECT_EQ(ui.texts(), QStringList(2, ly::kSalesOptionsSaved));
}

TEST_F(DbSalesOptions, MissingRowsAreWrittenSoTheSavedMessageNeverStandsForNothing)
{
    // With the rows gone, an update alone would change nothing, so the save has to insert them.
    conn().execute(QStringLiteral("DELETE FROM Gy_AccInformation WHERE SystemCode = 'Xs'"));
    ui.answer(ly::ResultOk);
    saveThroughDialog(true, true);
    EXPECT_EQ(ui.texts(), QStringList{ly::kSalesOptionsSaved});
    EXPECT_EQ(stored(QStringLiteral("Xs_IfConsign")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("Xs_IfInvoice")), QStringLiteral("1"));
    EXPECT_TRUE(session_.params.SalesOptions.Xs_IfInvoice);
    EXPECT_EQ(ly::SalesOptionsStore(conn()).load().Xs_IfConsign, true);
}

TEST_F(DbSalesOptions, CancelWritesNothing)
{
    // No answer is queued, as cancelling must raise no message. Both boxes are ticked, so a stray
    // write would turn the stored "0" into "1".
    saveThroughDialog(true, true, 1);
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("Xs_IfConsign")), QStringLiteral("0"));
    EXPECT_FALSE(session_.params.SalesOptions.Xs_IfConsign);
}
