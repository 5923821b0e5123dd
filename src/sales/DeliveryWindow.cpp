/*
 * Runs the delivery document on screen: new and opening entry, editing, auditing, printing and the
 * customer's receipt. Fields and rows are copied into a DeliveryDraft, which DeliveryLineRules
 * checks, DeliveryStore saves and DeliveryPrints prints; showHeader and showLine copy results
 * back. The mode label and the edit status steer the choices: label "4" or receiptEntry_ means a
 * receipt, label "5" opening entry, status "2" a new delivery and "3" an edit. applyOperatorRules
 * fills ctx_, so it has to run before the methods that hand ctx_ to the store or the rules.
 */
#include "sales/DeliveryWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/XlsxOpen.h"
#include "sales/DeliveryLineRules.h"
#include "sales/DeliveryPrints.h"
#include "sales/DeliveryStore.h"
#include "sales/SalesOrderLayout.h"
#include "widgets/Twips.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// The grid column that keeps the line's reference cost (column 1, hidden).
const QString kCostColumn = QStringLiteral("000");

QVector<DocumentButton> deliveryToolbar()
{
    // The keys are looked up by their text elsewhere in this class to hide, disable or act on a
    // button, so a renamed key must change there too. Those lookups skip a button they do not
    // find, so a missed one would go unnoticed.
    return {
        {QStringLiteral("dy"), QStringLiteral("打印"), QStringLiteral("打印当前单据或Ctrl+P")},
        {QStringLiteral("yl"), QStringLiteral("预览")},
        {QStringLiteral("zx"), QStringLiteral("装箱")},
        {QStringLiteral("fp"), QStringLiteral("发票")},
        {QStringLiteral("fgh0")},
        {QStringLiteral("xz"), QStringLiteral("新增"), QStringLiteral("新增加一张单据或F5")},
        {QStringLiteral("xg"), QStringLiteral("修改"), QStringLiteral("修改当前单据或F3")},
        {QStringLiteral("sc"), QStringLiteral("删除"), QStringLiteral("删除当前单据")},
        {QStringLiteral("Disp"), QStringLiteral("回执")},
        {QStringLiteral("fgh1")},
        {QStringLiteral("zh"), QStringLiteral("增行"), QStringLiteral("插入一行或Insert")},
        {QStringLiteral("sh"), QStringLiteral("删行"), QStringLiteral("删除当前记录行或Delete")},
        {QStringLiteral("fgh2")},
        {QStringLiteral("bc"), QStringLiteral("保存"), QStringLiteral("保存单据或F6")},
        {QStringLiteral("fq"), QStringLiteral("放弃"), QStringLiteral("放弃此次操作")},
        {QStringLiteral("fgh3")},
        {QStringLiteral("shsh"), QStringLiteral("审核")},
        {QStringLiteral("shqs"), QStringLiteral("弃审")},
        {QStringLiteral("fgh4")},
        {QStringLiteral("first"), QStringLiteral("首张")},
        {QStringLiteral("prev"), QStringLiteral("上张")},
        {QStringLiteral("next"), QStringLiteral("下张")},
        {QStringLiteral("last"), QStringLiteral("末张")},
        {QStringLiteral("fgh5")},
        {QStringLiteral("bz"), QStringLiteral("帮助")},
        {QStringLiteral("fh"), QStringLiteral("退出")},
    };
}

DocumentDescription deliveryDescription()
{
    DocumentDescription d;
    d.windowName = QStringLiteral("Xs_C_ConsignBill");
    d.billCode = kDeliveryBillCode;
    d.rightEdit = kRightDeliveryEdit;
    d.rightCheck = kRightDeliveryCheck;
    d.headerTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    d.idColumn = QStringLiteral("ConsignBillMainID");
    d.dateColumn = QStringLiteral("ConsignDate");
    d.view = QStringLiteral("Xs_V_ConsignBill");
    // A delivery has no closed state here: no column, no header field and no toolbar button for
    // it, and runStateAction turns down the other actions.
    d.closerColumn = QString();
    d.numberField = DlvCode;
    d.dateField = DlvDate;
    d.makerField = DlvMaker;
    d.checkerField = DlvChecker;
    d.closerField = -1;
    d.toolbar = deliveryToolbar();
    // applyExtraOpenMode handles exactly these two modes; one added here needs a branch there.
    d.extraOpenModes = {OpenMode::Process, OpenMode::Opening};
    d.enterTabLimit = 18;
    return d;
}

