/*
 * Runs the sales order window on top of DocumentWindow, whose virtual calls load, edit, import,
 * check, save and print one order. The order on screen is the working copy: orderHeader and
 * lineOfRow gather it into a SalesOrderDraft, and import, save and print start from that draft.
 * Loading and importing go the other way, from a draft back to the header fields, the flag boxes
 * and the grid. Database rules sit in the store, import, line rule and action classes, which are
 * built for one call with the session's connection and ctx_. applyOperatorRules fills ctx_, so it
 * has to run before the checks and saves that read it.
 */
#include "sales/orders/SalesOrderWindow.h"

#include "sales/platform/SupplierMasking.h"
#include "sales/SalesDocumentWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "db/Connection.h"
#include "print/XlsxOpen.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderImport.h"
#include "sales/orders/SalesOrderLayout.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/orders/SalesOrderPrints.h"
#include "sales/orders/SalesOrderStore.h"

#include <QCheckBox>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// Header fields that keep a code (or record id) as their hidden value.
bool keepsValue(int index)
{
    // These fields show a name or number while the tag holds the code that is stored. importSource
    // relies on this list to write text and hidden value together; a coded field left out would
    // get its text alone.
    switch (index) {
    case FieldQuotation:
    case FieldContract:
    case FieldCustomer:
    case FieldSellType:
    case FieldDepartment:
    case FieldSalesperson:
    case FieldCurrency:
    case FieldExchangeRate:
    case FieldPayment:
    case FieldTransferWay:
    case FieldCollection:
        return true;
    default:
        return false;
    }
}

// Starts from the description shared by the sales documents and changes what differs for orders: a
// close date column is named, and the general print question is emptied.
DocumentDescription orderDescription()
{
    DocumentDescription d = salesDocumentDescription(
        {QStringLiteral("Xs_O_OrderBill"), kSalesOrderBillCode, kRightOrderEdit, kRightOrderCheck, kRightOrderClose,
         QStringLiteral("XS_OrderBillMain"), QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillMainId"),
         QStringLiteral("OrderDate"), QStringLiteral("Xs_V_OrderBill")},
        {FieldOrderCode, FieldOrderDate, FieldMaker, FieldChecker, FieldCloser});
    d.closeDateColumn = QStringLiteral("CloseDate");
    d.printQuestion.clear(); // the contract print asks for its letterhead instead
    return d;
}

} // namespace

Xs_O_OrderBill::Xs_O_OrderBill(QWidget *parent) : DocumentWindow(orderDescription(), parent)
{
    Check1 = makeOrderFlagBoxes(this, 8500, 3980);
    entry->confirmKeptIn(QStringLiteral("001"), saleMaterialRule);
    entry->confirmKeptIn(QStringLiteral("020"), orderSupplierRule);
}

// Builds the flag boxes in a row, 1100 twips apart: from a left edge of 8500 they stand at 8500,
// 9600, 10700 and 11800. The boxes are children of the window, which deletes them, so the returned
// pointers do not own anything. The position in the array is the flag's meaning: orderHeader,
// readDocument and importSource read 0 to 3 as Changqi, Haiwai, Jiliao and Cdown, and reordering
// the captions means changing all of them.
std::array<QCheckBox *, 4> makeOrderFlagBoxes(QWidget *window, int leftTwips, int topTwips)
{
    const char *captions[] = {"长期", "海外", "急料", "Cdown"};
    std::array<QCheckBox *, 4> boxes{};
    for (int i = 0; i < 4; ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(captions[i]), window);
        box->setObjectName(QStringLiteral("Check1_%1").arg(i));
        box->move(twipsToPixels(leftTwips + i * 1100), twipsToPixels(topTwips));
        boxes[std::size_t(i)] = box;
    }
    return boxes;
}

void Xs_O_OrderBill::setWindowParams(const DocumentOpen &params)
{
    // An ordinary opening clears the flag, so a window that was opened for the buyer's reply
    // before does not go into edit by itself in afterOpenMode.
    CgHdbz = false;
    DocumentWindow::setWindowParams(params);
}

