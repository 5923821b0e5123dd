/*
 * Fits the generic document window to purchase invoices. Hooks read the screen into a
 * PurchaseInvoiceDraft, hand it to a store, line rules or actions object made for that one call,
 * and show what comes back. kind_ ties it together: it picks the numbering, rights, title, line
 * rules and paging filter, and setKind keeps the base window in step with it. ctx_ is filled by
 * applyOperatorRules, and the loading, checking and saving hooks pass it on, so it has to be
 * current before they run.
 */
#include "purchasing/invoices/PurchaseInvoiceWindow.h"

#include "core/AccountOptions.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/LineCells.h"
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "widgets/Help.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// showLine writes these columns and lineOfRow reads them back; the two have to agree on them.
constexpr int kColOrderMain = 1, kColOrderSub = 2, kColCharge = 3;

const QString kOtherLayout = QStringLiteral("该发票与当前窗口的发票格式不同,请在相应的发票窗口中打开!");

// Predicate that showDraft hands to showHeaderFields. Loading passes none, so a change to this
// list affects redrafts only, not an invoice read from the database.
bool keepsCode(int index)
{
    switch (index) {
    case IvFieldInvoiceType:
    case IvFieldOrder:
    case IvFieldSupplier:
    case IvFieldPurType:
    case IvFieldDepartment:
    case IvFieldPerson:
    case IvFieldSettlement:
    case IvFieldPayment:
    case IvFieldTransferWay:
    case IvFieldCurrency:
    case IvFieldRate:
    case IvFieldChargeDept:
        return true;
    default:
        return false;
    }
}

DocumentDescription invoiceDescription()
{
    DocumentDescription d = purchaseDocumentDescription(
        {QStringLiteral("Cg_InvoiceBill"), QStringLiteral("1106"), QStringLiteral("Cg_InvoiceMain"),
         QStringLiteral("Cg_InvoiceSub"), QStringLiteral("InvoiceMainID"), QStringLiteral("InvoiceDate"),
         QStringLiteral("Cg_V_InvoiceBill"), IvFieldNumber, IvFieldDate, IvFieldMaker, IvFieldChecker});
    // A settlement date keeps both 审核 and 弃审 off.
    d.postedField = IvFieldBalanceDate;
    // The codes above are only starting values: the constructor ends in setKind, which passes on
    // the kind's own design, numbering code and rights.
    d.enterTabLimit = 19;
    QVector<DocumentButton> buttons;
    for (const DocumentButton &b : standardDocumentToolbar())
        if (b.key != u"gb" && b.key != u"dk")
            buttons.append(b);
    d.toolbar = buttons;
    return d;
}

} // namespace

Cg_InvoiceBill::Cg_InvoiceBill(QWidget *parent) : DocumentWindow(invoiceDescription(), parent)
{
    // The window is the Qt parent and deletes the box. It is no numbered header field, so every
    // place that reads, loads or resets the header handles it separately.
    Chk_Xf = new QCheckBox(QStringLiteral("现付"), this);
    Chk_Xf->setObjectName(QStringLiteral("Chk_Xf"));
    Chk_Xf->move(twipsToPixels(4900), twipsToPixels(800));
    // Both layouts keep the material in "001"; a material entered is
    // confirmed before the lines' own check, in its cell's words.
    confirmPurchasableMaterials(*entry);
    // kind_ already starts at 3; the call is made for its other effects, so that design,
    // numbering, rights and help context match it before any parameters arrive.
    setKind(3);
}

void Cg_InvoiceBill::setWindowParams(const InvoiceBillParams &params)
{
    // A type that purchaseInvoiceKind does not know opens as kind 3. The kind is set before the
    // base takes the open parameters, because the loading, new-entry and paging hooks all consult
    // kind_.
    setKind(purchaseInvoiceKind(params.InvoiceType) ? params.InvoiceType : 3);
    DocumentWindow::setWindowParams(params.open);
}

void Cg_InvoiceBill::setKind(int invoiceType)
{
    kind_ = invoiceType;
    // The type must be a known one, as the pointer is dereferenced directly. setWindowParams falls
    // back to 3 and readDocument returns early on UnknownKind. The title is left alone here;
    // whoever changes the kind of an open window calls showTitle afterwards.
    const PurchaseInvoiceKind &k = *purchaseInvoiceKind(invoiceType);
    switchDocumentKind(QStringView(k.designCode).toString(), QStringView(k.numberingCode).toString(),
                       QStringView(k.editRight).toString(), QStringView(k.auditRight).toString());
    setHelpContext(this, k.helpContext);
}

