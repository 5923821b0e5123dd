#include "app/AccountingCalendar.h"

#include "db/Connection.h"

#include <algorithm>
#include <stdexcept>

namespace ly {

namespace {

// The day of the month every end of the year keeps, where there is one: an
// end on its month's last day fits any day from its own to the 31st (a
// 30th of April fits "the 30th" and "the last day"), any other end its own
// day only. The lowest day all ends fit.
std::optional<int> commonEndDay(const QVector<AccountingPeriod> &year)
{
    int low = 1, high = 31;
    for (const AccountingPeriod &p : year) {
        const QDate &e = p.last;
        const bool monthEnd = e.day() == e.daysInMonth();
        low = std::max(low, e.day());
        high = std::min(high, monthEnd ? 31 : e.day());
    }
    if (low > high)
        return std::nullopt;
    return low;
}

QDate shiftedEnd(const QDate &end, std::optional<int> day)
{
    if (!day) {
        // A month's last day stays its month's last day (February's 28th
        // of a common year is its 29th in a leap year, and back); any other
        // end is the same date a year on.
        if (end.day() == end.daysInMonth()) {
            const QDate month(end.year() + 1, end.month(), 1);
            return QDate(month.year(), month.month(), month.daysInMonth());
        }
        return end.addYears(1);
    }
    const QDate month(end.year() + 1, end.month(), 1);
    return QDate(month.year(), month.month(), std::min(*day, month.daysInMonth()));
}

void refuse(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QVector<AccountingPeriod> lastYearOf(Connection &conn)
{
    QVector<AccountingPeriod> out;
    const RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period, qsrq, zzrq FROM gy_kjrlb WHERE KjYear = "
                                                   "(SELECT MAX(KjYear) FROM gy_kjrlb) ORDER BY Period"));
    for (RecordSet r = rs; !r.eof(); r.moveNext())
        out << AccountingPeriod{r.toInt(u"KjYear"), r.toInt(u"Period"), r.date(u"qsrq"), r.date(u"zzrq")};
    return out;
}

} // namespace

std::optional<QVector<AccountingPeriod>> followingYear(const QVector<AccountingPeriod> &lastYear)
{
    QVector<AccountingPeriod> out;
    if (lastYear.isEmpty())
        return out;
    const std::optional<int> day = commonEndDay(lastYear);
    QDate first = lastYear.constLast().last.addDays(1);
    for (const AccountingPeriod &p : lastYear) {
        const QDate last = shiftedEnd(p.last, day);
        if (!first.isValid() || !last.isValid() || last < first)
            return std::nullopt;
        out << AccountingPeriod{p.year + 1, p.period, first, last};
        first = last.addDays(1);
    }
    return out;
}

QVector<AccountingPeriod> calendarMonths(int year)
{
    QVector<AccountingPeriod> out;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        out << AccountingPeriod{year, month, first, first.addMonths(1).addDays(-1)};
    }
    return out;
}

QString AddedYear::text(const QString &database) const
{
    return QStringLiteral("数据库 %1：会计日历加上 %2 年的 %3 个期间（%4 至 %5）。")
        .arg(database)
        .arg(year)
        .arg(periods)
        .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
}

AddedYear addNextAccountingYear(Connection &conn, const QDate &today)
{
    Transaction t(conn);
    // A close of the last year's periods under way finishes first, and a
    // second run at the same moment waits and then follows the year this
    // one adds.
    conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE KjYear = (SELECT MAX(KjYear) FROM gy_kjrlb) "
                              "ORDER BY Period") +
               conn.dialect().forUpdate());
    const QVector<AccountingPeriod> last = lastYearOf(conn);
    QVector<AccountingPeriod> next;
    if (last.isEmpty()) {
        next = calendarMonths(today.year());
    } else if (const auto following = followingYear(last)) {
        next = *following;
    } else {
        refuse(QStringLiteral("会计日历 %1 年的期间首尾不相接，无法照样排出 %2 年，请先改正 %1 年的期间。")
                   .arg(last.constFirst().year)
                   .arg(last.constFirst().year + 1));
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        const AccountingPeriod &p = next.at(i);
        // A calendar begun here opens the account set at its first period.
        const int opening = last.isEmpty() && i == 0 ? 1 : 0;
        conn.execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq, BeginFlag) VALUES (?, ?, ?, ?, ?)"),
                     {p.year, p.period, p.first, p.last, opening});
    }
    t.commit();
    return AddedYear{next.constFirst().year, int(next.size()), next.constFirst().first, next.constLast().last};
}

QVector<AddedYear> keepCalendarAhead(Connection &conn, const QDate &today)
{
    QVector<AddedYear> added;
    const QDate ahead = today.addYears(1);
    // However long the set lay unused, the years up to a year from now;
    // never more than a century at one run.
    for (int i = 0; i < kMostYearsAtOnce; ++i) {
        const QDate lastDay = RecordSet::variantDate(conn.scalar(QStringLiteral("SELECT MAX(zzrq) FROM gy_kjrlb")));
        if (lastDay.isValid() && lastDay >= ahead)
            break;
        added << addNextAccountingYear(conn, today);
    }
    return added;
}

QString calendarShortNote(Connection &conn, const QString &database, const QDate &today)
{
    const QDate lastDay = RecordSet::variantDate(conn.scalar(QStringLiteral("SELECT MAX(zzrq) FROM gy_kjrlb")));
    if (!lastDay.isValid() || lastDay >= today)
        return {};
    return QStringLiteral("注意：数据库 %1 的会计日历只排到 %2，还不到数据服务器的日期 %3：一次升级最多加 %4 年，请再运行 lanyue-admin upgrade %1。")
        .arg(database, lastDay.toString(Qt::ISODate), today.toString(Qt::ISODate))
        .arg(kMostYearsAtOnce);
}

} // namespace ly
