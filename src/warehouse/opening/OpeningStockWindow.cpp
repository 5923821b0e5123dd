/*
 * Runs the entry window for opening stock bills on top of the warehouse document template:
 * describe() names the tables, header fields and columns, and the overrides supply what is special
 * to these bills. What is on screen goes through draft() and lineOfRow() to the store, and stored
 * bills come back through readDocument(), showLines() and showLine(). Entries are judged cell by
 * cell in checkGridCell(), with the warehouse itself judged in warehouseFieldChecked().
 * applyOperatorRules() fills ctx_ and initDone_, so it has to run before anything that depends on
 * the stock options or the completed flag. loadedDate_ carries a stored bill's date from its load
 * or save to the next draft().
 */
#include "warehouse/opening/OpeningStockWindow.h"

#include "basedata/WarehouseAccessField.h"
#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "db/RecordSet.h"
#include "warehouse/closing/OpeningProcedures.h"
#include "warehouse/opening/OpeningStockLineRules.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseCellRules.h"
#include "warehouse/posting/WarehouseLineCells.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"
#include "warehouse/posting/WarehouseWindowSteps.h"

namespace ly {

namespace {

// A zero becomes an empty cell, so on screen a line with price 0 looks the same as one with no
// price entered.
QString numberText(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }
QString dateText(const QDate &d) { return d.isValid() ? d.toString(u"yyyy-MM-dd") : QString(); }

Connection &conn() { return Session::current().DataConnect(); }

// Nothing to audit, open or close: the standard toolbar without those.
QVector<DocumentButton> openingToolbar()
{
    return documentToolbarWithout({QStringLiteral("shsh"), QStringLiteral("shqs"), QStringLiteral("fgh4"),
                                   QStringLiteral("dk"), QStringLiteral("gb")});
}

WarehouseDocumentDescription describe()
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    // The date index is -1 because the header has no date field; the bill's date travels in
    // loadedDate_ and draft() instead.
    d = simpleDocumentDescription({.windowName = QStringLiteral("KF_StartInput"), .billCode = kOpeningStockBillCode,
                                   .rightEdit = kOpeningStockRight, .headerTable = QStringLiteral("Kf_StartMain"),
                                   .lineTable = QStringLiteral("Kf_StartSub"), .idColumn = QStringLiteral("StartMainId"),
                                   .view = QStringLiteral("KF_V_Start")},
                                  {.number = OpeningNumberField, .date = -1, .posted = OpeningPostedField});
    d.checkerColumn = QStringLiteral("ChalkitupMan");
    d.viewNeverAudits = true;
    d.toolbar = openingToolbar();
    d.enterTabLimit = 6;
    d.newEntryFocusField = OpeningWarehouseField;
    // The series runs per warehouse: no number before the warehouse is accepted.
    d.previewNumberAtNew = false;
    w.warehouseField = OpeningWarehouseField;
    w.areaColumns = {QStringLiteral("005")};
    // Pairs the area name shown in "005" with the code held under kLineAreaCode. The two describe
    // one area, so code that clears one must clear the other, as warehouseFieldChecked() does.
    w.keptCodes = {{QStringLiteral("005"), kLineAreaCode}};
    w.storageAreaColumn = QStringLiteral("005");
    w.materialColumn = QStringLiteral("001");
    return w;
}

} // namespace

KF_StartInput::KF_StartInput(QWidget *parent) : WarehouseDocumentWindow(describe(), parent)
{
    setWindowTitle(QStringLiteral("期初数据录入"));
    // Opening stock has no colours.
    if (QWidget *colours = findChild<QWidget *>(QStringLiteral("FraColour")))
        colours->hide();
    // Nothing is in stock before the initialisation: the grid offers no stock query.
    WglrGrid->setContextMenuPolicy(Qt::NoContextMenu);
    // The check reads ctx_ when it runs, not here: during construction ctx_ still has its
    // defaults. An area is demanded only when the option is on and the column is shown, so nobody
    // is asked for a cell they cannot see.
    checkLinesBeforeLeaving([this](bool areaShown, int row) {
        const bool areaRequired = ctx_.stockOptions[KF_Area] != 0 && areaShown;
        return checkOpeningStockLine(ctx_.stockOptions, areaRequired, warehouseLineCells(*entry, row));
    });
    // A material entered is confirmed by the save as its cell takes it; the
    // store asks of a line stored before only that its material is there.
    entry->confirmKeptIn(QStringLiteral("001"), [] { return lineMaterialRule(QStringLiteral("stopflag = 0")); });
}

