/*
 * Builds the two purchase plan lists and their query dialogs from shared column, field and state
 * definitions. A dialog turns its entries into conditions on the columns of alias `a`, and each
 * list adds a fixed filter of its own to its view. The requirements list and its dialog start from
 * the same parts as the plan list and replace only what differs. Deleting is offered by the plan
 * list alone and goes through the plan store. The windows open by kind once
 * registerPurchasePlanListWindows has run.
 */
#include "purchasing/plans/PurchasePlanList.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/ListContext.h"
#include "purchasing/plans/PurchasePlan.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "purchasing/PurchaseQueryFields.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

const QString kMonthRange = QStringLiteral("会计月份应该在1到12之间!");

// Fields that show a name and compare the code their lookup or check left;
// a purchase class takes in its subclasses.
const PurchaseQueryFields &codeFields()
{
    using F = PurchaseField;
    using Q = Cg_PlanListQuery;
    // One table serves both the design and the conditions: the dialog picks its code fields from
    // it by id, and addConditionTerms hands over the whole table. A field added here must also be
    // named in commonFields or planQueryDesign to appear in the dialog.
    static const PurchaseQueryFields fields{
        {Q::Material, F::Material},
        {Q::Supplier, F::Supplier},
        {Q::Department, F::Department, QStringLiteral("计划部门:")},
        {Q::Planner, F::Person, QStringLiteral("计划人:")},
        {Q::Buyer, F::Buyer},
        {Q::PurSort, F::PurSort},
    };
    return fields;
}

// Made anew for each call, so it works on the connection the list passes in and with the context
// as listContext gives it at that moment.
PurchasePlanStore listStore(Connection &conn)
{
    return PurchasePlanStore(conn, listContext<PurchasePlanContext>());
}

// The columns that the date range, the number field and the state groups below name are listed
// here under the same alias; keep both sides in step when a condition is added.
QStringList planQueryColumns()
{
    return {QStringLiteral("a.KjYear"),      QStringLiteral("a.Period"),       QStringLiteral("a.PurPlanDate"),
            QStringLiteral("a.PurPlanNum"),  QStringLiteral("a.PurSortCode"),  QStringLiteral("a.MNumber"),
            QStringLiteral("a.SupplierCode"), QStringLiteral("a.DeptCode"),    QStringLiteral("a.PersonCode"),
            QStringLiteral("a.Buyer"),       QStringLiteral("a.Checker"),      QStringLiteral("a.ExigenceFlag"),
            QStringLiteral("a.transmitter"), QStringLiteral("a.FinishFlag"),   QStringLiteral("a.PurPlanType")};
}

// Used twice, for the two date fields in commonFields and for the order check in planQueryDesign,
// so that the fields and their check cannot drift apart.
QueryRange planDates()
{
    return {.from = Cg_PlanListQuery::DateFrom, .to = Cg_PlanListQuery::DateTo, .label = QStringLiteral("计划日期:"),
            .toLabel = QString(), .column = QStringLiteral("a.PurPlanDate"), .kind = QueryValueKind::Date,
            .message = QStringLiteral("查询计划日期范围应由小到大!")};
}

QVector<QueryFieldDesign> commonFields()
{
    using Q = Cg_PlanListQuery;
    return queryFields(AccountPeriodFields{.year = Q::Year, .month = Q::Month}.fields(), planDates(),
                       queryTextField(Q::Number, QStringLiteral("计划单号:"), QStringLiteral("a.PurPlanNum")),
                       codeFields().fields({Q::PurSort, Q::Material}));
}

// Issue has no flag column: a plan counts as issued when `transmitter` holds a name, so that group
// tests for blank, while urgency and closing test their flags.
QVector<QueryOptionGroupDesign> stateGroups()
{
    return {
        queryAuditStateGroup(),
        flagStateGroup(QStringLiteral("是否紧急计划"), QStringLiteral("a.ExigenceFlag"), QStringLiteral("正常"),
                       QStringLiteral("紧急")),
        queryBlankStateGroup(QStringLiteral("下达状态"), QStringLiteral("未下达"), QStringLiteral("已下达"),
                             QStringLiteral("a.transmitter")),
        flagStateGroup(QStringLiteral("关闭状态"), QStringLiteral("a.FinishFlag"), QStringLiteral("未关闭"),
                       QStringLiteral("已关闭")),
    };
}

} // namespace

