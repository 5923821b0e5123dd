#include "purchasing/invoices/PurchaseInvoiceList.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "purchasing/invoices/PurchaseInvoice.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "templates/QueryRanges.h"
#include "widgets/ActionGuard.h"
#include "widgets/Help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QRadioButton>

namespace ly {

namespace {

const QColor kRedRows(255, 0, 0);
const QString kQueryKind = QStringLiteral("Cg_InvoiceQuery");

QString text16(const char16_t *s) { return QStringView(s).toString(); }

const PurchaseInvoiceListKind &listKind(int invoiceType)
{
    const PurchaseInvoiceListKind *k = purchaseInvoiceListKind(invoiceType);
    if (!k)
        throw std::invalid_argument("no purchase invoice list of kind " + std::to_string(invoiceType));
    return *k;
}

// Quantity and amounts of a red invoice are stored negative; the lists that
// show red rows in red show them as they were typed.
bool takesSign(const QString &field)
{
    static const QStringList signedFields{
        QStringLiteral("Quantity"),   QStringLiteral("MoneyYb"),    QStringLiteral("TaxMoneyYb"),
        QStringLiteral("TotalMoneyYb"), QStringLiteral("MoneyBb"),  QStringLiteral("TaxMoneyBb"),
        QStringLiteral("TotalMoneyBb")};
    return signedFields.contains(field);
}

// The store's words for a locked invoice, in the lists' own.
QString listDeleteMessage(const QString &storeMessage)
{
    if (storeMessage == kInvoiceAuditedMessage)
        return QStringLiteral("该单据已审核确认,不能删除!");
    if (storeMessage == kInvoiceSettledMessage)
        return QStringLiteral("该单据已结算,不能删除!");
    if (storeMessage == kInvoicePostedMessage)
        return QStringLiteral("该单据已记帐,不能删除!");
    return {};
}

PurchaseInvoiceStore listStore(Connection &conn)
{
    return PurchaseInvoiceStore(conn, PurchaseInvoiceContext::fromSession());
}

// Whether the stored invoice is red; nothing when it is gone.
std::optional<bool> storedRed(Connection &conn, qint64 id)
{
    const QVariant v =
        conn.scalar(QStringLiteral("SELECT InvoiceKind FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id});
    if (!v.isValid())
        return std::nullopt;
    return v.toInt() != 0;
}

} // namespace

// --------------------------------------------------------------- the list

ListWindowDesign PurchaseInvoiceList::listDesign(const PurchaseInvoiceListKind &kind)
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = text16(kind.name);
    d.caption = text16(kind.caption);
    d.printTitle = text16(kind.printTitle);
    d.gridCode = text16(kind.gridCode);
    d.reportCode = text16(kind.reportCode);
    d.rightCode = text16(kind.editRight);
    d.queryKind = kQueryKind;
    d.documentKind = QStringLiteral("Cg_InvoiceBill");
    d.idField = QStringLiteral("InvoiceMainID");
    d.source = QStringLiteral("Cg_V_InvoiceBill");
    d.order = text16(kind.order);
    d.mainTable = QStringLiteral("Cg_InvoiceMain");
    d.lineTable = QStringLiteral("Cg_InvoiceSub");
    const QStringList header{
        QStringLiteral("InvoiceDate"),  QStringLiteral("InvoiceNum"),      QStringLiteral("InvoiceNumZs"),
        QStringLiteral("InvoiceName"),  QStringLiteral("SupplierName"),    QStringLiteral("DeptName"),
        QStringLiteral("PersonName"),   QStringLiteral("OrderFormNum"),    QStringLiteral("PurTypeName"),
        QStringLiteral("SSName"),       QStringLiteral("Payname"),         QStringLiteral("TransferWayName"),
        QStringLiteral("ForeignCurrName"), QStringLiteral("AccRate"),      QStringLiteral("ChargeDeptName"),
        QStringLiteral("Remark"),       QStringLiteral("Maker"),           QStringLiteral("Checker"),
        QStringLiteral("BanlanceDate"), QStringLiteral("PurSortName"),     QStringLiteral("MNumber"),
        QStringLiteral("MName"),        QStringLiteral("Model"),           QStringLiteral("PurUnitName")};
    const QStringList ordinary{QStringLiteral("Quantity"), QStringLiteral("PriceYb"), QStringLiteral("MoneyYb"),
                               QStringLiteral("PriceBb"), QStringLiteral("MoneyBb")};
    const QStringList vat{QStringLiteral("TaxRate"),     QStringLiteral("Quantity"),   QStringLiteral("PriceYb"),
                          QStringLiteral("MoneyYb"),     QStringLiteral("TaxMoneyYb"), QStringLiteral("TotalMoneyYb"),
                          QStringLiteral("PriceBb"),     QStringLiteral("MoneyBb"),    QStringLiteral("TaxMoneyBb"),
                          QStringLiteral("TotalMoneyBb")};
    const QStringList fields = header + (kind.taxColumns ? vat : ordinary);
    for (int i = 0; i < fields.size(); ++i) {
        const QString &f = fields.at(i);
        const L cell = (f == u"InvoiceDate" || f == u"BanlanceDate") ? L::Date : i >= 24 || f == u"AccRate" ? L::NonZero : L::Text;
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), f, cell});
    }
    // The colour of the row's invoice, a key of the list's own.
    if (!kind.runningNumber)
        d.columns.append({QString(), QStringLiteral("InvoiceKind"), L::Text, 2});
    d.messages = {
        .vanished = QStringLiteral("此发票已被其他用户删除!"),
        .refresh = QStringLiteral("发票发生变化,是否刷新发票列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前发票?"),
        .audited = QStringLiteral("该单据已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除发票过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

PurchaseInvoiceList::PurchaseInvoiceList(int invoiceType, QWidget *parent)
    : ListWindow(listDesign(listKind(invoiceType)), parent), kind_(listKind(invoiceType))
{
}

void PurchaseInvoiceList::listLoaded(Connection &)
{
    // The rate with four decimals, the quantity with the account set's, as
    // the other purchase lists show them.
    formatListColumns(*this, {QStringLiteral("014")}, QStringLiteral("###0.0000"));
    formatListColumns(*this, {kind_.taxColumns ? QStringLiteral("026") : QStringLiteral("025")}, quantityListFormat());
    // A refresh before the first query lists the kind's invoices.
    setQueryCondition(InvoiceListFilter::base(kind_));
}

QueryCondition PurchaseInvoiceList::dialogCondition()
{
    auto *d = qobject_cast<Cg_InvoiceQuery *>(queryDialog());
    if (!d)
        return InvoiceListFilter::base(kind_);
    return InvoiceListFilter::build(kind_, d->snapshot(), Session::current().DataConnect().dialect());
}

RecordSet PurchaseInvoiceList::queryRows(Connection &conn, const QueryCondition &condition)
{
    QStringList items{QStringLiteral("a.InvoiceMainID"), QStringLiteral("a.InvoiceKind")};
    for (const ListColumn &c : design().columns) {
        if (c.field == u"InvoiceKind")
            continue;
        if (kind_.signedRed && takesSign(c.field))
            items << QStringLiteral("NULLIF(CASE WHEN a.InvoiceKind = 0 THEN a.%1 ELSE -a.%1 END, 0) AS %1").arg(c.field);
        else
            items << columnExpression(c);
    }
    return conn.query(QStringLiteral("SELECT %1 FROM Cg_V_InvoiceBill a").arg(items.join(QStringLiteral(", "))) +
                          condition.sql + QStringLiteral(" ORDER BY ") + design().order,
                      condition.args);
}

QColor PurchaseInvoiceList::rowColour(const RecordSet &rs, int record) const
{
    if (!kind_.signedRed)
        return {};
    const int f = rs.fieldIndex(QStringLiteral("InvoiceKind"));
    return f >= 0 && rs.toInt64(record, f) != 0 ? kRedRows : QColor();
}

void PurchaseInvoiceList::gridFilled()
{
    if (!kind_.runningNumber)
        return;
    // Lines of one invoice that follow each other share its number; the
    // first invoice of the result is 1.
    Grid &g = *CxbbGrid;
    int n = 0;
    QString previous;
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        const QString id = g.TextMatrix(r, 0);
        if (r == g.FixedRows() || id != previous)
            ++n;
        previous = id;
        g.setTextMatrix(r, 3, QString::number(n));
    }
}

QString PurchaseInvoiceList::deleteRightCode(Connection &conn, qint64 id)
{
    // The stored invoice decides, never what its row looks like.
    if (id != 0 && storedRed(conn, id).value_or(false))
        return text16(kind_.redEditRight);
    return text16(kind_.editRight);
}

std::optional<QString> PurchaseInvoiceList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = listStore(conn).checkEditable(id);
    if (o)
        return std::nullopt;
    const QString m = listDeleteMessage(o.message);
    return m.isEmpty() ? o.message : m;
}

