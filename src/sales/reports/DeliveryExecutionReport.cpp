/*
 * Shows how far deliveries were received, invoiced and paid, as a result window paired with the
 * dialog that asks for its conditions. The dialog turns its entries and option positions into
 * typed conditions, a mode and a dimension. The window reads these back from the dialog, has
 * DeliveryExecutionQuery write the SQL, and repacks the result as the statement its base class
 * takes. The option order in the dialog's design and the mappings that read it depend on each
 * other and must change together.
 */
#include "sales/reports/DeliveryExecutionReport.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "sales/reports/ReportDialogParts.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace ly {

// Runs while the base class is still being constructed, so it must not touch any member of the
// window.
ReportWindowDesign Xs_R_ConsignThing::reportDesign()
{
    ReportWindowDesign r;
    ListWindowDesign &d = r.list;
    d.name = QStringLiteral("Xs_R_ConsignThing");
    d.caption = QStringLiteral("INVOICE单执行情况查询结果");
    d.printTitle = QStringLiteral("发货单执行情况");
    d.gridCode = d.reportCode = QStringLiteral("Xs_R_ConsignThing");
    d.queryKind = QStringLiteral("Xs_R_ConsignThingQuery");
    d.canOpen = false;
    // "合计" stands in whichever dimension column is shown.
    r.totalsKey = QStringLiteral("001");
    // One key for each dimension's leading column: grouping by goods shows 006, 007 and 008, and
    // the label needs only the first of them.
    r.moreTotalsKeys = {QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("004"), QStringLiteral("005"),
                        QStringLiteral("006")};
    return r;
}

Xs_R_ConsignThing::Xs_R_ConsignThing(QWidget *parent) : ReportWindow(reportDesign(), parent)
{
    Lab_Title->setText(QStringLiteral("INVOICE单执行情况"));
    // The report shows and hides its dimension columns itself: no column choice.
    delete GsToolbar->findChild<QAction *>(QStringLiteral("szxsxm"));
}

// The condition passed in is ignored, since the filter comes from the dialog's typed entries. With
// no dialog of this class there is nothing to read, and no statement is returned.
std::optional<ReportStatement> Xs_R_ConsignThing::chosenStatement(Connection &conn, const QueryCondition &)
{
    auto *dialog = qobject_cast<Xs_R_ConsignThingQuery *>(queryDialog());
    if (!dialog)
        return std::nullopt;
    const AccountSetParams &p = Session::current().params;
    // Whatever shapes the SQL belongs in this key, the rounding decimals and the engine included.
    // An input used below but left out of it could bring back a statement made for other values.
    const StatementKey key{dialog->conditions(), dialog->mode(), dialog->dimension(),
                           {p.Int_QuantityDecimals, p.Int_AmountDecimals}, conn.engine()};
    return statements_.of(key, [&] {
        const DeliveryExecutionQuery query(conn.dialect(), key.scales);
        const DeliveryReportStatement st = query.statement(key.conditions, key.mode, key.dimension);
        ReportStatement chosen{{st.sql, st.args}, {}, st.shownKeys, st.hiddenKeys};
        chosen.pieces = st.pieces;
        // Kept as pairs because one field can serve two columns: in detail, DeptName is declared
        // for both 001 and 017.
        for (const DeliveryReportCell &cell : st.cells)
            chosen.columns.append({cell.key, cell.field});
        // A detail may run to every line of a year: its order is total, so its
        // first screen is read alone.
        chosen.totalOrder = key.mode == DeliveryReportMode::Detail;
        return chosen;
    });
}