void Cg_InvoiceBill::showTitle()
{
    Lab_Title->setText(purchaseInvoiceTitle(kind_, design.billTitle));
    // Starts from the label's present colours. The Design case takes the window's whole palette
    // instead, which also drops a red or black left by the kind shown before.
    QPalette p = Lab_Title->palette();
    switch (purchaseInvoiceTitleColour(kind_)) {
    case InvoiceTitleColour::Black:
        p.setColor(QPalette::WindowText, Qt::black);
        break;
    case InvoiceTitleColour::Red:
        p.setColor(QPalette::WindowText, Qt::red);
        break;
    case InvoiceTitleColour::Design:
        p = palette();
        break;
    }
    Lab_Title->setPalette(p);
    // Resized before it is centred, since the position depends on the new width: a label 200 wide
    // in a window 800 wide goes to x = 300.
    Lab_Title->adjustSize();
    Lab_Title->move((width() - Lab_Title->width()) / 2, Lab_Title->y());
}

// --------------------------------------------------------------- the invoice on screen

PurchaseInvoiceLine Cg_InvoiceBill::lineOfRow(int row) const
{
    PurchaseInvoiceLine line;
    // The column codes must be the ones showLine uses, or values would come back under other
    // fields than they were shown from.
    readLineCells(row, line, lineColumnCodes(10));
    line.IsCharge = WglrGrid->TextMatrix(row, kColCharge).trimmed() == u"1";
    // An empty or non-numeric cell reads as 0, meaning no order line; showLine writes 0 back as an
    // empty cell, so a line survives the round trip unchanged.
    line.orderMainId = WglrGrid->TextMatrix(row, kColOrderMain).toLongLong();
    line.orderSubId = WglrGrid->TextMatrix(row, kColOrderSub).toInt();
    return line;
}

void Cg_InvoiceBill::showLine(int row, const PurchaseInvoiceLine &line)
{
    showLineCells(row, line, lineColumnCodes(10));
    WglrGrid->setTextMatrix(row, kColCharge, line.IsCharge ? QStringLiteral("1") : QStringLiteral("0"));
    WglrGrid->setTextMatrix(row, kColOrderMain, line.orderMainId ? QString::number(line.orderMainId) : QString());
    WglrGrid->setTextMatrix(row, kColOrderSub, line.orderSubId ? QString::number(line.orderSubId) : QString());
}

PurchaseInvoiceDraft Cg_InvoiceBill::draft() const
{
    PurchaseInvoiceDraft d;
    d.id = billId();
    // The version recorded by the last load or save, not one read afresh.
    d.rowVer = loadedRowVersion();
    d.InvoiceType = kind_;
    d.header = shownHeader<PurchaseInvoiceHeader>(*this, PurchaseInvoiceFieldCount);
    d.header.cashPaid = Chk_Xf->isChecked();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    d.kept = keptRows();
    return d;
}

// Shows a draft that a store has changed. With lines false the grid keeps its rows; the 现付 box and
// the row version are untouched either way.
void Cg_InvoiceBill::showDraft(const PurchaseInvoiceDraft &d, bool lines)
{
    showHeaderFields(*this, d.header, PurchaseInvoiceFieldCount, &keepsCode);
    if (lines)
        replaceShownLines(*this, d.lines, [this](int row, const PurchaseInvoiceLine &line) { showLine(row, line); });
}


// --------------------------------------------------------------- loading and new

void Cg_InvoiceBill::applyOperatorRules()
{
    // Replaces ctx_ whole, so the price decimals have to be worked out after it. checkGridCell
    // later passes them to the number check.
    ctx_ = PurchaseInvoiceContext::fromSession();
    ctx_.priceDecimals = workedOutPriceDecimals(*entry, invoiceLineKeys(kind_).price, ctx_);
}

void Cg_InvoiceBill::afterOpenMode()
{
    showTitle();
}

