/*
 * Drives the delivery window: it copies header fields and grid rows into a DeliveryDraft, hands
 * that draft to the store, the line rules or the prints, and puts their results back on screen.
 * Actions on the database build a short-lived DeliveryStore or DeliveryLineRules from the
 * session's connection and ctx_, which is taken anew when the operator's rules are applied. The
 * open mode in Lab_Djclzt and the flag receiptEntry_ together decide whether a receipt is being
 * entered. That answer steers the save mode, the editable check, the cell checks and the header's
 * controls, so flag and column state have to change together.
 */
#include "sales/deliveries/DeliveryWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/XlsxOpen.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/deliveries/DeliveryPrints.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/orders/SalesOrderLayout.h"
#include "widgets/Twips.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// The grid column that keeps the line's reference cost (column 1, hidden).
const QString kCostColumn = QStringLiteral("000");

// The simple document's toolbar with the packing list and invoice prints
// after 预览 and the receipt 回执 after 删除.
QVector<DocumentButton> deliveryToolbar()
{
    // The extra buttons hang on the keys yl and sc, not on positions, so the simple toolbar can be
    // reordered freely. If one of these keys were missing there, its extras would be left out
    // without any message.
    QVector<DocumentButton> out;
    for (const DocumentButton &b : simpleDocumentToolbar()) {
        out.append(b);
        if (b.key == u"yl")
            out << DocumentButton{QStringLiteral("zx"), QStringLiteral("装箱")}
                << DocumentButton{QStringLiteral("fp"), QStringLiteral("发票")};
        else if (b.key == u"sc")
            out << DocumentButton{QStringLiteral("Disp"), QStringLiteral("回执")};
    }
    return out;
}

DocumentDescription deliveryDescription()
{
    // Starts from the description shared by the consign bills; whatever is not assigned below
    // keeps the shared value.
    DocumentDescription d = consignBillDescription();
    d.windowName = QStringLiteral("Xs_C_ConsignBill");
    d.billCode = kDeliveryBillCode;
    d.rightEdit = kRightDeliveryEdit;
    d.rightCheck = kRightDeliveryCheck;
    d.numberField = DlvCode;
    d.dateField = DlvDate;
    d.makerField = DlvMaker;
    d.checkerField = DlvChecker;
    d.toolbar = deliveryToolbar();
    // Keep these in step with applyExtraOpenMode, which handles exactly these two modes and
    // answers false for others.
    d.extraOpenModes = {OpenMode::Process, OpenMode::Opening};
    d.enterTabLimit = 18;
    return d;
}

// Header fields that keep a code (or record id) as their hidden value.
bool keepsValue(int index)
{
    // A field that carries a hidden value but is missing from this list would be shown by
    // showHeader without its tag, and a later read of that tag would not find the new value.
    switch (index) {
    case DlvCode:
    case DlvOrder:
    case DlvSellType:
    case DlvCustomer:
    case DlvDept:
    case DlvPerson:
    case DlvTransferWay:
    case DlvCarrier:
    case DlvPay:
    case DlvCurrency:
    case DlvRate:
    case DlvWarehouse:
    case DlvCollection:
        return true;
    default:
        return false;
    }
}

} // namespace

Xs_C_ConsignBill::Xs_C_ConsignBill(QWidget *parent) : ConsignBillWindow(deliveryDescription(), parent)
{
    // Hidden only until applyOperatorRules runs, which makes the toolbar's actions visible again.
    if (QAction *disp = button(QStringLiteral("Disp")))
        disp->setVisible(false);
    // A receipt is entered on the delivery's lines only.
    entry->doubleClickOpens = [this](int row) { return !receiptMode() || entry->isMarked(row); };
    entry->confirmKeptIn(QStringLiteral("001"), deliveryMaterialRule);
}

// The two sources last differently: open mode "4" holds for as long as the label does, while
// receiptEntry_ is dropped when the edit ends.
bool Xs_C_ConsignBill::receiptMode() const { return receiptEntry_ || Lab_Djclzt->text().trimmed() == u"4"; }

