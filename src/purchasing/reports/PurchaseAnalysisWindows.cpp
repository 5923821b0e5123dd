/*
 * Builds six purchase analysis report windows and their condition dialogs out of plain data and
 * free functions. For each analysis a dialog constructor lays out the entry fields, a design
 * function gives the window's codes and captions, a label function returns the condition texts,
 * and a run function copies the dialog's entries into a filter, queries the database and turns the
 * rows into numbered cells. The registration at the end joins these pieces under string names. The
 * links between the pieces are positional: label values follow the order of the captions, and cell
 * keys follow the order in which a run writes its texts.
 */
#include "purchasing/reports/PurchaseAnalysisWindows.h"

#include "purchasing/reports/PurchaseAnalyses.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/ComboLists.h"
#include "templates/QueryRanges.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>

namespace ly {

namespace {

using C = QueryCompare;

// Shared by the five dialogs that use this wording for their date check; the quotation comparison
// dialog passes a message of its own.
const QString kDateOrder = QStringLiteral("查询日期范围应由小到大!");

// Fills the parts the six dialogs have in common; each constructor then adds the field group and,
// where it has them, option groups or combo boxes. The names are plain ASCII, so reading them as
// Latin-1 is enough, while the captions hold Chinese text and must be read as UTF-8.
QueryDialogDesign dialogDesign(const char *name, const char *caption, QVector<QueryFieldDesign> fields,
                               QVector<QueryRangeCheck> ranges)
{
    QueryDialogDesign d;
    d.name = QString::fromLatin1(name);
    d.caption = QString::fromUtf8(caption);
    d.enterLimit = 30;
    d.fields = std::move(fields);
    d.ranges = std::move(ranges);
    return d;
}

// Limits the figure to the digits analysisFigure allows, where amount below writes the decimal as
// it stands. In both, a missing value gives an empty cell, so it cannot be mistaken for a real 0.
QString opt(const std::optional<Decimal> &d) { return d ? analysisFigure(*d) : QString(); }
QString amount(const std::optional<Decimal> &d) { return d ? d->toString() : QString(); }

template <class D> D *dialogOf(ListWindow &w) { return qobject_cast<D *>(w.queryDialog()); }

// A code field takes part only while it shows a text.
QString shownCode(QueryDialog &q, int index) { return q.text(index).isEmpty() ? QString() : q.tag(index); }

// One row's cells keyed "001", "002", ... in the order of their texts.
QVector<AnalysisCell> numberedCells(const QStringList &texts)
{
    QVector<AnalysisCell> cells;
    cells.reserve(texts.size());
    // The key is the position plus one, padded to three digits: the first text gets "001", the
    // twelfth "012". Inserting a text in the middle of a row therefore shifts the key of every
    // later cell, and the grid's columns have to shift with it.
    for (int i = 0; i < texts.size(); ++i)
        cells.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), texts.at(i)});
    return cells;
}

} // namespace

QString analysisFigure(const Decimal &d)
{
    // The sign is dropped first because a minus would be counted as a digit: -12.5 gives "12", so
    // 2 digits and 13 places.
    const QString whole = d.abs().truncated(0).toString();
    const int digits = whole == u"0" ? 0 : int(whole.size());
    // The lower bound keeps the number of places from going negative when the whole part alone has
    // more than 15 digits; such a figure is rounded to a whole number.
    return d.rounded(std::max(0, 15 - digits)).toString();
}

// ---------------------------------------------------------------- 综合统计分析

