/*
 * Describes the four plan execution reports with their query dialogs and registers both.
 * planExecutionReport assembles one report from the window design, a statement callback and a
 * labels callback. On a query the statement callback turns the dialog's entries into conditions
 * and has PlanExecutionQuery build the SQL for the report's kind. Names tie a report to its
 * dialog: the design asks for its own name plus "Query", and the registration at the end uses the
 * same names.
 */
#include "sales/reports/PlanExecutionReports.h"

#include "core/Session.h"
#include "db/Connection.h"

#include <QComboBox>

namespace ly {

namespace {

// Decodes UTF-8 because the captions are Chinese; read as Latin-1, each of their characters would
// fall apart into several.
QString s(const char *t) { return QString::fromUtf8(t); }

ReportWindowDesign planDesign(PlanExecutionKind kind)
{
    // The department report keeps these two values; each other kind replaces both.
    const char *name = "Xs_P_DepExecute", *caption = "部门销售计划执行情况";
    switch (kind) {
    case PlanExecutionKind::Customer:
        name = "Xs_P_CusExecute", caption = "客户销售计划执行情况";
        break;
    case PlanExecutionKind::Goods:
        name = "Xs_P_WareExecute", caption = "货物销售计划执行情况";
        break;
    case PlanExecutionKind::Salesperson:
        name = "Xs_P_PersonExecute", caption = "销售员销售计划执行情况";
        break;
    case PlanExecutionKind::Department:
        break;
    }
    ReportWindowDesign r;
    r.list.name = s(name);
    r.list.caption = r.list.printTitle = s(caption);
    r.list.gridCode = r.list.reportCode = s(name);
    // Xs_P_CusExecute asks for Xs_P_CusExecuteQuery, so a renamed report needs its dialog
    // registered under the matching name.
    r.list.queryKind = s(name) + QStringLiteral("Query");
    r.list.canOpen = false;
    // "合计" stands in the first column whether it is shown or not.
    r.totalsKey = s("001");
    // In the order in which the labels callback of planExecutionReport returns its texts: year,
    // first month, last month.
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
    // Year and department hold indexes 0 and 1, so the fields a caller adds are numbered from 2.
    d.query.fields << more;
    // The position counts: the labels callback reads the first month as combo 0 and the last month
    // as combo 1.
    d.query.combos = {{.label = s("月份:"), .items = monthItems()}, {.label = s("—"), .items = monthItems()}};
    d.fields.year = 0;
    d.fields.department = 1;
    d.monthRange = true;
    return d;
}

QueryFieldDesign codeField(int index, const char *label)
{
    // The condition's value comes from the field's tag, not from the text it shows.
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
    // These numbers repeat the indexes given to codeField and goodsField above; they must change
    // together.
    d.fields.salesperson = 2;
    d.fields.goods = 3;
    return d;
}

SalesReportKind planExecutionReport(PlanExecutionKind kind)
{
    SalesReportKind k{.design = planDesign(kind)};
    // The kind is captured by value because the callback runs after this function has returned.
    // The decimals are read from the session on each run, not once when the report is described.
    k.statement = [kind](Connection &conn, const SalesReportQuery &, SalesReportQueryDialog &d) {
        const AccountSetParams &p = Session::current().params;
        const PlanExecutionQuery query(conn.dialect(), {p.Int_QuantityDecimals, p.Int_AmountDecimals});
        return query.statement(kind, d.conditions());
    };
    k.labels = [](SalesReportQueryDialog &d) -> QStringList {
        return {d.text(d.salesDesign().fields.year), d.comboText(0), d.comboText(1)};
    };
    return k;
}

void registerPlanExecutionReports(WindowRegistry &registry)
{
    registerReportWindows<Xs_P_DepExecute, Xs_P_CusExecute, Xs_P_WareExecute, Xs_P_PersonExecute>(
        registry, Xs_P_DepExecuteKind, Xs_P_CusExecuteKind, Xs_P_WareExecuteKind, Xs_P_PersonExecuteKind);
    registerSalesDialogs(registry, {{"Xs_P_DepExecuteQuery", depExecuteQueryDesign},
                                    {"Xs_P_CusExecuteQuery", cusExecuteQueryDesign},
                                    {"Xs_P_WareExecuteQuery", wareExecuteQueryDesign},
                                    {"Xs_P_PersonExecuteQuery", personExecuteQueryDesign}});
}

} // namespace ly
