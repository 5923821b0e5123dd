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
    return !o.ok && (o.message == kSalesPeriodClosedMessage || o.message == kSalesPeriodMissingMessage);
}

} // namespace ly
