#pragma once
#include "core/BillOutcome.h"
#include "core/Session.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <stdexcept>

namespace ly {

class Connection;

// One period of the accounting calendar as a month-end window shows it, with
// the closed flag of the window's module (a NULL flag reads as open).
struct CalendarRow {
    int year = 0;
    int period = 0;
    QDate first{}, last{};
    bool closed = false;
    bool begins = false; // BeginFlag 1: the period the account set starts in
    // Periods compare as year × 100 + period.
    int key() const { return year * 100 + period; }
};

// The periods of `year`, ordered by year, period and dates, with the flag
// column `flagColumn` (only the module flags "cgjzbz" and "xsjzbz" are
// accepted: std::invalid_argument otherwise).
QVector<CalendarRow> readCloseCalendar(Connection &conn, int year, const QString &flagColumn);

// A close or undo the procedure refused, with the reason the operator reads
// below the window's failure message.
class MonthCloseRefused : public std::runtime_error {
public:
    explicit MonthCloseRefused(const QString &reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString &reason() const { return reason_; }

private:
    QString reason_;
};

// What one module's month-end does differently from another's: which row
// each action takes, the checks it makes before it calls its procedure, and
// the messages. The window template runs the rest; nothing here needs a
// window, so tests drive the rules directly.
class MonthCloseRules {
public:
    virtual ~MonthCloseRules() = default;

    virtual QString flagColumn() const = 0;
    virtual QString closeProcedure() const = 0;
    virtual QString undoProcedure() const = 0;
    // The close procedure's arguments for `row`; the undo always gets the
    // year and period of the row the window undoes, never one it re-derives.
    virtual QVariantList closeArguments(const CalendarRow &row, const LoginContext &ctx) const = 0;

    // The row selected when the window opens (-1 on an empty calendar).
    virtual int initialRow(const QVector<CalendarRow> &rows) const = 0;
    // The row a close acts on (-1: the click does nothing).
    virtual int closeRow(const QVector<CalendarRow> &rows, int selected) const = 0;
    // Whether the close asks "你确定要结帐吗？" before its checks (else after).
    virtual bool confirmBeforeChecks() const = 0;
    // The window's checks before the close: a refusal message, or empty.
    // They stand again inside the procedure, under the calendar's lock.
    virtual QString checkClose(Connection &conn, const CalendarRow &row) const = 0;
    // The same for the undo of `row` (the last closed row of the window).
    virtual QString checkUndo(Connection &conn, const CalendarRow &row, int loginYear) const = 0;
    // The row selected after `closed` was closed while `selected` was.
    virtual int rowAfterClose(const QVector<CalendarRow> &rows, int closed, int selected) const = 0;

    // The last closed row (-1: none).
    int undoRow(const QVector<CalendarRow> &rows) const;
    int rowAfterUndo(int undone) const { return undone > 0 ? undone - 1 : 0; }

    virtual QString closeDoneMessage() const { return QStringLiteral("月末结帐完成!"); }
    virtual QString closeFailedMessage() const = 0;
    QString undoDoneMessage() const { return QStringLiteral("恢复结帐完成!"); }
    QString undoFailedMessage() const { return QStringLiteral("恢复结帐失败，返回结帐状态!"); }
};

inline const QString kMonthCloseConfirm = QStringLiteral("你确定要结帐吗？");
inline const QString kNothingToUndo = QStringLiteral("没有要恢复结帐的会计期间!");
inline const QString kEarlierPeriodOpen = QStringLiteral("要结帐的会计期间的上一会计期间没有结帐，不能进行结帐!");
inline const QString kLaterPeriodClosed = QStringLiteral("要恢复的会计期间的下一会计期间已经结帐，不能恢复结帐!");
inline const QString kPeriodAlreadyClosed = QStringLiteral("该会计期间已经结帐!");
inline const QString kPeriodNotClosed = QStringLiteral("该会计期间尚未结帐!");
inline const QString kNoSuchPeriod = QStringLiteral("该会计期间不存在!");

// "系统期初月份为" + the starting period + "不能恢复结帐!" when the first
// starting row of the calendar lies in `row`'s year after it; else empty.
QString startingPeriodRefusal(Connection &conn, const CalendarRow &row);

// Runs the module's close (or undo) procedure for `row` in a transaction of
// its own: done with the done message after the commit; a refusal of the
// procedure with the failure message and its reason on a line below; a lock
// that waits too long or a deadlock with kDocumentBusyMessage; any other
// failure with the failure message. Nothing stays written on failure.
BillOutcome runMonthClose(Connection &conn, const MonthCloseRules &rules, const CalendarRow &row,
                          const LoginContext &ctx);
BillOutcome runMonthUndo(Connection &conn, const MonthCloseRules &rules, const CalendarRow &row);

// --- what the close procedures share ----------------------------------------
// Every close and undo of a module queues on the whole calendar: a close
// checks the periods before its own and an undo those after, so two of them
// on different periods must never pass each other. The rows are locked in
// key order; the document saves share-lock only their own period's row.
void lockCalendar(Connection &conn);
// The flag of (year, period), read after the lock; MonthCloseRefused with
// kNoSuchPeriod when the calendar has no such row.
bool periodFlag(Connection &conn, const QString &flagColumn, int year, int period);
// Whether a period before (year, period), from `fromKey` on (year × 100 +
// period), is open.
bool earlierPeriodOpen(Connection &conn, const QString &flagColumn, int year, int period, int fromKey = 0);
// The key of the account set's starting period (the first BeginFlag row);
// 0 when no row is marked.
int startingPeriodKey(Connection &conn);
bool laterPeriodClosed(Connection &conn, const QString &flagColumn, int year, int period);
// Moves the flag of (year, period) from `from` to `to` by one conditional
// update; MonthCloseRefused with `refusal` when no row changed.
void movePeriodFlag(Connection &conn, const QString &flagColumn, int year, int period, int from, int to,
                    const QString &refusal);
// The procedures' (year, period) arguments; MonthCloseRefused when missing.
std::pair<int, int> periodArguments(const QVariantList &args, const char *procedure);

} // namespace ly