void Xs_O_OrderBill::setWindowParams(const SalesOrderOpen &params)
{
    DocumentWindow::setWindowParams(params.open);
    CgHdbz = params.CgHdbz;
}

// --------------------------------------------------------------- the order on screen

SalesOrderLine Xs_O_OrderBill::lineOfRow(int row) const
{
    SalesOrderLine line;
    // Uses the same column codes as showLine, so a row can be read, changed by a rule and written
    // back to the same cells.
    readLineCells(row, line, salesOrderColumnCodes());
    return line;
}

void Xs_O_OrderBill::showLine(int row, const SalesOrderLine &line)
{
    showLineCells(row, line, salesOrderColumnCodes());
}

SalesOrderHeader Xs_O_OrderBill::orderHeader() const
{
    SalesOrderHeader h;
    readHeaderFields(h, SalesOrderFieldCount);
    // The boxes are not header fields, so readHeaderFields does not cover them and they are added
    // by hand.
    h.Changqi = Check1[0]->isChecked();
    h.Haiwai = Check1[1]->isChecked();
    h.Jiliao = Check1[2]->isChecked();
    h.Cdown = Check1[3]->isChecked();
    return h;
}

SalesOrderDraft Xs_O_OrderBill::draft() const
{
    // Reflects the screen, including edits that are not saved yet.
    return shownDraft<SalesOrderDraft>(*this, orderHeader(), [this](int row) { return lineOfRow(row); });
}


// --------------------------------------------------------------- loading

void Xs_O_OrderBill::applyOperatorRules()
{
    ctx_ = SalesOrderContext::fromSession(conn(), Int_OperatorDept);
    GridLayout &layout = entry->layout;
    // The upper bound is cut to the last column of the layout, because a layout may hold fewer
    // columns than the constants assume; with a LastCol of 20, a range of 18 to 25 locks 18 to 20.
    const auto noEdit = [&layout](int first, int last) {
        for (int c = first; c <= std::min(last, layout.LastCol()); ++c)
            layout.col(c).Flags.Edit_Flag = false;
    };
    // The two kinds of operator get opposite halves of the grid. A buyer loses the header fields
    // from order date to customer order and the columns before the reply block; anyone else loses
    // the reply block. The early return also keeps the column hiding below from applying to a
    // buyer.
    if (ctx_.isBuyer()) {
        for (int i = FieldOrderDate; i <= FieldCustomerOrder; ++i)
            setFieldEnabledFlag(i, false);
        noEdit(1, kOrderReplyFirstCol - 1);
        return;
    }
    noEdit(kOrderReplyFirstCol, kOrderReplyLastCol);
    // The buyer's answer as the platform shows it to the same operator.
    if (supplierVisibilityOf(ctx_.standing, false) != SupplierVisibility::Shown)
        for (int c : {kOrderSupplierCol, kOrderPurchasePriceCol, kOrderPurchaseAmountCol})
            if (c <= layout.LastCol())
                WglrGrid->setColHidden(c, true);
}

void Xs_O_OrderBill::afterOpenMode()
{
    // An order opened for the buyer's reply goes into its edit while its
    // first line has no purchase price; the open mode has just loaded it.
    if (!CgHdbz || billId() == 0 || entry->lineCount() == 0)
        return;
    if (leadingDecimal(entry->cell(entry->rowOfLine(1), u"018")).isZero())
        EditBill();
}