ListDeleteOutcome PurchaseInvoiceList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = listStore(conn).remove(id);
    if (o)
        return {};
    if (o.message == kInvoiceGoneMessage)
        return {ListDeleteOutcome::Gone, design().messages.vanished, IconInformation};
    if (const QString m = listDeleteMessage(o.message); !m.isEmpty())
        return {ListDeleteOutcome::Refused, m, IconInformation};
    if (o.message == kDocumentBusyMessage || o.message == kIvConnectionLost)
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    return {ListDeleteOutcome::Refused, design().messages.deleteFailed, IconStop};
}

DocumentResult PurchaseInvoiceList::openDocument(const DocumentOpen &open)
{
    InvoiceBillParams p{open, kind_.blueInvoiceType};
    if (open.Str_CallParam == OpenMode::New) {
        // It tells the operator why itself.
        if (kind_.checksOpeningClose && !CheckPurchaseOpeningClose(false))
            return {};
    } else if (kind_.signedRed) {
        const std::optional<bool> red = storedRed(Session::current().DataConnect(), open.Lng_OpenBillID);
        if (!red) {
            ShowMsg(design().messages.vanished, MsgOk, IconInformation);
            return {};
        }
        if (*red)
            p.InvoiceType = kind_.redInvoiceType;
    }
    return execWindow(Cg_InvoiceBillKind, p);
}

