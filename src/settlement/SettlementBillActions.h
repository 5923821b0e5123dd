#pragma once
#include "settlement/BillStateActions.h"

namespace ly {

inline const QString kBillAuditedNoDelete = QStringLiteral("该单据已审核确认,不能删除!");
inline const QString kBillGone = QStringLiteral("此结算单已被其他用户删除!");
inline const QString kBillInvoicePosted = QStringLiteral("与该单据相关联的采购发票已过帐\r不能删除该结算单!");
inline const QString kBillCostedAudited = QStringLiteral("与该单据相关联的材料入库单已审核\r或已记账确认,不能删除该结算单!");
inline const QString kBillDeleteProcFailed = QStringLiteral("该删除功能出现错误!");

// Audit, unaudit and deletion of a settlement bill ("1210"), each under the
// settlement bill list's entry right "Kf_BanlanceList". Audit and
// unaudit only stamp Checker, by an update conditional on the state found;
// deletion locks the settlement numbering and the bill, re-checks its guards
// in that transaction (audited, an invoice taken over by payables, a costed
// receipt audited or posted, or stored in a closed stock period) and lets
// Kf_Sp_BalanceDelete undo the
// settlement; an answer of 0 or none rolls back.
class SettlementBillActions : public BillStateActions {
public:
    SettlementBillActions(Connection &conn, SettlementContext ctx);
};

} // namespace ly