DocumentWindow::DocumentShowing Xs_O_OrderBill::readDocument(qint64 id)
{
    // Works in two steps: the order is read here, and the returned function puts it on screen when
    // the caller runs it. Nothing on screen changes during the read, and an order that is not
    // found gives an empty result.
    SalesOrderStore store(conn(), ctx_);
    std::optional<LoadedSalesOrder> read = store.load(id);
    if (!read)
        return {};
    // The loaded order is moved into the function, because the local variable is gone by the time
    // it runs.
    return [this, loaded = std::move(read)] {
        const SalesOrderHeader &h = loaded->draft.header;
        for (int i = 0; i < SalesOrderFieldCount; ++i) {
            // The margins are left out of the loop because their text depends on marginComputed,
            // which is handled below.
            if (i == FieldMarginUsd || i == FieldMarginRmb)
                continue;
            setHeaderValue(i, h.fieldText(i), h.fieldValue(i));
        }
        // The margins of another order never stay on screen.
        setHeaderValue(FieldMarginUsd, loaded->marginComputed ? h.MarginUsd : QString());
        setHeaderValue(FieldMarginRmb, loaded->marginComputed ? h.MarginRmb : QString());
        Check1[0]->setChecked(h.Changqi);
        Check1[1]->setChecked(h.Haiwai);
        Check1[2]->setChecked(h.Jiliao);
        Check1[3]->setChecked(h.Cdown);
        // Lines are appended to whatever the grid holds, so the grid has to be empty at this
        // point.
        for (const SalesOrderLine &line : loaded->draft.lines)
            showLine(entry->appendLine(), line);
        // Why the margins a manager expects stay empty.
        if (!loaded->marginNote.isEmpty())
            ShowMsg(loaded->marginNote, MsgOk, IconInformation);
        setLoadedRowVersion(loaded->draft.rowVersion);
    };
}

void Xs_O_OrderBill::blankDocument()
{
    // Resetting header fields does not reach the boxes, so a flag of the previous order would
    // otherwise show on a blank one.
    for (QCheckBox *box : Check1)
        box->setChecked(false);
}

void Xs_O_OrderBill::enableDocumentControls(bool editing)
{
    // The flags belong to the order's header, which a buyer does not edit.
    for (QCheckBox *box : Check1)
        box->setEnabled(editing && !ctx_.isBuyer());
}

// --------------------------------------------------------------- new order

