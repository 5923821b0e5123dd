/*
 * Runs the entry window of one material receipt between the screen and MaterialReceiptStore.
 * Loading reads the receipt and its names first and returns a closure that fills the fields;
 * saving goes the other way, from the fields through draft() to the store, and then takes back the
 * id, version and number. On a new receipt an accepted invoice number makes FillFromSource replace
 * the lines with the invoice's. Codes and ids travel in the header fields' tags while their texts
 * show names and numbers. The edit status, held as text, decides which of these steps apply.
 */
#include "warehouse/material-receipt/MaterialReceiptWindow.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"
#include "warehouse/posting/WarehouseWindowSteps.h"

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// Made anew for each action, so it carries the session's current context and digits. The six
// digits are matched by position to MaterialReceiptDigits: three decimals, then three widths, each
// as quantity, price, amount. They are all integers, so a swapped pair would compile unnoticed.
MaterialReceiptStore sessionStore()
{
    const auto &p = Session::current().params;
    return MaterialReceiptStore(conn(), sessionWarehouseContext(),
                                {p.Int_QuantityDecimals, p.Int_PriceDecimals, p.Int_AmountDecimals,
                                 p.Int_QuantityWidth, p.Int_PriceWidth, p.Int_AmountWidth});
}

// A zero is shown as an empty cell, and the lines treat a blank as 0 when they are read, so
// nothing is lost on the way back to the store.
QString blankZero(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }

WarehouseDocumentDescription receiptDescription()
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    // `d` refers into `w`, so this assignment replaces the whole document part. The settings below
    // must follow it or they would be overwritten.
    d = simpleDocumentDescription();
    d.windowName = QStringLiteral("KF_FrmMateIn");
    d.billCode = kMaterialReceiptBillCode;
    d.rightEdit = kMaterialReceiptRightEdit;
    d.rightCheck = kMaterialReceiptRightCheck;
    d.makerField = MrFieldMaker;
    d.checkerField = MrFieldChecker;
    d.postedField = MrFieldPoster;
    d.editorBecomesMaker = true;
    d.viewNeverAudits = true;
    // The series runs per warehouse: no number before the warehouse is accepted.
    d.previewNumberAtNew = false;
    return w;
}

} // namespace

KF_FrmMateIn::KF_FrmMateIn(QWidget *parent)
    : MaterialReceiptDocumentWindow(receiptDescription(),
                                    {.date = MrFieldDate, .number = MrFieldNumber, .warehouse = MrFieldWarehouse,
                                     .supplier = MrFieldSupplier, .inoutClass = MrFieldClass,
                                     .department = MrFieldDepartment, .person = MrFieldPerson, .remark = MrFieldRemark},
                                    parent)
{
    // A copied receipt holds exactly its invoice's lines.
    entry->doubleClickOpens = [this](int row) {
        // An unmarked row is where a new line would begin, and that is what a copied receipt
        // refuses; its marked rows still open for change. In status 1 the refusal does not apply.
        if (isCopied() && !entry->isMarked(row) && operStatus() != u"1") {
            ShowMsg(kMaterialReceiptCopiedNoNewLine, MsgOk, IconInformation);
            return false;
        }
        return true;
    };
}

// Worked out from the invoice field, with no flag beside it: loading a receipt that names an
// invoice makes it copied, and clearing the field undoes that at once.
bool KF_FrmMateIn::isCopied() const { return !headerText(MrFieldInvoice).trimmed().isEmpty(); }

MaterialReceiptDraft KF_FrmMateIn::draft() const
{
    MaterialReceiptDraft d = shownDraft<MaterialReceiptDraft>();
    d.invoiceNum = headerText(MrFieldInvoice).trimmed();
    // The number decides whether an invoice is named. With the field emptied but a tag of 57 left
    // behind, the id is still 0, so a stale tag cannot tie the receipt to an invoice.
    d.invoiceId = d.invoiceNum.isEmpty() ? 0 : headerTag(MrFieldInvoice).trimmed().toLongLong();
    return d;
}

// --------------------------------------------------------------- loading and new

