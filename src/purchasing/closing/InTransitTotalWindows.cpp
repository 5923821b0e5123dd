/*
 * Shows the goods-in-transit totals on a report window and collects their filter in a dialog with
 * two tabs. The dialog turns its entries into an InTransitTotalConditions, queryTerms makes a
 * query condition of that, and queryRows runs the grouped statement under the condition it is
 * handed and lays out each row as thirteen text cells. The order of kFields ties the report
 * together: the column keys of the design and the cells of a row both follow it. The dialog relies
 * in the same way on the order of its Field values.
 */
#include "purchasing/closing/InTransitTotalWindows.h"

#include "purchasing/ReportHeadings.h"
#include "purchasing/closing/InTransitTotals.h"
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/QueryRanges.h"
#include "widgets/Help.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "core/Session.h"

#include <QLabel>

namespace ly {

namespace {

// The result's fields, in the order of the column keys "001" to "013".
const char *const kFields[] = {"SupplierCode", "SupplierName", "ForeignCurrName", "AccRate",     "MNumber",
                               "MName",        "Model",        "PurUnitName",     "SumQuantity", "AveragePrice",
                               "SumMoneyBb",   "SumTaxMoneyBb", "SumTotalMoneyBb"};

} // namespace

// Static because the constructor passes the design to the base class, before any member of this
// window exists.
ReportWindowDesign Cg_OnRoadTotalList::totalDesign()
{
    ReportWindowDesign r = plainReportDesign("Cg_OnRoadTotalList", "在途统计表", "Cg_OnRoadTotalQuery", kTotalCaptions);
    ListWindowDesign &d = r.list;
    d.gridCode = QStringLiteral("Cg_InvoiceTotal");
    d.reportCode = QStringLiteral("Cg_OnRoadTotal");
    // The bound is the length of kFields and has to change with it. Index 0 gives key "001" for
    // SupplierCode, index 12 gives "013" for SumTotalMoneyBb.
    for (int i = 0; i < 13; ++i)
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromLatin1(kFields[i])});
    return r;
}

Cg_OnRoadTotalList::Cg_OnRoadTotalList(QWidget *parent) : ReportWindow(totalDesign(), parent) {}

QStringList Cg_OnRoadTotalList::conditionLabelValues()
{
    return totalLabelValues<Cg_OnRoadTotalQuery>(queryDialog());
}

QueryCondition Cg_OnRoadTotalList::queryTerms()
{
    // Without a query dialog of this type the conditions stay empty, with no date bound and no
    // code.
    auto *q = qobject_cast<Cg_OnRoadTotalQuery *>(queryDialog());
    return inTransitTotalCondition(Session::current().DataConnect().dialect(),
                                   q ? q->conditions() : InTransitTotalConditions{});
}

QVector<ReportLine> Cg_OnRoadTotalList::printedHeading() const
{
    return {ReportLine{QString(), 0}, labelLine(*this, 0, {10, 20, 20, 20}), labelLine(*this, 4, {20, 20})};
}

RecordSet Cg_OnRoadTotalList::queryRows(Connection &conn, const QueryCondition &condition)
{
    QStringList names;
    for (const char *f : kFields)
        names << QString::fromLatin1(f);
    QVector<QVector<QVariant>> cells;
    for (const InTransitTotalRow &r : queryInTransitTotals(conn, condition)) {
        const std::optional<Decimal> average = r.averagePrice();
        // Cells are matched to names by position, so a cell moved here without its entry in
        // kFields would land under another heading. The average is no column of the statement but
        // is worked out per row; a quantity of 0 leaves the cell blank instead of showing a price
        // of 0.
        cells.append({r.supplier, r.supplierName, r.currencyName, r.rateText(), r.material, r.materialName, r.model,
                      r.unit, r.quantity.toString(), average ? plainNumberText(*average) : QString(),
                      r.money.toString(), r.tax.toString(), r.total.toString()});
    }
    return RecordSet(names, cells);
}

QueryDialogDesign Cg_OnRoadTotalQuery::queryDesign()
{
    using K = QueryValueKind;
    using S = QueryValueSource;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_OnRoadTotalQuery");
    d.fieldGroup = QStringLiteral("Cg_InvoiceTotalQuery");
    d.caption = QStringLiteral("在途统计表查询条件");
    d.enterLimit = 30;
    const auto coded = [](int index, const char *label) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .source = S::Tag};
    };
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("日期:"),
                           .toLabel = QStringLiteral("—"), .lookupButtons = true, .kind = K::Date,
                           .preset = P::BusinessDate, .message = QStringLiteral("查询日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        coded(Supplier, "供应商:"),
        coded(PurSort, "采购物料分类:"),
        coded(Material, "物料名称:"),
        coded(Department, "部门:"),
        coded(Person, "业务员:"),
        coded(Payment, "付款条件:"),
        coded(TransferWay, "运输方式:"),
        coded(Currency, "币种:"),
    };
    // The dates compare as the texts they are (yyyy-mm-dd once checked).
    d.ranges = {dates.check()};
    return d;
}

Cg_OnRoadTotalQuery::Cg_OnRoadTotalQuery(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    // Each page takes a run of Field values by its first and last: 0 to 6 on the first page, 7 to
    // 9 on the second. A value inserted into the enum shifts these runs.
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Person},
                                              {QStringLiteral("辅助条件"), Payment, Currency}});
    setHelpContext(this, 1109003);
}

InTransitTotalConditions Cg_OnRoadTotalQuery::conditions()
{
    // The text decides whether a code counts. If a supplier's text is cleared while its tag still
    // holds "S01", the supplier condition stays empty and does not filter.
    InTransitTotalConditions c;
    // A field counts only with a text; a code field compares the code it keeps.
    const auto code = [this](int i) { return text(i).isEmpty() ? QString() : tag(i); };
    // OK refuses a date field that holds no date, so none is read as no bound.
    const auto date = [this](int i) {
        // A null date leaves that side of the range open.
        if (text(i).isEmpty())
            return QDate();
        if (const std::optional<QDate> d = readTypedDate(text(i)))
            return *d;
        // Throwing keeps a text that cannot be read as a date from passing for an empty field,
        // which would widen the report without notice.
        throw std::invalid_argument("not a date");
    };
    c.dateFrom = date(DateFrom);
    c.dateTo = date(DateTo);
    c.supplier = code(Supplier);
    c.purSort = code(PurSort);
    c.material = code(Material);
    c.department = code(Department);
    c.person = code(Person);
    c.payment = code(Payment);
    c.transferWay = code(TransferWay);
    c.currency = code(Currency);
    return c;
}

void registerInTransitTotalWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_OnRoadTotalListKind, [] { return new Cg_OnRoadTotalList; }, Placement::Workspace);
    registry.registerKind(Cg_OnRoadTotalQueryKind, [] { return new Cg_OnRoadTotalQuery; });
}

} // namespace ly
