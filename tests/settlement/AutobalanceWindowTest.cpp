/*
 * Drives the automatic settlement dialog by clicking its OK button and checks the messages told,
 * the face shown and the settlement bills stored. An answer is queued with ui->answer before each
 * click, because the click returns only after the job and its message are over. The first test
 * runs the real settlement; the second gives the same dialog design a job of its own, to look at
 * the controls while it runs.
 */
#include "settlement/Balance_KF_Autobalance.h"
#include "settlement/SettlementFixture.h"

#include "core/Session.h"
#include "widgets/EntryField.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// The automatic settlement dialog offscreen, on a session of its own.
class DbAutobalanceWindow : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        session_.env.DataConnect().open(params());
        scope_ = std::make_unique<ly::SessionScope>(session_);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        session_.params.Int_PriceDecimals = 4;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the scope made from session_ ends first, then its connection
        // closes, then the base fixture is torn down.
        scope_.reset();
        session_.env.DataConnect().close();
        SettlementDbTest::TearDown();
    }

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
};

TEST_F(DbAutobalanceWindow, OkRunsBehindTheProgressFaceAndComesBackToTheConditions)
{
    // Invoice quantity 0.0125 corresponds to 12.5 received, a factor of 1000 for P001, so one run
    // settles this receipt in full and leaves nothing for the second click.
    receipt({{QStringLiteral("P001"), "12.5", "2", "25"}});
    invoice({{QStringLiteral("P001"), "0.0125", "30"}});
    ly::Balance_KF_Autobalance dialog;
    dialog.show();
    EXPECT_EQ(dialog.LrText[0]->text(), QStringLiteral("2024-04-15"));
    EXPECT_EQ(dialog.LrText[1]->text(), QStringLiteral("2024-04-15"));

    ui->answer(ly::ResultOk);
    dialog.QdCommand->click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("自动结算完成!")});
    EXPECT_FALSE(dialog.Frame1->isHidden());
    EXPECT_TRUE(dialog.Frame2->isHidden());
    EXPECT_TRUE(dialog.isVisible()); // stays open for a further run
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("数据处理完成!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 1);
    EXPECT_EQ(dialog.LrText[0]->text(), QStringLiteral("2024-04-15"));

    ui->answer(ly::ResultOk);
    dialog.QdCommand->click();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("没有可以结算的入库单数据!"));

    // From the 16th to the 15th is an inverted range, refused with the bill count still at 1.
    dialog.LrText[0]->setText(QStringLiteral("2024-04-16"));
    ui->answer(ly::ResultOk);
    dialog.QdCommand->click();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("查询日期范围应由小到大!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 1);
}

TEST_F(DbAutobalanceWindow, TheJobRunsWithTheConditionsHiddenAndItsProgressShown)
{
    QStringList seen;
    ly::ActionDialog dialog(ly::Balance_KF_Autobalance::autobalanceDesign(),
                            [&](ly::ActionDialog &d, const ly::ActionDialog::Progress &progress) {
                                seen << QStringLiteral("%1 %2 %3").arg(d.Frame1->isHidden()).arg(d.Frame2->isHidden())
                                            .arg(d.QdCommand->isEnabled());
                                progress(1, 2);
                                // The bar's maximum is one more than the total passed in, so
                                // progress(1, 2) shows as 1/3.
                                seen << QStringLiteral("%1/%2 %3").arg(d.ProgressBar->value()).arg(d.ProgressBar->maximum())
                                            .arg(d.Label2->text());
                                return ly::BillOutcome::refused(QStringLiteral("结算过程中出现未知错误,程序自动恢复结算前状态!"));
                            });
    dialog.show();
    ui->answer(ly::ResultOk);
    dialog.QdCommand->click();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1 0 0"), QStringLiteral("1/3 正在进行数据处理.....")}));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("结算过程中出现未知错误,程序自动恢复结算前状态!")});
    // A refused job has to bring back the conditions and the enabled button, or the user could not
    // try again.
    EXPECT_FALSE(dialog.Frame1->isHidden());
    EXPECT_TRUE(dialog.QdCommand->isEnabled());
}
