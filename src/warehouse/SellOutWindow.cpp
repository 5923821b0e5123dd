/*
 * Shows a sales issue in a header-and-grid window and passes the operator's actions to
 * SellOutStore. Codes and ids sit in the header fields' tags with names as their text, and each
 * grid row carries its delivery line's id, so draft() can rebuild the whole document from the
 * screen. Loading and copying from a delivery fill the screen; saving reads it back and then
 * stores the new id, number and row version for the next save. applyOperatorRules has to fill the
 * context before the store is used, since each store is built from it.
 */
#include "warehouse/SellOutWindow.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/SellOutLineRules.h"
#include "warehouse/StockServices.h"
#include "warehouse/WarehouseLineCells.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>

namespace ly {

namespace {

// Asks the session each time instead of keeping a reference, so the window follows the session's
// current data connection.
Connection &conn() { return Session::current().DataConnect(); }

// The numbers are header positions and also the ones SellOutStore reports errors on: 0 for the
// delivery, 1 for the warehouse and 4 for the date. Reordering them would send its messages to the
// wrong field.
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

const QString kAreaCode = kLineAreaCode;
const QString kBatchFlag = kLineBatchFlag;
const QString kShelfFlag = kLineShelfFlag;

// Tells the shared window code which tables, columns and fields belong to this document. Grid
// columns are named by their text codes, the same codes the store uses when it refuses a cell,
// such as 001 for the material and 011 for the issued quantity.
WarehouseDocumentDescription sellOutDescription()
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    d.windowName = QStringLiteral("KF_FrmSellOut");
    d.billCode = kSellOutBillCode;
    d.rightEdit = kRightSellOutEdit;
    d.rightCheck = kRightSellOutCheck;
    d.headerTable = QStringLiteral("Gy_InOutMain");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.idColumn = QStringLiteral("InOutMainID");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = QStringLiteral("Kf_V_SellOut");
    d.checkerColumn = QStringLiteral("KFChecker");
    // The empty column and the field number -1 go together: this document has no closer to show or
    // store.
    d.closerColumn = QString();
    d.numberField = SoNumber;
    d.dateField = SoDate;
    d.makerField = SoMaker;
    d.checkerField = SoChecker;
    d.closerField = -1;
    d.toolbar = documentToolbarWithout({QStringLiteral("dk"), QStringLiteral("gb")});
    // The same number as SoMaker, the first of the two fields that are shown from the stored issue
    // and not read back by draft().
    d.enterTabLimit = 11;
    w.warehouseField = SoWarehouse;
    w.sourceField = SoDelivery;
    w.areaColumns = {QStringLiteral("005")};
    w.planPriceColumn = QStringLiteral("012");
    w.planMoneyColumn = QStringLiteral("013");
    w.materialColumn = QStringLiteral("001");
    w.planQuantityColumn = QStringLiteral("011");
    return w;
}

Decimal num(const QString &text) { return leadingDecimal(text); }

} // namespace

KF_FrmSellOut::KF_FrmSellOut(QWidget *parent) : WarehouseDocumentWindow(sellOutDescription(), parent) {}

// A fresh store with a copy of the context for each call, so it holds no state between actions and
// picks up the latest operator and options.
SellOutStore KF_FrmSellOut::store() const { return SellOutStore(conn(), ctx_); }

// Copies operator and stock options from the session into the context. The line checks and the
// visible grid columns then work from the same options.
void KF_FrmSellOut::applyOperatorRules()
{
    const Session &s = Session::current();
    ctx_.operatorCode = s.ctx.Str_OperatorCode;
    ctx_.operatorName = s.ctx.Str_OperatorName;
    ctx_.stockOptions = s.params.StockOptions;
    ShowStockOptionColumns(conn(), *WglrGrid, design.gridCode, entry->layout, ctx_.stockOptions);
}

// --------------------------------------------------------------- the issue on screen

void KF_FrmSellOut::showLine(int row, const SellOutLine &l)
{
    showWarehouseLine(conn(), *entry, row, warehouseCode(), l);
    // The delivery line's id has no column of its own; it rides on the row, and draft() reads it
    // back from there. Without it a saved line would lose its link to the delivery.
    WglrGrid->setRowData(row, l.consignSubId);
}

SellOutDraft KF_FrmSellOut::draft() const
{
    SellOutDraft d;
    d.id = billId();
    // The version seen when the issue was loaded or last saved; the store compares it to detect a
    // change made by someone else.
    d.rowVer = loadedRowVersion();
    d.red = isRed();
    d.consignBillNum = headerText(SoDelivery).trimmed();
    // The text decides and the tag only supplies the id. If the operator clears the number while
    // the tag still holds 57, the draft gets 0, meaning no source; with a number present it gets
    // 57.
    d.consignBillId = d.consignBillNum.isEmpty() ? 0 : num(headerTag(SoDelivery)).toInt64();
    // Fields chosen from a list give their code from the tag, because their text is the display
    // name. Number, date, business number and remark are plain text.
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
    // Lines count from 1 and are mapped to grid rows, which need not have the same numbers.
    const int lines = entry->lineCount();
    for (int n = 1; n <= lines; ++n) {
        const int row = entry->rowOfLine(n);
        SellOutLine l;
        static_cast<WarehouseLine &>(l) = readWarehouseLine(*entry, row);
        l.consignSubId = WglrGrid->RowData(row).toLongLong();
        d.lines.append(l);
    }
    return d;
}

