// The early edit check, the delete and the activation of a stocktake.
#include "warehouse/stocktake/Stocktake.h"

#include "core/AccountOptions.h"
#include "core/OperatorRange.h"
#include "db/Connection.h"
#include "warehouse/stocktake/StocktakeGuards.h"
#include "warehouse/posting/PostedInRange.h"

namespace ly {

using namespace stocktake;

// An early answer only. remove() and activate() judge posting and range again on the locked
// header, so a stocktake posted after this call is still turned away there.
BillOutcome StocktakeStore::editable(long long id)
{
    return postedOrOutOfRange(conn_, ctx_.operatorCode,
                              QStringLiteral("Kf_InventoryMain"), QStringLiteral("InventoryMainId"), id, kStocktakePostedMessage);
}

namespace {

BillOutcome actionFailure(const std::exception &e, const QString &fallback)
{
    return warehouseActionFailure(e, fallback);
}

} // namespace

// A stocktake that is already gone counts as deleted, so two users deleting the same one both get
// a normal end. The posted message comes from the caller, since the list words it differently.
BillOutcome StocktakeStore::remove(long long id, const QString &postedMessage)
{
    try {
        // The body opens its own transaction and does its own first read, so that a rerun after
        // requireSameStocktake() objects starts from fresh values. Keep state out of the captures
        // for the same reason.
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const StocktakeFirstRead first = readStocktakeFirst(conn_, id);
            // The guards run here for their lock order, calendar and warehouse before the header,
            // but their refusal is held back. A posted stocktake of a closed period is thus told
            // as posted, not as closed.
            const BillOutcome periods = guardFirstRead(conn_, first);
            const LockedStocktake s = lockStocktake(conn_, id, ctx_.operatorCode);
            if (!s.found)
                return BillOutcome::done();
            requireSameStocktake(first, s);
            if (BillOutcome o = rangeVerdict(s); !o)
                return o;
            if (s.posted)
                return BillOutcome::told(postedMessage);
            if (!periods)
                return periods;
            conn_.execute(QStringLiteral("DELETE FROM Kf_InventorySub WHERE InventoryMainId = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM Kf_InventoryMain WHERE InventoryMainId = ?"), {id});
            // The id is passed as the exception and the warehouse comes from the locked read, as
            // the header row no longer exists here. Another activated, unposted count of the
            // warehouse keeps the freeze.
            liftFreeze(conn_, s.warehouse, id);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return actionFailure(e, kWarehouseDeleteFailed);
    }
}

// ---------------------------------------------------------------- activation

BillOutcome StocktakeStore::activate(long long id)
{
    const auto failed = [](const std::exception &e) {
        return actionFailure(e, QStringLiteral("激活过程中出现未知错误,程序自动恢复激活前状态!"));
    };
    return warehouseStateAction(conn_, kStocktakeRightEdit, ctx_.operatorCode, failed,
                                [&](Transaction &t) -> BillOutcome {
        const StocktakeFirstRead first = readStocktakeFirst(conn_, id);
        const BillOutcome periods = guardFirstRead(conn_, first);
        const LockedStocktake s = lockStocktake(conn_, id, ctx_.operatorCode);
        if (!s.found)
            return BillOutcome::told(kStocktakeVanished);
        requireSameStocktake(first, s);
        if (BillOutcome o = rangeVerdict(s); !o)
            return o;
        if (s.posted)
            return BillOutcome::told(kStocktakePostedMessage);
        // Without a warehouse there is no row to freeze, and guardFirstRead() has checked nothing
        // for it either.
        if (s.warehouse.isEmpty())
            return BillOutcome::silent();
        if (!periods)
            return periods;
        const bool freezes = ctx_.stockOptions[KF_Forbid] == 1;
        if (freezes) {
            // Being activated is not enough to refuse while freezing is on. A stocktake activated
            // when the option was off has actstate 1 but may have left freezeflag 0; activating it
            // again then sets the missing freeze.
            if (s.activated && lockWarehouse(conn_, s.warehouse))
                return BillOutcome::told(kStocktakeAlreadyActivated);
            conn_.execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 1 WHERE WhCode = ?"), {s.warehouse});
        } else if (s.activated) {
            return BillOutcome::told(kStocktakeAlreadyActivated);
        }
        // actstate 1 with an empty ChalkitupMan is the state liftFreeze() searches for, so this
        // row holds the freeze until it is posted or deleted.
        conn_.execute(QStringLiteral("UPDATE Kf_InventoryMain SET actstate = 1, investate = 'A', RowVer = RowVer + 1 "
                                     "WHERE InventoryMainId = ? AND ChalkitupMan = ''"),
                      {id});
        t.commit();
        return BillOutcome::done();
    });
}

} // namespace ly
