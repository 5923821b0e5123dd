#pragma once
#include "core/BillOutcome.h"
#include "settlement/SettlementRecords.h"

namespace ly {

class Connection;

// What both kinds of settlement bill tell of the same refusal.
inline const QString kBillAuditFailed = QStringLiteral("审核过程中出现错误，请与有关方面联系!");
inline const QString kBillUnauditFailed = QStringLiteral("弃审过程中出现错误，请与有关方面联系!");
inline const QString kBillAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
inline const QString kBillNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
inline const QString kBillDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");

// One kind of bill's state changes and the entry right of its list, asked
// (told and logged by the rights service) before each of them; the guard
// before edit and delete asks no right.
struct BillStateRules {
    QString entryRight;
    const QString &gone; // told when another user removed the bill meanwhile
    BillOutcome (*audit)(Connection &conn, SettlementContext &ctx, long long id);
    BillOutcome (*unaudit)(Connection &conn, SettlementContext &ctx, long long id);
    BillOutcome (*checkEditable)(Connection &conn, SettlementContext &ctx, long long id);
    BillOutcome (*remove)(Connection &conn, SettlementContext &ctx, long long id);
};

// The state changes a settlement list window asks of one of its bills, on
// the connection and settlement context they run under, by the rules of
// the bill's kind.
class BillStateActions {
public:
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);
    // The window's guard before edit and delete; a bill that is gone passes.
    BillOutcome checkEditable(long long id);
    BillOutcome remove(long long id);
    const QString &goneMessage() const { return rules_.gone; }

protected:
    BillStateActions(Connection &conn, SettlementContext ctx, const BillStateRules &rules);

private:
    BillOutcome allowed();

    Connection &conn_;
    SettlementContext ctx_;
    const BillStateRules &rules_;
};

} // namespace ly
