#pragma once
#include "purchasing/reports/AnalysisLists.h"
#include "templates/AnalysisReportWindow.h"

namespace ly {

class WindowRegistry;

// The six purchase analyses: analysis report windows with their condition
// dialogs. Each reads its dialog's entries as typed conditions, asks its
// analysis (PurchaseAnalyses.h) and writes the cells it returns.

// A figure as the analyses show it: plain decimal text of at most 15
// significant digits.
QString analysisFigure(const Decimal &d);

// ---------------------------------------------------------------- 综合统计分析
class Cg_IntegrationQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_IntegrationQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, Department, Person, TransferWay };
};

// ---------------------------------------------------------------- 采购比质比价分析列表
class Cg_CmpPriceListQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_CmpPriceListQuery(QWidget *parent = nullptr);
    enum Field { Number, DateFrom, DateTo, PurSort, Material };

protected:
    void applyPresets() override;
};

// ---------------------------------------------------------------- 采购资金比重分析
class Cg_FundAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_FundAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, Department, Person, Payment, TransferWay, Currency };
};

// ---------------------------------------------------------------- 采购订单物料分析
class Cg_OrderAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_OrderAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, OrderType, Material };
};

// ---------------------------------------------------------------- 供应商价格对比分析
class Cg_SuppAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_SuppAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, Material };
};

// ---------------------------------------------------------------- 物料价格对比分析
class Cg_PriceAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_PriceAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material };
};

// The analysis windows, each the one analysis window made for its dialog.
using Cg_IntegrationList = PurchaseAnalysisList;
using Cg_CmpPriceList = PurchaseAnalysisList;
using Cg_FundAnalyseList = PurchaseAnalysisList;
using Cg_OrderAnalyseList = PurchaseAnalysisList;
using Cg_SuppAnalyseList = PurchaseAnalysisList;
using Cg_PriceAnalyseList = PurchaseAnalysisList;

void registerPurchaseAnalysisWindows(WindowRegistry &registry);

} // namespace ly
