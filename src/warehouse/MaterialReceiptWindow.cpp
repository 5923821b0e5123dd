/*
 * Runs the material receipt window on top of DocumentWindow, which supplies the header fields and
 * the entry grid. Header fields keep the visible name or number as text and the code or id as tag;
 * draft() gathers both, with the lines, into the record the store saves, and loadDocument()
 * spreads a stored record back out. Choosing an invoice on a new receipt replaces the lines with
 * the invoice's, while typed lines are completed from the material table and recalculated cell by
 * cell. The warehouse decides whether the plan price columns show, and that visibility is read
 * back when copying and saving.
 */
#include "warehouse/MaterialReceiptWindow.h"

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

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// Built afresh for each use, so it takes the session's connection and warehouse context as they
// are at that moment.
MaterialReceiptStore sessionStore() { return MaterialReceiptStore(conn(), sessionWarehouseContext()); }

QString blankZero(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }

// Starts from the plain document description and sets what is particular to receipts: their tables
// and rights, and which header field plays number, date, maker, checker and poster.
DocumentDescription receiptDescription()
{
    DocumentDescription d = simpleDocumentDescription();
    d.windowName = QStringLiteral("KF_FrmMateIn");
    d.billCode = kMaterialReceiptBillCode;
    d.rightEdit = kMaterialReceiptRightEdit;
    d.rightCheck = kMaterialReceiptRightCheck;
    d.headerTable = QStringLiteral("Gy_InOutMain");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.idColumn = QStringLiteral("InOutMainId");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = QStringLiteral("KF_V_MateIn");
    d.checkerColumn = QStringLiteral("KFChecker");
    d.numberField = MrFieldNumber;
    d.dateField = MrFieldDate;
    d.makerField = MrFieldMaker;
    d.checkerField = MrFieldChecker;
    d.postedField = MrFieldPoster;
    d.editorBecomesMaker = true;
    d.enterTabLimit = 7;
    return d;
}

} // namespace

KF_FrmMateIn::KF_FrmMateIn(QWidget *parent) : DocumentWindow(receiptDescription(), parent)
{
    // A copied receipt holds exactly its invoice's lines.
    entry->doubleClickOpens = [this](int row) {
        // Only opening an unmarked row, which would begin a new line, is refused; rows already
        // marked still open, and so does any row in status "1".
        if (isCopied() && !entry->isMarked(row) && operStatus() != u"1") {
            ShowMsg(kMaterialReceiptCopiedNoNewLine, MsgOk, IconStop);
            return false;
        }
        return true;
    };
}

// The grid's own hidden flag on column 006 is the only record of this; ApplyWarehouseSettings sets
// it. A layout without that column counts as not shown.
bool KF_FrmMateIn::planColumnsShown() const
{
    const int col = entry->colOf(u"006");
    return col >= 0 && !WglrGrid->ColHidden(col);
}

// Judged by the invoice text alone, so clearing the field ends the copied state even if a tag is
// still held.
bool KF_FrmMateIn::isCopied() const { return !headerText(MrFieldInvoice).trimmed().isEmpty(); }

MaterialReceiptDraft KF_FrmMateIn::draft() const
{
    MaterialReceiptDraft d;
    // Status "2" is a new receipt and goes out with id 0, whatever bill id the window still holds.
    d.id = operStatus().trimmed() == u"2" ? 0 : billId();
    d.number = headerText(MrFieldNumber).trimmed();
    d.invoiceNum = headerText(MrFieldInvoice).trimmed();
    // The id sits in the tag and the number in the text; with the text empty the id is 0 too, so
    // the two cannot disagree.
    d.invoiceId = d.invoiceNum.isEmpty() ? 0 : headerTag(MrFieldInvoice).trimmed().toLongLong();
    d.date = QDate::fromString(headerText(MrFieldDate).trimmed(), Qt::ISODate);
    d.warehouse = headerTag(MrFieldWarehouse).trimmed();
    // A code field whose text was emptied names nothing, whatever its tag kept.
    const auto code = [this](int index) {
        return headerText(index).trimmed().isEmpty() ? QString() : headerTag(index).trimmed();
    };
    d.supplier = code(MrFieldSupplier);
    d.inoutClass = code(MrFieldClass);
    d.department = code(MrFieldDepartment);
    d.person = code(MrFieldPerson);
    d.remark = headerText(MrFieldRemark).trimmed();
    d.planColumnsShown = planColumnsShown();
    // Lines count from 1 and need not match grid row numbers, hence rowOfLine. Cells travel as
    // trimmed text, and any conversion is left to the store.
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        MaterialReceiptLine l;
        l.material = entry->cell(row, u"001").trimmed();
        l.quantity = entry->cell(row, u"005").trimmed();
        l.price = entry->cell(row, u"007").trimmed();
        l.money = entry->cell(row, u"009").trimmed();
        l.planPrice = entry->cell(row, u"006").trimmed();
        l.planMoney = entry->cell(row, u"008").trimmed();
        d.lines.append(l);
    }
    return d;
}

