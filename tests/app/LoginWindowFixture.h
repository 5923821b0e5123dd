/*
 * Gives the login window tests a seeded account set, a temporary program directory and a session,
 * and drives the window as a user would. start() writes the master and the client file before it
 * creates the window and runs its timer handler; login() then fills the boxes and presses OK. The
 * outcome shows in session_, in the stored rows, in the client file and in the two callback
 * counters.
 */
#pragma once
#include "app/ClientFile.h"
#include "app/LoginWindow.h"
#include "core/Session.h"
#include "support/DbTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// The account set as the window shows it: code, dash and the name without the blanks that
// makeMasterWith() puts around it.
inline const QString kAlpha = QStringLiteral("001-Alpha");

void seedAccountSet(ly::Connection &c, const QString &currency = QStringLiteral("RMB"));

QStringList itemsOf(const QComboBox *box);

class DbLoginWindow : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp, so the failure has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.filePath(QStringLiteral("bin"));
        QDir().mkpath(programDir_);
        seedAccountSet(owner());
        scope_ = std::make_unique<ly::SessionScope>(session_);
    }

    void TearDown() override
    {
        // The window goes before the session's connections are closed, and the scope is released
        // before the base tears down.
        window_.reset();
        // The databases are dropped next; nothing may still hold them.
        session_.env.BaseInfoConnect().close();
        session_.env.DataConnect().close();
        session_.env.PendingConnect().close();
        scope_.reset();
        DbTest::TearDown();
    }

    ly::ClientFile clientFile() const { return ly::ClientFile(programDir_, dir_.filePath(QStringLiteral("config"))); }

    void writeClientFile(const QString &text)
    {
        QFile f(QDir(programDir_).filePath(ly::ClientFile::fileName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // A file that cannot be opened reads as empty text, the same as an empty file.
    QString clientFileText() const
    {
        QFile f(QDir(programDir_).filePath(ly::ClientFile::fileName()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A master listing the test's account set as "001-Alpha" (plus `more`).
    void makeMasterWith(QVector<ly::AccountSetInfo> more = {})
    {
        more.prepend(ly::AccountSetInfo{QStringLiteral("001"), QStringLiteral(" Alpha "), params().database, true});
        makeMaster(more);
    }

    QString server() const { return settings().defaultServer; }
    static QString unreachableServer()
    {
        return isPostgres() ? QStringLiteral("127.0.0.1:1") : QStringLiteral("/nonexistent/lanyue-data");
    }

    // Replaces any earlier window, so references to that one dangle; the two counters run on from
    // window to window.
    ly::XT_login &makeWindow(const ly::InstallSettings &s = settings())
    {
        window_ = std::make_unique<ly::XT_login>(s, clientFile());
        window_->onUnload = [this] { ++unloads_; };
        window_->onLoginAccepted = [this] { ++accepted_; };
        return *window_;
    }

    // The window as the timer leaves it, on a reachable server with the
    // client file naming the account set.
    ly::XT_login &start()
    {
        makeMasterWith();
        // Only the code 001 agrees with the master; the name written here differs from the one
        // listed there.
        writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Old name\n"));
        ly::XT_login &w = makeWindow();
        w.show();
        w.Timer1_Timer();
        return w;
    }

    // Fills the login tab and presses OK.
    void login(ly::XT_login &w, const QString &op, const QString &pw, const QString &date = {})
    {
        w.CzyCombo->setEditText(op);
        w.MmText->setText(pw);
        // Without a date the fifth of March is used, which falls in period 3, the first open one
        // of this year. A text that is no date is still typed in, and the year box then stays as
        // it was.
        const QDate d = date.isEmpty() ? QDate(QDate::currentDate().year(), 3, 5) : QDate::fromString(date, Qt::ISODate);
        w.CzrqText->setText(date.isEmpty() ? d.toString(Qt::ISODate) : date);
        if (d.isValid())
            w.KjyearCombo->setCurrentText(QString::number(d.year()));
        w.QdCommand_Click();
    }

    // An unknown code gives an empty string, just as an operator without a password does.
    QString storedPassword(const QString &code)
    {
        return owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {code}).toString();
    }

    static void expectOnlyTab(const ly::XT_login &w, int tab)
    {
        EXPECT_EQ(w.StTab->currentIndex(), tab);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.StTab->isTabEnabled(i), i == tab) << "tab " << i;
            EXPECT_EQ(w.Frame1[i]->isEnabled(), i == tab) << "frame " << i;
        }
    }

    QTemporaryDir dir_;
    QString programDir_;
    // Declared before scope_ and window_, so it is destroyed after them.
    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
    std::unique_ptr<ly::XT_login> window_;
    int unloads_ = 0;
    int accepted_ = 0;
};
