#include "purchasing/plans/PurchasePlanList.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/ListContext.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/plans/PurchasePlan.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "templates/QueryCodeTerms.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

QVector<ListColumn> planColumns(bool requirements)
{
    using L = ListCell;
    return {
        {QStringLiteral("001"), QStringLiteral("KjYear")},
        {QStringLiteral("002"), QStringLiteral("Period")},
        {QStringLiteral("003"), QStringLiteral("PurPlanDate"), L::Date},
        {QStringLiteral("004"), QStringLiteral("PurPlanNum")},
        {QStringLiteral("005"), QStringLiteral("PurPlanType")},
        {QStringLiteral("006"), QStringLiteral("ExigenceFlag")},
        {QStringLiteral("007"), QStringLiteral("DeptName")},
        {QStringLiteral("008"), QStringLiteral("PersonName")},
        {QStringLiteral("009"), QStringLiteral("SupplierName")},
        {QStringLiteral("010"), QStringLiteral("MNumber")},
        {QStringLiteral("011"), QStringLiteral("MName")},
        {QStringLiteral("012"), requirements ? QStringLiteral("PrimaryUnitName") : QStringLiteral("PurUnitName")},
        {QStringLiteral("013"), QStringLiteral("Quantity")},
        {QStringLiteral("014"), QStringLiteral("PlanArriveDate"), L::Date},
        {QStringLiteral("015"), QStringLiteral("Maker")},
        {QStringLiteral("016"), QStringLiteral("Checker")},
        {QStringLiteral("017"), QStringLiteral("PurSortName")},
        {QStringLiteral("018"), QStringLiteral("transmitter")},
        {QStringLiteral("019"), QStringLiteral("BuyerName")},
    };
}

const QString kMonthRange = QStringLiteral("会计月份应该在1到12之间!");

constexpr QueryCodeField kCodeFields[] = {
    {Cg_PlanListQuery::Material, "a.MNumber"},      {Cg_PlanListQuery::Supplier, "a.SupplierCode"},
    {Cg_PlanListQuery::Department, "a.DeptCode"},   {Cg_PlanListQuery::Planner, "a.PersonCode"},
    {Cg_PlanListQuery::Buyer, "a.Buyer"},
};

QStringList planQueryColumns()
{
    return {QStringLiteral("a.KjYear"),      QStringLiteral("a.Period"),       QStringLiteral("a.PurPlanDate"),
            QStringLiteral("a.PurPlanNum"),  QStringLiteral("a.PurSortCode"),  QStringLiteral("a.MNumber"),
            QStringLiteral("a.SupplierCode"), QStringLiteral("a.DeptCode"),    QStringLiteral("a.PersonCode"),
            QStringLiteral("a.Buyer"),       QStringLiteral("a.Checker"),      QStringLiteral("a.ExigenceFlag"),
            QStringLiteral("a.transmitter"), QStringLiteral("a.FinishFlag"),   QStringLiteral("a.PurPlanType")};
}

QueryRange planDates()
{
    return {.from = Cg_PlanListQuery::DateFrom, .to = Cg_PlanListQuery::DateTo, .label = QStringLiteral("计划日期:"),
            .toLabel = QString(), .column = QStringLiteral("a.PurPlanDate"), .kind = QueryValueKind::Date,
            .message = QStringLiteral("查询计划日期范围应由小到大!")};
}

QVector<QueryFieldDesign> commonFields()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using F = QueryFieldDesign;
    return queryFields(
        F{.index = Cg_PlanListQuery::Year, .label = QStringLiteral("会计年度:"), .column = QStringLiteral("a.KjYear"),
          .compare = C::Equal, .kind = K::Number},
        F{.index = Cg_PlanListQuery::Month, .label = QStringLiteral("会计月份:"), .column = QStringLiteral("a.Period"),
          .compare = C::Equal, .kind = K::Number},
        planDates(),
        QVector<F>{
            {.index = Cg_PlanListQuery::Number, .label = QStringLiteral("计划单号:"),
             .column = QStringLiteral("a.PurPlanNum"), .compare = C::Equal},
            {.index = Cg_PlanListQuery::PurSort, .label = QStringLiteral("采购物料分类:")},
            {.index = Cg_PlanListQuery::Material, .label = QStringLiteral("物料编码:")},
        });
}

