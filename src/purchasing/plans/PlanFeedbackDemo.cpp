/*
 * Adds one sample feedback note through PlanFeedbackStore::insert, so it passes the same plan
 * lock, numbering and date check as a note saved in the window.
 */
#include "purchasing/plans/PlanFeedbackDemo.h"

#include "purchasing/plans/PlanFeedback.h"

#include "db/Connection.h"
#include "db/Dialect.h"

#include <stdexcept>

namespace ly {

void addPlanFeedbackDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT PlanFeedbackID FROM Cg_PlanFeedback") + Dialect::limit(1)).isValid())
        return;
    const QVariant plan = conn.scalar(QStringLiteral("SELECT PurPlanMainID FROM Cg_PurPlanMain WHERE transmitter <> '' "
                                                     "AND FinishFlag = 0 ORDER BY PurPlanMainID") +
                                      Dialect::limit(1));
    if (!plan.isValid())
        return;
    // Plan number, date, department and buyer stay unset here because insert copies them from the
    // plan.
    PlanFeedbackNote note;
    note.planId = plan.toLongLong();
    note.finishCircs = QStringLiteral("已向供应商询价，部分物料已下订单");
    note.existIssue = QStringLiteral("IC0004 交期较长");
    note.settleWay = QStringLiteral("联系备选供应商分批到货");
    note.feedbackDate = today;
    // A `today` before the plan's date is refused by insert, and a refusal ends in this exception.
    if (const BillOutcome o = PlanFeedbackStore(conn).insert(note); !o)
        throw std::runtime_error(o.message.toStdString());
}

} // namespace ly
