/*
 * Builds the query dialogs and windows of the six standing sales reports and registers them under
 * their window names. Each dialog is a design table put together by DialogBuilder, which records
 * the index at which every condition's field stands; SalesReportQueryDialog later reads its
 * entries back through those indexes as SalesReportConditions, a mode and a dimension.
 * SalesReportWindow hands the dialog to its kind's statement function, which asks SalesReportQuery
 * for the SQL, and turns the result into the frame's ReportStatement. Field, option and label
 * positions are thus shared between the designs and the code that reads them, and must change
 * together. To open a row's document, recordExists must run first, since it settles which window
 * openDocument shows.
 */
#include "sales/reports/SalesReports.h"

#include "core/OperatorDept.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "print/TextWidth.h"
#include "sales/invoices/InvoiceKind.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>

namespace ly {

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

// The decimals are read from the session at each call, so a statement rounds by the account set in
// use when it is built. The query object keeps a reference to the connection's dialect and must
// not outlive it.
SalesReportQuery queryOn(Connection &conn)
{
    const AccountSetParams &p = Session::current().params;
    return SalesReportQuery(conn.dialect(), {p.Int_QuantityDecimals, p.Int_AmountDecimals});
}

} // namespace

// ----------------------------------------------------------------------------- the dialog frame

SalesReportQueryDialog::SalesReportQueryDialog(SalesDialogDesign design, QWidget *parent)
    : QueryDialog(design.query, parent), sales_(std::move(design))
{
    // The base class has copied design.query before the design was moved into sales_, because
    // bases are initialised ahead of members. From here on the parameter is spent and sales_ has
    // to be read instead.
    setObjectName(sales_.query.name);
    if (sales_.monthRange) {
        if (QComboBox *c = CmbMonthStart())
            c->setObjectName(QStringLiteral("CmbMonthStart"));
        if (QComboBox *c = CmbMonthEnd())
            c->setObjectName(QStringLiteral("CmbMonthEnd"));
    }
}

void SalesReportQueryDialog::applyPresets()
{
    // The base presets run first, so the accounting year set below is what stands in the year
    // field.
    QueryDialog::applyPresets();
    if (sales_.monthRange && sales_.fields.year >= 0)
        if (EntryField *f = field(sales_.fields.year))
            f->setValue(QString::number(Session::current().ctx.Int_AccYear));
}

// A dialog with a month range is checked entirely here and skips the base check; the others use
// the ranges in their design. Returning false comes after a message and puts the focus on the
// field to correct.
bool SalesReportQueryDialog::checkRanges()
{
    if (!sales_.monthRange)
        return QueryDialog::checkRanges();
    const int y = sales_.fields.year;
    const QString year = text(y);
    if (year.isEmpty()) {
        ShowMsg(QStringLiteral("年度不能为空!"), MsgOk, IconStop);
        field(y)->setFocus();
        return false;
    }
    // The year is read with the same leadingDecimal call that conditions() uses, so the value
    // checked is the value queried. Both limits are themselves allowed: 1900 and 9999 pass, 1899
    // and 10000 do not.
    const long long value = leadingDecimal(year).toInt64();
    if (value < 1900 || value > 9999) {
        ShowMsg(QStringLiteral("非法年度!(年度不能小于1900年,不能大于9999年)"), MsgOk, IconStop);
        field(y)->setFocus();
        return false;
    }
    const QString from = comboText(0), to = comboText(1);
    // An end month needs a start month, but a start month may stand alone and both may be empty.
    // Start 5 with no end passes and reaches the query as 5 and 0, where 0 is an open end.
    if (!to.isEmpty()) {
        if (from.isEmpty()) {
            ShowMsg(QStringLiteral("起始月份不能为空!"), MsgOk, IconInformation);
            CmbMonthStart()->setFocus();
            return false;
        }
        // The months compare as numbers: as texts "10" would sort before "2", and the range 2 to
        // 10 would be refused. Equal months pass and ask for a single month.
        if (to.toInt() < from.toInt()) {
            ShowMsg(QStringLiteral("查询月份应由小到大!"), MsgOk, IconInformation);
            CmbMonthStart()->setFocus();
            return false;
        }
    }
    return true;
}

