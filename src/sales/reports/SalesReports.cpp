#include "sales/reports/SalesReports.h"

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
    QueryDialog::applyPresets();
    if (sales_.monthRange && sales_.fields.year >= 0)
        if (EntryField *f = field(sales_.fields.year))
            f->setValue(QString::number(Session::current().ctx.Int_AccYear));
}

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
    const long long value = leadingDecimal(year).toInt64();
    if (value < 1900 || value > 9999) {
        ShowMsg(QStringLiteral("非法年度!(年度不能小于1900年,不能大于9999年)"), MsgOk, IconStop);
        field(y)->setFocus();
        return false;
    }
    const QString from = comboText(0), to = comboText(1);
    if (!to.isEmpty()) {
        if (from.isEmpty()) {
            ShowMsg(QStringLiteral("起始月份不能为空!"), MsgOk, IconInformation);
            CmbMonthStart()->setFocus();
            return false;
        }
        if (to.toInt() < from.toInt()) {
            ShowMsg(QStringLiteral("查询月份应由小到大!"), MsgOk, IconInformation);
            CmbMonthStart()->setFocus();
            return false;
        }
    }
    return true;
}

SalesReportConditions SalesReportQueryDialog::conditions()
{
    const SalesDialogFields &f = sales_.fields;
    SalesReportConditions c;
    const auto date = [&](int index, QDate &into) {
        if (index < 0)
            return;
        const QString t = text(index);
        if (t.isEmpty())
            return;
        into = QDate::fromString(t, Qt::ISODate);
        if (!into.isValid())
            c.unreadableDate = true;
    };
    date(f.dateFrom, c.dateFrom);
    date(f.dateTo, c.dateTo);
    // A code field takes part when its text is filled, with the code kept beside it.
    const auto code = [&](int index, std::optional<QString> &into) {
        if (index >= 0 && !text(index).isEmpty())
            into = tag(index);
    };
    code(f.department, c.department);
    code(f.customer, c.customer);
    code(f.salesperson, c.salesperson);
    code(f.warehouse, c.warehouse);
    code(f.sellType, c.sellType);
    if (f.goods >= 0)
        c.goodsCode = text(f.goods);
    if (f.orderPrefix >= 0)
        c.orderPrefix = text(f.orderPrefix);
    if (f.contract >= 0)
        c.contractCode = text(f.contract);
    if (sales_.stateGroup >= 0) {
        const int o = optionChosen(sales_.stateGroup);
        c.state = o == 1 ? SalesDocState::Open : o == 2 ? SalesDocState::Done : SalesDocState::All;
    }
    if (sales_.monthRange) {
        c.year = int(leadingDecimal(text(f.year)).toInt64());
        c.monthFrom = comboText(0).toInt();
        c.monthTo = comboText(1).toInt();
    }
    return c;
}

SalesReportMode SalesReportQueryDialog::mode()
{
    return sales_.modeGroup >= 0 && optionChosen(sales_.modeGroup) == 1 ? SalesReportMode::Detail
                                                                         : SalesReportMode::Summary;
}

SalesDimension SalesReportQueryDialog::dimension()
{
    const int o = sales_.dimensionGroup >= 0 ? optionChosen(sales_.dimensionGroup) : -1;
    return o >= 0 && o < sales_.dimensions.size() ? sales_.dimensions.at(o)
                                                  : sales_.dimensions.value(0, SalesDimension::Department);
}

namespace {

using K = QueryValueKind;
using P = QueryPreset;

QueryFieldDesign dateField(int index, const char *label, bool beside)
{
    return {.index = index, .label = s(label), .lookupButtonInDesign = true, .besidePrevious = beside,
            .kind = K::Date, .preset = beside || index == 0 ? P::BusinessDate : P::None};
}

// A field that shows a name and keeps its code: typed over, it finds the
// code again on OK (the field's check binds the text to its "@") or refuses.
QueryFieldDesign codedField(int index, const char *label)
{
    return {.index = index, .label = s(label), .lookupButtonInDesign = true, .source = QueryValueSource::Tag};
}

QueryFieldDesign textField(int index, const char *label, bool lookup)
{
    return {.index = index, .label = s(label), .lookupButtonInDesign = lookup};
}

QueryOptionGroupDesign group(const char *caption, std::initializer_list<const char *> options)
{
    QueryOptionGroupDesign g;
    g.caption = s(caption);
    for (const char *o : options)
        g.options << s(o);
    return g;
}

QueryRangeCheck dateRange(const char *message)
{
    return {.from = 0, .to = 1, .kind = K::Date, .message = s(message)};
}

} // namespace