WindowArgs PurchaseInvoiceList::queryDialogArgs() const { return InvoiceQueryParams{kind_.InvoiceType}; }

bool PurchaseInvoiceList::unloadsQueryDialogOnClose()
{
    if (!WindowRegistry::hasCurrent())
        return true;
    WindowRegistry &reg = WindowRegistry::current();
    if (kind_.forgetsOnClose)
        if (auto *d = reg.existing<Cg_InvoiceQuery>(kQueryKind))
            d->memory().forget(kind_.InvoiceType);
    // The closing list still counts.
    int open = 0;
    for (int k = 1; k <= 4; ++k)
        if (reg.existing(text16(purchaseInvoiceListKind(k)->name)))
            ++open;
    return InvoiceQueryMemory::unloadsWhenListCloses(open);
}

// --------------------------------------------------------------- the dialog

QueryDialogDesign Cg_InvoiceQuery::queryDesign()
{
    using K = QueryValueKind;
    using P = QueryPreset;
    using S = InvoiceQuerySnapshot;
    using V = QueryValueSource;
    QueryDialogDesign d;
    d.name = kQueryKind;
    d.caption = QStringLiteral("发票查询条件");
    d.enterLimit = 30;
    // The lists build the condition (InvoiceListFilter); the fields name no column.
    const auto coded = [](int index, const char *label) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .source = V::Tag};
    };
    const QueryRange dates{.from = S::DateFrom, .to = S::DateTo, .label = QStringLiteral("发票日期:"),
                           .lookupButtons = true, .kind = K::Date, .preset = P::BusinessDate,
                           .message = QStringLiteral("查询发票日期范围应由小到大!")};
    d.fields = {
        {.index = S::Year, .label = QStringLiteral("会计年度:")},
        {.index = S::Month, .label = QStringLiteral("会计月份:"), .besidePrevious = true},
    };
    d.fields += dates.fields();
    d.fields += {
        {.index = S::InvoiceNum, .label = QStringLiteral("发票号:")},
        {.index = S::Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true},
        coded(S::PurSort, "采购物料分类:"),
        coded(S::Material, "物料编码:"),
        coded(S::Order, "订单号:"),
        coded(S::Department, "部门:"),
        coded(S::Person, "业务员:"),
        coded(S::Settlement, "结算方式:"),
    };
    d.optionGroups = {
        {.caption = QStringLiteral("发票性质:"), .options = {QStringLiteral("全部"), QStringLiteral("蓝字"), QStringLiteral("红字")}},
        {.caption = QStringLiteral("审核状态:"), .options = {QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")}},
        {.caption = QStringLiteral("结算状态:"), .options = {QStringLiteral("全部"), QStringLiteral("已结算"), QStringLiteral("未结算")}},
    };
    d.ranges = {dates.check()};
    return d;
}

Cg_InvoiceQuery::Cg_InvoiceQuery(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    connect(this, &QueryDialog::conditionsConfirmed, this, [this] { memory_.confirm(InvoiceType, snapshot()); });
}

InvoiceQuerySnapshot Cg_InvoiceQuery::snapshot()
{
    InvoiceQuerySnapshot s;
    for (int i = 0; i < InvoiceQuerySnapshot::FieldCount; ++i)
        if (EntryField *f = field(i)) {
            s.texts[size_t(i)] = f->text();
            s.tags[size_t(i)] = f->tag();
        }
    for (int g = 0; g < InvoiceQuerySnapshot::GroupCount; ++g)
        s.options[size_t(g)] = optionChosen(g);
    return s;
}

void Cg_InvoiceQuery::showSnapshot(const InvoiceQuerySnapshot &s)
{
    for (int i = 0; i < InvoiceQuerySnapshot::FieldCount; ++i)
        if (EntryField *f = field(i))
            f->setValue(s.texts[size_t(i)], s.tags[size_t(i)]);
    int first = 0;
    for (int g = 0; g < InvoiceQuerySnapshot::GroupCount; ++g) {
        const int n = int(design().optionGroups.at(g).options.size());
        const int o = s.options[size_t(g)];
        if (o >= 0 && o < n)
            Opt_Check.at(first + o)->setChecked(true);
        first += n;
    }
}

bool Cg_InvoiceQuery::checkRanges()
{
    if (!QueryDialog::checkRanges())
        return false;
    const QString month = text(InvoiceQuerySnapshot::Month);
    if (!month.isEmpty()) {
        const Decimal m = leadingDecimal(month);
        if (m > Decimal(12) || m < Decimal(1)) {
            ShowMsg(QStringLiteral("会计月份应该在1到12之间"), MsgOk, IconInformation);
            field(InvoiceQuerySnapshot::Month)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

void Cg_InvoiceQuery::showEvent(QShowEvent *event)
{
    QueryDialog::showEvent(event);
    runGuarded([this] {
        if (!helpSet_) {
            // The help of the kind it was first loaded for.
            helpSet_ = true;
            static const qint64 help[] = {0, 1102002, 1102004, 1107003, 1107006};
            if (InvoiceType >= 1 && InvoiceType <= 4)
                setHelpContext(this, help[InvoiceType]);
        }
        memory_.setBusinessDate(Session::current().ctx.Dat_BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
        if (const std::optional<InvoiceQuerySnapshot> s = memory_.activate(InvoiceType))
            showSnapshot(*s);
        // OK starts the query of the open list of the kind served; no list
        // for any other kind.
        ListWindow *list = nullptr;
        if (const PurchaseInvoiceListKind *k = purchaseInvoiceListKind(InvoiceType); k && WindowRegistry::hasCurrent())
            list = WindowRegistry::current().existing<ListWindow>(text16(k->name));
        handOverToTimer(list ? list->Timer1 : nullptr, list);
    });
}

void Cg_InvoiceQuery::closeEvent(QCloseEvent *event)
{
    if (!UnloadCheck->isChecked())
        memory_.hidden(InvoiceType);
    QueryDialog::closeEvent(event);
}

void registerPurchaseInvoiceListWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_InvoiceQCPT_ListKind, [] { return new PurchaseInvoiceList(1); }, Placement::Workspace);
    registry.registerKind(Cg_InvoiceQCZy_ListKind, [] { return new PurchaseInvoiceList(2); }, Placement::Workspace);
    registry.registerKind(Cg_InvoicePt_listKind, [] { return new PurchaseInvoiceList(3); }, Placement::Workspace);
    registry.registerKind(Cg_InvoiceZy_ListKind, [] { return new PurchaseInvoiceList(4); }, Placement::Workspace);
    registry.registerKind(Cg_InvoiceQueryKind, [] { return new Cg_InvoiceQuery; });
}

} // namespace ly
