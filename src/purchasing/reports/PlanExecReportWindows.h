#pragma once
#include "purchasing/reports/PlanExecQueryParams.h"
#include "purchasing/reports/PlanExecReports.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

namespace ly {

class WindowRegistry;

// The plan execution reports and the fund budget: report window copies
// without a totals row that open nothing. Each reads its hidden query dialog
// into the conditions of PlanExecReports and runs that one statement; a
// query the database refuses leaves the grid as it was.

// The dialogs' month check: a month given (or, where `required`, any month)
// outside 1 to 12 is refused with "会计月份应该在1到12之间!" and the focus.
bool checkAccountingMonth(QueryDialog &dialog, int field, bool required);

// A plan dialog's accounting year and month: preset to the business date's
// (`monthsAhead` months on) and checked as checkAccountingMonth does.
class PlanMonthQuery : public QueryDialog {
    Q_OBJECT
public:
    PlanMonthQuery(QueryDialogDesign design, int yearField, int monthField, int monthsAhead, bool monthRequired,
                   QWidget *parent = nullptr);

protected:
    void applyPresets() override;
    bool checkRanges() override;

private:
    int yearField_, monthField_, monthsAhead_;
    bool monthRequired_;
};

// 采购计划执行情况查询条件: one dialog for the summary (mode 1) and the
// detail (any other mode) by association; the mode it is given chooses the
// report its OK starts, and the help topic when it loads.
class Cg_PlanExecThingQuery : public PlanMonthQuery, public ParameterizedWindow<PlanExecQueryParams> {
    Q_OBJECT
public:
    enum Field { Year, Month, PurSort, Material, Planner, Buyer, PlanNumber };
    enum Group { Urgency, Finished };
    explicit Cg_PlanExecThingQuery(QWidget *parent = nullptr);
    static QueryDialogDesign planExecQueryDesign();

    void setWindowParams(const PlanExecQueryParams &params) override;
    // 1 the summary, 2 the detail.
    int mode() const { return mode_; }
    // The report kind the mode names.
    QString reportKind() const;
    PlanExecConditions conditions();

protected:
    void applyPresets() override;

private:
    int mode_ = 2;
};

inline constexpr WindowKind<ListWindowParams> Cg_PurPlanExecThingSumKind{"Cg_PurPlanExecThingSum"};
inline constexpr WindowKind<ListWindowParams> Cg_PurPlanExecThingKind{"Cg_PurPlanExecThing"};

// The plan reports: the two by association, on the dialog they share, and
// the plan totals on theirs; `kind` chooses which.
enum class PlanExecReportKind { Sum, Detail, Total };

class PlanExecReport : public ReportWindow {
    Q_OBJECT
public:
    PlanExecReport(PlanExecReportKind kind, QWidget *parent = nullptr);
    static ReportWindowDesign planDesign(PlanExecReportKind kind);
    bool isDetail() const { return kind_ == PlanExecReportKind::Detail; }

protected:
    QStringList conditionLabelValues() override;
    QueryCondition queryTerms() override;
    QVector<ReportLine> printedHeading() const override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    void queryDialogShowing(QueryDialog &dialog) override;

private:
    PlanExecReportKind kind_;
    PlanExecConditions conditions_;
};

class Cg_PurPlanExecThingSum : public PlanExecReport {
    Q_OBJECT
public:
    explicit Cg_PurPlanExecThingSum(QWidget *parent = nullptr) : PlanExecReport(PlanExecReportKind::Sum, parent) {}
};

class Cg_PurPlanExecThing : public PlanExecReport {
    Q_OBJECT
public:
    explicit Cg_PurPlanExecThing(QWidget *parent = nullptr) : PlanExecReport(PlanExecReportKind::Detail, parent) {}
};

// 采购计划执行情况汇总查询条件
class Cg_PlanExecTotalQuery : public PlanMonthQuery {
    Q_OBJECT
public:
    enum Field { Year, Month, PurSort, Material, Planner, PlanNumber };
    explicit Cg_PlanExecTotalQuery(QWidget *parent = nullptr);
    static QueryDialogDesign totalQueryDesign();
    PlanExecConditions conditions();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_PlanExecTotalQueryKind{"Cg_PlanExecTotalQuery"};

// 采购计划执行情况汇总
class Cg_PurPlanExecTotal : public PlanExecReport {
    Q_OBJECT
public:
    explicit Cg_PurPlanExecTotal(QWidget *parent = nullptr) : PlanExecReport(PlanExecReportKind::Total, parent) {}
};

inline constexpr WindowKind<ListWindowParams> Cg_PurPlanExecTotalKind{"Cg_PurPlanExecTotal"};

// 采购资金预算查询条件
// The budget is for the month after the business date, which it needs.
class Cg_FundCmptListQuery : public PlanMonthQuery {
    Q_OBJECT
public:
    enum Field { Year, Month, PurSort, Material, PlanNumber, Planner };
    explicit Cg_FundCmptListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign fundQueryDesign();
    FundBudgetConditions conditions();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_FundCmptListQueryKind{"Cg_FundCmptListQuery"};

// 采购资金预算
class Cg_FundCmptList : public ReportWindow {
    Q_OBJECT
public:
    explicit Cg_FundCmptList(QWidget *parent = nullptr);
    static ReportWindowDesign fundDesign();

protected:
    QStringList conditionLabelValues() override;
    QueryCondition queryTerms() override;
    QVector<ReportLine> printedHeading() const override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;

private:
    FundBudgetConditions conditions_;
};

inline constexpr WindowKind<ListWindowParams> Cg_FundCmptListKind{"Cg_FundCmptList"};

void registerPlanExecWindows(WindowRegistry &registry);

} // namespace ly
