#pragma once
#include "sales/reports/ReportDialogParts.h"
#include "sales/reports/SalesReportQuery.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"
#include "widgets/WindowRegistry.h"

#include <functional>

namespace ly {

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
// window of its kind (SalesReportKind::documentKind); a failure shows its
// message, and the wait window and the grid come back as they were.

// Where a dialog keeps each condition (-1: it has none), and what its option
// groups and month lists mean.
struct SalesDialogFields : DialogCodeFields {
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

class SalesReportWindow;

// What one sales report window is made of.
struct SalesReportKind {
    ReportWindowDesign design{};
    SalesReportOptions options{};
    // The statement the dialog's present entries ask for.
    std::function<SalesReportStatement(Connection &conn, const SalesReportQuery &query, SalesReportQueryDialog &dialog)>
        statement{};
    // Whether the statement follows from the dialog's conditions, mode and
    // dimension alone (it reads nothing of the database to be built): a run
    // with the same entries then takes the statement built last.
    bool statementOfEntries = false;
    // The window kind that shows document `id`, or nothing when it is gone;
    // nullptr: the design's, while its row exists.
    std::optional<QString> (*documentKind)(Connection &conn, qint64 id) = nullptr;
    // Whether the goods name (key 004) reads "合计" as well.
    bool (*goodsTotals)(SalesReportQueryDialog &dialog) = nullptr;
    // The values of the title strip's labels; nullptr: the report window's.
    QStringList (*labels)(SalesReportQueryDialog &dialog) = nullptr;
};

class SalesReportWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit SalesReportWindow(SalesReportKind kind, QWidget *parent = nullptr);

    // The report's dialog (nullptr while it has none).
    SalesReportQueryDialog *salesDialog();

protected:
    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition) override;
    bool recordExists(Connection &conn, qint64 id) override;
    DocumentResult openDocument(const DocumentOpen &open) override;
    QStringList totalsCaptionKeys() const override;
    QStringList conditionLabelValues() override;

private:
    // What a statement of the entries alone is built from.
    struct StatementKey {
        SalesReportConditions conditions;
        SalesReportMode mode;
        SalesDimension dimension;
        SalesReportScales scales;
        Engine engine;
        bool operator==(const StatementKey &) const = default;
    };

    ReportStatement builtStatement(Connection &conn);

    SalesReportKind kind_;
    QString openKind_;
    ReportStatementMemo<StatementKey> statements_;
};

// A report window of the kind `Kind()` makes, as a type of its own.
template <SalesReportKind (*Kind)()> class SalesReportOf : public SalesReportWindow {
public:
    explicit SalesReportOf(QWidget *parent = nullptr) : SalesReportWindow(Kind(), parent) {}
};

// The standing sales reports.
SalesReportKind consignListReport();
SalesReportKind orderExecReport();
SalesReportKind saleListReport();
SalesReportKind saleAccountReport();
SalesReportKind saleThingReport();
SalesReportKind generalAccountReport();

// 发货统计表 (INVOICE明细表): delivery and return lines.
using Xs_R_consignlist = SalesReportOf<consignListReport>;
// 订单执行情况表: order lines summed or listed with what was bought for them;
// an operator who is neither management nor a buyer reads only his own orders.
using Xs_O_OrderExec = SalesReportOf<orderExecReport>;
// 销售明细表: invoice lines of the four kinds.
using Xs_R_SaleList = SalesReportOf<saleListReport>;
// 销售执行情况表: ordered, delivered, returned, issued, received and invoiced
// by one dimension, in summary or detail.
using Xs_R_SaleThing = SalesReportOf<saleThingReport>;
// 销售总帐: a year's periods before, in and to the end of a month range.
using Xs_R_GeneralAccount = SalesReportOf<generalAccountReport>;

// 销售明细帐: invoice lines with their cost, under condition labels that
// are printed as two heading lines.
class Xs_R_SaleAccount : public SalesReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_SaleAccount(QWidget *parent = nullptr);
    QVector<ReportLine> printedHeading() const override;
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
    // A buyer answers the orders of every customer: his report reads them
    // all, as his order list does (answerRangeOf).
    std::optional<QString> customerRangeOperator() override;
};

inline constexpr WindowKind<ListWindowParams> Xs_R_consignlistKind{"Xs_R_consignlist"};
inline constexpr WindowKind<ListWindowParams> Xs_O_OrderExecKind{"Xs_O_OrderExec"};
inline constexpr WindowKind<ListWindowParams> Xs_R_SaleListKind{"Xs_R_SaleList"};
inline constexpr WindowKind<ListWindowParams> Xs_R_SaleAccountKind{"Xs_R_SaleAccount"};
inline constexpr WindowKind<ListWindowParams> Xs_R_SaleThingKind{"Xs_R_SaleThing"};
inline constexpr WindowKind<ListWindowParams> Xs_R_GeneralAccountKind{"Xs_R_GeneralAccount"};

// The month lists of a year-and-month-range dialog: the empty item, then 1 to 12.
QStringList monthItems();
// Each dialog kind opening a sales report dialog of its design.
void registerSalesDialogs(WindowRegistry &registry,
                          std::initializer_list<std::pair<const char *, SalesDialogDesign (*)()>> dialogs);

// Each report window type, opened in the workspace under its kind, in order.
template <class... Windows, class... Kinds>
void registerReportWindows(WindowRegistry &registry, const Kinds &...kinds)
{
    static_assert(sizeof...(Windows) == sizeof...(Kinds));
    (registry.registerKind(kinds, [] { return new Windows; }, Placement::Workspace), ...);
}

void registerSalesReports(WindowRegistry &registry);

} // namespace ly