// Built anew for each use, so each load, save or delete starts from the session's connection and
// from ctx_ as it stands then.
OpeningStockStore KF_StartInput::store() const { return OpeningStockStore(conn(), ctx_); }

// --------------------------------------------------------------- the bill on screen

OpeningStockDraft KF_StartInput::draft() const
{
    OpeningStockDraft d;
    d.id = billId();
    // A bill not yet stored has id 0 and no row version to compare, which -1 marks.
    d.rowVer = d.id == 0 ? -1 : loadedRowVersion();
    d.number = headerText(OpeningNumberField).trimmed();
    // A new bill takes the business date; a stored one keeps the date it was loaded or last saved
    // with, so editing it on a later day does not move it.
    d.date = d.id == 0 ? Session::current().ctx.Dat_BusinessDate : loadedDate_;
    // The tag of a header field holds the code and its text the name, as readDocument() sets them.
    // The draft takes codes from the tags, and only the number from the text.
    d.warehouse = headerTag(OpeningWarehouseField).trimmed();
    d.supplier = headerTag(OpeningSupplierField).trimmed();
    d.dept = headerTag(OpeningDeptField).trimmed();
    d.person = headerTag(OpeningPersonField).trimmed();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    return d;
}

OpeningStockLine KF_StartInput::lineOfRow(int row) const
{
    const EntryGrid &e = *entry;
    OpeningStockLine l;
    // The three number cells share the one l.unreadNumber of this line, which is why the lambda
    // captures by reference and stands after l.
    const auto num = [&](QStringView key) { return gridNumber(e, row, key, l.unreadNumber); };
    readGridLinePlace(e, row, l);
    l.materialName = e.cell(row, u"002").trimmed();
    l.model = e.cell(row, u"003").trimmed();
    l.unit = e.cell(row, u"004").trimmed();
    l.areaName = e.cell(row, u"005").trimmed();
    l.quantity = num(u"007");
    l.price = num(u"008");
    l.money = num(u"009");
    l.invalidDate = parseDocumentDate(e.cell(row, u"010").trimmed());
    l.batchManaged = cellFlagSet(e.cell(row, kLineBatchFlag));
    l.shelfLife = cellFlagSet(e.cell(row, kLineShelfFlag));
    return l;
}

void KF_StartInput::showLine(int row, const OpeningStockLine &l)
{
    EntryGrid &e = *entry;
    showLinePlace(e, row, l);
    // showBatchAndExpiry() finds the expiry column's state from this flag in the grid, so it has
    // to be written with the line, before that method runs.
    e.setCell(row, kLineShelfFlag, cellFlag(l.shelfLife));
    e.setCell(row, u"007", numberText(l.quantity));
    e.setCell(row, u"008", numberText(l.price));
    e.setCell(row, u"009", numberText(l.money));
    e.setCell(row, u"010", dateText(l.invalidDate));
}

void KF_StartInput::showLines(const QVector<OpeningStockLine> &lines)
{
    // Redrawing is held back while the rows are replaced, so the grid does not repaint for each
    // line. Padding and totals come after the last line, since both depend on the finished set of
    // rows.
    WglrGrid->setRedraw(false);
    entry->clearRows();
    for (const OpeningStockLine &l : lines)
        showLine(entry->appendLine(), l);
    entry->PadGridRows();
    entry->UpdateAllTotals();
    WglrGrid->setRedraw(true);
    showWarehouseColumns();
    // Comes after the rows are filled: it scans their flags, and on an empty grid it would hide
    // both columns.
    showBatchAndExpiry();
}

