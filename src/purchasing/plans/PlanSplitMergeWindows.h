#pragma once
#include "purchasing/plans/PlanSplitMerge.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

#include <QDialog>
#include <QPointer>

class QRadioButton;

namespace ly {

class DY_Dyymsz;
class WindowRegistry;

// The split/merge list "采购计划拆合生成列表": one row per line of the plans
// that are audited, not issued, open and not yet used by a split or merge,
// newest plan date first, column 0 the plan id and "001" the tick. Whole
// plans are ticked (a double click in the tick column, 全选, 全消), merged
// (合并), split (拆分: the current row's plan), a generated plan's batch undone
// (恢复), and any plan viewed read-only (查看, or a double click elsewhere).
class Cg_PlanUnitSplit : public ListWindow {
    Q_OBJECT
public:
    explicit Cg_PlanUnitSplit(QWidget *parent = nullptr);
    static ListWindowDesign unitSplitDesign();

    bool isTicked(int row) const;
    // Ticks or unticks every row of the plan of `row`.
    void tickPlan(int row, bool on);
    void tickAll(bool on);
    // The distinct plan ids of the ticked rows, in row order.
    QVector<long long> tickedPlans() const;

    void MergePlans();
    void SplitPlan();
    void RestorePlans();

protected:
    QueryCondition dialogCondition() override;
    DocumentResult openDocument(const DocumentOpen &open) override;
    void gridFilled() override;
    void ownAction(const QString &key) override;

private:
    void refreshAfterChange();
    int tickCol() const;
    bool viewing_ = false;
};

inline constexpr WindowKind<ListWindowParams> Cg_PlanUnitSplitKind{"Cg_PlanUnitSplit"};

// Its query dialog "采购计划拆合查询条件".
class Cg_PlanUnitSplitQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_PlanUnitSplitQuery(QWidget *parent = nullptr);
    static QueryDialogDesign unitSplitQueryDesign();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_PlanUnitSplitQueryKind{"Cg_PlanUnitSplitQuery"};

// "合并生成采购计划方式": the seven groupings; OK merges the plans given.
class Cg_FrmPlanUnitType : public QDialog {
    Q_OBJECT
public:
    explicit Cg_FrmPlanUnitType(QVector<long long> plans, QWidget *parent = nullptr);

    QVector<QRadioButton *> Opt_CreateType;
    // The merge's outcome once OK ran it (told already).
    bool merged() const { return merged_; }
    void Cmd_OK_Click();

private:
    QVector<long long> plans_;
    bool merged_ = false;
};

// "采购计划拆分": the document window reduced to its entry grid, over the
// materials of one audited plan, each row a material, a supplier and a
// quantity; 保存 writes the split batch. There is no header, number or
// navigation, and a saved split offers no further one: its grid is shut and
// only 设置, 打印, 预览 and 退出 remain.
class Cg_FrmPlanSplit : public DocumentWindow {
    Q_OBJECT
public:
    explicit Cg_FrmPlanSplit(long long planId, QWidget *parent = nullptr);
    ~Cg_FrmPlanSplit() override;
    static DocumentDescription splitDescription();

    bool saved() const { return Bl_BillChanged; }
    // The grid's marked rows as the split's rows.
    QVector<SplitRow> rows() const;
    // The window's own page settings (report code "Cg_PlanSplit"), made when it loads.
    DY_Dyymsz *printSetup() const { return printSetup_; }

    void done(int result) override;

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    void printDocument(const QString &key) override;
    void extraToolbarAction(const QString &key) override;
    void afterOpenMode() override;

private:
    long long planId_;
    QMap<QString, Decimal> totals_; // per material of the lines without a manufacturer
    QPointer<DY_Dyymsz> printSetup_;
};

void registerPlanSplitMergeWindows(WindowRegistry &registry);

} // namespace ly
