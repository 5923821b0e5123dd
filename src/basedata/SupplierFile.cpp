/*
 * Fills the shared partner window with the supplier's card, list columns and save rules. The
 * description maps field indexes to columns, and the same indexes are used to lay out the card,
 * show a row and build the SupplierRecord, so they must change together. SaveRecord checks the
 * panel, collects the record, asks about similar names and hands it to SupplierStore, whose
 * outcome decides the message and the focus. The name last shown, set by showOwnValues, tells
 * SaveRecord whether the name was changed.
 */
#include "basedata/SupplierFile.h"

#include "basedata/BaseDataPanels.h"
#include "basedata/BaseQueryDialogs.h"
#include "basedata/BaseRecords.h"
#include "basedata/Gy_SupplierSort.h"
#include "widgets/ActionGuard.h"
#include "widgets/EntryField.h"
#include "core/MessageSeam.h"
#include "templates/QueryDialog.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace ly {

namespace {

const QString kQueryKind = QStringLiteral("Gy_SupplierQuery");

// Field indexes from top to bottom in the two halves of the card. An index left out of both lists
// would not be moved to its place there.
const int kLeftColumn[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const int kRightColumn[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

} // namespace

// Static data for the base constructor, which needs it before any member of this window exists.
CodeTableDescription Gy_Supplier::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_Supplier");
    d.caption = QStringLiteral("供应商设置");
    d.reportTitle = QStringLiteral("供 应 商 设 置");
    d.rightEdit = QStringLiteral("Gy_Supplier_Edit");
    d.table = QStringLiteral("Gy_Supplier");
    // Lists read the view, which supplies the name columns such as suppliersortname and areaname
    // beside their codes.
    d.view = QStringLiteral("Gy_V_Supplier");
    d.codeColumn = QStringLiteral("SupplierCode");
    d.nameColumn = QStringLiteral("SupplierName");
    d.entityWord = QStringLiteral("供应商");
    d.enterTabLimit = 34;
    d.editRefusalShown = true;
    // Short local names for the two helpers: text for a field that shows its own column, pair for
    // one that shows a name and keeps a code.
    const auto text = cardField;
    const auto pair = cardCodedField;
    // There is no chart of accounts in the account set: the three account
    // fields show and keep the account code itself.
    d.fields = {
        text(0, "供应商编码:", "SupplierCode"),        text(1, "供应商名称:", "SupplierName"),
        text(2, "供应商简称:", "supplierforshort"),
        pair(3, "所属供应商分类:", "suppliersort", "suppliersortname"),
        pair(4, "所属地区:", "areacode", "areaname"), pair(5, "所属行业:", "tradecode", "tradename"),
        text(6, "地址:", "address"),                    text(7, "邮政编码:", "postcode"),
        text(8, "纳税人登记号:", "taxpayer"),          text(9, "开户银行:", "bank"),
        text(10, "银行账号:", "BankAccount"),           text(11, "发展日期:", "relationdate"),
        text(12, "法人:", "fictperson"),                text(13, "E-Mail:", "email"),
        text(14, "信用等级:", "creditgrade"),           text(15, "网址:", "worknet"),
        text(16, "联系人:", "contactperson"),           text(17, "联系方式:", "contacttype"),
        text(18, "付款科目:", "rpacccode"),             text(19, "应付科目:", "ApAccCode"),
        text(20, "预付科目:", "PpAccCode"),             text(21, "应付余额:", "payment"),
        text(22, "最后付款日期:", "lastpaymentdate"),  text(23, "最后付款金额:", "lastpaymentmoney"),
        text(24, "实名:", "shiming"),                   text(25, "Vendor Code:", "VendorID"),
    };
    // Grid column keys paired with the columns they show. FillGridRows addresses "012" by its key,
    // so renumbering the list must be followed there.
    const std::pair<const char *, const char *> columns[] = {
        {"001", "suppliercode"}, {"002", "supplierName"},     {"003", "supplierforshort"}, {"004", "suppliersortname"},
        {"005", "areaname"},     {"006", "tradename"},        {"007", "address"},          {"008", "postcode"},
        {"009", "taxpayer"},     {"010", "Bank"},             {"011", "BankAccount"},      {"012", "relationdate"},
        {"013", "fictperson"},   {"014", "email"},            {"015", "contactperson"},    {"016", "contacttype"},
        {"017", "creditgrade"},  {"018", "isrz"},             {"019", "evalflag"},         {"020", "stopflag"},
    };
    d.columns = cardColumns(columns);
    return d;
}

Gy_Supplier::Gy_Supplier(QWidget *parent)
    : PartnerFileWindow(description(), OwnerKind::Supplier, Gy_SupplierQueryKind, parent)
{
    // The three flags share one container, so the card can place them as a single control.
    auto *flags = new QWidget;
    auto *row = new QHBoxLayout(flags);
    row->setContentsMargins(0, 0, 0, 0);
    const char *captions[] = {"通过质量认证:", "评估标志:", "停用标志:"};
    for (int i = 0; i < 3; ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(captions[i]), flags);
        c->setObjectName(QStringLiteral("LrCheck_%1").arg(i));
        // Right-to-left layout puts the box after its caption, as with the other fields, whose
        // caption also stands on the left.
        c->setLayoutDirection(Qt::RightToLeft);
        row->addWidget(c);
        // The position in this list is the flag's meaning elsewhere: 0 is isrz, 1 evalflag and 2
        // stopflag.
        LrCheck << c;
    }
    row->addStretch(1);
    // The row must be in the panel before addPartnerControls arranges the card.
    addOwnRow(nullptr, flags, {LrCheck[0], LrCheck[1], LrCheck[2]});