// Gathers the entries into the value that both the statement and its key are made from. A negative
// index means the dialog has no such field or group, and the condition then keeps its default,
// which limits nothing.
SalesReportConditions SalesReportQueryDialog::conditions()
{
    const SalesDialogFields &f = sales_.fields;
    SalesReportConditions c;
    readDatesAndCodes(*this, f, c);
    if (f.goods >= 0)
        c.goodsCode = text(f.goods);
    if (f.orderPrefix >= 0)
        c.orderPrefix = text(f.orderPrefix);
    if (f.contract >= 0)
        c.contractCode = text(f.contract);
    if (sales_.stateGroup >= 0) {
        // The numbers follow the option order that DialogBuilder::states lays down: 0 is 全部, 1 the
        // open state, 2 the done state. Any other result falls back to All.
        const int o = optionChosen(sales_.stateGroup);
        c.state = o == 1 ? SalesDocState::Open : o == 2 ? SalesDocState::Done : SalesDocState::All;
    }
    if (sales_.monthRange) {
        // A year that passed checkRanges has at most four digits, so the cast to int loses
        // nothing. An empty month text converts to 0, the open end.
        c.year = int(leadingDecimal(text(f.year)).toInt64());
        c.monthFrom = comboText(0).toInt();
        c.monthTo = comboText(1).toInt();
    }
    return c;
}

// Option 1 is 明细 in the order set by DialogBuilder::modes. A dialog without the group, or with
// another option chosen, counts as a summary.
SalesReportMode SalesReportQueryDialog::mode()
{
    return sales_.modeGroup >= 0 && optionChosen(sales_.modeGroup) == 1 ? SalesReportMode::Detail
                                                                         : SalesReportMode::Summary;
}

// The option's number is the position in sales_.dimensions, which the builder fills in step with
// the captions. With no group or no valid choice the first dimension offered is taken, and
// Department when the list is empty, as it is for the 销售明细帐 dialog.
SalesDimension SalesReportQueryDialog::dimension()
{
    const int o = sales_.dimensionGroup >= 0 ? optionChosen(sales_.dimensionGroup) : -1;
    return o >= 0 && o < sales_.dimensions.size() ? sales_.dimensions.at(o)
                                                  : sales_.dimensions.value(0, SalesDimension::Department);
}

namespace {

using K = QueryValueKind;
using P = QueryPreset;
using Slot = int SalesDialogFields::*;

// Options are numbered from 0 in the order given, and the dialog's readers depend on those
// numbers.
QueryOptionGroupDesign group(const char *caption, std::initializer_list<const char *> options)
{
    QueryOptionGroupDesign g;
    g.caption = s(caption);
    for (const char *o : options)
        g.options << s(o);
    return g;
}

// A dialog put together field by field in the order they stand, each
// condition's field recorded where the report reads it.
class DialogBuilder {
public:
    // A null fieldGroup leaves the design's own default in place.
    DialogBuilder(const char *name, const char *fieldGroup, const char *caption)
    {
        d_.query.name = s(name);
        if (fieldGroup)
            d_.query.fieldGroup = s(fieldGroup);
        d_.query.caption = s(caption);
    }

