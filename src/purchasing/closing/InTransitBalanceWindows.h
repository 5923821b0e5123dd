#pragma once
#include "templates/AnalysisReportWindow.h"

class QComboBox;

namespace ly {

class WindowRegistry;

// ---------------------------------------------------------------- 在途货物余额表查询条件
// A range of periods picked from two lists (from: the closed purchase
// periods from the login year on; to: the twelve periods of the login year),
// a supplier (its code kept in the tag) and a material code.
class Cg_OnRoadListQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_OnRoadListQuery(QWidget *parent = nullptr);
    enum Field { Supplier, Material };

    QComboBox *Cmb_Kjqj1 = nullptr;
    QComboBox *Cmb_Kjqj2 = nullptr;

    // A period entry's year (its first four characters) and period (its last
    // two) as year × 100 + period; 0 for an entry that holds none.
    static int periodKey(const QString &entry);

protected:
    void applyPresets() override;
    bool checkRanges() override;
};

// ---------------------------------------------------------------- 在途货物余额表
class Cg_OnRoadList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_OnRoadList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

void registerInTransitBalanceWindows(WindowRegistry &registry);

} // namespace ly
