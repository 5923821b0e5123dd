/*
 * Puts a purchase order on screen and hands it back to the business classes. Header fields and
 * grid rows are copied into a PurchaseOrderDraft, a store, rules, actions or print object built
 * for that one call works on it, and its result is written back to the controls. Between calls the
 * state lives in the controls, in each row's attached data and in ctx_, which applyOperatorRules
 * sets and the calls pass on. Refusals come back as outcomes, which the window turns into messages
 * or a refused cell.
 */
#include "purchasing/orders/PurchaseOrderWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/XlsxOpen.h"
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/orders/PurchaseOrderPrint.h"
#include "purchasing/orders/PurchaseOrderStore.h"

namespace ly {

namespace {

// Asks the session on each call, so no connection is held here between actions.
Connection &conn() { return Session::current().DataConnect(); }

// The hidden working columns left of the layout's first column.
constexpr int kColCess = 1, kColPrice = 2, kColMoney = 3, kColTax = 4;

// Fields that keep a code (or the plan's record id) in their tag.
bool keepsCode(int index)
{
    // showDraft passes this test to showHeaderFields; readDocument calls the same function without
    // it.
    switch (index) {
    case PoFieldPlan:
    case PoFieldSupplier:
    case PoFieldElseSupplier:
    case PoFieldDepartment:
    case PoFieldBuyer:
    case PoFieldOrderType:
    case PoFieldSettlement:
    case PoFieldPayment:
    case PoFieldTransferWay:
    case PoFieldCurrency:
        return true;
    default:
        return false;
    }
}

QVector<DocumentButton> orderToolbar()
{
    // 关闭 before 恢复, which reopens a closed order.
    QVector<DocumentButton> buttons;
    // The standard dk is dropped wherever it stands and added again right after gb, so it appears
    // once: x, dk, gb becomes x, gb, dk. Without a gb in the standard toolbar there would be no dk
    // at all.
    for (const DocumentButton &b : standardDocumentToolbar()) {
        if (b.key == u"dk")
            continue;
        buttons.append(b);
        if (b.key == u"gb")
            buttons.append({QStringLiteral("dk"), QStringLiteral("恢复")});
    }
    return buttons;
}

DocumentDescription orderDescription()
{
    // These values are matched by position, so a swapped pair of the same type would still
    // compile.
    DocumentDescription d = purchaseDocumentDescription(
        {QStringLiteral("Cg_orderinput"), kPurchaseOrderBillCode, QStringLiteral("Cg_OrderFormMain"),
         QStringLiteral("Cg_OrderFormSub"), QStringLiteral("OrderFormMainID"), QStringLiteral("OrderFormDate"),
         QStringLiteral("Cg_V_OrderForm"), PoFieldNumber, PoFieldDate, PoFieldMaker, PoFieldChecker,
         kRightPurchaseOrderEdit, kRightPurchaseOrderCheck, kRightPurchaseOrderClose});
    d.closerColumn = QStringLiteral("CloseMan");
    d.closerField = PoFieldCloseMan;
    d.toolbar = orderToolbar();
    d.enterTabLimit = 19;
    return d;
}

} // namespace

Cg_orderinput::Cg_orderinput(QWidget *parent) : DocumentWindow(orderDescription(), parent)
{
    // Hooked up once per window, on the line grid.
    confirmPurchasableMaterials(*entry);
}

// --------------------------------------------------------------- the order on screen

PurchaseOrderLine Cg_orderinput::lineOfRow(int row) const
{
    PurchaseOrderLine line;
    readLineCells(row, line, purchaseOrderColumnCodes());
    line.Cess = WglrGrid->TextMatrix(row, kColCess);
    line.PriceYb = WglrGrid->TextMatrix(row, kColPrice);
    line.MoneyYb = WglrGrid->TextMatrix(row, kColMoney);
    line.TaxMoneyYb = WglrGrid->TextMatrix(row, kColTax);
    // The link to a sales order line has no column; it travels as the row's data, a list of order
    // id and line id. A row without it gives an empty list, and the line keeps its default ids.
    const QVariantList link = WglrGrid->RowData(row).toList();
    if (link.size() == 2) {
        line.salesOrderId = link.at(0).toLongLong();
        line.salesOrderLineId = link.at(1).toInt();
    }
    return line;
}

// Writes the same cells, hidden columns and row data that lineOfRow reads. A value added to one
// must be added to the other, or it is lost the next time the row is rewritten.
void Cg_orderinput::showLine(int row, const PurchaseOrderLine &line)
{
    showLineCells(row, line, purchaseOrderColumnCodes());
    WglrGrid->setTextMatrix(row, kColCess, line.Cess);
    WglrGrid->setTextMatrix(row, kColPrice, line.PriceYb);
    WglrGrid->setTextMatrix(row, kColMoney, line.MoneyYb);
    WglrGrid->setTextMatrix(row, kColTax, line.TaxMoneyYb);
    WglrGrid->setRowData(row, line.salesOrderId ? QVariant(QVariantList{line.salesOrderId, line.salesOrderLineId})
                                                : QVariant());
}

PurchaseOrderHeader Cg_orderinput::orderHeader() const
{
    return shownHeader<PurchaseOrderHeader>(*this, PurchaseOrderFieldCount);
}

PurchaseOrderDraft Cg_orderinput::draft() const
{
    PurchaseOrderDraft d;
    d.id = billId();
    // The version read at load goes with the draft, so that the save can tell whether the order
    // has changed since.
    d.rowVersion = loadedRowVersion();
    d.header = orderHeader();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    d.kept = keptRows();
    return d;
}

void Cg_orderinput::showDraft(const PurchaseOrderDraft &d, bool lines)
{
    // The header is always rewritten; the rows are replaced only when lines is true, so a caller
    // can leave the operator's lines alone.
    showHeaderFields(*this, d.header, PurchaseOrderFieldCount, &keepsCode);
    if (lines)
        replaceShownLines(*this, d.lines, [this](int row, const PurchaseOrderLine &line) { showLine(row, line); });
}


// --------------------------------------------------------------- loading and new

void Cg_orderinput::applyOperatorRules()
{
    // This replaces the whole context, so it must come before the price decimals are set, and the
    // call that works them out takes the fresh context as input.
    ctx_ = PurchaseOrderContext::fromSession();
    ctx_.priceDecimals = workedOutPriceDecimals(*entry, u"006", ctx_);
}

DocumentWindow::DocumentShowing Cg_orderinput::readDocument(qint64 id)
{
    // An order without rows returns an empty showing, and nothing in the window has been touched.
    std::optional<PurchaseOrderDraft> loaded = PurchaseOrderStore(conn(), ctx_).load(id);
    if (!loaded)
        return {};
    // The loaded order is moved into the returned function, which does the drawing when it is
    // called. Reading and showing are thus separate steps, and the data outlives this call.
    return [this, loaded = std::move(*loaded)] {
        setLoadedRowVersion(loaded.rowVersion);
        showHeaderFields(*this, loaded.header, PurchaseOrderFieldCount);
        appendShownLines(*this, loaded.lines, [this](int row, const PurchaseOrderLine &line) { showLine(row, line); });
    };
}

void Cg_orderinput::newDocumentDefaults()
{
    Connection &c = conn();
    const LoginContext &login = Session::current().ctx;
    RecordSet cur = c.query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate FROM Gy_ForeignCurrency "
                                           "WHERE i_id = 2"));
    // A missing row leaves currency and rate as they are; a row whose rate is null sets the
    // currency and an empty rate.
    if (!cur.eof()) {
        setHeaderValue(PoFieldCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        setHeaderValue(PoFieldRate, cur.isNull(u"AccRate") ? QString() : cur.dec(u"AccRate").toString());
    }
    // The operator is the buyer when he is a member of staff.
    if (c.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"), {login.Str_OperatorCode})
            .isValid())
        setHeaderValue(PoFieldBuyer, login.Str_OperatorName, login.Str_OperatorCode);
    // The first type in code order becomes the default.
    RecordSet type = c.query(QStringLiteral("SELECT OrderTypeCode, OrderTypeName FROM Cg_OrderType ORDER BY OrderTypeCode"));
    if (!type.eof())
        setHeaderValue(PoFieldOrderType, type.trimmed(u"OrderTypeName"), type.trimmed(u"OrderTypeCode"));
    RecordSet dept = c.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE DeptCode = '2'"));
    if (!dept.eof())
        setHeaderValue(PoFieldDepartment, dept.trimmed(u"DeptName"), dept.trimmed(u"DeptCode"));
}

