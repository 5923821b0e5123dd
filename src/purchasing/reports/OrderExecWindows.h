#pragma once
#include "purchasing/reports/OrderExecution.h"
#include "templates/AnalysisReportWindow.h"
#include "templates/ReportWindow.h"

namespace ly {

class WindowRegistry;

// The order execution reports: report windows without a totals row that
// open nothing and read the audited order lines (OrderExecution.h) under the
// conditions of their dialogs, which share one field layout.

// The condition dialogs. The summary's has the grouping option group
// "统计方式" as well; the detail's has none.
class Cg_OrderExecTotalQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_OrderExecTotalQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, OrderNumber, PurSort, Material, Payment, TransferWay, Currency, Person, OrderType };
    static QueryDialogDesign designFor(bool withGrouping);
    OrderExecFilter filter();
    OrderExecGrouping grouping();

protected:
    Cg_OrderExecTotalQuery(QueryDialogDesign design, QWidget *parent);
};

class Cg_OrderExecThingQuery : public Cg_OrderExecTotalQuery {
    Q_OBJECT
public:
    explicit Cg_OrderExecThingQuery(QWidget *parent = nullptr);
};

// 采购订单执行情况分析—汇总: per supplier, material, buyer or department, each
// grouping on its own layout.
class Cg_OrderExecTotal : public ReportWindow {
    Q_OBJECT
public:
    explicit Cg_OrderExecTotal(QWidget *parent = nullptr);

protected:
    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition) override;
};

// 采购订单执行情况分析—明细: one row per audited order line.
class Cg_OrderExecThing : public ReportWindow {
    Q_OBJECT
public:
    explicit Cg_OrderExecThing(QWidget *parent = nullptr);

protected:
    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition) override;
};

void registerOrderExecWindows(WindowRegistry &registry);

} // namespace ly