DocumentWindow::DocumentShowing KF_StartInput::readDocument(qint64 id)
{
    // Everything is read before anything is shown. A bill that is not there gives an empty
    // showing, and a failing read leaves by exception before a single field has changed.
    std::optional<OpeningStockDraft> d = store().load(id);
    if (!d)
        return {};
    // Read here and handed to the closure, so that showing the bill does not have to read the
    // warehouse's columns.
    const WarehouseColumns warehouse = readWarehouseColumns(d->warehouse);
    // The closure owns the draft by move, because it runs after this method's locals are gone.
    return [this, d = std::move(*d), warehouse] {
        setLoadedRowVersion(d.rowVer);
        loadedDate_ = d.date;
        setHeaderValue(OpeningNumberField, d.number);
        setHeaderValue(OpeningWarehouseField, d.whName, d.warehouse);
        setHeaderValue(OpeningSupplierField, d.supplierName, d.supplier);
        setHeaderValue(OpeningDeptField, d.deptName, d.dept);
        setHeaderValue(OpeningPersonField, d.personName, d.person);
        setHeaderValue(OpeningPostedField, d.posted);
        // Lines are only appended here, without the clearing, padding and totalling of
        // showLines(), so the closure counts on a grid that has been emptied.
        for (const OpeningStockLine &l : d.lines)
            showLine(entry->appendLine(), l);
        showWarehouseColumns(warehouse);
        showBatchAndExpiry();
    };
}

void KF_StartInput::VisulGrid()
{
    // A column the layout does not have gives a negative index and is passed over.
    const auto show = [this](QStringView key, bool on) {
        if (const int c = entry->colOf(key); c >= 0)
            WglrGrid->setColHidden(c, !on);
    };
    show(u"005", ctx_.stockOptions[KF_Area] != 0);
    show(u"006", ctx_.stockOptions[KF_Batch] != 0);
    show(u"010", ctx_.stockOptions[KF_Quan] != 0);
    // The totals grid is laid out again whenever columns are shown or hidden, so that it keeps
    // matching the columns above it.
    entry->LayoutTotalsGrid();
}

void KF_StartInput::showBatchAndExpiry()
{
    // One line is enough to show a column. With three lines of which only the second is batch
    // managed, "006" shows; once that line is deleted, lineDeleted() comes here again and the
    // column goes.
    bool batch = false, shelf = false;
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        batch = batch || cellFlagSet(entry->cell(row, kLineBatchFlag));
        shelf = shelf || cellFlagSet(entry->cell(row, kLineShelfFlag));
    }
    // With the option off the column is left as it is: hiding it then is the work of VisulGrid()
    // and checkGridCell().
    if (const int c = entry->colOf(u"006"); c >= 0 && ctx_.stockOptions[KF_Batch] != 0)
        WglrGrid->setColHidden(c, !batch);
    if (const int c = entry->colOf(u"010"); c >= 0 && ctx_.stockOptions[KF_Quan] != 0)
        WglrGrid->setColHidden(c, !shelf);
    entry->LayoutTotalsGrid();
}

void KF_StartInput::blankDocument() { VisulGrid(); }

QVector<qint64> KF_StartInput::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // Opening bills carry no business date: new entry goes through all of
    // the operator's.
    return navigationIdsOf(conn(), QStringLiteral("SELECT StartMainId FROM Kf_StartMain ORDER BY StartMainId"));
}

// --------------------------------------------------------------- states

bool KF_StartInput::mayStartNew()
{
    // Read again: another workstation may have completed it since the
    // window opened. A flag that cannot be read stops the new bill.
    if (!IsStockInitDone(conn()))
        return true;
    ShowMsg(kOpeningStockInitDoneMessage, MsgOk, IconStop);
    return false;
}