// Header fields that keep a code (or record id) as their hidden value.
bool keepsValue(int index)
{
    // showHeader asks this to decide whether a field's hidden value is written along with its
    // text. A new field that carries a code has to be listed, or filling from an order would show
    // its name without passing on the code.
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

Xs_C_ConsignBill::Xs_C_ConsignBill(QWidget *parent) : DocumentWindow(deliveryDescription(), parent)
{
    XsFlag = new QGroupBox(this);
    XsFlag->setObjectName(QStringLiteral("XsFlag"));
    Option1 = new QRadioButton(QStringLiteral("现销"), XsFlag);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("赊销"), XsFlag);
    Option2->setObjectName(QStringLiteral("Option2"));
    auto *box = new QHBoxLayout(XsFlag);
    box->addWidget(Option1);
    box->addWidget(Option2);
    Option1->setChecked(true);
    XsFlag->move(twipsToPixels(12100), twipsToPixels(700));
    XsFlag->adjustSize();
    // The cash or credit choice starts locked; newDocumentDefaults unlocks it for a new delivery
    // and enableDocumentControls for an ordinary edit.
    XsFlag->setEnabled(false);
    // Hidden until the first opening, when applyOperatorRules shows the whole toolbar.
    if (QAction *disp = button(QStringLiteral("Disp")))
        disp->setVisible(false);
    // A receipt is entered on the delivery's lines only.
    entry->doubleClickOpens = [this](int row) { return !receiptMode() || entry->isMarked(row); };
}

// A receipt comes about in two ways: the window was opened for it, which the label tells, or the
// Disp button started one on a delivery opened otherwise, which receiptEntry_ tells.
bool Xs_C_ConsignBill::receiptMode() const { return receiptEntry_ || Lab_Djclzt->text().trimmed() == u"4"; }

// Narrows the editable columns to those a receipt may change, or puts the earlier flags back.
// Calls with true and false must alternate: a second true would save the narrowed flags over the
// original ones, and the full set of editable columns could not be restored.
void Xs_C_ConsignBill::setReceiptColumns(bool receipt)
{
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
            // Flags were saved in column order from beginCol(), so the offset finds each one
            // again. With nothing saved the size test fails and the columns stay as they are.
            edit = editFlags_.at(c - entry->beginCol());
        }
    }
}

// --------------------------------------------------------------- the delivery on screen

DeliveryLine Xs_C_ConsignBill::lineOfRow(int row) const
{
    DeliveryLine line;
    for (const QString &code : deliveryColumnCodes())
        line.setCell(code, entry->cell(row, code));
    // The reference cost and the order line's id are not among the column codes: the cost sits in
    // its own hidden column and the id in the grid's row data. Both must travel with the row, or a
    // line read back would lose its cost and its tie to the order.
    line.consultcost = entry->cell(row, kCostColumn);
    line.orderSubId = WglrGrid->RowData(row).toLongLong();
    return line;
}

// The reverse of lineOfRow; a value added to one has to be added to the other, or it is lost on
// the way between grid and draft.
void Xs_C_ConsignBill::showLine(int row, const DeliveryLine &line)
{
    for (const QString &code : deliveryColumnCodes())
        entry->setCell(row, code, line.cell(code));
    entry->setCell(row, kCostColumn, line.consultcost);
    WglrGrid->setRowData(row, line.orderSubId);
}

