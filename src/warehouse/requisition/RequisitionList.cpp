/*
 * Describes the requisition list and its query dialog to the shared list templates, which do the
 * querying and showing. Both windows hand a static design to their base class constructor, so
 * nearly everything here is data: columns, captions, ranges and messages. The one active part is
 * deleting, which the list passes to RequisitionStore through two callbacks. Registration makes
 * both windows available by their kind.
 */
#include "warehouse/requisition/RequisitionList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/requisition/Requisition.h"
#include "warehouse/posting/WarehouseQueryFields.h"

namespace ly {

namespace {

// The list's messages and the passOnCheck entry share this one constant, so the two texts cannot
// drift apart.
const QString kVanished = QStringLiteral("此领料申请单已被其他用户删除!");

// Called inside the callbacks, so each check or delete works with the session as it is at that
// moment and not as it was when the list was opened.
RequisitionContext sessionContext() { return RequisitionContext::fromSession(); }

} // namespace

// Static because the result is passed to the base constructor, before any member of the dialog
// exists. It must not depend on an instance.
QueryDialogDesign KF_FrmIssueApplyCxtj::queryDesign()
{
    QueryDialogDesign d = listQueryDesign(
        QStringLiteral("KF_FrmIssueApplyCxtj"), QStringLiteral("KF_IssueApplycxtj"),
        QStringLiteral("领料申请单列表查询条件"),
        {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"), QStringLiteral("a.WhCode"),
         QStringLiteral("a.IssueUse"), QStringLiteral("a.DeptCode"), QStringLiteral("a.InvSortCode"),
         QStringLiteral("a.MNumber"), QStringLiteral("a.IssueMoney"), QStringLiteral("a.IssueQuan"),
         QStringLiteral("a.Checker")});
    // Only the lower end of each range is named. The enum puts the upper end right after it (0/1,
    // 2/3, 9/10, 11/12), and a new field should not be put between the two.
    const ListQueryRanges r(DateFrom, QStringLiteral("单据日期:"), QStringLiteral("查询单据日期范围应由小到大!"), NumberFrom,
                            AmountFrom, QStringLiteral("a.IssueMoney"), QuantityFrom, QStringLiteral("a.IssueQuan"));
    // The warehouse by its code alone (addConditionTerms).
    const QueryStockFields stock{.warehouse = Warehouse, .materialClass = MaterialClass, .material = Material,
                                 .warehouseColumn = QStringLiteral("a.WhCode"),
                                 .warehouseCompare = QueryCompare::None};
    // The fields stand in the order of the Field enum: dates 0 and 1, numbers 2 and 3, warehouse
    // 4, use 5, department 6, material class 7, material 8, amounts 9 and 10, quantities 11 and
    // 12. Change the enum and this list together.
    d.fields = queryFields(
        r.dates, r.numbers, stock.warehouseField(),
        taggedCodeField(Use, QStringLiteral("领料用途:"), QStringLiteral("a.IssueUse")),
        taggedCodeField(Dept, QStringLiteral("领料部门:"), QStringLiteral("a.DeptCode")),
        stock.materialClassField(), stock.materialField(), r.amounts, r.quantities);
    d.optionGroups = {queryAuditStateGroup()};
    d.ranges = {r.dates.check(), r.numbers.check(), r.amounts.check(), r.quantities.check()};
    return d;
}

// The two pages are given by their first and last field, 0 to 8 and 9 to 12. A field added at the
// end of a page moves that page's bound, so the call has to change with the enum.
KF_FrmIssueApplyCxtj::KF_FrmIssueApplyCxtj(QWidget *parent)
    : WarehouseListQuery(
          queryDesign(), ownWarehousesOrNoneRules(Warehouse, listQueryPages(DateFrom, Material, AmountFrom, QuantityTo)),
          parent)
{
}

ListWindowDesign KF_FrmIssueApplyCxjg::listDesign()
{
    using L = ListCell;
    // The query and document kinds repeat the names under which those windows are declared, so
    // renaming a window kind means changing the string here too. The column codes skip 009, which
    // means that a code is not the column's position: 010 is the ninth column.
    return documentListDesign(
        {.name = QStringLiteral("KF_FrmIssueApplyCxjg"),
         .caption = QStringLiteral("领料申请单列表"),
         .gridCode = QStringLiteral("KF_IssueApplyCxjg"),
         .rightCode = kRightRequisitionEdit,
         .queryKind = QStringLiteral("KF_FrmIssueApplyCxtj"),
         .documentKind = QStringLiteral("KF_FrmIssueApply"),
         .source = QStringLiteral("KF_V_IssueApply"),
         .idField = QStringLiteral("IssueMainId"),
         .lineIdField = QStringLiteral("IssueSubId"),
         .mainTable = QStringLiteral("Kf_IssueMain"),
         .lineTable = QStringLiteral("Kf_IssueSub")},
        {
            {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
            {QStringLiteral("002"), QStringLiteral("WhName")},
            {QStringLiteral("003"), QStringLiteral("BillNum")},
            {QStringLiteral("004"), QStringLiteral("IssueUseName")},
            {QStringLiteral("005"), QStringLiteral("DeptName")},
            {QStringLiteral("006"), QStringLiteral("MNumber")},
            {QStringLiteral("007"), QStringLiteral("MName")},
            {QStringLiteral("008"), QStringLiteral("Model")},
            {QStringLiteral("010"), QStringLiteral("IssueQuan"), L::NonZero},
            {QStringLiteral("011"), QStringLiteral("Price"), L::NonZero},
            {QStringLiteral("012"), QStringLiteral("IssueMoney"), L::NonZero},
            {QStringLiteral("013"), QStringLiteral("Maker")},
            {QStringLiteral("014"), QStringLiteral("Checker")},
            {QStringLiteral("015"), QStringLiteral("ChalkItupMan")},
        },
        documentListMessages(QStringLiteral("领料申请单"), kVanished, QStringLiteral("领料申请单已审核或记帐,不能删除!")));
}

// The store checks it all again under the requisition's lock when it
// deletes. Its own failure text becomes the list's; a busy requisition or a
// lost connection is told as the store words it.
KF_FrmIssueApplyCxjg::KF_FrmIssueApplyCxjg(QWidget *parent)
    : StoreDeletingList(
          listDesign(),
          {.check = [](Connection &conn, qint64 id) {
               // A store is built for each call over the connection handed in, so the list holds
               // no store between calls. The used message has no entry among the list's own words,
               // unlike the passed and audited ones.
               return RequisitionStore(conn, sessionContext()).checkEditable(id);
           },
           .remove = [](Connection &conn, qint64 id) { return RequisitionStore(conn, sessionContext()).remove(id); },
           .passOnCheck = {kVanished},
           // The list words the edit lock's refusals as a delete's.
           .ownWords = {{kRequisitionPassedEditMessage, QStringLiteral("该单据是系统传递单据,不能删除!")},
                        {kRequisitionAuditedEditMessage, QStringLiteral("领料申请单已审核或记帐,不能删除!")}},
           .toldAsInformation = {kRequisitionPassedEditMessage, kRequisitionAuditedEditMessage,
                                 kRequisitionUsedMessage}},
          parent)
{
}

void registerRequisitionListWindows(WindowRegistry &registry)
{
    // The factories run only when a window is asked for. The list is placed in the workspace,
    // while the query dialog takes the registry's default placement.
    registry.registerKind(KF_FrmIssueApplyCxjgKind, [] { return new KF_FrmIssueApplyCxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmIssueApplyCxtjKind, [] { return new KF_FrmIssueApplyCxtj; });
}

} // namespace ly