    // The date range, both ends starting on the business date.
    DialogBuilder &dates(const char *label = "日期:", const char *message = "查询日期范围应由小到大!")
    {
        // The two ends take the next two indexes. At the first pass next() equals from, so that
        // field starts a new place; at the second it is from + 1, so the field stands beside the
        // first. Called first in a dialog, this gives fields 0 and 1.
        const int from = next();
        for (const char *l : {label, "—"})
            d_.query.fields << QueryFieldDesign{.index = next(), .label = s(l), .lookupButtonInDesign = true,
                                                .besidePrevious = next() > from, .kind = K::Date,
                                                .preset = P::BusinessDate};
        d_.fields.dateFrom = from;
        d_.fields.dateTo = from + 1;
        // This assignment replaces the whole list of ranges, so a dialog built here has one date
        // range and a second call would drop the check of the first.
        d_.query.ranges = {{.from = from, .to = from + 1, .kind = K::Date, .message = s(message)}};
        return *this;
    }
    // A field that shows a name and keeps its code: typed over, it finds the
    // code again on OK (the field's check binds the text to its "@") or refuses.
    DialogBuilder &coded(Slot slot, const char *label)
    {
        return add(slot, {.label = s(label), .lookupButtonInDesign = true, .source = QueryValueSource::Tag});
    }
    // Unlike coded(), this leaves the value's source at its default, so the condition is read from
    // what the field shows.
    DialogBuilder &text(Slot slot, const char *label, bool lookup = false)
    {
        return add(slot, {.label = s(label), .lookupButtonInDesign = lookup});
    }
    DialogBuilder &goods() { return text(&SalesDialogFields::goods, "货物编码:", true); }
    // 全部 / not yet / done by the audit or closing state.
    DialogBuilder &states(const char *caption, const char *open, const char *done)
    {
        // 全部 has to stay the first option, followed by open and done, because conditions() reads
        // the state from the option's number.
        d_.stateGroup = addGroup(group(caption, {"全部", open, done}));
        return *this;
    }
    DialogBuilder &modes()
    {
        // mode() takes option 1 for the detail list, so these two captions cannot change places
        // alone.
        d_.modeGroup = addGroup(group("统计方式", {"汇总", "明细"}));
        return *this;
    }
    // The dimensions offered, each under its option's caption.
    DialogBuilder &dimensions(std::initializer_list<std::pair<const char *, SalesDimension>> options)
    {
        // Caption and dimension are appended together, which keeps both lists the same length and
        // in the same order. For {部门, 客户}, choosing option 1 gives the dimension at position 1,
        // Customer.
        QueryOptionGroupDesign g = group("统计项目", {});
        for (const auto &[caption, dimension] : options) {
            g.options << s(caption);
            d_.dimensions << dimension;
        }
        d_.dimensionGroup = addGroup(g);
        return *this;
    }
    SalesDialogDesign &design() { return d_; }

private:
    // The number of fields so far is the index of the field about to be added, so it must be read
    // before the append.
    int next() const { return int(d_.query.fields.size()); }
    // Sets the index in the design and records the same number in the slot, a pointer to one of
    // the int members of SalesDialogFields. Code that reads the condition through the slot follows
    // when fields are reordered; code that uses a literal index does not.
    DialogBuilder &add(Slot slot, QueryFieldDesign f)
    {
        f.index = next();
        d_.fields.*slot = f.index;
        d_.query.fields << f;
        return *this;
    }
    int addGroup(const QueryOptionGroupDesign &g)
    {
        d_.query.optionGroups << g;
        // The group was just appended, so its index is the new size less one: the first group gets
        // 0, the second 1.
        return int(d_.query.optionGroups.size()) - 1;
    }

    SalesDialogDesign d_;
};

using F = SalesDialogFields;
using D = SalesDimension;

} // namespace

// The empty first item stands for no month and puts each month at the position of its own number,
// "3" at index 3.
QStringList monthItems()
{
    QStringList months{QString()};
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    return months;
}

SalesDialogDesign consignListQueryDesign()
{
    // The fields come out as 0 and 1 for the dates, then department 2, customer 3, goods 4,
    // salesperson 5, warehouse 6 and sales type 7.
    DialogBuilder b("Xs_R_ConsignListQuery", "Xs_R_ConsignList", "INVOICE明细表查询条件");
    b.dates().coded(&F::department, "部门名称:").coded(&F::customer, "客户名称:").goods();
    b.coded(&F::salesperson, "销售员:").coded(&F::warehouse, "仓库:").coded(&F::sellType, "销售类型:");
    b.states("审核状态", "未审核", "已审核");
    b.dimensions({{"部门", D::Department}, {"客户", D::Customer}, {"销售员", D::Salesperson},
                  {"仓库", D::Warehouse}, {"货物", D::Goods}});
    return b.design();
}

SalesDialogDesign orderExecQueryDesign()
{
    // The order of these calls makes the salesperson field 7: dates 0 and 1, order number 2,
    // customer 3, goods 4, contract 5, department 6, salesperson 7. applyOperatorLimit uses that
    // number directly, so a field put in before it means changing it there too.
    DialogBuilder b("Xs_O_OrderExecQuery", "Xs_O_OrderExec", "合同/PI执行情况查询条件");
    b.dates("订单日期:", "查询订单日期范围应由小到大!").text(&F::orderPrefix, "订单号:");
    b.coded(&F::customer, "客户名称:").goods().text(&F::contract, "合同号:").coded(&F::department, "部门名称:");
    b.coded(&F::salesperson, "销售员:").coded(&F::sellType, "销售类型:");
    b.states("关闭状态", "未关闭", "已关闭").modes();
    b.dimensions({{"部门", D::Department}, {"客户", D::Customer}, {"货物名称", D::Goods},
                  {"销售员", D::Salesperson}, {"订单号", D::OrderNumber}});
    SalesDialogDesign &d = b.design();
    // A limited operator's own name stays through 全清, as does anyone's choice.
    d.query.fields[d.fields.salesperson].keepOnClear = true;
    // The mode and dimension groups are kept through a clear, while the closing state keeps the
    // default behaviour.
    d.query.optionGroups[d.modeGroup].keepOnClear = true;
    d.query.optionGroups[d.dimensionGroup].keepOnClear = true;
    return d;
}

