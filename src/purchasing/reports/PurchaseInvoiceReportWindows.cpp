/*
 * Builds three purchase invoice reports with their condition dialogs: a line-by-line detail list,
 * totals, and an analysis of charges. The detail list is a window class of its own that hands a
 * SQL condition to its base class, while the other two supply design, label and run functions to
 * the common analysis window. In all three the dialog's filter() turns the entries into typed
 * conditions, and the query code works from that filter alone. Registration at the end ties
 * windows and dialogs together by name.
 */
#include "purchasing/reports/PurchaseInvoiceReportWindows.h"

#include "purchasing/ReportHeadings.h"
#include "purchasing/LineCells.h"
#include "purchasing/reports/PurchaseAnalysisWindows.h"
#include "purchasing/reports/ReceiptNoticeReports.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "widgets/WindowRegistry.h"

#include <QLabel>

namespace ly {

namespace {

using K = QueryValueKind;
using S = QueryValueSource;
using P = QueryPreset;

// Used by the detail and totals dialogs; the charge analysis has a wording of its own that does
// not mention invoices.
const QString kInvoiceDateOrder = QStringLiteral("查询发票日期范围应由小到大!");

// Starts with the business date as its preset. The end of a range passes besidePrevious so that it
// stands next to its start, with a dash for a label.
QueryFieldDesign dateField(int index, const char *label, bool besidePrevious = false)
{
    return {.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
            .besidePrevious = besidePrevious, .kind = K::Date, .preset = P::BusinessDate};
}
// A field that shows a name and keeps its code: a text typed without a code
// is settled by the field's check at OK, or refused with its message.
QueryFieldDesign coded(int index, const char *label)
{
    return {.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true, .source = S::Tag};
}
// A field without a lookup button whose text is the condition itself. The number kind is for the
// quantity and money limits.
QueryFieldDesign typed(int index, const char *label, bool besidePrevious = false, K kind = K::Text)
{
    return {.index = index, .label = QString::fromUtf8(label), .besidePrevious = besidePrevious, .kind = kind};
}

// The field group is separate from the name because they can differ: the charge dialog passes the
// group "Cg_Integration". The caption is read as UTF-8 for its Chinese text.
QueryDialogDesign dialogDesign(const char *name, const char *group, const char *caption, QVector<QueryFieldDesign> fields,
                               QVector<QueryRangeCheck> ranges)
{
    QueryDialogDesign d = queryDialogDesign(QString::fromLatin1(name), QString::fromUtf8(caption), 30);
    d.fieldGroup = QString::fromLatin1(group);
    d.fields = std::move(fields);
    d.ranges = std::move(ranges);
    return d;
}

// A code field takes part only while it shows a text: the code a lookup or
// check left beside it, else the text as typed (a code typed by hand where
// the field's row has no check), so a condition is never dropped unseen.
QString shownCode(QueryDialog &q, int index)
{
    // Example: a field showing a supplier's name with "0103" beside it gives "0103"; a typed
    // "0103" with nothing beside it gives "0103" as well; an emptied field gives nothing, even if
    // an old code is still held.
    const QString text = q.text(index);
    if (text.isEmpty())
        return QString();
    const QString code = q.tag(index);
    return code.isEmpty() ? text : code;
}

// Gives null when the window has no dialog yet or one of another class, so callers must test the
// result before using it.
template <class D> D *dialogOf(ListWindow &w) { return qobject_cast<D *>(w.queryDialog()); }

// The invoice totals and the charge analysis read the dates and the codes
// their dialogs share by the same names.
template <class F, class Q>
F invoiceDatesAndCodes(Q &q)
{
    // The caller names the filter type and the dialog type is deduced. The filter must have these
    // eight members and the dialog these eight enum constants, otherwise the call does not
    // compile. Members beyond these are left for the caller to fill.
    F f;
    f.dateFrom = q.date(Q::DateFrom);
    f.dateTo = q.date(Q::DateTo);
    f.supplier = shownCode(q, Q::Supplier);
    f.purSort = shownCode(q, Q::PurSort);
    f.material = shownCode(q, Q::Material);
    f.department = shownCode(q, Q::Department);
    f.person = shownCode(q, Q::Person);
    f.transferWay = shownCode(q, Q::TransferWay);
    return f;
}

QVector<AnalysisCell> numberedCells(const QStringList &texts)
{
    // Asks for exactly as many keys as there are texts, so each text has a key at its own index
    // and the order of the texts decides the column.
    const QStringList keys = lineColumnCodes(int(texts.size()));
    QVector<AnalysisCell> cells;
    cells.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        cells.append({keys.at(i), texts.at(i)});
    return cells;
}

} // namespace

// ---------------------------------------------------------------- detail

Cg_InvoiceDevQuery::Cg_InvoiceDevQuery(QWidget *parent)
    : AnalysisQueryDialog(
          [] {
              // Supplier, material class, department and person keep a code beside the name; both
              // invoice numbers and the material are read as plain text. The three range checks
              // compare dates as dates and the quantity and money limits as numbers, so 9 counts
              // as less than 10.
              QueryDialogDesign d = dialogDesign(
                  "Cg_InvoiceDevQuery", "Cg_InvoiceDevQuery", "采购发票明细表查询条件",
                  {typed(Number, "发票号:"), typed(NumberAsIssued, "原发票号:"), coded(Supplier, "供应商:"),
                   coded(PurSort, "采购物料分类:"),
                   // The material field shows the code its lookup chose.
                   {.index = Material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true},
                   dateField(DateFrom, "发票日期:"), dateField(DateTo, "—", true), coded(Department, "部门:"),
                   coded(Person, "业务员:"), typed(QtyFrom, "数量:", false, K::Number),
                   typed(QtyTo, "—", true, K::Number), typed(MoneyFrom, "金额:", false, K::Number),
                   typed(MoneyTo, "—", true, K::Number)},
                  {{.from = DateFrom, .to = DateTo, .message = kInvoiceDateOrder},
                   {.from = QtyFrom, .to = QtyTo, .kind = K::Number, .message = QStringLiteral("查询数量范围应由小到大!")},
                   {.from = MoneyFrom, .to = MoneyTo, .kind = K::Number, .message = QStringLiteral("查询金额范围应由小到大!")}});
              // Each group starts with this text, so position 0 means "all" in all three. filter()
              // relies on that when it turns a missing choice into 0.
              const QStringList all{QStringLiteral("全部")};
              d.optionGroups = {
                  {.caption = QStringLiteral("发票类别:"), .options = all + QStringList{QStringLiteral("专用"), QStringLiteral("普通")}},
                  {.caption = QStringLiteral("发票性质:"), .options = all + QStringList{QStringLiteral("蓝字"), QStringLiteral("红字")}},
                  {.caption = QStringLiteral("结算状态:"),
                   .options = all + QStringList{QStringLiteral("已结算"), QStringLiteral("未结算")}},
              };
              return d;
          }(),
          parent)
{
}

bool Cg_InvoiceDevQuery::checkRanges()
{
    // The number check comes first and stops the rest: if it fails, the base class does not go on
    // to compare the ranges.
    return checkRangeNumbersFit(*this) && AnalysisQueryDialog::checkRanges();
}

InvoiceDetailFilter Cg_InvoiceDevQuery::filter()
{
    InvoiceDetailFilter f;
    f.number = text(Number);
    f.numberAsIssued = text(NumberAsIssued);
    f.supplier = shownCode(*this, Supplier);
    f.purSort = shownCode(*this, PurSort);
    f.material = text(Material);
    f.dateFrom = date(DateFrom);
    f.dateTo = date(DateTo);
    // With no option chosen the position is negative; raising it to 0 selects "all" instead of
    // passing on a value that matches no option.
    f.sort = std::max(optionChosen(Sort), 0);
    f.kind = std::max(optionChosen(Kind), 0);
    f.settled = std::max(optionChosen(Settled), 0);
    f.department = shownCode(*this, Department);
    f.person = shownCode(*this, Person);
    // The limits go on as the text typed, not as numbers, so an empty one stays distinct from 0.
    f.quantityFrom = text(QtyFrom);
    f.quantityTo = text(QtyTo);
    f.moneyFrom = text(MoneyFrom);
    f.moneyTo = text(MoneyTo);
    return f;
}

Cg_InvoiceDevList::Cg_InvoiceDevList(QWidget *parent)
    : ReportWindow(
          [] {
              ReportWindowDesign r;
              r.totalsRow = false;
              r.conditionCaptions = {QStringLiteral("发票日期:"), QStringLiteral("—"), QStringLiteral("供应商:"),
                                     QStringLiteral("物料编码:")};
              // A reference into r, so everything set through d ends up in the design that is
              // returned.
              ListWindowDesign &d = r.list;
              d.name = QStringLiteral("Cg_InvoiceDevList");
              d.caption = d.printTitle = QStringLiteral("采购发票明细表");
              d.gridCode = d.reportCode = QStringLiteral("Cg_InvoiceDevList");
              d.queryKind = QStringLiteral("Cg_InvoiceDevQuery");
              d.source = QStringLiteral("Cg_V_InvoiceBill");
              d.idField = QStringLiteral("InvoiceMainID");
              // The columns are qualified with a, so the query has to give its source that alias.
              // The last key settles the order of lines that share a date and an invoice number.
              d.order = QStringLiteral("a.InvoiceDate, a.InvoiceNum, a.InvoiceSubID");
              d.canOpen = d.canAdd = d.canDelete = false;
              // Field names pair with column keys by position, and the number 20 stands both in
              // the key request and in the loop. Adding or removing a name means changing both, or
              // the loop would run past the array or leave a column out. Position 0, the invoice
              // date, is the one date cell.
              const char *fields[] = {"InvoiceDate", "InvoiceNum",   "InvoiceNumZs", "SupplierName",    "DeptName",
                                      "PersonName",  "OrderFormNum", "Maker",        "Checker",         "MNumber",
                                      "MName",       "Model",        "PurUnitName",  "Quantity",        "PriceBb",
                                      "MoneyBb",     "TaxMoneyBb",   "TotalMoneyBb", "ForeignCurrName", "Remark"};
              const QStringList keys = lineColumnCodes(20);
              for (int i = 0; i < 20; ++i)
                  d.columns.append({keys.at(i), QString::fromLatin1(fields[i]), i == 0 ? ListCell::Date : ListCell::Text});
              return r;
          }(),
          parent)
{
}

QStringList Cg_InvoiceDevList::conditionLabelValues()
{
    // Without a dialog there are no values at all, not four empty ones. With one, the four values
    // follow the order of conditionCaptions.
    auto *q = dialogOf<Cg_InvoiceDevQuery>(*this);
    if (!q)
        return {};
    using Q = Cg_InvoiceDevQuery;
    return {q->text(Q::DateFrom), q->text(Q::DateTo), q->text(Q::Supplier), q->text(Q::Material)};
}

QVector<ReportLine> Cg_InvoiceDevList::printedHeading() const
{
    QVector<HeadingPiece> pieces;
    const int widths[] = {10, 20, 20, 20};
    // Stops at whichever ends first, the four widths or the caption labels. The value labels are
    // read at the same index, so there must be at least as many of them as captions.
    for (int i = 0; i < 4 && i < Lbl_Tslabel.size(); ++i)
        pieces.append({Lbl_Tslabel.at(i)->text(), Lbl_Xslabel.at(i)->text(), widths[i]});
    return {ReportLine{QString(), 0}, ReportLine{reportHeadingLine(pieces), 0}};
}

QueryCondition Cg_InvoiceDevList::queryTerms()
{
    auto *q = dialogOf<Cg_InvoiceDevQuery>(*this);
    // With no conditions to read, the term matches no row, so the list stays empty instead of
    // loading every invoice line.
    if (!q)
        return {QStringLiteral(" WHERE 1=2"), {}};
    return invoiceDetailCondition(Session::current().DataConnect().dialect(), q->filter());
}

// ---------------------------------------------------------------- totals

Cg_InvoiceTotalQuery::Cg_InvoiceTotalQuery(QWidget *parent)
    : AnalysisQueryDialog(dialogDesign("Cg_InvoiceTotalQuery", "Cg_InvoiceTotalQuery", "采购发票统计表查询条件",
                                       {dateField(DateFrom, "日期:"), dateField(DateTo, "—", true),
                                        coded(Supplier, "供应商:"), coded(PurSort, "采购物料分类:"),
                                        coded(Material, "物料名称:"), coded(Department, "部门:"),
                                        coded(Person, "业务员:"), coded(Payment, "付款条件:"),
                                        coded(TransferWay, "运输方式:"), coded(Currency, "币种:")},
                                       {{.from = DateFrom, .to = DateTo, .message = kInvoiceDateOrder}}),
                          parent)
{
}

InvoiceTotalFilter Cg_InvoiceTotalQuery::filter()
{
    // The shared helper fills eight conditions; payment and currency exist only in this dialog and
    // are added here. A field added to the dialog has no effect until it is read here or in the
    // helper.
    auto f = invoiceDatesAndCodes<InvoiceTotalFilter>(*this);
    f.payment = shownCode(*this, Payment);
    f.currency = shownCode(*this, Currency);
    return f;
}

static AnalysisWindowDesign invoiceTotalDesign()
{
    // Six captions in the order date from, date to, supplier, material, department, person, split
    // four and two over the printed lines. The label values must come in that order.
    return {.name = QStringLiteral("Cg_InvoiceTotalList"),
                            .caption = QStringLiteral("采购发票统计表"),
                            .reportCode = QStringLiteral("Cg_InvoiceTotal"),
                            .gridCode = QStringLiteral("Cg_InvoiceTotal"),
                            .queryKind = QStringLiteral("Cg_InvoiceTotalQuery"),
                            .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—"), QStringLiteral("供应商:"),
                                                  QStringLiteral("物料名称:"), QStringLiteral("部门:"),
                                                  QStringLiteral("业务员:")},
                            .printedLines = {{{0, 10}, {1, 20}, {2, 20}, {3, 20}}, {{4, 20}, {5, 20}}}};
}

