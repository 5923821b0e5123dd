/*
 * Links the opening purchase receipt's screen to its store and to the stock-in rules. A header
 * field holds a visible text and a tag with the code or id behind it; draft() gathers both with
 * the grid lines into one OpeningReceiptDraft, and showHeader() puts such a draft back. Choosing a
 * notice runs FillFromSource(), which replaces header values and lines. Grid edits pass through
 * checkGridCell() and whole lines through entry->checkLine. The operation status steers the rest:
 * "2" previews a number, "3" locks the fields a stored receipt must keep.
 */
#include "warehouse/OpeningPurchaseReceiptWindow.h"

#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "warehouse/StockInLineRules.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// Header field indexes, passed as they are to LrText, headerText, headerTag and setHeaderValue, so
// they have to agree with the window's field layout. showHeader() writes the last three, but
// draft() does not read them back: what the screen shows there never reaches a draft.
enum OpeningReceiptField {
    OrNotice = 0,
    OrDate = 1,
    OrNumber = 2,
    OrWarehouse = 3,
    OrSupplier = 4,
    OrClass = 5,
    OrDept = 6,
    OrPerson = 7,
    OrTransferWay = 8,
    OrCarrier = 9,
    OrRemark = 10,
    OrMaker = 11,
    OrChecker = 12,
    OrPosted = 13,
};

// Tells the shared window code which field index plays which part (number, date, warehouse, source
// and so on), so a renumbered field needs no change there.
WarehouseDocumentDescription openingReceiptDescription()
{
    WarehouseDocumentDescription d =
        inOutDescription({QStringLiteral("KF_FrmStartStockIn"), kOpeningReceiptBillCode, kRightOpeningReceiptEdit,
                          kRightOpeningReceiptCheck, QStringLiteral("KF_V_StartStockIn")},
                         {.number = OrNumber,
                          .date = OrDate,
                          .maker = OrMaker,
                          .checker = OrChecker,
                          .warehouse = OrWarehouse,
                          .source = OrNotice});
    d.document.enterTabLimit = 13; // Enter moves on from the fields up to tab index 12
    return d;
}

Decimal num(const QString &text) { return leadingDecimal(text); }

} // namespace

KF_FrmStartStockIn::KF_FrmStartStockIn(QWidget *parent) : InOutDocumentWindow(openingReceiptDescription(), parent)
{
    // Nothing is posted: the grid offers no stock query.
    WglrGrid->setContextMenuPolicy(Qt::NoContextMenu);
    // Checks a whole line, where checkGridCell() checks one cell. The rules are told whether the
    // storage area column "005" exists and is visible, and a refusal's column key is turned into a
    // grid column.
    entry->checkLine = [this](int row) {
        const int area = entry->colOf(u"005");
        const BillOutcome o =
            checkStockInLine(ctx_, area >= 0 && !WglrGrid->ColHidden(area), warehouseLineCells(*entry, row));
        return o ? CellCheck::passed() : CellCheck::refused(o.message, entry->colOf(o.column));
    };
}

void KF_FrmStartStockIn::applyOperatorRules()
{
    InOutDocumentWindow::applyOperatorRules();
    // The areas were typed for the warehouse the field held: a change of it,
    // typed or looked up, empties them at once.
    if (EntryField *f = LrText(OrWarehouse); f && !areasFollowWarehouse_) {
        // Set before connecting, so that applying the operator rules again adds no second
        // connection. QLineEdit emits textChanged for text set by code as well as typed text.
        areasFollowWarehouse_ = true;
        connect(f, &QLineEdit::textChanged, this, [this] { clearAreas(); });
    }
}

// --------------------------------------------------------------- the receipt on screen

OpeningReceiptDraft KF_FrmStartStockIn::draft() const
{
    OpeningReceiptDraft d;
    d.id = billId();
    // A receipt without an id has no stored row to compare with, hence -1 as its row version.
    d.rowVer = d.id == 0 ? -1 : loadedRowVersion();
    d.red = isRed();
    d.noticeNum = headerText(OrNotice).trimmed();
    // The id in the tag counts only while a notice number is shown: with an empty text and a
    // leftover tag of 57 the draft gets notice id 0.
    d.noticeId = d.noticeNum.isEmpty() ? 0 : num(headerTag(OrNotice)).toInt64();
    d.number = headerText(OrNumber).trimmed();
    d.date = parseDocumentDate(headerText(OrDate).trimmed());
    // From here on the codes come from the tags, because the visible texts are names.
    d.warehouse = headerTag(OrWarehouse).trimmed();
    d.supplier = headerTag(OrSupplier).trimmed();
    d.inOutClass = headerTag(OrClass).trimmed();
    d.dept = headerTag(OrDept).trimmed();
    d.person = headerTag(OrPerson).trimmed();
    d.transferWay = headerTag(OrTransferWay).trimmed();
    d.carrier = headerTag(OrCarrier).trimmed();
    d.remark = headerText(OrRemark).trimmed();
    d.lines = gridLines();
    return d;
}

