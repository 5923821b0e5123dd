/*
 * Describes the transfer list and its query dialog as design data and leaves their running to the
 * shared base classes. queryDesign lays out the filter fields and their range checks; listDesign
 * names the source, keys, right and columns of the grid. The list refers to its dialog by the text
 * of its kind, so the two names must agree. Deleting goes through TransferStore, whose refusal for
 * a frozen transfer is replaced by the list's own wording. registerTransferListWindows makes both
 * windows known to the registry.
 */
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
// The list's own words for an audited or posted transfer; the window tells
// its edit and delete refusal in the store's.
const QString kListFrozen = QStringLiteral("该调拨单已审核或记帐,不能删除!");

} // namespace

// Evaluated as an argument for the base constructor, before the dialog exists, so it must not rely
// on any state of the window.
QueryDialogDesign KF_FrmDBDCxtj::queryDesign()
{
    QueryDialogDesign d = listQueryDesign(
        QStringLiteral("KF_FrmDBDCxtj"), QStringLiteral("KF_DBDCxtj"), QStringLiteral("调拨单列表查询条件"),
        {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"), QStringLiteral("a.WhCode1"),
         QStringLiteral("a.WhCode2"), QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"),
         QStringLiteral("a.EMoney"), QStringLiteral("a.Quan"), QStringLiteral("a.MArea1"), QStringLiteral("a.MArea2"),
         QStringLiteral("a.Checker")});
    // One object supplies both the from-to fields and their order checks, so a field and its check
    // cannot drift apart. It covers dates, bill numbers, amounts and quantities.
    const ListQueryRanges r(DateFrom, QStringLiteral("日期:"), QStringLiteral("查询单据日期范围应由小到大!"), NumberFrom,
                            AmountFrom, QStringLiteral("a.EMoney"), QuantityFrom, QStringLiteral("a.Quan"),
                            QStringLiteral("查询单据号应由小到大!"));
    // The sending side also carries the material and its class. A line has one material for both
    // warehouses, so the receiving side below leaves them out.
    const QueryStockFields sending{.warehouse = Warehouse1, .area = Area1, .materialClass = MaterialClass,
                                   .material = Material, .warehouseLabel = QStringLiteral("转出仓库:"),
                                   .warehouseColumn = QStringLiteral("a.WhCode1"), .areaLabel = QStringLiteral("转出货区:"),
                                   .areaColumn = QStringLiteral("a.MArea1")};
    const QueryStockFields receiving{.warehouse = Warehouse2, .area = Area2, .warehouseLabel = QStringLiteral("转入仓库:"),
                                     .warehouseColumn = QStringLiteral("a.WhCode2"),
                                     .areaLabel = QStringLiteral("转入货区:"), .areaColumn = QStringLiteral("a.MArea2")};
    // The order matters to the constructor: listQueryPages is given DateFrom and Material, then
    // AmountFrom and Area2, which are the ends of the two halves of this list. A field added or
    // moved across those points needs the page bounds looked at as well.
    d.fields = queryFields(r.dates, r.numbers, sending.warehouseField(), receiving.warehouseField(),
                           sending.materialClassField(), sending.materialField(), r.amounts, r.quantities,
                           sending.areaField(), receiving.areaField());
    d.optionGroups = {queryAuditStateGroup()};
    // Every from-to pair placed in the fields needs its check here too, or a reversed range would
    // go unreported.
    d.ranges = {r.dates.check(), r.numbers.check(), r.amounts.check(), r.quantities.check()};
    return d;
}

// Each warehouse field is paired with its own area field, sending with sending and receiving with
// receiving, matching the two sides set up in queryDesign.
KF_FrmDBDCxtj::KF_FrmDBDCxtj(QWidget *parent)
    : WarehouseListQuery(queryDesign(),
                         {.pages = listQueryPages(DateFrom, Material, AmountFrom, Area2),
                          .warehouses = {{Warehouse1, Area1}, {Warehouse2, Area2}},
                          .rangesOpenAtZero = true},
                         parent)
{
}

ListWindowDesign KF_FrmDBDcxjg::listDesign()
{
    using L = ListCell;
    // Two keys are named because the list shows lines: MoveMainID identifies the transfer and
    // MoveSubID the line within it, so several rows can belong to one transfer.
    ListWindowDesign d = documentListDesign({.name = QStringLiteral("KF_FrmDBDcxjg"),
                                             .caption = QStringLiteral("调拨单列表"),
                                             .gridCode = QStringLiteral("KF_DBDCxjg"),
                                             .rightCode = kTransferRightEdit,
                                             .queryKind = QStringLiteral("KF_FrmDBDCxtj"),
                                             .documentKind = QStringLiteral("KF_FrmDBD"),
                                             .source = QStringLiteral("KF_V_DBD"),
                                             .idField = QStringLiteral("MoveMainID"),
                                             .lineIdField = QStringLiteral("MoveSubID"),
                                             .mainTable = QStringLiteral("KF_MoveMain"),
                                             .auditColumn = QStringLiteral("Checker")},
                                            {}, documentListMessages(QStringLiteral("调拨单"), kVanished));
    d.canDelete = true;
    // The codes are left empty here and filled by the loop below, so the order of this table alone
    // settles the numbering.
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
    // The code is the column's position padded to three digits. Starting from an empty list,
    // WhName1 gets "001" and EMoney, the twenty-first, gets "021". Inserting a column in the
    // middle shifts every later code, so whatever is stored under a code would then meet a
    // different column; adding at the end leaves the others alone.
    for (ListColumn c : columns) {
        c.code = QStringLiteral("%1").arg(d.columns.size() + 1, 3, 10, QLatin1Char('0'));
        d.columns << c;
    }
    return d;
}

// The store checks it all again under its locks when it deletes.
KF_FrmDBDcxjg::KF_FrmDBDcxjg(QWidget *parent)
    : StoreDeletingList(listDesign(),
                        sessionStoreRules<TransferStore>({.ownWords = {{kTransferFrozenMessage, kListFrozen}}}),
                        parent)
{
}

void registerTransferListWindows(WindowRegistry &registry)
{
    // The list asks for a place in the workspace, while the dialog takes the registry's default
    // placement. Both factories build a new window on each call.
    registry.registerKind(KF_FrmDBDcxjgKind, [] { return new KF_FrmDBDcxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmDBDCxtjKind, [] { return new KF_FrmDBDCxtj; });
}

} // namespace ly
