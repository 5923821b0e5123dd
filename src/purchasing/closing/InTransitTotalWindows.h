#pragma once
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

class QTabWidget;

namespace ly {

class WindowRegistry;
struct InTransitTotalConditions;

// 在途统计表: the goods in transit (InTransitTotals.h) on the report window,
// without a totals row and without documents to open, laid out by the grid of
// the purchase invoice totals ("Cg_InvoiceTotal"), whose layout both reports
// share. The condition labels and the printed lines carry the dates,
// supplier, material, department and salesperson of the last query.
class Cg_OnRoadTotalList : public ReportWindow {
    Q_OBJECT
public:
    explicit Cg_OnRoadTotalList(QWidget *parent = nullptr);
    static ReportWindowDesign totalDesign();

protected:
    QStringList conditionLabelValues() override;
    QueryCondition queryTerms() override;
    QVector<ReportLine> printedHeading() const override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

inline constexpr WindowKind<ListWindowParams> Cg_OnRoadTotalListKind{"Cg_OnRoadTotalList"};

// Its query dialog, on the fields of the invoice totals' dialog (field group
// "Cg_InvoiceTotalQuery"): dates on "基本条件" with the codes of supplier,
// class, material, department and salesperson; payment terms, transport way
// and currency on "辅助条件". The code fields hand over the code they keep.
class Cg_OnRoadTotalQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_OnRoadTotalQuery(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
    enum Field { DateFrom, DateTo, Supplier, PurSort, Material, Department, Person, Payment, TransferWay, Currency };

    // The entries as the report reads them.
    InTransitTotalConditions conditions();

    QTabWidget *SSTab1 = nullptr;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_OnRoadTotalQueryKind{"Cg_OnRoadTotalQuery"};

void registerInTransitTotalWindows(WindowRegistry &registry);

} // namespace ly