SalesDialogDesign saleListQueryDesign()
{
    DialogBuilder b("Xs_R_SaleListQuery", nullptr, "销售明细表查询条件");
    // Department, customer, goods, salesperson and sales type become fields 2 to 6. The 销售明细帐
    // dialog takes over this layout, and its report's labels read these indexes as literals.
    b.dates().coded(&F::department, "部门名称:").coded(&F::customer, "客户名称:").goods();
    b.coded(&F::salesperson, "销售员:").coded(&F::sellType, "销售类型:").states("审核状态", "未审核", "已审核");
    b.dimensions({{"部门", D::Department}, {"客户", D::Customer}, {"销售员", D::Salesperson}, {"货物", D::Goods}});
    return b.design();
}

SalesDialogDesign saleAccountQueryDesign()
{
    // Starts from the 销售明细表 dialog and takes out the choice of dimension. removeLast works because
    // the dimension group was added last; the audit state group before it keeps index 0, so
    // stateGroup stays valid.
    SalesDialogDesign d = saleListQueryDesign();
    d.query.name = s("Xs_R_SaleAccountQuery");
    d.query.fieldGroup = s("Xs_R_SaleAccount");
    d.query.caption = s("销售明细帐查询条件");
    d.query.optionGroups.removeLast();
    // The recorded index has to go with the group, or dimension() would ask for an option of a
    // group that is no longer there.
    d.dimensionGroup = -1;
    d.dimensions = {};
    return d;
}

namespace {

// The grouped reports offer both modes and the four dimensions.
SalesDialogDesign grouped(DialogBuilder &b)
{
    b.coded(&F::department, "部门名称:").coded(&F::customer, "客户名称:").coded(&F::salesperson, "销售员:").goods();
    b.modes().dimensions({{"部门", D::Department}, {"客户", D::Customer}, {"销售员", D::Salesperson}, {"货物", D::Goods}});
    return b.design();
}

} // namespace

SalesDialogDesign saleThingQueryDesign()
{
    DialogBuilder b("Xs_R_SaleThingQuery", "Xs_R_SaleThing", "销售执行情况查询条件");
    // The date fields are added before grouped() runs, so the shared fields follow them from index
    // 2; the general ledger has one year field instead, and there they start at 1.
    return grouped(b.dates());
}

SalesDialogDesign generalAccountQueryDesign()
{
    DialogBuilder b("Xs_R_GeneralAccountQuery", "Xs_R_GeneralAccount", "销售总帐查询条件");
    SalesDialogDesign d = grouped(b.text(&F::year, "年度:"));
    // 全清 leaves the month lists as they are.
    d.query.combos = {{.label = s("月份:"), .items = monthItems(), .keepOnClear = true},
                      {.label = s("—"), .items = monthItems(), .keepOnClear = true}};
    // This flag makes the dialog check and read the year and the two month lists, which are combos
    // 0 and 1 in the order above.
    d.monthRange = true;
    return d;
}

Xs_O_OrderExecQuery::Xs_O_OrderExecQuery(QWidget *parent) : SalesReportQueryDialog(orderExecQueryDesign(), parent) {}

// Gives the trimmed operator code, or nothing when the operator's department code equals
// kBuyerDeptCode.
std::optional<QString> Xs_O_OrderExecQuery::customerRangeOperator()
{
    const QString op = Session::current().ctx.Str_OperatorCode.trimmed();
    // The department compares as text here, as the limit of the salesperson
    // field does.
    if (readOperatorDeptCode(Session::current().DataConnect(), op) == kBuyerDeptCode)
        return std::nullopt;
    return op;
}

