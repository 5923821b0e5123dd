/*
 * Builds the two order execution reports and their condition dialogs. A dialog turns its fields
 * into an OrderExecFilter, and the summary's also into a grouping; the report window then takes
 * both from its dialog in chosenStatement, has the matching SQL built, and pairs the result fields
 * with the grid's numbered column keys. The dialogs share one class and one design function, so a
 * field added there reaches both reports. The filter goes straight from the dialog into the SQL,
 * so the condition passed to chosenStatement is left unread.
 */
#include "purchasing/reports/OrderExecWindows.h"

#include "purchasing/LineCells.h"

#include "db/Connection.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

using S = QueryValueSource;
using K = QueryValueKind;
using P = QueryPreset;

const QStringList kSumFields = {QStringLiteral("SumQuantity"),         QStringLiteral("SumMoneyTotalBb"),
                                QStringLiteral("SumAddupArriveQuan"),  QStringLiteral("SumAddupArriveMoneyBb"),
                                QStringLiteral("SumAddupInvoiceQuan"), QStringLiteral("SumAddupInvoiceMoneyBb")};

// The summary's gridCode given here is a starting value: chosenStatement names the layout of the
// chosen grouping with each statement. The detail keeps this one, as its statement sets no grid
// code.
ReportWindowDesign orderReportDesign(const char *name, const char *caption, const char *gridCode, const char *reportCode,
                                const char *queryKind)
{
    ReportWindowDesign r;
    r.totalsRow = false;
    ListWindowDesign &d = r.list;
    d.name = QString::fromLatin1(name);
    d.caption = d.printTitle = QString::fromUtf8(caption);
    d.gridCode = QString::fromLatin1(gridCode);
    d.reportCode = QString::fromLatin1(reportCode);
    d.queryKind = QString::fromLatin1(queryKind);
    d.source = QStringLiteral("Cg_V_OrderForm");
    d.canOpen = d.canAdd = d.canDelete = false;
    return r;
}

// Gives null both when the window has no dialog and when the dialog is of another type, so callers
// test the result before use.
template <class D> D *dialogOf(ListWindow &w) { return qobject_cast<D *>(w.queryDialog()); }

} // namespace

// ---------------------------------------------------------------- the dialogs

QueryDialogDesign Cg_OrderExecTotalQuery::designFor(bool withGrouping)
{
    // The value source is the tag because such a field can show a name while its condition is a
    // code; filter() falls back on the text when there is no tag.
    const auto coded = [](int index, const char *label) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .source = S::Tag};
    };
    QueryDialogDesign d;
    d.name = withGrouping ? QStringLiteral("Cg_OrderExecTotalQuery") : QStringLiteral("Cg_OrderExecThingQuery");
    d.fieldGroup = QStringLiteral("Cg_OrderExecQuery");
    d.caption = withGrouping ? QStringLiteral("采购订单执行情况—汇总查询条件") : QStringLiteral("采购订单执行情况—明细查询条件");
    d.enterLimit = 30;
    d.fields = {
        {.index = DateFrom, .label = QStringLiteral("订单日期:"), .lookupButtonInDesign = true, .kind = K::Date,
         .preset = P::BusinessDate},
        {.index = DateTo, .label = QStringLiteral("—"), .lookupButtonInDesign = true, .besidePrevious = true,
         .kind = K::Date, .preset = P::BusinessDate},
        coded(Supplier, "供应商:"),
        {.index = OrderNumber, .label = QStringLiteral("订单号:")},
        coded(PurSort, "采购物料分类:"),
        coded(Material, "物料编码:"),
        coded(Payment, "付款条件:"),
        coded(TransferWay, "运输方式:"),
        coded(Currency, "币种:"),
        coded(Person, "业务员:"),
        coded(OrderType, "订单类型:"),
    };
    // The check refers to fields by index, so it depends on DateFrom and DateTo being the indexes
    // used in the field list above.
    d.ranges = {{.from = DateFrom, .to = DateTo, .message = QStringLiteral("查询订单日期范围应由小到大!")}};
    // 全清 leaves the grouping as it is.
    if (withGrouping)
        d.optionGroups = {{.caption = QStringLiteral("统计方式"),
                           .options = {QStringLiteral("供应商"), QStringLiteral("物料编码"), QStringLiteral("业务员"),
                                       QStringLiteral("部门")},
                           .keepOnClear = true}};
    return d;
}

// designFor is static, so it can run here before the base class exists.
Cg_OrderExecTotalQuery::Cg_OrderExecTotalQuery(QWidget *parent) : Cg_OrderExecTotalQuery(designFor(true), parent) {}

Cg_OrderExecTotalQuery::Cg_OrderExecTotalQuery(QueryDialogDesign design, QWidget *parent)
    : AnalysisQueryDialog(std::move(design), parent)
{
}

// Inherits filter() and the field layout. Its design has no option group, which grouping() has to
// allow for.
Cg_OrderExecThingQuery::Cg_OrderExecThingQuery(QWidget *parent) : Cg_OrderExecTotalQuery(designFor(false), parent) {}

OrderExecFilter Cg_OrderExecTotalQuery::filter()
{
    // A code field takes part only while it shows a text: the code a lookup
    // or check left beside it, else the text as typed, so a condition is
    // never dropped unseen.
    const auto code = [this](int i) {
        // With the text "Acme" and the tag "S01" this gives "S01"; with "S02" typed and no tag it
        // gives "S02"; with a blank text it gives nothing, even if an old tag is still there.
        const QString t = text(i);
        return t.isEmpty() ? QString() : tag(i).isEmpty() ? t : tag(i);
    };
    OrderExecFilter f;
    f.dateFrom = date(DateFrom);
    f.dateTo = date(DateTo);
    f.supplier = code(Supplier);
    f.orderNumber = text(OrderNumber);
    f.purSort = code(PurSort);
    f.material = code(Material);
    f.payment = code(Payment);
    f.transferWay = code(TransferWay);
    f.currency = code(Currency);
    f.person = code(Person);
    f.orderType = code(OrderType);
    return f;
}

