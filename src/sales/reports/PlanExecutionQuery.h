#pragma once
#include "sales/reports/SalesReportQuery.h"

namespace ly {

// The four plan execution reports (部门, 客户, 货物 and 销售员销售计划执行情况):
// each asks its view one grouped statement that sums the plan and what was
// invoiced over the year and month range, with the differences and the
// completion percentages worked out on the decimal type by the engine (a
// percentage unrounded but for the 15 significant digits a number shows).
enum class PlanExecutionKind { Department, Customer, Goods, Salesperson };

class PlanExecutionQuery {
public:
    PlanExecutionQuery(const Dialect &dialect, SalesReportScales scales);

    // Department: 001 DeptCode .. 009, every department the view holds.
    // Customer: by department and customer, a pair whose plan amount and
    // quota both sum to 0 left out. Goods and salesperson: by department and
    // goods (salesperson, goods and department), a row whose plan amount and
    // quantity both sum to 0 left out. Zero figures, differences and
    // percentages without a plan or without sales come back as NULL.
    SalesReportStatement statement(PlanExecutionKind kind, const SalesReportConditions &c) const;

private:
    const Dialect &dialect_;
    SalesReportScales scales_;
    ReportBuilder builder_;
};

} // namespace ly
