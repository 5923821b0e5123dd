/*
 * Provides the condition window and the result list for opening stock bills. The condition window
 * builds SQL terms on the alias `a`, the list's query puts them behind its view under that same
 * alias, and the rows come back numbered by bill. Deleting from the list goes through
 * OpeningStockStore, which makes the final decision. Once the initialisation is complete the list
 * turns off two of its actions when it loads.
 */
#include "warehouse/opening/OpeningStockList.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/opening/OpeningStock.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QTabWidget>

namespace ly {

namespace {

// Stands in for the store's posted message, which also speaks of modifying, in a list where the
// refused action is a delete.
const QString kListPostedMessage = QStringLiteral("该期初单据已记帐,不能删除!");

} // namespace

QueryDialogDesign KF_FrmStartCxtj::queryDesign()
{
    // Each name here carries the prefix `a.`, the alias that queryRows gives the view; renaming it
    // there breaks the conditions built here.
    QueryDialogDesign d = listQueryDesign(
        QStringLiteral("KF_FrmStartCxtj"), QStringLiteral("KF_StartCxtj"), QStringLiteral("期初数据列表查询条件"),
        {QStringLiteral("a.BillNum"), QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"),
         QStringLiteral("a.SupplierCode"), QStringLiteral("a.BatchNum"), QStringLiteral("a.Quan"),
         QStringLiteral("a.EMoney"), QStringLiteral("a.DeptCode"), QStringLiteral("a.MArea")});
    // Each range is kept in a variable because it is used twice below, once for its input fields
    // and once for its check, and both must refer to the same pair of fields.
    const QueryRange numbers = billNumberRange(NumberFrom, NumberTo);
    const QueryRange quantities = quantityRange(QuantityFrom, QuantityTo, QStringLiteral("a.Quan"));
    const QueryRange amounts = amountRange(AmountFrom, AmountTo, QStringLiteral("a.EMoney"));
    // The warehouse by the code a check or lookup left (addConditionTerms).
    const QueryStockFields stock{
        .warehouse = Warehouse, .area = Area, .materialClass = MaterialClass, .material = Material};
    d.fields = queryFields(
        stock.warehouseField(), numbers, stock.materialClassField(), stock.materialField(),
        taggedCodeField(Supplier, QStringLiteral("供应商:"), QStringLiteral("a.SupplierCode")),
        queryTextField(Batch, QStringLiteral("批号:"), QStringLiteral("a.BatchNum")), quantities, amounts,
        taggedCodeField(Dept, QStringLiteral("部门:"), QStringLiteral("a.DeptCode")), stock.areaField());
    // A range whose fields are shown above but which is left out here would go without its check.
    d.ranges = {numbers.check(), quantities.check(), amounts.check()};
    return d;
}

// The design is built while the base class is still being constructed, so queryDesign can use
// nothing of the window itself.
KF_FrmStartCxtj::KF_FrmStartCxtj(QWidget *parent)
    : WarehouseListQuery(queryDesign(),
                         {.pages = listQueryPages(Warehouse, Batch, QuantityFrom, Area),
                          .warehouses = {{Warehouse, Area}},
                          .rangesOpenAtZero = true,
                          .warehouseTerm = WarehouseQueryRules::OwnWarehouses},
                         parent)
{
}

// Ties the list to its data: rows are read from the view, while the main and line tables name
// where the bills are stored. The two id fields must be columns of the view, since queryRows
// selects and sorts by them. BillSeq is the exception among the columns: the view does not supply
// it, the outer SELECT of queryRows does.
ListWindowDesign KF_FrmStartcxjg::listDesign()
{
    using L = ListCell;
    return documentListDesign(
        {.name = QStringLiteral("KF_FrmStartcxjg"),
         .caption = QStringLiteral("期初数据列表"),
         .gridCode = QStringLiteral("KF_StartCxjg"),
         .rightCode = kOpeningStockRight,
         .queryKind = QStringLiteral("KF_FrmStartCxtj"),
         .documentKind = QStringLiteral("KF_StartInput"),
         .source = QStringLiteral("KF_V_Start"),
         .idField = QStringLiteral("StartMainId"),
         .lineIdField = QStringLiteral("StartSubId"),
         .mainTable = QStringLiteral("Kf_StartMain"),
         .lineTable = QStringLiteral("Kf_StartSub"),
         .auditColumn = QStringLiteral("ChalkitupMan")},
        {
            {{}, QStringLiteral("BillSeq"), L::Text, 1},
            {QStringLiteral("001"), QStringLiteral("WhName")},
            {QStringLiteral("002"), QStringLiteral("MNumber")},
            {QStringLiteral("003"), QStringLiteral("BillNum")},
            {QStringLiteral("004"), QStringLiteral("SupplierName")},
            {QStringLiteral("005"), QStringLiteral("DeptName")},
            {QStringLiteral("011"), QStringLiteral("MName")},
            {QStringLiteral("006"), QStringLiteral("Quan"), L::NonZero},
            {QStringLiteral("007"), QStringLiteral("Price"), L::NonZero},
            {QStringLiteral("008"), QStringLiteral("EMoney"), L::NonZero},
            {QStringLiteral("009"), QStringLiteral("MAreaName")},
            {QStringLiteral("010"), QStringLiteral("BatchNum")},
        },
        documentListMessages(QStringLiteral("期初单据"), kOpeningStockVanishedMessage, kListPostedMessage));
}

// The store decides again under its locks.
KF_FrmStartcxjg::KF_FrmStartcxjg(QWidget *parent)
    : StoreDeletingList(listDesign(),
                        sessionStoreRules<OpeningStockStore>(
                            {.ownWords = {{kOpeningStockPostedMessage, kListPostedMessage}}}),
                        parent)
{
}

// The base class runs first, so the actions are switched off after its own set-up. Nothing here
// switches them on again, and an action the window does not have is skipped.
void KF_FrmStartcxjg::listLoaded(Connection &conn)
{
    ListWindow::listLoaded(conn);
    // Part of the list's set-up: a flag that cannot be read is no answer.
    if (IsStockInitDone(conn))
        for (const char *key : {"xz", "sc"})
            if (QAction *a = action(QString::fromLatin1(key)))
                a->setEnabled(false);
}

// Every line of a bill carries the bill's sequence number in the result:
// the rank of its id among the ids the condition lets through.
RecordSet KF_FrmStartcxjg::queryRows(Connection &conn, const QueryCondition &condition)
{
    // The ids are selected ahead of the visible columns because the outer SELECT ranks and sorts
    // by them, even though the list does not show them as columns.
    QStringList items{QStringLiteral("a.StartMainId"), QStringLiteral("a.StartSubId")};
    for (const ListColumn &c : design().columns)
        if (c.position == 0)
            items << columnExpression(c);
    // DENSE_RANK leaves no gaps: lines with bill ids 7, 7 and 12 get 1, 1 and 2. The number
    // therefore depends on the condition, and the same bill can have another one in the next
    // query. The condition text follows the alias directly, so it must bring its own leading space
    // and WHERE, and its arguments are bound in the order of its placeholders. Sorting by bill and
    // then line keeps the lines of a bill together.
    return conn.query(QStringLiteral("SELECT r.*, DENSE_RANK() OVER (ORDER BY r.StartMainId) AS BillSeq FROM (SELECT ") +
                          items.join(QStringLiteral(", ")) + QStringLiteral(" FROM KF_V_Start a") + condition.sql +
                          QStringLiteral(") r ORDER BY r.StartMainId, r.StartSubId"),
                      condition.args);
}

void registerOpeningStockListWindows(WindowRegistry &registry)
{
    // Registers factories, not windows: a window is created only when its factory is called. The
    // list asks for a place in the workspace, while the condition window takes the registry's
    // default placement.
    registry.registerKind(KF_FrmStartcxjgKind, [] { return new KF_FrmStartcxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmStartCxtjKind, [] { return new KF_FrmStartCxtj; });
}

} // namespace ly
