#include "app/LoginWindowFixture.h"

#include "core/Password.h"
#include "widgets/Calendar.h"
#include "support/PasswordFixtures.h"
#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// ---- login -------------------------------------------------------------------------

TEST_F(DbLoginWindow, LoginChecksInTheirOrder)
{
    ScriptedResponder ui;
    // An operator whose name is another operator's code.
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("000")},
                                                   {QStringLiteral("czymc"), QStringLiteral("002")},
                                                   {QStringLiteral("czmm"), fixtureHash(QStringLiteral("w0"))}});
    XT_login &w = start();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString year = QString::number(QDate::currentDate().year());
    QWidget *const unchanged = nullptr;

    struct Case {
        QString op, pw, date;
        QString message; // empty: nothing happens
        QWidget *focus;
        QString opAfter;
    };
    const QVector<Case> cases{
        {QStringLiteral("  "), QStringLiteral("abc"), year + QStringLiteral("-03-05"), {}, unchanged, QStringLiteral("  ")},
        {QStringLiteral("nobody"), QStringLiteral("abc"), year + QStringLiteral("-03-05"), QStringLiteral("无此用户名!"),
         unchanged, QStringLiteral("nobody")},
        // A code pasted with a NUL character in it names nobody either.
        {QStringLiteral("00") + QChar(u'\0') + QStringLiteral("1"), QStringLiteral("abc"), year + QStringLiteral("-03-05"),
         QStringLiteral("无此用户名!"), unchanged, QStringLiteral("00") + QChar(u'\0') + QStringLiteral("1")},
        // The name alone (or the code) is completed to the entry before the checks.
        {QStringLiteral("张三"), QStringLiteral("abc"), year + QStringLiteral("-13-05"),
         QStringLiteral("非法公历日期!(格式:") + today + u')', w.CzrqText, QStringLiteral("001-张三")},
        {QStringLiteral("001"), QStringLiteral("abc"), QString::number(QDate::currentDate().year() + 1) + QStringLiteral("-03-05"),
         QStringLiteral("所选操作日期与会计年度不一致!"), w.CzrqText, QStringLiteral("001-张三")},
        // Two operators of one name: the lowest code.
        {QStringLiteral("王五"), QStringLiteral("w4"), year + QStringLiteral("-3-5"), QStringLiteral("操作员密码录入错误!"),
         w.MmText, QStringLiteral("003-王五")},
        // A code wins over the same text as another operator's name.
        {QStringLiteral("002"), QStringLiteral("w0"), year + QStringLiteral("-3-5"), QStringLiteral("操作员密码录入错误!"),
         w.MmText, QStringLiteral("002-李四")},
        // The password counts as typed, blanks included.
        {QStringLiteral("001-张三"), QStringLiteral("abc "), year + QStringLiteral("-03-05"),
         QStringLiteral("操作员密码录入错误!"), w.MmText, QStringLiteral("001-张三")},
        {QStringLiteral("赵六"), QStringLiteral("x"), year + QStringLiteral("-03-05"), QStringLiteral("操作员密码录入错误!"),
         w.MmText, QStringLiteral("005-赵六")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op.toStdString() + " " + c.message.toStdString());
        const int before = int(ui.messages().size());
        w.KjyearCombo->setCurrentText(year);
        w.CzyCombo->setEditText(c.op);
        w.MmText->setText(c.pw);
        w.CzrqText->setText(c.date);
        w.ZtCombo->setFocus();
        if (!c.message.isEmpty())
            ui.answer(ResultOk);
        w.QdCommand_Click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(ui.messages().size(), before);
        } else {
            ASSERT_EQ(ui.messages().size(), before + 1);
            EXPECT_EQ(ui.messages().last().text, c.message);
            EXPECT_EQ(ui.messages().last().icon, IconStop);
        }
        EXPECT_EQ(w.focusWidget(), c.focus ? c.focus : w.ZtCombo);
        EXPECT_EQ(w.CzyCombo->currentText(), c.opAfter);
        EXPECT_FALSE(w.QdCheck->isChecked());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(session_.ctx.Str_OperatorCode.isEmpty());
    }
    // A readable date is written back in full.
    EXPECT_EQ(w.CzrqText->text(), year + QStringLiteral("-03-05"));
    EXPECT_EQ(accepted_, 0);
    EXPECT_TRUE(clientFileText().contains(QStringLiteral("Old name")));

    // No account set chosen.
    w.ZtCombo->setCurrentIndex(-1);
    ui.answer(ResultOk);
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("公司帐套不能为空,请先建帐套!"));
    EXPECT_EQ(w.focusWidget(), w.ZtCombo);
}

