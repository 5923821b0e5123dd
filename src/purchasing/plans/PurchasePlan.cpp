/*
 * Works out what state a purchase plan is in, which buttons that state allows, and whether a later
 * step may use the plan. Screens read the row without a lock through readPlanState and feed it to
 * planState and planButtons; code about to use a plan goes through the locking read and
 * planUseRefusal instead. The remaining functions give access to line cells, the booking columns
 * and the period check.
 */
#include "purchasing/plans/PurchasePlan.h"

#include "purchasing/DocumentParts.h"
#include "purchasing/LineCells.h"

#include "core/PeriodGuard.h"
#include "core/Session.h"
#include "db/Connection.h"

namespace ly {

const QStringList &purchasePlanColumnCodes()
{
    // Built once on first use; the returned reference stays valid because the list is static.
    static const QStringList codes = lineColumnCodes(9);
    return codes;
}

QString PurchasePlanLine::cell(QStringView code) const
{
    return cellAt(cells, lineCellIndex(code, int(cells.size())));
}

bool PurchasePlanLine::setCell(QStringView code, const QString &text)
{
    return setCellAt(cells, lineCellIndex(code, int(cells.size())), text);
}

PurchasePlanContext PurchasePlanContext::fromSession() { return contextFromSession<PurchasePlanContext>(); }

PlanState planState(const PlanStateRow &row)
{
    // The order decides: an unaudited plan is Entered whatever else is set, and a finished one is
    // Closed even if it was issued.
    if (row.checker.isEmpty())
        return PlanState::Entered;
    if (row.finishFlag != 0)
        return PlanState::Closed;
    return row.transmitter.isEmpty() ? PlanState::Audited : PlanState::Issued;
}

PlanButtons planButtons(const PlanStateRow &row)
{
    PlanButtons b;
    b.execPressed = !row.transmitter.isEmpty();
    b.closePressed = row.finishFlag != 0;
    switch (planState(row)) {
    case PlanState::Entered:
        b.edit = row.type == kPlanTypeManual;
        b.audit = true;
        // An unaudited plan shows neither button pressed, even if its row holds a transmitter or
        // finish flag.
        b.execPressed = false;
        b.closePressed = false;
        break;
    case PlanState::Audited:
        // A generated plan keeps its audit until its batch is restored; a
        // plan used up by a split or merge is no longer issued from.
        b.unaudit = row.splitUniteNum == 0 && row.splitUniteFlag == 0;
        b.exec = row.splitUniteFlag == 0;
        b.close = true;
        break;
    case PlanState::Issued:
        b.exec = true;
        b.close = true;
        break;
    case PlanState::Closed:
        // Only the close button is enabled here, though execPressed may still show that the plan
        // had been issued.
        b.close = true;
        break;
    }
    return b;
}

std::optional<PlanStateRow> readPlanState(Connection &conn, long long id)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, transmitter, FinishFlag, PurPlanType, SplitUniteNum, "
                                             "SplitUniteFlag, PurPlanStyle FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"),
                              {id});
    if (rs.eof())
        return std::nullopt;
    PlanStateRow r;
    r.checker = rs.trimmed(u"Checker");
    r.transmitter = rs.trimmed(u"transmitter");
    r.finishFlag = rs.toInt(u"FinishFlag");
    r.type = rs.trimmed(u"PurPlanType");
    r.splitUniteNum = rs.toInt(u"SplitUniteNum");
    r.splitUniteFlag = rs.toInt(u"SplitUniteFlag");
    r.style = rs.toInt(u"PurPlanStyle");
    return r;
}

const BookingColumns &planBooking()
{
    static const BookingColumns booking{QStringLiteral("Cg_PurPlanMain"), QStringLiteral("PurPlanMainID"),
                                        QStringLiteral("KjYear"), QStringLiteral("Period"), {}, {}};
    return booking;
}

BillOutcome guardPlanPeriod(Connection &conn, int year, int period)
{
    if (lockPeriod(conn, CloseModule::Purchase, year, period).closed)
        return BillOutcome::told(kPlanPeriodClosedMessage);
    return BillOutcome::done();
}

PlanUseRow lockPlanRowForUse(Connection &conn, long long planId)
{
    // A row lock lasts until the transaction ends, so the caller needs one open that also covers
    // its write; otherwise the state could change in between.
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, transmitter, FinishFlag, SplitUniteFlag, SupplierCode "
                                             "FROM Cg_PurPlanMain WHERE PurPlanMainID = ?") +
                                  conn.dialect().forUpdate(),
                              {planId});
    PlanUseRow row;
    // The row returned here keeps its default `found`, which planUseRefusal tests first.
    if (rs.eof())
        return row;
    row.found = true;
    row.checker = rs.trimmed(u"Checker");
    row.transmitter = rs.trimmed(u"transmitter");
    row.finishFlag = rs.toInt(u"FinishFlag");
    row.splitUniteFlag = rs.toInt(u"SplitUniteFlag");
    row.supplier = rs.trimmed(u"SupplierCode");
    return row;
}

std::optional<BillOutcome> planUseRefusal(const PlanUseRow &row)
{
    // Use requires an issued plan, whereas the split and merge list takes only plans with an empty
    // transmitter, so no plan qualifies for both at once.
    if (!row.found || row.splitUniteFlag != 0 || row.checker.isEmpty() || row.transmitter.isEmpty() ||
        row.finishFlag != 0)
        return BillOutcome::refused(kPlanFieldRefusal);
    return std::nullopt;
}

std::optional<BillOutcome> lockPlanForUse(Connection &conn, long long planId)
{
    return planUseRefusal(lockPlanRowForUse(conn, planId));
}

} // namespace ly