// Fills and locks the salesperson field and its lookup button for a limited operator, and unlocks
// both for anyone else. This concerns the display; the report's statement function sets the same
// limit again on its own.
void Xs_O_OrderExecQuery::applyOperatorLimit()
{
    const LoginContext &ctx = Session::current().ctx;
    const bool limited = ordersLimitedToOperator(Session::current().DataConnect(), ctx.Str_OperatorCode);
    EntryField *f = field(7);
    if (!f)
        return;
    // His own code is kept as it is, checked: an operator without a staff row
    // is not stopped on OK by a check of a field he cannot change.
    if (limited)
        f->setValue(ctx.Str_OperatorName, ctx.Str_OperatorCode.trimmed());
    f->setEnabled(!limited);
    // Value() gives a null pointer where no button stands at that position, so a field without a
    // lookup button is passed over.
    if (QAbstractButton *b = Ydcommand1.value(7))
        b->setEnabled(!limited);
}

// ----------------------------------------------------------------------------- the report frame

SalesReportWindow::SalesReportWindow(SalesReportKind kind, QWidget *parent)
    : ReportWindow(kind.design, parent), kind_(std::move(kind))
{
    // The base took its copy of kind.design before the kind was moved, so the members are read
    // from kind_ here.
    if (!kind_.options.titleLabel.isEmpty())
        Lab_Title->setText(kind_.options.titleLabel);
    // Deleting an action also takes it off the toolbar, and deleting the null result of a search
    // that found nothing does nothing.
    if (!kind_.options.columnChoice)
        delete GsToolbar->findChild<QAction *>(QStringLiteral("szxsxm"));
}

// Null when there is no query dialog or when it is of another class.
SalesReportQueryDialog *SalesReportWindow::salesDialog() { return qobject_cast<SalesReportQueryDialog *>(queryDialog()); }

// A report marked statementOfEntries has a statement that follows wholly from the dialog's
// entries, the decimals and the engine, so it can be looked up by those. Whatever else such a
// statement comes to depend on must join the key. The order execution report is not marked: its
// statement also depends on the operator's limit, which is asked of the database at each build.
std::optional<ReportStatement> SalesReportWindow::chosenStatement(Connection &conn, const QueryCondition &)
{
    if (!kind_.statementOfEntries)
        return builtStatement(conn);
    SalesReportQueryDialog &d = *salesDialog();
    const AccountSetParams &p = Session::current().params;
    const StatementKey key{d.conditions(), d.mode(), d.dimension(), {p.Int_QuantityDecimals, p.Int_AmountDecimals},
                           conn.engine()};
    return statements_.of(key, [&] { return builtStatement(conn); });
}

// Runs the kind's statement function on the window's sales dialog, which must be in place, and
// carries the result over to the frame's type, each cell pair becoming a column of layout key and
// field.
ReportStatement SalesReportWindow::builtStatement(Connection &conn)
{
    const SalesReportQuery query = queryOn(conn);
    SalesReportStatement st = kind_.statement(conn, query, *salesDialog());
    ReportStatement chosen{.query = st.query, .shownKeys = st.shownKeys, .hiddenKeys = st.hiddenKeys,
                           .totalOrder = st.totalOrder, .pieces = st.pieces};
    for (const auto &[key, field] : st.cells)
        chosen.columns.append({key, field});
    return chosen;
}

// Answers whether the row's document still exists and, on the way, notes in openKind_ which window
// shows it. A kind with a documentKind function settles both with one lookup; otherwise the base
// check decides and the design's own window is used. A vanished document clears openKind_, so no
// earlier row's window lingers.
bool SalesReportWindow::recordExists(Connection &conn, qint64 id)
{
    std::optional<QString> kind;
    if (kind_.documentKind)
        kind = kind_.documentKind(conn, id);
    else if (ListWindow::recordExists(conn, id))
        kind = design().documentKind;
    openKind_ = kind.value_or(QString());
    return kind.has_value();
}

DocumentResult SalesReportWindow::openDocument(const DocumentOpen &open)
{
    // The window kind is given a bare pointer to the characters, so the byte array needs a name
    // that lives until execWindow returns.
    const QByteArray kind = (openKind_.isEmpty() ? design().documentKind : openKind_).toLatin1();
    return execWindow(WindowKind<DocumentOpen, DocumentResult>{kind.constData()}, open);
}