void Xs_C_ConsignBill::setReceiptColumns(bool receipt)
{
    // Flags are saved by position from beginCol(): if that is 3, column 5 is kept at index 2.
    // Calls must come in pairs, since a second call with true would save the receipt's closed
    // flags as if they were the layout's own.
    GridLayout &layout = entry->layout;
    if (receipt)
        editFlags_.clear();
    for (int c = entry->beginCol(); c <= layout.LastCol(); ++c) {
        bool &edit = layout.col(c).Flags.Edit_Flag;
        if (receipt) {
            editFlags_.append(edit);
            const QString code = layout.col(c).Texts.ColIndex.trimmed();
            edit = code == u"005" || code == u"007" || code == u"014";
        } else if (c - entry->beginCol() < editFlags_.size()) {
            // Reached only for columns that have a saved flag; with nothing saved, a restore
            // leaves the layout as it is.
            edit = editFlags_.at(c - entry->beginCol());
        }
    }
}

// --------------------------------------------------------------- the delivery on screen

DeliveryLine Xs_C_ConsignBill::lineOfRow(int row) const
{
    DeliveryLine line;
    readLineCells(row, line, deliveryColumnCodes());
    line.consultcost = entry->cell(row, kCostColumn);
    // The order line's id travels as row data, outside the line's cells. Row data that holds no
    // number reads as 0.
    line.orderSubId = WglrGrid->RowData(row).toLongLong();
    return line;
}

void Xs_C_ConsignBill::showLine(int row, const DeliveryLine &line)
{
    // Counterpart of lineOfRow: cost and order line id must be written here too, or the next read
    // of the row would pick up what it held before.
    showLineCells(row, line, deliveryColumnCodes());
    entry->setCell(row, kCostColumn, line.consultcost);
    WglrGrid->setRowData(row, line.orderSubId);
}

DeliveryDraft Xs_C_ConsignBill::draft() const
{
    // A snapshot of the screen, built anew at each call. Changing it does not touch the window
    // until it is shown again.
    DeliveryDraft d;
    readShown(*this, d, DeliveryFieldCount);
    return d;
}

void Xs_C_ConsignBill::showHeader(const DeliveryHeader &h, const QVector<int> &fields)
{
    // Only the listed fields are written. FillFromSource relies on this to leave the number, date,
    // carrier and warehouse as they stand.
    for (int i : fields) {
        if (keepsValue(i))
            setHeaderValue(i, h.fieldText(i), h.fieldTag(i));
        else
            setHeaderText(i, h.fieldText(i));
    }
}


void Xs_C_ConsignBill::setTitles(const QString &title)
{
    setWindowTitle(title);
    Lab_Title->setText(title);
    // The label is resized before it is moved because centring uses its new width: in a window 800
    // wide, a label of 200 starts at 300.
    Lab_Title->adjustSize();
    Lab_Title->move((width() - Lab_Title->width()) / 2, twipsToPixels(800));
}

// --------------------------------------------------------------- loading and open modes

void Xs_C_ConsignBill::applyOperatorRules()
{
    // Later steps take the business date, the operator and the amount decimals from this copy, not
    // from the session.
    ctx_ = DeliveryContext::fromSession();
    // Each opening starts from the full toolbar: a receipt entry hides some of it.
    for (QAction *a : Tlb_Action->actions())
        a->setVisible(true);
    receiptEntry_ = false;
}

bool Xs_C_ConsignBill::applyExtraOpenMode(OpenMode mode)
{
    if (mode == OpenMode::Process) {
        setTitles(QStringLiteral("发货单回执"));
        // Every column shows; only the quantities and the shortfall cause are open.
        for (int c = entry->beginCol(); c <= entry->layout.LastCol(); ++c)
            WglrGrid->setColHidden(c, false);
        setReceiptColumns(true);
        // Disp is not among the hidden keys, since it is the button that starts the receipt in
        // this mode too.
        for (const char *key : {"xz", "xg", "sc", "zh", "sh", "fgh1", "shsh", "shqs", "fgh3"})
            if (QAction *a = button(QString::fromLatin1(key)))
                a->setVisible(false);
        openFromList();
        return true;
    }
    if (mode == OpenMode::Opening) {
        setTitles(QStringLiteral("发货单期初录入"));
        openForNewEntry();
        return true;
    }
    return false;
}