void KF_StartInput::enableDocumentControls(bool editing)
{
    // The template sets the states first and the steps below only switch off. In the other order
    // the template could turn the keys or the warehouse field on again.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    if (!editing && initDone_)
        for (const char *key : {"xz", "xg", "sc"})
            if (QAction *a = button(QString::fromLatin1(key)))
                a->setEnabled(false);
    // A stored bill keeps its warehouse.
    if (editing && operStatus().trimmed() == u"3")
        if (EntryField *f = LrText(OpeningWarehouseField))
            f->setEnabled(false);
}

void KF_StartInput::applyOperatorRules()
{
    // The flag the keys follow is part of the set-up: one that cannot be
    // read leaves the window without it, never "not completed".
    initDone_ = IsStockInitDone(conn());
    // Has to be set before the columns are laid out in the next step, which takes its options.
    ctx_ = sessionWarehouseContext();
    ShowStockOptionColumns(conn(), *WglrGrid, design.gridCode, entry->layout, ctx_.stockOptions);
    if (EntryField *f = LrText(OpeningWarehouseField))
        limitToOperatorWarehouses(*f);
}

bool KF_StartInput::judgeWarehouse(const QString &warehouse)
{
    try {
        // A registered judge has the whole say: returning normally means the warehouse is
        // accepted, and a refusal arrives as an OpeningRefusal. The questions below are asked only
        // when none is registered.
        if (const ProcedureFn *judge = ProcedureRegistry::instance().find(u"KF_SP_JudgeStart")) {
            (*judge)(conn(), {warehouse});
            return true;
        }
        // Without the server's judge the window asks the same questions.
        if (IsStockInitDone(conn())) {
            ShowMsg(kOpeningStockInitDoneMessage, MsgOk, IconStop);
            return false;
        }
        if (warehouseOpeningClosed(conn(), warehouse)) {
            ShowMsg(kOpeningStockWarehouseClosedMessage, MsgOk, IconStop);
            return false;
        }
        return true;
    } catch (const OpeningRefusal &e) {
        ShowMsg(e.message().trimmed(), MsgOk, IconStop); // the judge's own words
    } catch (const std::exception &e) {
        ShowMsg(caughtFailureMessage(QStringLiteral("opening stock: warehouse judge"), e), MsgOk, IconStop);
    }
    // Each caught failure ends here too, so a warehouse whose state could not be read counts as
    // refused.
    return false;
}

void KF_StartInput::warehouseFieldChecked(int index)
{
    if (index != OpeningWarehouseField || operStatus() == u"1")
        return;
    EntryField *f = LrText(index);
    const QString wh = warehouseCode();
    // A disabled field is not judged, which covers a stored bill whose warehouse is fixed; an
    // empty one has nothing to judge.
    if (!f || !f->isEnabled() || wh.isEmpty())
        return;
    if (judgeWarehouse(wh)) {
        // Areas typed for another warehouse go; those of this one stay.
        QStringList areas;
        // The codes of all rows are gathered first, so that one call judges them together instead
        // of one per row.
        for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row)
            areas << entry->cell(row, kLineAreaCode);
        const QSet<QString> leaves = warehouseLeafAreas(conn(), wh, areas);
        // Codes are looked up trimmed and in lower case: a cell holding "A01 " stays if the set
        // has "a01".
        for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row)
            if (!leaves.contains(entry->cell(row, kLineAreaCode).trimmed().toLower())) {
                entry->setCell(row, u"005", QString());
                entry->setCell(row, kLineAreaCode, QString());
            }
        return;
    }
    // The template previewed the warehouse's number as it took the field:
    // a refused warehouse numbers nothing.
    setHeaderValue(index, QString(), QString());
    setHeaderValue(OpeningNumberField, QString());
    focusHeaderField(index);
}

// --------------------------------------------------------------- saving and deleting

