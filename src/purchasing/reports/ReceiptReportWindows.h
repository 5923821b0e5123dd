#pragma once
#include "templates/ReportWindow.h"
#include "templates/QueryDialog.h"

class QTabWidget;

namespace ly {

class WindowRegistry;

// The two receiving reports: report window copies without a totals row that
// open nothing, read the audited lines of receipt and return notices with
// prices and amounts in the standard currency (at each order's stored rate),
// and show the conditions of their last query on the title strip and on the
// printed page.

// Both reports in one window: `total` chooses which.
class ReceiptReport : public ReportWindow {
    Q_OBJECT
public:
    ReceiptReport(bool total, QWidget *parent = nullptr);
    static ReportWindowDesign detailDesign();
    static ReportWindowDesign totalDesign();

protected:
    QStringList conditionLabelValues() override;
    QVector<ReportLine> printedHeading() const override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;

private:
    bool total_;
};

// 采购收料明细表: one row per audited notice line, newest first.
class Cg_PaymentList : public ReceiptReport {
    Q_OBJECT
public:
    explicit Cg_PaymentList(QWidget *parent = nullptr) : ReceiptReport(false, parent) {}
};

inline constexpr WindowKind<ListWindowParams> Cg_PaymentListKind{"Cg_PaymentList"};

class Cg_PaymentQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_PaymentQuery(QWidget *parent = nullptr);
    static QueryDialogDesign detailQueryDesign();
    enum Field { Number, Plan, Supplier, PurSort, Material, DateFrom, DateTo, QtyFrom, QtyTo, MoneyFrom, MoneyTo, Order };

protected:
    bool checkRanges() override;
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_PaymentQueryKind{"Cg_PaymentQuery"};

// 采购收料统计表: one row per supplier and material with its sums and average price.
class Cg_ReceiptTotalList : public ReceiptReport {
    Q_OBJECT
public:
    explicit Cg_ReceiptTotalList(QWidget *parent = nullptr) : ReceiptReport(true, parent) {}
};

inline constexpr WindowKind<ListWindowParams> Cg_ReceiptTotalListKind{"Cg_ReceiptTotalList"};

class Cg_ReciptTotalQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_ReciptTotalQuery(QWidget *parent = nullptr);
    static QueryDialogDesign totalQueryDesign();
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, InOutClass, TransferWay, Department, Person };

    // "基本条件" holds the dates to the receive/issue category, "辅助条件" the rest.
    QTabWidget *SSTab1 = nullptr;

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_ReciptTotalQueryKind{"Cg_ReciptTotalQuery"};

void registerReceiptReportWindows(WindowRegistry &registry);

} // namespace ly