SalesDialogDesign consignListQueryDesign()
{
    SalesDialogDesign d;
    d.query.name = s("Xs_R_ConsignListQuery");
    d.query.fieldGroup = s("Xs_R_ConsignList");
    d.query.caption = s("INVOICE明细表查询条件");
    d.query.fields = {dateField(0, "日期:", false),     dateField(1, "—", true),        codedField(2, "部门名称:"),
                      codedField(3, "客户名称:"),        textField(4, "货物编码:", true), codedField(5, "销售员:"),
                      codedField(6, "仓库:"),            codedField(7, "销售类型:")};
    d.query.optionGroups = {group("审核状态", {"全部", "未审核", "已审核"}),
                            group("统计项目", {"部门", "客户", "销售员", "仓库", "货物"})};
    d.query.ranges = {dateRange("查询日期范围应由小到大!")};
    d.fields = {.dateFrom = 0, .dateTo = 1, .department = 2, .customer = 3, .salesperson = 5, .warehouse = 6,
                .sellType = 7, .goods = 4};
    d.stateGroup = 0;
    d.dimensionGroup = 1;
    d.dimensions = {SalesDimension::Department, SalesDimension::Customer, SalesDimension::Salesperson,
                    SalesDimension::Warehouse, SalesDimension::Goods};
    return d;
}

SalesDialogDesign orderExecQueryDesign()
{
    SalesDialogDesign d;
    d.query.name = s("Xs_O_OrderExecQuery");
    d.query.fieldGroup = s("Xs_O_OrderExec");
    d.query.caption = s("合同/PI执行情况查询条件");
    QueryFieldDesign person = codedField(7, "销售员:");
    // A limited operator's own name stays through 全清, as does anyone's choice.
    person.keepOnClear = true;
    d.query.fields = {dateField(0, "订单日期:", false), dateField(1, "—", true),      textField(2, "订单号:", false),
                      codedField(3, "客户名称:"),        textField(4, "货物编码:", true), textField(5, "合同号:", false),
                      codedField(6, "部门名称:"),        person,                           codedField(8, "销售类型:")};
    QueryOptionGroupDesign mode = group("统计方式", {"汇总", "明细"});
    mode.keepOnClear = true;
    QueryOptionGroupDesign item = group("统计项目", {"部门", "客户", "货物名称", "销售员", "订单号"});
    item.keepOnClear = true;
    d.query.optionGroups = {group("关闭状态", {"全部", "未关闭", "已关闭"}), mode, item};
    d.query.ranges = {dateRange("查询订单日期范围应由小到大!")};
    d.fields = {.dateFrom = 0, .dateTo = 1, .department = 6, .customer = 3, .salesperson = 7, .sellType = 8,
                .goods = 4, .orderPrefix = 2, .contract = 5};
    d.stateGroup = 0;
    d.modeGroup = 1;
    d.dimensionGroup = 2;
    d.dimensions = {SalesDimension::Department, SalesDimension::Customer, SalesDimension::Goods,
                    SalesDimension::Salesperson, SalesDimension::OrderNumber};
    return d;
}

SalesDialogDesign saleListQueryDesign()
{
    SalesDialogDesign d;
    d.query.name = s("Xs_R_SaleListQuery");
    d.query.caption = s("销售明细表查询条件");
    d.query.fields = {dateField(0, "日期:", false), dateField(1, "—", true),         codedField(2, "部门名称:"),
                      codedField(3, "客户名称:"),    textField(4, "货物编码:", true), codedField(5, "销售员:"),
                      codedField(6, "销售类型:")};
    d.query.optionGroups = {group("审核状态", {"全部", "未审核", "已审核"}),
                            group("统计项目", {"部门", "客户", "销售员", "货物"})};
    d.query.ranges = {dateRange("查询日期范围应由小到大!")};
    d.fields = {.dateFrom = 0, .dateTo = 1, .department = 2, .customer = 3, .salesperson = 5, .sellType = 6,
                .goods = 4};
    d.stateGroup = 0;
    d.dimensionGroup = 1;
    d.dimensions = {SalesDimension::Department, SalesDimension::Customer, SalesDimension::Salesperson,
                    SalesDimension::Goods};
    return d;
}