// Takes a snapshot of the screen, unsaved changes included. Later edits do not reach it, so
// callers that run field checks in between have to take a new one.
DeliveryDraft Xs_C_ConsignBill::draft() const
{
    DeliveryDraft d;
    d.id = billId();
    d.rowVersion = loadedRowVersion();
    for (int i = 0; i < DeliveryFieldCount; ++i)
        d.header.setField(i, headerText(i), headerTag(i));
    d.header.credit = Option2->isChecked();
    // Lines are counted from 1 and rowOfLine turns the number into a grid row, so the grid's fixed
    // rows stay out of the draft.
    const int lines = entry->lineCount();
    for (int n = 1; n <= lines; ++n)
        d.lines.append(lineOfRow(entry->rowOfLine(n)));
    return d;
}

// Writes just the listed fields, which lets a fill from an order leave the others as the operator
// has them.
void Xs_C_ConsignBill::showHeader(const DeliveryHeader &h, const QVector<int> &fields)
{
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
    // The label is sized to the new title before it is centred, as its width enters the sum: in a
    // window 1000 wide a label of 200 starts at 400.
    Lab_Title->adjustSize();
    Lab_Title->move((width() - Lab_Title->width()) / 2, twipsToPixels(800));
}

// --------------------------------------------------------------- loading and open modes

void Xs_C_ConsignBill::applyOperatorRules()
{
    // The context is taken anew for this opening, so a changed operator, business date or number
    // of decimals takes effect here.
    ctx_ = DeliveryContext::fromSession();
    // Each opening starts from the full toolbar: a receipt entry hides some of it.
    for (QAction *a : Tlb_Action->actions())
        a->setVisible(true);
    receiptEntry_ = false;
}

// Sets the window up for the receipt and opening modes and returns true for them; false tells the
// caller that the mode was not handled.
bool Xs_C_ConsignBill::applyExtraOpenMode(OpenMode mode)
{
    if (mode == OpenMode::Process) {
        setTitles(QStringLiteral("发货单回执"));
        // Every column shows; only the quantities and the shortfall cause are open.
        for (int c = entry->beginCol(); c <= entry->layout.LastCol(); ++c)
            WglrGrid->setColHidden(c, false);
        setReceiptColumns(true);
        // What is hidden would add, change, delete or audit the delivery or alter its number of
        // lines. Saving and abandoning stay, as the receipt itself needs them.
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
    // Other modes keep the template's list. A new entry steps through the deliveries of the
    // business date with BillType 0, and opening entry narrows these to rows with PreFlag 1.
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    const bool opening = Lab_Djclzt->text().trimmed() == u"5";
    // The text put in for %1 is one of two fixed fragments; the date is bound as a parameter.
    RecordSet rs = conn().query(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain "
                                               "WHERE ConsignDate = ? AND BillType = 0%1 ORDER BY ConsignBillMainID")
                                    .arg(opening ? QStringLiteral(" AND PreFlag = 1") : QString()),
                                {ctx_.businessDate});
    QVector<qint64> ids;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.append(rs.toInt64(u"ConsignBillMainID"));
    return ids;
}

// Shows the stored delivery, or returns false and leaves the screen untouched when the store finds
// none. Lines are appended to the rows the grid already has, so it must be empty beforehand.
bool Xs_C_ConsignBill::loadDocument(qint64 id)
{
    const std::optional<DeliveryDraft> d = DeliveryStore(conn(), ctx_).load(id);
    if (!d)
        return false;
    // Kept for draft(), which hands the version back to the store with the next save.
    setLoadedRowVersion(d->rowVersion);
    for (int i = 0; i < DeliveryFieldCount; ++i)
        setHeaderValue(i, d->header.fieldText(i), d->header.fieldTag(i));
    (d->header.credit ? Option2 : Option1)->setChecked(true);
    for (const DeliveryLine &line : d->lines)
        showLine(entry->appendLine(), line);
    return true;
}

