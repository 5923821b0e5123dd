#pragma once
#include <QDate>
#include <QDateTime>

#include <functional>

namespace ly {

// The program's two "today"s, and the workstation's "now", asked here so that
// a test fixes them in one place.
//
// The business date is the day the login works on: the operator may choose
// one other than the calendar's (booking a late week, say), and documents
// and their defaults follow it. The workstation's date is this machine's
// calendar day at the moment of asking: the windows that count days from
// "now" (the platforms' day windows, their reminders, a new customer event)
// follow it, so that a login's business date changes nothing there. The
// workstation's "now" adds the time of day, for what records when it was
// done on this machine (the platforms' cell stamps).
class BusinessClock {
public:
    // The business date of the login when it has one, else the workstation's date.
    static QDate businessToday();
    // The workstation's calendar date, read anew on every call.
    static QDate workstationToday();
    // The workstation's local date and time, read anew on every call.
    static QDateTime workstationNow();

    // Replaces the workstation's clock while it lives (tests); nested
    // overrides restore the one before. A date alone stands for its
    // midnight. The login's business date, when it has one, is the
    // session's and stays as the session sets it.
    class Override {
    public:
        explicit Override(QDate today);
        explicit Override(QDateTime now);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        std::function<QDateTime()> previous_;
    };

private:
    static std::function<QDateTime()> &source();
};

} // namespace ly
