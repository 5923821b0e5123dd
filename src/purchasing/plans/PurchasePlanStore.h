#pragma once
#include "purchasing/plans/PurchasePlan.h"
#include "purchasing/PurchaseStoreParts.h"

#include <functional>
#include <optional>

namespace ly {

class Connection;

using PurchasePlanSaveRules = PurchaseOrderSaveRules;

inline const QString &kPlanSaveFailed = kPurchaseSaveFailed;
inline const QString &kPlanDeleteFailed = kPurchaseDeleteFailed;

// Loading, checking, saving and deleting purchase plans in Cg_PurPlanMain
// and Cg_PurPlanSub. A save over a stored plan and a delete lock the header
// first (a save holds it to the version its window loaded, so that a plan
// another user saved since is refused rather than overwritten) and refuse a
// plan that is audited or not entered by hand, or whose stored month
// purchasing has closed (guardPlanPeriod); a save then refuses a closed
// month it writes into; a new plan takes its number and id inside the
// save's transaction.
class PurchasePlanStore {
public:
    PurchasePlanStore(Connection &conn, PurchasePlanContext ctx);

    // The plan as the window shows it, from Cg_V_FullPlanBill, with the
    // header's version read before its rows; nullopt when it has no rows any
    // more.
    std::optional<PurchasePlanDraft> load(long long id);

    // On success the draft holds its id, number and row version.
    BillOutcome save(PurchasePlanDraft &draft, SaveMode mode, const PurchasePlanSaveRules &rules = {});

    // Lines, then header, under the header's lock. `fromList` words the
    // refusals as the plan list does.
    BillOutcome remove(long long id, bool fromList = false);

    // The window's guard before edit and delete.
    BillOutcome checkEditable(long long id);
    bool exists(long long id);

    // The check of one edited cell of `line` by its column code: a material
    // found by code or exact name among purchasable ones fills "001" to
    // "004"; a quantity is a number not below zero, rewritten plainly; an
    // arrival date is a date not before `planDate`, rewritten yyyy-mm-dd.
    BillOutcome checkCell(PurchasePlanLine &line, QStringView code, const QString &planDate);

private:
    BillOutcome checkLines(PurchasePlanDraft &draft, const QVector<LineColumnRule> &rules);
    // A delete's guard: the stored plan locked and read, then judged.
    BillOutcome guardStored(long long id, bool fromList);
    // Locks an edit's stored plan and holds it to the version loaded;
    // `savedVersion` is what the header's version will be once the save has
    // rewritten it.
    BillOutcome guardSave(long long id, long long loadedVersion, SaveMode mode, int year, int month,
                          long long &savedVersion);

    Connection &conn_;
    PurchasePlanContext ctx_;
};

} // namespace ly
