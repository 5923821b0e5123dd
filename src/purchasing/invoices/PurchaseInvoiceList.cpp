/*
 * Drives the four purchase invoice lists and the query dialog they share. The dialog takes a
 * snapshot of its fields when confirmed and remembers it per invoice kind; the list turns the
 * snapshot into a condition, queries the view Cg_V_InvoiceBill with it, then colours or numbers
 * the rows. Differences between the lists come from their PurchaseInvoiceListKind record rather
 * than from subclasses. Deleting goes through PurchaseInvoiceStore, whose refusals are reworded
 * here, and opening a row hands over to the invoice window.
 */
#include "purchasing/invoices/PurchaseInvoiceList.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "purchasing/invoices/PurchaseInvoice.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/PurchaseQueryFields.h"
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

// Turns an unknown kind into an exception, so that the constructor, which dereferences the result
// several times, never works on a null pointer.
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
    // Prices and the tax rate are not in this set, so they are shown as they are stored.
    static const QStringList signedFields{
        QStringLiteral("Quantity"),   QStringLiteral("MoneyYb"),    QStringLiteral("TaxMoneyYb"),
        QStringLiteral("TotalMoneyYb"), QStringLiteral("MoneyBb"),  QStringLiteral("TaxMoneyBb"),
        QStringLiteral("TotalMoneyBb")};
    return signedFields.contains(field);
}

// The store's words for a locked invoice, in the lists' own.
QString listDeleteMessage(const QString &storeMessage)
{
    // Matches on the whole text, so the store has to return these very constants. An empty result
    // means there is no wording of the list's own, and the callers then use the store's message or
    // a general one.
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
    // Built anew for each call, so it works with the session's context at that moment.
    return PurchaseInvoiceStore(conn, PurchaseInvoiceContext::fromSession());
}

// Whether the stored invoice is red; nothing when it is gone.
std::optional<bool> storedRed(Connection &conn, qint64 id)
{
    // An invalid value means that no row was found, which openDocument must tell apart from a blue
    // invoice, stored as 0.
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
    ListWindowDesign d = purchaseListDesign(text16(kind.name), text16(kind.caption), text16(kind.gridCode),
                                            text16(kind.editRight), kQueryKind, QStringLiteral("Cg_InvoiceBill"));
    d.reportCode = text16(kind.reportCode);
    d.printTitle = text16(kind.printTitle);
    setPurchaseBillTables(d, QStringLiteral("Cg_V_InvoiceBill"), QStringLiteral("Invoice"));
    d.order = text16(kind.order);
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
    // The header holds 24 names, at positions 0 to 23, so from position 24 on come the figures,
    // which use the NonZero cell type. Adding or removing a header field means changing the 24
    // below and the column codes in the constructor.
    const QStringList fields = header + (kind.taxColumns ? vat : ordinary);
    d.columns = numberedListColumns(fields, [&fields](int i) {
        const QString &f = fields.at(i);
        return (f == u"InvoiceDate" || f == u"BanlanceDate") ? L::Date : i >= 24 || f == u"AccRate" ? L::NonZero : L::Text;
    });
    // The colour of the row's invoice, a key of the list's own.
    if (!kind.runningNumber)
        d.columns.append({QString(), QStringLiteral("InvoiceKind"), L::Text, 2});
    d.messages = purchaseListMessages(QStringLiteral("发票"), QStringLiteral("该单据已审核确认,不能删除!"));
    return d;
}

// The column codes follow the field order of listDesign, counted from 001: AccRate is the 14th
// field and Quantity the 25th, or the 26th where TaxRate stands before it.
PurchaseInvoiceList::PurchaseInvoiceList(int invoiceType, QWidget *parent)
    : PurchaseListWindow(listDesign(listKind(invoiceType)),
                         // The rate and the quantity as the other purchase lists show them.
                         {.quantity = {listKind(invoiceType).taxColumns ? QStringLiteral("026")
                                                                         : QStringLiteral("025")},
                          .rate = {QStringLiteral("014")}},
                         {}, parent),
      kind_(listKind(invoiceType))
{
}

void PurchaseInvoiceList::listLoaded(Connection &conn)
{
    PurchaseListWindow::listLoaded(conn);
    // A refresh before the first query lists the kind's invoices.
    setQueryCondition(InvoiceListFilter::base(kind_));
}

QueryCondition PurchaseInvoiceList::dialogCondition()
{
    // Without a query dialog of this type the list falls back to the kind's base condition.
    // Otherwise the dialog supplies a plain snapshot and InvoiceListFilter writes the SQL for the
    // connection's dialect.
    auto *d = qobject_cast<Cg_InvoiceQuery *>(queryDialog());
    if (!d)
        return InvoiceListFilter::base(kind_);
    return InvoiceListFilter::build(kind_, d->snapshot(), Session::current().DataConnect().dialect());
}