// Works in two steps: the invoice is read and judged first, without touching a control, and the
// returned function then shows it. An empty function means there is nothing to show, so a refused
// invoice leaves the fields as they were.
DocumentWindow::DocumentShowing Cg_InvoiceBill::readDocument(qint64 id)
{
    PurchaseInvoiceDraft d;
    const InvoiceLoad how = PurchaseInvoiceStore(conn(), ctx_).load(id, d);
    if (how == InvoiceLoad::Missing)
        return {};
    // Only a change between VAT and ordinary is refused; another kind of the same layout passes
    // and is adopted below. The type is compared only once the kind is known to be valid.
    if (how == InvoiceLoad::UnknownKind || isVatInvoice(d.InvoiceType) != isVatInvoice(kind_)) {
        ShowMsg(how == InvoiceLoad::UnknownKind ? kInvoiceUnknownKindMessage : kOtherLayout, MsgOk, IconInformation);
        // Set just for the refusals that have shown their message here; a missing invoice returns
        // without a message and without the flag.
        Bl_LoadRefusalTold = true;
        return {};
    }
    // The draft is moved into the function, which may therefore run after this call has returned.
    return [this, d = std::move(d)] {
        if (d.InvoiceType != kind_) {
            setKind(d.InvoiceType);
            showTitle();
        }
        setLoadedRowVersion(d.rowVer);
        // Either reason is enough. heldByAnotherDocument answers from this value until another
        // invoice is loaded or the window is blanked or starts a new one.
        held_ = d.posted || d.namedBySettlement;
        showHeaderFields(*this, d.header, PurchaseInvoiceFieldCount);
        Chk_Xf->setChecked(d.header.cashPaid);
        appendShownLines(*this, d.lines, [this](int row, const PurchaseInvoiceLine &line) { showLine(row, line); });
    };
}

bool Cg_InvoiceBill::mayStartNew()
{
    // Opening invoices are entered only until the purchase opening is closed.
    return !isOpeningInvoice(kind_) || CheckPurchaseOpeningClose(false, conn());
}

