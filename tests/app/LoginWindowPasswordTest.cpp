#include "app/LoginWindowFixture.h"

#include "core/Password.h"
#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// ---- password change ------------------------------------------------------------------

TEST_F(DbLoginWindow, PasswordChangeChecksAndStoresAHash)
{
    ScriptedResponder ui;
    XT_login &w = start();

    // Empty operator box: the tab does not open; an unknown one is refused.
    w.CzyCombo->setEditText(QStringLiteral(" "));
    w.XgmaCommand_Click();
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(w.StTab->currentIndex(), 0);
    w.CzyCombo->setEditText(QStringLiteral("nobody"));
    ui.answer(ResultOk);
    w.XgmaCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("无此用户名!")});
    EXPECT_EQ(w.StTab->currentIndex(), 0);

    // The password typed on the login tab becomes the old one.
    w.CzyCombo->setEditText(QStringLiteral("李四"));
    w.MmText->setText(QStringLiteral(" pw2 "));
    w.LrText[1]->setText(QStringLiteral("left over"));
    w.XgmaCommand_Click();
    EXPECT_EQ(w.CzyCombo->currentText(), QStringLiteral("002-李四"));
    expectOnlyTab(w, 2);
    EXPECT_EQ(w.LrText[0]->text(), QStringLiteral("pw2"));
    EXPECT_TRUE(w.LrText[1]->text().isEmpty());
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);

    struct Case {
        QString oldPw, newPw, confirm, message;
        int focus; // LrText index
    };
    const QVector<Case> refusals{
        {QStringLiteral("wrong"), QStringLiteral("n1"), QStringLiteral("n1"), QStringLiteral("输入旧密码错误!"), 0},
        {QStringLiteral("pw2"), QStringLiteral("   "), QStringLiteral(""), QStringLiteral("操作员密码不能为空!"), 1},
        {QStringLiteral("pw2"), QStringLiteral(" pw2  "), QStringLiteral("pw2"), QStringLiteral("密码没有发生改变!"), 1},
        {QStringLiteral("pw2"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("输入密码与确认密码不一致!"), 1},
    };
    const QString before = storedPassword(QStringLiteral("002"));
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.message.toStdString());
        w.LrText[0]->setText(c.oldPw);
        w.LrText[1]->setText(c.newPw);
        w.LrText[2]->setText(c.confirm);
        ui.answer(ResultOk);
        w.MmqdCommand_Click();
        EXPECT_EQ(ui.messages().last().text, c.message);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_EQ(w.focusWidget(), w.LrText[c.focus]);
        EXPECT_EQ(w.StTab->currentIndex(), 2);
    }
    EXPECT_EQ(storedPassword(QStringLiteral("002")), before);

    // Stored trimmed, as a hash, with today's date; the login tab takes it.
    w.LrText[0]->setText(QStringLiteral("pw2"));
    w.LrText[1]->setText(QStringLiteral(" abc "));
    w.LrText[2]->setText(QStringLiteral("abc"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.messages().last().text, QStringLiteral("用户密码修改完毕!"));
    EXPECT_EQ(ui.messages().last().icon, IconInformation);
    const QString stored = storedPassword(QStringLiteral("002"));
    EXPECT_FALSE(IsLegacyPassword(stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), stored));
    EXPECT_FALSE(VerifyPassword(QStringLiteral(" abc "), stored));
    EXPECT_EQ(RecordSet::variantDate(conn().scalar(QStringLiteral("SELECT xgrq FROM Gy_Czygl WHERE czybm = ?"),
                                                   {QStringLiteral("002")})),
              QDate::currentDate());
    EXPECT_EQ(w.MmText->text(), QStringLiteral("abc"));
    expectOnlyTab(w, 0);

    // OK logs in with it at once.
    w.KjyearCombo->setCurrentText(QString::number(QDate::currentDate().year()));
    w.CzrqText->setText(QDate(QDate::currentDate().year(), 3, 5).toString(Qt::ISODate));
    w.QdCommand_Click();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
    EXPECT_EQ(ui.messages().size(), 6);
}

// The boxes of the change judge a password's length without the blanks
// around it, as the change itself takes it: a new password as long as a
// password may be, pasted with a blank or a tab around it, is stored; one
// longer still is refused whole in the words for it, nothing changed.
TEST_F(DbLoginWindow, PasswordChangeJudgesTheLengthWithoutTheBlanksAround)
{
    ScriptedResponder ui;
    XT_login &w = start();
    w.CzyCombo->setEditText(QStringLiteral("李四"));
    w.MmText->setText(QStringLiteral("pw2"));
    w.XgmaCommand_Click();
    expectOnlyTab(w, 2);
    const QString longest(XT_login::kPasswordLength, u'p');
    const auto paste = [](QLineEdit *box, const QString &text) {
        box->clear();
        QApplication::clipboard()->setText(text);
        box->paste();
        EXPECT_EQ(box->text(), text);
    };

    const QString before = storedPassword(QStringLiteral("002"));
    paste(w.LrText[0], QStringLiteral(" pw2 "));
    paste(w.LrText[1], longest + u'q' + u' ');
    paste(w.LrText[2], longest + u'q');
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("录入数据超出允许范围!")});
    EXPECT_EQ(storedPassword(QStringLiteral("002")), before);

    paste(w.LrText[1], longest + u' ');
    paste(w.LrText[2], u'\t' + longest);
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("用户密码修改完毕!"));
    EXPECT_TRUE(VerifyPassword(longest, storedPassword(QStringLiteral("002"))));
}

