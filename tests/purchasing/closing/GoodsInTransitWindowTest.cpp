/*
 * Opens the goods-in-transit balance through the dispatcher and its condition dialog and checks
 * the filled grid. The fixture sets the session to March 2024, registers the windows and scripts
 * the dialog answers. open() scripts the dialog, dispatches the function, waits for the run and
 * hands back the list. The responder and the registry scope have to exist before a window opens,
 * and teardown goes the other way, starting with the list.
 */
#include "purchasing/closing/GoodsInTransitFixture.h"

#include "app/Dispatcher.h"
#include "purchasing/closing/InTransitBalanceWindows.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "support/Waiting.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ly;

namespace {

// The balance from the desktop, through its condition dialog.
class DbGoodsInTransitWindow : public GoodsInTransitDbTest {
protected:
    void SetUp() override
    {
        GoodsInTransitDbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('001', '张经理', ?)"),
                        {QString(1200, u'1')});
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // Year and period feed the dialog's defaults: the first test expects 2024.03 as the
        // preselected end period.
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 3;
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 31);
        ui = std::make_unique<ScriptedResponder>();
        registerInTransitBalanceWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        // Null when a test never opened the list or the window is already destroyed, because list_
        // is a QPointer and owns nothing.
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui.reset();
        GoodsInTransitDbTest::TearDown();
    }
    // Opens the list from the desktop; `fill` sets the dialog before OK.
    Cg_OnRoadList *open(std::function<void(Cg_OnRoadListQuery &)> fill)
    {
        // Scripted before the dispatch, since the dialog runs inside it. Returning the dialog's
        // own result passes a refusal on instead of turning it into an OK, and another kind of
        // dialog makes the cast throw.
        ui->onDialog([fill](QDialog &d) {
            auto &q = dynamic_cast<Cg_OnRoadListQuery &>(d);
            fill(q);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_zthwyeb")), DispatchOutcome::Done);
        // The lookup uses the window's kind, not the dispatched function name. It may give null,
        // so callers assert the pointer before using it.
        list_ = registry_.existing<Cg_OnRoadList>(QStringLiteral("Cg_OnRoadList"));
        if (list_) {
            EXPECT_TRUE(waitUntilRun(*list_));
        }
        return list_;
    }
    static QStringList items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    static QStringList rowTexts(const Cg_OnRoadList &w, int row)
    {
        QStringList out;
        // Columns 1 to 16 match the sixteen expected texts of a row; column 0 is left out.
        for (int c = 1; c <= 16; ++c)
            out << w.CxbbGrid->TextMatrix(row, c);
        return out;
    }

    std::unique_ptr<ScriptedResponder> ui;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QPointer<Cg_OnRoadList> list_;
};

} // namespace

TEST_F(DbGoodsInTransitWindow, TheDialogOffersTheClosedPeriodsAndTheListShowsTheRangeAskedFor)
{
    // With periods 1 and 2 closed the start list has two entries, so index 1 below picks 2024.02,
    // which the first label must then show.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE Period IN (1, 2)"));
    Cg_OnRoadList *w = open([](Cg_OnRoadListQuery &q) {
        EXPECT_EQ(items(q.Cmb_Kjqj1), (QStringList{QStringLiteral("2024.01"), QStringLiteral("2024.02")}));
        EXPECT_EQ(q.Cmb_Kjqj2->count(), 12);
        EXPECT_EQ(q.Cmb_Kjqj2->currentText(), QStringLiteral("2024.03"));
        q.Cmb_Kjqj1->setCurrentIndex(1);
    });
    ASSERT_TRUE(w);
    const int first = w->CxbbGrid->FixedRows();
    ASSERT_EQ(w->CxbbGrid->Rows(), first + 2);
    // The amounts agree along the row: 10 and 5 make 15, 100 and 50 make 150.
    EXPECT_EQ(rowTexts(*w, first),
              (QStringList{QStringLiteral("华强"), QStringLiteral("M1"), QStringLiteral("LM358"), QStringLiteral("SOP8"),
                           QStringLiteral("只"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("5"),
                           QStringLiteral("50"), QStringLiteral("15"), QStringLiteral("150"), QStringLiteral("3"),
                           QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("-1"), QStringLiteral("-5")}));
    EXPECT_EQ(w->Lbl_Xslabel.value(0)->text(), QStringLiteral("2024.02"));
    EXPECT_EQ(w->Lbl_Xslabel.value(1)->text(), QStringLiteral("2024.03"));
}

TEST_F(DbGoodsInTransitWindow, APeriodRangeTheWrongWayRoundIsRefusedAtOk)
{
    Cg_OnRoadListQuery q;
    q.show();
    // No closed period from the login year on: one entry, its first period.
    EXPECT_EQ(items(q.Cmb_Kjqj1), QStringList{QStringLiteral("2024.01")});
    q.Cmb_Kjqj2->setCurrentIndex(0);
    EXPECT_TRUE(q.CheckQueryRanges());
    // The first dialog was filled before this update, so a second one is built to offer the five
    // closed periods. Its index 4 is 2024.05, set against the earlier end at index 2.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE Period <= 5"));
    Cg_OnRoadListQuery later;
    later.show();
    later.Cmb_Kjqj1->setCurrentIndex(4);
    later.Cmb_Kjqj2->setCurrentIndex(2);
    // The reply has to be ready before the check, which shows its message while it runs.
    ui->answer(ResultOk);
    EXPECT_FALSE(later.CheckQueryRanges());
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("会计期(起)不能大于会计期(止)!")});
}

// The balance shows the invoices of the moment its run began, whatever
// another workstation audits meanwhile, until the next query; its rows are
// read a row a slice.
TEST_F(DbGoodsInTransitWindow, TheListShowsOneResult)
{
    Cg_OnRoadList *w = open([](Cg_OnRoadListQuery &) {});
    ASSERT_TRUE(w);
    w->setSliceRows(1);
    int saved = 0;
    // An audited, unsettled invoice of 赛格 in period 3: M2 2 at 20.
    const auto save = [&] {
        // Each call takes a new id, from 11 on, so save can run more than once without a key
        // clash.
        const long long id = 10 + ++saved;
        invoice(id, QStringLiteral("S2"), 3, QStringLiteral("李四"), 0, false);
        line(id, QStringLiteral("M2"), QStringLiteral("2"), QStringLiteral("20"));
    };
    const QStringList rows = test::expectOneResult(test::driveOf(*w), save, "在途货物余额表");
    // More than one data row is needed, or a slice of one row would already read the whole result.
    EXPECT_GT(rows.size(), w->CxbbGrid->FixedRows() + 1);
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// The whole balance from the first period to March, as it shows.
TEST_F(DbGoodsInTransitWindow, GoldenRows)
{
    // The dialog stays at its defaults: with no period closed the start is 2024.01, and the end is
    // the login period 2024.03.
    Cg_OnRoadList *w = open([](Cg_OnRoadListQuery &) {});
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
    test::expectGoldenRows(*w->CxbbGrid, QStringLiteral("purchasing/closing/golden/Cg_OnRoadList.txt"));
}