void Xs_C_ConsignBill::blankDocument()
{
    // The payment choice is not one of the header fields, so it needs a reset of its own;
    // otherwise the last delivery's credit setting would show on a blank one.
    Option1->setChecked(true);
}

void Xs_C_ConsignBill::enableDocumentControls(bool editing)
{
    // Locked first, so viewing and receipts leave it locked; only the ordinary edit below opens
    // it.
    XsFlag->setEnabled(false);
    if (!editing) {
        // A receipt entered from another open mode ends with the edit.
        if (receiptEntry_) {
            // The flag and the columns are put back together, so the next ordinary edit finds all
            // its columns open.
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
    // In an ordinary edit the delivery's number and source order are fixed. Where it came from an
    // order, sell type and customer are fixed as well, since they were taken from that order.
    if (operStatus().trimmed() == u"3") {
        XsFlag->setEnabled(true);
        for (int i : {int(DlvCode), int(DlvOrder)})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
        if (!headerText(DlvOrder).trimmed().isEmpty())
            for (int i : {int(DlvSellType), int(DlvCustomer)})
                if (EntryField *f = LrText(i))
                    f->setEnabled(false);
    }
}

// --------------------------------------------------------------- new delivery

void Xs_C_ConsignBill::newDocumentDefaults()
{
    // Each default comes from its own lookup, and a lookup without rows leaves its field alone.
    // The sell type and the sales department are the first by code.
    Connection &c = conn();
    Option1->setChecked(true);
    XsFlag->setEnabled(true);
    setHeaderValue(DlvPerson, ctx_.operatorName, ctx_.operatorCode);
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
        // The hidden value tells referencePrice which way to convert: "0" divides by the rate, "1"
        // multiplies.
        setHeaderValue(DlvRate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// --------------------------------------------------------------- header fields

bool Xs_C_ConsignBill::headerLookupText(int index, QString &initialText)
{
    // These two people are looked up among the customer's contacts, so a customer has to be chosen
    // first. Its code then replaces the initial text of the lookup; other fields keep theirs.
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

// Replaces the screen's order-related fields and all its lines with those of the order named in
// the header. The store works on a draft of the current screen, and only the fields listed below
// are written back, so date, warehouse and carrier stay as entered.
void Xs_C_ConsignBill::FillFromSource()
{
    DeliveryDraft d = draft();
    const BillOutcome outcome = DeliveryStore(conn(), ctx_).fillFromOrder(headerText(DlvOrder), d);
    if (!outcome) {
        ShowMsg(outcome.message, MsgOk, IconInformation);
        // A refused order does not leave a half-filled delivery: after the message the window
        // starts a new one.
        NewBill();
        return;
    }
    // Written as loading writes: the fields count as checked.
    showHeader(d.header, {DlvOrder, DlvSellType, DlvCustomer, DlvDept, DlvPerson, DlvTransferWay, DlvPay, DlvAddress,
                          DlvCurrency, DlvRate, DlvRemark, DlvFetchPerson, DlvBillTo, DlvShipTo, DlvCustomerOrder,
                          DlvCollection});
    // The order's lines replace the grid's: nothing of an earlier fill stays.
    entry->clearRows();
    for (const DeliveryLine &line : d.lines)
        showLine(entry->appendLine(), line);
    entry->PadGridRows();
    // The order decides sell type and customer. headerFieldChecked opens them again once the order
    // field is blank.
    for (int i : {int(DlvSellType), int(DlvCustomer)})
        if (EntryField *f = LrText(i))
            f->setEnabled(false);
    // Totals come last, when the old rows are gone and all the order's lines are in.
    entry->UpdateAllTotals();
}

// Follows up a checked field: a blank order frees sell type and customer, a currency brings its
// rate, and a customer fills blank fields.
void Xs_C_ConsignBill::headerFieldChecked(int index)
{
    if (headerText(DlvOrder).trimmed().isEmpty())
        for (int i : {int(DlvSellType), int(DlvCustomer)})
            if (EntryField *f = LrText(i))
                f->setEnabled(true);
    if (index == DlvCurrency) {
        RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                                   "WHERE ForeignCurrCode = ?"),
                                    {headerTag(DlvCurrency)});
        // A currency that is unknown or blanked clears the rate with its hidden flag, so the old
        // currency's rate cannot stay behind.
        if (rs.recordCount() == 0 || headerText(DlvCurrency).trimmed().isEmpty())
            setHeaderValue(DlvRate, QString(), QString());
        else
            setHeaderValue(DlvRate, rs.dec(u"AccRate").toString(), rs.toBool(u"ConvertFlag") ? QStringLiteral("1")
                                                                                            : QStringLiteral("0"));
        return;
    }
    if (index != DlvCustomer || headerTag(DlvCustomer).trimmed().isEmpty())
        return;
    // The outer joins keep the customer's row even when its person or department is missing, so
    // the address can still be filled.
    RecordSet rs = conn().query(QStringLiteral("SELECT c.PersonCode, c.DeptCode, c.DesAddress, p.PersonName, d.DeptName "
                                               "FROM Gy_Customer c "
                                               "LEFT OUTER JOIN Gy_Person p ON c.PersonCode = p.PersonCode "
                                               "LEFT OUTER JOIN Gy_Department d ON c.DeptCode = d.DeptCode "
                                               "WHERE c.CusCode = ?"),
                                {headerTag(DlvCustomer).trimmed()});
    if (rs.recordCount() == 0)
        return;
    // Only where the operator has left the field blank.
    if (headerText(DlvDept).trimmed().isEmpty())
        setHeaderValue(DlvDept, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    if (headerText(DlvPerson).trimmed().isEmpty())
        setHeaderValue(DlvPerson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    if (headerText(DlvAddress).trimmed().isEmpty())
        setHeaderValue(DlvAddress, rs.trimmed(u"DesAddress"));
}

// --------------------------------------------------------------- lines

CellCheck Xs_C_ConsignBill::checkGridCell(int row, int col)
{
    // Hands the whole delivery to the rules, as a material is also compared with the other lines
    // and priced by the header's rate.
    const QString code = entry->layout.col(col).Texts.ColIndex.trimmed();
    DeliveryDraft d = draft();
    const int index = row - WglrGrid->FixedRows();
    if (index < 0)
        return CellCheck::passed();
    while (d.lines.size() <= index)
        d.lines.append(lineOfRow(entry->rowOfLine(int(d.lines.size()) + 1)));
    DeliveryLineRules rules(conn(), ctx_);
    const BillOutcome outcome = rules.checkCell(d.lines, index, code, d.header, receiptMode());
    if (!outcome)
        return CellCheck::refused(outcome.message);
    // The whole line is written back, since one cell can change others: a material brings its
    // name, unit and price, a price the amounts.
    showLine(row, d.lines.at(index));
    return CellCheck::passed();
}

// --------------------------------------------------------------- save, delete, states

bool Xs_C_ConsignBill::saveDocument()
{
    const bool isNew = operStatus().trimmed() == u"2";
    const QString mode = Lab_Djclzt->text().trimmed();
    // For a new delivery the mode label separates opening entry from an ordinary one; for a stored
    // delivery receiptMode() separates a receipt from an edit.
    const DeliverySaveMode saveMode = isNew ? (mode == u"5" ? DeliverySaveMode::Opening : DeliverySaveMode::New)
                                            : (receiptMode() ? DeliverySaveMode::Receipt : DeliverySaveMode::Edit);
    DeliveryDraft d = draft();
    DeliveryStore store(conn(), ctx_);
    const SalesOrderSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // The callback runs the header field checks and then reads the screen again. The draft taken
    // above would miss what those checks filled in; false from the callback reports that they
    // failed.
    const BillOutcome outcome = store.save(d, saveMode, rules, [this](DeliveryDraft &current) {
        // The field checks may fill the delivery from an order.
        if (!CheckHeaderFieldsForSave())
            return false;
        current = draft();
        return true;
    });
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // Id, version and number are taken back from the draft the store worked on, so the next save,
    // audit or print refers to the stored delivery.
    setBillId(d.id);
    setLoadedRowVersion(d.rowVersion);
    setHeaderValue(DlvCode, d.header.fieldText(DlvCode), d.header.fieldTag(DlvCode));
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

DocumentWindow::DeleteResult Xs_C_ConsignBill::deleteDocument(qint64 id)
{
    const BillOutcome outcome = DeliveryStore(conn(), ctx_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    // A delivery that no longer exists is told apart from a refused delete by the store's message,
    // so that text has to stay the shared constant.
    return outcome.message == kDeliveryVanished ? DeleteResult::Gone : DeleteResult::Refused;
}

bool Xs_C_ConsignBill::documentEditable(qint64 id)
{
    // The store is told whether a receipt is meant, so receiptEntry_ must be set before the edit
    // is asked for.
    const BillOutcome outcome = DeliveryStore(conn(), ctx_).editable(id, receiptMode());
    if (!outcome)
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return outcome.ok;
}

bool Xs_C_ConsignBill::runStateAction(StateAction action)
{
    // The other actions fail without a message.
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    DeliveryStore store(conn(), ctx_);
    const BillOutcome outcome = action == StateAction::Audit ? store.audit(billId()) : store.unaudit(billId());
    // A message is shown on success as well as on refusal; an empty one shows nothing.
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return outcome.ok;
}

void Xs_C_ConsignBill::extraToolbarAction(const QString &key)
{
    if (key == u"Disp") {
        // A receipt starts from the delivery as it is stored now: audited,
        // issued or invoiced meanwhile by others.
        if (billId() != 0)
            LoadBill();
        // A window already in receipt mode has its columns narrowed. Going on would call
        // setReceiptColumns(true) a second time and lose the saved flags.
        if (receiptMode()) {
            EditBill();
            return;
        }
        // The receipt of the delivery shown, from any open mode: its lines'
        // quantities and shortfall cause only, until it is saved or abandoned.
        receiptEntry_ = true;
        // Flag and columns are set before EditBill because documentEditable and
        // enableDocumentControls ask receiptMode().
        setReceiptColumns(true);
        EditBill();
        // Status "3" shows that the edit began. If it did not, the receipt is taken back at once,
        // or the next ordinary edit would be treated as one.
        if (operStatus().trimmed() != u"3") {
            receiptEntry_ = false;
            setReceiptColumns(false);
        }
    } else if (key == u"zx" || key == u"fp") {
        // An open cell is finished first, so its value is in the printed draft; if that fails,
        // nothing is printed.
        if (FinishCellEdit())
            print(key);
    }
}

void Xs_C_ConsignBill::printDocument(const QString &key)
{
    print(key);
}

// Prints what the screen shows, saved or not. Key "zx" gives the packing list, "fp" the invoice,
// and other keys the delivery note.
void Xs_C_ConsignBill::print(const QString &key)
{
    const DeliveryDraft d = draft();
    const DeliveryPrints prints(printTemplateFolder, printOutputFolder);
    const QString customer = headerTag(DlvCustomer).trimmed();
    // The contact is looked up by customer code and name together. It may be absent, and the
    // prints receive that as an empty optional.
    const std::optional<PrintContact> collector =
        findPrintContact(conn(), customer, headerText(DlvFetchPerson).trimmed());
    PrintResult result;
    if (key == u"zx" || key == u"fp") {
        // The delivery note does not take a consignee, so this lookup is made just for the other
        // two.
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
    // Each call of the factory makes a window of its own, so two deliveries do not share receipt
    // state or saved column flags.
    registry.registerKind(Xs_C_ConsignBillKind, [] { return new Xs_C_ConsignBill; });
}

} // namespace ly
