#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "settlement/SettlementRecords.h"

#include <set>

namespace ly {

// Runs `sql` (with one "%1" for an IN list of ids) over `ids` in chunks of
// 500, far below every engine's parameter limit, and hands every row of every
// chunk to `row`.
template <class Row>
void queryByIds(Connection &conn, const QString &sql, const std::set<long long> &ids, Row row)
{
    const qsizetype at = sql.indexOf(QLatin1String("%1"));
    QVariantList keys;
    for (long long id : ids)
        keys << id;
    queryInChunks(conn, sql.left(at), keys, sql.mid(at + 2),
                  [&row](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i)
                          row(rs, i);
                  },
                  500);
}

inline const QString kHandNeedBoth = QStringLiteral("必须同时选择发票和入库单且发票数量(实物)等于入库单数量!");
inline const QString kHandChargesPresent = QStringLiteral("所选发票中有费用存在!");
inline const QString kHandChargesOnly = QStringLiteral("只能选择全是费用的发票!");
inline const QString kHandNoCharges = QStringLiteral("未选择费用发票!");
inline const QString kHandChargeNeedsTarget = QStringLiteral("费用发票单独结算时必须输入对应仓库和对应物料!");
inline const QString kHandNoType = QStringLiteral("未选择结算方式!");
inline const QString kHandNoAllocation = QStringLiteral("未选择费用的分摊方式!");
inline const QString kHandReceiptsChanged = QStringLiteral("入库单有变化,结算失败!");
inline const QString kHandReceiptNoWarehouse = QStringLiteral("入库单中仓库不空,结算失败!");
inline const QString kHandChargeChanged = QStringLiteral("发票有变化，结算失败!");

enum class ChargeAllocation { None, ByQuantity, ByAmount };

// An invoice goods line of the settlement lines grid, with what the operator
// typed on it (wastes in stock units, as typed; blank = 0).
struct HandGoodsLine {
    long long invoiceId = 0;
    int invoiceSub = 0;
    QString material;
    Decimal quantity; // stock units, as shown
    QString reasonableWaste;
    QString unreasonableWaste;
    QString unreasonableWasteMoney;
};

// A goods line's typed wastes read exactly.
struct HandWastes {
    Decimal reasonable, unreasonable, money;
};
// False, with the refusal of the first waste that is no number ("1e15",
// "abc", more digits than a decimal holds), when one cannot be read exactly,
// or that is beyond its column (the caption + "录入数据超出允许范围!").
bool readHandWastes(const HandGoodsLine &line, HandWastes &wastes, QString &refusal);

// A receipt line of the settlement lines grid.
struct HandReceiptLine {
    ReceiptLineId id;
    QString material;
    Decimal quantity; // stock units, as shown
};

// A charge line of the charge lines grid: a general charge when warehouse or
// material is missing, else settled by itself against them.
struct HandChargeLine {
    long long invoiceId = 0;
    int invoiceSub = 0;
    QString whCode;
    QString material;
    bool settledAlone() const { return !whCode.trimmed().isEmpty() && !material.trimmed().isEmpty(); }
};

struct HandSettlement {
    QString type; // "1" goods and charges, "2" goods, "3" charges alone; "4", "5" do nothing
    ChargeAllocation allocation = ChargeAllocation::None;
    QVector<HandGoodsLine> goods;     // grid order
    QVector<HandReceiptLine> receipts; // grid order
    QVector<HandChargeLine> charges;  // grid order
    // The warehouses and materials the charges settled by themselves keep,
    // as the charge grid's cells confirmed them since the lines were loaded.
    KeptRows kept;
};

// What the charge grid's target cells refuse a warehouse or a material with,
// as they check it and as the settle confirms it.
inline const QString kChargeWarehouseMissing = QStringLiteral("此仓库不存在或权限不够!");
inline const QString kChargeMaterialMissing = QStringLiteral("此物料(实物)不存在!");

// The charge grid's targets as its cells check them, for the settle to
// confirm the codes they keep, in the cells' words: a warehouse the operator
// `operatorCode` may use; a material that is no charge item.
KeptCellRule chargeWarehouseRule(const QString &operatorCode);
KeptCellRule chargeMaterialRule();

// The window's checks before anything is written, in order, with their
// messages: the grids against the settlement type, typed wastes that are no
// number (the caption + "必须为数字!") or beyond their column, and per material the
// received quantity against the invoiced quantity less its wastes, compared
// at the quantity decimals; a net invoiced quantity of 0 is refused. A
// silent refusal: types "4" and "5", which do nothing.
BillOutcome checkHandSettlement(const HandSettlement &s, int quantityDecimals);

// Settling by hand in one transaction, one pass down: locks the settlement
// numbering, the periods and warehouses, then the invoices with their lines
// and the receipts with their lines, each in key order; reads once, in
// statements of their own, what every check judges (the heads, the lines,
// the costed receipts' period and warehouses, the charges settled alone);
// then checks (still audited, still open, one supplier for the goods, the
// picked lines still there, the stored quantities per material compared
// again, the periods open), in the order they have always been told, and
// the charges' kept warehouses and materials in their cells' words; then
// writes the wastes, spreads the general charges (their
// stored cost) over the goods lines by quantity or by amount, rounded with
// the remainder on the first goods line; writes the settlement bill, its
// links and lines, completes it with Kf_Sp_BalanceRelation (which reprices
// the receipt lines per material, reversibly), the costed receipts per
// warehouse when the account set makes them, and one settlement per charge
// settled by itself. "结算完成!" only after the commit; every refusal or
// failure rolls everything back and says so.
class HandSettlementStore {
public:
    HandSettlementStore(Connection &conn, SettlementContext ctx);
    BillOutcome settle(const HandSettlement &s);
    // The settlement bills the last successful settle wrote.
    const QVector<long long> &bills() const { return bills_; }

private:
    void settleGoods(const HandSettlement &s, bool makeCosted);
    void settleCharges(const HandSettlement &s, bool makeCosted);
    // `head`: the invoice's header fields as read under the locks.
    void settleChargeAlone(const HandChargeLine &c, const SettlementHeadSource &head, bool makeCosted,
                           SettlementIdentities &taken);

    Connection &conn_;
    SettlementContext ctx_;
    QVector<long long> bills_;
};

} // namespace ly