RecordSet PurchaseInvoiceList::queryRows(Connection &conn, const QueryCondition &condition)
{
    // The invoice id must stay first, since gridFilled reads it from column 0. InvoiceKind is
    // selected for each list, for the sake of rowColour, and is skipped in the loop so that it
    // does not appear twice.
    QStringList items{QStringLiteral("a.InvoiceMainID"), QStringLiteral("a.InvoiceKind")};
    for (const ListColumn &c : design().columns) {
        if (c.field == u"InvoiceKind")
            continue;
        // A red quantity stored as -10 comes out as 10 and a blue one is left alone. NULLIF turns
        // a zero into NULL. The alias keeps the field's name, so the column still finds its value.
        if (kind_.signedRed && takesSign(c.field))
            items << QStringLiteral("NULLIF(CASE WHEN a.InvoiceKind = 0 THEN a.%1 ELSE -a.%1 END, 0) AS %1").arg(c.field);
        else
            items << columnExpression(c);
    }
    // The placeholder is filled before the condition is appended, so a percent sign in the
    // condition's SQL is not taken for a placeholder. The condition's values travel separately as
    // bound arguments.
    return conn.query(QStringLiteral("SELECT %1 FROM Cg_V_InvoiceBill a").arg(items.join(QStringLiteral(", "))) +
                          condition.sql + QStringLiteral(" ORDER BY ") + design().order,
                      condition.args);
}

QColor PurchaseInvoiceList::rowColour(const RecordSet &rs, int record) const
{
    if (!kind_.signedRed)
        return {};
    // An invalid QColor stands for no colour of its own. It is returned for blue rows, for a
    // result without the field and for lists that do not mark red invoices.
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
        // Ids 7, 7, 9 are numbered 1, 1, 2. The count relies on the query's order keeping an
        // invoice's lines together: 7, 9, 7 would give 1, 2, 3. The test for the first row makes
        // the count start at 1 even if its id is empty.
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
    // Also the answer for id 0 and for an invoice that is gone; deleteRecord reports the latter as
    // vanished.
    return text16(kind_.editRight);
}

std::optional<QString> PurchaseInvoiceList::deleteRefusal(Connection &conn, qint64 id)
{
    // Asks without deleting anything. No value means the deletion may go ahead, while a text is
    // the reason to show.
    const BillOutcome o = listStore(conn).checkEditable(id);
    if (o)
        return std::nullopt;
    const QString m = listDeleteMessage(o.message);
    return m.isEmpty() ? o.message : m;
}

