/*
 * Shows a sales issue on screen and moves it between the header fields, the grid and SellOutStore.
 * draft() gathers the screen into a SellOutDraft, and readHeader() turns a draft back into field
 * values. FillFromSource() copies a delivery or return into the window, and checkGridCell() passes
 * one cell's entry through the line rules. Loading and filling both work in two steps: the
 * database is read first, then a returned function sets the fields from what was read.
 */
#include "warehouse/sell-out/SellOutWindow.h"

#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "warehouse/sell-out/SellOutLineRules.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// The values are the indexes by which headerText, headerTag, setHeaderValue and LrText reach the
// header fields, so renumbering one redirects every read and write of that field.
enum SellOutField {
    SoDelivery = 0,
    SoWarehouse = 1,
    SoNumber = 2,
    SoCustomer = 3,
    SoDate = 4,
    SoClass = 5,
    SoDept = 6,
    SoTransferWay = 7,
    SoCarrier = 8,
    SoBusNum = 9,
    SoRemark = 10,
    SoMaker = 11,
    SoChecker = 12,
};

// Ties the roles the base window works with (number, date, maker, checker, warehouse, source) to
// this window's field indexes. A change to SellOutField reaches the base window through here.
WarehouseDocumentDescription sellOutDescription()
{
    return inOutDescription({QStringLiteral("KF_FrmSellOut"), kSellOutBillCode, kRightSellOutEdit, kRightSellOutCheck,
                             QStringLiteral("Kf_V_SellOut")},
                            {.number = SoNumber,
                             .date = SoDate,
                             .maker = SoMaker,
                             .checker = SoChecker,
                             .warehouse = SoWarehouse,
                             .source = SoDelivery});
}

Decimal num(const QString &text) { return leadingDecimal(text); }

} // namespace

KF_FrmSellOut::KF_FrmSellOut(QWidget *parent) : InOutDocumentWindow(sellOutDescription(), parent)
{
    // The cells are read from the grid when the check runs, not when it is registered, so it
    // judges what the row holds at that moment.
    checkLinesBeforeLeaving([this](bool areaShown, int row) {
        return checkSellOutLine(ctx_, areaShown, warehouseLineCells(*entry, row));
    });
    lookUpBatchesOfLineMaterial();
    // Material codes in column 001 are limited to rows with issale or isinthemill set to 1.
    entry->confirmKeptIn(QStringLiteral("001"),
                         [] { return lineMaterialRule(QStringLiteral("(issale = 1 OR isinthemill = 1)")); });
}

// --------------------------------------------------------------- the issue on screen

SellOutDraft KF_FrmSellOut::draft() const
{
    SellOutDraft d;
    d.id = billId();
    d.rowVer = loadedRowVersion();
    d.red = isRed();
    d.consignBillNum = headerText(SoDelivery).trimmed();
    // The id sits in the field's tag and counts only while a number is shown. With tag 57 and a
    // number in the field the draft gets 57; with the number blank it gets 0, which the store
    // reads as no delivery.
    d.consignBillId = d.consignBillNum.isEmpty() ? 0 : num(headerTag(SoDelivery)).toInt64();
    // Where a field shows a name, its tag holds the code; the draft takes the code, while number,
    // date, vehicle number and remark come from the visible text.
    d.warehouse = headerTag(SoWarehouse).trimmed();
    d.number = headerText(SoNumber).trimmed();
    d.customer = headerTag(SoCustomer).trimmed();
    d.date = parseDocumentDate(headerText(SoDate).trimmed());
    d.inOutClass = headerTag(SoClass).trimmed();
    d.dept = headerTag(SoDept).trimmed();
    d.transferWay = headerTag(SoTransferWay).trimmed();
    d.carrier = headerTag(SoCarrier).trimmed();
    d.busNum = headerText(SoBusNum).trimmed();
    d.remark = headerText(SoRemark).trimmed();
    d.lines = gridLines();
    // Goes along with the row version so that the save can tell changed lines from untouched ones.
    d.loadedLines = loadedLines();
    d.quantityDecimals = Session::current().params.Int_QuantityDecimals;
    return d;
}

DocumentWindow::DocumentShowing KF_FrmSellOut::readHeader(const SellOutDraft &d)
{
    // The names are queried here, before the returned function runs; that function captures its
    // own copy of the draft and does no query itself.
    RowNames name = namesOf(QStringLiteral("SELECT WhName, CusName, InOutClassName, DeptName, "
                                           "TransferWayName, TranCompanyName FROM Kf_V_SellOut "
                                           "WHERE InOutMainID = ?"),
                            d.id);
    return [this, d, name = std::move(name)] {
        // An id of 0 becomes an empty tag, so a issue without a delivery carries no id.
        setHeaderValue(SoDelivery, d.consignBillNum, d.consignBillId == 0 ? QString() : QString::number(d.consignBillId));
        setHeaderValue(SoWarehouse, name(u"WhName"), d.warehouse);
        setHeaderValue(SoNumber, d.number);
        setHeaderValue(SoCustomer, name(u"CusName"), d.customer);
        setHeaderValue(SoDate, d.date.toString(u"yyyy-MM-dd"));
        setHeaderValue(SoClass, name(u"InOutClassName"), d.inOutClass);
        setHeaderValue(SoDept, name(u"DeptName"), d.dept);
        setHeaderValue(SoTransferWay, name(u"TransferWayName"), d.transferWay);
        setHeaderValue(SoCarrier, name(u"TranCompanyName"), d.carrier);
        setHeaderValue(SoBusNum, d.busNum);
        setHeaderValue(SoRemark, d.remark);
        setHeaderValue(SoMaker, d.maker);
        setHeaderValue(SoChecker, d.checker);
    };
}

