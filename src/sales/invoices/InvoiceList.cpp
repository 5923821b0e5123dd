/*
 * Lists ordinary or special VAT invoices, blue and red together, and supplies the query dialog
 * that filters them. The dialog's condition is narrowed to the list's invoice type, run against a
 * view under the alias a, and shown with the red rows coloured. Opening from the list or deleting
 * first reads the type and flag stored with the invoice, because one list covers two kinds with
 * different windows and store rules. The end of the code registers both lists and both dialogs
 * under their window kinds.
 */
#include "sales/invoices/InvoiceList.h"

#include "core/DocumentFailure.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/invoices/Invoice.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace ly {

namespace {

InvoiceListKind makeList(const char *name, const char *caption, const char *right, const char *query, int type,
                         const InvoiceKind &blue, const InvoiceKind &red)
{
    InvoiceListKind k;
    k.name = QString::fromLatin1(name);
    k.caption = QString::fromUtf8(caption);
    k.rightCode = QString::fromLatin1(right);
    k.queryKind = QString::fromLatin1(query);
    k.invoiceType = type;
    // Only the addresses are kept, so the kinds passed in must outlive the list kind; the shared
    // constants do.
    k.blue = &blue;
    k.red = &red;
    // Type 0 shows quantities with their sign and has no tax number column; any other type is the
    // reverse.
    k.signedQuantity = type == 0;
    k.taxCode = type != 0;
    return k;
}

} // namespace

const InvoiceListKind &ordinaryInvoiceList()
{
    static const InvoiceListKind k = makeList("Xs_I_InvoiceList", "普通发票列表", "Xs_I_InvoiceListEdit",
                                              "Xs_Icx_InvoiceList", 0, ordinaryInvoice(), redOrdinaryInvoice());
    return k;
}

const InvoiceListKind &specialInvoiceList()
{
    static const InvoiceListKind k = makeList("Xs_I_UseInvoicelist", "专用发票列表", "Xs_I_UseInvoicelistEdit",
                                              "Xs_Icx_UseInvoicelist", 1, specialInvoice(), redSpecialInvoice());
    return k;
}

// --------------------------------------------------------------- the list

ListWindowDesign InvoiceList::listDesign(const InvoiceListKind &kind)
{
    using L = ListCell;
    // The design is built while the base window is being constructed, before kind_ is set, so it
    // takes the kind as a parameter.
    ListWindowDesign d = salesListDesign(kind.name, kind.caption);
    d.rightCode = kind.rightCode;
    d.queryKind = kind.queryKind;
    // The red form stands for the whole list here, and openDocument uses the same form for
    // whatever is not opened from a row.
    d.documentKind = kind.red->formName;
    d.idField = QStringLiteral("InvoiceBillMainID");
    d.source = QStringLiteral("Xs_V_InvoiceBill");
    // Sorting by invoice and then by line keeps the lines of one invoice together.
    d.order = QStringLiteral("a.InvoiceBillMainID, a.Invoicebillsubid");
    d.mainTable = QStringLiteral("Xs_InvoiceBillMain");
    d.lineTable = QStringLiteral("Xs_InvoiceBillSub");
    // Fields named as queryRows() selects them; the layout's 003 is not among them.
    d.columns = numberedListColumns({{"InvoiceDate", L::Date}, {"InvoiceCode"}});
    // Numbering goes on from 4, which puts the quantity at 011, the code listLoaded looks up, and
    // the discount at 020, just before the tax number at 021. Inserting a field in the middle
    // shifts the later codes.
    d.columns += numberedListColumns({{"cusname"}, {"deptname"}, {"SellTypename"}, {"personname"}, {"MName"},
                                      {"Model"}, {"saleUnitName"}, {"quantity"}, {"CapitalTaxUnitPrice"},
                                      {"CapitalWhole"}, {"CapitalTax"}, {"maker"}, {"checker"}, {"InvalideMaker"},
                                      {"CapitalUnitPrice"}, {"CapitalMoney"}, {"CapitalDiscount", L::NonZero}},
                                     4);
    if (kind.taxCode)
        d.columns.append({QStringLiteral("021"), QStringLiteral("TaxCode")});
    d.messages = billListMessages(QStringLiteral("发票"));
    return d;
}

