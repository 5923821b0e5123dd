#pragma once
#include "core/BillOutcome.h"
#include "settlement/SettlementRecords.h"

namespace ly {

class Connection;

inline const QString kBillAuditFailed = QStringLiteral("审核过程中出现错误，请与有关方面联系!");
inline const QString kBillUnauditFailed = QStringLiteral("弃审过程中出现错误，请与有关方面联系!");
inline const QString kBillAuditedNoDelete = QStringLiteral("该单据已审核确认,不能删除!");
inline const QString kBillAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
inline const QString kBillNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
inline const QString kBillGone = QStringLiteral("此结算单已被其他用户删除!");
inline const QString kBillInvoicePosted = QStringLiteral("与该单据相关联的采购发票已过帐\r不能删除该结算单!");
inline const QString kBillCostedAudited = QStringLiteral("与该单据相关联的材料入库单已审核\r或已记账确认,不能删除该结算单!");
inline const QString kBillDeleteProcFailed = QStringLiteral("该删除功能出现错误!");
inline const QString kBillDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");

// Audit, unaudit and deletion of a settlement bill ("1210"), each under the
// settlement bill list's entry right "Kf_BanlanceList". Audit and
// unaudit only stamp Checker, by an update conditional on the state found;
// deletion locks the settlement numbering and the bill, re-checks its guards
// in that transaction (audited, an invoice taken over by payables, a costed
// receipt audited or posted, or stored in a closed stock period) and lets
// Kf_Sp_BalanceDelete undo the
// settlement; an answer of 0 or none rolls back.
class SettlementBillActions {
public:
    SettlementBillActions(Connection &conn, SettlementContext ctx);

    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);
    // The window's guard before edit and delete; a bill that is gone passes.
    BillOutcome checkEditable(long long id);
    BillOutcome remove(long long id);

private:
    Connection &conn_;
    SettlementContext ctx_;
};

} // namespace ly
