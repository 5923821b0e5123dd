#include "DispatchTestSupport.h"

#include "app/ClientFile.h"
#include "app/Desktop.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "db/Connection.h"
#include "support/Waiting.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ly;

// From the login's OK to the desktop shown the program asks the server a
// fixed, small number of questions, however many functions and operators the
// account set holds.
class DbLoginBudget : public FrameDbTest {
protected:
    void SetUp() override
    {
        FrameDbTest::SetUp();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
        setCalendar(QDate::currentDate().year());
        setStandardCurrency();
        for (int i = 0; i < 50; ++i)
            addOperator(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("操作员%1").arg(i));
    }

    // Adds shown leaf functions under the sales group until the table holds `total` rows.
    void padFunctions(int total)
    {
        const int have = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM xt_xtgnb")).toInt();
        int id = conn().scalar(QStringLiteral("SELECT MAX(ID) FROM xt_xtgnb")).toInt();
        owner().beginTrans();
        for (int i = have; i < total; ++i) {
            ++id;
            owner().execute(QStringLiteral("INSERT INTO xt_xtgnb (gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID, gnms) "
                                           "VALUES (?, '14', ?, ?, 1, 1, ?, ?)"),
                            {QStringLiteral("14Z%1").arg(i), QStringLiteral("功能%1").arg(i), QStringLiteral("Test_Fn%1").arg(i), id,
                             QStringLiteral("功能%1").arg(i)});
        }
        owner().commitTrans();
    }

    // Statements from OK until the desktop shows the tree and the status bar is filled.
    unsigned long long loginStatements()
    {
        const auto scene = startProgram();
        XT_login &login = *scene->login;
        ProgramFrame &frame = *scene->frame;
        login.CzyCombo->setEditText(QStringLiteral("T01"));
        login.MmText->clear();
        login.CzrqText->setText(QDate::currentDate().toString(Qt::ISODate));
        login.KjyearCombo->setCurrentText(QString::number(QDate::currentDate().year()));

        const auto before = Connection::totalStatementCount();
        login.QdCommand_Click();
        XT_Main *main = frame.mainWindow();
        EXPECT_NE(main, nullptr);
        if (!main)
            return 0;
        EXPECT_TRUE(waitUntil([&] { return main->panel(QStringLiteral("zt"))->text() == QStringLiteral("Alpha"); }));
        const auto used = Connection::totalStatementCount() - before;
        EXPECT_EQ(main->desktop()->tvTreeView->topLevelItem(0)->childCount(), 4);
        login.hide();
        return used;
    }

    QTemporaryDir settingsDir_;
};

TEST_F(DbLoginBudget, AtMostTwentyStatementsWhateverTheNumberOfFunctions)
{
    padFunctions(300);
    grantAll(QStringLiteral("T01"));
    loginStatements(); // the first login also replaces the operator's old-form password
    const auto with300 = loginStatements();
    EXPECT_GT(with300, 0u);
    EXPECT_LE(with300, 20u);

    padFunctions(600);
    grantAll(QStringLiteral("T01"));
    EXPECT_EQ(loginStatements(), with300);
    EXPECT_TRUE(ui_->messages().isEmpty()) << ui_->texts().join(u'|').toStdString();
}
