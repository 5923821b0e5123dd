#pragma once
#include "core/DocumentFailure.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"

#include <QAction>
#include <QStringList>
#include <QToolBar>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>

// What the window tests of a set-up that could not be read share.

// The statements `action` sends on `c`.
inline QStringList statementsOf(ly::Connection &c, const std::function<void()> &action)
{
    QStringList sent;
    c.setStatementTrace([&sent](const ly::TracedStatement &t) { sent << t.sql; });
    action();
    c.setStatementTrace({});
    return sent;
}

// Those of them that write.
inline QStringList writesOf(ly::Connection &c, const std::function<void()> &action)
{
    QStringList writes;
    for (const QString &sql : statementsOf(c, action)) {
        const QString verb = sql.trimmed().section(u' ', 0, 0).toUpper();
        if (verb != u"SELECT" && verb != u"WITH")
            writes << sql;
    }
    return writes;
}

// The keys of the enabled buttons of `bar`, in its order.
inline QStringList enabledKeys(const QToolBar &bar)
{
    QStringList keys;
    for (const QAction *a : bar.actions())
        if (!a->isSeparator() && a->isEnabled())
            keys << a->objectName();
    return keys;
}

// What the operator reads when a statement of the set-up failed as the
// tests make it fail: a session the server ended (PostgreSQL), a table the
// engine could not read (SQLite).
inline QString setUpUnreadMessage(bool postgres)
{
    return postgres ? ly::kConnectionFailedMessage + u'\n' + ly::kWindowSetUpUnread : ly::kWindowSetUpUnread;
}

// For the statement of a death test: runs `check` with its failures
// caught and written to stderr, runs `cleanUp` (the fixture's TearDown,
// which the process then skips), and ends the process: status 0 when
// nothing failed. A database test's case runs cheaper through
// DbTest::inOwnProcess, which builds no fixture again.
[[noreturn]] inline void runAndExit(const std::function<void()> &check, const std::function<void()> &cleanUp)
{
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        check();
    }
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult &r = failures.GetTestPartResult(i);
        std::cerr << (r.file_name() ? r.file_name() : "") << ':' << r.line_number() << ": " << r.message() << '\n';
    }
    cleanUp();
    std::cerr.flush();
    // exit, not _Exit: the process's test folder goes with it, as at the
    // end of any test process.
    std::exit(failures.size() == 0 ? 0 : 1);
}