Cg_IntegrationQuery::Cg_IntegrationQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              // The lambda runs before the base class is constructed, so it captures nothing and
              // names only the enum constants. The fields stand here in another order than in the
              // Field enum; each entry carries its own constant, and the label and run functions
              // read by that constant, not by place in this list.
              QueryDialogDesign d =
                  dialogDesign("Cg_IntegrationQuery", "综合统计分析查询条件",
                               {reportDateField(DateFrom), reportDateToField(DateTo),
                                reportTagField(Supplier, "供应商:"), reportTagField(Department, "部门:"),
                                reportTagField(Person, "业务员:"), reportTagField(PurSort, "采购物料分类:"),
                                reportTagField(Material, "物料名称:"), reportTagField(TransferWay, "运输方式:")},
                               {{.from = DateFrom, .to = DateTo, .message = kDateOrder}});
              d.fieldGroup = QStringLiteral("Cg_Integration");
              // The position of an option is its meaning: groupingOf turns 0, 1 and 2 into a
              // grouping by supplier, department and person, and 3 into one by material.
              // Reordering the texts here needs the same change there and in kGroupingCaptions.
              d.optionGroups = {{.caption = QStringLiteral("统计方式"),
                                 .options = {QStringLiteral("按供应商"), QStringLiteral("按部门"), QStringLiteral("按业务员"),
                                             QStringLiteral("按物料")},
                                 .keepOnClear = true}};
              return d;
          }(),
          parent)
{
}

static AnalysisWindowDesign integrationDesign()
{
    // The seven captions pair by position with the seven values integrationLabels returns. The
    // printed lines take positions 0 to 3 on the first line and 4 to 6 on the second, so a caption
    // added in the middle moves the numbers after it.
    return {.name = QStringLiteral("Cg_IntegrationList"),
           .caption = QStringLiteral("综合统计分析"),
           .reportCode = QStringLiteral("Cg_Integration"),
           .gridCode = QStringLiteral("Cg_Integration1"),
           .queryKind = QStringLiteral("Cg_IntegrationQuery"),
           .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—"), QStringLiteral("供应商:"),
                                 QStringLiteral("物料名称:"), QStringLiteral("部门:"), QStringLiteral("业务员:"),
                                 QStringLiteral("统计方式:")},
           .printedLines = {{{0, 10}, {1, 20}, {2, 20}, {3, 20}}, {{4, 20}, {5, 20}, {6, 20}}}};
}

namespace {

// Turns the option's position, counted from 0, into the enum, whose first three values are counted
// from 1: option 1 becomes value 2. The last option and -1 for no choice both fall to Material, so
// a run has a grouping in each case.
IntegrationGrouping groupingOf(int option)
{
    return option >= 0 && option < 3 ? IntegrationGrouping(option + 1) : IntegrationGrouping::Material;
}

// Indexed by the grouping's value minus one, so these stand in enum order and Material has to be 4
// to reach the last text.
const QString kGroupingCaptions[] = {QStringLiteral("按供应商"), QStringLiteral("按部门"), QStringLiteral("按业务员"),
                                     QStringLiteral("按物料")};

} // namespace

static QStringList integrationLabels(Cg_IntegrationQuery &dialog)
{
    auto *q = &dialog;
    using Q = Cg_IntegrationQuery;
    // The last value goes through groupingOf as the run does, so the label names the grouping
    // really used even when no option is chosen. Option 1 gives grouping 2, and index 1 gives
    // "按部门".
    return {q->text(Q::DateFrom), q->text(Q::DateTo), q->text(Q::Supplier), q->text(Q::Material),
            q->text(Q::Department), q->text(Q::Person), kGroupingCaptions[int(groupingOf(q->optionChosen(0))) - 1]};
}

static AnalysisResult integrationRun(Cg_IntegrationQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    using Q = Cg_IntegrationQuery;
    IntegrationFilter f;
    f.dateFrom = q->date(Q::DateFrom);
    f.dateTo = q->date(Q::DateTo);
    // Reads the text before the tag, so a field that was emptied adds no condition even if a code
    // is still held beside it.
    const auto code = [q](int i) { return shownCode(*q, i); };
    f.supplier = code(Q::Supplier);
    f.purSort = code(Q::PurSort);
    f.material = code(Q::Material);
    f.department = code(Q::Department);
    f.person = code(Q::Person);
    f.transferWay = code(Q::TransferWay);
    f.grouping = groupingOf(q->optionChosen(0));

    AnalysisResult result;
    // The grid depends on the grouping, because the rows differ in width: 11 cells when grouped by
    // supplier, department or person, 9 when grouped by material. The grid named here has to have
    // the columns for the row shape built below.
    result.gridCode = integrationGridCode(f.grouping);
    const bool grouped = f.grouping != IntegrationGrouping::Material;
    for (const IntegrationRow &r : queryIntegration(conn, f)) {
        // The material's columns follow the group's two, or start the row.
        QStringList texts;
        // The two group cells move the rest along. The material code is "003" in a grouped row and
        // "001" in a row by material.
        if (grouped)
            texts << r.groupCode << r.groupName;
        texts << r.material << r.materialName << r.model << r.unit << opt(r.receivedQuantity) << amount(r.receivedMoney)
              << opt(r.invoicedQuantity) << amount(r.invoicedMoneyYb) << amount(r.invoicedMoneyBb);
        result.rows.append(numberedCells(texts));
    }
    return result;
}

