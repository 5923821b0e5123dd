#pragma once
#include "sales/reports/PlanSelectorParams.h"
#include "sales/plans/SalesPlanStore.h"
#include "templates/GridEditWindow.h"
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"

#include <QVector>

class QLabel;

namespace ly {

// What the plan selector hands the customer, goods and salesperson plan
// editors: the plan year and the department (its code empty for all).
struct PlanEditorParams {
    int Lng_PlanYear = 0;
    QString Str_PlanDeptCode{};
    QString Str_PlanDeptName{};
};

// What the department selector hands the department plan editor: the range
// of departments (codes, and the texts its heading shows) and the year.
struct DeptPlanRange {
    QString startCode{};
    QString startText{};
    QString endCode{};
    QString endText{};
    QString yearText{};
    int year = 0;
};

// The plan editor: one grid row a plan of its kind (PlanKind), each written
// through SalesPlanStore when it is left. Only the login's accounting year
// can be edited; another year is shown read-only. A row remembers the key
// its plan is stored under, so a changed key moves the plan and a delete
// removes exactly it.
class SalesPlanEditor : public GridEditWindow, public ParameterizedWindow<PlanEditorParams> {
    Q_OBJECT
public:
    SalesPlanEditor(PlanKind::Id kind, QWidget *parent = nullptr);
    static GridEditDescription descriptionOf(PlanKind::Id kind);

    const PlanKind &kind() const { return kind_; }
    int planYear() const { return year_; }
    void setWindowParams(const PlanEditorParams &params) override;

    // The heading labels: pairs of a caption and its value.
    QVector<QLabel *> Label1;
    // The key a row's plan is stored under (empty: none stored).
    QString storedKey(int row) const;

protected:
    void loadRows(Connection &conn) override;
    std::optional<QString> cellRule(int row, int col) override;
    std::optional<RowRuleFailure> rowRule(int row) override;
    bool rowHoldsData(int row) const override;
    void writeRow(Connection &conn, int row) override;
    void rowWritten(int row) override;
    void deleteRow(Connection &conn, int row) override;
    bool gridEditable() const override;
    void totalsRowAdded(int row) override;
    StoredQuery lookupQuery(int col) const override;
    QVector<ReportLine> printHeading() const override;

    // The plans read by the load, in key order, one grid row each (the
    // department editor puts them on its department rows instead).
    virtual void placePlans(Connection &conn);
    // The grid columns the load fills: the values of each period, the cells
    // of the load's columns after them, the id.
    struct LoadColumns {
        std::array<int, 13> a{};
        std::array<int, 13> b{};
        QVector<int> cells;
        int id = -1;
    };
    LoadColumns loadColumns() const;
    // Fills a row's cells from record `r` of the load.
    void fillPlan(int row, const RecordSet &rs, int r, const LoadColumns &cols);
    void setHeading(const QStringList &captions, const QStringList &values);
    PlanFigures figuresOf(int row) const;
    PlanCodes codesOf(int row) const;
    // The customers the customer cell takes for the operator, as its lookup
    // offers them (operatorCodeRange); none: every customer.
    std::optional<QueryCondition> customerRange() const;

    const PlanKind &kind_;
    int year_ = 0;
    QString deptCode_;
    QString deptText_;
    PlanSaved lastSaved_{};
};

class Xs_P_CusPlan : public SalesPlanEditor {
    Q_OBJECT
public:
    explicit Xs_P_CusPlan(QWidget *parent = nullptr) : SalesPlanEditor(PlanKind::Customer, parent) {}
};

class Xs_P_WarePlan : public SalesPlanEditor {
    Q_OBJECT
public:
    explicit Xs_P_WarePlan(QWidget *parent = nullptr) : SalesPlanEditor(PlanKind::Goods, parent) {}
};

class Xs_P_PersonPlan : public SalesPlanEditor {
    Q_OBJECT
public:
    explicit Xs_P_PersonPlan(QWidget *parent = nullptr) : SalesPlanEditor(PlanKind::Salesperson, parent) {}
};

// "部门销售计划编制": a fixed row per sales department of the selector's
// range, the totals row under them; no rows are added or deleted.
class Xs_P_DeptPlan : public SalesPlanEditor, public ParameterizedWindow<DeptPlanRange> {
    Q_OBJECT
public:
    explicit Xs_P_DeptPlan(QWidget *parent = nullptr);
    using SalesPlanEditor::setWindowParams;
    void setWindowParams(const DeptPlanRange &range) override;
    const DeptPlanRange &range() const { return range_; }

protected:
    void placePlans(Connection &conn) override;
    QVector<ReportLine> printHeading() const override;

private:
    DeptPlanRange range_;
};

// "选择部门": the range of departments and the year of the department plan.
class Xs_P_DeptPlanQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field { StartDept = 0, EndDept = 1, Year = 2 };
    explicit Xs_P_DeptPlanQuery(QWidget *parent = nullptr);
    static QueryDialogDesign selectorDesign();
    // The typed value OK hands the editor.
    DeptPlanRange range();

protected:
    void applyPresets() override;
    bool checkRanges() override;
    bool actOnConditions() override;
    void closeEvent(QCloseEvent *event) override;
};

// The sales plan selector of the salesperson, goods and customer plans: the
// department and the year; OK opens the editor the dispatcher named.
class Xs_P_PersonPlanQuery : public QueryDialog, public ParameterizedWindow<PlanSelectorParams> {
    Q_OBJECT
public:
    enum Field { Dept = 0, Year = 1 };
    explicit Xs_P_PersonPlanQuery(QWidget *parent = nullptr);
    static QueryDialogDesign selectorDesign();
    void setWindowParams(const PlanSelectorParams &params) override { editor_ = params.Str_PlanKind; }
    const QString &editorName() const { return editor_; }
    PlanEditorParams handOver();

protected:
    void applyPresets() override;
    bool checkRanges() override;
    bool actOnConditions() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString editor_;
};

// The year check both selectors make on OK (empty message: passes).
QString planYearProblem(const QString &yearText, const QString &emptyMessage);

inline constexpr WindowKind<PlanEditorParams> Xs_P_CusPlanKind{"Xs_P_CusPlan"};
inline constexpr WindowKind<PlanEditorParams> Xs_P_WarePlanKind{"Xs_P_WarePlan"};
inline constexpr WindowKind<PlanEditorParams> Xs_P_PersonPlanKind{"Xs_P_PersonPlan"};
inline constexpr WindowKind<DeptPlanRange> Xs_P_DeptPlanKind{"Xs_P_DeptPlan"};
inline constexpr WindowKind<> Xs_P_DeptPlanQueryKind{"Xs_P_DeptPlanQuery"};

void registerSalesPlanWindows(WindowRegistry &registry);

} // namespace ly