// --------------------------------------------------------------- loading

QVector<qint64> KF_FrmSellOut::navigationIds(OpenMode mode)
{
    // A window opened for a new issue steps through the issues dated on the business date, in
    // order of id; the other modes use the general list.
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? "
                                               "AND BillDate = ? ORDER BY InOutMainID"),
                                {kSellOutBillCode, Session::current().ctx.Dat_BusinessDate});
    QVector<qint64> ids;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.append(rs.toInt64(u"InOutMainID"));
    return ids;
}

bool KF_FrmSellOut::loadDocument(qint64 id)
{
    const std::optional<SellOutDraft> d = store().load(id);
    // False tells the caller that no such issue is stored; nothing on the screen has been changed
    // yet.
    if (!d)
        return false;
    setLoadedRowVersion(d->rowVer);
    // The draft carries codes only, so the display names come from a second query. One row is
    // enough, since the names belong to the header and repeat on each line.
    const RecordSet names = conn().query(QStringLiteral("SELECT WhName, CusName, InOutClassName, DeptName, "
                                                        "TransferWayName, TranCompanyName FROM Kf_V_SellOut "
                                                        "WHERE InOutMainID = ?") +
                                             Dialect::limit(1),
                                         {id});
    const auto name = [&](QStringView c) { return names.eof() ? QString() : names.trimmed(c); };
    // No delivery is shown as an empty tag and not as "0", in step with the empty number beside
    // it.
    setHeaderValue(SoDelivery, d->consignBillNum, d->consignBillId == 0 ? QString() : QString::number(d->consignBillId));
    setHeaderValue(SoWarehouse, name(u"WhName"), d->warehouse);
    setHeaderValue(SoNumber, d->number);
    setHeaderValue(SoCustomer, name(u"CusName"), d->customer);
    setHeaderValue(SoDate, d->date.toString(u"yyyy-MM-dd"));
    setHeaderValue(SoClass, name(u"InOutClassName"), d->inOutClass);
    setHeaderValue(SoDept, name(u"DeptName"), d->dept);
    setHeaderValue(SoTransferWay, name(u"TransferWayName"), d->transferWay);
    setHeaderValue(SoCarrier, name(u"TranCompanyName"), d->carrier);
    setHeaderValue(SoBusNum, d->busNum);
    setHeaderValue(SoRemark, d->remark);
    setHeaderValue(SoMaker, d->maker);
    setHeaderValue(SoChecker, d->checker);
    // The colour of a stored issue is fixed, because it decides the sign of its stored quantities
    // and which kind of source it may have.
    OptBlue->setEnabled(false);
    OptRed->setEnabled(false);
    setRed(d->red);
    for (const SellOutLine &l : d->lines)
        showLine(entry->appendLine(), l);
    showWarehouseColumns();
    return true;
}

void KF_FrmSellOut::enableDocumentControls(bool editing)
{
    // The general rules run first; the three fields below are then switched off on top of them. In
    // the other order the base call could enable them again.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    // A stored issue keeps its delivery, warehouse and number.
    if (editing && operStatus().trimmed() == u"3")
        for (int i : {int(SoDelivery), int(SoWarehouse), int(SoNumber)})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
}

// --------------------------------------------------------------- the source

void KF_FrmSellOut::warehouseFieldChecked(int index)
{
    // Nothing is copied while the window is in status 1, and an emptied delivery number leaves the
    // lines as they are.
    if (index == SoDelivery && operStatus() != u"1" && !headerText(SoDelivery).trimmed().isEmpty())
        FillFromSource();
}