bool KF_StartInput::saveDocument()
{
    if (!warehouseHeaderReadyForSave(*this))
        return false;
    // The draft is used again after the save: its id for reading the bill back, its date and
    // number for the window.
    OpeningStockDraft d = draft();
    if (!saveShownDraft(*this, store(), d))
        return false;
    // From now on the bill has an id, so the next draft() takes this date instead of the business
    // date.
    loadedDate_ = d.date;
    setHeaderValue(OpeningNumberField, d.number);
    // What the store kept: a batch, expiry date or area the material or the
    // warehouse does not keep is gone. The bill is on file: a read that
    // fails then is told as what it is, the lines shown as saved.
    std::optional<OpeningStockDraft> stored;
    bool unread = false;
    // Has its own catch because the save has already succeeded: a failure here must not make the
    // method return false.
    try {
        stored = store().load(d.id);
    } catch (const std::exception &) {
        unread = true;
    }
    // The draft's lines also stand in when the read worked but found no bill.
    showLines(stored ? stored->lines : d.lines);
    if (unread)
        ShowMsg(committedButUnread(Committed::SavedNotShown), MsgOk, IconInformation);
    return true;
}

DocumentWindow::DeleteResult KF_StartInput::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kOpeningStockVanishedMessage);
}

bool KF_StartInput::documentEditable(qint64 id) { return tellOutcome(store().editable(id)); }

// --------------------------------------------------------------- line checks

CellCheck KF_StartInput::checkGridCell(int row, int col)
{
    // The check works on a map of the row's cells, and what it changes reaches the grid only in
    // the loop after it has passed.
    OpeningStockCells cells = warehouseLineCells(*entry, row);
    entry->takeKeptCode(cells, row, col);
    OpeningStockLineContext where;
    where.warehouse = warehouseCode();
    where.businessDate = Session::current().ctx.Dat_BusinessDate;
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    const QString key = entry->layout.col(col).Texts.ColIndex.trimmed();
    BillOutcome o;
    try {
        // std::overflow_error is itself a std::exception, so its handler must stay first or the
        // out-of-range message would not be reached.
        o = checkOpeningStockCell(conn(), ctx_.stockOptions, where, cells, key);
    } catch (const std::overflow_error &) {
        return CellCheck::refused(outOfRangeMessage());
    } catch (const std::exception &e) {
        return CellCheck::refused(caughtFailureMessage(QStringLiteral("opening stock: line check"), e));
    }
    // A refusal may name another column than the one being left; -1 stands for none named.
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : entry->colOf(o.column));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    // A new material can change the row's batch and expiry flags, so the columns are judged again,
    // after the loop has put the new flags in the grid.
    if (key == u"001") {
        showBatchAndExpiry();
    } else if (key == u"006" && ctx_.stockOptions[KF_Batch] == 0) {
        if (const int c = entry->colOf(u"006"); c >= 0)
            WglrGrid->setColHidden(c, true);
        entry->LayoutTotalsGrid();
    } else if (key == u"010" && ctx_.stockOptions[KF_Quan] == 0) {
        if (const int c = entry->colOf(u"010"); c >= 0)
            WglrGrid->setColHidden(c, true);
        entry->LayoutTotalsGrid();
    }
    // A message can come with a pass: it is shown, and the entry still stands.
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, IconStop);
    return CellCheck::passed();
}

QString KF_StartInput::currentStockMessage(int row)
{
    // The stock is looked up by codes and batch, while the names passed below come from the
    // visible cells.
    const StockKey key{warehouseCode(), entry->cell(row, kLineAreaCode).trimmed(), entry->cell(row, u"001").trimmed(),
                       entry->cell(row, u"006").trimmed()};
    return CurrentStockMessage(conn(), key, headerText(OpeningWarehouseField), entry->cell(row, u"005"),
                               entry->cell(row, u"002"), 0);
}

void registerOpeningStockWindow(WindowRegistry &registry)
{
    registry.registerKind(KF_StartInputKind, [] { return new KF_StartInput; });
}

} // namespace ly
