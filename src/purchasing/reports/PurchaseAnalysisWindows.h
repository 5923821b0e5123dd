#pragma once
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

class Cg_IntegrationList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_IntegrationList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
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

class Cg_CmpPriceList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_CmpPriceList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

// ---------------------------------------------------------------- 采购资金比重分析
class Cg_FundAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_FundAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, Department, Person, Payment, TransferWay, Currency };
};

class Cg_FundAnalyseList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_FundAnalyseList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

// ---------------------------------------------------------------- 采购订单物料分析
class Cg_OrderAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_OrderAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, OrderType, Material };
};

class Cg_OrderAnalyseList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_OrderAnalyseList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

// ---------------------------------------------------------------- 供应商价格对比分析
class Cg_SuppAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_SuppAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, Material };
};

class Cg_SuppAnalyseList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_SuppAnalyseList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

// ---------------------------------------------------------------- 物料价格对比分析
class Cg_PriceAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_PriceAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material };
};

class Cg_PriceAnalyseList : public AnalysisReportWindow {
    Q_OBJECT
public:
    explicit Cg_PriceAnalyseList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

void registerPurchaseAnalysisWindows(WindowRegistry &registry);

} // namespace ly
