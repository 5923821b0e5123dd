/*
 * Builds one sample split through PlanSplitGenerator: it picks an audited plan that is still free,
 * two active suppliers and two materials, and hands over three split rows. It returns without
 * adding anything when one of these is lacking or a generated plan already exists.
 */
#include "purchasing/plans/PlanSplitDemo.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "purchasing/PurchaseDemoSteps.h"
#include "purchasing/plans/PlanSplitMerge.h"

namespace ly {

void addPlanSplitDemoData(Connection &conn)
{
    if (demoRowExists(conn, QStringLiteral("SELECT PurPlanMainID FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0")))
        return;
    // These conditions mirror what the generator demands of a source: audited, not issued, open
    // and not taken by another run.
    RecordSet plan = conn.query(QStringLiteral("SELECT PurPlanMainID, Checker FROM Cg_PurPlanMain WHERE Checker <> '' "
                                               "AND transmitter = '' AND FinishFlag = 0 AND SplitUniteFlag = 0 "
                                               "AND PurPlanType = ? ORDER BY PurPlanMainID") +
                                    Dialect::limit(1),
                                {kPlanTypeManual});
    if (plan.eof())
        return;
    const long long id = plan.toInt64(u"PurPlanMainID");
    RecordSet suppliers = conn.query(QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE StopFlag = 0 "
                                                    "ORDER BY SupplierCode") +
                                     Dialect::limit(2));
    QStringList codes;
    for (; !suppliers.eof(); suppliers.moveNext())
        codes << suppliers.trimmed(u"SupplierCode");
    // Totals per material without manufacturer lines, since split rows can draw on those
    // quantities only.
    RecordSet lines = conn.query(QStringLiteral("SELECT MNumber, %1 AS Total FROM Cg_PurPlanSub "
                                                "WHERE PurPlanMainID = ? AND ProcFactory = '' GROUP BY MNumber "
                                                "ORDER BY MNumber")
                                     .arg(conn.dialect().sum(QStringLiteral("Quantity"), Dialect::kQuantityScale)),
                                 {id});
    if (codes.size() < 2 || lines.recordCount() < 2)
        return;
    // The first material half to each supplier but a rest; the second whole to the second.
    QVector<SplitRow> rows;
    const QString first = lines.trimmed(u"MNumber");
    const Decimal total = lines.dec(u"Total");
    // A quarter of the total, cut to a whole number, goes to each supplier. With 100 each gets 25
    // and 50 stays for the remainder plan; with 10 each gets 2 and 6 stays.
    const Decimal part = (total / Decimal(4)).truncated(0);
    rows.push_back({first, codes[0], part});
    rows.push_back({first, codes[1], part});
    // The first material's code and total were read before this step, because the record set now
    // moves to the second material.
    lines.moveNext();
    rows.push_back({lines.trimmed(u"MNumber"), codes[1], lines.dec(u"Total")});
    const QDate date = conn.scalar(QStringLiteral("SELECT PurPlanDate FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"),
                                   {id})
                           .toDate();
    // The source's checker and date serve as operator and business date of the new plans; today's
    // date stands in when the plan has none.
    PlanSplitGenerator(conn, {plan.trimmed(u"Checker"), date.isValid() ? date : QDate::currentDate()})
        .generate(id, rows);
}

} // namespace ly
