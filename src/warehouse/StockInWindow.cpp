/*
 * Carries a purchase receipt between the window's fields and a StockInDraft, fills it from a
 * receipt notice and checks its lines during entry. Codes and ids travel in the fields' hidden
 * values, while the visible names are looked up again whenever a draft is shown. Lines are judged
 * twice: checkGridCell looks at one cell and may fill in others, and the checkLine hook looks at
 * the finished line before the cursor leaves it. Both take the cells from warehouseLineCells and
 * answer with a message and the column to return to.
 */
#include "warehouse/StockInWindow.h"

#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "warehouse/StockInLineRules.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// The values are the positions headerText, headerTag and LrText take, so they are bound to the
// layout of the header; renumbering one makes draft and showHeader use the wrong field.
enum StockInField {
    SiNotice = 0,
    SiDate = 1,
    SiNumber = 2,
    SiWarehouse = 3,
    SiSupplier = 4,
    SiClass = 5,
    SiDept = 6,
    SiPerson = 7,
    SiTransferWay = 8,
    SiCarrier = 9,
    SiRemark = 10,
    SiMaker = 11,
    SiChecker = 12,
    SiPosted = 13,
};

// Tells the shared template which header field plays which part, so that its general code can find
// the number, date, warehouse and source without knowing this window.
WarehouseDocumentDescription stockInDescription()
{
    WarehouseDocumentDescription d =
        inOutDescription({QStringLiteral("KF_FrmStockIn"), kStockInBillCode, kRightStockInEdit, kRightStockInCheck,
                          QStringLiteral("KF_V_StockIn")},
                         {.number = SiNumber,
                          .date = SiDate,
                          .maker = SiMaker,
                          .checker = SiChecker,
                          .warehouse = SiWarehouse,
                          .source = SiNotice});
    d.document.enterTabLimit = 15; // Enter moves on from the fields up to tab index 14
    return d;
}

Decimal num(const QString &text) { return leadingDecimal(text); }

} // namespace

KF_FrmStockIn::KF_FrmStockIn(QWidget *parent) : InOutDocumentWindow(stockInDescription(), parent)
{
    // The area, batch and expiry a line needs before the cursor leaves it.
    entry->checkLine = [this](int row) {
        // An area column that is absent or hidden counts as no areas being asked for. The test for
        // a negative index must come first, as it keeps ColHidden from being called with a column
        // that does not exist.
        const int area = entry->colOf(u"005");
        const BillOutcome o =
            checkStockInLine(ctx_, area >= 0 && !WglrGrid->ColHidden(area), warehouseLineCells(*entry, row));
        return o ? CellCheck::passed() : CellCheck::refused(o.message, entry->colOf(o.column));
    };
}

// --------------------------------------------------------------- the receipt on screen

StockInDraft KF_FrmStockIn::draft() const
{
    StockInDraft d;
    d.id = billId();
    // A new receipt has id 0 and no stored version to compare with, which -1 expresses.
    d.rowVer = d.id == 0 ? -1 : loadedRowVersion();
    d.red = isRed();
    d.noticeNum = headerText(SiNotice).trimmed();
    // The visible number decides whether there is a notice: if it was cleared while the hidden
    // value still holds 57, the id becomes 0 and the receipt counts as having no notice.
    d.noticeId = d.noticeNum.isEmpty() ? 0 : num(headerTag(SiNotice)).toInt64();
    d.number = headerText(SiNumber).trimmed();
    d.date = parseDocumentDate(headerText(SiDate).trimmed());
    d.warehouse = headerTag(SiWarehouse).trimmed();
    d.supplier = headerTag(SiSupplier).trimmed();
    d.inOutClass = headerTag(SiClass).trimmed();
    d.dept = headerTag(SiDept).trimmed();
    d.person = headerTag(SiPerson).trimmed();
    d.transferWay = headerTag(SiTransferWay).trimmed();
    d.carrier = headerTag(SiCarrier).trimmed();
    d.remark = headerText(SiRemark).trimmed();
    d.lines = gridLines();
    return d;
}

// The draft holds codes only, so the names come from one read of the view by the receipt's id; the
// receipt must already be stored for them to be found.
void KF_FrmStockIn::showHeader(const StockInDraft &d)
{
    const RowNames name = namesOf(QStringLiteral("SELECT WhName, SupplierName, InOutClassName, DeptName, "
                                                 "PersonName, TransferWayName, TranCompanyName FROM KF_V_StockIn "
                                                 "WHERE InOutMainID = ?"),
                                  d.id);
    // Without a notice the hidden value is left empty instead of "0", the counterpart of how draft
    // reads it.
    setHeaderValue(SiNotice, d.noticeNum, d.noticeId == 0 ? QString() : QString::number(d.noticeId));
    setHeaderValue(SiDate, d.date.toString(u"yyyy-MM-dd"));
    setHeaderValue(SiNumber, d.number);
    setHeaderValue(SiWarehouse, name(u"WhName"), d.warehouse);
    setHeaderValue(SiSupplier, name(u"SupplierName"), d.supplier);
    setHeaderValue(SiClass, name(u"InOutClassName"), d.inOutClass);
    setHeaderValue(SiDept, name(u"DeptName"), d.dept);
    setHeaderValue(SiPerson, name(u"PersonName"), d.person);
    setHeaderValue(SiTransferWay, name(u"TransferWayName"), d.transferWay);
    setHeaderValue(SiCarrier, name(u"TranCompanyName"), d.carrier);
    setHeaderValue(SiRemark, d.remark);
    setHeaderValue(SiMaker, d.maker);
    setHeaderValue(SiChecker, d.checker);
    setHeaderValue(SiPosted, d.posted);
}