// ---------------------------------------------------------------- 采购比质比价分析列表

Cg_CmpPriceListQuery::Cg_CmpPriceListQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              // The request number and the material are plain text fields, so the run reads them
              // with text(); only the material class is a name with a code beside it.
              QueryDialogDesign d = dialogDesign(
                  "Cg_CmpPriceListQuery", "采购比质比价分析列表查询条件",
                  {reportTextField(Number, "询价单号:"), reportDateField(DateFrom), reportDateToField(DateTo),
                   reportTagField(PurSort, "采购物料分类:"), reportTextField(Material, "物料编码:")},
                  {{.from = DateFrom, .to = DateTo, .message = QStringLiteral("结束日期不能小于起始日期!")}});
              d.fieldGroup = QStringLiteral("Cg_BzBjFx");
              // The single combo box has index 0, which applyPresets fills through Lrcomb.at(0)
              // and the label and run functions read through comboText(0). Another combo placed
              // before it would break all three.
              d.combos = {{.label = QStringLiteral("比价方式:")}};
              return d;
          }(),
          parent)
{
}

void Cg_CmpPriceListQuery::applyPresets()
{
    // The base class sets its presets first, and the mode list is filled after it. The fill uses
    // the session's connection, so the dialog needs a live session by the time its presets are
    // applied.
    AnalysisQueryDialog::applyPresets();
    // The modes themselves, without a blank item: the first is the default.
    FillComboList(Session::current().DataConnect(), *Lrcomb.at(0), QStringLiteral("Cg_Bjfs"), QStringLiteral("01"), false);
}

static AnalysisWindowDesign comparedPriceDesign()
{
    // The first four captions describe the material and the fifth the comparison mode;
    // comparedPriceLabels returns its values in that order.
    return {.name = QStringLiteral("Cg_CmpPriceList"),
                            .caption = QStringLiteral("采购比质比价分析列表"),
                            .reportCode = QStringLiteral("Cg_BzBjFx"),
                            .gridCode = QStringLiteral("Cg_BzBjFx"),
                            .queryKind = QStringLiteral("Cg_CmpPriceListQuery"),
                            .conditionCaptions = {QStringLiteral("物料编码:"), QStringLiteral("物料名称:"),
                                                  QStringLiteral("规格型号:"), QStringLiteral("计量单位:"),
                                                  QStringLiteral("比价方式:")},
                            .printedLines = {{{0, 20}, {1, 20}, {2, 20}, {3, 20}}, {{4, 20}}}};
}

static QStringList comparedPriceLabels(Cg_CmpPriceListQuery &dialog)
{
    auto *q = &dialog;
    // The material of an earlier run never stays beside a query for another
    // or for none.
    QStringList values{QString(), QString(), QString(), QString()};
    // Looks the material up by the code in the field, on the session's connection. When none is
    // found the four values stay empty but keep their places, so the mode appended below is still
    // the fifth value and lands beside its own caption.
    if (const std::optional<PurchaseMaterial> m =
            findPurchaseMaterial(Session::current().DataConnect(), q->text(Cg_CmpPriceListQuery::Material)))
        values = {m->code, m->name, m->model, m->unit};
    return values << quotationModeText(quotationModeOf(q->comboText(0)));
}

