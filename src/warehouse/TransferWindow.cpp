/*
 * Runs the entry window for stock transfers between two warehouses, kept in KF_MoveMain and
 * KF_MoveSub. The description built at construction tells the base window which tables, header
 * fields and grid columns to work with. Cell checks fill a row from the material and area tables
 * and recalcRow derives its amounts; draft() then gathers header and rows into a TransferDraft for
 * the store to save. loadDocument goes the other way, from a stored draft into the same cells, so
 * the two must agree on the column keys.
 */
#include "warehouse/TransferWindow.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

Connection &connection() { return Session::current().DataConnect(); }

// A zero becomes an empty text, so a loaded line shows blanks rather than zeros in its number
// columns.
QString plain(const Decimal &d) { return d.isZero() ? QString() : d.toString(); }

} // namespace

// Evaluated as the argument of the base class constructor, before this window's own members exist,
// so it must not depend on window state.
TwoWarehouseDocumentDescription KF_FrmDBD::transferDescription()
{
    TwoWarehouseDocumentDescription t;
    // A reference into t: filling d fills t.document. The general defaults are assigned first
    // because the whole-struct assignment would overwrite whatever had been set before it.
    DocumentDescription &d = t.document;
    d = simpleDocumentDescription();
    d.windowName = QStringLiteral("KF_FrmDBD");
    d.billCode = kTransferBillCode;
    d.rightEdit = kTransferRightEdit;
    d.rightCheck = kTransferRightCheck;
    d.headerTable = QStringLiteral("KF_MoveMain");
    d.lineTable = QStringLiteral("KF_MoveSub");
    d.idColumn = QStringLiteral("MoveMainID");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = QStringLiteral("KF_V_DBD");
    d.checkerColumn = QStringLiteral("Checker");
    d.numberField = TransferNumberField;
    d.dateField = TransferDateField;
    d.makerField = TransferMakerField;
    d.checkerField = TransferCheckerField;
    d.postedField = TransferPostedField;
    d.editorBecomesMaker = true;
    d.enterTabLimit = 11;
    t.sendingField = TransferWarehouse1Field;
    t.receivingField = TransferWarehouse2Field;
    // Each area has a name column and a code column: 005 with 900 for the sending side, 006 with
    // 903 for the receiving side. The same keys are written out in draft, loadDocument and
    // checkArea, so a changed key has to change there too.
    t.areaColumn1 = QStringLiteral("005");
    t.areaCodeColumn1 = QStringLiteral("900");
    t.areaColumn2 = QStringLiteral("006");
    t.areaCodeColumn2 = QStringLiteral("903");
    t.planPriceColumn = QStringLiteral("009");
    t.planMoneyColumn = QStringLiteral("011");
    t.sameAsReceivingMessage = kTransferSameAsInMessage;
    t.sameAsSendingMessage = kTransferSameAsOutMessage;
    return t;
}

KF_FrmDBD::KF_FrmDBD(QWidget *parent) : TwoWarehouseDocumentWindow(transferDescription(), parent) {}

// Each call builds a new store on the session's current connection and warehouse context; the
// window keeps none between operations.
TransferStore KF_FrmDBD::store() const { return TransferStore(connection(), sessionWarehouseContext()); }

// Departments, warehouses, classes and the person are taken as codes, not as the names on screen.
// Nothing is validated here: unreadable numbers are noted on the line and passed on.
TransferDraft KF_FrmDBD::draft() const
{
    TransferDraft d;
    d.id = billId();
    // The version comes from the last load or successful save, not from a fresh read of the
    // database.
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
    readShownLines(d.lines, [this](int row) {
        TransferLine l;
        const auto num = [&](QStringView key) {
            // An unreadable number counts as zero, and the line remembers the first column where
            // that happened. With bad text in both 008 and 010, unreadNumber is "008", because the
            // quantity is read first; the order of the num calls below therefore decides which
            // column is named.
            const std::optional<Decimal> v = storedNumber(entry->cell(row, key));
            if (!v && l.unreadNumber.isEmpty())
                l.unreadNumber = key.toString();
            return v.value_or(Decimal());
        };
        l.material = entry->cell(row, u"001").trimmed();
        // An emptied area name leaves no stale code behind.
        l.area1 = entry->cell(row, u"005").trimmed().isEmpty() ? QString() : entry->cell(row, u"900").trimmed();
        l.area2 = entry->cell(row, u"006").trimmed().isEmpty() ? QString() : entry->cell(row, u"903").trimmed();
        l.batch = entry->cell(row, u"007").trimmed();
        l.quantity = num(u"008");
        l.planPrice = num(u"009");
        l.price = num(u"010");
        l.planMoney = num(u"011");
        l.money = num(u"012");
        l.invalidDate = parseDocumentDate(entry->cell(row, u"013").trimmed());
        return l;
    });
    return d;
}