void KF_FrmStartStockIn::showHeader(const OpeningReceiptDraft &d)
{
    // A draft carries codes only, so the names to show are read from the view by the receipt's id.
    const RowNames name = namesOf(QStringLiteral("SELECT WhName, SupplierName, InOutClassName, DeptName, "
                                                 "PersonName, TransferWayName, TranCompanyName FROM KF_V_StartStockIn "
                                                 "WHERE InOutMainID = ?"),
                                  d.id);
    // Id 0 means no notice and is stored as an empty tag, not as the text "0".
    setHeaderValue(OrNotice, d.noticeNum, d.noticeId == 0 ? QString() : QString::number(d.noticeId));
    setHeaderValue(OrDate, d.date.toString(u"yyyy-MM-dd"));
    setHeaderValue(OrNumber, d.number);
    setHeaderValue(OrWarehouse, name(u"WhName"), d.warehouse);
    setHeaderValue(OrSupplier, name(u"SupplierName"), d.supplier);
    setHeaderValue(OrClass, name(u"InOutClassName"), d.inOutClass);
    setHeaderValue(OrDept, name(u"DeptName"), d.dept);
    setHeaderValue(OrPerson, name(u"PersonName"), d.person);
    setHeaderValue(OrTransferWay, name(u"TransferWayName"), d.transferWay);
    setHeaderValue(OrCarrier, name(u"TranCompanyName"), d.carrier);
    setHeaderValue(OrRemark, d.remark);
    setHeaderValue(OrMaker, d.maker);
    setHeaderValue(OrChecker, d.checker);
    setHeaderValue(OrPosted, d.posted);
}

bool KF_FrmStartStockIn::loadDocument(qint64 id)
{
    if (!InOutDocumentWindow::loadDocument(id))
        return false;
    // Works on the grid's cells, so it has to follow the load that fills them.
    formatPlanMoney();
    return true;
}

bool KF_FrmStartStockIn::mayStartNew()
{
    // This test takes no lock and only spares the user a useless entry; lockOpeningWarehouse()
    // repeats it after locking the option's row.
    if (!IsStockInitDone(connection()))
        return true;
    ShowMsg(kOpeningEntryClosedMessage, MsgOk, IconStop);
    return false;
}

DocumentWindow::DeleteResult KF_FrmStartStockIn::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kOpeningReceiptVanished);
}

void KF_FrmStartStockIn::enableDocumentControls(bool editing)
{
    // The general enabling goes first, so that the fields switched off below stay off.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    // A stored receipt keeps its notice, number and warehouse, and the
    // supplier of its notice.
    if (editing && operStatus().trimmed() == u"3") {
        for (int i : {int(OrNotice), int(OrNumber), int(OrWarehouse)})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
        // Without a notice the supplier was chosen by hand and stays open to change.
        if (!headerText(OrNotice).trimmed().isEmpty())
            if (EntryField *f = LrText(OrSupplier))
                f->setEnabled(false);
    }
}

void KF_FrmStartStockIn::clearAreas()
{
    const int count = entry->lineCount();
    for (int n = 1; n <= count; ++n) {
        const int row = entry->rowOfLine(n);
        // The shown area and its code under kLineAreaCode go together; a code left behind would
        // still belong to the former warehouse.
        entry->setCell(row, u"005", QString());
        entry->setCell(row, kLineAreaCode, QString());
    }
}

void KF_FrmStartStockIn::formatPlanMoney()
{
    const int decimals = Session::current().params.Int_AmountDecimals;
    const int count = entry->lineCount();
    for (int n = 1; n <= count; ++n) {
        const int row = entry->rowOfLine(n);
        const Decimal money = num(entry->cell(row, u"013"));
        if (!money.isZero())
            entry->setCell(row, u"013", stockInNumberText(money.rounded(decimals), decimals));
    }
}