QueryDialogDesign Xs_R_ConsignThingQuery::queryDesign()
{
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_R_ConsignThing");
    d.caption = QStringLiteral("发货单执行情况查询条件");
    // The report builds its filter from the entries itself: no field names a
    // column. The code fields show a name and keep its code: typed over, they
    // find the code again on OK or refuse; OK refuses a date that is none.
    const auto coded = [](int index, const char *label) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .source = QueryValueSource::Tag};
    };
    d.fields = {
        {.index = DateFrom, .label = QStringLiteral("日期:"), .lookupButtonInDesign = true, .kind = K::Date,
         .preset = P::BusinessDate},
        {.index = DateTo, .label = QStringLiteral("—"), .lookupButtonInDesign = true, .besidePrevious = true,
         .kind = K::Date, .preset = P::BusinessDate},
        coded(Department, "部门名称:"),
        coded(Customer, "客户名称:"),
        coded(Salesperson, "销售员:"),
        coded(Warehouse, "仓库:"),
        {.index = Delivery, .label = QStringLiteral("发货单号:")},
        {.index = Goods, .label = QStringLiteral("货物编码:"), .lookupButtonInDesign = true},
        coded(Area, "地区:"),
        coded(SellType, "销售类型:"),
    };
    // Options are read back by position, so their order is binding. In the last group 销售员 is at
    // position 2, which dimension() casts to DeliveryDimension::Salesperson.
    d.optionGroups = {
        {.caption = QStringLiteral("开票状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("已开完"), QStringLiteral("未开完")}},
        {.caption = QStringLiteral("回款状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("已回完"), QStringLiteral("未回完")}},
        {.caption = QStringLiteral("统计方式"), .options = {QStringLiteral("汇总"), QStringLiteral("明细")}},
        {.caption = QStringLiteral("统计项目"),
         .options = {QStringLiteral("部门"), QStringLiteral("客户"), QStringLiteral("销售员"), QStringLiteral("仓库"),
                     QStringLiteral("发货单号"), QStringLiteral("货物")}},
    };
    d.ranges = {{.from = DateFrom, .to = DateTo, .kind = K::Date, .message = QStringLiteral("查询日期范围应由小到大!")}};
    return d;
}

Xs_R_ConsignThingQuery::Xs_R_ConsignThingQuery(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    setObjectName(QStringLiteral("Xs_R_ConsignThingQuery"));
}

DeliveryExecutionConditions Xs_R_ConsignThingQuery::conditions()
{
    DeliveryExecutionConditions c;
    readDatesAndCodes(*this,
                      {.dateFrom = DateFrom, .dateTo = DateTo, .department = Department, .customer = Customer,
                       .salesperson = Salesperson, .warehouse = Warehouse, .sellType = SellType},
                      c);
    // The text decides whether the condition exists, the tag what it compares. A shown text with
    // an empty tag therefore still filters, matching lines whose customer has no area.
    if (!text(Area).isEmpty())
        c.area = tag(Area);
    c.deliveryPrefix = text(Delivery);
    c.goodsCode = text(Goods);
    // Both arrays follow the order of the dialog's options: position 2 of 开票状态, 未开完, gives
    // InvoicingState::Open.
    const InvoicingState invoicing[] = {InvoicingState::All, InvoicingState::Complete, InvoicingState::Open};
    const PaymentState payment[] = {PaymentState::All, PaymentState::Paid, PaymentState::Unpaid};
    const int i = optionChosen(Invoicing), p = optionChosen(Payment);
    // A position outside the array, such as -1, falls back to All and so adds no filter.
    c.invoicing = i >= 0 && i < 3 ? invoicing[i] : InvoicingState::All;
    c.payment = p >= 0 && p < 3 ? payment[p] : PaymentState::All;
    return c;
}

DeliveryReportMode Xs_R_ConsignThingQuery::mode()
{
    // Any position other than 1 gives the summary.
    return optionChosen(Mode) == 1 ? DeliveryReportMode::Detail : DeliveryReportMode::Summary;
}

DeliveryDimension Xs_R_ConsignThingQuery::dimension()
{
    const int o = optionChosen(Dimension);
    // Goods serves as the upper bound and so has to stay the last enumerator; the check also keeps
    // the cast value within what the query's dimension table can index.
    return o >= 0 && o <= int(DeliveryDimension::Goods) ? DeliveryDimension(o) : DeliveryDimension::Department;
}

void registerDeliveryExecutionReport(WindowRegistry &registry)
{
    registry.registerKind(Xs_R_ConsignThingKind, [] { return new Xs_R_ConsignThing; }, Placement::Workspace);
    registry.registerKind(Xs_R_ConsignThingQueryKind, [] { return new Xs_R_ConsignThingQuery; });
}

} // namespace ly
