#include "sales/reports/PlanExecutionReports.h"

#include "core/Session.h"
#include "db/Connection.h"

#include <QComboBox>

namespace ly {

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

ReportWindowDesign planDesign(const char *name, const char *caption, const char *query)
{
    ReportWindowDesign r;
    r.list.name = s(name);
    r.list.caption = r.list.printTitle = s(caption);
    r.list.gridCode = r.list.reportCode = s(name);
    r.list.queryKind = s(query);
    r.list.canOpen = false;
    // "合计" stands in the first column whether it is shown or not.
    r.totalsKey = s("001");
    r.conditionCaptions = {s("年度:"), s("起始月份:"), s("截止月份:")};
    return r;
}

// Year, the month lists (the empty item, then 1 to 12, both back to the
// empty item on 全清) and the fields after them.
SalesDialogDesign planDialog(const char *name, const char *group, const char *caption,
                             QVector<QueryFieldDesign> more)
{
    SalesDialogDesign d;
    d.query.name = s(name);
    d.query.fieldGroup = s(group);
    d.query.caption = s(caption);
    d.query.fields = {{.index = 0, .label = s("年度:")},
                      {.index = 1, .label = s("部门名称:"), .lookupButtonInDesign = true,
                       .source = QueryValueSource::Tag}};
    d.query.fields << more;
    QStringList months{QString()};
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    d.query.combos = {{.label = s("月份:"), .items = months}, {.label = s("—"), .items = months}};
    d.fields.year = 0;
    d.fields.department = 1;
    d.monthRange = true;
    return d;
}

QueryFieldDesign codeField(int index, const char *label)
{
    return {.index = index, .label = s(label), .lookupButtonInDesign = true, .source = QueryValueSource::Tag};
}

// The goods field keeps the code itself in its text.
QueryFieldDesign goodsField(int index)
{
    return {.index = index, .label = s("货物编码:"), .lookupButtonInDesign = true};
}

} // namespace

SalesDialogDesign depExecuteQueryDesign()
{
    return planDialog("Xs_P_DepExecuteQuery", "Xs_P_DepExecuteQuery", "部门销售计划执行情况查询条件", {});
}

SalesDialogDesign cusExecuteQueryDesign()
{
    SalesDialogDesign d = planDialog("Xs_P_CusExecuteQuery", "Xs_P_CusExecQuery", "客户销售计划执行情况查询条件",
                                     {codeField(2, "客户:")});
    d.fields.customer = 2;
    return d;
}

SalesDialogDesign wareExecuteQueryDesign()
{
    SalesDialogDesign d = planDialog("Xs_P_WareExecuteQuery", "Xs_P_WareExecQuery", "货物销售计划执行情况查询条件",
                                     {goodsField(2)});
    d.fields.goods = 2;
    return d;
}

SalesDialogDesign personExecuteQueryDesign()
{
    SalesDialogDesign d =
        planDialog("Xs_P_PersonExecuteQuery", "Xs_P_PersonExecQuery", "销售员销售计划执行情况查询条件",
                   {codeField(2, "销售员:"), goodsField(3)});
    d.fields.salesperson = 2;
    d.fields.goods = 3;
    return d;
}

PlanExecutionWindow::PlanExecutionWindow(PlanExecutionKind kind, ReportWindowDesign design, QWidget *parent)
    : SalesReportWindow(std::move(design), {}, parent), kind_(kind)
{
}

SalesReportStatement PlanExecutionWindow::salesStatement(Connection &conn, const SalesReportQuery &)
{
    const AccountSetParams &p = Session::current().params;
    const PlanExecutionQuery query(conn.dialect(), {p.Int_QuantityDecimals, p.Int_AmountDecimals});
    return query.statement(kind_, salesDialog()->conditions());
}

QStringList PlanExecutionWindow::conditionLabelValues()
{
    SalesReportQueryDialog *d = salesDialog();
    if (!d)
        return {};
    return {d->text(d->salesDesign().fields.year), d->comboText(0), d->comboText(1)};
}

Xs_P_DepExecute::Xs_P_DepExecute(QWidget *parent)
    : PlanExecutionWindow(PlanExecutionKind::Department,
                          planDesign("Xs_P_DepExecute", "部门销售计划执行情况", "Xs_P_DepExecuteQuery"), parent)
{
}

Xs_P_CusExecute::Xs_P_CusExecute(QWidget *parent)
    : PlanExecutionWindow(PlanExecutionKind::Customer,
                          planDesign("Xs_P_CusExecute", "客户销售计划执行情况", "Xs_P_CusExecuteQuery"), parent)
{
}

Xs_P_WareExecute::Xs_P_WareExecute(QWidget *parent)
    : PlanExecutionWindow(PlanExecutionKind::Goods,
                          planDesign("Xs_P_WareExecute", "货物销售计划执行情况", "Xs_P_WareExecuteQuery"), parent)
{
}

Xs_P_PersonExecute::Xs_P_PersonExecute(QWidget *parent)
    : PlanExecutionWindow(PlanExecutionKind::Salesperson,
                          planDesign("Xs_P_PersonExecute", "销售员销售计划执行情况", "Xs_P_PersonExecuteQuery"),
                          parent)
{
}

void registerPlanExecutionReports(WindowRegistry &registry)
{
    registry.registerKind(Xs_P_DepExecuteKind, [] { return new Xs_P_DepExecute; }, Placement::Workspace);
    registry.registerKind(Xs_P_CusExecuteKind, [] { return new Xs_P_CusExecute; }, Placement::Workspace);
    registry.registerKind(Xs_P_WareExecuteKind, [] { return new Xs_P_WareExecute; }, Placement::Workspace);
    registry.registerKind(Xs_P_PersonExecuteKind, [] { return new Xs_P_PersonExecute; }, Placement::Workspace);
    const auto dialog = [&registry](const char *kind, SalesDialogDesign (*design)()) {
        registry.registerKind(WindowKind<NoParams, QueryDialogResult>{kind},
                              [design] { return new SalesReportQueryDialog(design()); });
    };
    dialog("Xs_P_DepExecuteQuery", depExecuteQueryDesign);
    dialog("Xs_P_CusExecuteQuery", cusExecuteQueryDesign);
    dialog("Xs_P_WareExecuteQuery", wareExecuteQueryDesign);
    dialog("Xs_P_PersonExecuteQuery", personExecuteQueryDesign);
}

} // namespace ly