OrderExecGrouping Cg_OrderExecTotalQuery::grouping()
{
    // The design is asked first because the detail dialog has no group 0 to read. The cast relies
    // on the options standing in the order of OrderExecGrouping: option 2, 业务员, becomes Person. A
    // number outside 0 to 3, such as -1 for no choice, becomes Supplier.
    const int option = design().optionGroups.isEmpty() ? 0 : optionChosen(0);
    return option >= 0 && option <= 3 ? OrderExecGrouping(option) : OrderExecGrouping::Supplier;
}

// ---------------------------------------------------------------- the summary

Cg_OrderExecTotal::Cg_OrderExecTotal(QWidget *parent)
    : ReportWindow(orderReportDesign("Cg_OrderExecTotal", "采购订单执行情况分析—汇总", "Cg_OrderExecTotal1",
                                     "Cg_OrderExecTotal", "Cg_OrderExecTotalQuery"),
                   parent)
{
}

std::optional<ReportStatement> Cg_OrderExecTotal::chosenStatement(Connection &conn, const QueryCondition &)
{
    auto *q = dialogOf<Cg_OrderExecTotalQuery>(*this);
    // Valid SQL that yields no rows, so a report without its dialog comes up empty instead of
    // reading every order.
    if (!q)
        return ReportStatement{.query = {QStringLiteral("SELECT 1 WHERE 1=2"), {}}};
    // Read once and used for the SQL, the layout and the columns, which have to agree on the
    // grouping.
    const OrderExecGrouping g = q->grouping();
    ReportStatement s;
    s.query = orderExecSummaryStatement(conn.dialect(), q->filter(), g);
    s.gridCode = orderExecGridCode(g);
    // "001" the group's first column, "002".."007" the sums, the group's
    // other columns from "008" on.
    const QStringList group = orderExecGroupColumns(g);
    // For Material the fields become MNumber, the six sums, then MName, Model and PurUnitName: ten
    // fields on "001" to "010". For Supplier there are eight, with SupplierCode on "008". The sums
    // keep their keys under every grouping because exactly one group column goes before them.
    // group.first() needs a non-empty list, which each of the four groupings gives.
    QStringList fields{group.first()};
    fields << kSumFields << group.mid(1);
    const QStringList keys = lineColumnCodes(int(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        s.columns.append({keys.at(i), fields.at(i)});
    return s;
}

// ---------------------------------------------------------------- the detail

Cg_OrderExecThing::Cg_OrderExecThing(QWidget *parent)
    : ReportWindow(orderReportDesign("Cg_OrderExecThing", "采购订单执行情况分析—明细", "Cg_OrderExecThing",
                                "Cg_OrderExecThing", "Cg_OrderExecThingQuery"),
                   parent)
{
}

std::optional<ReportStatement> Cg_OrderExecThing::chosenStatement(Connection &conn, const QueryCondition &)
{
    auto *q = dialogOf<Cg_OrderExecThingQuery>(*this);
    if (!q)
        return ReportStatement{.query = {QStringLiteral("SELECT 1 WHERE 1=2"), {}}};
    // No grid code is set, so the design's layout stays in force.
    ReportStatement s;
    s.query = orderExecDetailStatement(conn.dialect(), q->filter());
    // The order decides which key a field gets: SupplierName is "001" and PersonCode "017". Each
    // name has to be a column that orderExecDetailStatement selects. That statement also selects
    // OrderFormMainID, which gets no grid column here.
    const char *fields[] = {"SupplierName",    "DeptName",           "PersonName",       "OrderFormNum",
                            "MNumber",         "MName",              "Model",            "PurUnitName",
                            "Quantity",        "MoneyTotalBb",       "AddupArriveQuan",  "AddupArriveMoneyBb",
                            "AddupInvoiceQuan", "AddupInvoiceMoneyBb", "SupplierCode",   "DeptCode",
                            "PersonCode"};
    // The 17 here and in the loop is the length of the array above; all three change together when
    // a field is added.
    const QStringList keys = lineColumnCodes(17);
    for (int i = 0; i < 17; ++i)
        s.columns.append({keys.at(i), QString::fromLatin1(fields[i])});
    return s;
}

void registerOrderExecWindows(WindowRegistry &registry)
{
    // The kind names repeat the strings in the designs: a report finds its condition dialog by
    // queryKind, so a dialog renamed here has to be renamed in orderReportDesign's callers too.
    registry.registerKind(WindowKind<ListWindowParams>{"Cg_OrderExecTotal"}, [] { return new Cg_OrderExecTotal; },
                          Placement::Workspace);
    registry.registerKind(WindowKind<NoParams, QueryDialogResult>{"Cg_OrderExecTotalQuery"},
                          [] { return new Cg_OrderExecTotalQuery; });
    registry.registerKind(WindowKind<ListWindowParams>{"Cg_OrderExecThing"}, [] { return new Cg_OrderExecThing; },
                          Placement::Workspace);
    registry.registerKind(WindowKind<NoParams, QueryDialogResult>{"Cg_OrderExecThingQuery"},
                          [] { return new Cg_OrderExecThingQuery; });
}

} // namespace ly