SalesDialogDesign saleAccountQueryDesign()
{
    SalesDialogDesign d = saleListQueryDesign();
    d.query.name = s("Xs_R_SaleAccountQuery");
    d.query.fieldGroup = s("Xs_R_SaleAccount");
    d.query.caption = s("销售明细帐查询条件");
    d.query.optionGroups = {group("审核状态", {"全部", "未审核", "已审核"})};
    d.dimensionGroup = -1;
    d.dimensions = {};
    return d;
}

SalesDialogDesign saleThingQueryDesign()
{
    SalesDialogDesign d;
    d.query.name = s("Xs_R_SaleThingQuery");
    d.query.fieldGroup = s("Xs_R_SaleThing");
    d.query.caption = s("销售执行情况查询条件");
    d.query.fields = {dateField(0, "日期:", false), dateField(1, "—", true),    codedField(2, "部门名称:"),
                      codedField(3, "客户名称:"),    codedField(4, "销售员:"), textField(5, "货物编码:", true)};
    d.query.optionGroups = {group("统计方式", {"汇总", "明细"}), group("统计项目", {"部门", "客户", "销售员", "货物"})};
    d.query.ranges = {dateRange("查询日期范围应由小到大!")};
    d.fields = {.dateFrom = 0, .dateTo = 1, .department = 2, .customer = 3, .salesperson = 4, .goods = 5};
    d.modeGroup = 0;
    d.dimensionGroup = 1;
    d.dimensions = {SalesDimension::Department, SalesDimension::Customer, SalesDimension::Salesperson,
                    SalesDimension::Goods};
    return d;
}

SalesDialogDesign generalAccountQueryDesign()
{
    SalesDialogDesign d;
    d.query.name = s("Xs_R_GeneralAccountQuery");
    d.query.fieldGroup = s("Xs_R_GeneralAccount");
    d.query.caption = s("销售总帐查询条件");
    d.query.fields = {textField(0, "年度:", false), codedField(1, "部门名称:"), codedField(2, "客户名称:"),
                      codedField(3, "销售员:"), textField(4, "货物编码:", true)};
    QStringList months{QString()};
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    // 全清 leaves the month lists as they are.
    d.query.combos = {{.label = s("月份:"), .items = months, .keepOnClear = true},
                      {.label = s("—"), .items = months, .keepOnClear = true}};
    d.query.optionGroups = {group("统计方式", {"汇总", "明细"}), group("统计项目", {"部门", "客户", "销售员", "货物"})};
    d.fields = {.department = 1, .customer = 2, .salesperson = 3, .goods = 4, .year = 0};
    d.modeGroup = 0;
    d.dimensionGroup = 1;
    d.dimensions = {SalesDimension::Department, SalesDimension::Customer, SalesDimension::Salesperson,
                    SalesDimension::Goods};
    d.monthRange = true;
    return d;
}

Xs_O_OrderExecQuery::Xs_O_OrderExecQuery(QWidget *parent) : SalesReportQueryDialog(orderExecQueryDesign(), parent) {}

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
    if (QAbstractButton *b = Ydcommand1.value(7))
        b->setEnabled(!limited);
}

// ----------------------------------------------------------------------------- the report frame

SalesReportWindow::SalesReportWindow(ReportWindowDesign design, SalesReportOptions options, QWidget *parent)
    : ReportWindow(std::move(design), parent)
{
    if (!options.titleLabel.isEmpty())
        Lab_Title->setText(options.titleLabel);
    if (!options.columnChoice)
        delete GsToolbar->findChild<QAction *>(QStringLiteral("szxsxm"));
}

SalesReportQueryDialog *SalesReportWindow::salesDialog() { return qobject_cast<SalesReportQueryDialog *>(queryDialog()); }

std::optional<ReportStatement> SalesReportWindow::chosenStatement(Connection &conn, const QueryCondition &)
{
    const SalesReportQuery query = queryOn(conn);
    SalesReportStatement st = salesStatement(conn, query);
    ReportStatement chosen{.query = st.query, .shownKeys = st.shownKeys, .hiddenKeys = st.hiddenKeys,
                           .totalOrder = st.totalOrder};
    for (const auto &[key, field] : st.cells)
        chosen.columns.append({key, field});
    return chosen;
}