ListDeleteOutcome PurchaseInvoiceList::deleteRecord(Connection &conn, qint64 id)
{
    // The store decides again here, because the invoice may have changed since deleteRefusal was
    // asked. The outcomes are tested from the specific to the general: gone, a lock with wording
    // of its own, a failure, then any other refusal with the store's own text and icon.
    const BillOutcome o = listStore(conn).remove(id);
    if (o)
        return {};
    if (o.refusal == BillOutcome::Refusal::Gone)
        return {ListDeleteOutcome::Gone, design().messages.vanished, IconInformation};
    if (const QString m = listDeleteMessage(o.message); !m.isEmpty())
        return {ListDeleteOutcome::Refused, m, IconInformation};
    if (o.refusal == BillOutcome::Refusal::Failed)
        return {ListDeleteOutcome::Refused, design().messages.deleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

DocumentResult PurchaseInvoiceList::openDocument(const DocumentOpen &open)
{
    // Starts from the blue type. Lists that do not mix colours keep it, and the branch below
    // replaces it when the stored invoice is red.
    InvoiceBillParams p{open, kind_.blueInvoiceType};
    if (open.Str_CallParam == OpenMode::New) {
        // It tells the operator why itself.
        if (kind_.checksOpeningClose && !CheckPurchaseOpeningClose(false))
            return {};
    } else if (kind_.signedRed) {
        // Reads the colour from the database, not from the row, which may be out of date. An
        // invoice deleted meanwhile is told here and no window opens.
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
    // Clears this kind's remembered conditions and leaves those of the other kinds alone, as the
    // dialog may go on serving them.
    if (kind_.forgetsOnClose)
        if (auto *d = reg.existing<Cg_InvoiceQuery>(kQueryKind))
            d->memory().forget(kind_.InvoiceType);
    // The closing list still counts.
    int open = 0;
    // Looks up a window for each of the four list names. With this list as the last one open the
    // count is 1, and InvoiceQueryMemory decides from that number whether the dialog goes too.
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
    // The lists build the condition (InvoiceListFilter); the fields name no column.
    QueryDialogDesign d = queryDialogDesign(kQueryKind, QStringLiteral("发票查询条件"), 30);
    // Fields taken from the shared purchase set, each tied to its snapshot slot. They are asked
    // for in two portions below so that the order field can stand between them.
    const PurchaseQueryFields kept{{{S::PurSort, PurchaseField::PurSort},
                                    {S::Material, PurchaseField::Material},
                                    {S::Department, PurchaseField::Department},
                                    {S::Person, PurchaseField::Person},
                                    {S::Settlement, PurchaseField::Settlement}},
                                   PurchaseFieldStyle::Kept};
    // One description serves both the pair of date fields and the range check at the end, so the
    // two cannot drift apart.
    const QueryRange dates{.from = S::DateFrom, .to = S::DateTo, .label = QStringLiteral("发票日期:"),
                           .lookupButtons = true, .kind = K::Date, .preset = P::BusinessDate,
                           .message = QStringLiteral("查询发票日期范围应由小到大!")};
    d.fields = queryFields(
        AccountPeriodFields{.year = S::Year, .month = S::Month, .monthBeside = true, .compared = false}.fields(), dates,
        QueryFieldDesign{.index = S::InvoiceNum, .label = QStringLiteral("发票号:")},
        QueryFieldDesign{.index = S::Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true},
        kept.fields({S::PurSort, S::Material}),
        QueryFieldDesign{.index = S::Order, .label = QStringLiteral("订单号:"), .lookupButtonInDesign = true,
                         .source = QueryValueSource::Tag},
        kept.fields({S::Department, S::Person, S::Settlement}));
    // The position of a group is its index in the snapshot's options. Reordering the groups would
    // change what a remembered or filtered choice means.
    d.optionGroups = {
        queryOptionGroup(QStringLiteral("发票性质:"), QStringLiteral("蓝字"), QStringLiteral("红字")),
        queryOptionGroup(QStringLiteral("审核状态:"), QStringLiteral("已审核"), QStringLiteral("未审核")),
        queryOptionGroup(QStringLiteral("结算状态:"), QStringLiteral("已结算"), QStringLiteral("未结算")),
    };
    d.ranges = {dates.check()};
    return d;
}

Cg_InvoiceQuery::Cg_InvoiceQuery(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    // InvoiceType is read when the signal arrives, not when the dialog is built, so the conditions
    // are remembered under the kind served at that moment.
    connect(this, &QueryDialog::conditionsConfirmed, this, [this] { memory_.confirm(InvoiceType, snapshot()); });
}

InvoiceQuerySnapshot Cg_InvoiceQuery::snapshot()
{
    InvoiceQuerySnapshot s;
    // A slot without a field keeps its initial value. Text and tag are both taken, since the order
    // condition uses the tag as its source while the operator sees the text.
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
        // Opt_Check holds the buttons of the groups one after another, and `first` is where the
        // current group begins. With two groups of three, option 1 of the second group would be
        // button 4. A value outside the group leaves the present choice as it is.
        if (o >= 0 && o < n)
            Opt_Check.at(first + o)->setChecked(true);
        first += n;
    }
}

bool Cg_InvoiceQuery::checkRanges()
{
    // The date range is checked first, so one message appears at a time. An empty month is allowed
    // and means no check; 12 passes and 13 is refused, with the focus put back on the field.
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
    // Nothing below runs for a dialog whose set-up is incomplete, since it touches fields and
    // option buttons.
    if (!setUpWhole())
        return;
    runGuarded([this] {
        if (!helpSet_) {
            // The help of the kind it was first loaded for.
            helpSet_ = true;
            // The leading 0 is a filler that lets the kind, 1 to 4, index the array directly.
            static const qint64 help[] = {0, 1102002, 1102004, 1107003, 1107006};
            if (InvoiceType >= 1 && InvoiceType <= 4)
                setHelpContext(this, help[InvoiceType]);
        }
        // The memory gets the business date before it is asked for the kind's snapshot. If it
        // returns none, the fields stay as they are.
        memory_.setBusinessDate(Session::current().ctx.Dat_BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
        if (const std::optional<InvoiceQuerySnapshot> s = memory_.activate(InvoiceType))
            showSnapshot(*s);
        // OK starts the query of the open list of the kind served; no list
        // for any other kind.
        ListWindow *list = nullptr;
        if (const PurchaseInvoiceListKind *k = purchaseInvoiceListKind(InvoiceType); k && WindowRegistry::hasCurrent())
            list = WindowRegistry::current().existing<ListWindow>(text16(k->name));
        // With no open list of this kind both arguments are null, so confirming the dialog cannot
        // start the timer of another kind's list.
        handOverToTimer(list ? list->Timer1 : nullptr, list);
    });
}

void Cg_InvoiceQuery::closeEvent(QCloseEvent *event)
{
    // The memory is told of a close that is not an unload, under the kind served so far, before
    // the base class handles the event.
    if (!UnloadCheck->isChecked())
        memory_.hidden(InvoiceType);
    QueryDialog::closeEvent(event);
}

// The number given to each list must belong to the name it is registered under, because the dialog
// and the closing list find open windows by the name that purchaseInvoiceListKind returns for that
// number.
void registerPurchaseInvoiceListWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_InvoiceQCPT_ListKind, [] { return new PurchaseInvoiceList(1); }, Placement::Workspace);
    registry.registerKind(Cg_InvoiceQCZy_ListKind, [] { return new PurchaseInvoiceList(2); }, Placement::Workspace);
    registry.registerKind(Cg_InvoicePt_listKind, [] { return new PurchaseInvoiceList(3); }, Placement::Workspace);
    registry.registerKind(Cg_InvoiceZy_ListKind, [] { return new PurchaseInvoiceList(4); }, Placement::Workspace);
    registry.registerKind(Cg_InvoiceQueryKind, [] { return new Cg_InvoiceQuery; });
}

} // namespace ly
