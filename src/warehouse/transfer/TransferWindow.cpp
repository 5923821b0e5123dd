/*
 * Shows a stock transfer between two warehouses in a form and grid, and turns what the operator
 * sees back into the draft that TransferStore checks and writes. Loading copies a stored draft
 * into the header fields and rows. Typing in a cell runs the line rules against a context built
 * from the shown state, and saving gathers the draft again and takes over the number, maker and
 * line numbering the save gave it. Two things outlive these steps: the pair kept on each row
 * (typed mark, stored line number), and the loaded issue's id with its sending warehouse. Load,
 * new document and save each have to refresh that issue and warehouse, because the cell checks
 * rely on them.
 */
#include "warehouse/transfer/TransferWindow.h"

#include "basedata/WarehouseAccessField.h"
#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"
#include "warehouse/posting/WarehouseLineCells.h"
#include "warehouse/posting/WarehouseWindowSteps.h"

#include <QLineEdit>

namespace ly {

namespace {

// Asked of the current session at each call, so no reference to a connection is held in the
// window.
Connection &connection() { return Session::current().DataConnect(); }

// Zero becomes an empty cell, so a stored quantity or price of 0 looks the same in the grid as one
// never entered.
QString plain(const Decimal &d) { return d.isZero() ? QString() : d.toString(); }

} // namespace

// Static because the constructor calls it to build the base class's argument, before any member of
// the window exists.
TwoWarehouseDocumentDescription KF_FrmDBD::transferDescription()
{
    TwoWarehouseDocumentDescription t;
    DocumentDescription &d = t.document;
    d = simpleDocumentDescription(
        {.windowName = QStringLiteral("KF_FrmDBD"), .billCode = kTransferBillCode, .rightEdit = kTransferRightEdit,
         .rightCheck = kTransferRightCheck, .headerTable = QStringLiteral("KF_MoveMain"),
         .lineTable = QStringLiteral("KF_MoveSub"), .idColumn = QStringLiteral("MoveMainID"),
         .dateColumn = QStringLiteral("BillDate"), .view = QStringLiteral("KF_V_DBD")},
        {.number = TransferNumberField, .date = TransferDateField, .maker = TransferMakerField,
         .checker = TransferCheckerField, .posted = TransferPostedField});
    d.viewNeverAudits = true;
    d.editorBecomesMaker = true;
    d.enterTabLimit = 11;
    t.sendingField = TransferWarehouse1Field;
    t.receivingField = TransferWarehouse2Field;
    // Each area has a visible name column and a working column for its code: "005" goes with
    // "900", "006" with "903". lineOfRow and readDocument use the same keys as literals, so a
    // changed key must be changed there too.
    t.areaColumn1 = QStringLiteral("005");
    t.areaCodeColumn1 = QStringLiteral("900");
    t.areaColumn2 = QStringLiteral("006");
    t.areaCodeColumn2 = QStringLiteral("903");
    t.planPriceColumn = QStringLiteral("009");
    t.planMoneyColumn = QStringLiteral("011");
    t.batchColumn = QStringLiteral("007");
    t.sameAsReceivingMessage = kTransferSameAsInMessage;
    t.sameAsSendingMessage = kTransferSameAsOutMessage;
    return t;
}

KF_FrmDBD::KF_FrmDBD(QWidget *parent) : TwoWarehouseDocumentWindow(transferDescription(), parent)
{
    entry->layoutEmptyMessages = true;
    // A material entered is confirmed by the save as its cell takes it: in
    // use. The store asks of a line only that its material is there.
    entry->confirmKeptIn(QStringLiteral("001"),
                         [] { return lineMaterialRule(QStringLiteral("COALESCE(stopflag, 0) = 0")); });
    // Judges the whole row on its cell texts, without a connection, unlike checkGridCell. The
    // outcome names a column by key, and colOf turns that into the grid's column index.
    entry->checkLine = [this](int row) {
        const BillOutcome o = checkTransferLine(sessionWarehouseContext(), lineCells(row));
        return o ? CellCheck::passed() : CellCheck::refused(o.message, entry->colOf(o.column));
    };
    // The batch lookup opens on the batches of the row's material.
    entry->lookupText = [this](int row, int col) {
        // Compared trimmed and in upper case, so the spelling of the help code in the layout may
        // vary in case.
        if (entry->layout.col(col).Texts.Help_Code.trimmed().toUpper() == u"KF_BATCHHELP")
            return entry->cell(row, u"001").trimmed();
        return entry->Ydtext->text().trimmed();
    };
}

TransferStore KF_FrmDBD::store() const { return TransferStore(connection(), sessionWarehouseContext()); }

void KF_FrmDBD::applyOperatorRules()
{
    // The layout's check knows every warehouse; on either side a warehouse
    // typed by hand is taken only among the operator's, as the lookups offer
    // them.
    for (const int field : {TransferWarehouse1Field, TransferWarehouse2Field})
        if (EntryField *f = LrText(field))
            limitToOperatorWarehouses(*f);
}

TransferDraft KF_FrmDBD::draft() const
{
    // Fields that show a name keep their code in the tag, so departments, categories and person
    // are read from the tag; number, date and remark are plain text. The row version is the one
    // loaded, which lets the store refuse a transfer changed since then.
    TransferDraft d;
    d.id = billId();
    d.rowVer = loadedRowVersion();
    d.number = headerText(TransferNumberField).trimmed();
    d.date = parseDocumentDate(headerText(TransferDateField).trimmed());
    d.dept1 = headerTag(TransferDept1Field).trimmed();
    d.dept2 = headerTag(TransferDept2Field).trimmed();
    d.warehouse1 = warehouseCode(Sending);
    d.warehouse2 = warehouseCode(Receiving);
    d.outClass = headerTag(TransferOutClassField).trimmed();
    d.inClass = headerTag(TransferInClassField).trimmed();
    d.person = headerTag(TransferPersonField).trimmed();
    d.remark = headerText(TransferRemarkField).trimmed();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    return d;
}

TransferLine KF_FrmDBD::lineOfRow(int row) const
{
    TransferLine l;
    const auto num = [&](QStringView key) { return gridNumber(*entry, row, key, l.unreadNumber); };
    l.material = entry->cell(row, u"001").trimmed();
    // An emptied area name leaves no stale code behind.
    l.area1 = entry->cell(row, u"005").trimmed().isEmpty() ? QString() : entry->cell(row, u"900").trimmed();
    // The name decides: with "006" blank and a code still in "903", area2 is empty.
    l.area2 = entry->cell(row, u"006").trimmed().isEmpty() ? QString() : entry->cell(row, u"903").trimmed();
    l.batch = entry->cell(row, u"007").trimmed();
    l.quantity = num(u"008");
    l.planPrice = num(u"009");
    l.price = num(u"010");
    l.planMoney = num(u"011");
    l.money = num(u"012");
    l.invalidDate = parseDocumentDate(entry->cell(row, u"013").trimmed());
    l.typed = rowTyped(row);
    l.storedSubId = rowStoredLine(row);
    return l;
}

// A row keeps whether the operator typed into it and the stored line it
// shows; both move with the row.
bool KF_FrmDBD::rowTyped(int row) const { return WglrGrid->RowData(row).toList().value(0).toBool(); }

// A row that was never given its pair yields 0 here and false from rowTyped: no stored line, not
// typed.
long long KF_FrmDBD::rowStoredLine(int row) const { return WglrGrid->RowData(row).toList().value(1).toLongLong(); }

// Writes both values in the order the two readers expect, typed first. A caller changing only one
// must pass the other back as read, or it is lost.
void KF_FrmDBD::keepRow(int row, bool typed, long long stored) { WglrGrid->setRowData(row, QVariantList{typed, stored}); }

DocumentWindow::DocumentShowing KF_FrmDBD::readDocument(qint64 id)
{
    // The reading is done here and the showing is left to the returned function, which owns the
    // loaded draft. A transfer that is gone gives an empty showing.
    std::optional<TransferDraft> read = store().load(id);
    if (!read)
        return {};
    return [this, d = std::move(read)] {
        setLoadedRowVersion(d->rowVer);
        setHeaderValue(TransferNumberField, d->number);
        if (d->date.isValid())
            setHeaderValue(TransferDateField, d->date.toString(QStringLiteral("yyyy-MM-dd")));
        setHeaderValue(TransferDept1Field, d->deptName1, d->dept1);
        setHeaderValue(TransferDept2Field, d->deptName2, d->dept2);
        setHeaderValue(TransferWarehouse1Field, d->whName1, d->warehouse1);
        setHeaderValue(TransferWarehouse2Field, d->whName2, d->warehouse2);
        setHeaderValue(TransferOutClassField, d->outClassName, d->outClass);
        setHeaderValue(TransferInClassField, d->inClassName, d->inClass);
        setHeaderValue(TransferPersonField, d->personName, d->person);
        setHeaderValue(TransferRemarkField, d->remark);
        setHeaderValue(TransferPostedField, d->posted);
        setHeaderValue(TransferCheckerField, d->checker);
        setHeaderValue(TransferMakerField, d->maker);
        for (const TransferLine &l : d->lines) {
            const int row = entry->appendLine();
            // A loaded row starts untyped with its stored number, for example (false, 3); typing
            // in it makes that (true, 3).
            keepRow(row, false, l.storedSubId);
            // A code whose name is empty is not shown, which agrees with lineOfRow, where a blank
            // name yields no code.
            entry->setCell(row, u"900", l.areaName1.isEmpty() ? QString() : l.area1);
            entry->setCell(row, u"901", l.batchManaged ? QStringLiteral("1") : QStringLiteral("0"));
            entry->setCell(row, u"902", l.shelfLife ? QStringLiteral("1") : QStringLiteral("0"));
            entry->setCell(row, u"903", l.areaName2.isEmpty() ? QString() : l.area2);
            entry->setCell(row, u"001", l.material);
            entry->setCell(row, u"002", l.materialName);
            entry->setCell(row, u"003", l.model);
            entry->setCell(row, u"004", l.unit);
            entry->setCell(row, u"005", l.areaName1);
            entry->setCell(row, u"006", l.areaName2);
            entry->setCell(row, u"007", l.batch);
            entry->setCell(row, u"008", plain(l.quantity));
            entry->setCell(row, u"009", plain(l.planPrice));
            entry->setCell(row, u"010", plain(l.price));
            entry->setCell(row, u"011", plain(l.planMoney));
            entry->setCell(row, u"012", plain(l.money));
            entry->setCell(row, u"013", l.invalidDate.isValid() ? l.invalidDate.toString(QStringLiteral("yyyy-MM-dd"))
                                                                : QString());
        }
        showSideColumns(d->areas1, d->areas2, d->priceMode2);
        // Kept apart from the warehouse field, which the operator may change afterwards;
        // lineContext compares the two.
        keepLoaded(d->outMainId, d->warehouse1);
    };
}

QVector<qint64> KF_FrmDBD::navigationIds(OpenMode mode)
{
    // Only a new document steps through the transfers dated on the session's business date, in id
    // order; other modes use the base window's ids.
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    return navigationIdsOf(connection(),
                           QStringLiteral("SELECT MoveMainID FROM KF_MoveMain WHERE BillDate = ? ORDER BY MoveMainID"),
                           {Session::current().ctx.Dat_BusinessDate});
}

void KF_FrmDBD::newDocumentDefaults()
{
    // Drops the issue and warehouse left by the transfer shown before.
    keepLoaded(0, QString());
    showOptionColumns();
}

bool KF_FrmDBD::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    // A side kept by a loaded transfer passed no typed check.
    for (const auto &[field, side] : {std::pair{TransferWarehouse1Field, Sending}, std::pair{TransferWarehouse2Field, Receiving}})
        if (EntryField *f = LrText(field); f && !keepsOperatorWarehouse(*f, warehouseCode(side)))
            return false;
    // The save replaces the draft only when it succeeds, so the number, maker and issue id read
    // from it below are those written. A refusal leaves the window's loaded state as it was.
    TransferDraft d = draft();
    if (!saveShownDraft(*this, store(), d))
        return false;
    // The warehouse just saved is now the stored one, so later cell checks count this issue's
    // quantities back for it.
    keepLoaded(d.outMainId, d.warehouse1);
    setHeaderValue(TransferNumberField, d.number);
    setHeaderValue(TransferMakerField, d.maker);
    // The rows show the lines as the save wrote them, numbered from 1.
    for (int n = 1, count = entry->lineCount(); n <= count; ++n)
        keepRow(entry->rowOfLine(n), rowTyped(entry->rowOfLine(n)), n);
    return true;
}

