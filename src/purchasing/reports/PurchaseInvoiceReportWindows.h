#pragma once
#include "purchasing/reports/PurchaseInvoiceReports.h"
#include "purchasing/reports/AnalysisLists.h"
#include "templates/AnalysisReportWindow.h"
#include "templates/ReportWindow.h"

namespace ly {

class WindowRegistry;

// The purchase invoice reports: report windows without a totals row that
// open nothing, each with its condition dialog, reading the audited invoice
// lines (PurchaseInvoiceReports.h) and showing the conditions of their last
// query on the title strip and the printed page.

// ---------------------------------------------------------------- 采购发票明细表
class Cg_InvoiceDevQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_InvoiceDevQuery(QWidget *parent = nullptr);
    enum Field {
        Number, NumberAsIssued, Supplier, PurSort, Material, DateFrom, DateTo, Department, Person,
        QtyFrom, QtyTo, MoneyFrom, MoneyTo
    };
    enum Group { Sort, Kind, Settled }; // Opt_Fplb, Opt_Djxz, Opt_Jszt
    InvoiceDetailFilter filter();

protected:
    bool checkRanges() override;
};

class Cg_InvoiceDevList : public ReportWindow {
    Q_OBJECT
public:
    explicit Cg_InvoiceDevList(QWidget *parent = nullptr);

protected:
    QStringList conditionLabelValues() override;
    QVector<ReportLine> printedHeading() const override;
    QueryCondition queryTerms() override;
};

// ---------------------------------------------------------------- 采购发票统计表
class Cg_InvoiceTotalQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_InvoiceTotalQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, Department, Person, Payment, TransferWay, Currency };
    InvoiceTotalFilter filter();
};

// ---------------------------------------------------------------- 采购费用分析
class Cg_ChargeAnalyseQuery : public AnalysisQueryDialog {
    Q_OBJECT
public:
    explicit Cg_ChargeAnalyseQuery(QWidget *parent = nullptr);
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, Department, Person, TransferWay };
    ChargeAnalysisFilter filter();
};

// The cells of the reports' rows, keyed as their layouts are.
QVector<AnalysisCell> invoiceTotalCells(const InvoiceTotalRow &r);
QVector<AnalysisCell> chargeAnalysisCells(const ChargeAnalysisRow &r);
// The totals and the charge analysis are analysis windows made for their dialogs.
using Cg_InvoiceTotalList = PurchaseAnalysisList;
using Cg_ChargeAnalyseList = PurchaseAnalysisList;

void registerPurchaseInvoiceReportWindows(WindowRegistry &registry);

} // namespace ly
