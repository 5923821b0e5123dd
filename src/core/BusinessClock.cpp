#include "core/BusinessClock.h"

#include "core/Session.h"

namespace ly {

std::function<QDate()> &BusinessClock::source()
{
    static std::function<QDate()> fn;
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
        return fn();
    return QDate::currentDate();
}

BusinessClock::Override::Override(QDate today) : previous_(source())
{
    source() = [today] { return today; };
}

BusinessClock::Override::~Override() { source() = previous_; }

} // namespace ly