// --------------------------------------------------------------- loading and new

bool KF_FrmMateIn::loadDocument(qint64 id)
{
    // Read before any field is touched, so an id that yields no receipt leaves the window as it
    // was.
    const std::optional<MaterialReceiptDraft> d = sessionStore().load(id);
    if (!d)
        return false;
    // Separate subselects without a FROM always give one row: a code with no match yields a null
    // name for that field alone, where a join could lose the others.
    const RecordSet names = conn().query(
        QStringLiteral("SELECT (SELECT WhName FROM gy_warehouse WHERE WhCode = ?) AS WhName, "
                       "(SELECT SupplierName FROM Gy_Supplier WHERE SupplierCode = ?) AS SupplierName, "
                       "(SELECT InOutClassName FROM Gy_InOutClass WHERE InOutClassCode = ?) AS ClassName, "
                       "(SELECT DeptName FROM Gy_Department WHERE DeptCode = ?) AS DeptName, "
                       "(SELECT PersonName FROM Gy_Person WHERE PersonCode = ?) AS PersonName"),
        {d->warehouse, d->supplier, d->inoutClass, d->department, d->person});
    setHeaderValue(MrFieldInvoice, d->invoiceNum, d->invoiceId != 0 ? QString::number(d->invoiceId) : QString());
    if (d->date.isValid())
        setHeaderValue(MrFieldDate, d->date.toString(u"yyyy-MM-dd"));
    setHeaderValue(MrFieldNumber, d->number);
    setHeaderValue(MrFieldWarehouse, names.trimmed(u"WhName"), d->warehouse);
    setHeaderValue(MrFieldSupplier, names.trimmed(u"SupplierName"), d->supplier);
    setHeaderValue(MrFieldClass, names.trimmed(u"ClassName"), d->inoutClass);
    setHeaderValue(MrFieldDepartment, names.trimmed(u"DeptName"), d->department);
    setHeaderValue(MrFieldPerson, names.trimmed(u"PersonName"), d->person);
    setHeaderValue(MrFieldRemark, d->remark);
    setHeaderValue(MrFieldMaker, d->maker);
    setHeaderValue(MrFieldChecker, d->checker);
    setHeaderValue(MrFieldPoster, d->posted);
    for (const MaterialReceiptLine &l : d->lines) {
        const int row = entry->appendLine();
        entry->setCell(row, u"001", l.material);
        entry->setCell(row, u"002", l.name);
        entry->setCell(row, u"003", l.model);
        entry->setCell(row, u"004", l.unit);
        // Only zeros are blanked; any other value keeps the text it was loaded with, so "12.50"
        // stays "12.50" and "0.00" becomes empty.
        const auto blank = [](const QString &t) { return leadingDecimal(t).isZero() ? QString() : t; };
        entry->setCell(row, u"005", blank(l.quantity));
        entry->setCell(row, u"006", blank(l.planPrice));
        entry->setCell(row, u"007", blank(l.price));
        entry->setCell(row, u"008", blank(l.planMoney));
        entry->setCell(row, u"009", blank(l.money));
    }
    // Has to follow the header values, since it looks the warehouse up by the text now in the
    // field and shows or hides the plan columns accordingly.
    ApplyWarehouseSettings(MrFieldWarehouse);
    return true;
}