void KF_FrmSellOut::enableDocumentControls(bool editing)
{
    // Runs first so that the disabling below has the last word on these fields.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    // A stored issue keeps its delivery, warehouse and number, and the
    // customer of its delivery.
    if (editing && operStatus().trimmed() == u"3") {
        for (int i : {int(SoDelivery), int(SoWarehouse), int(SoNumber)})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
        if (!headerText(SoDelivery).trimmed().isEmpty())
            if (EntryField *f = LrText(SoCustomer))
                f->setEnabled(false);
    }
}

void KF_FrmSellOut::applyOperatorRules()
{
    InOutDocumentWindow::applyOperatorRules();
    clearAreasOnWarehouseChange();
}

// --------------------------------------------------------------- the source

void KF_FrmSellOut::FillFromSource()
{
    fillWhole([this]() -> DocumentShowing {
        // Status 2 asks for a source that still has something left to issue; in other states the
        // source an edited issue already keeps is accepted too.
        const std::optional<long long> id =
            store().findSource(headerText(SoDelivery), isRed(), operStatus().trimmed() == u"2");
        std::optional<SellOutDraft> d =
            filledDraft(id, QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!"),
                        [](SellOutStore &s, long long source, SellOutDraft &draft) { return s.fillFromSource(source, draft); });
        // Without a draft an empty function is returned, so none of the field changes below are
        // made.
        if (!d)
            return {};
        RowNames name = namesOf(QStringLiteral("SELECT WhName, CusName FROM Kf_V_ConsignBill "
                                               "WHERE ConsignBillMainId = ?"),
                                *id);
        // A source without a warehouse of its own has its lines read for the warehouse already
        // chosen in the window.
        SourceLines lines = readSourceLines(d->lines, d->warehouse.isEmpty() ? warehouseCode() : d->warehouse);
        return [this, d = std::move(*d), id = *id, name = std::move(name), lines = std::move(lines)] {
            setHeaderValue(SoDelivery, d.consignBillNum, QString::number(id));
            // Leaves the chosen warehouse standing when the source names none.
            if (!d.warehouse.isEmpty())
                setHeaderValue(SoWarehouse, name(u"WhName"), d.warehouse);
            setHeaderValue(SoCustomer, name(u"CusName"), d.customer);
            // The number and customer are the delivery's from now on.
            for (int i : {int(SoNumber), int(SoCustomer)})
                if (EntryField *f = LrText(i))
                    f->setEnabled(false);
            // Must come before the loop, which overwrites the quantity cells of the rows placed
            // here.
            replaceLines(lines);
            // Copied quantities show at the quantity decimals, as the store rounded them.
            for (int n = 1; n <= d.lines.size() && n <= entry->lineCount(); ++n) {
                const SellOutLine &l = d.lines.at(n - 1);
                entry->setCell(entry->rowOfLine(n), u"007", l.quantityDue.toString(d.quantityDecimals));
                entry->setCell(entry->rowOfLine(n), u"011", l.quantity.toString(d.quantityDecimals));
            }
        };
    });
}

// --------------------------------------------------------------- line checks

CellCheck KF_FrmSellOut::checkGridCell(int row, int col)
{
    // A working copy of the row: the check may alter several cells, and they reach the grid only
    // once it passes, so a refused entry changes no other cell through this copy.
    SellOutCells cells = warehouseLineCells(*entry, row);
    entry->takeKeptCode(cells, row, col);
    SellOutLineContext where;
    where.warehouse = warehouseCode();
    where.warehouseAreas = warehouseKeepsAreas(connection(), where.warehouse);
    where.red = isRed();
    where.documentId = billId();
    where.shown = shownStockLines(row);
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    const BillOutcome o =
        checkSellOutCell(connection(), ctx_, where, cells, entry->layout.col(col).Texts.ColIndex.trimmed());
    if (!o)
        return CellCheck::refused(o.message);
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    // Done after the cells are written back, with the material code as the check left it, because
    // a new material may no longer match the delivery line the row was copied from.
    if (entry->layout.col(col).Texts.ColIndex.trimmed() == u"001")
        keepDeliveryLineOfMaterial(row, cells.value(QStringLiteral("001")));
    return CellCheck::passed();
}

void KF_FrmSellOut::keepDeliveryLineOfMaterial(int row, const QString &material)
{
    // The query finds the material of one delivery line by both the delivery's id and the line's
    // id, so a line of another delivery yields nothing.
    keepSourceLineOfMaterial(row, material, num(headerTag(SoDelivery)).toInt64(),
                             QStringLiteral("SELECT wareCode FROM Xs_ConsignBillSub "
                                            "WHERE ConsignBillMainID = ? AND ConsignBillSubID = ?"));
}

void registerSellOutWindows(WindowRegistry &registry)
{
    // Each call of the factory creates a new window.
    registry.registerKind(KF_FrmSellOutKind, [] { return new KF_FrmSellOut; });
}

} // namespace ly