DocumentWindow::DeleteResult KF_FrmDBD::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kTransferVanishedMessage);
}

bool KF_FrmDBD::documentEditable(qint64 id) { return tellOutcome(store().editable(id)); }

bool KF_FrmDBD::runStateAction(StateAction action)
{
    // With other actions turned away here, whatever is not Audit below must be Unaudit.
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    TransferStore s = store();
    return tellOutcome(action == StateAction::Audit ? s.audit(billId()) : s.unaudit(billId()));
}

QMap<QString, QString> KF_FrmDBD::lineCells(int row) const
{
    QMap<QString, QString> cells;
    // Column 0 and columns without a key are left out. Were two columns to share a key, the later
    // one's text would stand.
    for (int c = 1; c <= entry->layout.LastCol(); ++c)
        if (const QString key = entry->layout.col(c).Texts.ColIndex.trimmed(); !key.isEmpty())
            cells.insert(key, WglrGrid->TextMatrix(row, c));
    return cells;
}

TransferLineContext KF_FrmDBD::lineContext(int row) const
{
    TransferLineContext w;
    w.warehouse1 = warehouseCode(Sending);
    w.warehouse2 = warehouseCode(Receiving);
    w.priceMode2 = receivingPriceMode();
    // A column the layout lacks counts as not shown, just like a hidden one.
    const auto shown = [this](QStringView key) {
        const int c = entry->colOf(key);
        return c >= 0 && !WglrGrid->ColHidden(c);
    };
    w.areaShown1 = shown(u"005");
    w.areaShown2 = shown(u"006");
    w.marked = entry->isMarked(row);
    // What the stored issue took counts back only where it took it.
    w.issueId = billId() != 0 && w.warehouse1 == storedWarehouse1_ ? outMainId_ : 0;
    // The sending side as its save posts it, the row's line among them:
    // only the rows of the material judged are read into lines.
    w.shown.linesOf = [this, row](const QString &material) {
        return shownLinesOfMaterial(*entry, row, material, [this](int line, int r) {
            const TransferLine l = lineOfRow(r);
            // Takes the sending area, since this list stands for the stock leaving the sending
            // warehouse.
            StockLine s{line, l.material, l.area1, l.batch, l.quantity.rounded(Dialect::kQuantityScale), 0};
            s.storedLine = int(l.storedSubId);
            return s;
        });
    };
    w.shown.line = row - WglrGrid->FixedRows() + 1;
    const Session &s = Session::current();
    w.businessDate = s.ctx.Dat_BusinessDate;
    w.priceDecimals = s.params.Int_PriceDecimals;
    w.amountDecimals = s.params.Int_AmountDecimals;
    return w;
}

