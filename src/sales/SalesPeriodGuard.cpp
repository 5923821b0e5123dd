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

BillOutcome guardStoredSalesPeriod(Connection &conn, const StoredSalesPeriod &stored)
{
    if (stored.year != 0)
        return guardSalesPeriod(conn, stored.year, stored.period);
    return guardSalesPeriod(conn, stored.date);
}

bool isSalesPeriodRefusal(const BillOutcome &o)
{
    return !o.ok && (o.message == kSalesPeriodClosedMessage || o.message == kSalesPeriodMissingMessage);
}

} // namespace ly