// --------------------------------------------------------------- the plan list

QVector<ListColumn> planListColumns(bool requirements, int first, int count)
{
    // The order fixes the column codes, counted from `first`: with first = 1, Quantity at index 12
    // becomes "013", the code both lists name as their quantity column. Inserting a field before
    // it means changing that code and the date indices below.
    const QStringList fields{
        QStringLiteral("KjYear"),      QStringLiteral("Period"),         QStringLiteral("PurPlanDate"),
        QStringLiteral("PurPlanNum"),  QStringLiteral("PurPlanType"),    QStringLiteral("ExigenceFlag"),
        QStringLiteral("DeptName"),    QStringLiteral("PersonName"),     QStringLiteral("SupplierName"),
        QStringLiteral("MNumber"),     QStringLiteral("MName"),
        requirements ? QStringLiteral("PrimaryUnitName") : QStringLiteral("PurUnitName"),
        QStringLiteral("Quantity"),    QStringLiteral("PlanArriveDate"), QStringLiteral("Maker"),
        QStringLiteral("Checker"),     QStringLiteral("PurSortName"),    QStringLiteral("transmitter"),
        QStringLiteral("BuyerName")};
    // Index 2 is PurPlanDate and 13 is PlanArriveDate. `count` cuts from the end, so the remaining
    // indices stay put: a count of 12 ends with the unit name and leaves out quantity and arrival
    // date.
    return numberedListColumns(
        fields.mid(0, count), [](int i) { return (i == 2 || i == 13) ? ListCell::Date : ListCell::Text; }, first);
}

ListWindowDesign Cg_planlist::planListDesign()
{
    // Static, because the constructor calls it for the base class's argument, before the window
    // itself exists. The query name given here matches the dialog kind registered at the end, so a
    // rename has to touch both.
    ListWindowDesign d = purchaseListDesign(QStringLiteral("Cg_planlist"), QStringLiteral("采购计划列表"),
                                            QStringLiteral("Cg_PlanList"), kRightPlanEdit,
                                            QStringLiteral("Cg_PlanListQuery"), QStringLiteral("Cg_planinput"));
    setPurchaseBillTables(d, QStringLiteral("Cg_V_PlanBill"), QStringLiteral("PurPlan"));
    d.columns = planListColumns(false);
    d.messages = purchaseListMessages(QStringLiteral("采购计划"), kPlanListAuditedMessage);
    return d;
}

// The store re-checks audit and type under the plan's lock; plans never
// released into purchasing stay out of the list.
Cg_planlist::Cg_planlist(QWidget *parent)
    : PurchaseListWindow(planListDesign(), {.quantity = {QStringLiteral("013")}},
                         {.exists = [](Connection &conn, qint64 id) { return listStore(conn).exists(id); },
                          .remove = [](Connection &conn, qint64 id) { return listStore(conn).remove(id, true); }},
                         parent, {QStringLiteral("a.PurPlanStyle <> 0"), {}})
{
}

// --------------------------------------------------------------- its query dialog

QueryDialogDesign Cg_PlanListQuery::planQueryDesign()
{
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("Cg_PlanListQuery"), QStringLiteral("采购计划列表查询条件"), 30,
                                              planQueryColumns());
    // The year, month, date, number, class and material fields come first, then the four remaining
    // code fields of the table.
    d.fields = commonFields() + codeFields().fields({Supplier, Department, Planner, Buyer});
    d.optionGroups = stateGroups();
    // Only the date range is checked through the design; the month's bounds are checked in
    // checkRanges.
    d.ranges = {planDates().check()};
    return d;
}

Cg_PlanListQuery::Cg_PlanListQuery(QWidget *parent) : QueryDialog(planQueryDesign(), parent) {}
// Lets a derived dialog bring its own design and still inherit the month check and the code
// conditions.
Cg_PlanListQuery::Cg_PlanListQuery(QueryDialogDesign design, QWidget *parent) : QueryDialog(std::move(design), parent) {}