// Returns false before any field is touched when the store finds no document. Otherwise it fills
// the header, appends one grid row per line and finally sets up the columns that depend on the two
// warehouses.
bool KF_FrmDBD::loadDocument(qint64 id)
{
    const std::optional<TransferDraft> d = store().load(id);
    if (!d)
        return false;
    setLoadedRowVersion(d->rowVer);
    setHeaderValue(TransferNumberField, d->number);
    // An invalid date is not written, so the field keeps what it already showed.
    if (d->date.isValid())
        setHeaderValue(TransferDateField, d->date.toString(QStringLiteral("yyyy-MM-dd")));
    // For coded fields the name is what the operator sees and the code travels with it; draft()
    // later reads the code back, so passing the name alone would lose it on the next save.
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
        // A code whose area has no name is dropped, in line with draft(), which ignores the code
        // when the name cell is empty.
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
    return true;
}

// For a new document the list holds the transfers dated on the session's business date, in id
// order; the other modes use the base window's list.
QVector<qint64> KF_FrmDBD::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    RecordSet rs = connection().query(QStringLiteral("SELECT MoveMainID FROM KF_MoveMain WHERE BillDate = ? "
                                                     "ORDER BY MoveMainID"),
                                      {Session::current().ctx.Dat_BusinessDate});
    QVector<qint64> ids;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.append(rs.toInt64(u"MoveMainID"));
    return ids;
}

void KF_FrmDBD::newDocumentDefaults() { showOptionColumns(); }

// The header check comes first and stops the save before a draft is built. The store works on the
// local draft, so after a failed save the window still holds its old id, row version and number,
// and the operator can correct the entry and save again.
bool KF_FrmDBD::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    TransferDraft d = draft();
    const BillOutcome outcome = store().save(d);
    showOutcome(outcome);
    if (!outcome)
        return false;
    // The values the save left in the draft go back to the window. Without the id and row version,
    // the next draft() would still describe the document as it was before this save.
    setBillId(d.id);
    setLoadedRowVersion(d.rowVer);
    setHeaderValue(TransferNumberField, d.number);
    setHeaderValue(TransferMakerField, d.maker);
    return true;
}

DocumentWindow::DeleteResult KF_FrmDBD::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kTransferVanishedMessage);
}

bool KF_FrmDBD::documentEditable(qint64 id) { return tellOutcome(store().editable(id)); }

// Handles auditing and unauditing only; any other action returns false without reaching the store.
bool KF_FrmDBD::runStateAction(StateAction action)
{
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    TransferStore s = store();
    return stateActionOutcome(action == StateAction::Audit ? s.audit(billId()) : s.unaudit(billId()));
}

// A material typed by its code or its name (not stopped): its code, names
// and flags filled, its plan price where the receiving warehouse prices by
// plan.
CellCheck KF_FrmDBD::checkMaterial(int row, const QString &text)
{
    // An emptied code is accepted, and the name, model and unit that described the old material go
    // with it.
    if (text.isEmpty()) {
        for (const char16_t *k : {u"002", u"003", u"004"})
            entry->setCell(row, k, QString());
        return CellCheck::passed();
    }
    // A null stopflag counts as not stopped. When the text matches several materials, say the code
    // of one and the name of another, the row with the lowest MNumber is used, since only the
    // first record is read.
    const RecordSet m = connection().query(
        QStringLiteral("SELECT MNumber, MName, Model, PrimaryUnitName, ispcgl, isbzqgl, planprice FROM gy_material "
                       "WHERE COALESCE(stopflag, 0) = 0 AND (MNumber = ? OR MName = ?) ORDER BY MNumber"),
        {text, text});
    if (m.eof())
        return CellCheck::refused(QStringLiteral("此物料编码不存在!"));
    // The typed text is replaced by the code, so a material entered by name still reaches draft()
    // as its code.
    entry->setCell(row, u"001", m.trimmed(u"MNumber"));
    entry->setCell(row, u"002", m.trimmed(u"MName"));
    entry->setCell(row, u"003", m.trimmed(u"Model"));
    entry->setCell(row, u"004", m.trimmed(u"PrimaryUnitName"));
    entry->setCell(row, u"901", QString::number(m.toInt(u"ispcgl")));
    entry->setCell(row, u"902", QString::number(m.toInt(u"isbzqgl")));
    if (const Decimal plan = m.dec(u"planprice");
        !plan.isZero() && WarehouseDocumentWindow::isPlanPriceMode(receivingPriceMode()))
        entry->setCell(row, u"009", plan.toString());
    return CellCheck::passed();
}