void Xs_O_OrderBill::newDocumentDefaults()
{
    // Each default is written only when its query returns a row; otherwise the field keeps what it
    // had. Sales type and department take the lowest code, the department among those with XsFlag
    // = 1.
    const LoginContext &login = Session::current().ctx;
    Connection &c = conn();
    // The operator is the salesperson when he is one of the staff: the order
    // refers to the staff file, and a code that names nobody would not save.
    if (c.query(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"), {login.Str_OperatorCode.trimmed()})
            .recordCount() > 0)
        setHeaderValue(FieldSalesperson, login.Str_OperatorName, login.Str_OperatorCode);
    RecordSet sell = c.query(QStringLiteral("SELECT SellTypeCode, SellTypeName FROM Xs_SellType ORDER BY SellTypeCode"));
    if (sell.recordCount() > 0)
        setHeaderValue(FieldSellType, sell.trimmed(u"SellTypeName"), sell.trimmed(u"SellTypeCode"));
    RecordSet dept = c.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE XsFlag = 1 "
                                            "ORDER BY DeptCode"));
    if (dept.recordCount() > 0)
        setHeaderValue(FieldDepartment, dept.trimmed(u"DeptName"), dept.trimmed(u"DeptCode"));
    RecordSet cur = c.query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                           "FROM Gy_ForeignCurrency WHERE i_id = 2"));
    if (cur.recordCount() > 0) {
        setHeaderValue(FieldCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        // The rate field carries two things: the rate as its text and the convert flag, "1" or
        // "0", as its hidden value. headerFieldChecked writes the same pair.
        setHeaderValue(FieldExchangeRate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (EntryField *rate = LrText(FieldExchangeRate))
        rate->setEnabled(false);
}

// --------------------------------------------------------------- header fields

bool Xs_O_OrderBill::headerLookupText(int index, QString &initialText)
{
    if (index == FieldQuotation) {
        initialText = Session::current().ctx.Str_OperatorCode;
        return true;
    }
    if (index == FieldContact || index == FieldContact2) {
        // The test looks at the customer's shown text, while the lookup is started with the hidden
        // code. Returning false reports that there is nothing to look up yet.
        if (headerText(FieldCustomer).trimmed().isEmpty()) {
            ShowMsgTitled(QStringLiteral("系统提示"), QStringLiteral("请先选择客户！"), MsgOk, IconStop);
            return false;
        }
        initialText = headerTag(FieldCustomer).trimmed();
    }
    return true;
}

void Xs_O_OrderBill::headerFieldAction(int index)
{
    if (index == FieldQuotation || index == FieldContract)
        importSource(index);
}

void Xs_O_OrderBill::importSource(int index)
{
    // The import works on the order as it stands on screen, so what it does not touch is written
    // back unchanged below.
    SalesOrderDraft d = draft();
    SalesOrderImport import(conn(), ctx_.answerRange());
    const QString number = headerText(index);
    const BillOutcome outcome =
        index == FieldQuotation ? import.importQuotation(number, d) : import.importContract(number, d);
    // A refused import does not return to the earlier entry: after the message NewBill starts a
    // new order, and nothing of the draft is shown.
    if (!outcome) {
        ShowMsg(outcome.message, MsgOk, IconInformation);
        NewBill();
        return;
    }
    // Written as loading writes: what the source holds counts as checked, a
    // field handed back the row it kept keeps its marks.
    for (int i = FieldQuotation; i <= FieldCloser; ++i) {
        // The exchange rate is in keepsValue but is written as text only here, unlike the other
        // coded fields.
        if (keepsValue(i) && i != FieldExchangeRate)
            setHeaderValue(i, d.header.fieldText(i), d.header.fieldValue(i));
        else
            setHeaderText(i, d.header.fieldText(i));
    }
    if (index == FieldQuotation)
        askHeaderFieldsAgain(SalesOrderImport::kQuotationFieldsAskedAgain);
    Check1[0]->setChecked(d.header.Changqi);
    Check1[1]->setChecked(d.header.Haiwai);
    Check1[2]->setChecked(d.header.Jiliao);
    Check1[3]->setChecked(d.header.Cdown);
    // The source's lines replace the grid's: nothing of an earlier source stays.
    entry->clearRows();
    for (const SalesOrderLine &line : d.lines)
        showLine(entry->appendLine(), line);
    // Padding and totals come after the last line is in place, as both depend on the rows now in
    // the grid.
    entry->PadGridRows();
    // Once lines come from a source, the customer is locked so that it cannot be changed away from
    // the one the import left.
    if (EntryField *customer = LrText(FieldCustomer))
        customer->setEnabled(false);
    entry->UpdateAllTotals();
}

void Xs_O_OrderBill::headerFieldChecked(int index)
{
    if (index == FieldCurrency && !headerText(FieldCurrency).trimmed().isEmpty()) {
        RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                                   "WHERE ForeignCurrCode = ?"),
                                    {headerTag(FieldCurrency).trimmed()});
        // A currency code without a row in the table leaves the rate as it was.
        if (rs.recordCount() > 0) {
            if (EntryField *rate = LrText(FieldExchangeRate)) {
                rate->setValue(rs.dec(u"AccRate").toString(),
                               rs.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
                // Written as typing writes it: checked again when left or saved.
                rate->markUnchecked();
            }
        }
    }
    // Called for whichever field was checked, not just the customer, because it also clears the
    // rate of a blank currency.
    FillCustomerDefaults(index);
}

void Xs_O_OrderBill::FillCustomerDefaults(int index)
{
    // Stands before the test on the index on purpose of order: checking the salesperson while the
    // currency is blank still empties both the rate and its convert flag.
    if (headerText(FieldCurrency).trimmed().isEmpty())
        setHeaderValue(FieldExchangeRate, QString(), QString());
    if (index != FieldCustomer || !entry->Bl_CellChecked)
        return;
    RecordSet rs = readCustomerDefaults(conn(), headerTag(FieldCustomer).trimmed());
    if (rs.recordCount() == 0)
        return;
    // A customer without a salesperson, or with a code whose name is blank, leaves the present
    // salesperson in place.
    if (!rs.isNull(u"PersonCode") && !rs.trimmed(u"PersonName").isEmpty())
        setHeaderValue(FieldSalesperson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    if (!rs.isNull(u"DeptCode") && !rs.isNull(u"DeptName"))
        setHeaderValue(FieldDepartment, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    if (!rs.isNull(u"DesAddress"))
        setHeaderValue(FieldConsignAddress, rs.trimmed(u"DesAddress"));
}

// --------------------------------------------------------------- lines

CellCheck Xs_O_OrderBill::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex;
    SalesOrderLine line = lineOfRow(row);
    SalesOrderLineRules rules(conn(), ctx_);
    // The rule gets a line number counted from 1 without the heading rows: with 2 fixed rows, grid
    // row 2 is 2 - 2 + 1 = 1. It may change other fields of the line as well, which is why the
    // whole row is shown again after a pass; a refusal leaves the row's cells unwritten.
    const BillOutcome outcome = rules.checkCell(line, code, orderHeader(), row - WglrGrid->FixedRows() + 1);
    if (!outcome)
        return CellCheck::refused(outcome.message);
    showLine(row, line);
    return CellCheck::passed();
}

// --------------------------------------------------------------- save, delete, states

bool Xs_O_OrderBill::saveDocument()
{
    // Status "2" means a new order; any other status saves as an edit.
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    SalesOrderDraft d = draft();
    SalesOrderStore store(conn(), ctx_);
    const SalesOrderSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // The field checks may fill the order from a quotation or contract.
    const BillOutcome outcome = store.save(d, mode, rules, fieldChecksRedrafting<SalesOrderDraft>(this));
    // On failure the code and rate below are not touched. On success they are taken from the
    // draft, since the save may have changed it.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    setHeaderValue(FieldOrderCode, d.header.OrderCode);
    // The rate's text stays as shown and only its hidden convert flag is replaced by the one in
    // the saved draft.
    setHeaderValue(FieldExchangeRate, headerText(FieldExchangeRate), d.header.ConVertFlag);
    tellSaved(outcome);
    return true;
}

// The early check before 修改 and 删除 asks the operator's range with the
// audit mark, in the one read the template's check makes.
bool Xs_O_OrderBill::documentEditable(qint64 id)
{
    return tellOutcome(SalesOrderStore(conn(), ctx_).editable(id));
}

DocumentWindow::DeleteResult Xs_O_OrderBill::deleteDocument(qint64 id)
{
    return deleteOutcome(SalesOrderStore(conn(), ctx_).remove(id), kOrderVanishedMessage);
}

bool Xs_O_OrderBill::runStateAction(StateAction action)
{
    SalesOrderActions actions(conn(), ctx_);
    // Acts on the order by its id, not on the draft, so edits on screen play no part.
    return tellOutcome(runActions(actions, action, billId()));
}

// --------------------------------------------------------------- prints

void Xs_O_OrderBill::printDocument(const QString &key)
{
    if (billId() == 0)
        return; // a blank window has nothing to print
    const SalesOrderDraft order = draft();
    const SalesOrderPrints prints(printTemplateFolder, printOutputFolder);
    const QString customer = headerTag(FieldCustomer).trimmed();
    // The contact is found by the customer's hidden code together with the contact name as shown.
    const std::optional<PrintContact> contact = findPrintContact(conn(), customer, headerText(FieldContact).trimmed());
    PrintResult result;
    // "dy" prints the sales contract, which asks for its letterhead first; any other key prints
    // the proforma invoice, which alone uses the second contact.
    if (key == u"dy") {
        const bool beichen = SalesOrderPrints::askBeichenLetterhead();
        result = prints.salesContract(order, contact, beichen, ctx_.amountDecimals);
    } else {
        const std::optional<PrintContact> second =
            findPrintContact(conn(), customer, headerText(FieldContact2).trimmed());
        result = prints.proformaInvoice(order, contact, second, ctx_.amountDecimals);
    }
    if (!result.ok) {
        ShowMsg(result.message, MsgOk, IconStop);
        return;
    }
    openWorkbookOrShowPath(result.file);
}

// --------------------------------------------------------------- registration

void registerSalesOrderWindows(WindowRegistry &registry)
{
    // The window is created when the registry calls the function, and without a parent, so its
    // lifetime is up to the caller.
    registry.registerKind(Xs_O_OrderBillKind, [] { return new Xs_O_OrderBill; });
}

} // namespace ly