DocumentWindow::DocumentShowing KF_FrmMateIn::readDocument(qint64 id)
{
    std::optional<MaterialReceiptDraft> d = sessionStore().load(id);
    if (!d)
        return {};
    // Subqueries without an outer FROM give one row whatever they find: a code with no master row
    // yields NULL for its name, where a join would drop the row. The arguments follow the order of
    // the question marks.
    RecordSet names = conn().query(
        QStringLiteral("SELECT (SELECT WhName FROM gy_warehouse WHERE WhCode = ?) AS WhName, "
                       "(SELECT SupplierName FROM Gy_Supplier WHERE SupplierCode = ?) AS SupplierName, "
                       "(SELECT InOutClassName FROM Gy_InOutClass WHERE InOutClassCode = ?) AS ClassName, "
                       "(SELECT DeptName FROM Gy_Department WHERE DeptCode = ?) AS DeptName, "
                       "(SELECT PersonName FROM Gy_Person WHERE PersonCode = ?) AS PersonName"),
        {d->warehouse, d->supplier, d->inoutClass, d->department, d->person});
    const WarehouseColumns warehouse = readWarehouseColumns(d->warehouse);
    // The queries are finished by now, so running the closure just fills the window. `*d` and
    // `names` are moved into it; code added after this point must not read them from outside.
    return [this, d = std::move(*d), names = std::move(names), warehouse] {
        // The text is the invoice number and the tag its id. An id of 0 becomes an empty tag, not
        // "0".
        setHeaderValue(MrFieldInvoice, d.invoiceNum, d.invoiceId != 0 ? QString::number(d.invoiceId) : QString());
        // A receipt stored without a valid date leaves the date field as it was.
        if (d.date.isValid())
            setHeaderValue(MrFieldDate, d.date.toString(u"yyyy-MM-dd"));
        setHeaderValue(MrFieldNumber, d.number);
        setHeaderValue(MrFieldWarehouse, names.trimmed(u"WhName"), d.warehouse);
        setHeaderValue(MrFieldSupplier, names.trimmed(u"SupplierName"), d.supplier);
        setHeaderValue(MrFieldClass, names.trimmed(u"ClassName"), d.inoutClass);
        setHeaderValue(MrFieldDepartment, names.trimmed(u"DeptName"), d.department);
        setHeaderValue(MrFieldPerson, names.trimmed(u"PersonName"), d.person);
        setHeaderValue(MrFieldRemark, d.remark);
        setHeaderValue(MrFieldMaker, d.maker);
        setHeaderValue(MrFieldChecker, d.checker);
        setHeaderValue(MrFieldPoster, d.posted);
        // Kept for the next save, which the store refuses when the stored version has moved on
        // from this one.
        setLoadedRowVersion(d.rowVersion);
        showLines(d.lines);
        showWarehouseColumns(warehouse);
    };
}

bool KF_FrmMateIn::mayStartNew() { return CheckLoginPeriod(); }

// The flag belongs to the column, so it holds for all rows at once; a layout without column 001 is
// left alone.
void KF_FrmMateIn::setMaterialEditable(bool editable)
{
    if (const int col = entry->colOf(u"001"); col >= 0)
        entry->layout.col(col).Flags.Edit_Flag = editable;
}

void KF_FrmMateIn::warehouseNewDefaults()
{
    // Materials are typed on a new receipt until a copy fills them.
    setMaterialEditable(true);
}

void KF_FrmMateIn::enableDocumentControls(bool editing)
{
    // The base has to run first, as it sets the controls for the mode; after it, the invoice field
    // is switched off again for status 3, editing.
    MaterialReceiptDocumentWindow::enableDocumentControls(editing);
    // An edited receipt keeps its purchase invoice.
    if (EntryField *f = LrText(MrFieldInvoice); f && editing && operStatus().trimmed() == u"3")
        f->setEnabled(false);
}

QVector<qint64> KF_FrmMateIn::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // In New mode the receipts to step through are those of the business date, oldest id first.
    // The bill code is shared, so receipts made by a settlement that day are among them.
    return navigationIdsOf(conn(),
                           QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillDate = ? AND BillCode = ? "
                                          "ORDER BY InOutMainID"),
                           {Session::current().ctx.Dat_BusinessDate, kMaterialReceiptBillCode});
}

// --------------------------------------------------------------- header fields

void KF_FrmMateIn::warehouseFieldChecked(int index)
{
    // Restricted to status 2, a new receipt, because FillFromSource clears the grid first: run on
    // a stored receipt, it would throw away the lines loaded from it.
    if (index == MrFieldInvoice && !headerText(MrFieldInvoice).trimmed().isEmpty() && operStatus().trimmed() == u"2")
        FillFromSource();
}

void KF_FrmMateIn::applyOperatorRules()
{
    if (EntryField *f = LrText(MrFieldWarehouse))
        limitToOperatorWarehouses(*f);
    for (const QString &code : materialReceiptMoneyCells())
        if (const int col = entry->colOf(code); col >= 0)
            entry->layout.col(col).Specs.Text_Data_Type = TypeUnsignedAmount;
}