std::optional<QString> SalesReportWindow::documentKindOf(Connection &conn, qint64 id)
{
    if (!ListWindow::recordExists(conn, id))
        return std::nullopt;
    return design().documentKind;
}

bool SalesReportWindow::recordExists(Connection &conn, qint64 id)
{
    const std::optional<QString> kind = documentKindOf(conn, id);
    openKind_ = kind.value_or(QString());
    return kind.has_value();
}

DocumentResult SalesReportWindow::openDocument(const DocumentOpen &open)
{
    const QByteArray kind = (openKind_.isEmpty() ? design().documentKind : openKind_).toLatin1();
    return execWindow(WindowKind<DocumentOpen, DocumentResult>{kind.constData()}, open);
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
    const int type = rs.trimmed(u"InvoiceType") == QLatin1String("0") ? 0 : 1;
    const int red = rs.trimmed(u"ReturnFlag") == QLatin1String("0") ? 0 : 1;
    return invoiceKindOf(type, red).formName;
}

ListWindowDesign listDesign(const char *name, const char *caption, const char *printTitle, const char *code,
                            const char *query)
{
    ListWindowDesign d;
    d.name = s(name);
    d.caption = s(caption);
    d.printTitle = s(printTitle);
    d.gridCode = d.reportCode = s(code);
    d.queryKind = s(query);
    return d;
}

QStringList keys(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *k : list)
        out << s(k);
    return out;
}

} // namespace

// ----------------------------------------------------------------------------- the six reports

ReportWindowDesign Xs_R_consignlist::reportDesign()
{
    ReportWindowDesign r;
    r.list = listDesign("Xs_R_consignlist", "INVOICE明细表", "发货明细表", "Xs_R_ConsignList", "Xs_R_ConsignListQuery");
    r.list.gridCode = s("Xs_R_ConsignList");
    r.list.documentKind = s("Xs_C_ConsignBill");
    r.list.mainTable = s("Xs_ConsignBillMain");
    r.list.idField = s("ConsignBillMainID");
    r.list.messages.vanished = s("此发货单已被其他用户删除!");
    r.totalsKey = s("001");
    r.moreTotalsKeys = keys({"002", "003", "004"});
    r.totalsInFirstShown = true;
    return r;
}

Xs_R_consignlist::Xs_R_consignlist(QWidget *parent) : SalesReportWindow(reportDesign(), {}, parent) {}

SalesReportStatement Xs_R_consignlist::salesStatement(Connection &, const SalesReportQuery &query)
{
    SalesReportQueryDialog *d = salesDialog();
    return query.consignList(d->conditions(), d->dimension());
}

std::optional<QString> Xs_R_consignlist::documentKindOf(Connection &conn, qint64 id)
{
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT BillType FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return rs.toInt64(0, 0) == 0 ? s("Xs_C_ConsignBill") : s("Xs_Q_QuitWare");
}

ReportWindowDesign Xs_O_OrderExec::reportDesign()
{
    ReportWindowDesign r;
    r.list = listDesign("Xs_O_OrderExec", "合同/PI执行情况查询结果", "销售订单执行情况", "Xs_O_OrderExec",
                        "Xs_O_OrderExecQuery");
    r.list.reportCode = s("Xs_O_OrderEXEc");
    // Detail rows carry their order's id and a double click opens it;
    // summary rows none. The toolbar offers no 单据.
    r.list.billButton = false;
    r.list.documentKind = s("Xs_O_OrderBill");
    r.list.mainTable = s("XS_OrderBillMain");
    r.list.idField = s("OrderBillMainId");
    r.list.messages.vanished = s("此销售订单已被其他用户删除!");
    r.totalsRow = false;
    return r;
}

Xs_O_OrderExec::Xs_O_OrderExec(QWidget *parent)
    : SalesReportWindow(reportDesign(), {.titleLabel = s("合同/PI执行情况")}, parent)
{
}

SalesReportStatement Xs_O_OrderExec::salesStatement(Connection &conn, const SalesReportQuery &query)
{
    SalesReportQueryDialog *d = salesDialog();
    SalesReportConditions c = d->conditions();
    // The restriction holds in the query itself, whatever the dialog shows.
    const LoginContext &ctx = Session::current().ctx;
    if (ordersLimitedToOperator(conn, ctx.Str_OperatorCode))
        c.salesperson = ctx.Str_OperatorCode.trimmed();
    return query.orderExecution(c, d->mode(), d->dimension());
}