TEST_F(DbLoginWindow, AcceptedLoginSwapsTheSetInAndRewritesTheClientFile)
{
    ScriptedResponder ui;
    XT_login &w = start();
    login(w, QStringLiteral("张三"), QStringLiteral("abc"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();

    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
    EXPECT_EQ(w.acceptedOperatorName(), QStringLiteral("张三"));
    EXPECT_TRUE(w.QdCheck->isChecked());
    EXPECT_TRUE(w.CtdrCheck->isChecked());
    EXPECT_FALSE(w.GgszCommand->isEnabled());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(accepted_, 1);
    // What the main window reads from the boxes.
    EXPECT_EQ(w.ZtCombo->currentText(), kAlpha);
    EXPECT_EQ(w.CzyCombo->currentText(), QStringLiteral("001-张三"));
    EXPECT_EQ(w.CzrqText->text(), QDate(QDate::currentDate().year(), 3, 5).toString(Qt::ISODate));
    // The set and its parameters are the ones in use now.
    ASSERT_TRUE(session_.DataConnect().isOpen());
    EXPECT_EQ(session_.DataConnect().params().database, params().database);
    EXPECT_FALSE(session_.env.PendingConnect().isOpen());
    EXPECT_EQ(session_.params.Str_StdCurrencyCode, QStringLiteral("RMB"));
    EXPECT_EQ(session_.params.Int_AmountDecimals, 2);
    EXPECT_EQ(clientFileText(), QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));

    // After a login, Cancel only hides the window.
    w.QxCommand_Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(unloads_, 0);
}

TEST_F(DbLoginWindow, EnterWalksTheFieldsThenPressesOk)
{
    ScriptedResponder ui;
    XT_login &w = start();
    w.activateWindow();
    w.KjyearCombo->setCurrentText(QString::number(QDate::currentDate().year()));
    w.CzrqText->setText(QDate(QDate::currentDate().year(), 3, 5).toString(Qt::ISODate));
    w.CzyCombo->setEditText(QStringLiteral("002"));
    w.CzyCombo->setFocus();
    QTest::keyClick(w.CzyCombo, Qt::Key_Return);
    ASSERT_EQ(w.focusWidget(), w.MmText);
    QTest::keyClicks(w.MmText, QStringLiteral("p'w2"));
    EXPECT_EQ(w.MmText->text(), QStringLiteral("pw2")); // the apostrophe never arrives
    QTest::keyClick(w.MmText, Qt::Key_Return);
    ASSERT_EQ(w.focusWidget(), w.QdCommand);
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QString());
    QTest::keyClick(w.QdCommand, Qt::Key_Return);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
}

TEST_F(DbLoginWindow, BothPasswordFormsLogIn)
{
    const QString y = QString::number(QDate::currentDate().year());
    struct Case {
        QString op, pw, code;
    };
    for (const Case &c : {Case{QStringLiteral("002"), QStringLiteral("pw2"), QStringLiteral("002")},
                          Case{QStringLiteral("001-张三"), QStringLiteral("abc"), QStringLiteral("001")},
                          Case{QStringLiteral("赵六"), QString(), QStringLiteral("005")}}) {
        SCOPED_TRACE(c.code.toStdString());
        ScriptedResponder ui;
        window_.reset();
        XT_login &w = start();
        login(w, c.op, c.pw);
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
        EXPECT_EQ(session_.ctx.Str_OperatorCode, c.code);
    }
}

// Several texts match one value of the old form ("abc", "cba" and "bbb" all
// give "200201202"), and it is cheap to guess. The first login it lets in
// stores the text typed as a hash, with nothing to tell: from then on that
// text alone logs in.
TEST_F(DbLoginWindow, AnOldFormPasswordLogsInOnceAndIsThenStoredAsAHash)
{
    ScriptedResponder ui;
    XT_login &w = start();
    const QString oldForm = storedPassword(QStringLiteral("001"));
    ASSERT_EQ(EncodePassword(QStringLiteral("cba")), oldForm);
    ASSERT_EQ(EncodePassword(QStringLiteral("bbb")), oldForm);

    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
    const QString hash = storedPassword(QStringLiteral("001"));
    EXPECT_FALSE(IsLegacyPassword(hash));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), hash));

    for (const QString &pw : {QStringLiteral("cba"), QStringLiteral("bbb")}) {
        SCOPED_TRACE(pw.toStdString());
        w.showForRelogin();
        ui.answer(ResultOk);
        login(w, QStringLiteral("001"), pw);
        EXPECT_EQ(ui.texts().last(), QStringLiteral("操作员密码录入错误!"));
    }
    const qsizetype told = ui.texts().size();
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(ui.texts().size(), told);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(storedPassword(QStringLiteral("001")), hash);
}