// Fills the grid from the invoice named in the header and returns whether the store allowed the
// copy. The supplier is taken over with the lines.
bool KF_FrmMateIn::FillFromSource()
{
    MaterialReceiptCopy copy;
    const BillOutcome o = sessionStore().copyFromInvoice(headerTag(MrFieldInvoice).trimmed().toLongLong(),
                                                         headerText(MrFieldInvoice), copy);
    // Cleared before the outcome is looked at, so a refused copy leaves an empty grid and no lines
    // of an invoice chosen before.
    entry->clearRows();
    if (!o) {
        showOutcome(o);
        // An invoice another receipt carries, or one not open, names nothing here.
        if (o.message != kMaterialReceiptNoInvoiceLines)
            setHeaderValue(MrFieldInvoice, QString(), QString());
    } else {
        if (EntryField *f = LrText(MrFieldNumber))
            f->setReadOnly(true);
        if (EntryField *f = LrText(MrFieldDate))
            f->setEnabled(true);
        setHeaderValue(MrFieldSupplier, copy.supplierName, copy.supplierCode);
        // Asked once for the whole copy; with the plan columns hidden, their cells stay blank and
        // the receipt carries no plan values.
        const bool plan = planColumnsShown();
        const auto &digits = Session::current().params;
        for (const MaterialReceiptInvoiceLine &l : copy.lines) {
            const int row = entry->appendLine();
            entry->setCell(row, u"001", l.material);
            entry->setCell(row, u"002", l.name);
            entry->setCell(row, u"003", l.model);
            entry->setCell(row, u"004", l.unit);
            entry->setCell(row, u"005", blankZero(l.quantity));
            if (plan) {
                entry->setCell(row, u"006", blankZero(l.planPrice));
                // Worked out here, so written with the amount's decimals as a typed quantity gives it.
                entry->setCell(row, u"008", l.planPrice.isZero()
                                                ? QString()
                                                : (l.planPrice * l.quantity).toString(digits.Int_AmountDecimals));
            }
            // The invoice's money is copied as it stands and the price is derived from it, not the
            // reverse. For a quantity of 3, money of 10 and 4 price decimals, the price becomes
            // 3.3333, while the money stays 10 and does not turn into 9.9999.
            entry->setCell(row, u"009", blankZero(l.money));
            // The unit cost of the line's amount; never a division by zero.
            entry->setCell(row, u"007",
                           l.quantity.isZero()
                               ? QString()
                               : (l.money / l.quantity).rounded(digits.Int_PriceDecimals).toString());
        }
    }
    // Runs after a refusal too, so that the padding rows and the totals match the emptied grid.
    entry->PadGridRows();
    entry->LayoutTotalsGrid();
    entry->UpdateAllTotals();
    setMaterialEditable(false);
    return o.ok;
}

// --------------------------------------------------------------- save

bool KF_FrmMateIn::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    // The operator's right to the warehouse is checked again at saving, on the code in the tag,
    // not on the name shown.
    if (EntryField *f = LrText(MrFieldWarehouse); f && !keepsOperatorWarehouse(*f, headerTag(MrFieldWarehouse)))
        return false;
    if (!checkLinesForSave())
        return false;
    // The store writes the new id, number and version into this local draft. On a refusal it is
    // dropped, and the window keeps what it had.
    MaterialReceiptDraft d = draft();
    d.kept = keptRows();
    const BillOutcome o = sessionStore().save(d);
    if (!o) {
        showOutcome(o);
        return false;
    }
    setBillId(d.id);
    // Without the version the save left, the next save from this open window would be refused as
    // if another user had changed the receipt.
    setLoadedRowVersion(d.rowVersion);
    setHeaderValue(MrFieldNumber, d.number);
    ShowMsg(o.message, MsgOk, IconInformation);
    return true;
}

// --------------------------------------------------------------- delete and states

bool KF_FrmMateIn::documentEditable(qint64 id)
{
    const BillOutcome o = sessionStore().checkEditable(id);
    showOutcome(o);
    return o.ok;
}

DocumentWindow::DeleteResult KF_FrmMateIn::deleteDocument(qint64 id)
{
    // documentEditable is just an early guard; the store repeats its checks under the lock, and
    // this outcome is the one that counts.
    return deleteOutcome(sessionStore().remove(id), kMaterialReceiptVanished);
}

bool KF_FrmMateIn::runStateAction(StateAction action)
{
    MaterialReceiptStore store = sessionStore();
    // Runs on the receipt the window holds, and its result tells the caller whether the state
    // really changed.
    return tellOutcome(runActions(store, action, billId()));
}

void registerMaterialReceiptWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmMateInKind, [] { return new KF_FrmMateIn; });
}

} // namespace ly
