/*
 * Answers the date and time questions through one replaceable clock function, shared by the whole
 * process; while it is empty, the system clock answers.
 */
#include "core/BusinessClock.h"

#include "core/Session.h"

namespace ly {

std::function<QDateTime()> &BusinessClock::source()
{
    static std::function<QDateTime()> fn;
    return fn;
}

QDate BusinessClock::businessToday()
{
    if (Session::hasCurrent()) {
        const QDate business = Session::current().ctx.Dat_BusinessDate;
        if (business.isValid())
            return business;
    }
    return workstationToday();
}

QDate BusinessClock::workstationToday()
{
    if (const auto &fn = source())
        return fn().date();
    return QDate::currentDate();
}

QDateTime BusinessClock::workstationNow()
{
    if (const auto &fn = source())
        return fn();
    return QDateTime::currentDateTime();
}

BusinessClock::Override::Override(QDate today) : Override(QDateTime(today, QTime(0, 0)))
{
}

// The function in force is saved before the body replaces it, so nested overrides must end in
// reverse order of their making.
BusinessClock::Override::Override(QDateTime now) : previous_(source())
{
    source() = [now] { return now; };
}

BusinessClock::Override::~Override() { source() = previous_; }

} // namespace ly
