#pragma once
#include "sales/reports/PlanExecutionQuery.h"
#include "sales/reports/SalesReports.h"

namespace ly {

class WindowRegistry;

// The plan execution reports: each a sales report over its view, asked by a
// dialog of the year and a month range (and department, customer,
// salesperson or goods), with the year and months of the last query in the
// title strip. They open no document.
class PlanExecutionWindow : public SalesReportWindow {
    Q_OBJECT
public:
    PlanExecutionWindow(PlanExecutionKind kind, ReportWindowDesign design, QWidget *parent = nullptr);
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;

protected:
    QStringList conditionLabelValues() override;

private:
    PlanExecutionKind kind_;
};

// 部门销售计划执行情况
class Xs_P_DepExecute : public PlanExecutionWindow {
    Q_OBJECT
public:
    explicit Xs_P_DepExecute(QWidget *parent = nullptr);
};

// 客户销售计划执行情况
class Xs_P_CusExecute : public PlanExecutionWindow {
    Q_OBJECT
public:
    explicit Xs_P_CusExecute(QWidget *parent = nullptr);
};

// 货物销售计划执行情况
class Xs_P_WareExecute : public PlanExecutionWindow {
    Q_OBJECT
public:
    explicit Xs_P_WareExecute(QWidget *parent = nullptr);
};

// 销售员销售计划执行情况
class Xs_P_PersonExecute : public PlanExecutionWindow {
    Q_OBJECT
public:
    explicit Xs_P_PersonExecute(QWidget *parent = nullptr);
};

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
