#include "warehouse/StockInWindow.h"

#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/StockInLineRules.h"
#include "warehouse/StockServices.h"
#include "warehouse/WarehouseLineCells.h"
#include "widgets/WindowRegistry.h"

#include <QRadioButton>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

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

const QString kAreaCode = kLineAreaCode;
const QString kBatchFlag = kLineBatchFlag;
const QString kShelfFlag = kLineShelfFlag;

WarehouseDocumentDescription stockInDescription()
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    d.windowName = QStringLiteral("KF_FrmStockIn");
    d.billCode = kStockInBillCode;
    d.rightEdit = kRightStockInEdit;
    d.rightCheck = kRightStockInCheck;
    d.headerTable = QStringLiteral("Gy_InOutMain");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.idColumn = QStringLiteral("InOutMainID");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = QStringLiteral("KF_V_StockIn");
    d.checkerColumn = QStringLiteral("KFChecker");
    d.closerColumn = QString();
    d.numberField = SiNumber;
    d.dateField = SiDate;
    d.makerField = SiMaker;
    d.checkerField = SiChecker;
    d.closerField = -1;
    d.toolbar = documentToolbarWithout({QStringLiteral("dk"), QStringLiteral("gb")});
    d.enterTabLimit = 11;
    w.warehouseField = SiWarehouse;
    w.sourceField = SiNotice;
    w.areaColumns = {QStringLiteral("005")};
    w.planPriceColumn = QStringLiteral("012");
    w.planMoneyColumn = QStringLiteral("013");
    w.materialColumn = QStringLiteral("001");
    w.planQuantityColumn = QStringLiteral("011");
    return w;
}

Decimal num(const QString &text) { return leadingDecimal(text); }

} // namespace

KF_FrmStockIn::KF_FrmStockIn(QWidget *parent) : WarehouseDocumentWindow(stockInDescription(), parent)
{
    // The area, batch and expiry a line needs before the cursor leaves it.
    entry->checkLine = [this](int row) {
        const int area = entry->colOf(u"005");
        const BillOutcome o = checkStockInLine(ctx_, area >= 0 && !WglrGrid->ColHidden(area), cellsOf(row));
        return o ? CellCheck::passed() : CellCheck::refused(o.message, entry->colOf(o.column));
    };
}

StockInCells KF_FrmStockIn::cellsOf(int row) const
{
    static const QStringList keys{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                  QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                  QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("009"),
                                  QStringLiteral("010"), QStringLiteral("011"), QStringLiteral("012"),
                                  QStringLiteral("013"), QStringLiteral("014"), QStringLiteral("015"),
                                  QStringLiteral("016"), kAreaCode, kBatchFlag, kShelfFlag};
    StockInCells cells;
    for (const QString &k : keys)
        cells.insert(k, entry->cell(row, k));
    return cells;
}

StockInStore KF_FrmStockIn::store() const { return StockInStore(conn(), ctx_); }

void KF_FrmStockIn::applyOperatorRules()
{
    const Session &s = Session::current();
    ctx_.operatorCode = s.ctx.Str_OperatorCode;
    ctx_.operatorName = s.ctx.Str_OperatorName;
    ctx_.stockOptions = s.params.StockOptions;
    ShowStockOptionColumns(conn(), *WglrGrid, design.gridCode, entry->layout, ctx_.stockOptions);
}

// --------------------------------------------------------------- the receipt on screen

void KF_FrmStockIn::showLine(int row, const StockInLine &l)
{
    showWarehouseLine(conn(), *entry, row, warehouseCode(), l);
    WglrGrid->setRowData(row, l.noticeSubId);
}

StockInDraft KF_FrmStockIn::draft() const
{
    StockInDraft d;
    d.id = billId();
    d.rowVer = d.id == 0 ? -1 : loadedRowVersion();
    d.red = isRed();
    d.noticeNum = headerText(SiNotice).trimmed();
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
    const int lines = entry->lineCount();
    for (int n = 1; n <= lines; ++n) {
        const int row = entry->rowOfLine(n);
        StockInLine l;
        static_cast<WarehouseLine &>(l) = readWarehouseLine(*entry, row);
        l.noticeSubId = WglrGrid->RowData(row).toLongLong();
        d.lines.append(l);
    }
    return d;
}

// --------------------------------------------------------------- loading

QVector<qint64> KF_FrmStockIn::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? "
                                               "AND BillDate = ? ORDER BY InOutMainID"),
                                {kStockInBillCode, Session::current().ctx.Dat_BusinessDate});
    QVector<qint64> ids;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.append(rs.toInt64(u"InOutMainID"));
    return ids;
}