static AnalysisResult comparedPriceRun(Cg_CmpPriceListQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    using Q = Cg_CmpPriceListQuery;
    QuotationFilter f;
    f.requestNumber = q->text(Q::Number);
    f.dateFrom = q->date(Q::DateFrom);
    f.dateTo = q->date(Q::DateTo);
    f.purSort = shownCode(*q, Q::PurSort);
    f.material = q->text(Q::Material);
    // The mode is not part of the filter: it does not change which quotations are read, only which
    // columns the result names as shown and hidden.
    const QuotationMode mode = quotationModeOf(q->comboText(0));
    AnalysisResult result;
    result.shownKeys = quotationShownKeys(mode);
    result.hiddenKeys = quotationHiddenKeys(mode);
    // Each row carries all 13 cells whatever the mode, keyed "001" to "013", and the shown and
    // hidden keys pick among them. The ratios come from the row's own methods and are cut to 15
    // digits, while price, quantity and lowest price are written as they are. A row without a
    // valid date gets an empty cell.
    for (const QuotationRow &r : queryQuotations(conn, f))
        result.rows.append(numberedCells({r.supplierName, amount(r.price), amount(r.quantity),
                                          r.giveDate.isValid() ? r.giveDate.toString(Qt::ISODate) : QString(),
                                          r.consultCost.toString(), opt(r.average), amount(r.lowest),
                                          analysisFigure(r.toReference()), analysisFigure(r.toAverage()),
                                          analysisFigure(r.toLowest()), r.consent, r.transferWayName, r.payName}));
    return result;
}

// ---------------------------------------------------------------- 采购资金比重分析

Cg_FundAnalyseQuery::Cg_FundAnalyseQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              QueryDialogDesign d =
                  dialogDesign("Cg_FundAnalyseQuery", "采购资金比重分析查询条件",
                               {reportDateField(DateFrom), reportDateToField(DateTo),
                                reportTagField(Supplier, "供应商:"), reportTagField(PurSort, "采购物料分类:"),
                                reportTagField(Material, "物料名称:"), reportTagField(Department, "部门:"),
                                reportTagField(Person, "业务员:"), reportTagField(Payment, "付款方式:"),
                                reportTagField(TransferWay, "运输方式:"), reportTagField(Currency, "币种:")},
                               {{.from = DateFrom, .to = DateTo, .message = kDateOrder}});
              // The group name is the one Cg_InvoiceTotalQuery also passes, not one of this
              // dialog's own, so the two dialogs are tied together by it.
              d.fieldGroup = QStringLiteral("Cg_InvoiceTotalQuery");
              return d;
          }(),
          parent)
{
}

static AnalysisWindowDesign fundShareDesign()
{
    // The report, grid and chart codes are one key, spelled differently from the window's name.
    // They are strings matched at run time, so the compiler does not notice when one of them is
    // changed alone.
    return {.name = QStringLiteral("Cg_FundAnalyseList"),
                            .caption = QStringLiteral("采购资金比重分析"),
                            .reportCode = QStringLiteral("Cg_FundAanlyse"),
                            .gridCode = QStringLiteral("Cg_FundAanlyse"),
                            .queryKind = QStringLiteral("Cg_FundAnalyseQuery"),
                            .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—")},
                            .printedLines = {{{0, 10}, {1, 50}}},
                            .chartCode = QStringLiteral("Cg_FundAanlyse")};
}

static QStringList fundShareLabels(Cg_FundAnalyseQuery &dialog)
{
    auto *q = &dialog;
    // Only the dates are shown. The other eight conditions narrow the figures without appearing
    // beside them.
    return {q->text(Cg_FundAnalyseQuery::DateFrom), q->text(Cg_FundAnalyseQuery::DateTo)};
}

