#pragma once
#include "sales/reports/DeliveryExecutionQuery.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

namespace ly {

class WindowRegistry;

// INVOICE单执行情况: delivery lines summed by one dimension, or listed in its
// order, with what was received, invoiced and paid, closed by the totals
// row; it writes nothing and opens no document.
class Xs_R_ConsignThing : public ReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_ConsignThing(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();

protected:
    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition) override;

private:
    // What the statement is built from.
    struct StatementKey {
        DeliveryExecutionConditions conditions;
        DeliveryReportMode mode;
        DeliveryDimension dimension;
        DeliveryReportScales scales;
        Engine engine;
        bool operator==(const StatementKey &) const = default;
    };
    ReportStatementMemo<StatementKey> statements_;
};

inline constexpr WindowKind<ListWindowParams> Xs_R_ConsignThingKind{"Xs_R_ConsignThing"};

// Its query dialog (field group "Xs_R_ConsignThing"): the conditions, the
// mode and the dimension, which the report reads while the dialog is hidden.
class Xs_R_ConsignThingQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_R_ConsignThingQuery(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
    enum Field { DateFrom, DateTo, Department, Customer, Salesperson, Warehouse, Delivery, Goods, Area, SellType };
    enum Group { Invoicing, Payment, Mode, Dimension };

    // The dialog's present entries as the report's conditions, mode and dimension.
    DeliveryExecutionConditions conditions();
    DeliveryReportMode mode();
    DeliveryDimension dimension();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_R_ConsignThingQueryKind{"Xs_R_ConsignThingQuery"};

void registerDeliveryExecutionReport(WindowRegistry &registry);

} // namespace ly