// --------------------------------------------------------------- header fields

void Cg_orderinput::enableDocumentControls(bool editing) { sources_.stateChanged(*this, editing); }

void Cg_orderinput::headerFieldChecked(int index)
{
    // The work is passed to sources_ as a function, so the draft is taken when that runs and holds
    // the header as it then stands.
    sources_.fill(*this, index, [this, index] {
        PurchaseOrderStore store(conn(), ctx_);
        PurchaseOrderDraft d = draft();
        // A plan without lines makes the fill return false; the draft is dropped and the window
        // stays as it was.
        if (index == PoFieldPlan) {
            if (store.fillFromPlan(d))
                showDraft(d, true);
        } else if (index == PoFieldSalesOrder) {
            // On refusal only the message is shown. The fill worked on a local draft, so nothing
            // half filled reaches the window.
            const BillOutcome o = store.fillFromSalesOrder(d);
            if (!o) {
                showOutcome(o);
            } else {
                // Read before showDraft rewrites the header fields.
                const bool filled = !headerText(PoFieldSalesOrder).trimmed().isEmpty();
                // With the sales order field emptied, or a fill that gives no lines, the header is
                // shown but the existing rows stay.
                showDraft(d, !d.lines.isEmpty() && filled);
                if (filled)
                    askHeaderFieldsAgain(PurchaseOrderStore::kSalesOrderFieldsAskedAgain);
            }
        } else if (index == PoFieldCurrency) {
            // Only the rate is copied back, so choosing a currency does not redraw the other
            // fields or the lines.
            store.refreshRate(d.header);
            setHeaderValue(PoFieldRate, d.header.text[PoFieldRate]);
        }
    });
}

