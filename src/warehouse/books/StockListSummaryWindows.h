#pragma once
// The batch summaries and the receipt and issue summaries: summary report
// windows over BatchSummary and InOutListSummary, each with its condition
// dialog. Every run and every 刷新 reads the dialog's present entries.
#include "templates/SummaryReportWindow.h"

class QLabel;

namespace ly {

class WindowRegistry;

// "物料批次汇总表查询条件" / "批次物料汇总表查询条件": the period range, a
// warehouse among the operator's, a material class, a material (its name
// shown in Label2) and a batch number.
class BatchSummaryQuery : public SummaryQueryDialog {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, MaterialClass = 1, Material = 2, Batch = 3 };
    enum Variant { MaterialByBatch, BatchByMaterial };
    explicit BatchSummaryQuery(Variant variant, QWidget *parent = nullptr);
    static SummaryQueryDesign queryDesign(Variant variant);
    SummaryConditions conditions() override;

    QLabel *Label2 = nullptr;

protected:
    bool checkRanges() override;
    void clearConditions() override;
};

class KF_FrmMateBatchQuery : public BatchSummaryQuery {
    Q_OBJECT
public:
    explicit KF_FrmMateBatchQuery(QWidget *parent = nullptr) : BatchSummaryQuery(MaterialByBatch, parent) {}
};

class KF_FrmBatchMateQuery : public BatchSummaryQuery {
    Q_OBJECT
public:
    explicit KF_FrmBatchMateQuery(QWidget *parent = nullptr) : BatchSummaryQuery(BatchByMaterial, parent) {}
};

// A list summary: the range of its run in the title strip's one label
// (Label1, after the label's caption) and above the printed rows.
class ListSummaryWindow : public SummaryReportWindow {
    Q_OBJECT
public:
    ListSummaryWindow(SummaryReportDesign design, std::unique_ptr<SummaryDefinition> definition);

protected:
    void setConditionLabels(const SummaryConditions &c, const SummaryKey *key) override;
    QVector<ReportLine> printedHeading() const override;

private:
    QString rangeCaption_;
};

// 物料批次汇总表 and 批次物料汇总表.
class BatchSummaryWindow : public ListSummaryWindow {
    Q_OBJECT
public:
    BatchSummaryWindow(SummaryReportDesign design, bool byBatch);
    static SummaryReportDesign design(bool byBatch);
};

class KF_FrmMateBatch : public BatchSummaryWindow {
    Q_OBJECT
public:
    KF_FrmMateBatch() : BatchSummaryWindow(design(false), false) {}
};

class KF_FrmBatchMate : public BatchSummaryWindow {
    Q_OBJECT
public:
    KF_FrmBatchMate() : BatchSummaryWindow(design(true), true) {}
};

// "入库汇总表查询条件" / "出库汇总表查询条件": the period range, the ticked
// warehouses, a material class, a material code range, the supplier (or
// customer), the department, a bill date range and the grouping (Combo1,
// 按物料 at load). 全选(&A) (Command1) ticks every warehouse. OK refuses, in
// this order: a field that fails its check or a typed class, partner or
// department without a code, no warehouse ticked ("请选择仓库!"), periods out
// of order ("会计期间范围应由小到大!"), dates out of order
// ("查询日期范围应由小到大!").
class InOutListQuery : public SummaryQueryDialog {
    Q_OBJECT
public:
    enum Field { MaterialClass = 0, MaterialFrom = 1, MaterialTo = 2, Partner = 3, Department = 4, DateFrom = 5,
                 DateTo = 6 };
    InOutListQuery(bool receipts, QWidget *parent = nullptr);
    static SummaryQueryDesign queryDesign(bool receipts);
    SummaryConditions conditions() override;

    QPushButton *Command1 = nullptr;

protected:
    bool checkRanges() override;
};

class KF_FrmInListQuery : public InOutListQuery {
    Q_OBJECT
public:
    explicit KF_FrmInListQuery(QWidget *parent = nullptr) : InOutListQuery(true, parent) {}
};

class KF_FrmOutListQuery : public InOutListQuery {
    Q_OBJECT
public:
    explicit KF_FrmOutListQuery(QWidget *parent = nullptr) : InOutListQuery(false, parent) {}
};

// 入库汇总表 and 出库汇总表.
class InOutListWindow : public ListSummaryWindow {
    Q_OBJECT
public:
    InOutListWindow(bool receipts);
    static SummaryReportDesign design(bool receipts);
};

class KF_FrmInList : public InOutListWindow {
    Q_OBJECT
public:
    KF_FrmInList() : InOutListWindow(true) {}
};

class KF_FrmOutList : public InOutListWindow {
    Q_OBJECT
public:
    KF_FrmOutList() : InOutListWindow(false) {}
};

void registerStockListSummaryWindows(WindowRegistry &registry);

} // namespace ly