ReportWindowDesign Xs_R_SaleList::reportDesign()
{
    ReportWindowDesign r;
    r.list = listDesign("Xs_R_SaleList", "销售明细表", "销售明细表", "Xs_R_SaleList", "Xs_R_SaleListQuery");
    r.list.documentKind = s("Xs_I_InvoiceBill");
    r.list.mainTable = s("Xs_InvoiceBillMain");
    r.list.idField = s("InvoiceBillMainID");
    r.list.messages.vanished = s("此发票已被其他用户删除!");
    r.totalsKey = s("001");
    r.moreTotalsKeys = keys({"002", "003"});
    r.totalsInFirstShown = true;
    return r;
}

Xs_R_SaleList::Xs_R_SaleList(QWidget *parent) : SalesReportWindow(reportDesign(), {}, parent) {}

SalesReportStatement Xs_R_SaleList::salesStatement(Connection &, const SalesReportQuery &query)
{
    SalesReportQueryDialog *d = salesDialog();
    return query.saleList(d->conditions(), d->dimension());
}

std::optional<QString> Xs_R_SaleList::documentKindOf(Connection &conn, qint64 id) { return invoiceWindowOf(conn, id); }

QStringList Xs_R_SaleList::totalsCaptionKeys() const
{
    QStringList k = ReportWindow::totalsCaptionKeys();
    // Sorted by goods, the goods name reads "合计" as well.
    auto *self = const_cast<Xs_R_SaleList *>(this);
    if (SalesReportQueryDialog *d = self->salesDialog(); d && d->dimension() == SalesDimension::Goods)
        k << s("004");
    return k;
}

ReportWindowDesign Xs_R_SaleAccount::reportDesign()
{
    ReportWindowDesign r;
    r.list = listDesign("Xs_R_SaleAccount", "销售明细帐", "销售明细帐", "Xs_R_SaleAccount", "Xs_R_SaleAccountQuery");
    r.list.documentKind = s("Xs_I_InvoiceBill");
    r.list.mainTable = s("Xs_InvoiceBillMain");
    r.list.idField = s("InvoiceBillMainID");
    r.list.messages.vanished = s("此发票已被其他用户删除!");
    r.totalsKey = s("001");
    r.conditionCaptions = keys({"日期:", "部门:", "销售类型:", "客户:", "销售员:"});
    return r;
}

Xs_R_SaleAccount::Xs_R_SaleAccount(QWidget *parent) : SalesReportWindow(reportDesign(), {}, parent) {}

SalesReportStatement Xs_R_SaleAccount::salesStatement(Connection &, const SalesReportQuery &query)
{
    return query.saleAccount(salesDialog()->conditions());
}

std::optional<QString> Xs_R_SaleAccount::documentKindOf(Connection &conn, qint64 id)
{
    return invoiceWindowOf(conn, id);
}

QStringList Xs_R_SaleAccount::conditionLabelValues()
{
    SalesReportQueryDialog *d = salesDialog();
    if (!d)
        return {};
    const QString from = d->text(0), to = d->text(1);
    QString dates;
    if (!from.isEmpty())
        dates = to.isEmpty() ? from : from + QStringLiteral(" —— ") + to;
    else if (!to.isEmpty())
        dates = QStringLiteral(" —— ") + to;
    return {dates, d->text(2), d->text(6), d->text(3), d->text(5)};
}

QVector<ReportLine> Xs_R_SaleAccount::printedHeading() const
{
    // The labels as the screen shows them, lined up in columns.
    const auto label = [this](int i) { return Lbl_Xslabel.value(i) ? Lbl_Xslabel.at(i)->text().trimmed() : QString(); };
    const QString line1 = QStringLiteral("  ") + PadToWidth(QStringLiteral("日期:") + label(0), 40) +
                          PadToWidth(QStringLiteral("部门:") + label(1), 30) +
                          PadToWidth(QStringLiteral("销售类型:") + label(2), 30);
    const QString line2 = QStringLiteral("  ") + PadToWidth(QStringLiteral("客户:") + label(3), 40) +
                          PadToWidth(QStringLiteral("销售员:") + label(4), 30);
    return {ReportLine{line1, 0}, ReportLine{line2, 0}};
}

