#pragma once
#include "templates/AnalysisReportWindow.h"

namespace ly {

class WindowRegistry;

// The five sales analyses: analysis report windows with their condition
// dialogs. Each reads its dialog's entries as typed conditions, asks its
// analysis (SalesAnalyses.h) and writes the cells it returns, the totals row
// included.

// ---------------------------------------------------------------- the dialogs

// 市场分析, 货物流向分析 and 销售结构分析: a date range and seven codes.
class SalesPeriodQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    enum Field { DateFrom, DateTo, Department, Trade, Ware, Person, SellType, Area };
    SalesPeriodQuery(const char *name, const char *caption, const QStringList &options, QWidget *parent = nullptr);
};

// 增长分析: both dates required.
class Xs_A_RiseAnalysisQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    enum Field { DateFrom, DateTo, Department, Customer, Ware, Person, SellType, Area };
    explicit Xs_A_RiseAnalysisQuery(QWidget *parent = nullptr);

protected:
    bool checkRanges() override;
};

// 货龄分析: the analysis date and up to three rising age limits.
class Xs_A_WareAnalysisQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    enum Field { Date, Department, Customer, Ware, Person, SellType, Area, Limit1, Limit2, Limit3 };
    explicit Xs_A_WareAnalysisQuery(QWidget *parent = nullptr);

protected:
    bool checkRanges() override;
};

// ---------------------------------------------------------------- the windows

class SalesAnalysisWindow : public AnalysisReportWindow {
    Q_OBJECT
public:
    SalesAnalysisWindow(const char *name, const char *caption, QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;
};

void registerSalesAnalysisWindows(WindowRegistry &registry);

} // namespace ly
