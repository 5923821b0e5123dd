#pragma once
#include "purchasing/orders/PurchaseOrder.h"
#include "core/PeriodGuard.h"
#include "purchasing/PurchaseStoreParts.h"

#include <functional>
#include <optional>

namespace ly {

class Connection;

inline const QString &kPoSaveFailed = kPurchaseSaveFailed;
inline const QString &kPoDeleteFailed = kPurchaseDeleteFailed;

// Loading, checking, saving, deleting and filling purchase orders in
// Cg_OrderFormMain and Cg_OrderFormSub. Each writing action is one
// transaction that locks the header, re-reads its state and checks it and
// its stored period (guardOrderPeriod) before it writes, a save then the
// period it writes into; nothing is shown from here except the period check's own
// message: every outcome goes back to the window.
class PurchaseOrderStore {
public:
    PurchaseOrderStore(Connection &conn, PurchaseOrderContext ctx);

    // The order as the window shows it (texts trimmed, numbers as stored,
    // dates yyyy-mm-dd, the rate with four decimals); nullopt when it has no
    // rows any more.
    std::optional<PurchaseOrderDraft> load(long long id);

    // Checks in the operator's order (required fields, the window's own
    // field checks through `headerFieldChecks`, period, rate, deposit,
    // freight, plan date, lines) and writes in one transaction. A new order
    // takes its number and id inside it; an edited one is refused when it was
    // audited ("该单据已审核确认,不能修改或删除!") or changed
    // ("该单据已被其他用户修改,请重新打开!") since it was loaded. On success
    // `draft` holds id, number, row version and the rewritten arrival dates.
    BillOutcome save(PurchaseOrderDraft &draft, SaveMode mode, const PurchaseOrderSaveRules &rules,
                     const std::function<bool(PurchaseOrderDraft &)> &headerFieldChecks = {});

    // Deletes an unaudited order that no notice or invoice names, lines
    // first, under the header's lock.
    BillOutcome remove(long long id);

    // The window's guard before edit and delete: refused with the audited
    // message while the stored order is audited. An order that is gone passes.
    BillOutcome checkEditable(long long id);
    bool exists(long long id);

    // Fills the order from a plan (field 2's tag is its record id): supplier,
    // department and buyer, and one line per plan line with material, unit,
    // tax rate, quantity and arrival date. false when the plan has no lines.
    bool fillFromPlan(PurchaseOrderDraft &draft);
    // Fills the order from the sales order named in field 24: buyer, bill-to,
    // ship-to, payment, currency with its rate, remark, and one line per sales
    // line with its quantity in the purchase unit, the material's tax rate and
    // the purchase price or amount recomputed. A material whose factors cannot
    // convert refuses the fill with the conversion's message.
    BillOutcome fillFromSalesOrder(PurchaseOrderDraft &draft);
    // What fillFromSalesOrder writes that no key of the sales order holds:
    // the buyer, found by the sales order's buyer name. Another workstation
    // may delete that row before the save, which asks it again.
    static inline const QVector<int> kSalesOrderFieldsAskedAgain{PoFieldBuyer};
    // Field 14 := the rate of the currency in field 13 ("" without a currency).
    void refreshRate(PurchaseOrderHeader &header);

private:
    BillOutcome checkNumbers(const PurchaseOrderDraft &draft);
    BillOutcome checkLines(PurchaseOrderDraft &draft, const QVector<LineColumnRule> &rules);
    BillOutcome write(PurchaseOrderDraft &draft, SaveMode mode, int year, int period);
    QVariantMap headerColumns(const PurchaseOrderDraft &draft, int year, int period) const;
    bool referenced(long long id, const QString &table);

    Connection &conn_;
    PurchaseOrderContext ctx_;
};

// Inside an order's writing action, after the order's row lock (its period's
// taken before it, lockDocumentBooking): refuses the
// period (year, period) when the warehouse (whose period the order's date is
// checked against) or purchasing has closed it, with the save's
// "所选会计期间已经结帐,不能再填制单据!". The calendar row stays share-locked
// to the commit, so a close under way is waited for.
BillOutcome guardOrderPeriod(Connection &conn, int year, int period);
// Where Cg_OrderFormMain keeps an order's booking (purchaseBooking).
const BookingColumns &purchaseOrderBooking();

// Whether a receipt notice or a purchase invoice (`table`: Cg_PurReciptMain
// or Cg_InvoiceMain) names the order by its OrderFormMainID.
bool purchaseOrderReferencedBy(Connection &conn, long long id, const QString &table);

} // namespace ly