void KF_FrmDBD::keepLoaded(long long outMainId, const QString &warehouse1)
{
    outMainId_ = outMainId;
    // Trimmed so that blanks around a stored code do not defeat the equality test in lineContext.
    storedWarehouse1_ = warehouse1.trimmed();
}

CellCheck KF_FrmDBD::checkGridCell(int row, int col)
{
    // The operator changed a cell of the row: its line is saved as typed,
    // whatever its values compare with those loaded. The mark moves with
    // the row.
    keepRow(row, true, rowStoredLine(row));
    // The check works on a copy of the row's texts and may alter it; the grid gets the changes
    // only once the value is accepted.
    QMap<QString, QString> cells = lineCells(row);
    entry->takeKeptCode(cells, row, col);
    const BillOutcome o = checkTransferCell(connection(), sessionWarehouseContext(), lineContext(row), cells,
                                            entry->layout.col(col).Texts.ColIndex.trimmed());
    // A refusal that names no column is passed on with -1.
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : entry->colOf(o.column));
    // Writes back only the cells whose text differs.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (entry->cell(row, it.key()) != it.value())
            entry->setCell(row, it.key(), it.value());
    return CellCheck::passed();
}

void registerTransferWindow(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmDBDKind, [] { return new KF_FrmDBD; });
}

} // namespace ly
