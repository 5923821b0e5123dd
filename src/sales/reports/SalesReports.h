#pragma once
#include "sales/reports/SalesReportQuery.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

namespace ly {

class WindowRegistry;

// ===========================================================================
// The sales report frame
// ===========================================================================
//
// A sales report is a report window whose query dialog says what to read
// (SalesReportQueryDialog) and whose statement comes from SalesReportQuery:
// each OK asks the engine one statement, read within one snapshot and
// totalled from the rows it shows (a detail list's first screen at once, the
// rest from the event loop). Dimension columns are shown and hidden by key. A
// row that carries a document's id opens that document read-only in the
// window of its kind (documentKindOf); a failure shows its message, and the
// wait window and the grid come back as they were.

// Where a dialog keeps each condition (-1: it has none), and what its option
// groups and month lists mean.
struct SalesDialogFields {
    int dateFrom = -1, dateTo = -1;
    int department = -1, customer = -1, salesperson = -1, warehouse = -1, sellType = -1;
    int goods = -1, orderPrefix = -1, contract = -1;
    int year = -1; // the year-and-month-range variant: the year field
};

struct SalesDialogDesign {
    QueryDialogDesign query{};
    SalesDialogFields fields{};
    int stateGroup = -1;     // 全部 / 未审核 (未关闭) / 已审核 (已关闭)
    int modeGroup = -1;      // 汇总 / 明细
    int dimensionGroup = -1; // its options name these dimensions in order
    QVector<SalesDimension> dimensions{};
    // The year-and-month-range variant: combos 0 and 1 are CmbMonthStart
    // and CmbMonthEnd (the empty item, then 1 to 12), the year field starts
    // on the login's accounting year, and OK checks the year and the months
    // in place of a date range.
    bool monthRange = false;
};

class SalesReportQueryDialog : public QueryDialog {
    Q_OBJECT
public:
    explicit SalesReportQueryDialog(SalesDialogDesign design, QWidget *parent = nullptr);
    const SalesDialogDesign &salesDesign() const { return sales_; }

    // The dialog's present entries as the report's conditions, mode and dimension.
    SalesReportConditions conditions();
    SalesReportMode mode();
    SalesDimension dimension();

    QComboBox *CmbMonthStart() const { return Lrcomb.value(0); }
    QComboBox *CmbMonthEnd() const { return Lrcomb.value(1); }

protected:
    void applyPresets() override;
    bool checkRanges() override;

private:
    SalesDialogDesign sales_;
};

// The report frame's options beyond the report window's.
struct SalesReportOptions {
    QString titleLabel{};     // Lab_Title when it differs from the caption
    bool columnChoice = true; // the "显示项目" button
};

class SalesReportWindow : public ReportWindow {
    Q_OBJECT
public:
    SalesReportWindow(ReportWindowDesign design, SalesReportOptions options, QWidget *parent = nullptr);

    // The report's dialog (nullptr while it has none).
    SalesReportQueryDialog *salesDialog();
    // The statement the dialog's present entries ask for.
    virtual SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) = 0;

protected:
    // The window kind that shows document `id`, or nothing when it is gone.
    virtual std::optional<QString> documentKindOf(Connection &conn, qint64 id);

    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition) override;
    bool recordExists(Connection &conn, qint64 id) override;
    DocumentResult openDocument(const DocumentOpen &open) override;

private:
    QString openKind_;
};

// 发货统计表 (INVOICE明细表): delivery and return lines.
class Xs_R_consignlist : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_consignlist(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;

protected:
    std::optional<QString> documentKindOf(Connection &conn, qint64 id) override;
};

// 订单执行情况表: order lines summed or listed with what was bought for them;
// an operator who is neither management nor a buyer reads only his own orders.
class Xs_O_OrderExec : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_O_OrderExec(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;
};

// 销售明细表: invoice lines of the four kinds.
class Xs_R_SaleList : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_SaleList(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;

protected:
    std::optional<QString> documentKindOf(Connection &conn, qint64 id) override;
    QStringList totalsCaptionKeys() const override;
};

// 销售明细帐: invoice lines with their cost, under condition labels that
// are printed as two heading lines.
class Xs_R_SaleAccount : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_SaleAccount(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;
    QVector<ReportLine> printedHeading() const override;

protected:
    std::optional<QString> documentKindOf(Connection &conn, qint64 id) override;
    QStringList conditionLabelValues() override;
};

// 销售执行情况表: ordered, delivered, returned, issued, received and invoiced
// by one dimension, in summary or detail.
class Xs_R_SaleThing : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_SaleThing(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;

protected:
    QStringList totalsCaptionKeys() const override;
};

// 销售总帐: a year's periods before, in and to the end of a month range.
class Xs_R_GeneralAccount : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_GeneralAccount(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
    SalesReportStatement salesStatement(Connection &conn, const SalesReportQuery &query) override;

protected:
    QStringList totalsCaptionKeys() const override;
};

// The dialogs (their field groups in Xt_text_input).
SalesDialogDesign consignListQueryDesign();   // Xs_R_ConsignListQuery
SalesDialogDesign orderExecQueryDesign();     // Xs_O_OrderExecQuery
SalesDialogDesign saleListQueryDesign();      // Xs_R_SaleListQuery
SalesDialogDesign saleAccountQueryDesign();   // Xs_R_SaleAccountQuery
SalesDialogDesign saleThingQueryDesign();     // Xs_R_SaleThingQuery
SalesDialogDesign generalAccountQueryDesign(); // Xs_R_GeneralAccountQuery

// The order execution dialog: the salesperson field is the operator's own,
// and stays so through 全清, for an operator limited to his own orders.
class Xs_O_OrderExecQuery : public SalesReportQueryDialog {
    Q_OBJECT
public:
    explicit Xs_O_OrderExecQuery(QWidget *parent = nullptr);

protected:
    void applyOperatorLimit() override;
};

inline constexpr WindowKind<ListWindowParams> Xs_R_consignlistKind{"Xs_R_consignlist"};
inline constexpr WindowKind<ListWindowParams> Xs_O_OrderExecKind{"Xs_O_OrderExec"};
inline constexpr WindowKind<ListWindowParams> Xs_R_SaleListKind{"Xs_R_SaleList"};
inline constexpr WindowKind<ListWindowParams> Xs_R_SaleAccountKind{"Xs_R_SaleAccount"};
inline constexpr WindowKind<ListWindowParams> Xs_R_SaleThingKind{"Xs_R_SaleThing"};
inline constexpr WindowKind<ListWindowParams> Xs_R_GeneralAccountKind{"Xs_R_GeneralAccount"};

void registerSalesReports(WindowRegistry &registry);

} // namespace ly
