/*
 * Connects the request's entry window, its list and its query dialog to the shared document and
 * list windows. The entry window moves data between the screen and an AskPriceDraft: readDocument
 * shows what the store loaded, and saveDocument gathers a draft, has the store check and write it
 * and shows what came back. Cell edits go through AskPriceLineRules one cell at a time. The list
 * deletes through the same store, and the dialog builds the conditions. The context set in
 * applyOperatorRules is used by loading, saving and deleting in the entry window.
 */
#include "purchasing/rfq/AskPriceWindow.h"

#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "purchasing/rfq/AskPriceLineRules.h"
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/PurchaseListWindow.h"
#include "purchasing/PurchaseQueryFields.h"
#include "purchasing/rfq/AskPriceStore.h"
#include "templates/QueryRanges.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"
#include "widgets/LayoutSaveRules.h"

namespace ly {

namespace {

// Asked of the session at each call, so no window keeps a connection of its own.
Connection &conn() { return Session::current().DataConnect(); }

DocumentDescription askPriceDescription()
{
    DocumentDescription d = simpleDocumentDescription();
    d.windowName = QStringLiteral("Cg_AskPriceInput");
    d.billCode = kAskPriceBillCode;
    d.rightEdit = kRightAskPriceEdit;
    d.headerTable = QStringLiteral("Cg_AskPriceMain");
    d.lineTable = QStringLiteral("Cg_AskPriceSub");
    d.idColumn = QStringLiteral("AskPriceMainID");
    d.dateColumn = QStringLiteral("AskPriceDate");
    d.view = QStringLiteral("Cg_V_AskPriceBill");
    // Requests have no audit, so the checker column is empty, the checker and closer fields are
    // -1, and the view is said never to audit. These settings belong together.
    d.checkerColumn.clear();
    d.numberField = AFieldNumber;
    d.dateField = AFieldDate;
    d.makerField = AFieldMaker;
    d.checkerField = -1;
    d.closerField = -1;
    // Agrees with the store, which writes the current operator as maker on every save.
    d.editorBecomesMaker = true;
    d.viewNeverAudits = true;
    d.toolbar = simpleDocumentToolbar({QStringLiteral("shsh"), QStringLiteral("shqs")});
    d.enterTabLimit = AskPriceFieldCount;
    // The same text the store gives when an edited request is gone, so the operator reads one
    // message wherever it is noticed.
    d.vanishedMessage = kAskPriceVanished;
    d.dropVanishedFromNavigation = true;
    return d;
}

// The list's query: supplier and department show a name and compare the code
// behind it.
const PurchaseQueryFields &codeFields()
{
    using Q = Cg_AskPriceListQuery;
    // Used both to lay out the dialog's fields and to add their conditions, so the two cannot
    // drift apart. The department has its own caption here.
    static const PurchaseQueryFields fields{
        {Q::Supplier, PurchaseField::Supplier},
        {Q::Department, PurchaseField::Department, QStringLiteral("部门名称:")},
    };
    return fields;
}

} // namespace

Cg_AskPriceInput::Cg_AskPriceInput(QWidget *parent) : DocumentWindow(askPriceDescription(), parent)
{
    confirmPurchasableMaterials(*entry);
}

// Reads a copy: changes to the returned line reach the grid only through showLine, which uses the
// same column codes.
AskPriceLine Cg_AskPriceInput::lineOfRow(int row) const
{
    AskPriceLine line;
    readLineCells(row, line, askPriceColumnCodes());
    return line;
}

void Cg_AskPriceInput::showLine(int row, const AskPriceLine &line)
{
    showLineCells(row, line, askPriceColumnCodes());
}

AskPriceHeader Cg_AskPriceInput::askPriceHeader() const
{
    AskPriceHeader h;
    readHeaderFields(h, AskPriceFieldCount);
    return h;
}

// Collects from the screen what a save needs. The loaded row version and the kept rows come along
// because the store checks both inside its transaction.
AskPriceDraft Cg_AskPriceInput::draft() const
{
    AskPriceDraft d;
    d.id = billId();
    d.rowVersion = loadedRowVersion();
    d.header = askPriceHeader();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    d.kept = keptRows();
    return d;
}

void Cg_AskPriceInput::applyOperatorRules()
{
    // Holds the business date, the decimals and the operator name that the store works with.
    ctx_ = AskPriceContext::fromSession();
    // The contact is a contact of the supplier in field 2.
    if (EntryField *contact = LrText(AFieldContact))
        contact->setCheckValueSource([this] { return headerTag(AFieldSupplier).trimmed(); });
}

DocumentWindow::DocumentShowing Cg_AskPriceInput::readDocument(qint64 id)
{
    // The database is read here, and the returned function only fills the window. An empty result
    // tells the caller that the request no longer exists, before anything on screen has changed.
    std::optional<AskPriceDraft> loaded = AskPriceStore(conn(), ctx_).load(id);
    if (!loaded)
        return {};
    // The draft is moved into the function, which can then run after this method has returned.
    return [this, loaded = std::move(*loaded)] {
        setLoadedRowVersion(loaded.rowVersion);
        // Text and code are set together, because a save reads the code behind a field as well as
        // what it shows.
        for (int i = 0; i < AskPriceFieldCount; ++i)
            setHeaderValue(i, loaded.header.fieldText(i), loaded.header.fieldCode(i));
        for (const AskPriceLine &line : loaded.lines)
            showLine(entry->appendLine(), line);
    };
}

bool Cg_AskPriceInput::documentEditable(qint64)
{
    return true; // nothing audits or closes a request
}

bool Cg_AskPriceInput::headerLookupText(int index, QString &initialText)
{
    // The contact's lookup starts from the supplier's code; other fields keep the initial text
    // they came with.
    if (index == AFieldContact)
        initialText = headerTag(AFieldSupplier).trimmed();
    return true;
}

// Takes the row as a line, lets the rules check and rewrite the one cell, and puts the whole line
// back, since a material also changes its name, model and unit. The rules see the header as it is
// on screen, so a request date not yet saved already counts.
CellCheck Cg_AskPriceInput::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex.trimmed();
    AskPriceLine line = lineOfRow(row);
    AskPriceLineRules rules(conn());
    AskPriceCellCheck r = rules.checkCell(line, code, askPriceHeader());
    if (r.openLookup) {
        // A name several materials share: the column's lookup lists just
        // those, and the operator picks one of them.
        const GridColumn &gc = entry->layout.col(col);
        const StoredQuery ofThatName{QStringLiteral("SELECT MNumber, MName, model, purunitname FROM gy_material "
                                                    "WHERE ispurchase = 1 AND MName = @ ORDER BY MNumber"),
                                     {}};
        const LookupResult picked =
            OpenFieldLookup(LookupKind::CodeLookup, gc.Texts.Help_Code, line.cell(code).trimmed(), ofThatName);
        // The chosen code is checked again like a typed one. The exact code wins over the shared
        // name, so this fills in the other material cells and replaces the refusal. If nothing is
        // picked, the first refusal remains.
        if (!picked.code.isEmpty()) {
            line.setCell(code, picked.code);
            r = rules.checkCell(line, code, askPriceHeader());
        }
    }
    if (!r.outcome) {
        showLine(row, line); // a rewritten number or date stays
        return CellCheck::refused(r.outcome.message);
    }
    showLine(row, line);
    return CellCheck::passed();
}