static AnalysisResult fundShareRun(Cg_FundAnalyseQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    using Q = Cg_FundAnalyseQuery;
    const auto code = [q](int i) { return shownCode(*q, i); };
    // Each of the dialog's ten fields has its member here. The eight code fields go through
    // shownCode, and an empty one leaves an empty string in the filter.
    FundShareFilter f;
    f.dateFrom = q->date(Q::DateFrom);
    f.dateTo = q->date(Q::DateTo);
    f.supplier = code(Q::Supplier);
    f.purSort = code(Q::PurSort);
    f.material = code(Q::Material);
    f.department = code(Q::Department);
    f.person = code(Q::Person);
    f.payment = code(Q::Payment);
    f.transferWay = code(Q::TransferWay);
    f.currency = code(Q::Currency);
    AnalysisResult result;
    // Eight cells a row, "001" to "008". The share already comes as text from the query and is
    // written unchanged.
    for (const FundShareRow &r : queryFundShare(conn, f))
        result.rows.append(numberedCells({r.material, r.materialName, r.model, r.unit, amount(r.quantity),
                                          amount(r.moneyYb), amount(r.moneyBb), r.share}));
    return result;
}

// ---------------------------------------------------------------- 采购订单物料分析

Cg_OrderAnalyseQuery::Cg_OrderAnalyseQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              QueryDialogDesign d =
                  dialogDesign("Cg_OrderAnalyseQuery", "采购订单物料分析查询条件",
                               {reportDateField(DateFrom), reportDateToField(DateTo),
                                reportTagField(OrderType, "订单类型:"), reportTagField(Material, "物料名称:")},
                               {{.from = DateFrom, .to = DateTo, .message = kDateOrder}});
              d.fieldGroup = QStringLiteral("Cg_OrderAnalyse");
              // The order of these texts is what orderMaterialRun decodes: 0 for all, 1 for open,
              // 2 for closed.
              d.optionGroups = {{.caption = QStringLiteral("关闭状态"),
                                 .options = {QStringLiteral("全部"), QStringLiteral("未关闭"), QStringLiteral("已关闭")}}};
              return d;
          }(),
          parent)
{
}

static AnalysisWindowDesign orderMaterialDesign()
{
    // The order type and the closing state have no caption, so a report narrowed by them does not
    // show it in its condition line.
    return {.name = QStringLiteral("Cg_OrderAnalyseList"),
                            .caption = QStringLiteral("采购订单物料分析"),
                            .reportCode = QStringLiteral("Cg_OrderAnalyse"),
                            .gridCode = QStringLiteral("Cg_OrderAnalyse"),
                            .queryKind = QStringLiteral("Cg_OrderAnalyseQuery"),
                            .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—"), QStringLiteral("物料名称:")},
                            .printedLines = {{{0, 10}, {1, 50}, {2, 20}}},
                            .chartCode = QStringLiteral("Cg_OrderAnalyse")};
}

static QStringList orderMaterialLabels(Cg_OrderAnalyseQuery &dialog)
{
    auto *q = &dialog;
    using Q = Cg_OrderAnalyseQuery;
    return {q->text(Q::DateFrom), q->text(Q::DateTo), q->text(Q::Material)};
}

static AnalysisResult orderMaterialRun(Cg_OrderAnalyseQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    using Q = Cg_OrderAnalyseQuery;
    const auto code = [q](int i) { return shownCode(*q, i); };
    OrderMaterialFilter f;
    f.dateFrom = q->date(Q::DateFrom);
    f.dateTo = q->date(Q::DateTo);
    f.orderType = code(Q::OrderType);
    f.material = code(Q::Material);
    const int close = q->optionChosen(0);
    // Anything other than 1 or 2, including -1 for no choice, reads all orders, so an unset option
    // never hides rows.
    f.close = close == 1 ? OrderCloseState::Open : close == 2 ? OrderCloseState::Closed : OrderCloseState::All;
    AnalysisResult result;
    // Six cells a row. The average price is a quotient and may have endless decimals, so it goes
    // through opt; quantity and money are written in full.
    for (const OrderMaterialRow &r : queryOrderMaterial(conn, f))
        result.rows.append(numberedCells({r.supplier, r.supplierName, amount(r.quantity), opt(r.averagePrice),
                                          amount(r.money), r.share}));
    return result;
}

// ---------------------------------------------------------------- 供应商价格对比分析