// --------------------------------------------------------------- the notice

StoredQuery KF_FrmStartStockIn::headerLookupQuery(int index)
{
    // Only the notice lookup differs here; its list is filtered by the bill code that goes with a
    // red or an ordinary receipt.
    if (index != OrNotice)
        return WarehouseDocumentWindow::headerLookupQuery(index);
    EntryField *f = LrText(index);
    if (!f)
        return {};
    return GetHelpFilter(connection(), f->fieldLayout().helpCode, QStringLiteral("billcode"), noticeCodeFor(isRed()));
}

// Fetches the notice into a separate draft first, so when none comes back the header and grid keep
// their contents.
void KF_FrmStartStockIn::FillFromSource()
{
    const std::optional<long long> id =
        store().findNotice(headerText(OrNotice), isRed(), operStatus().trimmed() == u"2");
    const std::optional<OpeningReceiptDraft> d = filledDraft(
        id, kStockInNoticeNotOpenMessage,
        [](OpeningPurchaseReceiptStore &s, long long notice, OpeningReceiptDraft &draft) {
            return s.fillFromNotice(notice, draft);
        });
    if (!d)
        return;
    // The code below relies on id being set whenever a draft came back.
    setHeaderValue(OrNotice, d->noticeNum, QString::number(*id));
    const RowNames name = namesOf(QStringLiteral("SELECT WhName, SupplierName, TransferWayName, TranCompanyName "
                                                 "FROM kf_V_PurRecipt WHERE PurReciptMainId = ?"),
                                  *id);
    // A warehouse named by the notice is binding, so its field is locked. In status "2" the number
    // is previewed again, since numbering is given the warehouse.
    if (!d->warehouse.isEmpty()) {
        setHeaderValue(OrWarehouse, name(u"WhName"), d->warehouse);
        if (EntryField *f = LrText(OrWarehouse))
            f->setEnabled(false);
        if (operStatus().trimmed() == u"2")
            setHeaderValue(OrNumber, NextBillNumber(connection(), kOpeningReceiptBillCode, NumberTake::Preview,
                                                    d->warehouse)
                                         .number);
    }
    setHeaderValue(OrSupplier, name(u"SupplierName"), d->supplier);
    setHeaderValue(OrTransferWay, name(u"TransferWayName"), d->transferWay);
    setHeaderValue(OrCarrier, name(u"TranCompanyName"), d->carrier);
    // Comes after the warehouse is set, because a change of that text empties the areas of the
    // lines then in the grid; the notice's lines would lose theirs in the opposite order.
    replaceLines(d->lines);
    formatPlanMoney();
}

// --------------------------------------------------------------- line checks

CellCheck KF_FrmStartStockIn::checkGridCell(int row, int col)
{
    // The check works on a copy of the row's cells, which goes back to the grid only after it
    // passes; a refusal leaves the row as it was.
    StockInCells cells = warehouseLineCells(*entry, row);
    StockInLineContext where;
    where.warehouse = warehouseCode();
    where.receiptDate = parseDocumentDate(headerText(OrDate).trimmed());
    where.red = isRed();
    // Decimal places come from the account set, while the three switches below are off for opening
    // receipts.
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    where.purchasableOnly = false;
    where.quantityNeedsMaterial = false;
    where.warnStockLimits = false;
    const QString key = entry->layout.col(col).Texts.ColIndex.trimmed();
    const BillOutcome o = checkStockInCell(connection(), ctx_, where, cells, key);
    // A refusal that names no column is reported with -1 instead of a grid column.
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : entry->colOf(o.column));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    // Runs after the write-back and takes the material as the check left it in the copy, which
    // need not be the text as typed.
    if (key == u"001")
        keepNoticeLineOfMaterial(row, cells.value(QStringLiteral("001")));
    return CellCheck::passed();
}

void KF_FrmStartStockIn::keepNoticeLineOfMaterial(int row, const QString &material)
{
    // The query finds a notice line's material by two ids, the notice's from the header tag and
    // the line's own.
    keepSourceLineOfMaterial(row, material, num(headerTag(OrNotice)).toInt64(),
                             QStringLiteral("SELECT MNumber FROM Cg_PurReciptSub "
                                            "WHERE PurReciptMainID = ? AND PurReciptSubID = ?"));
}

void registerOpeningPurchaseReceiptWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStartStockInKind, [] { return new KF_FrmStartStockIn; });
}

} // namespace ly
