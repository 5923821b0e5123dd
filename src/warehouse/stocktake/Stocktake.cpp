// The stocktake store's own values and the stored stocktake loaded.
#include "warehouse/stocktake/Stocktake.h"

#include "core/AccountOptions.h"
#include "core/Session.h"
#include "db/Connection.h"

namespace ly {

QString stocktakeBookChangedMessage(const QString &material)
{
    return QStringLiteral("物料%1的账面数量已发生变化,请刷新账面数量后再记帐!").arg(material.trimmed());
}

// A non-empty poster makes the state Posted and ends the check, whatever the activated flag says.
// For an activated, unposted draft whose warehouse is not frozen, option value 1 gives false and
// value 0 gives true.
bool stocktakeActivationHolds(const StocktakeDraft &d, const std::array<int, 8> &stockOptions)
{
    if (!d.activated || d.state() == StocktakeState::Posted)
        return false;
    return stockOptions[KF_Forbid] != 1 || d.warehouseFrozen;
}

// The connection is held by reference, so it must outlive the store.
StocktakeStore::StocktakeStore(Connection &conn, WarehouseContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

QDate StocktakeStore::businessDate() const
{
    // A date set on the store wins over the session's; today's date serves only when there is no
    // session.
    if (businessDate_.isValid())
        return businessDate_;
    return Session::hasCurrent() ? Session::current().ctx.Dat_BusinessDate : QDate::currentDate();
}

// Posted is a non-empty ChalkitupMan: an operator without a name posts
// under his code.
QString StocktakeStore::poster() const
{
    const QString name = ctx_.operatorName.trimmed();
    return name.isEmpty() ? ctx_.operatorCode.trimmed() : name;
}

int StocktakeStore::accountingYear() const
{
    // Zero means not set, here and in the session. With both unset and a business date of
    // 2024-03-05 the year is 2024.
    if (accYear_ != 0)
        return accYear_;
    if (Session::hasCurrent() && Session::current().ctx.Int_AccYear != 0)
        return Session::current().ctx.Int_AccYear;
    return businessDate().year();
}

// ---------------------------------------------------------------- load

std::optional<StocktakeDraft> StocktakeStore::load(long long id)
{
    // The left join keeps the stocktake loadable when its warehouse row is missing; an inner join
    // would make it look deleted.
    const RecordSet h = conn_.query(QStringLiteral("SELECT h.*, w.WhName, w.pricemode, w.ishqgl, w.freezeflag "
                                                   "FROM Kf_InventoryMain h LEFT JOIN gy_warehouse w ON w.WhCode = h.WhCode "
                                                   "WHERE h.InventoryMainId = ?"),
                                    {id});
    if (h.eof())
        return std::nullopt;
    StocktakeDraft d;
    d.id = id;
    d.rowVer = h.toInt64(u"RowVer");
    d.number = h.trimmed(u"BillNum");
    d.date = h.date(u"BillDate");
    d.warehouse = h.trimmed(u"WhCode");
    d.dept = h.trimmed(u"DeptCode");
    d.inClass = h.trimmed(u"InClass");
    d.outClass = h.trimmed(u"OutClass");
    d.person = h.trimmed(u"PersonCode");
    d.remark = h.trimmed(u"Remark");
    d.maker = h.trimmed(u"Maker");
    // Together with the activated flag this decides state(), and a non-empty poster outweighs the
    // flag.
    d.poster = h.trimmed(u"ChalkitupMan");
    d.activated = h.toInt(u"actstate") == 1;
    d.gainId = h.toInt64(u"InMainId");
    d.lossId = h.toInt64(u"OutMainId");
    // Read from the warehouse, not the stocktake, so it shows the freeze as it stood at loading
    // and can disagree with the activated flag.
    d.warehouseFrozen = h.toInt64(u"freezeflag") != 0;
    d.warehouseName = h.trimmed(u"WhName");
    d.priceMode = h.trimmed(u"pricemode");
    d.warehouseAreas = h.toBool(u"ishqgl");
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_PDD WHERE InventoryMainId = ? ORDER BY InventorySubId"),
                               {id});
    d.lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        StocktakeLine l;
        readLinePlace(rs, l);
        // The difference is not loaded but computed from these two: book 10 and counted 8 give -2,
        // a loss.
        l.bookQuantity = rs.dec(u"AccQuan");
        l.countedQuantity = rs.dec(u"QuanInve");
        l.planPrice = rs.dec(u"PlanPrice");
        l.price = rs.dec(u"Price");
        l.planMoney = rs.dec(u"PlanMoney");
        l.money = rs.dec(u"EMoney");
        l.cause = rs.trimmed(u"Cause");
        l.batchManaged = rs.toBool(u"ispcgl");
        l.invalidDate = rs.date(u"InvalidDate");
        d.lines.append(l);
    }
    // A header without lines still returns a draft, with an empty line list; only a missing header
    // returns nothing.
    return d;
}

} // namespace ly
