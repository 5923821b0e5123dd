#pragma once
#include <QDate>

#include <functional>

namespace ly {

// Today as the business sees it: the business date of the login when it has
// one, else the workstation's calendar date. Every window that counts days
// from "today" asks here, so a test fixes the day in one place.
class BusinessClock {
public:
    static QDate businessToday();

    // Replaces the clock while it lives (tests); nested overrides restore
    // the one before.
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