void KF_FrmStockIn::enableDocumentControls(bool editing)
{
    // The base sets the general state of the fields first; called last, it could enable again what
    // is locked below.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    // A stored receipt keeps its notice, number and warehouse, and the
    // supplier of its notice.
    if (editing && operStatus().trimmed() == u"3") {
        for (int i : {int(SiNotice), int(SiNumber), int(SiWarehouse)})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
        if (!headerText(SiNotice).trimmed().isEmpty())
            if (EntryField *f = LrText(SiSupplier))
                f->setEnabled(false);
    }
}

// --------------------------------------------------------------- the notice

StoredQuery KF_FrmStockIn::headerLookupQuery(int index)
{
    // Only the notice lookup differs from the template's: it is filtered by bill code, so a red
    // receipt is offered return notices and any other one ordinary notices.
    if (index != SiNotice)
        return WarehouseDocumentWindow::headerLookupQuery(index);
    EntryField *f = LrText(index);
    if (!f)
        return {};
    return GetHelpFilter(connection(), f->fieldLayout().helpCode, QStringLiteral("billcode"), noticeCodeFor(isRed()));
}

// Resolves the typed notice number to an id, lets the store build a draft from that notice and
// then copies the draft into the window. Without a draft it returns before any of the assignments
// below.
void KF_FrmStockIn::FillFromSource()
{
    const std::optional<long long> id =
        store().findNotice(headerText(SiNotice), isRed(), operStatus().trimmed() == u"2");
    const std::optional<StockInDraft> d =
        filledDraft(id, kStockInNoticeNotOpenMessage,
                    [](StockInStore &s, long long notice, StockInDraft &draft) { return s.fillFromNotice(notice, draft); });
    if (!d)
        return;
    // Relies on filledDraft giving no draft when the id is empty, as *id is read here and below
    // without a test of its own.
    setHeaderValue(SiNotice, d->noticeNum, QString::number(*id));
    const RowNames name = namesOf(QStringLiteral("SELECT WhName, SupplierName, TransferWayName, TranCompanyName "
                                                 "FROM kf_V_PurRecipt WHERE PurReciptMainId = ?"),
                                  *id);
    // A notice that names a warehouse fixes it for the receipt, hence the locked field. A notice
    // without one leaves the field as it was.
    if (!d->warehouse.isEmpty()) {
        setHeaderValue(SiWarehouse, name(u"WhName"), d->warehouse);
        if (EntryField *f = LrText(SiWarehouse))
            f->setEnabled(false);
        // Numbers are drawn per warehouse, so the proposed one must follow the warehouse just set.
        // It is only a preview, and a receipt not in status 2 keeps the number it has.
        if (operStatus().trimmed() == u"2")
            setHeaderValue(SiNumber,
                           NextBillNumber(connection(), kStockInBillCode, NumberTake::Preview, d->warehouse).number);
    }
    setHeaderValue(SiSupplier, name(u"SupplierName"), d->supplier);
    setHeaderValue(SiTransferWay, name(u"TransferWayName"), d->transferWay);
    setHeaderValue(SiCarrier, name(u"TranCompanyName"), d->carrier);
    replaceLines(d->lines);
}

// --------------------------------------------------------------- line checks

CellCheck KF_FrmStockIn::checkGridCell(int row, int col)
{
    // A working copy: checkStockInCell may change the checked cell and fill in others, and the
    // grid sees none of it when the check refuses.
    StockInCells cells = warehouseLineCells(*entry, row);
    StockInLineContext where;
    where.warehouse = warehouseCode();
    where.receiptDate = parseDocumentDate(headerText(SiDate).trimmed());
    where.red = isRed();
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    const QString key = entry->layout.col(col).Texts.ColIndex.trimmed();
    const BillOutcome o = checkStockInCell(connection(), ctx_, where, cells, key);
    // An outcome that names no column gives -1 in place of a column to return to.
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : entry->colOf(o.column));
    // The whole line is written back, since one entry can change several cells.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    // Done after the write-back, with the material as the check left it, not as it was typed.
    if (key == u"001")
        keepNoticeLineOfMaterial(row, cells.value(QStringLiteral("001")));
    return CellCheck::passed();
}

// Supplies the query that finds the material of a notice line by notice id and line id, so the
// shared routine can judge whether the line's link to its notice line still suits the material now
// entered.
void KF_FrmStockIn::keepNoticeLineOfMaterial(int row, const QString &material)
{
    keepSourceLineOfMaterial(row, material, num(headerTag(SiNotice)).toInt64(),
                             QStringLiteral("SELECT MNumber FROM Cg_PurReciptSub "
                                            "WHERE PurReciptMainID = ? AND PurReciptSubID = ?"));
}

// Hands over a factory, so each call of it makes a separate window.
void registerStockInWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStockInKind, [] { return new KF_FrmStockIn; });
}

} // namespace ly