static QStringList invoiceTotalLabels(Cg_InvoiceTotalQuery &dialog)
{
    return totalLabelValues<Cg_InvoiceTotalQuery>(&dialog);
}

// Makes the 13 cells of one row. The rate is written with 4 decimals, or left empty when the row
// has none.
QVector<AnalysisCell> invoiceTotalCells(const InvoiceTotalRow &r)
{
    // Kept in a local so it is worked out once. A row that yields no unit price gets an empty
    // cell, and an existing one is limited to 15 digits because a division may not end.
    const std::optional<Decimal> price = r.unitPrice();
    return numberedCells({r.supplier, r.supplierName, r.currencyName, r.rate ? r.rate->toString(4) : QString(), r.material,
                          r.materialName, r.model, r.unit, r.quantity.toString(), price ? analysisFigure(*price) : QString(),
                          r.money.toString(), r.tax.toString(), r.total.toString()});
}

static AnalysisResult invoiceTotalRun(Cg_InvoiceTotalQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    AnalysisResult result;
    // The rows are held in a variable so that their number is known before the result is filled.
    const QVector<InvoiceTotalRow> rows = queryInvoiceTotals(conn, q->filter());
    result.rows.reserve(rows.size());
    for (const InvoiceTotalRow &r : rows)
        result.rows.append(invoiceTotalCells(r));
    return result;
}