bool KF_FrmMateIn::mayStartNew() { return CheckLoginPeriod(); }

// The switch lives in the layout's column flags, so it covers the whole material column, not
// single rows. A layout without column 001 is left alone.
void KF_FrmMateIn::setMaterialEditable(bool editable)
{
    if (const int col = entry->colOf(u"001"); col >= 0)
        entry->layout.col(col).Flags.Edit_Flag = editable;
}

void KF_FrmMateIn::newDocumentDefaults()
{
    // Materials are typed on a new receipt until a copy fills them.
    setMaterialEditable(true);
}

void KF_FrmMateIn::enableDocumentControls(bool editing)
{
    // An edited receipt keeps its purchase invoice.
    if (EntryField *f = LrText(MrFieldInvoice); f && editing && operStatus().trimmed() == u"3")
        f->setEnabled(false);
}

// For a new receipt, browsing covers the receipts of the login's business date that have
// BanlanceId 0, in id order; every other mode uses the base window's list.
QVector<qint64> KF_FrmMateIn::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    const RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillDate = ? AND BillCode = ? "
                                                     "AND BanlanceId = 0 ORDER BY InOutMainID"),
                                      {Session::current().ctx.Dat_BusinessDate, kMaterialReceiptBillCode});
    QVector<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

// --------------------------------------------------------------- header fields

void KF_FrmMateIn::headerFieldChecked(int index)
{
    // Copying happens only on a new receipt with an invoice filled in. On a stored one it would
    // clear the lines and replace them.
    if (index == MrFieldInvoice && !headerText(MrFieldInvoice).trimmed().isEmpty() && operStatus().trimmed() == u"2")
        FillFromSource();
    ApplyWarehouseSettings(index);
}

// The date has no lookup, and neither has an index without a field; both return an empty query.
// For the rest the field's layout names the lookup, which is given the operator's code.
StoredQuery KF_FrmMateIn::headerLookupQuery(int index)
{
    EntryField *f = LrText(index);
    if (!f || index == MrFieldDate)
        return {};
    return GetHelpFilter(conn(), f->fieldLayout().helpCode, QStringLiteral("czybm"),
                         Session::current().ctx.Str_OperatorCode);
}

void KF_FrmMateIn::applyOperatorRules()
{
    if (EntryField *f = LrText(MrFieldWarehouse))
        limitToOperatorWarehouses(*f);
}

// Called for every checked header field, but acts only for the warehouse. It sets the plan
// columns, then the number shown on a new receipt, then the totals grid.
void KF_FrmMateIn::ApplyWarehouseSettings(int index)
{
    if (index != MrFieldWarehouse)
        return;
    // The text may be a typed code or a name filled in by loading, so both columns are tried.
    const QString text = headerText(MrFieldWarehouse).trimmed();
    const RecordSet rs = conn().query(QStringLiteral("SELECT pricemode FROM gy_warehouse WHERE WhCode = ? OR WhName = ?"),
                                      {text, text});
    // A warehouse that is not found leaves the plan columns as they were. Otherwise both columns
    // change together, each only if the layout has it.
    if (!rs.eof()) {
        const bool plan = rs.trimmed(u"pricemode") == QStringLiteral("计划价法");
        for (const QStringView code : {QStringView(u"006"), QStringView(u"008")})
            if (const int col = entry->colOf(code); col >= 0)
                WglrGrid->setColHidden(col, !plan);
    }
    // A stored receipt keeps its number; a new one shows what it would take.
    if (operStatus().trimmed() == u"2") {
        // The preview depends on the date, so an empty or unreadable date falls back to the
        // login's business date.
        QDate date = QDate::fromString(headerText(MrFieldDate).trimmed(), Qt::ISODate);
        if (!date.isValid())
            date = Session::current().ctx.Dat_BusinessDate;
        setHeaderValue(MrFieldNumber, sessionStore().previewNumber(date));
    }
    // Comes last so that the totals are laid out against the columns as they now stand.
    entry->LayoutTotalsGrid();
}