bool Cg_PlanListQuery::checkRanges()
{
    // An empty month sets no condition and passes. Text that is no number converts to 0 and is
    // refused just as 13 is.
    if (const QString month = text(Month); !month.isEmpty()) {
        const int m = month.toInt();
        if (m < 1 || m > 12) {
            ShowMsg(kMonthRange, MsgOk, IconInformation);
            if (EntryField *f = field(Month))
                f->setFocus();
            return false;
        }
    }
    // Runs last, so the date range is judged only once the month is in order and the user gets one
    // message at a time.
    return QueryDialog::checkRanges();
}

void Cg_PlanListQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // These fields need terms of their own because what they show is a name, while the condition
    // has to compare the code kept behind it.
    codeFields().addTerms(*this, builder);
}

// --------------------------------------------------------------- the requirements plan list

ListWindowDesign Cg_ScxqList::requirementsListDesign()
{
    // Shares "Cg_PlanList" with the plan list in this call, but gets its own right, query dialog
    // and report code.
    ListWindowDesign d = purchaseListDesign(QStringLiteral("Cg_ScxqList"), QStringLiteral("采购计划（MRP生成）列表"),
                                            QStringLiteral("Cg_PlanList"), kRightRequirementsList,
                                            QStringLiteral("Cg_ScxqListQuery"), QStringLiteral("Cg_planinput"));
    d.reportCode = QStringLiteral("Cg_ScxqList");
    // Read only, in the order the plans were made.
    setPurchaseBillTables(d, QStringLiteral("Cg_V_FullPlanBill"), QStringLiteral("PurPlan"));
    // Ordering by plan id and then line id keeps the lines of one plan together. This and the
    // settings below follow the helper calls because they replace what those put into the design.
    d.order = QStringLiteral("a.PurPlanMainID, a.PurPlanSubID, a.PurPlanDate");
    d.lineTable.clear();
    d.columns = planListColumns(true);
    d.openMode = OpenMode::Process;
    d.canAdd = false;
    d.canDelete = false;
    // With adding and deleting switched off, the vanished plan is the one case given a text here.
    d.messages = {.vanished = kPlanVanishedMessage};
    return d;
}

// The empty action set goes with canDelete = false: no exists or remove step is supplied. The
// filter tests the type alone and not PurPlanStyle, so plans with style 0 are listed too.
Cg_ScxqList::Cg_ScxqList(QWidget *parent)
    : PurchaseListWindow(requirementsListDesign(), {.quantity = {QStringLiteral("013")}}, {}, parent,
                         {QStringLiteral("a.PurPlanType = ?"), {kPlanTypeMrp}})
{
}

QueryDialogDesign Cg_ScxqListQuery::requirementsQueryDesign()
{
    // Starts from the finished design of the plan list's dialog, so fields, state groups and the
    // date check are the same in both, and a change there shows up here as well.
    QueryDialogDesign d = Cg_PlanListQuery::planQueryDesign();
    d.name = QStringLiteral("Cg_ScxqListQuery");
    d.fieldGroup = QStringLiteral("Cg_ScxqQuery");
    d.caption = QStringLiteral("采购计划（MRP生成）列表查询条件");
    return d;
}

Cg_ScxqListQuery::Cg_ScxqListQuery(QWidget *parent) : Cg_PlanListQuery(requirementsQueryDesign(), parent) {}

void registerPurchasePlanListWindows(WindowRegistry &registry)
{
    // The lists are placed in the workspace, while the query dialogs keep the default placement of
    // registerKind.
    registry.registerKind(Cg_planlistKind, [] { return new Cg_planlist; }, Placement::Workspace);
    registry.registerKind(Cg_PlanListQueryKind, [] { return new Cg_PlanListQuery; });
    registry.registerKind(Cg_ScxqListKind, [] { return new Cg_ScxqList; }, Placement::Workspace);
    registry.registerKind(Cg_ScxqListQueryKind, [] { return new Cg_ScxqListQuery; });
}

} // namespace ly
