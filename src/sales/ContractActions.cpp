/*
 * Refuses every state change: audit, unaudit, close and reopen ignore the id, touch no data and
 * return a refusal with a failure text of their own.
 */
#include "sales/ContractActions.h"

#include "db/Connection.h"
#include "sales/OrderStateActions.h"

namespace ly {

ContractActions::ContractActions(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome ContractActions::audit(long long) { return BillOutcome::refused(kStateAuditFailed); }
BillOutcome ContractActions::unaudit(long long) { return BillOutcome::refused(kStateUnauditFailed); }
BillOutcome ContractActions::close(long long) { return BillOutcome::refused(kStateCloseFailed); }
BillOutcome ContractActions::reopen(long long) { return BillOutcome::refused(kStateReopenFailed); }

} // namespace ly