// A leaf area of the side's warehouse, by its code or its name.
CellCheck KF_FrmDBD::checkArea(int row, Side side, const QString &text)
{
    // Both columns of the side are written together below, since draft() takes the code only while
    // the name is filled.
    const char16_t *name = side == Sending ? u"005" : u"006";
    const char16_t *code = side == Sending ? u"900" : u"903";
    if (text.isEmpty()) {
        entry->setCell(row, code, QString());
        return CellCheck::passed();
    }
    // Restricting the search to the side's own warehouse keeps an area of the other warehouse from
    // being accepted, even when its code or name fits.
    const RecordSet a = connection().query(QStringLiteral("SELECT MArea, MAreaName FROM KF_MArea WHERE WhCode = ? AND "
                                                          "endflag = 1 AND (MArea = ? OR MAreaName = ?)"),
                                           {warehouseCode(side), text, text});
    if (a.eof())
        return CellCheck::refused(kTransferAreaMessage);
    entry->setCell(row, name, a.trimmed(u"MAreaName"));
    entry->setCell(row, code, a.trimmed(u"MArea"));
    return CellCheck::passed();
}

// Columns are recognised by their key, not their position, so the layout may reorder them.
// Material and area cells are settled here alone; an acceptable or empty quantity and all other
// columns go on to the base check.
CellCheck KF_FrmDBD::checkGridCell(int row, int col)
{
    const QString key = entry->layout.col(col).Texts.ColIndex.trimmed();
    const QString text = entry->cell(row, key).trimmed();
    if (key == u"001")
        return checkMaterial(row, text);
    if (key == u"005")
        return checkArea(row, Sending, text);
    if (key == u"006")
        return checkArea(row, Receiving, text);
    // "abc" is refused as not a number, "0" as zero and "-5" as negative, while "2.5" goes on. An
    // empty quantity is let through at this point.
    if (key == u"008" && !text.isEmpty()) {
        const std::optional<Decimal> q = storedNumber(text);
        if (!q)
            return CellCheck::refused(notANumberMessage(QStringLiteral("数量")));
        if (q->isZero())
            return CellCheck::refused(QStringLiteral("数量不能为0!"));
        if (q->sign() < 0)
            return CellCheck::refused(kTransferNegativeMessage);
    }
    return DocumentWindow::checkGridCell(row, col);
}

// A changed quantity keeps the amount and derives the price; a changed
// price derives the amount; a changed amount derives the price; the plan
// money follows the quantity.
void KF_FrmDBD::recalcRow(int row, int col)
{
    const QString key = entry->layout.col(col).Texts.ColIndex.trimmed();
    const AccountSetParams &p = Session::current().params;
    const Decimal q = leadingDecimal(entry->cell(row, u"008"));
    const Decimal price = leadingDecimal(entry->cell(row, u"010"));
    const Decimal money = leadingDecimal(entry->cell(row, u"012"));
    // With quantity 4 and amount 10, the price becomes 2.5, rounded to the account set's price
    // decimals. The test for zero keeps the division from failing.
    if ((key == u"008" || key == u"012") && !q.isZero()) {
        const Decimal unit = (money / q).rounded(p.Int_PriceDecimals);
        // A price that rounds to zero is not written as a number: after a quantity change the cell
        // is blanked, after an amount change it stays as it was.
        if (!unit.isZero())
            entry->setCell(row, u"010", unit.toString(p.Int_PriceDecimals));
        else if (key == u"008")
            entry->setCell(row, u"010", QString());
    } else if (key == u"010" && !q.isZero()) {
        // With quantity 3, a price of 1.25 gives the amount 3.75. The amount has its own number of
        // decimals, separate from the price's.
        const Decimal amount = (q * price).rounded(p.Int_AmountDecimals);
        entry->setCell(row, u"012", amount.isZero() ? QString() : amount.toString(p.Int_AmountDecimals));
    }
    // Separate from the branches above, so a quantity change updates both price and plan money.
    // Quantity 4 at plan price 2.5 gives 10; a zero quantity blanks the cell. A new material
    // counts too, because checkMaterial may have put another plan price into 009.
    if (key == u"008" || key == u"001") {
        const Decimal plan = (q * leadingDecimal(entry->cell(row, u"009"))).rounded(p.Int_AmountDecimals);
        entry->setCell(row, u"011", plan.isZero() ? QString() : plan.toString(p.Int_AmountDecimals));
    }
}

void registerTransferWindow(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmDBDKind, [] { return new KF_FrmDBD; });
}

} // namespace ly
