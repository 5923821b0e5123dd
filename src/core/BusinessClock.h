#pragma once
#include <QDate>

#include <functional>

namespace ly {

// The program's two "today"s, asked here so that a test fixes the day in
// one place.
//
// The business date is the day the login works on: the operator may choose
// one other than the calendar's (booking a late week, say), and documents
// and their defaults follow it. The workstation's date is this machine's
// calendar day at the moment of asking: the windows that count days from
// "now" (the platforms' day windows, their reminders, a new customer event)
// follow it, so that a login's business date changes nothing there.
class BusinessClock {
public:
    // The business date of the login when it has one, else the workstation's date.
    static QDate businessToday();
    // The workstation's calendar date, read anew on every call.
    static QDate workstationToday();

    // Replaces the workstation's clock while it lives (tests); nested
    // overrides restore the one before. The login's business date, when it
    // has one, is the session's and stays as the session sets it.
    class Override {
    public:
        explicit Override(QDate today);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        std::function<QDate()> previous_;
    };

private:
    static std::function<QDate()> &source();
};

} // namespace ly
