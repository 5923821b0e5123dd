#pragma once
// What the books and the stock on hand say per warehouse and material, as
// texts "W1 M1 90", so that a test holds the two side by side.
#include "core/SummaryReport.h"
#include "db/Connection.h"
#include "warehouse/books/StockSummaries.h"

#include <QStringList>

namespace ly::test {

// The closings of a range in the 收发存 summary, those of zero left out.
inline QStringList summaryClosings(Connection &conn, const SummaryConditions &c)
{
    const PeriodSummary summary(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown);
    QStringList out;
    for (const SummaryKey &k : summary.keys(conn, c)) {
        const SummaryTable t = summary.section(conn, c, k);
        for (int r = 0; r < t.rowCount(); ++r)
            if (!t.value(r, u"closing").isZero())
                out << k.code + u' ' + t.text(r, u"mnumber") + u' ' + t.value(r, u"closing").toString();
    }
    return out;
}

// The range of `year` from period `from` to `to`, as the dialog gives it.
inline SummaryConditions summaryRange(int year, int from, int to)
{
    SummaryConditions c;
    c.from = {year, from};
    c.to = {year, to};
    c.fromText = periodItem(year, from);
    c.toText = periodItem(year, to);
    return c;
}

// Stock on hand as Kf_NowQuan keeps it, summed over areas and batches.
inline QStringList stockOnHand(Connection &conn)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT WhCode, MNumber, SUM(EndQuan) FROM Kf_NowQuan "
                                                       "GROUP BY WhCode, MNumber ORDER BY WhCode, MNumber"));
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        if (!rs.dec(r, 2).rounded(6).isZero())
            out << rs.text(r, 0).trimmed() + u' ' + rs.text(r, 1).trimmed() + u' ' + rs.dec(r, 2).rounded(6).toString();
    return out;
}

} // namespace ly::test