// ---------------------------------------------------------------- charges

Cg_ChargeAnalyseQuery::Cg_ChargeAnalyseQuery(QWidget *parent)
    : AnalysisQueryDialog(dialogDesign("Cg_ChargeAnalyseQuery", "Cg_Integration", "采购费用分析查询条件",
                                       {dateField(DateFrom, "日期:"), dateField(DateTo, "—", true),
                                        coded(Supplier, "供应商:"), coded(PurSort, "采购物料分类:"),
                                        coded(Material, "物料名称:"), coded(Department, "部门:"),
                                        coded(Person, "业务员:"), coded(TransferWay, "运输方式:")},
                                       {{.from = DateFrom, .to = DateTo, .message = QStringLiteral("查询日期范围应由小到大!")}}),
                          parent)
{
}

ChargeAnalysisFilter Cg_ChargeAnalyseQuery::filter()
{
    // The helper's eight conditions are all the fields this dialog has, so nothing is added.
    return invoiceDatesAndCodes<ChargeAnalysisFilter>(*this);
}

static AnalysisWindowDesign chargeAnalysisDesign()
{
    // Only the dates, department and person have captions here. Supplier, material class, material
    // and transport still narrow the figures without being shown.
    return {.name = QStringLiteral("Cg_ChargeAnalyseList"),
                            .caption = QStringLiteral("采购费用分析"),
                            .reportCode = QStringLiteral("Cg_ChargeAnalyse"),
                            .gridCode = QStringLiteral("Cg_ChargeAnalyse"),
                            .queryKind = QStringLiteral("Cg_ChargeAnalyseQuery"),
                            .conditionCaptions = {QStringLiteral("日期:"), QStringLiteral("—"), QStringLiteral("部门:"),
                                                  QStringLiteral("业务员:")},
                            .printedLines = {{{0, 20}, {1, 30}, {2, 30}, {3, 30}}},
                            .chartCode = QStringLiteral("Cg_ChargeAnalyse")};
}

