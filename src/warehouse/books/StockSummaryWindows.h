#pragma once
// The warehouse's period summaries and daily stock report: each a summary
// report window (templates/SummaryReportWindow.h) over its definition
// (warehouse/StockSummaries.h), with its condition dialog.
#include "templates/SummaryReportWindow.h"

namespace ly {

class WindowRegistry;

// A field whose lookup leaves its code behind the text, for the summaries'
// own conditions.
QueryFieldDesign summaryCodedField(int index, const QString &label);

// Puts a row "物料名称:" (label Label3) below the first row of a summary's
// condition dialog and gives its framed label Label2, which the dialog fills
// with the chosen material's name.
QLabel *addMaterialNameRow(SummaryQueryDialog &dialog);

// The condition dialog of the three period summaries: the period range, a
// warehouse, a material class and a material, each keeping its code behind
// the field, and in two of them a receive/issue category or a business type.
class KF_SumInoutQuery : public SummaryQueryDialog {
    Q_OBJECT
public:
    enum Variant { InOut, InOutClass, BusinessType };
    explicit KF_SumInoutQuery(Variant variant = InOut, QWidget *parent = nullptr);
    static SummaryQueryDesign queryDesign(Variant variant);

protected:
    // The warehouse among the operator's own; the other lookups within it.
    void applyPresets() override;
};

// 收发存汇总表, 收发类别汇总表, 业务类型汇总表: each over the dialog of its
// variant.
class PeriodSummaryWindow : public SummaryReportWindow {
    Q_OBJECT
public:
    explicit PeriodSummaryWindow(KF_SumInoutQuery::Variant variant);
    static SummaryReportDesign design(KF_SumInoutQuery::Variant variant);
};

class KF_SumInout : public PeriodSummaryWindow {
    Q_OBJECT
public:
    KF_SumInout() : PeriodSummaryWindow(KF_SumInoutQuery::InOut) {}
};

class KF_FrmInoutSum : public PeriodSummaryWindow {
    Q_OBJECT
public:
    KF_FrmInoutSum() : PeriodSummaryWindow(KF_SumInoutQuery::InOutClass) {}
};

class KF_FrmOptypeSum : public PeriodSummaryWindow {
    Q_OBJECT
public:
    KF_FrmOptypeSum() : PeriodSummaryWindow(KF_SumInoutQuery::BusinessType) {}
};

// "统计分析_库存日报查询条件": the day (the business date at load), a
// warehouse, a material class and a material code. OK refuses an empty day
// ("日期不能为空!") and a day whose day before lies in no period of the
// calendar ("所选年度不正确!").
class KF_FrmDayReportCxtj : public SummaryQueryDialog {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, Date = 1, MaterialClass = 2, Material = 3 };
    explicit KF_FrmDayReportCxtj(QWidget *parent = nullptr);
    static SummaryQueryDesign queryDesign();
    SummaryConditions conditions() override;

    QLabel *Label2 = nullptr; // the material's name beside "物料名称:"

protected:
    void applyPresets() override;
    bool checkRanges() override;
    void clearConditions() override;
};

// 库存日报.
class KF_FrmDayReport : public SummaryReportWindow {
    Q_OBJECT
public:
    KF_FrmDayReport();
    static SummaryReportDesign design();

protected:
    void setConditionLabels(const SummaryConditions &c, const SummaryKey *key) override;
    QVector<ReportLine> printedHeading() const override;
};

void registerStockSummaryWindows(WindowRegistry &registry);

} // namespace ly
