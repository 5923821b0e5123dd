/*
 * Describes the stocktake list and its query dialog as designs that shared base classes turn into
 * windows. The dialog yields conditions on columns of the list's source, and the list names the
 * dialog and the document window by their kinds. Deleting from the list goes through
 * StocktakeStore, first editable() for an early answer and then remove(), which decides under
 * lock. Apart from the designs and the two store calls, the windows keep no logic of their own
 * here.
 */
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

// Called while the base class is still being constructed, so it must not depend on any state of
// the window.
QueryDialogDesign KF_FrmPDDCxtj::queryDesign()
{
    QueryDialogDesign d = listQueryDesign(
        QStringLiteral("KF_FrmPDDCxtj"), QStringLiteral("KF_PDDCxtj"), QStringLiteral("盘点单列表查询条件"),
        {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"), QStringLiteral("a.WhCode"),
         QStringLiteral("a.DeptCode"), QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"),
         QStringLiteral("a.EMoney"), QStringLiteral("a.QuanInve"), QStringLiteral("a.MArea"),
         QStringLiteral("a.ChalkitupMan")});
    // Each range is given the number of its first field, the column it limits and, for dates, the
    // message for a reversed range.
    const ListQueryRanges r(DateFrom, QStringLiteral("日期:"), QStringLiteral("查询单据日期应由小到大!"), NumberFrom,
                            AmountFrom, QStringLiteral("a.EMoney"), QuantityFrom, QStringLiteral("a.QuanInve"));
    // The warehouse by the code a check or lookup left (addConditionTerms).
    const QueryStockFields stock{
        .warehouse = Warehouse, .area = Area, .materialClass = MaterialClass, .material = Material};
    d.fields = queryFields(
        r.dates, r.numbers, stock.warehouseField(),
        taggedCodeField(Dept, QStringLiteral("部门:"), QStringLiteral("a.DeptCode")),
        stock.materialClassField(), stock.materialField(), r.amounts, r.quantities, stock.areaField());
    // Not posted is an empty ChalkitupMan, posted a filled one.
    d.optionGroups = {queryBlankStateGroup(QStringLiteral("记帐状态"), QStringLiteral("未记帐"),
                                           QStringLiteral("已记帐"), QStringLiteral("a.ChalkitupMan"))};
    // The checks come from the same range objects as the fields above, so a range and its check
    // cannot drift apart when a field is moved.
    d.ranges = {r.dates.check(), r.numbers.check(), r.amounts.check(), r.quantities.check()};
    return d;
}

// Warehouse and Area are passed as a pair because an area belongs to a warehouse; checkLines()
// likewise looks areas up within the draft's warehouse.
KF_FrmPDDCxtj::KF_FrmPDDCxtj(QWidget *parent)
    : WarehouseListQuery(queryDesign(),
                         {.pages = listQueryPages(DateFrom, Material, AmountFrom, Area),
                          .warehouses = {{Warehouse, Area}},
                          .rangesOpenAtZero = true},
                         parent)
{
}

// The list has one row per counted line: a stocktake of three lines gives three rows with the same
// InventoryMainId and different InventorySubId values. DiffQuan exists only in the source given
// here, so column 019 depends on that subquery. For example, 0.3 counted against 0.1 on the books
// subtracts to 0.19999999999999998 in binary; rounding makes it 0.2, which a condition on 0.2 then
// finds. Like listDesign()'s counterpart in the dialog, it runs before the base class exists.
ListWindowDesign KF_FrmPDDcxjg::listDesign()
{
    using L = ListCell;
    // The difference (positive: a gain) is shown, never stored; rounded at the
    // quantity's decimals, as SQLite subtracts in binary floating point, so
    // that a condition on it compares the decimal shown.
    return documentListDesign(
        {.name = QStringLiteral("KF_FrmPDDcxjg"),
         .caption = QStringLiteral("盘点单列表"),
         .gridCode = QStringLiteral("KF_PDDCxjg"),
         .rightCode = kStocktakeRightEdit,
         .queryKind = QStringLiteral("KF_FrmPDDCxtj"),
         .documentKind = QStringLiteral("KF_FrmPDD"),
         .source = QStringLiteral("(SELECT v.*, ROUND(v.QuanInve - v.AccQuan, 6) AS DiffQuan FROM KF_V_PDD v)"),
         .idField = QStringLiteral("InventoryMainId"),
         .lineIdField = QStringLiteral("InventorySubId"),
         .mainTable = QStringLiteral("Kf_InventoryMain"),
         .lineTable = QStringLiteral("Kf_InventorySub"),
         .auditColumn = QStringLiteral("ChalkitupMan")},
        {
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
        },
        documentListMessages(QStringLiteral("盘点单"), QStringLiteral("此盘点单已被其他用户删除!"),
                             kStocktakeListPostedMessage));
}

// The store decides again under its lock.
KF_FrmPDDcxjg::KF_FrmPDDcxjg(QWidget *parent)
    : StoreDeletingList(listDesign(),
                        {.check = [](Connection &conn, qint64 id) {
                             // A store is built for each call from the session's context of that
                             // moment, so the operator's range is not taken from the time the
                             // window was opened.
                             return StocktakeStore(conn, sessionWarehouseContext()).editable(id);
                         },
                         .remove = [](Connection &conn, qint64 id) {
                             // remove() accepts the list's posted message directly. editable() has
                             // no such parameter and answers with the document window's message,
                             // which is why ownWords pairs the two texts.
                             return StocktakeStore(conn, sessionWarehouseContext())
                                 .remove(id, kStocktakeListPostedMessage);
                         },
                         .ownWords = {{kStocktakePostedMessage, kStocktakeListPostedMessage}}},
                        parent)
{
}

void registerStocktakeListWindows(WindowRegistry &registry)
{
    // Both kinds are needed together, as the list's design refers to the dialog through queryKind.
    // Each factory makes a new window on every call, and only the list asks for a place in the
    // workspace.
    registry.registerKind(KF_FrmPDDcxjgKind, [] { return new KF_FrmPDDcxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmPDDCxtjKind, [] { return new KF_FrmPDDCxtj; });
}

} // namespace ly
