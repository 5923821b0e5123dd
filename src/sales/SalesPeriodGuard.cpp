/*
 * Finds the calendar row that decides whether a sales document may still change. A state action
 * builds a StoredSalesPeriod from the header row and passes it to guardStoredSalesPeriod, which
 * turns a closed period into a refusal. A save asks salesStoredPeriodRow and salesNewPeriodRow
 * instead, and both prefer what the first locking statement holds to a new lock. A stored year of
 * 0 means no period, so the date picks the row.
 */
#include "sales/SalesPeriodGuard.h"

#include "core/PeriodGuard.h"
#include "db/RecordSet.h"

namespace ly {

StoredSalesPeriod StoredSalesPeriod::of(const RecordSet &row, QStringView dateColumn)
{
    StoredSalesPeriod p;
    p.year = row.toInt(u"kjyear");
    p.period = row.toInt(u"period");
    p.date = row.date(dateColumn);
    return p;
}

BookingColumns salesBooking(const QString &table, const QString &idColumn, const QString &dateColumn)
{
    return BookingColumns{table, idColumn, QStringLiteral("kjyear"), QStringLiteral("period"), dateColumn, {}};
}

BillOutcome guardStoredSalesPeriod(Connection &conn, const StoredSalesPeriod &stored)
{
    const LockedPeriod p = stored.year != 0 ? lockPeriod(conn, CloseModule::Sales, stored.year, stored.period)
                                            : lockPeriodOfDate(conn, CloseModule::Sales, stored.date);
    if (p.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    return BillOutcome::done();
}

bool isSalesPeriodRefusal(const BillOutcome &o)
{
    // Recognised by message text alone, so a guard must refuse with exactly these constants to be
    // told apart.
    return !o.ok && (o.message == kSalesPeriodClosedMessage || o.message == kSalesPeriodMissingMessage);
}

LockedPeriod salesStoredPeriodRow(Connection &conn, const DocumentBooking &first, const StoredSalesPeriod &booked)
{
    if (const std::optional<LockedPeriod> held =
            heldPeriod(first, CloseModule::Sales, booked.year, booked.period, booked.date))
        return *held;
    return booked.year != 0 ? lockPeriod(conn, CloseModule::Sales, booked.year, booked.period)
                            : lockPeriodOfDate(conn, CloseModule::Sales, booked.date);
}

LockedPeriod salesNewPeriodRow(Connection &conn, const DocumentBooking *first, int year, int period)
{
    if (first && first->read && first->found && year != 0) {
        LockedPeriod p;
        // Without a match p goes back as constructed, and no second lock is tried.
        for (const HeldCalendarRow &r : first->held)
            if (r.year == year && r.period == period) {
                p.found = true;
                p.year = year;
                p.period = period;
                p.closed = r.salesClosed;
            }
        return p;
    }
    return lockPeriod(conn, CloseModule::Sales, year, period);
}

} // namespace ly
