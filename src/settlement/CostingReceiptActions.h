#pragma once
#include "settlement/BillStateActions.h"

namespace ly {

inline const QString kCostedAuditedOrPosted = QStringLiteral("该单据已审核或记帐,不能修改或删除!");
inline const QString kCostedFromBill = QStringLiteral("该单据由结算单生成,不能修改或删除!");
inline const QString kCostedFromInvoice = QStringLiteral("该单据由采购发票生成,不能修改或删除!");
inline const QString kCostedPostedNoUnaudit = QStringLiteral("该单据已记帐,不能弃审!");
inline const QString kCostedGone = QStringLiteral("该单据已不存在!");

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
// a close waits for. A posted receipt is not unaudited ("该单据已记帐,不能弃审!").
// The guard before edit and delete tells, in this order: made by a
// settlement, made from an invoice, audited or posted.
class CostingReceiptActions : public BillStateActions {
public:
    CostingReceiptActions(Connection &conn, SettlementContext ctx);
};

} // namespace ly