// The 操作日期 is read as every date the program takes: pasted with blanks,
// a tab or full-width spaces around it (longer than its 10 characters) it
// is the date pasted, a two-digit year or slashes are read as in every
// other date field, and the login goes on with that date written back; a
// text still longer than the box holds is refused as it is pasted, the box
// keeping its date, never cut into another one.
TEST_F(DbLoginWindow, TheDateIsReadAsEveryDateIsPastedOrTyped)
{
    ScriptedResponder ui;
    XT_login &w = start();
    const int year = QDate::currentDate().year();
    const QString date = QDate(year, 3, 15).toString(Qt::ISODate);
    const QString yy = QString::number(year % 100).rightJustified(2, u'0');
    const struct {
        QString text;
        bool pasted;
    } cases[] = {
        {u' ' + date + u' ', true},
        {u'\t' + date, true},
        {QChar(0x3000) + date + QChar(0x3000), true},
        {yy + QStringLiteral("-3-15"), false},
        {yy + QStringLiteral("/03/15"), false},
    };
    int accepted = accepted_;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w.show();
        w.CzrqText->clear();
        if (c.pasted) {
            QApplication::clipboard()->setText(c.text);
            w.CzrqText->paste();
        } else {
            QTest::keyClicks(w.CzrqText, c.text);
        }
        w.KjyearCombo->setCurrentText(QString::number(year));
        w.CzyCombo->setEditText(QStringLiteral("001"));
        w.MmText->setText(QStringLiteral("abc"));
        w.QdCommand_Click();
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
        EXPECT_EQ(accepted_, ++accepted);
        EXPECT_EQ(w.CzrqText->text(), date);
    }
    w.show();
    ui.answer(ResultOk);
    QApplication::clipboard()->setText(date + QStringLiteral(" 10:30"));
    w.CzrqText->selectAll();
    w.CzrqText->paste();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("录入数据超出允许范围!")});
    EXPECT_EQ(w.CzrqText->text(), date);
}

// A password pasted longer than a password may be is refused whole, the
// box keeping it as pasted; it is never cut to another password (here to
// the right one).
TEST_F(DbLoginWindow, APastedPasswordTooLongIsRefusedNotCut)
{
    ScriptedResponder ui;
    XT_login &w = start();
    w.show();
    w.CzyCombo->setEditText(QStringLiteral("001"));
    const QString pasted = QStringLiteral("abc") + QString(XT_login::kPasswordLength - 2, u'x');
    QApplication::clipboard()->setText(pasted);
    w.MmText->clear();
    w.MmText->paste();
    EXPECT_EQ(w.MmText->text(), pasted);
    const int accepted = accepted_;
    ui.answer(ResultOk);
    w.QdCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("录入数据超出允许范围!")});
    EXPECT_EQ(accepted_, accepted);
    EXPECT_EQ(w.MmText->text(), pasted);
}

TEST_F(DbLoginWindow, CalendarButtonFillsTheDate)
{
    ScriptedResponder ui;
    XT_login &w = start();
    w.CzrqText->setText(QStringLiteral("2006-03-07"));
    ui.onDialog([](QDialog &d) {
        auto &cal = static_cast<XT_calendar &>(d);
        cal.MonthView1->setSelectedDate(QDate(2006, 3, 15));
        QTest::mousePress(cal.QdCommand, Qt::LeftButton);
        return d.result();
    });
    w.Rlcommand->click();
    EXPECT_EQ(w.CzrqText->text(), QStringLiteral("2006-03-15"));
    // Cancelled: the date stays; F2 opens it as well.
    ui.onDialog([](QDialog &d) {
        QTest::mousePress(static_cast<XT_calendar &>(d).QxCommand, Qt::LeftButton);
        return d.result();
    });
    QTest::keyClick(w.CzrqText, Qt::Key_F2);
    EXPECT_EQ(w.CzrqText->text(), QStringLiteral("2006-03-15"));
    EXPECT_EQ(ui.dialogs().size(), 2);
    EXPECT_EQ(ui.pendingDialogs(), 0);
}

} // namespace