ReportWindowDesign Xs_R_SaleThing::reportDesign()
{
    ReportWindowDesign r;
    r.list = listDesign("Xs_R_SaleThing", "销售执行情况查询结果", "销售执行情况", "Xs_R_SaleThing",
                        "Xs_R_SaleThingQuery");
    r.list.canOpen = false;
    r.list.waitWindow = false;
    r.totalsKey = s("001");
    r.moreTotalsKeys = keys({"002", "003"});
    return r;
}

Xs_R_SaleThing::Xs_R_SaleThing(QWidget *parent)
    : SalesReportWindow(reportDesign(), {.titleLabel = s("销售执行情况"), .columnChoice = false}, parent)
{
}

SalesReportStatement Xs_R_SaleThing::salesStatement(Connection &, const SalesReportQuery &query)
{
    SalesReportQueryDialog *d = salesDialog();
    return query.saleThing(d->conditions(), d->mode(), d->dimension());
}

QStringList Xs_R_SaleThing::totalsCaptionKeys() const
{
    QStringList k = ReportWindow::totalsCaptionKeys();
    auto *self = const_cast<Xs_R_SaleThing *>(this);
    if (SalesReportQueryDialog *d = self->salesDialog(); d && d->mode() == SalesReportMode::Summary)
        k << s("004");
    return k;
}

ReportWindowDesign Xs_R_GeneralAccount::reportDesign()
{
    ReportWindowDesign r;
    r.list = listDesign("Xs_R_GeneralAccount", "销售总帐查询结果", "销售总帐", "Xs_R_GeneralAccount",
                        "Xs_R_GeneralAccountQuery");
    r.list.canOpen = false;
    r.totalsKey = s("001");
    r.moreTotalsKeys = keys({"002", "003"});
    return r;
}

Xs_R_GeneralAccount::Xs_R_GeneralAccount(QWidget *parent)
    : SalesReportWindow(reportDesign(), {.titleLabel = s("销售总帐")}, parent)
{
}

SalesReportStatement Xs_R_GeneralAccount::salesStatement(Connection &, const SalesReportQuery &query)
{
    SalesReportQueryDialog *d = salesDialog();
    return query.generalAccount(d->conditions(), d->mode(), d->dimension());
}

QStringList Xs_R_GeneralAccount::totalsCaptionKeys() const
{
    QStringList k = ReportWindow::totalsCaptionKeys();
    auto *self = const_cast<Xs_R_GeneralAccount *>(this);
    if (SalesReportQueryDialog *d = self->salesDialog(); d && d->mode() == SalesReportMode::Summary)
        k << s("004");
    return k;
}

void registerSalesReports(WindowRegistry &registry)
{
    registry.registerKind(Xs_R_consignlistKind, [] { return new Xs_R_consignlist; }, Placement::Workspace);
    registry.registerKind(Xs_O_OrderExecKind, [] { return new Xs_O_OrderExec; }, Placement::Workspace);
    registry.registerKind(Xs_R_SaleListKind, [] { return new Xs_R_SaleList; }, Placement::Workspace);
    registry.registerKind(Xs_R_SaleAccountKind, [] { return new Xs_R_SaleAccount; }, Placement::Workspace);
    registry.registerKind(Xs_R_SaleThingKind, [] { return new Xs_R_SaleThing; }, Placement::Workspace);
    registry.registerKind(Xs_R_GeneralAccountKind, [] { return new Xs_R_GeneralAccount; }, Placement::Workspace);
    const auto dialog = [&registry](const char *kind, SalesDialogDesign (*design)()) {
        registry.registerKind(WindowKind<NoParams, QueryDialogResult>{kind},
                              [design] { return new SalesReportQueryDialog(design()); });
    };
    dialog("Xs_R_ConsignListQuery", consignListQueryDesign);
    dialog("Xs_R_SaleListQuery", saleListQueryDesign);
    dialog("Xs_R_SaleAccountQuery", saleAccountQueryDesign);
    dialog("Xs_R_SaleThingQuery", saleThingQueryDesign);
    dialog("Xs_R_GeneralAccountQuery", generalAccountQueryDesign);
    registry.registerKind(WindowKind<NoParams, QueryDialogResult>{"Xs_O_OrderExecQuery"},
                          [] { return new Xs_O_OrderExecQuery; });
}

} // namespace ly