QStringList SalesReportWindow::totalsCaptionKeys() const
{
    QStringList k = ReportWindow::totalsCaptionKeys();
    if (!kind_.goodsTotals)
        return k;
    // The cast is needed because salesDialog() is not const; the dialog is only asked for its
    // current choice.
    auto *self = const_cast<SalesReportWindow *>(this);
    if (SalesReportQueryDialog *d = self->salesDialog(); d && kind_.goodsTotals(*d))
        k << s("004");
    return k;
}

// The values come in the order of the design's conditionCaptions. Without a dialog the list is
// empty.
QStringList SalesReportWindow::conditionLabelValues()
{
    if (!kind_.labels)
        return ReportWindow::conditionLabelValues();
    SalesReportQueryDialog *d = salesDialog();
    return d ? kind_.labels(*d) : QStringList();
}

namespace {

// The kind of the invoice window that shows an invoice, by its type and
// red flag; nothing when it is gone.
std::optional<QString> invoiceWindowOf(Connection &conn, qint64 id)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT InvoiceType, ReturnFlag FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    // Any text other than "0", an empty one included, counts as 1 for both columns. Type "0" with
    // flag "1" thus asks for invoiceKindOf(0, 1).
    const int type = rs.trimmed(u"InvoiceType") == QLatin1String("0") ? 0 : 1;
    const int red = rs.trimmed(u"ReturnFlag") == QLatin1String("0") ? 0 : 1;
    return invoiceKindOf(type, red).formName;
}

QStringList keys(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *k : list)
        out << s(k);
    return out;
}

// What the six reports' designs are made of.
struct StandingDesign {
    const char *name, *caption, *printTitle, *code, *query;
    // The document a row opens: its window, main table, id field and the
    // message when it is gone; nullptr: the report opens none.
    const char *document, *mainTable, *idField, *vanished;
    std::initializer_list<const char *> totalsKeys; // "合计" and the further keys it stands in
};

// Turns one row of constants into a window design. With a null document the table, id field and
// message are not read, which matters because they are null as well. The key list is copied into
// strings during the call, since the array behind an initializer_list in the argument does not
// outlive the caller's full expression.
ReportWindowDesign designOf(const StandingDesign &sd)
{
    ReportWindowDesign r;
    ListWindowDesign &l = r.list;
    l.name = s(sd.name);
    l.caption = s(sd.caption);
    l.printTitle = s(sd.printTitle);
    l.gridCode = l.reportCode = s(sd.code);
    l.queryKind = s(sd.query);
    if (sd.document) {
        l.documentKind = s(sd.document);
        l.mainTable = s(sd.mainTable);
        l.idField = s(sd.idField);
        l.messages.vanished = s(sd.vanished);
    } else {
        l.canOpen = false;
    }
    // The first key becomes the main totals key and the rest the further ones: {"001", "002",
    // "003"} gives "001" and then "002", "003". An empty list turns the totals row off.
    QStringList totals = keys(sd.totalsKeys);
    if (totals.isEmpty()) {
        r.totalsRow = false;
    } else {
        r.totalsKey = totals.takeFirst();
        r.moreTotalsKeys = totals;
    }
    return r;
}

// A summary of a grouped report: the goods name reads "合计" as well.
bool inSummary(SalesReportQueryDialog &d) { return d.mode() == SalesReportMode::Summary; }

} // namespace

// ----------------------------------------------------------------------------- the six reports