void Xs_C_ConsignBill::afterOpenMode()
{
    // A delivery opened for viewing is not audited or unaudited from here.
    if (Lab_Djclzt->text().trimmed() == u"3")
        for (const char *key : {"shsh", "shqs", "Disp"})
            if (QAction *a = button(QString::fromLatin1(key)))
                a->setEnabled(false);
}

QVector<qint64> Xs_C_ConsignBill::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // The label, not the mode argument, tells an opening entry from an ordinary one. For mode "5"
    // the condition becomes "ConsignDate = ? AND BillType = 0 AND PreFlag = 1".
    const bool opening = Lab_Djclzt->text().trimmed() == u"5";
    return newEntryNavigationIds(QStringLiteral("ConsignDate = ? AND BillType = 0%1")
                                     .arg(opening ? QStringLiteral(" AND PreFlag = 1") : QString()),
                                 {ctx_.businessDate});
}

DocumentWindow::DocumentShowing Xs_C_ConsignBill::readDocument(qint64 id)
{
    // The database is read here, but the window is touched only when the returned closure runs.
    // The closure owns the draft by move and holds a plain pointer to the window, so it must not
    // outlive it. An empty showing means the delivery no longer exists.
    std::optional<DeliveryDraft> d = DeliveryStore(conn(), ctx_).load(id);
    if (!d)
        return {};
    return [this, d = std::move(*d)] { showLoaded(*this, d, DeliveryFieldCount); };
}

void Xs_C_ConsignBill::blankDocument()
{
    Option1->setChecked(true);
}

void Xs_C_ConsignBill::enableDocumentControls(bool editing)
{
    // Closed first, then opened again below only for an ordinary edit (status "3"); a new entry
    // opens it in newDocumentDefaults.
    XsFlag->setEnabled(false);
    if (!editing) {
        // A receipt entered from another open mode ends with the edit.
        if (receiptEntry_) {
            // In open mode "4" this flag is false, so the receipt's columns stay set from one edit
            // to the next.
            receiptEntry_ = false;
            setReceiptColumns(false);
        }
        return;
    }
    if (receiptMode()) {
        // The receipt changes lines only.
        SetHeaderEnabled(false);
        return;
    }
    if (operStatus().trimmed() == u"3") {
        XsFlag->setEnabled(true);
        for (int i : {int(DlvCode), int(DlvOrder)})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
        // Sell type and customer came from the order, so they stay fixed while an order is named.
        // FillFromSource applies the same lock, and headerFieldChecked lifts it once the order
        // field is empty.
        if (!headerText(DlvOrder).trimmed().isEmpty())
            for (int i : {int(DlvSellType), int(DlvCustomer)})
                if (EntryField *f = LrText(i))
                    f->setEnabled(false);
    }
}

// --------------------------------------------------------------- new delivery

