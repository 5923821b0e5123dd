#pragma once
#include "core/BillOutcome.h"
#include "settlement/SettlementRecords.h"

namespace ly {

class Connection;

inline const QString kCostedAuditedOrPosted = QStringLiteral("该单据已审核或记帐,不能修改或删除!");
inline const QString kCostedFromBill = QStringLiteral("该单据由结算单生成,不能修改或删除!");
inline const QString kCostedFromInvoice = QStringLiteral("该单据由采购发票生成,不能修改或删除!");
inline const QString kCostedPostedNoUnaudit = QStringLiteral("该单据已记帐,不能弃审!");
inline const QString kCostedAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
inline const QString kCostedNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
inline const QString kCostedGone = QStringLiteral("该单据已不存在!");
inline const QString kCostedDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kCostedAuditFailed = QStringLiteral("审核过程中出现错误，请与有关方面联系!");

// Audit, unaudit, the edit guard and deletion of a costing receipt ("1212");
// the state changes under the costing receipt list's entry right
// "Kf_BalanceMateIn".
// Each state change is one update conditional on the state it changes from,
// so that of two workstations only one succeeds and a settlement bill's
// deletion, which locks its costing receipts, never removes one audited
// meanwhile. A receipt a settlement or an invoice made is neither edited
// nor deleted here (its settlement bill's deletion removes it). Nothing
// moves stock. A receipt whose stock period is closed (for stock or by its
// warehouse) keeps its state: each action refuses it under the share locks
// a close waits for.
class CostingReceiptActions {
public:
    CostingReceiptActions(Connection &conn, SettlementContext ctx);

    BillOutcome audit(long long id);
    // A posted receipt is refused ("该单据已记帐,不能弃审!").
    BillOutcome unaudit(long long id);
    // The guard before edit and delete, in the order the messages are told:
    // made by a settlement, made from an invoice, audited or posted. A
    // receipt that is gone passes.
    BillOutcome checkEditable(long long id);
    BillOutcome remove(long long id);

private:
    Connection &conn_;
    SettlementContext ctx_;
};

} // namespace ly
