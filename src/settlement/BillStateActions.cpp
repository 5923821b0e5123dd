/*
 * Puts the entry right in front of a bill kind's audit, unaudit and delete, then passes the call
 * to that kind's function with the connection and context held here; a refused right is returned
 * before the function runs.
 */
#include "settlement/BillStateActions.h"

#include "core/Rights.h"

#include <utility>

namespace ly {

// The rules are held by reference, so they must outlive this object.
BillStateActions::BillStateActions(Connection &conn, SettlementContext ctx, const BillStateRules &rules)
    : conn_(conn), ctx_(std::move(ctx)), rules_(rules)
{
}

BillOutcome BillStateActions::allowed()
{
    return rightBeforeAction(rules_.entryRight, ctx_.operatorCode, conn_);
}

BillOutcome BillStateActions::audit(long long id)
{
    BillOutcome r = allowed();
    return r ? rules_.audit(conn_, ctx_, id) : r;
}

BillOutcome BillStateActions::unaudit(long long id)
{
    BillOutcome r = allowed();
    return r ? rules_.unaudit(conn_, ctx_, id) : r;
}

BillOutcome BillStateActions::checkEditable(long long id)
{
    return rules_.checkEditable(conn_, ctx_, id);
}

BillOutcome BillStateActions::remove(long long id)
{
    BillOutcome r = allowed();
    return r ? rules_.remove(conn_, ctx_, id) : r;
}

} // namespace ly