void Xs_C_ConsignBill::newDocumentDefaults()
{
    Connection &c = conn();
    Option1->setChecked(true);
    XsFlag->setEnabled(true);
    setHeaderValue(DlvPerson, ctx_.operatorName, ctx_.operatorCode);
    // The first row in code order becomes the default: with 01 and 02 present, the entry starts on
    // 01. Here and in the queries below, no row means the field is not touched, rather than filled
    // with an empty code.
    RecordSet sell = c.query(QStringLiteral("SELECT SellTypeCode, SellTypeName FROM Xs_SellType ORDER BY SellTypeCode"));
    if (sell.recordCount() > 0)
        setHeaderValue(DlvSellType, sell.trimmed(u"SellTypeName"), sell.trimmed(u"SellTypeCode"));
    RecordSet dept = c.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE XsFlag = 1 "
                                            "ORDER BY DeptCode"));
    if (dept.recordCount() > 0)
        setHeaderValue(DlvDept, dept.trimmed(u"DeptName"), dept.trimmed(u"DeptCode"));
    RecordSet wh = c.query(QStringLiteral("SELECT WhCode, WhName FROM gy_warehouse WHERE WhCode = ?"),
                           {QStringLiteral("001")});
    if (wh.recordCount() > 0)
        setHeaderValue(DlvWarehouse, wh.trimmed(u"WhName"), wh.trimmed(u"WhCode"));
    RecordSet cur = c.query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                           "FROM Gy_ForeignCurrency WHERE i_id = 2"));
    if (cur.recordCount() > 0) {
        setHeaderValue(DlvCurrency, cur.text(u"ForeignCurrName"), cur.text(u"ForeignCurrCode"));
        // The rate's hidden value is no code but the currency's ConvertFlag as "1" or "0";
        // keepsValue lists DlvRate so that showHeader carries it along.
        setHeaderValue(DlvRate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// --------------------------------------------------------------- header fields

bool Xs_C_ConsignBill::headerLookupText(int index, QString &initialText)
{
    // Both contacts belong to a customer, so the lookup starts from the customer's code, kept in
    // the tag, and not from the name on screen. Returning false stops the lookup once the operator
    // has been told.
    if (index == DlvFetchPerson || index == DlvConsignee) {
        if (headerText(DlvCustomer).trimmed().isEmpty()) {
            ShowMsgTitled(QStringLiteral("系统提示"), QStringLiteral("请先选择客户！"), MsgOk, IconStop);
            return false;
        }
        initialText = headerTag(DlvCustomer).trimmed();
    }
    return true;
}

void Xs_C_ConsignBill::headerFieldAction(int index)
{
    if (index == DlvOrder)
        FillFromSource();
}

void Xs_C_ConsignBill::FillFromSource()
{
    DeliveryDraft d = draft();
    const BillOutcome outcome = DeliveryStore(conn(), ctx_).fillFromOrder(headerText(DlvOrder), d);
    if (!outcome) {
        ShowMsg(outcome.message, MsgOk, IconInformation);
        // A refusal leaves the draft unchanged, but the window does not return to it: the entry is
        // handed to NewBill instead.
        NewBill();
        return;
    }
    // Written as loading writes: what the order holds counts as checked, a
    // field handed back the row it kept keeps its marks.
    showHeader(d.header, {DlvOrder, DlvSellType, DlvCustomer, DlvDept, DlvPerson, DlvTransferWay, DlvPay, DlvAddress,
                          DlvCurrency, DlvRate, DlvRemark, DlvFetchPerson, DlvBillTo, DlvShipTo, DlvCustomerOrder,
                          DlvCollection});
    showFilledLines(*this, d.lines);
    for (int i : {int(DlvSellType), int(DlvCustomer)})
        if (EntryField *f = LrText(i))
            f->setEnabled(false);
    // Comes last because the totals have to cover the rows just filled in.
    entry->UpdateAllTotals();
}

void Xs_C_ConsignBill::headerFieldChecked(int index)
{
    // Tested after the check of whichever field it was, not just the order's, so the lock on sell
    // type and customer does not outlast an emptied order number.
    if (headerText(DlvOrder).trimmed().isEmpty())
        for (int i : {int(DlvSellType), int(DlvCustomer)})
            if (EntryField *f = LrText(i))
                f->setEnabled(true);
    if (index == DlvCurrency)
        rateFromCurrency(DlvCurrency, DlvRate);
    else if (index == DlvCustomer)
        customerDefaults(DlvCustomer, DlvDept, DlvPerson, DlvAddress);
}

// --------------------------------------------------------------- lines

CellCheck Xs_C_ConsignBill::checkGridCell(int row, int col)
{
    // The cell is judged against a draft with all lines and the header, not on its text alone.
    // receiptMode() is asked when the check runs, so a receipt begun by button is seen as well.
    return checkLineCell(*this, row, col, DeliveryFieldCount, [this](DeliveryDraft &d, int index, const QString &code) {
        return DeliveryLineRules(conn(), ctx_).checkCell(d.lines, index, code, d.header, receiptMode());
    });
}

// --------------------------------------------------------------- save, delete, states

bool Xs_C_ConsignBill::saveDocument()
{
    const bool isNew = operStatus().trimmed() == u"2";
    const QString mode = Lab_Djclzt->text().trimmed();
    // Status decides first, the open mode only afterwards. A delivery already stored and edited in
    // a window of mode "5" is therefore saved as Edit, not as Opening.
    const DeliverySaveMode saveMode = isNew ? (mode == u"5" ? DeliverySaveMode::Opening : DeliverySaveMode::New)
                                            : (receiptMode() ? DeliverySaveMode::Receipt : DeliverySaveMode::Edit);
    DeliveryDraft d = draft();
    DeliveryStore store(conn(), ctx_);
    const SalesOrderSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // The field checks may fill the delivery from an order.
    const BillOutcome outcome = store.save(d, saveMode, rules, fieldChecksRedrafting<DeliveryDraft>(this));
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // A new delivery gets its number during the save, so the field is refreshed before the
    // operator is told.
    setHeaderValue(DlvCode, d.header.fieldText(DlvCode), d.header.fieldTag(DlvCode));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Xs_C_ConsignBill::deleteDocument(qint64 id)
{
    return deleteOutcome(DeliveryStore(conn(), ctx_).remove(id), kDeliveryVanished);
}

bool Xs_C_ConsignBill::documentEditable(qint64 id)
{
    return tellOutcome(DeliveryStore(conn(), ctx_).editable(id, receiptMode()));
}

bool Xs_C_ConsignBill::runStateAction(StateAction action)
{
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    DeliveryStore store(conn(), ctx_);
    return tellOutcome(action == StateAction::Audit ? store.audit(billId()) : store.unaudit(billId()));
}

void Xs_C_ConsignBill::extraToolbarAction(const QString &key)
{
    if (key == u"Disp") {
        // A receipt starts from the delivery as it is stored now: audited,
        // issued or invoiced meanwhile by others.
        if (billId() != 0)
            LoadBill();
        // In open mode "4" the columns are already the receipt's. Going on to
        // setReceiptColumns(true) would overwrite the saved edit flags with the closed ones.
        if (receiptMode()) {
            EditBill();
            return;
        }
        // The receipt of the delivery shown, from any open mode: its lines'
        // quantities and shortfall cause only, until it is saved or abandoned.
        receiptEntry_ = true;
        // Flag and columns are set before EditBill, so that documentEditable and
        // enableDocumentControls, which both ask receiptMode(), see a receipt.
        setReceiptColumns(true);
        EditBill();
        // Any status but "3" means the edit did not begin, for instance after a refusal. Both
        // settings are then undone; otherwise the next ordinary edit would be saved as a receipt.
        if (operStatus().trimmed() != u"3") {
            receiptEntry_ = false;
            setReceiptColumns(false);
        }
    } else if (key == u"zx" || key == u"fp") {
        // The open cell is finished first because the print reads the grid through draft(); if it
        // cannot be finished, nothing is printed.
        if (FinishCellEdit())
            print(key);
    }
}

void Xs_C_ConsignBill::printDocument(const QString &key)
{
    print(key);
}

void Xs_C_ConsignBill::print(const QString &key)
{
    // The print shows what is on screen, not a fresh load of the stored delivery.
    const DeliveryDraft d = draft();
    const DeliveryPrints prints(printTemplateFolder, printOutputFolder);
    const QString customer = headerTag(DlvCustomer).trimmed();
    // A contact is looked up by customer code plus the name shown. It may come back empty and is
    // passed on as such.
    const std::optional<PrintContact> collector =
        findPrintContact(conn(), customer, headerText(DlvFetchPerson).trimmed());
    PrintResult result;
    if (key == u"zx" || key == u"fp") {
        const std::optional<PrintContact> consignee =
            findPrintContact(conn(), customer, headerText(DlvConsignee).trimmed());
        result = key == u"zx" ? prints.packingList(d, consignee, collector)
                              : prints.invoice(d, consignee, collector, ctx_.amountDecimals);
    } else {
        result = prints.deliveryNote(d, collector);
    }
    if (!result.ok) {
        ShowMsg(result.message, MsgOk, IconStop);
        return;
    }
    openWorkbookOrShowPath(result.file);
}

// --------------------------------------------------------------- registration

void registerDeliveryWindows(WindowRegistry &registry)
{
    // The factory returns a window without a parent, so whoever calls it has to take ownership.
    registry.registerKind(Xs_C_ConsignBillKind, [] { return new Xs_C_ConsignBill; });
}

} // namespace ly
