#include "warehouse/transfer/TransferList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/transfer/Transfer.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/WindowRegistry.h"

#include <QTabWidget>

namespace ly {

namespace {

const QString kVanished = QStringLiteral("此调拨单已被其他用户删除!");
const QString kDeleteFailed = QStringLiteral("删除调拨单过程中出现未知错误,程序自动恢复删除前状态!");
// The list's own words for an audited or posted transfer; the window tells
// its edit and delete refusal in the store's.
const QString kListFrozen = QStringLiteral("该调拨单已审核或记帐,不能删除!");

QString listRefusal(const QString &storeMessage)
{
    return storeMessage == kTransferFrozenMessage ? kListFrozen : storeMessage;
}

} // namespace

QueryDialogDesign KF_FrmDBDCxtj::queryDesign()
{
    using C = QueryCompare;
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmDBDCxtj");
    d.caption = QStringLiteral("调拨单列表查询条件");
    d.fieldGroup = QStringLiteral("KF_DBDCxtj");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"),    QStringLiteral("a.WhCode1"),
                 QStringLiteral("a.WhCode2"),  QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"), QStringLiteral("a.EMoney"),
                 QStringLiteral("a.Quan"),     QStringLiteral("a.MArea1"),     QStringLiteral("a.MArea2"),
                 QStringLiteral("a.Checker")};
    const QueryRange dates =
        billDateRange(DateFrom, DateTo, QStringLiteral("日期:"), QStringLiteral("查询单据日期范围应由小到大!"));
    const QueryRange numbers = billNumberRange(NumberFrom, NumberTo, QStringLiteral("查询单据号应由小到大!"));
    const QueryRange amounts = amountRange(AmountFrom, AmountTo, QStringLiteral("a.EMoney"));
    const QueryRange quantities = quantityRange(QuantityFrom, QuantityTo, QStringLiteral("a.Quan"));
    const QueryStockFields sending{.warehouse = Warehouse1, .area = Area1, .materialClass = MaterialClass,
                                   .material = Material, .warehouseLabel = QStringLiteral("转出仓库:"),
                                   .warehouseColumn = QStringLiteral("a.WhCode1"), .areaLabel = QStringLiteral("转出货区:"),
                                   .areaColumn = QStringLiteral("a.MArea1")};
    const QueryStockFields receiving{.warehouse = Warehouse2, .area = Area2, .warehouseLabel = QStringLiteral("转入仓库:"),
                                     .warehouseColumn = QStringLiteral("a.WhCode2"),
                                     .areaLabel = QStringLiteral("转入货区:"), .areaColumn = QStringLiteral("a.MArea2")};
    d.fields = queryFields(dates, numbers, sending.warehouseField(), receiving.warehouseField(),
                           sending.materialClassField(), sending.materialField(), amounts, quantities,
                           sending.areaField(), receiving.areaField());
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check(), numbers.check(), amounts.check(), quantities.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

KF_FrmDBDCxtj::KF_FrmDBDCxtj(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area2}});
    clearAreaOnWarehouseChange(*this, Warehouse1, Area1);
    clearAreaOnWarehouseChange(*this, Warehouse2, Area2);
}

void KF_FrmDBDCxtj::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse1, Area1, false);
    narrowWarehouseQueryFields(*this, Warehouse2, Area2, false);
}

bool KF_FrmDBDCxtj::checkRanges() { return checkRangesOpenAtZero(*this); }

ListWindowDesign KF_FrmDBDcxjg::listDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("KF_FrmDBDcxjg");
    d.caption = QStringLiteral("调拨单列表");
    d.printTitle = d.caption;
    d.gridCode = QStringLiteral("KF_DBDCxjg");
    d.reportCode = QStringLiteral("KF_DBDCxjg");
    d.rightCode = kTransferRightEdit;
    d.queryKind = QStringLiteral("KF_FrmDBDCxtj");
    d.documentKind = QStringLiteral("KF_FrmDBD");
    d.idField = QStringLiteral("MoveMainID");
    d.source = QStringLiteral("KF_V_DBD");
    d.order = QStringLiteral("a.MoveMainID, a.MoveSubID");
    d.mainTable = QStringLiteral("KF_MoveMain");
    d.auditColumn = QStringLiteral("Checker");
    d.canDelete = true;
    d.messages = {
        .vanished = kVanished,
        .refresh = QStringLiteral("调拨单发生变化,是否刷新调拨单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前调拨单?"),
        .deleteFailed = kDeleteFailed,
    };
    const QVector<ListColumn> columns = {
        {{}, QStringLiteral("WhName1")},     {{}, QStringLiteral("WhName2")},
        {{}, QStringLiteral("BillNum")},     {{}, QStringLiteral("BillDate"), L::Date},
        {{}, QStringLiteral("MNumber")},     {{}, QStringLiteral("MName")},
        {{}, QStringLiteral("Model")},       {{}, QStringLiteral("BatchNum")},
        {{}, QStringLiteral("DeptName1")},   {{}, QStringLiteral("DeptName2")},
        {{}, QStringLiteral("MAreaName1")},  {{}, QStringLiteral("MAreaName2")},
        {{}, QStringLiteral("InvalidDate"), L::Date}, {{}, QStringLiteral("Maker")},
        {{}, QStringLiteral("Checker")},     {{}, QStringLiteral("ChalkitupMan")},
        {{}, QStringLiteral("Quan"), L::NonZero},      {{}, QStringLiteral("PlanPrice"), L::NonZero},
        {{}, QStringLiteral("Price"), L::NonZero},     {{}, QStringLiteral("PlanMoney"), L::NonZero},
        {{}, QStringLiteral("EMoney"), L::NonZero},
    };
    for (ListColumn c : columns) {
        c.code = QStringLiteral("%1").arg(d.columns.size() + 1, 3, 10, QLatin1Char('0'));
        d.columns << c;
    }
    return d;
}

KF_FrmDBDcxjg::KF_FrmDBDcxjg(QWidget *parent) : ListWindow(listDesign(), parent) {}

// The early check, for its message; the store checks it all again under
// its locks when it deletes.
std::optional<QString> KF_FrmDBDcxjg::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = TransferStore(conn, sessionWarehouseContext()).editable(id);
    if (o)
        return std::nullopt;
    return listRefusal(o.message);
}

ListDeleteOutcome KF_FrmDBDcxjg::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = TransferStore(conn, sessionWarehouseContext()).remove(id);
    if (o)
        return {};
    if (o.message == kTransferVanishedMessage)
        return {ListDeleteOutcome::Gone, {}, IconInformation};
    if (o.message == kWarehouseDeleteFailed)
        return {ListDeleteOutcome::Refused, kDeleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, listRefusal(o.message), o.icon};
}

void registerTransferListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmDBDcxjgKind, [] { return new KF_FrmDBDcxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmDBDCxtjKind, [] { return new KF_FrmDBDCxtj; });
}

} // namespace ly