void Cg_InvoiceBill::newDocumentDefaults()
{
    // Without this, a new invoice would still count as held when the one shown before it was
    // posted or settled.
    held_ = false;
    const AccountSetParams &p = Session::current().params;
    setHeaderValue(IvFieldCurrency, p.Str_StdCurrencyName, p.Str_StdCurrencyCode);
    setHeaderValue(IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
    Chk_Xf->setChecked(false);
}

void Cg_InvoiceBill::blankDocument()
{
    held_ = false;
    Chk_Xf->setChecked(false);
}

void Cg_InvoiceBill::enableDocumentControls(bool editing)
{
    sources_.stateChanged(*this, editing);
    Chk_Xf->setEnabled(editing);
    // Whoever edits an invoice becomes its maker when it is saved.
    if (editing && operStatus().trimmed() == u"3")
        setHeaderValue(IvFieldMaker, ctx_.operatorName);
}

// The kind's filter is joined straight onto the date condition, so it has to bring its own leading
// AND; the date itself is bound as a parameter.
QVector<qint64> Cg_InvoiceBill::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // The business date's invoices of this kind; the filter is fixed text.
    RecordSet rs = conn().query(QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain WHERE InvoiceDate = ?") +
                                    QStringView(purchaseInvoiceKind(kind_)->kindFilter).toString() +
                                    QStringLiteral(" ORDER BY InvoiceMainID"),
                                {Session::current().ctx.Dat_BusinessDate});
    QVector<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

// --------------------------------------------------------------- header fields

void Cg_InvoiceBill::headerFieldChecked(int index)
{
    // The draft is taken from the screen when the function runs. Fields other than the order and
    // the currency change nothing here.
    sources_.fill(*this, index, [this, index] {
        PurchaseInvoiceStore store(conn(), ctx_);
        PurchaseInvoiceDraft d = draft();
        if (index == IvFieldOrder) {
            // An order can bring lines as well as header values, so the grid is redrawn too. When
            // the store answers false, the screen stays as it is.
            if (store.fillFromOrder(d))
                showDraft(d, true);
        } else if (index == IvFieldCurrency) {
            // Only the rate goes back to the screen, text and tag together; the rest of the draft
            // is dropped.
            store.fillCurrency(d.header);
            setHeaderValue(IvFieldRate, d.header.text[IvFieldRate], d.header.tag[IvFieldRate]);
        }
    });
}

// --------------------------------------------------------------- lines

CellCheck Cg_InvoiceBill::checkGridCell(int row, int col)
{
    // The check is chosen by the column's layout code, not its position, so it still fits when the
    // two layouts place columns differently.
    const QString code = entry->layout.col(col).Texts.ColIndex;
    const BillOutcome outcome = checkRowLine<PurchaseInvoiceLine>(
        *entry, row, code, [this](int r) { return lineOfRow(r); },
        [this](int r, const PurchaseInvoiceLine &line) { showLine(r, line); },
        [&](QVector<PurchaseInvoiceLine> &lines, int index) {
            return code == u"001" ? PurchaseInvoiceLineRules(conn(), ctx_).checkMaterial(lines, index, kind_)
                                  : checkPurchaseInvoiceNumberCell(lines[index], kind_, code, ctx_.priceDecimals,
                                                                   ctx_.amountDecimals);
        });
    return outcome ? CellCheck::passed() : CellCheck::refused(outcome.message);
}

// --------------------------------------------------------------- save, delete, states

bool Cg_InvoiceBill::saveDocument()
{
    // Status 2 means a new invoice; any other status is saved as an edit.
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    PurchaseInvoiceDraft d = draft();
    const PurchaseOrderSaveRules layoutRules =
        purchaseOrderSaveRules(headerFields()->layout(), entry->layout, *WglrGrid);
    const BillOutcome outcome = PurchaseInvoiceStore(conn(), ctx_).save(
        d, mode, {layoutRules.header, layoutRules.columns}, fieldChecksRedrafting<PurchaseInvoiceDraft>(this));
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // Taken from the draft only after success. The next draft() sends this version and id, so a
    // second save refers to the invoice just stored.
    setLoadedRowVersion(d.rowVer);
    setBillId(d.id);
    setHeaderValue(IvFieldNumber, d.header.t(IvFieldNumber));
    if (mode == SaveMode::New)
        takeSavedKindDesign();
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

void Cg_InvoiceBill::takeSavedKindDesign()
{
    // A new invoice is numbered under its kind's own bill code (the red ones
    // under 1107 and 1109), and the window then takes that code's design:
    // its size, its caption and its layouts. The title stays the one read
    // when the window opened and the page settings the ones it loaded then;
    // a code without a design keeps the design the window has, so that the
    // invoice still prints.
    const QString code = QStringView(purchaseInvoiceKind(kind_)->numberingCode).toString();
    // Loaded into a local, so that an exception or a code without a design leaves the present
    // design whole.
    BillDesignInfo saved;
    try {
        saved = LoadBillDesign(conn(), code, *this);
    } catch (const std::exception &) {
        return; // the invoice is committed; the window keeps its design
    }
    if (!saved.found)
        return;
    saved.billTitle = design.billTitle;
    saved.printCode = design.printCode;
    design = saved;
}

DocumentWindow::DeleteResult Cg_InvoiceBill::deleteDocument(qint64 id)
{
    const BillOutcome outcome = PurchaseInvoiceStore(conn(), ctx_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    // Gone is recognised by its message text, so the store has to return this very constant; any
    // other wording counts as a refusal.
    return outcome.message == kInvoiceGoneMessage ? DeleteResult::Gone : DeleteResult::Refused;
}

bool Cg_InvoiceBill::documentEditable(qint64 id)
{
    // Asked of the store by id at this moment, whereas held_ only tells how the invoice stood when
    // it was loaded.
    const BillOutcome outcome = PurchaseInvoiceStore(conn(), ctx_).checkEditable(id);
    if (!outcome)
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return outcome.ok;
}

bool Cg_InvoiceBill::runStateAction(StateAction action)
{
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    PurchaseInvoiceActions actions(conn(), ctx_);
    // The right belongs to the kind now shown, which may differ from the one the window was opened
    // with.
    const QString right = QStringView(purchaseInvoiceKind(kind_)->auditRight).toString();
    return tellOutcome(action == StateAction::Audit ? actions.audit(billId(), right) : actions.unaudit(billId(), right));
}

// --------------------------------------------------------------- print

void Cg_InvoiceBill::printDocument(const QString &key)
{
    // The paper carries the kind's title, "(期初)" and "(红字)" included: the
    // invoice's print layouts name no title of their own.
    const QScopedValueRollback<QString> title(design.billTitle, Lab_Title->text());
    // The title is put back when the scope ends, even if printing throws. Otherwise showTitle
    // would later build on a title that already carries its additions.
    DocumentWindow::printDocument(key);
}

// --------------------------------------------------------------- registration

void registerPurchaseInvoiceWindows(WindowRegistry &registry)
{
    // One registration serves every kind: the window starts as kind 3 and setWindowParams brings
    // the one asked for.
    registry.registerKind(Cg_InvoiceBillKind, [] { return new Cg_InvoiceBill; });
}

} // namespace ly
