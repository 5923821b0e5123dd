/*
 * Runs window actions, document actions, window set-ups and Qt event delivery so that an exception
 * ends in a rollback, a log entry and one message. Each entry point records the connection and its
 * transaction depth before calling the code it protects. On failure the rollback comes first, so
 * that no transaction opened by the action stays open while the operator reads the message. The
 * message functions ask databaseStateMessage first where a database cause should outrank the
 * caller's own text.
 */
#include "widgets/ActionGuard.h"

#include "core/AccountOptions.h"
#include "core/CodeTableText.h"
#include "core/FieldChecks.h"
#include "core/DocumentFailure.h"
#include "core/FailureLog.h"
#include "core/SetUpRows.h"
#include "core/MessageSeam.h"
#include "widgets/MessageBoxes.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ReaderPool.h"

namespace ly {

namespace {

// The account-set connection as an action finds it, and how deep its
// transaction is then: only what the action opens is rolled back.
struct OpenLevels {
    Connection *conn = nullptr;
    int depth = 0;

    static OpenLevels now()
    {
        // Without a session `conn` stays null, and rollBack() then does nothing.
        OpenLevels l;
        if (Session::hasCurrent()) {
            l.conn = &Session::current().DataConnect();
            l.depth = l.conn->transDepth();
        }
        return l;
    }

    // Goes back to the recorded depth, not to zero: with depth 1 at the start and 3 at the
    // failure, two rollbacks run and the outer level stays open for its owner. The limit of 64
    // ends the loop if the depth should not fall.
    void rollBack() const
    {
        // A re-login inside the action may have swapped the connections.
        if (!conn || !Session::hasCurrent() || &Session::current().DataConnect() != conn)
            return;
        // Each rollback takes one level off, even when its statement fails.
        for (int guard = 0; conn->transDepth() > depth && guard < 64; ++guard) {
            try {
                conn->rollbackTrans();
            } catch (...) {
            }
        }
    }
};

// `e` is null for something thrown that is not a std::exception. `document` selects both the log
// label and the set of messages.
void failed(const OpenLevels &levels, const std::exception *e, const QString &failureMessage, bool document = false)
{
    levels.rollBack();
    logFailure(document ? QStringLiteral("document action") : QStringLiteral("window action"), e);
    try {
        ShowMsg(document ? documentFailureMessage(e, failureMessage) : actionFailureMessage(e, failureMessage), MsgOk,
                IconStop);
    } catch (...) {
        // Nothing more can be told; the program goes on.
    }
}

} // namespace

// Accepts null: dynamic_cast of a null pointer gives null, so both tests fail and no state is
// reported.
std::optional<QString> databaseStateMessage(const std::exception *e)
{
    // The workstation's own sessions, as a connection limit is the server's.
    if (const auto *busy = dynamic_cast<const ReadersBusy *>(e))
        return busy->message();
    if (const auto *db = dynamic_cast<const DbError *>(e)) {
        switch (db->kind()) {
        case DbError::ConnectionLost:
            return connectionFailureMessage(*db);
        case DbError::Busy:
            return QStringLiteral("其他用户正在使用这些数据，请稍后再试!");
        case DbError::Conflict:
            return QStringLiteral("数据已被其他用户修改或删除，请重新读取后再做!");
        default:
            break;
        }
    }
    return std::nullopt;
}

QString actionFailureMessage(const std::exception *e, const QString &failureMessage)
{
    // A database state wins over the caller's text: a deadlock during an action with its own
    // failure message is still told as busy data.
    if (const auto state = databaseStateMessage(e))
        return *state;
    // A layout an action lays a grid out from anew (a report's grouping) is
    // set-up all the same.
    if (dynamic_cast<const SetUpRowMissing *>(e))
        return kWindowSetUpIncomplete;
    return failureMessage.isEmpty() ? kActionFailedMessage : failureMessage;
}

QString recordSaveFailureMessage(const DbError &e)
{
    // Conflict is not passed on to actionFailureMessage, so a record window tells it with the
    // general save failure and not with the request to read again.
    switch (e.kind()) {
    case DbError::ConnectionLost:
    case DbError::Busy: return actionFailureMessage(&e);
    case DbError::OutOfRange: return outOfRangeMessage();
    default: return CodeTableText::SaveFailed;
    }
}

QString caughtFailureMessage(const QString &where, const std::exception &e, const QString &failureMessage)
{
    logFailure(where, e);
    return actionFailureMessage(&e, failureMessage);
}

bool runGuarded(const std::function<void()> &action, const QString &failureMessage)
{
    // Taken before the action, so guards can be nested: an inner failure undoes the inner levels
    // only. The outer action then simply goes on, and learns of the failure from the false
    // returned here alone.
    const OpenLevels levels = OpenLevels::now();
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        failed(levels, &e, failureMessage);
    } catch (...) {
        failed(levels, nullptr, failureMessage);
    }
    return false;
}

bool runGuardedDocumentAction(const std::function<void()> &action, const QString &failureMessage)
{
    const OpenLevels levels = OpenLevels::now();
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        failed(levels, &e, failureMessage, true);
    } catch (...) {
        failed(levels, nullptr, failureMessage, true);
    }
    return false;
}

QString windowSetUpFailureMessage(const std::exception *e)
{
    // This case gives two lines, the database's state and below it the request to reopen the
    // window; the cases after it give one text each.
    if (const auto state = databaseStateMessage(e))
        return *state + u'\n' + kWindowSetUpUnread;
    // A row that is not on file is not read by opening the window again.
    if (dynamic_cast<const SetUpRowMissing *>(e))
        return kWindowSetUpIncomplete;
    if (const auto *option = dynamic_cast<const AccountSetDataMissing *>(e))
        return option->message();
    return kWindowSetUpUnread;
}

bool runWindowSetUp(const QString &windowName, const std::function<void()> &setUp)
{
    const OpenLevels levels = OpenLevels::now();
    // Shared by both handlers below. An exception from showing the message is swallowed, so the
    // caller still gets its false.
    const auto unread = [&](const std::exception *e) {
        levels.rollBack();
        logFailure(QStringLiteral("window set-up of ") + windowName, e);
        try {
            ShowMsg(windowSetUpFailureMessage(e), MsgOk, IconStop);
        } catch (...) {
        }
        return false;
    };
    try {
        setUp();
        return true;
    } catch (const std::exception &e) {
        return unread(&e);
    } catch (...) {
        return unread(nullptr);
    }
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    useMessageBoxes();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Recorded for each event, since events can be delivered while an action has a transaction
    // open: a handler that throws loses only the levels it opened itself. The event then counts as
    // not handled.
    const OpenLevels levels = OpenLevels::now();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        failed(levels, &e, {});
    } catch (...) {
        failed(levels, nullptr, {});
    }
    return false;
}

} // namespace ly
