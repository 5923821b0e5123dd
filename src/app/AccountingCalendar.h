#pragma once
#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The accounting calendar going on past the years an account set was made
// with. The program only reads gy_kjrlb; lanyue-admin makes its years.

// One period of the calendar.
struct AccountingPeriod {
    int year = 0;
    int period = 0;
    QDate first;
    QDate last;
    bool operator==(const AccountingPeriod &) const = default;
};

// The year after `lastYear` (the calendar's last year, its periods in order),
// as that year's periods shifted a year: the same period numbers, the first
// beginning the day after the last one ends, each of the others the day after
// the one before it. Where every period ends on one day of its month (the
// month's last day, or the 25th, clipped to a short month), the new ends keep
// that day, so a February ending on the 28th of a common year ends on the 29th
// of a leap year when the others end on their months' last days, and stays on
// the 28th when they end on the 28th; otherwise an end on its month's last
// day ends on that month's last day a year on (so a year of months that
// closes on the 25th of December still gives a leap year's February its
// 29th), and any other end is the same date a year on. Empty for an empty year;
// std::nullopt when the shifted periods would not follow one another.
std::optional<QVector<AccountingPeriod>> followingYear(const QVector<AccountingPeriod> &lastYear);

// The calendar months of `year`.
QVector<AccountingPeriod> calendarMonths(int year);

// A year the admin added, and what it says of it.
struct AddedYear {
    int year = 0;
    int periods = 0;
    QDate first;
    QDate last;
    QString text(const QString &database) const;
};

// Adds the year after the calendar's last one (an empty calendar gets the
// calendar months of `today`'s year, its first period the set's opening
// period), in a transaction of its own that waits for a close of the last
// year's periods under way. Throws std::runtime_error in the admin's words
// when the last year's periods cannot be followed.
AddedYear addNextAccountingYear(Connection &conn, const QDate &today);

// The years an upgrade adds: while the calendar ends within the year after
// `today` (or is empty), the next one, kMostYearsAtOnce at most.
inline constexpr int kMostYearsAtOnce = 100;
QVector<AddedYear> keepCalendarAhead(Connection &conn, const QDate &today);
// What an upgrade says when the calendar still ends before `today` (a set
// that lay unused longer than one run adds): how far it reaches, and that
// another upgrade adds more; empty when it reaches today.
QString calendarShortNote(Connection &conn, const QString &database, const QDate &today);

} // namespace ly