namespace {
// Used by both the legend swatch and the rows, so the two cannot drift apart.
const QColor kRedRows(255, 0, 0);
}

InvoiceList::InvoiceList(const InvoiceListKind &kind, QWidget *parent)
    : ListWindow(listDesign(kind), parent), kind_(kind)
{
    Label1 = new QLabel(QStringLiteral("红票"), Pic_Title);
    Label1->setObjectName(QStringLiteral("Label1"));
    Lab_Color = new QLabel(Pic_Title);
    Lab_Color->setObjectName(QStringLiteral("Lab_Color"));
    Lab_Color->setFixedSize(24, 12);
    // A label paints its palette's window colour only when it fills its own background; without
    // this the swatch would not show.
    Lab_Color->setAutoFillBackground(true);
    QPalette swatch = Lab_Color->palette();
    swatch.setColor(QPalette::Window, kRedRows);
    Lab_Color->setPalette(swatch);
    // The legend is placed only if the title bar has a horizontal box layout. The swatch is added
    // first so that it stands to the left of its caption.
    if (auto *box = qobject_cast<QHBoxLayout *>(Pic_Title->layout())) {
        box->addWidget(Lab_Color, 0, Qt::AlignRight | Qt::AlignVCenter);
        box->addWidget(Label1, 0, Qt::AlignVCenter);
    }
}

// Quantities show the account set's quantity decimals whatever the layout's
// own format of the column.
void InvoiceList::listLoaded(Connection &)
{
    // The column may be missing from the layout, so the format is set only for a position above 0.
    // Two quantity decimals give "##0.00", and a negative setting counts as none.
    const int col = gridLayout().ColOf(QStringLiteral("011"));
    if (col > 0)
        CxbbGrid->setColFormat(col, QStringLiteral("##0.") +
                                        QString(std::max(Session::current().params.Int_QuantityDecimals, 0), u'0'));
}

QueryCondition InvoiceList::dialogCondition()
{
    // The base text must begin with " WHERE ", since that many characters are cut off before the
    // rest is wrapped. The brackets keep an OR among the dialog's terms from letting in the other
    // invoice type. The type is the first argument because its placeholder comes first.
    const QueryCondition terms = ListWindow::dialogCondition();
    // " WHERE <terms>" narrowed to the list's type.
    return {QStringLiteral(" WHERE a.InvoiceType = ? AND (") + terms.sql.mid(QStringLiteral(" WHERE ").size()) +
                QStringLiteral(")"),
            QVariantList{kind_.invoiceType} + terms.args};
}

RecordSet InvoiceList::queryRows(Connection &conn, const QueryCondition &condition)
{
    // Red lines are stored negative; the list shows their money positive
    // and, on the ordinary list only, their quantity with its sign.
    const QString quantity = kind_.signedQuantity ? QStringLiteral("a.quantity") : QStringLiteral("ABS(a.quantity)");
    // The first placeholder takes the date column's expression from the design and the second the
    // quantity. A zero discount becomes NULL. ReturnFlag has no column of its own but must stay
    // selected, because rowColour reads it.
    QString sql = QStringLiteral(
                      "SELECT a.InvoiceBillMainID, a.ReturnFlag, %1, a.InvoiceCode, a.cusname, a.deptname, "
                      "a.SellTypename, a.personname, a.MName, a.Model, a.saleUnitName, %2 AS quantity, "
                      "a.CapitalTaxUnitPrice, ABS(a.CapitalWhole) AS CapitalWhole, ABS(a.CapitalTax) AS CapitalTax, "
                      "a.maker, a.checker, a.InvalideMaker, a.CapitalUnitPrice, ABS(a.CapitalMoney) AS CapitalMoney, "
                      "NULLIF(ABS(a.CapitalDiscount), 0) AS CapitalDiscount, a.TaxCode FROM Xs_V_InvoiceBill a")
                      .arg(columnExpression(design().columns.first()), quantity);
    // The select list binds no values, so the condition's arguments line up with its own
    // placeholders in order.
    return conn.query(sql + condition.sql + QStringLiteral(" ORDER BY ") + design().order, condition.args);
}