    // Both halves have 13 fields and fill rows 0 to 12, so the flags go to row 13 and span columns
    // 0 to 6.
    addPartnerControls(kLeftColumn, kRightColumn);
    // The flags under both columns.
    placeOnCard(flags, int(std::max(std::size(kLeftColumn), std::size(kRightColumn))), 0, 7, Qt::AlignLeft);
    // A code typed on a new card that names a supplier shows that supplier.
    connect(field(0), &QLineEdit::editingFinished, this, [this] {
        // Limited to a new card that is not being loaded, so that filling the fields from a record
        // does not start another lookup.
        if (EditState == New && !isLoading())
            runGuarded([this] { codeLeft(); });
    });
}

// Looks up the typed code and, if a supplier has it, copies that supplier's values onto the card.
// A blank or unknown code leaves the card as it is.
void Gy_Supplier::codeLeft()
{
    const QString code = fieldText(0).trimmed();
    if (code.isEmpty())
        return;
    const RecordSet row = readRow(Session::current().DataConnect(), code);
    if (row.recordCount() == 0)
        return;
    // The card stays new (the save refuses the code until it is changed); the
    // values taken over are checked again like typed ones.
    showRow(row);
    // The list can hold null entries for indexes without a field.
    for (EntryField *f : std::as_const(LrText))
        if (f)
            f->markUnchecked();
}

Gy_Supplier::~Gy_Supplier() = default;

void Gy_Supplier::connectQueryDialog()
{
    // Without a registry, or with the dialog's kind not registered, nothing is connected and the
    // window still opens. The base calls this on loading and before showing the dialog, so it has
    // to bear being repeated.
    if (WindowRegistry::hasCurrent() && WindowRegistry::current().isRegistered(kQueryKind))
        if (auto *q = WindowRegistry::current().instance<QueryDialog>(kQueryKind))
            q->handOverToTimer(Timer1, this);
}

void Gy_Supplier::FillGridRows(const RecordSet &rec, int row)
{
    CodeTableWindow::FillGridRows(rec, row);
    // Written after the base class has filled the row, so that the formatted date replaces its
    // text in the relationdate column.
    setCell(row, QStringLiteral("012"), dateText(rec.date(u"relationdate")));
}

void Gy_Supplier::clearOwnControls()
{
    // The flags keep what they showed, for the next supplier.
    Str_ShownName.clear();
}

// Puts the values that need converting on the card: flags, dates and amounts.
void Gy_Supplier::showOwnValues(const RecordSet &row)
{
    LrCheck[0]->setChecked(row.toBool(u"isrz"));
    LrCheck[1]->setChecked(row.toBool(u"evalflag"));
    LrCheck[2]->setChecked(row.toBool(u"stopflag"));
    setFieldValue(11, dateText(row.date(u"relationdate")));
    setFieldValue(22, dateText(row.date(u"lastpaymentdate")));
    setFieldValue(21, row.dec(u"payment").toString());
    setFieldValue(23, row.dec(u"lastpaymentmoney").toString());
    // Kept trimmed as the reference for SaveRecord, which asks about similar names on an edit only
    // if the name differs from it.
    Str_ShownName = row.trimmed(u"SupplierName");
}