void KF_FrmSellOut::FillFromSource()
{
    // Status 2 asks for a source that still has something to issue; in another status a fully
    // issued source is accepted too, so an edited issue can keep its own.
    const std::optional<long long> id =
        store().findSource(headerText(SoDelivery), isRed(), operStatus().trimmed() == u"2");
    if (!id) {
        ShowMsg(QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!"), MsgOk, IconStop);
        return;
    }
    // Works on a draft taken from the screen, not on the screen itself. If the store refuses, even
    // halfway through the lines, the grid and header remain as the operator left them.
    SellOutDraft d = draft();
    const BillOutcome o = store().fillFromSource(*id, d);
    if (!o) {
        showOutcome(o);
        return;
    }
    // The id goes into the tag, where draft() will look for it on saving.
    setHeaderValue(SoDelivery, d.consignBillNum, QString::number(*id));
    const RecordSet names = conn().query(QStringLiteral("SELECT WhName, CusName FROM Kf_V_ConsignBill "
                                                        "WHERE ConsignBillMainId = ?") +
                                             Dialect::limit(1),
                                         {*id});
    // A source without a warehouse leaves the operator's choice in place, whereas the customer is
    // always taken from the source.
    if (!d.warehouse.isEmpty())
        setHeaderValue(SoWarehouse, names.eof() ? QString() : names.trimmed(u"WhName"), d.warehouse);
    setHeaderValue(SoCustomer, names.eof() ? QString() : names.trimmed(u"CusName"), d.customer);
    // The source's lines replace the grid's.
    entry->clearRows();
    for (const SellOutLine &l : d.lines)
        showLine(entry->appendLine(), l);
    // Padding comes after the real lines, so that they start at the top of the grid.
    entry->PadGridRows();
    // All columns are totalled again, since the previous totals belonged to the rows just cleared.
    for (int c = entry->beginCol(); c <= entry->lastCol(); ++c)
        UpdateColumnTotal(c);
    showWarehouseColumns();
}

QString KF_FrmSellOut::currentStockMessage(int row)
{
    // The key is built from codes: warehouse, area, material and batch. The area and material
    // names from the grid go along only as message text, and the document's id is passed so the
    // stock figure can be worked out with this issue in mind.
    const StockKey key{warehouseCode(), entry->cell(row, kAreaCode).trimmed(), entry->cell(row, u"001").trimmed(),
                       entry->cell(row, u"006").trimmed()};
    return CurrentStockMessage(conn(), key, headerText(SoWarehouse), entry->cell(row, u"005"),
                               entry->cell(row, u"002"), billId());
}

// --------------------------------------------------------------- line checks

CellCheck KF_FrmSellOut::checkGridCell(int row, int col)
{
    // The cells the line rules may read or change. A column missing here would be neither seen by
    // the rules nor written back to the grid.
    static const QStringList keys{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                  QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                  QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("009"),
                                  QStringLiteral("010"), QStringLiteral("011"), QStringLiteral("012"),
                                  QStringLiteral("013"), QStringLiteral("014"), QStringLiteral("015"),
                                  QStringLiteral("016"), kAreaCode, kBatchFlag, kShelfFlag};
    // The rules work on this copy of the row. Cells are written back only after the check has
    // passed, so a refused entry leaves the neighbouring cells unchanged.
    SellOutCells cells;
    for (const QString &k : keys)
        cells.insert(k, entry->cell(row, k));
    SellOutLineContext where;
    where.warehouse = warehouseCode();
    // Read on each check because the warehouse can change while the lines stay. An unknown or
    // empty warehouse code counts as one without areas.
    const RecordSet wh = conn().query(QStringLiteral("SELECT ishqgl FROM gy_warehouse WHERE WhCode = ?"), {where.warehouse});
    where.warehouseAreas = !wh.eof() && wh.toInt(u"ishqgl") != 0;
    where.red = isRed();
    where.documentId = billId();
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    // The column is identified by its text code and not by its position.
    const BillOutcome o = checkSellOutCell(conn(), ctx_, where, cells, entry->layout.col(col).Texts.ColIndex.trimmed());
    if (!o)
        return CellCheck::refused(o.message);
    // All listed cells are set again, including the ones the rules left alone, so derived values
    // such as names or money appear along with the checked cell.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    return CellCheck::passed();
}

// --------------------------------------------------------------- save, delete, audit

bool KF_FrmSellOut::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    SellOutDraft d = draft();
    // The store fills the draft only on success, so the window takes values from it after the
    // outcome has been tested.
    const BillOutcome outcome = store().save(d);
    // Shown in both cases: a success carries the message with the document number, a failure its
    // reason and, where known, the field or cell.
    showOutcome(outcome);
    if (!outcome)
        return false;
    // The id turns a new issue into a stored one, so that the next save updates it instead of
    // inserting a second. The fresh row version is needed too, or that next save would be refused
    // as changed by someone else.
    setBillId(d.id);
    setLoadedRowVersion(d.rowVer);
    setHeaderValue(SoNumber, d.number);
    setHeaderValue(SoMaker, d.maker);
    return true;
}

DocumentWindow::DeleteResult KF_FrmSellOut::deleteDocument(qint64 id)
{
    // The vanished message is passed along so that the shared code can tell an issue that is
    // already gone from other refusals.
    return deleteResult(store().remove(id), kWarehouseDocumentVanished);
}

bool KF_FrmSellOut::documentEditable(qint64 id)
{
    return editableResult(store().editable(id));
}

bool KF_FrmSellOut::runStateAction(StateAction action)
{
    // Only audit and unaudit exist for this document; other state actions report false without
    // touching the database.
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    // Acts on the stored issue by its id, not on what the screen currently shows.
    return stateActionResult(action == StateAction::Audit ? store().audit(billId()) : store().unaudit(billId()));
}

void registerSellOutWindows(WindowRegistry &registry)
{
    // Registers a factory, so a window is created only when one of this kind is asked for, and
    // each request gets a new one.
    registry.registerKind(KF_FrmSellOutKind, [] { return new KF_FrmSellOut; });
}

} // namespace ly