SalesReportKind consignListReport()
{
    SalesReportKind k{.design = designOf({"Xs_R_consignlist", "INVOICE明细表", "发货明细表", "Xs_R_ConsignList",
                                          "Xs_R_ConsignListQuery", "Xs_C_ConsignBill", "Xs_ConsignBillMain",
                                          "ConsignBillMainID", "此发货单已被其他用户删除!", {"001", "002", "003", "004"}})};
    k.design.totalsInFirstShown = true;
    k.statementOfEntries = true;
    k.statement = [](Connection &, const SalesReportQuery &query, SalesReportQueryDialog &d) {
        return query.consignList(d.conditions(), d.dimension());
    };
    // Deliveries and returns share one table, so the row's BillType picks the window: 0 opens
    // Xs_C_ConsignBill, anything else Xs_Q_QuitWare.
    k.documentKind = [](Connection &conn, qint64 id) -> std::optional<QString> {
        const RecordSet rs =
            conn.query(QStringLiteral("SELECT BillType FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id});
        if (rs.recordCount() == 0)
            return std::nullopt;
        return rs.toInt64(0, 0) == 0 ? s("Xs_C_ConsignBill") : s("Xs_Q_QuitWare");
    };
    return k;
}

SalesReportKind orderExecReport()
{
    SalesReportKind k{.design = designOf({"Xs_O_OrderExec", "合同/PI执行情况查询结果", "销售订单执行情况",
                                          "Xs_O_OrderExec", "Xs_O_OrderExecQuery", "Xs_O_OrderBill",
                                          "XS_OrderBillMain", "OrderBillMainId", "此销售订单已被其他用户删除!", {}}),
                      .options = {.titleLabel = s("合同/PI执行情况")}};
    // Comes after designOf, which gives the grid and the report the same code; the grid's code
    // stays as it was.
    k.design.list.reportCode = s("Xs_O_OrderEXEc");
    // Detail rows carry their order's id and a double click opens it;
    // summary rows none. The toolbar offers no 单据.
    k.design.list.billButton = false;
    k.statement = [](Connection &conn, const SalesReportQuery &query, SalesReportQueryDialog &d) {
        SalesReportConditions c = d.conditions();
        // The restriction holds in the query itself, whatever the dialog shows.
        const LoginContext &ctx = Session::current().ctx;
        // Set after the dialog's conditions are read, so it replaces whatever salesperson was
        // entered. An empty operator code still leaves the condition present and then matches no
        // row.
        if (ordersLimitedToOperator(conn, ctx.Str_OperatorCode))
            c.salesperson = ctx.Str_OperatorCode.trimmed();
        return query.orderExecution(c, d.mode(), d.dimension());
    };
    return k;
}

SalesReportKind saleListReport()
{
    SalesReportKind k{.design = designOf({"Xs_R_SaleList", "销售明细表", "销售明细表", "Xs_R_SaleList",
                                          "Xs_R_SaleListQuery", "Xs_I_InvoiceBill", "Xs_InvoiceBillMain",
                                          "InvoiceBillMainID", "此发票已被其他用户删除!", {"001", "002", "003"}})};
    k.design.totalsInFirstShown = true;
    k.statementOfEntries = true;
    k.statement = [](Connection &, const SalesReportQuery &query, SalesReportQueryDialog &d) {
        return query.saleList(d.conditions(), d.dimension());
    };
    k.documentKind = invoiceWindowOf;
    // Sorted by goods, the goods name reads "合计" as well.
    k.goodsTotals = [](SalesReportQueryDialog &d) { return d.dimension() == SalesDimension::Goods; };
    return k;
}

SalesReportKind saleAccountReport()
{
    SalesReportKind k{.design = designOf({"Xs_R_SaleAccount", "销售明细帐", "销售明细帐", "Xs_R_SaleAccount",
                                          "Xs_R_SaleAccountQuery", "Xs_I_InvoiceBill", "Xs_InvoiceBillMain",
                                          "InvoiceBillMainID", "此发票已被其他用户删除!", {"001"}})};
    // These captions, the values returned by labels below and the positions used in printedHeading
    // share one order: date, department, sales type, customer, salesperson.
    k.design.conditionCaptions = keys({"日期:", "部门:", "销售类型:", "客户:", "销售员:"});
    k.statementOfEntries = true;
    k.statement = [](Connection &, const SalesReportQuery &query, SalesReportQueryDialog &d) {
        return query.saleAccount(d.conditions());
    };
    k.documentKind = invoiceWindowOf;
    k.labels = [](SalesReportQueryDialog &d) -> QStringList {
        // Two dates give "from —— to", a start alone shows as the bare date, an end alone follows
        // the dash, and none leaves the text empty.
        const QString from = d.text(0), to = d.text(1);
        QString dates;
        if (!from.isEmpty())
            dates = to.isEmpty() ? from : from + QStringLiteral(" —— ") + to;
        else if (!to.isEmpty())
            dates = QStringLiteral(" —— ") + to;
        // The numbers are the field positions of the dialog design: department 2, sales type 6,
        // customer 3, salesperson 5.
        return {dates, d.text(2), d.text(6), d.text(3), d.text(5)};
    };
    return k;
}

SalesReportKind saleThingReport()
{
    SalesReportKind k{.design = designOf({"Xs_R_SaleThing", "销售执行情况查询结果", "销售执行情况", "Xs_R_SaleThing",
                                          "Xs_R_SaleThingQuery", nullptr, nullptr, nullptr, nullptr,
                                          {"001", "002", "003"}}),
                      .options = {.titleLabel = s("销售执行情况"), .columnChoice = false}};
    k.design.list.waitWindow = false;
    k.statementOfEntries = true;
    k.statement = [](Connection &, const SalesReportQuery &query, SalesReportQueryDialog &d) {
        return query.saleThing(d.conditions(), d.mode(), d.dimension());
    };
    // The goods column takes the totals caption in a summary and not in the detail mode; the
    // choice is asked of the dialog each time the keys are needed.
    k.goodsTotals = inSummary;
    return k;
}

SalesReportKind generalAccountReport()
{
    SalesReportKind k{.design = designOf({"Xs_R_GeneralAccount", "销售总帐查询结果", "销售总帐", "Xs_R_GeneralAccount",
                                          "Xs_R_GeneralAccountQuery", nullptr, nullptr, nullptr, nullptr,
                                          {"001", "002", "003"}}),
                      .options = {.titleLabel = s("销售总帐")}};
    k.statementOfEntries = true;
    k.statement = [](Connection &, const SalesReportQuery &query, SalesReportQueryDialog &d) {
        return query.generalAccount(d.conditions(), d.mode(), d.dimension());
    };
    k.goodsTotals = inSummary;
    return k;
}

Xs_R_SaleAccount::Xs_R_SaleAccount(QWidget *parent) : SalesReportWindow(saleAccountReport(), parent) {}

QVector<ReportLine> Xs_R_SaleAccount::printedHeading() const
{
    // The labels as the screen shows them, lined up in columns.
    const auto label = [this](int i) { return Lbl_Xslabel.value(i) ? Lbl_Xslabel.at(i)->text().trimmed() : QString(); };
    // Both lines start with the same indent and a first column of width 40, so 部门 and 销售员 line up
    // beneath each other.
    const QString line1 = QStringLiteral("  ") + PadToWidth(QStringLiteral("日期:") + label(0), 40) +
                          PadToWidth(QStringLiteral("部门:") + label(1), 30) +
                          PadToWidth(QStringLiteral("销售类型:") + label(2), 30);
    const QString line2 = QStringLiteral("  ") + PadToWidth(QStringLiteral("客户:") + label(3), 40) +
                          PadToWidth(QStringLiteral("销售员:") + label(4), 30);
    return {ReportLine{line1, 0}, ReportLine{line2, 0}};
}

void registerSalesDialogs(WindowRegistry &registry,
                          std::initializer_list<std::pair<const char *, SalesDialogDesign (*)()>> dialogs)
{
    // The function pointer is copied into the factory, which runs after the list is gone, and the
    // design is built anew for each dialog opened.
    for (const auto &[kind, design] : dialogs)
        registry.registerKind(WindowKind<NoParams, QueryDialogResult>{kind},
                              [design] { return new SalesReportQueryDialog(design()); });
}

void registerSalesReports(WindowRegistry &registry)
{
    // The window classes and their kinds are paired by position, so both lists must keep the same
    // order.
    registerReportWindows<Xs_R_consignlist, Xs_O_OrderExec, Xs_R_SaleList, Xs_R_SaleAccount, Xs_R_SaleThing,
                          Xs_R_GeneralAccount>(registry, Xs_R_consignlistKind, Xs_O_OrderExecKind, Xs_R_SaleListKind,
                                               Xs_R_SaleAccountKind, Xs_R_SaleThingKind, Xs_R_GeneralAccountKind);
    registerSalesDialogs(registry, {{"Xs_R_ConsignListQuery", consignListQueryDesign},
                                    {"Xs_R_SaleListQuery", saleListQueryDesign},
                                    {"Xs_R_SaleAccountQuery", saleAccountQueryDesign},
                                    {"Xs_R_SaleThingQuery", saleThingQueryDesign},
                                    {"Xs_R_GeneralAccountQuery", generalAccountQueryDesign}});
    // Registered apart from the others because it needs its own class, which adds the operator's
    // limits to the common dialog.
    registry.registerKind(WindowKind<NoParams, QueryDialogResult>{"Xs_O_OrderExecQuery"},
                          [] { return new Xs_O_OrderExecQuery; });
}

} // namespace ly