// Replaces all lines with those of the chosen invoice and takes its supplier. Returns whether the
// copy succeeded.
bool KF_FrmMateIn::FillFromSource()
{
    MaterialReceiptCopy copy;
    const BillOutcome o = sessionStore().copyFromInvoice(headerTag(MrFieldInvoice).trimmed().toLongLong(),
                                                         headerText(MrFieldInvoice), copy);
    // Emptied before the outcome is looked at: a refused copy leaves no lines of an earlier
    // invoice behind.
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
        // Asked once for the whole copy. With the columns hidden, plan price and plan amount stay
        // empty in the rows, and draft() sends them empty.
        const bool plan = planColumnsShown();
        for (const MaterialReceiptInvoiceLine &l : copy.lines) {
            const int row = entry->appendLine();
            entry->setCell(row, u"001", l.material);
            entry->setCell(row, u"002", l.name);
            entry->setCell(row, u"003", l.model);
            entry->setCell(row, u"004", l.unit);
            entry->setCell(row, u"005", blankZero(l.quantity));
            if (plan) {
                entry->setCell(row, u"006", blankZero(l.planPrice));
                entry->setCell(row, u"008", l.planPrice.isZero() ? QString() : (l.planPrice * l.quantity).toString());
            }
            // The invoice amount is written as it is and recalc is not called. With 100 for 3
            // pieces and two price decimals the price shows 33.33, and multiplying back would turn
            // the amount into 99.99.
            entry->setCell(row, u"009", blankZero(l.money));
            // The unit cost of the line's amount; never a division by zero.
            entry->setCell(row, u"007",
                           l.quantity.isZero()
                               ? QString()
                               : (l.money / l.quantity).rounded(Session::current().params.Int_PriceDecimals).toString());
        }
    }
    // Padding follows the appended lines, and the totals are summed once at the end instead of
    // after each cell.
    entry->PadGridRows();
    entry->LayoutTotalsGrid();
    entry->UpdateAllTotals();
    // Stays locked until newDocumentDefaults unlocks the column for the next new receipt.
    setMaterialEditable(false);
    return o.ok;
}

// --------------------------------------------------------------- lines

CellCheck KF_FrmMateIn::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex;
    // Columns other than the material are never refused here; quantity, price and amount only set
    // off the recalculation of the cells that depend on them.
    if (code != u"001") {
        if (code == u"005" || code == u"007" || code == u"009")
            recalc(row, code);
        return CellCheck::passed();
    }
    const QString text = entry->cell(row, u"001").trimmed();
    // An emptied material clears its name, model and unit but leaves the quantity and money cells
    // alone.
    if (text.isEmpty()) {
        for (const QStringView c : {QStringView(u"002"), QStringView(u"003"), QStringView(u"004")})
            entry->setCell(row, c, QString());
        return CellCheck::passed();
    }
    // Accepts a code or a name and passes over stopped materials. When several match, the lowest
    // code wins.
    const RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, MName, model, primaryunitname, planprice FROM gy_material "
                                                     "WHERE COALESCE(stopflag, 0) = 0 AND (MNumber = ? OR MName = ?) ORDER BY MNumber"),
                                      {text, text});
    if (rs.eof())
        return CellCheck::refused(QStringLiteral("此物料编码不存在!"));
    // Writes the code back, so a material typed by name ends up as its code, which is what draft()
    // reads from this column.
    entry->setCell(row, u"001", rs.trimmed(u"MNumber"));
    entry->setCell(row, u"002", rs.trimmed(u"MName"));
    entry->setCell(row, u"003", rs.trimmed(u"model"));
    entry->setCell(row, u"004", rs.trimmed(u"primaryunitname"));
    // Must come before the recalculation, which multiplies the quantity by this cell to get the
    // plan amount.
    entry->setCell(row, u"006", rs.dec(u"planprice").toString());
    recalc(row, u"005");
    recalc(row, u"007");
    return CellCheck::passed();
}

void KF_FrmMateIn::recalcRow(int row, int col) { recalc(row, entry->layout.col(col).Texts.ColIndex); }

