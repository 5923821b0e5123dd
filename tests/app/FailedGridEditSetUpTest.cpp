#include "app/FailingStatement.h"
#include "app/InstalledDocumentWindows.h"
#include "app/SetUpFailures.h"

#include "templates/GridEditWindow.h"
#include "widgets/Grid.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Every installed grid-edit window.
const std::vector<const char *> kGridEditWindows{"Gy_CodeScheme",   "Gy_BillNumber",     "XS_B_PriceList",
                                                 "KF_FrmNowQuan",   "KF_FrmNowQuan_Out", "Xs_P_DeptPlan",
                                                 "Xs_P_CusPlan",    "Xs_P_PersonPlan",   "Xs_P_WarePlan"};

class DbFailedGridEditSetUp : public InstalledDocumentWindowsTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        InstalledDocumentWindowsTest::SetUp();
        ui_->answer(ResultOk, 1000);
    }
    void TearDown() override
    {
        failing_.stop();
        InstalledDocumentWindowsTest::TearDown();
    }

    QString kind() const { return QString::fromLatin1(GetParam()); }
    static Connection &station() { return Session::current().DataConnect(); }

    // The window, opened once and closed again: what it showed then is
    // what a failed opening must not leave standing.
    GridEditWindow &openedBefore()
    {
        registry_.release(kind());
        auto *w = dynamic_cast<GridEditWindow *>(registry_.instance(kind()));
        EXPECT_NE(w, nullptr);
        w->show();
        w->close();
        return *w;
    }

    // Statement `n` of the opening fails.
    void openWithStatementFailing(int n)
    {
        GridEditWindow &w = openedBefore();
        failing_.arm(station(), n);
        const qsizetype told = ui_->texts().size();
        w.show();
        ASSERT_TRUE(failing_.fired());
        EXPECT_EQ(ui_->texts().mid(told).join(u'|').toStdString(), setUpUnreadMessage(isPostgres()).toStdString());
        EXPECT_FALSE(w.setUpWhole());
        EXPECT_EQ(w.Lab_OperStatus->text().toStdString(), "1");
        EXPECT_EQ(w.WglrGrid->Rows(), w.WglrGrid->FixedRows()) << "no row of what was not read whole";
        EXPECT_EQ(enabledKeys(*w.Tlb_Action).join(u' ').toStdString(), "bz fh");
        EXPECT_EQ(enabledKeys(*w.GsToolbar).join(u' ').toStdString(), "");

        // What edits, deletes, prints or queries, and closing, which
        // writes a row still pending: nothing.
        const QStringList writes = writesOf(station(), [&] {
            for (const char *key : {"ymsz", "dy", "yl", "sh", "cx"})
                w.runAction(QString::fromLatin1(key));
            w.WglrGrid->setFocus();
            for (const int key : {int(Qt::Key_F2), int(Qt::Key_Insert), int(Qt::Key_Delete), int(Qt::Key_9)})
                QTest::keyClick(w.WglrGrid, Qt::Key(key));
            EXPECT_FALSE(w.editorOpen());
            w.close();
        });
        EXPECT_EQ(writes.join(u'\n').toStdString(), "");
        EXPECT_FALSE(w.isVisible());

        // The next opening reads it whole.
        const qsizetype reopened = ui_->texts().size();
        w.show();
        EXPECT_EQ(ui_->texts().mid(reopened).join(u'|').toStdString(), "");
        EXPECT_TRUE(w.setUpWhole());
        EXPECT_EQ(w.Lab_OperStatus->text().toStdString(), "2");
        EXPECT_TRUE(w.action(QStringLiteral("dy"))->isEnabled());
        w.close();
    }

    FailingStatement failing_{isPostgres(), [this] { return openSecond(); }};
};

} // namespace

// Every grid-edit window, each statement of its opening (page setup, grid
// layout, the rows and what they need) failed in turn, each case in a
// process of its own so that a crash is a failure: the operator is told in
// the program's words, the window shows no row and offers nothing to edit,
// print or query, nothing is written, and the next opening reads it whole.
TEST_P(DbFailedGridEditSetUp, EachStatementOfTheOpeningFailedInTurn)
{
    GridEditWindow &w = openedBefore();
    const QStringList statements = statementsOf(station(), [&] { w.show(); });
    w.close();
    ASSERT_GE(statements.size(), 2) << statements.join(u'\n').toStdString();
    for (int n = 1; n <= statements.size(); ++n)
        EXPECT_TRUE(inOwnProcess([&] { openWithStatementFailing(n); }))
            << "statement " << n << ": " << statements.at(n - 1).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DbFailedGridEditSetUp, ::testing::ValuesIn(kGridEditWindows),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

class DbEveryGridEditWindow : public InstalledDocumentWindowsTest {};

TEST_F(DbEveryGridEditWindow, IsInTheTableOfFailedOpenings)
{
    for (const QString &kind : registry_.registeredKinds()) {
        if (dynamic_cast<GridEditWindow *>(registry_.instance(kind))) {
            EXPECT_NE(std::find(kGridEditWindows.begin(), kGridEditWindows.end(), kind.toStdString()),
                      kGridEditWindows.end())
                << kind.toStdString();
        }
        registry_.release(kind);
    }
}