QColor InvoiceList::rowColour(const RecordSet &rs, int record) const
{
    // An invalid colour, the answer for blue invoices, sets no colour of its own. A result without
    // the flag field is treated the same way.
    const int flag = rs.fieldIndex(QStringLiteral("ReturnFlag"));
    if (flag >= 0 && rs.toInt64(record, flag) != 0)
        return kRedRows;
    return {};
}

ListDeleteOutcome InvoiceList::deleteRecord(Connection &conn, qint64 id)
{
    // The store locks the invoice's row and refuses it once audited.
    const RecordSet rs = conn.query(QStringLiteral("SELECT InvoiceType, ReturnFlag FROM Xs_InvoiceBillMain "
                                                   "WHERE InvoiceBillMainID = ?"),
                                    {id});
    if (rs.recordCount() == 0)
        return {ListDeleteOutcome::Gone, QString(), IconInformation};
    // The kind comes from the stored row and not from the list, so a red invoice is removed under
    // the red kind. If the row is already gone, the answer is Gone and the store is not called.
    const InvoiceKind &k = invoiceKindOf(rs.toInt(u"InvoiceType"), rs.toInt(u"ReturnFlag"));
    const BillOutcome o = InvoiceStore(conn, k, InvoiceContext::fromSession()).remove(id);
    if (o)
        return {};
    // Removed by another user since the question: its rows leave the grid
    // without a word.
    return storeDeleteRefusal(o, {QString(), design().messages.audited, design().messages.deleteFailed});
}

DocumentResult InvoiceList::openDocument(const DocumentOpen &open)
{
    // An open that does not come from a row has no stored invoice to look up, so it goes straight
    // to the red form with its parameters unchanged.
    if (open.Str_CallParam != OpenMode::FromList) {
        // The named array keeps the bytes alive while the window kind points into them; the same
        // holds for the second call below.
        const QByteArray form = kind_.red->formName.toLatin1();
        return execWindow(WindowKind<DocumentOpen, DocumentResult>{form.constData()}, open);
    }
    // The window of the invoice's stored kind, over the list's invoices of its colour.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT InvoiceType, ReturnFlag FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
        {open.Lng_OpenBillID});
    // The invoice can be deleted between loading the list and opening a row. The user is told and
    // an empty result goes back.
    if (rs.recordCount() == 0) {
        ShowMsg(design().messages.vanished, MsgOk, IconInformation);
        return {};
    }
    // Any flag other than 0 becomes 1, the value the added condition compares with.
    const int red = rs.toInt(u"ReturnFlag") != 0 ? 1 : 0;
    const InvoiceKind &k = invoiceKindOf(rs.toInt(u"InvoiceType"), red);
    DocumentOpen o = open;
    // The opened window gets the list's condition plus the colour, so it covers invoices of one
    // colour only. The added AND applies to the whole condition because dialogCondition brackets
    // its terms. The flag goes last among the arguments, as its placeholder does.
    o.Str_PassQueryCondi.sql += QStringLiteral(" AND a.ReturnFlag = ?");
    o.Str_PassQueryCondi.args.append(red);
    const QByteArray form = k.formName.toLatin1();
    return execWindow(WindowKind<DocumentOpen, DocumentResult>{form.constData()}, o);
}

Xs_I_InvoiceList::Xs_I_InvoiceList(QWidget *parent) : InvoiceList(ordinaryInvoiceList(), parent) {}
Xs_I_UseInvoicelist::Xs_I_UseInvoicelist(QWidget *parent) : InvoiceList(specialInvoiceList(), parent) {}

// --------------------------------------------------------------- the dialog