// Keeps quantity (005), price (007) and amount (009) in step. Changing quantity or price
// recomputes the amount: 3 at 2.5 gives 7.5. Changing the amount recomputes the price: 10 for 4
// pieces gives 2.5. The plan amount (008) follows the quantity only.
void KF_FrmMateIn::recalc(int row, QStringView changedColumn)
{
    const auto &ctx = Session::current().params;
    const Decimal q = leadingDecimal(entry->cell(row, u"005"));
    const Decimal p = leadingDecimal(entry->cell(row, u"007"));
    // A zero product is shown as an empty cell, so clearing the quantity clears the amount as
    // well.
    const auto amount = [&](const Decimal &v) { return v.isZero() ? QString() : v.toString(ctx.Int_AmountDecimals); };
    if (changedColumn == u"005") {
        entry->setCell(row, u"009", amount(q * p));
        entry->setCell(row, u"008", amount(q * leadingDecimal(entry->cell(row, u"006"))));
    } else if (changedColumn == u"007") {
        entry->setCell(row, u"009", amount(q * p));
    } else if (changedColumn == u"009") {
        const Decimal m = leadingDecimal(entry->cell(row, u"009"));
        // Without a quantity there is nothing to divide by, and a zero quotient is not written
        // either; the price then keeps its text.
        if (!q.isZero() && !(m / q).isZero())
            entry->setCell(row, u"007", (m / q).toString(ctx.Int_PriceDecimals));
    }
}

// --------------------------------------------------------------- save

bool KF_FrmMateIn::checkLinesForSave()
{
    // Stops at the first cell that fails, going line by line and left to right, so the operator
    // sees one message at a time.
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        for (int c = entry->beginCol(); c <= entry->lastCol(); ++c) {
            const GridColumn &col = entry->layout.col(c);
            const QString text = WglrGrid->TextMatrix(row, c).trimmed();
            const int rule = col.Specs.NotAllowEmpty_Type;
            // The layout sets the rule per column: 1 refuses empty text, 2 refuses a zero value. A
            // cell holding "0" passes rule 1 and fails rule 2.
            if ((rule == 1 && text.isEmpty()) || (rule == 2 && leadingDecimal(text).isZero())) {
                ShowMsg(QStringLiteral("(第 ") + QString::number(n) + QStringLiteral(" 条单据分录)-") +
                            col.Texts.EmptyMessage,
                        MsgOk, IconStop);
                // The message and the focus both use the line number n, not the grid row.
                focusLineCell(n, col.Texts.ColIndex);
                return false;
            }
        }
    }
    return true;
}

// Header, operator's warehouse and lines are checked in that order before the store is called; any
// refusal returns false with nothing written.
bool KF_FrmMateIn::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    if (EntryField *f = LrText(MrFieldWarehouse); f && !keepsOperatorWarehouse(*f, headerTag(MrFieldWarehouse)))
        return false;
    if (!checkLinesForSave())
        return false;
    // Not const, because save works on this draft and its id and number are read again afterwards.
    MaterialReceiptDraft d = draft();
    const BillOutcome o = sessionStore().save(d);
    if (!o) {
        showOutcome(o);
        return false;
    }
    // A new receipt went in with id 0 and a previewed number. Taking both from the saved draft
    // ties the window to the stored receipt, so later actions that use billId() reach it.
    setBillId(d.id);
    setHeaderValue(MrFieldNumber, d.number);
    ShowMsg(o.message, MsgOk, IconInformation);
    return true;
}

// --------------------------------------------------------------- delete and states

bool KF_FrmMateIn::documentEditable(qint64 id)
{
    // The store decides from the id, not from what the window shows.
    const BillOutcome o = sessionStore().checkEditable(id);
    showOutcome(o);
    return o.ok;
}

DocumentWindow::DeleteResult KF_FrmMateIn::deleteDocument(qint64 id)
{
    return deleteOutcome(sessionStore().remove(id), kMaterialReceiptVanished);
}

// One store serves the whole action, which works on the receipt under billId() and not on unsaved
// cells.
bool KF_FrmMateIn::runStateAction(StateAction action)
{
    MaterialReceiptStore store = sessionStore();
    return tellOutcome(runActions(store, action, billId()));
}

void registerMaterialReceiptWindows(WindowRegistry &registry)
{
    // Registers only a way to make the window; none is created until the registry calls it.
    registry.registerKind(KF_FrmMateInKind, [] { return new KF_FrmMateIn; });
}

} // namespace ly