TEST_F(DbLoginWindow, PasswordChangeOfAnEmptyOrDeletedOperator)
{
    ScriptedResponder ui;
    XT_login &w = start();
    // An operator without a password changes it with an empty old one.
    w.CzyCombo->setEditText(QStringLiteral("005"));
    w.MmText->clear();
    w.XgmaCommand_Click();
    w.LrText[1]->setText(QStringLiteral("new5"));
    w.LrText[2]->setText(QStringLiteral("new5"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("用户密码修改完毕!")});
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new5"), storedPassword(QStringLiteral("005"))));

    // Cancel goes back and leaves the boxes as they are.
    w.CzyCombo->setEditText(QStringLiteral("001"));
    w.XgmaCommand_Click();
    w.LrText[1]->setText(QStringLiteral("typed"));
    w.MmqxCommand_Click();
    expectOnlyTab(w, 0);
    EXPECT_EQ(w.LrText[1]->text(), QStringLiteral("typed"));

    // Deleted after the tab opened.
    w.XgmaCommand_Click();
    owner().execute(QStringLiteral("DELETE FROM Gy_Czygl WHERE czybm = ?"), {QStringLiteral("001")});
    w.LrText[0]->setText(QStringLiteral("abc"));
    w.LrText[1]->setText(QStringLiteral("n"));
    w.LrText[2]->setText(QStringLiteral("n"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("此操作员已删除!"));
    EXPECT_EQ(w.StTab->currentIndex(), 2);

    // The database gone meanwhile: told, nothing taken as stored.
    session_.env.PendingConnect().close();
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("用户密码修改失败,密码未改变!"));
    EXPECT_EQ(w.StTab->currentIndex(), 2);
    EXPECT_EQ(w.MmText->text(), QStringLiteral("new5")); // from the change before, untouched
}

// On the shared server a try that comes too soon after refused ones is
// refused without being checked, the right password included, and the window
// tells how long to wait: on the login tab and in the password change alike.
TEST_F(DbLoginWindow, ATryTooSoonAfterRefusalsIsToldHowLongToWait)
{
    if (!isPostgres())
        GTEST_SKIP() << "the server holds guessing back";
    ScriptedResponder ui;
    XT_login &w = start();
    // Twelve refusals of 002 from this place a moment ago: the next try in a minute.
    const QString here = conn().scalar(QStringLiteral("SELECT host(inet_client_addr())")).toString();
    owner().execute(QStringLiteral("INSERT INTO ly_login.password_try (operator, tried_at, client_addr, refused, "
                                   "refused_before, waited) SELECT '002', clock_timestamp(), CAST(? AS inet), true, n, "
                                   "interval '0' FROM generate_series(0, 11) n"),
                    {here.isEmpty() ? QVariant() : QVariant(here)});
    const QRegularExpression told(QStringLiteral("^密码错误次数过多,请(\\d+)秒后再试!$"));
    const auto expectTold = [&] {
        ASSERT_FALSE(ui.messages().isEmpty());
        const auto m = told.match(ui.messages().last().text);
        ASSERT_TRUE(m.hasMatch()) << ui.messages().last().text.toStdString();
        EXPECT_LE(m.captured(1).toInt(), 60);
        EXPECT_GE(m.captured(1).toInt(), 50);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
    };

    ui.answer(ResultOk);
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    expectTold();
    EXPECT_EQ(w.focusWidget(), w.MmText);
    EXPECT_EQ(accepted_, 0);
    EXPECT_TRUE(session_.ctx.Str_OperatorCode.isEmpty());

    const QString before = storedPassword(QStringLiteral("002"));
    w.XgmaCommand_Click();
    w.LrText[0]->setText(QStringLiteral("pw2"));
    w.LrText[1]->setText(QStringLiteral("n1"));
    w.LrText[2]->setText(QStringLiteral("n1"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    expectTold();
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);
    EXPECT_EQ(storedPassword(QStringLiteral("002")), before);
    // With the new password refused, the old one's check tells the same.
    w.LrText[2]->setText(QStringLiteral("n2"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    expectTold();
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);
    EXPECT_EQ(ui.messages().size(), 3);
}

} // namespace
