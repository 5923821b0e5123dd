#pragma once
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// What the plan execution reports and the fund budget read, without their
// windows. They select issued purchase plan lines (Cg_V_PlanBill, alias p) by
// the conditions of their dialogs and set beside them what audited purchase
// orders and receipt notices hold; return notices are stored negative and so
// count against the notices. An empty condition field adds nothing, an empty
// year or month included; every value is bound.

struct PlanExecConditions {
    QString year;       // accounting year as typed
    QString period;     // accounting month as typed
    QString purSort;    // purchase class code: the class and its subclasses
    QString material;   // material code, equal
    QString planner;    // planner's staff code (PersonCode)
    QString buyer;      // buyer's staff code (Buyer)
    QString planNumber; // plan number, equal
    int urgency = 0;    // 0 all, 1 normal plans only, 2 urgent plans only
    int finished = 0;   // 0 all, 1 unfinished plans only, 2 finished plans only
};

// The plan lines the conditions select: " WHERE ..." on Cg_V_PlanBill p,
// issued plans whose state is above 0 only.
QueryCondition planExecPlanCondition(const Dialect &dialect, const PlanExecConditions &c);

// One row of the per-material reports (totals and summary by association).
struct PlanExecMaterialRow {
    QString material, materialName, model, unit;
    Decimal planned, ordered, notified;
    Decimal notArrived() const { return planned - notified; }
};

// One row of the detail by association: one plan and material.
struct PlanExecPlanRow {
    qint64 planId = 0;
    QString planNumber;
    QDate arriveDate; // the earliest planned arrival of the plan's lines of the material
    QString material, materialName, model, unit;
    Decimal planned, ordered, notified;
    Decimal notArrived() const { return planned - notified; }
};

// The statements of the three plan execution reports, each one grouped
// statement with its values (the window fills its grid from them).
// 采购计划执行情况汇总: per material, the selected plan lines beside every
// audited order and notice line of that material in the same year and month.
QueryCondition planExecTotalStatement(const Dialect &dialect, const PlanExecConditions &c);
// 采购计划执行情况—汇总（关联）: per material, the selected plan lines beside
// the audited order and notice lines of that material made from any plan
// with a selected line.
QueryCondition planExecSumStatement(const Dialect &dialect, const PlanExecConditions &c);
// 采购计划执行情况—明细（关联）: per plan and material, the selected plan
// lines beside the audited order and notice lines of that plan and material.
QueryCondition planExecThingStatement(const Dialect &dialect, const PlanExecConditions &c);

QVector<PlanExecMaterialRow> queryPlanExecTotal(Connection &conn, const PlanExecConditions &c);
QVector<PlanExecMaterialRow> queryPlanExecSum(Connection &conn, const PlanExecConditions &c);
QVector<PlanExecPlanRow> queryPlanExecThing(Connection &conn, const PlanExecConditions &c);

// 采购资金预算: the planned quantity of the period's plans per material at one
// price basis.
enum class BudgetBasis { PlanPrice = 1, ConsultCost = 2, NewInCost = 3 };
QString budgetBasisText(BudgetBasis basis); // "按计划价计算", ...

struct FundBudgetConditions {
    QString year, period;      // as typed; empty adds nothing
    QString purSort;           // class code: the class and its subclasses
    QString material;          // material code
    QString planNumber;
    QString planner;           // PersonCode
    BudgetBasis basis = BudgetBasis::PlanPrice;
};

struct FundBudgetRow {
    QString material, materialName, model, unit;
    Decimal quantity;
    // The average price of the basis over the lines that have one (a price
    // of 0 is none); nothing when no line has one.
    std::optional<Decimal> price;
    Decimal amount() const { return price ? quantity * *price : Decimal(); }
};

QVector<FundBudgetRow> queryFundBudget(Connection &conn, const FundBudgetConditions &c);

} // namespace ly