Cg_SuppAnalyseQuery::Cg_SuppAnalyseQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              // Both the supplier and the material show a name and keep a code beside it, which is
              // why the run reads them by tag while the label shows the text.
              QueryDialogDesign d =
                  dialogDesign("Cg_SuppAnalyseQuery", "供应商价格对比分析查询条件",
                               {reportDateField(DateFrom), reportDateToField(DateTo),
                                reportTagField(Supplier, "供应商:"), reportTagField(Material, "物料名称:")},
                               {{.from = DateFrom, .to = DateTo, .message = kDateOrder}});
              d.fieldGroup = QStringLiteral("Cg_SuppAnalyse");
              return d;
          }(),
          parent)
{
}

static AnalysisWindowDesign supplierPriceDesign()
{
    // The third caption is the material, matching the third value of supplierPriceLabels; a chosen
    // supplier restricts the rows but is not named in the heading.
    return {.name = QStringLiteral("Cg_SuppAnalyseList"),
                            .caption = QStringLiteral("供应商价格对比分析"),
                            .reportCode = QStringLiteral("Cg_SuppAnalyse"),
                            .gridCode = QStringLiteral("Cg_SuppAnalyse"),
                            .queryKind = QStringLiteral("Cg_SuppAnalyseQuery"),
                            .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—"), QStringLiteral("物料名称:")},
                            .printedLines = {{{0, 10}, {1, 50}, {2, 50}}},
                            .chartCode = QStringLiteral("Cg_SuppAnalyse")};
}

static QStringList supplierPriceLabels(Cg_SuppAnalyseQuery &dialog)
{
    auto *q = &dialog;
    using Q = Cg_SuppAnalyseQuery;
    return {q->text(Q::DateFrom), q->text(Q::DateTo), q->text(Q::Material)};
}

static AnalysisResult supplierPriceRun(Cg_SuppAnalyseQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    using Q = Cg_SuppAnalyseQuery;
    const auto code = [q](int i) { return shownCode(*q, i); };
    SupplierPriceFilter f;
    f.dateFrom = q->date(Q::DateFrom);
    f.dateTo = q->date(Q::DateTo);
    f.supplier = code(Q::Supplier);
    f.material = code(Q::Material);
    AnalysisResult result;
    // The cells have the same order and number as in the order analysis above, but the keys belong
    // to this window's own grid, so the two can change apart from each other.
    for (const SupplierPriceRow &r : querySupplierPrices(conn, f))
        result.rows.append(numberedCells({r.supplier, r.supplierName, amount(r.quantity), opt(r.averagePrice),
                                          amount(r.money), r.share}));
    return result;
}

// ---------------------------------------------------------------- 物料价格对比分析

Cg_PriceAnalyseQuery::Cg_PriceAnalyseQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              // Here the material is typed or shown as its code, not as a name, unlike in the
              // supplier price dialog.
              QueryDialogDesign d = dialogDesign(
                  "Cg_PriceAnalyseQuery", "物料价格对比分析查询条件",
                  {reportDateField(DateFrom), reportDateToField(DateTo), reportTagField(Supplier, "供应商:"),
                   reportTagField(PurSort, "采购物料分类:"), reportTextField(Material, "物料编码:")},
                  {{.from = DateFrom, .to = DateTo, .message = kDateOrder}});
              d.fieldGroup = QStringLiteral("Cg_PriceAnalyse");
              return d;
          }(),
          parent)
{
}

static AnalysisWindowDesign materialPriceDesign()
{
    return {.name = QStringLiteral("Cg_PriceAnalyseList"),
                            .caption = QStringLiteral("物料价格对比分析"),
                            .reportCode = QStringLiteral("Cg_PriceAnalyse"),
                            .gridCode = QStringLiteral("Cg_PriceAnalyse"),
                            .queryKind = QStringLiteral("Cg_PriceAnalyseQuery"),
                            .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—"), QStringLiteral("供应商:")},
                            .printedLines = {{{0, 10}, {1, 30}, {2, 30}}},
                            .chartCode = QStringLiteral("Cg_PriceAnalyse")};
}

