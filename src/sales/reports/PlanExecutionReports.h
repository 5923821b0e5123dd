#pragma once
#include "sales/reports/PlanExecutionQuery.h"
#include "sales/reports/SalesReports.h"

namespace ly {

class WindowRegistry;

// The plan execution reports: each a sales report over its view, asked by a
// dialog of the year and a month range (and department, customer,
// salesperson or goods), with the year and months of the last query in the
// title strip. They open no document.
SalesReportKind planExecutionReport(PlanExecutionKind kind);
template <PlanExecutionKind Kind> SalesReportKind planExecutionReportOf() { return planExecutionReport(Kind); }

using Xs_P_DepExecute = SalesReportOf<planExecutionReportOf<PlanExecutionKind::Department>>; // 部门销售计划执行情况
using Xs_P_CusExecute = SalesReportOf<planExecutionReportOf<PlanExecutionKind::Customer>>;   // 客户销售计划执行情况
using Xs_P_WareExecute = SalesReportOf<planExecutionReportOf<PlanExecutionKind::Goods>>;     // 货物销售计划执行情况
using Xs_P_PersonExecute =
    SalesReportOf<planExecutionReportOf<PlanExecutionKind::Salesperson>>; // 销售员销售计划执行情况

// The dialogs (their field groups in Xt_text_input).
SalesDialogDesign depExecuteQueryDesign();    // Xs_P_DepExecuteQuery
SalesDialogDesign cusExecuteQueryDesign();    // Xs_P_CusExecuteQuery, group Xs_P_CusExecQuery
SalesDialogDesign wareExecuteQueryDesign();   // Xs_P_WareExecuteQuery, group Xs_P_WareExecQuery
SalesDialogDesign personExecuteQueryDesign(); // Xs_P_PersonExecuteQuery, group Xs_P_PersonExecQuery

inline constexpr WindowKind<ListWindowParams> Xs_P_DepExecuteKind{"Xs_P_DepExecute"};
inline constexpr WindowKind<ListWindowParams> Xs_P_CusExecuteKind{"Xs_P_CusExecute"};
inline constexpr WindowKind<ListWindowParams> Xs_P_WareExecuteKind{"Xs_P_WareExecute"};
inline constexpr WindowKind<ListWindowParams> Xs_P_PersonExecuteKind{"Xs_P_PersonExecute"};

void registerPlanExecutionReports(WindowRegistry &registry);

} // namespace ly