bool KF_FrmStockIn::loadDocument(qint64 id)
{
    const std::optional<StockInDraft> d = store().load(id);
    if (!d)
        return false;
    setLoadedRowVersion(d->rowVer);
    const RecordSet names = conn().query(QStringLiteral("SELECT WhName, SupplierName, InOutClassName, DeptName, "
                                                        "PersonName, TransferWayName, TranCompanyName FROM KF_V_StockIn "
                                                        "WHERE InOutMainID = ?") +
                                             Dialect::limit(1),
                                         {id});
    const auto name = [&](QStringView c) { return names.eof() ? QString() : names.trimmed(c); };
    setHeaderValue(SiNotice, d->noticeNum, d->noticeId == 0 ? QString() : QString::number(d->noticeId));
    setHeaderValue(SiDate, d->date.toString(u"yyyy-MM-dd"));
    setHeaderValue(SiNumber, d->number);
    setHeaderValue(SiWarehouse, name(u"WhName"), d->warehouse);
    setHeaderValue(SiSupplier, name(u"SupplierName"), d->supplier);
    setHeaderValue(SiClass, name(u"InOutClassName"), d->inOutClass);
    setHeaderValue(SiDept, name(u"DeptName"), d->dept);
    setHeaderValue(SiPerson, name(u"PersonName"), d->person);
    setHeaderValue(SiTransferWay, name(u"TransferWayName"), d->transferWay);
    setHeaderValue(SiCarrier, name(u"TranCompanyName"), d->carrier);
    setHeaderValue(SiRemark, d->remark);
    setHeaderValue(SiMaker, d->maker);
    setHeaderValue(SiChecker, d->checker);
    setHeaderValue(SiPosted, d->posted);
    OptBlue->setEnabled(false);
    OptRed->setEnabled(false);
    setRed(d->red);
    for (const StockInLine &l : d->lines)
        showLine(entry->appendLine(), l);
    showWarehouseColumns();
    return true;
}

void KF_FrmStockIn::enableDocumentControls(bool editing)
{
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
    if (index != SiNotice)
        return WarehouseDocumentWindow::headerLookupQuery(index);
    EntryField *f = LrText(index);
    if (!f)
        return {};
    return GetHelpFilter(conn(), f->fieldLayout().helpCode, QStringLiteral("billcode"), noticeCodeFor(isRed()));
}

void KF_FrmStockIn::warehouseFieldChecked(int index)
{
    if (index == SiNotice && operStatus() != u"1" && !headerText(SiNotice).trimmed().isEmpty())
        FillFromSource();
}

void KF_FrmStockIn::FillFromSource()
{
    const std::optional<long long> id =
        store().findNotice(headerText(SiNotice), isRed(), operStatus().trimmed() == u"2");
    if (!id) {
        ShowMsg(kStockInNoticeNotOpenMessage, MsgOk, IconStop);
        return;
    }
    StockInDraft d = draft();
    const BillOutcome o = store().fillFromNotice(*id, d);
    if (!o) {
        showOutcome(o);
        return;
    }
    setHeaderValue(SiNotice, d.noticeNum, QString::number(*id));
    const RecordSet names = conn().query(QStringLiteral("SELECT WhName, SupplierName, TransferWayName, TranCompanyName "
                                                        "FROM kf_V_PurRecipt WHERE PurReciptMainId = ?") +
                                             Dialect::limit(1),
                                         {*id});
    const auto name = [&](QStringView c) { return names.eof() ? QString() : names.trimmed(c); };
    if (!d.warehouse.isEmpty()) {
        setHeaderValue(SiWarehouse, name(u"WhName"), d.warehouse);
        if (EntryField *f = LrText(SiWarehouse))
            f->setEnabled(false);
        if (operStatus().trimmed() == u"2")
            setHeaderValue(SiNumber, NextBillNumber(conn(), kStockInBillCode, NumberTake::Preview, d.warehouse).number);
    }
    setHeaderValue(SiSupplier, name(u"SupplierName"), d.supplier);
    setHeaderValue(SiTransferWay, name(u"TransferWayName"), d.transferWay);
    setHeaderValue(SiCarrier, name(u"TranCompanyName"), d.carrier);
    // The notice's lines replace the grid's, every cell blank first.
    entry->clearRows();
    for (const StockInLine &l : d.lines)
        showLine(entry->appendLine(), l);
    entry->PadGridRows();
    for (int c = entry->beginCol(); c <= entry->lastCol(); ++c)
        UpdateColumnTotal(c);
    showWarehouseColumns();
}

QString KF_FrmStockIn::currentStockMessage(int row)
{
    const StockKey key{warehouseCode(), entry->cell(row, kAreaCode).trimmed(), entry->cell(row, u"001").trimmed(),
                       entry->cell(row, u"006").trimmed()};
    return CurrentStockMessage(conn(), key, headerText(SiWarehouse), entry->cell(row, u"005"),
                               entry->cell(row, u"002"), billId());
}

// --------------------------------------------------------------- line checks

CellCheck KF_FrmStockIn::checkGridCell(int row, int col)
{
    StockInCells cells = cellsOf(row);
    StockInLineContext where;
    where.warehouse = warehouseCode();
    where.receiptDate = parseDocumentDate(headerText(SiDate).trimmed());
    where.red = isRed();
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    const BillOutcome o = checkStockInCell(conn(), ctx_, where, cells, entry->layout.col(col).Texts.ColIndex.trimmed());
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : entry->colOf(o.column));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    return CellCheck::passed();
}

// --------------------------------------------------------------- save, delete, audit

bool KF_FrmStockIn::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    StockInDraft d = draft();
    const BillOutcome outcome = store().save(d);
    showOutcome(outcome);
    if (!outcome)
        return false;
    setBillId(d.id);
    setLoadedRowVersion(d.rowVer);
    setHeaderValue(SiNumber, d.number);
    setHeaderValue(SiMaker, d.maker);
    return true;
}

DocumentWindow::DeleteResult KF_FrmStockIn::deleteDocument(qint64 id)
{
    return deleteResult(store().remove(id), kWarehouseDocumentVanished);
}

bool KF_FrmStockIn::documentEditable(qint64 id)
{
    return editableResult(store().editable(id));
}

bool KF_FrmStockIn::runStateAction(StateAction action)
{
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    return stateActionResult(action == StateAction::Audit ? store().audit(billId()) : store().unaudit(billId()));
}

void registerStockInWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStockInKind, [] { return new KF_FrmStockIn; });
}

} // namespace ly