bool Cg_AskPriceInput::saveDocument()
{
    // Status 2 stands for a new request; any other status saves as an edit and needs the loaded
    // row version.
    const AskPriceSaveMode mode = operStatus().trimmed() == u"2" ? AskPriceSaveMode::New : AskPriceSaveMode::Edit;
    AskPriceDraft d = draft();
    // A hidden column never refuses a line; a figure the operator types is
    // judged as its cell judges it.
    AskPriceSaveRules rules;
    rules.header = headerFieldRules(headerFields()->layout());
    // Built at each save from the current layout, so a column hidden or shown since the last save
    // is taken into account.
    rules.columns = lineColumnRules(entry->layout, [this](int c) { return WglrGrid->ColHidden(c); });
    const BillOutcome outcome =
        AskPriceStore(conn(), ctx_).save(d, mode, rules, fieldChecksRedrafting<AskPriceDraft>(this));
    // The line dates as the save rewrote them stay on screen, refused or not.
    for (int n = 1; n <= std::min<int>(entry->lineCount(), int(d.lines.size())); ++n)
        for (const char16_t *c : {u"008", u"009"})
            entry->setCell(entry->rowOfLine(n), c, d.lines[n - 1].cell(c));
    // Gets the id and row version from the draft, which the store has updated after a success, so
    // the next save of this request claims the right version.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // The store takes the final number while saving and sets the current operator as maker, so
    // both are shown again from the draft.
    setHeaderValue(AFieldNumber, d.header.fieldText(AFieldNumber));
    setHeaderValue(AFieldMaker, d.header.fieldText(AFieldMaker));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Cg_AskPriceInput::deleteDocument(qint64 id)
{
    const BillOutcome o = AskPriceStore(conn(), ctx_).remove(id);
    if (o)
        return DeleteResult::Deleted;
    // The store shows nothing itself, so a failed delete is told here with the icon of its
    // outcome.
    ShowMsg(o.message, MsgOk, o.icon);
    return DeleteResult::Refused;
}

// --------------------------------------------------------------- the list

ListWindowDesign Cg_AskPriceList::askPriceListDesign()
{
    ListWindowDesign d = purchaseListDesign(QStringLiteral("Cg_AskPriceList"), QStringLiteral("采购询价单列表"),
                                            QStringLiteral("Cg_AskCostList"), kRightAskPriceEdit,
                                            QStringLiteral("Cg_AskPriceListQuery"), QStringLiteral("Cg_AskPriceInput"));
    setPurchaseBillTables(d, QStringLiteral("Cg_V_AskPriceBill"), QStringLiteral("AskPrice"));
    // Matches the entry window: without an audit there is no column to show or filter by.
    d.auditColumn.clear();
    // The cell kinds go by position: 0 is AskPriceDate, 14 is GiveDate and 15 is AvailPeriod. A
    // column inserted before one of these shifts the numbers in the function below.
    d.columns = numberedListColumns(
        {QStringLiteral("AskPriceDate"), QStringLiteral("AskPriceNum"), QStringLiteral("SupplierName"),
         QStringLiteral("DeptName"),     QStringLiteral("PersonName"),  QStringLiteral("PayName"),
         QStringLiteral("TransferWayName"), QStringLiteral("MNumber"),  QStringLiteral("MName"),
         QStringLiteral("Model"),        QStringLiteral("PurUnitName"), QStringLiteral("Quantity"),
         QStringLiteral("TaxMoney"),     QStringLiteral("Price"),       QStringLiteral("GiveDate"),
         QStringLiteral("AvailPeriod"),  QStringLiteral("Consent"),     QStringLiteral("Remark")},
        [](int i) { return (i == 0 || i == 14 || i == 15) ? ListCell::Date : ListCell::Text; });
    d.messages = purchaseListMessages(QStringLiteral("采购询价单"), {});
    return d;
}

Cg_AskPriceList::Cg_AskPriceList(QWidget *parent) : ListWindow(askPriceListDesign(), parent) {}

std::optional<QString> Cg_AskPriceList::deleteRefusal(Connection &, qint64)
{
    return std::nullopt; // requests have no state that forbids a delete
}

ListDeleteOutcome Cg_AskPriceList::deleteRecord(Connection &c, qint64 id)
{
    // Uses the connection handed in and a context taken from the session at this moment, as the
    // list keeps neither.
    const BillOutcome o = AskPriceStore(c, AskPriceContext::fromSession()).remove(id);
    if (o)
        return {};
    // The general failure text is exchanged for the list's own wording; a more specific message
    // from the store is passed on as it is.
    const QString message = o.message == kAskPriceDeleteFailed ? design().messages.deleteFailed : o.message;
    return {ListDeleteOutcome::Refused, message, IconStop};
}

QueryDialogDesign Cg_AskPriceListQuery::askPriceQueryDesign()
{
    QueryDialogDesign d = queryDialogDesign(
        QStringLiteral("Cg_AskPriceListQuery"), QStringLiteral("采购询价单列表查询条件"), 30,
        {QStringLiteral("a.AskPriceDate"), QStringLiteral("a.AskPriceNum"), QStringLiteral("a.SupplierCode"),
         QStringLiteral("a.MNumber"), QStringLiteral("a.DeptCode")});
    d.fieldGroup = QStringLiteral("Cg_AskCostQuery");
    // One range object supplies both date fields and the check in d.ranges, so the fields shown
    // and the fields compared stay the same pair.
    const QueryRange dates = queryBusinessDateRange(DateFrom, DateTo, QStringLiteral("询价日期:"),
                                               QStringLiteral("a.AskPriceDate"),
                                               QStringLiteral("查询询价日期范围应由小到大!"));
    // Supplier and department come from codeFields because they show a name but compare a code;
    // number and material are text fields.
    d.fields = queryFields(dates, queryTextField(Number, QStringLiteral("询价单号:"), QStringLiteral("a.AskPriceNum")),
                           codeFields().field(Supplier), purchaseTextField(Material, PurchaseField::Material),
                           codeFields().field(Department));
    d.ranges = {dates.check()};
    return d;
}

Cg_AskPriceListQuery::Cg_AskPriceListQuery(QWidget *parent) : QueryDialog(askPriceQueryDesign(), parent) {}

void Cg_AskPriceListQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Adds the terms of the supplier and department fields from the same table that laid them out.
    codeFields().addTerms(*this, builder);
}

void registerAskPriceWindows(WindowRegistry &registry)
{
    // Each kind gets a function that makes a new window when it is called. The list alone is given
    // a placement, in the workspace.
    registry.registerKind(Cg_AskPriceInputKind, [] { return new Cg_AskPriceInput; });
    registry.registerKind(Cg_AskPriceListKind, [] { return new Cg_AskPriceList; }, Placement::Workspace);
    registry.registerKind(Cg_AskPriceListQueryKind, [] { return new Cg_AskPriceListQuery; });
}

} // namespace ly
