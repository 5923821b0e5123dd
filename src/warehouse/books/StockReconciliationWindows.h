#pragma once
// 库存对帐表: the stock reconciliation (a summary report window over
// warehouse/StockReconciliation.h, one warehouse per page) and its
// condition dialog (one period, optionally one warehouse).
#include "templates/SummaryReportWindow.h"

class QComboBox;

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<> KF_FrmCollateKind{"KF_FrmCollate"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmCollateCxtjKind{"KF_FrmCollateCxtj"};

// "帐簿分析_库存对帐表查询条件": the period (the twelve periods of the
// login year, the login period chosen) and the warehouse among the
// operator's own; empty means every warehouse with a difference. Cancel
// turns the report's page keys off.
class KF_FrmCollateCxtj : public SummaryQueryDialog {
    Q_OBJECT
public:
    explicit KF_FrmCollateCxtj(QWidget *parent = nullptr);
    static SummaryQueryDesign queryDesign();

    QComboBox *Combo_Kjqj1 = nullptr;
    SummaryConditions conditions() override;

protected:
    void applyPresets() override;
};

class KF_FrmCollate : public SummaryReportWindow {
    Q_OBJECT
public:
    KF_FrmCollate();
    static SummaryReportDesign design();

    // 首张, 上张, 下张, 末张 on or off together.
    void setPageKeysEnabled(bool enabled);

protected:
    // The headings of the page, or of a run that found nothing (the grid is
    // then empty); the page keys are on only when there is more than a
    // chosen warehouse to page through.
    void setConditionLabels(const SummaryConditions &c, const SummaryKey *key) override;
    // The warehouse and the period side by side, then a blank line.
    QVector<ReportLine> printedHeading() const override;

private:
    void afterPaging(const QString &key);
};

void registerStockReconciliationWindows(WindowRegistry &registry);

} // namespace ly