static QStringList chargeAnalysisLabels(Cg_ChargeAnalyseQuery &dialog)
{
    auto *q = &dialog;
    using Q = Cg_ChargeAnalyseQuery;
    return {q->text(Q::DateFrom), q->text(Q::DateTo), q->text(Q::Department), q->text(Q::Person)};
}

QVector<AnalysisCell> chargeAnalysisCells(const ChargeAnalysisRow &r)
{
    // Seven cells in grid order; the two shares already are text and pass through unchanged.
    return numberedCells({r.material, r.materialName, QString::number(r.lines), r.chargeMoney.toString(),
                          r.invoiceMoney.toString(), r.shareOfCharges, r.shareOfInvoices});
}

static AnalysisResult chargeAnalysisRun(Cg_ChargeAnalyseQuery &dialog, Connection &conn)
{
    auto *q = &dialog;
    AnalysisResult result;
    // The loop runs over a data member of the returned result, which keeps the whole result alive
    // until the loop ends. Reaching the rows through an accessor call would not do so before
    // C++23.
    for (const ChargeAnalysisRow &r : queryChargeAnalysis(conn, q->filter()).rows)
        result.rows.append(chargeAnalysisCells(r));
    return result;
}

void registerPurchaseInvoiceReportWindows(WindowRegistry &registry)
{
    // Both helpers refer to the registry only during this call; the factories capture nothing and
    // can be kept.
    const auto list = [&registry](const char *name, auto make) {
        registry.registerKind(WindowKind<ListWindowParams>{name}, make, Placement::Workspace);
    };
    const auto dialog = [&registry](const char *name, auto make) {
        registry.registerKind(WindowKind<NoParams, QueryDialogResult>{name}, make);
    };
    // The detail list is created directly as its own class, while the other two are the common
    // analysis window with their functions passed in. In each pair the dialog's name must equal
    // the list design's queryKind.
    list("Cg_InvoiceDevList", [] { return new Cg_InvoiceDevList; });
    dialog("Cg_InvoiceDevQuery", [] { return new Cg_InvoiceDevQuery; });
    list("Cg_InvoiceTotalList", [] { return PurchaseAnalysisList::make(invoiceTotalDesign(), invoiceTotalLabels, invoiceTotalRun); });
    dialog("Cg_InvoiceTotalQuery", [] { return new Cg_InvoiceTotalQuery; });
    list("Cg_ChargeAnalyseList", [] { return PurchaseAnalysisList::make(chargeAnalysisDesign(), chargeAnalysisLabels, chargeAnalysisRun); });
    dialog("Cg_ChargeAnalyseQuery", [] { return new Cg_ChargeAnalyseQuery; });
}

} // namespace ly