// Gathers the card into a record without checking it; SaveRecord runs checkPanelFields first.
// Plain fields give their text, while the coded fields 3 to 5 give their tag, the code behind the
// name shown.
SupplierRecord Gy_Supplier::cardRecord() const
{
    const auto text = [this](int i) { return fieldText(i); };
    const auto tag = [this](int i) { return fieldTag(i); };
    SupplierRecord s;
    s.SupplierCode = text(0);
    s.SupplierName = text(1);
    s.supplierforshort = text(2);
    s.suppliersort = tag(3);
    s.areacode = tag(4);
    s.tradecode = tag(5);
    s.address = text(6);
    s.postcode = text(7);
    s.taxpayer = text(8);
    s.bank = text(9);
    s.BankAccount = text(10);
    // Dates and amounts are typed as text and converted here, the counterpart of the formatting in
    // showOwnValues.
    s.relationdate = typedDate(text(11));
    s.fictperson = text(12);
    s.email = text(13);
    s.creditgrade = text(14);
    s.worknet = text(15);
    s.contactperson = text(16);
    s.contacttype = text(17);
    s.rpacccode = text(18);
    s.ApAccCode = text(19);
    s.PpAccCode = text(20);
    s.payment = leadingDecimal(text(21));
    s.lastpaymentdate = typedDate(text(22));
    s.lastpaymentmoney = leadingDecimal(text(23));
    s.shiming = text(24);
    s.VendorID = text(25);
    // Anything but unchecked counts as set, a partly checked box included.
    s.isrz = LrCheck[0]->checkState() != Qt::Unchecked;
    s.evalflag = LrCheck[1]->checkState() != Qt::Unchecked;
    s.stopflag = LrCheck[2]->checkState() != Qt::Unchecked;
    return s;
}

// Returns true only when the store reports the record as saved. The order matters: field checks
// come first, then the question to the operator, and the write last, so a refusal or a No leaves
// the database unchanged.
bool Gy_Supplier::SaveRecord()
{
    if (!checkPanelFields())
        return false;

    // Taken once at the start, so that the later steps agree on insert or update even if the
    // card's state changes.
    const bool adding = EditState == New;
    SupplierRecord card = cardRecord();
    // An edit writes the supplier the card read, by its code.
    if (!adding)
        card.SupplierCode = editedCode();
    // With no code there is no row to update, so the save ends without a message.
    if (!adding && card.SupplierCode.isEmpty())
        return false;
    Connection &conn = Session::current().DataConnect();
    // A new supplier is always compared; an existing one only after its name was changed, so that
    // other edits do not repeat the question. An edit passes its own code along, a new supplier an
    // empty one.
    if (adding || card.SupplierName != Str_ShownName) {
        if (!confirmSimilarNames(
                SupplierStore::similarNames(conn, card.SupplierName, adding ? QString() : card.SupplierCode)))
            return false;
    }
    SupplierStore::SaveOutcome out;
    try {
        // Collected inside the try block, so a database error here is reported like one from the
        // write itself.
        const KeptRows kept = panelKeptRows();
        out = adding ? SupplierStore::insert(conn, card, kept) : SupplierStore::update(conn, card, kept);
    } catch (const DbError &e) {
        showSaveFailure(e);
        return false;
    }
    // Business outcomes arrive as a kind, database failures as the exception above. A duplicate
    // code puts the focus on field 0, the code; for Unkept the store names the field.
    switch (out.kind) {
    case SupplierStore::SaveOutcome::Saved:
        if (adding)
            supplierAdded(card.SupplierCode);
        else
            refreshSavedRow(card.SupplierCode);
        return true;
    case SupplierStore::SaveOutcome::DuplicateCode:
        return saveRefused(out.message, 0);
    case SupplierStore::SaveOutcome::Vanished:
        return savedRowGone(out.message);
    case SupplierStore::SaveOutcome::Unkept:
        return saveRefused(out.message, out.field);
    }
    // Reached only if the kind matches none of the cases, and then counts as not saved.
    return false;
}

// The finished supplier is listed first, using its code, and only then is the card emptied. The
// window stays on a blank card with the cursor in the code field.
void Gy_Supplier::supplierAdded(const QString &code)
{
    listNewRow(code);
    // The next supplier is entered at once.
    ShowRecord(ClearForNew);
    focusField(0);
    // The list may have gained a row and the card no longer shows one, so the buttons are updated
    // last.
    navigator->EnableNavButtons();
}

// Registers the supplier file together with the window of its classification; both are made
// through freshWindow.
void registerSupplierWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_SupplierKind, [] { return freshWindow<Gy_Supplier>(); });
    registry.registerKind(Gy_SupplierSortKind, [] { return freshWindow<Gy_SupplierSort>(); });
}

} // namespace ly
