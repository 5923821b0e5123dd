#include "settlement/BillStateActions.h"

#include "core/Rights.h"

#include <utility>

namespace ly {

BillStateActions::BillStateActions(Connection &conn, SettlementContext ctx, const BillStateRules &rules)
    : conn_(conn), ctx_(std::move(ctx)), rules_(rules)
{
}

bool BillStateActions::allowed()
{
    return CheckRightBeforeAction(rules_.entryRight, ctx_.operatorCode, conn_);
}

BillOutcome BillStateActions::audit(long long id)
{
    return allowed() ? rules_.audit(conn_, ctx_, id) : BillOutcome::silent();
}

BillOutcome BillStateActions::unaudit(long long id)
{
    return allowed() ? rules_.unaudit(conn_, ctx_, id) : BillOutcome::silent();
}

BillOutcome BillStateActions::checkEditable(long long id)
{
    return rules_.checkEditable(conn_, ctx_, id);
}

BillOutcome BillStateActions::remove(long long id)
{
    return allowed() ? rules_.remove(conn_, ctx_, id) : BillOutcome::silent();
}

} // namespace ly