bool Cg_orderinput::headerLookupText(int index, QString &initialText)
{
    // The contacts offered are the supplier's.
    if (index == PoFieldContact)
        initialText = headerTag(PoFieldSupplier).trimmed();
    // Other fields keep the initial text they came with.
    return true;
}

// --------------------------------------------------------------- lines

CellCheck Cg_orderinput::checkGridCell(int row, int col)
{
    // The rules know a column by its layout code, not by its position in the grid.
    const QString code = entry->layout.col(col).Texts.ColIndex;
    // The helper gets three functions: one reads a row into a line, one writes a line back, and
    // one runs the rule. The rule receives all the lines with the index of the edited one, and the
    // header as shown at that moment.
    const BillOutcome outcome = checkRowLine<PurchaseOrderLine>(
        *entry, row, code, [this](int r) { return lineOfRow(r); },
        [this](int r, const PurchaseOrderLine &line) { showLine(r, line); },
        [&](QVector<PurchaseOrderLine> &lines, int index) {
            return PurchaseOrderLineRules(conn(), ctx_).checkCell(lines, index, code, orderHeader());
        });
    return outcome ? CellCheck::passed() : CellCheck::refused(outcome.message);
}

// --------------------------------------------------------------- save, delete, states

bool Cg_orderinput::saveDocument()
{
    // Only the status 2 saves as new; any other status saves as an edit.
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    PurchaseOrderDraft d = draft();
    const BillOutcome outcome = PurchaseOrderStore(conn(), ctx_).save(
        d, mode, purchaseOrderSaveRules(headerFields()->layout(), entry->layout, *WglrGrid),
        // The field checks may fill the order from a plan or a sales order.
        fieldChecksRedrafting<PurchaseOrderDraft>(this));
    // Arrival dates the save rewrote show as it stored them, refused or not.
    for (int n = 1; n <= std::min(entry->lineCount(), int(d.lines.size())); ++n)
        entry->setCell(entry->rowOfLine(n), u"008", d.lines[n - 1].cell(u"008"));
    // The draft's id and row version are handed over with the outcome. After a refusal the
    // function ends here, so no number from a failed save appears in the header.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // A new order gets its number inside the save, so the field is filled from the draft
    // afterwards.
    setHeaderValue(PoFieldNumber, d.header.t(PoFieldNumber));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Cg_orderinput::deleteDocument(qint64 id)
{
    // The second argument is the text for an order that no longer exists.
    return deleteOutcome(PurchaseOrderStore(conn(), ctx_).remove(id), kPurchaseOrderVanishedMessage);
}

bool Cg_orderinput::runStateAction(StateAction action)
{
    PurchaseOrderActions actions(conn(), ctx_);
    return tellOutcome(runActions(actions, action, billId()));
}

// --------------------------------------------------------------- print

void Cg_orderinput::printDocument(const QString &)
{
    // Without a stored id there is nothing to print, and the request ends silently.
    if (billId() == 0)
        return;
    const PurchaseOrderPrint print(printTemplateFolder, printOutputFolder);
    // Prints the order as the window shows it, through draft(), rather than reading it again from
    // the store.
    const PrintResult result = print.print(conn(), draft(), ctx_.amountDecimals);
    if (!result.ok) {
        ShowMsg(result.message, MsgOk, IconStop);
        return;
    }
    openWorkbookOrShowPath(result.file);
}

// --------------------------------------------------------------- registration

void registerPurchaseOrderWindows(WindowRegistry &registry)
{
    // The function makes a new window without a parent each time the registry calls it.
    registry.registerKind(Cg_orderinputKind, [] { return new Cg_orderinput; });
    registerPurchaseOrderListWindows(registry);
}

} // namespace ly