static QStringList materialPriceLabels(Cg_PriceAnalyseQuery &dialog)
{
    auto *q = &dialog;
    using Q = Cg_PriceAnalyseQuery;
    // Follows the captions of materialPriceDesign: the third place is the supplier here, where the
    // two analyses before have the material.
    return {q->text(Q::DateFrom), q->text(Q::DateTo), q->text(Q::Supplier)};
}

static AnalysisResult materialPriceRun(Cg_PriceAnalyseQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    using Q = Cg_PriceAnalyseQuery;
    const auto code = [q](int i) { return shownCode(*q, i); };
    MaterialPriceFilter f;
    f.dateFrom = q->date(Q::DateFrom);
    f.dateTo = q->date(Q::DateTo);
    f.supplier = code(Q::Supplier);
    f.purSort = code(Q::PurSort);
    // Taken from the text, since this field was made as a text field and its text is the code
    // itself. The supplier and material class above still come from their tags.
    f.material = q->text(Q::Material);
    AnalysisResult result;
    // The two costs and their difference are worked out by the row and limited to 15 digits; money
    // and charges are stored values written as they are, or left empty when missing.
    for (const MaterialPriceRow &r : queryMaterialPrices(conn, f))
        result.rows.append(numberedCells({r.material, r.materialName, amount(r.money), amount(r.charges),
                                          analysisFigure(r.costWithCharges()), analysisFigure(r.costAtReference()),
                                          analysisFigure(r.difference())}));
    return result;
}

// ---------------------------------------------------------------- registration

void registerPurchaseAnalysisWindows(WindowRegistry &registry)
{
    // The two helpers hold the registry by reference and are used only during this call. The
    // factories handed to it capture nothing, so they can be kept and called long after this
    // function returns.
    const auto list = [&registry](const char *name, auto make) {
        registry.registerKind(WindowKind<ListWindowParams>{name}, make, Placement::Workspace);
    };
    // Dialogs take no parameters and give back a QueryDialogResult; they are registered without a
    // placement, whereas the lists ask for the workspace.
    const auto dialog = [&registry](const char *name, auto make) {
        registry.registerKind(WindowKind<NoParams, QueryDialogResult>{name}, make);
    };
    // The name has to equal the design's name, and the design's queryKind the name of the dialog
    // registered next to it. The label and run functions must take that same dialog class. The
    // design function is called anew for each window made.
    list("Cg_IntegrationList", [] { return PurchaseAnalysisList::make(integrationDesign(), integrationLabels, integrationRun); });
    dialog("Cg_IntegrationQuery", [] { return new Cg_IntegrationQuery; });
    list("Cg_CmpPriceList", [] { return PurchaseAnalysisList::make(comparedPriceDesign(), comparedPriceLabels, comparedPriceRun); });
    dialog("Cg_CmpPriceListQuery", [] { return new Cg_CmpPriceListQuery; });
    list("Cg_FundAnalyseList", [] { return PurchaseAnalysisList::make(fundShareDesign(), fundShareLabels, fundShareRun); });
    dialog("Cg_FundAnalyseQuery", [] { return new Cg_FundAnalyseQuery; });
    list("Cg_OrderAnalyseList", [] { return PurchaseAnalysisList::make(orderMaterialDesign(), orderMaterialLabels, orderMaterialRun); });
    dialog("Cg_OrderAnalyseQuery", [] { return new Cg_OrderAnalyseQuery; });
    list("Cg_SuppAnalyseList", [] { return PurchaseAnalysisList::make(supplierPriceDesign(), supplierPriceLabels, supplierPriceRun); });
    dialog("Cg_SuppAnalyseQuery", [] { return new Cg_SuppAnalyseQuery; });
    // Follows the same pattern as the pairs above; a further analysis needs both lines, because
    // the list finds its dialog by the queryKind string.
    list("Cg_PriceAnalyseList", [] { return PurchaseAnalysisList::make(materialPriceDesign(), materialPriceLabels, materialPriceRun); });
    dialog("Cg_PriceAnalyseQuery", [] { return new Cg_PriceAnalyseQuery; });
}

} // namespace ly