QueryDialogDesign InvoiceListQuery::queryDesign(const QString &name)
{
    using C = QueryCompare;
    using K = QueryValueKind;
    QueryDialogDesign d;
    d.name = name;
    // Both dialogs share this field group and differ only in name and caption. The invoice type is
    // not asked for, since the list adds it to the condition itself.
    d.fieldGroup = QStringLiteral("Xs_Icx_InvoiceList");
    d.caption = name == u"Xs_Icx_InvoiceList" ? QStringLiteral("普通发票查询条件") : QStringLiteral("普通专用发票查询条件");
    // The columns carry the alias a that queryRows gives the view; a field without it, or with
    // another alias, would not fit that query.
    d.columns = {QStringLiteral("a.InvoiceDate"), QStringLiteral("a.CusCode"),    QStringLiteral("a.InvoiceCode"),
                 QStringLiteral("a.warecode"),    QStringLiteral("a.deptCode"),   QStringLiteral("a.personCode"),
                 QStringLiteral("a.SellTypeCode"), QStringLiteral("a.AreaCode"),  QStringLiteral("a.checker"),
                 QStringLiteral("a.ReturnFlag")};
    // The date range takes fields 0 and 1. The same object supplies the fields and, further down,
    // the check that the dates run from small to large.
    QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("发票日期:"), QStringLiteral("a.InvoiceDate"),
                                      QStringLiteral("发票日期范围应由小到大!"));
    dates.toLabel = QStringLiteral("-");
    // The code fields compare the code a lookup or check left, else the typed text.
    const SalesQueryFields sales{.customer = Customer, .ware = WareCode, .department = Department,
                                 .salesperson = Salesperson, .sellType = SellType, .match = SalesCodeMatch::TagOrText,
                                 .lookupButtons = false,
                                 .columns = {.customer = QStringLiteral("a.CusCode"), .ware = QStringLiteral("a.warecode")},
                                 .salespersonBesidePrevious = true};
    // Built separately because its position beside the previous field is set by hand before it
    // joins the others.
    QueryFieldDesign area = sales.codedField(Area, QStringLiteral("地区名称:"), QStringLiteral("a.AreaCode"));
    area.besidePrevious = true;
    d.fields = queryFields(dates, sales.customerField(),
                           queryTextField(InvoiceCode, QStringLiteral("发票号:"), QStringLiteral("a.InvoiceCode")),
                           sales.wareField(), sales.departmentField(), sales.salespersonField(), sales.sellTypeField(),
                           area);
    // Rules match options by position: the first is empty, so choosing all adds no condition,
    // while the blue and red options compare the flag with 0 and 1. Reordering the options means
    // reordering the rules.
    d.optionGroups = {
        queryAuditStateGroup(QStringLiteral("a.checker")),
        {.caption = QStringLiteral("发票属性"),
         .options = {QStringLiteral("全部"), QStringLiteral("蓝字发票"), QStringLiteral("红字发票")},
         .column = QStringLiteral("a.ReturnFlag"),
         .rules = {{},
                   {.compare = C::Equal, .value = 0, .kind = K::Number},
                   {.compare = C::Equal, .value = 1, .kind = K::Number}}},
    };
    d.ranges = {dates.check()};
    // A salesperson lists the documents of his own customers, as their actions take them.
    d.operatorCustomerColumn = QStringLiteral("a.CusCode");
    return d;
}

InvoiceListQuery::InvoiceListQuery(const QString &name, QWidget *parent) : QueryDialog(queryDesign(name), parent) {}

void registerInvoiceListWindows(WindowRegistry &registry)
{
    // The lists open in the workspace, while the dialogs use the default placement. Each dialog
    // must be registered under the name its list gives as query kind, or the list would ask for a
    // dialog that is not there.
    registry.registerKind(Xs_I_InvoiceListKind, [] { return new Xs_I_InvoiceList; }, Placement::Workspace);
    registry.registerKind(Xs_I_UseInvoicelistKind, [] { return new Xs_I_UseInvoicelist; }, Placement::Workspace);
    registry.registerKind(Xs_Icx_InvoiceListKind, [] { return new InvoiceListQuery(QStringLiteral("Xs_Icx_InvoiceList")); });
    registry.registerKind(Xs_Icx_UseInvoicelistKind,
                          [] { return new InvoiceListQuery(QStringLiteral("Xs_Icx_UseInvoicelist")); });
}

} // namespace ly
