#include "warehouse/stocktake/StocktakeList.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/stocktake/Stocktake.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QTabWidget>

namespace ly {

QueryDialogDesign KF_FrmPDDCxtj::queryDesign()
{
    using C = QueryCompare;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmPDDCxtj");
    d.caption = QStringLiteral("盘点单列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.BillDate"),    QStringLiteral("a.BillNum"), QStringLiteral("a.WhCode"),
                 QStringLiteral("a.DeptCode"),    QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"),
                 QStringLiteral("a.EMoney"),      QStringLiteral("a.QuanInve"), QStringLiteral("a.MArea"),
                 QStringLiteral("a.ChalkitupMan")};
    const QueryRange dates = billDateRange(DateFrom, DateTo, QStringLiteral("日期:"), QStringLiteral("查询单据日期应由小到大!"));
    const QueryRange numbers = billNumberRange(NumberFrom, NumberTo);
    const QueryRange amounts = amountRange(AmountFrom, AmountTo, QStringLiteral("a.EMoney"));
    const QueryRange quantities = quantityRange(QuantityFrom, QuantityTo, QStringLiteral("a.QuanInve"));
    // The warehouse by the code a check or lookup left (addConditionTerms).
    const QueryStockFields stock{
        .warehouse = Warehouse, .area = Area, .materialClass = MaterialClass, .material = Material};
    d.fields = queryFields(
        dates, numbers, stock.warehouseField(),
        QueryFieldDesign{.index = Dept, .label = QStringLiteral("部门:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag},
        stock.materialClassField(), stock.materialField(), amounts, quantities, stock.areaField());
    // Not posted is an empty ChalkitupMan, posted a filled one.
    d.optionGroups = {
        {.caption = QStringLiteral("记帐状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未记帐"), QStringLiteral("已记帐")},
         .column = QStringLiteral("a.ChalkitupMan"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check(), numbers.check(), amounts.check(), quantities.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

KF_FrmPDDCxtj::KF_FrmPDDCxtj(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area}});
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

void KF_FrmPDDCxtj::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, false);
}

bool KF_FrmPDDCxtj::checkRanges() { return checkRangesOpenAtZero(*this); }

void KF_FrmPDDCxtj::addConditionTerms(QueryConditionBuilder &b) { addWarehouseTerm(*this, b, Warehouse, true); }

ListWindowDesign KF_FrmPDDcxjg::listDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("KF_FrmPDDcxjg");
    d.caption = QStringLiteral("盘点单列表");
    d.printTitle = d.caption;
    d.gridCode = QStringLiteral("KF_PDDCxjg");
    d.reportCode = d.gridCode;
    d.rightCode = kStocktakeRightEdit;
    d.queryKind = QStringLiteral("KF_FrmPDDCxtj");
    d.documentKind = QStringLiteral("KF_FrmPDD");
    d.idField = QStringLiteral("InventoryMainId");
    // The difference (positive: a gain) is shown, never stored; rounded at the
    // quantity's decimals, as SQLite subtracts in binary floating point, so
    // that a condition on it compares the decimal shown.
    d.source = QStringLiteral("(SELECT v.*, ROUND(v.QuanInve - v.AccQuan, 6) AS DiffQuan FROM KF_V_PDD v)");
    d.order = QStringLiteral("a.InventoryMainId, a.InventorySubId");
    d.mainTable = QStringLiteral("Kf_InventoryMain");
    d.lineTable = QStringLiteral("Kf_InventorySub");
    d.auditColumn = QStringLiteral("ChalkitupMan");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("WhName")},
        {QStringLiteral("002"), QStringLiteral("BillNum")},
        {QStringLiteral("003"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("004"), QStringLiteral("MNumber")},
        {QStringLiteral("005"), QStringLiteral("MName")},
        {QStringLiteral("006"), QStringLiteral("Model")},
        {QStringLiteral("007"), QStringLiteral("BatchNum")},
        {QStringLiteral("008"), QStringLiteral("DeptName")},
        {QStringLiteral("009"), QStringLiteral("MAreaName")},
        {QStringLiteral("010"), QStringLiteral("InvalidDate"), L::Date},
        {QStringLiteral("011"), QStringLiteral("Maker")},
        {QStringLiteral("012"), QStringLiteral("ChalkitupMan")},
        {QStringLiteral("013"), QStringLiteral("AccQuan"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("PlanPrice"), L::NonZero},
        {QStringLiteral("015"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("016"), QStringLiteral("PlanMoney"), L::NonZero},
        {QStringLiteral("017"), QStringLiteral("EMoney"), L::NonZero},
        {QStringLiteral("018"), QStringLiteral("QuanInve"), L::NonZero},
        {QStringLiteral("019"), QStringLiteral("DiffQuan"), L::NonZero},
    };
    d.messages = {
        .vanished = QStringLiteral("此盘点单已被其他用户删除!"),
        .refresh = QStringLiteral("盘点单发生变化,是否刷新盘点单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前盘点单?"),
        .audited = kStocktakeListPostedMessage,
        .deleteFailed = QStringLiteral("删除盘点单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

KF_FrmPDDcxjg::KF_FrmPDDcxjg(QWidget *parent) : ListWindow(listDesign(), parent) {}

// The early check, for its message; the store decides again under its lock.
std::optional<QString> KF_FrmPDDcxjg::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = StocktakeStore(conn, sessionWarehouseContext()).editable(id);
    if (o)
        return std::nullopt;
    return o.message == kStocktakePostedMessage ? kStocktakeListPostedMessage : o.message;
}

ListDeleteOutcome KF_FrmPDDcxjg::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = StocktakeStore(conn, sessionWarehouseContext()).remove(id, kStocktakeListPostedMessage);
    if (o)
        return {};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

void registerStocktakeListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmPDDcxjgKind, [] { return new KF_FrmPDDcxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmPDDCxtjKind, [] { return new KF_FrmPDDCxtj; });
}

} // namespace ly