QVector<QueryOptionGroupDesign> stateGroups()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    return {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("是否紧急计划"),
         .options = {QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("紧急")},
         .column = QStringLiteral("a.ExigenceFlag"),
         .rules = {{}, {.compare = C::Equal, .value = 0, .kind = K::Number},
                   {.compare = C::Equal, .value = 1, .kind = K::Number}}},
        {.caption = QStringLiteral("下达状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未下达"), QStringLiteral("已下达")},
         .column = QStringLiteral("a.transmitter"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("关闭状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未关闭"), QStringLiteral("已关闭")},
         .column = QStringLiteral("a.FinishFlag"),
         .rules = {{}, {.compare = C::Equal, .value = 0, .kind = K::Number},
                   {.compare = C::Equal, .value = 1, .kind = K::Number}}},
    };
}

} // namespace

// --------------------------------------------------------------- the plan list

ListWindowDesign Cg_planlist::planListDesign()
{
    ListWindowDesign d;
    d.name = QStringLiteral("Cg_planlist");
    d.caption = QStringLiteral("采购计划列表");
    d.printTitle = QStringLiteral("采购计划列表");
    d.gridCode = QStringLiteral("Cg_PlanList");
    d.reportCode = QStringLiteral("Cg_PlanList");
    d.rightCode = kRightPlanEdit;
    d.queryKind = QStringLiteral("Cg_PlanListQuery");
    d.documentKind = QStringLiteral("Cg_planinput");
    d.idField = QStringLiteral("PurPlanMainID");
    d.source = QStringLiteral("Cg_V_PlanBill");
    d.order = QStringLiteral("a.PurPlanDate DESC, a.PurPlanMainID, a.PurPlanSubID");
    d.mainTable = QStringLiteral("Cg_PurPlanMain");
    d.lineTable = QStringLiteral("Cg_PurPlanSub");
    d.columns = planColumns(false);
    d.messages = {
        .vanished = kPlanVanishedMessage,
        .refresh = QStringLiteral("采购计划发生变化,是否刷新采购计划列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前采购计划?"),
        .audited = kPlanListAuditedMessage,
        .deleteFailed = QStringLiteral("删除采购计划过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Cg_planlist::Cg_planlist(QWidget *parent) : ListWindow(planListDesign(), parent) {}

// Plans never released into purchasing stay out of the list.
QueryCondition Cg_planlist::dialogCondition()
{
    QueryCondition c = ListWindow::dialogCondition();
    c.sql += QStringLiteral(" AND a.PurPlanStyle <> 0");
    return c;
}

void Cg_planlist::listLoaded(Connection &)
{
    formatListColumns(*this, {QStringLiteral("013")}, quantityListFormat());
}

bool Cg_planlist::recordExists(Connection &conn, qint64 id)
{
    return PurchasePlanStore(conn, listContext<PurchasePlanContext>()).exists(id);
}

ListDeleteOutcome Cg_planlist::deleteRecord(Connection &conn, qint64 id)
{
    // The store re-checks audit and type under the plan's lock.
    const BillOutcome o = PurchasePlanStore(conn, listContext<PurchasePlanContext>()).remove(id, true);
    if (o)
        return {};
    if (o.message == kPlanVanishedMessage)
        return {ListDeleteOutcome::Gone, design().messages.vanished, o.icon};
    if (o.message == kPlanDeleteFailed)
        return {ListDeleteOutcome::Refused, design().messages.deleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

// --------------------------------------------------------------- its query dialog

QueryDialogDesign Cg_PlanListQuery::planQueryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_PlanListQuery");
    d.caption = QStringLiteral("采购计划列表查询条件");
    d.columns = planQueryColumns();
    d.fields = commonFields();
    d.fields += {
        {.index = Supplier, .label = QStringLiteral("供应商:")},
        {.index = Department, .label = QStringLiteral("计划部门:")},
        {.index = Planner, .label = QStringLiteral("计划人:")},
        {.index = Buyer, .label = QStringLiteral("采购员:")},
    };
    d.optionGroups = stateGroups();
    d.ranges = {planDates().check()};
    return d;
}

Cg_PlanListQuery::Cg_PlanListQuery(QWidget *parent) : QueryDialog(planQueryDesign(), parent) {}
Cg_PlanListQuery::Cg_PlanListQuery(QueryDialogDesign design, QWidget *parent) : QueryDialog(std::move(design), parent) {}

bool Cg_PlanListQuery::checkRanges()
{
    if (const QString month = text(Month); !month.isEmpty()) {
        const int m = month.toInt();
        if (m < 1 || m > 12) {
            ShowMsg(kMonthRange, MsgOk, IconInformation);
            if (EntryField *f = field(Month))
                f->setFocus();
            return false;
        }
    }
    return QueryDialog::checkRanges();
}

void Cg_PlanListQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    addCodeTerms(*this, builder, kCodeFields);
    // A purchase class takes in its subclasses.
    addCodeTerm(*this, builder, PurSort, QStringLiteral("a.PurSortCode"), QueryCompare::CodePrefix);
}

// --------------------------------------------------------------- the requirements plan list

ListWindowDesign Cg_ScxqList::requirementsListDesign()
{
    ListWindowDesign d;
    d.name = QStringLiteral("Cg_ScxqList");
    d.caption = QStringLiteral("采购计划（MRP生成）列表");
    d.printTitle = QStringLiteral("采购计划（MRP生成）列表");
    d.gridCode = QStringLiteral("Cg_PlanList");
    d.reportCode = QStringLiteral("Cg_ScxqList");
    d.rightCode = kRightRequirementsList;
    d.queryKind = QStringLiteral("Cg_ScxqListQuery");
    d.documentKind = QStringLiteral("Cg_planinput");
    d.idField = QStringLiteral("PurPlanMainID");
    d.source = QStringLiteral("Cg_V_FullPlanBill");
    d.order = QStringLiteral("a.PurPlanMainID, a.PurPlanSubID, a.PurPlanDate");
    d.mainTable = QStringLiteral("Cg_PurPlanMain");
    d.columns = planColumns(true);
    d.openMode = OpenMode::Process;
    d.canAdd = false;
    d.canDelete = false;
    d.messages = {.vanished = kPlanVanishedMessage};
    return d;
}

Cg_ScxqList::Cg_ScxqList(QWidget *parent) : ListWindow(requirementsListDesign(), parent) {}

QueryCondition Cg_ScxqList::dialogCondition()
{
    QueryCondition c = ListWindow::dialogCondition();
    c.sql += QStringLiteral(" AND a.PurPlanType = ?");
    c.args.append(kPlanTypeMrp);
    return c;
}

void Cg_ScxqList::listLoaded(Connection &)
{
    formatListColumns(*this, {QStringLiteral("013")}, quantityListFormat());
}

QueryDialogDesign Cg_ScxqListQuery::requirementsQueryDesign()
{
    QueryDialogDesign d = Cg_PlanListQuery::planQueryDesign();
    d.name = QStringLiteral("Cg_ScxqListQuery");
    d.fieldGroup = QStringLiteral("Cg_ScxqQuery");
    d.caption = QStringLiteral("采购计划（MRP生成）列表查询条件");
    return d;
}

Cg_ScxqListQuery::Cg_ScxqListQuery(QWidget *parent) : Cg_PlanListQuery(requirementsQueryDesign(), parent) {}

void registerPurchasePlanListWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_planlistKind, [] { return new Cg_planlist; }, Placement::Workspace);
    registry.registerKind(Cg_PlanListQueryKind, [] { return new Cg_PlanListQuery; });
    registry.registerKind(Cg_ScxqListKind, [] { return new Cg_ScxqList; }, Placement::Workspace);
    registry.registerKind(Cg_ScxqListQueryKind, [] { return new Cg_ScxqListQuery; });
}

} // namespace ly
