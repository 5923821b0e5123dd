#include "warehouse/no-source/NoSourceWindow.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "warehouse/no-source/NoSourceLineRules.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

QString numberText(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }
QString dateText(const QDate &d) { return d.isValid() ? d.toString(u"yyyy-MM-dd") : QString(); }
QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

WarehouseDocumentDescription describe(const QString &windowName, const NoSourceDocumentKind &k)
{
    const NoSourceHeaderFields &f = k.fields;
    WarehouseDocumentDescription d = inOutDescription(
        {windowName, k.billCode, k.rightEdit, k.rightCheck, k.view},
        {.number = f.number, .date = f.date, .maker = f.maker, .checker = f.checker, .warehouse = f.warehouse});
    d.planPriceColumn = QStringLiteral("011");
    d.planMoneyColumn = QStringLiteral("012");
    d.planQuantityColumn = QStringLiteral("007");
    d.document.editorBecomesMaker = true;
    d.document.viewNeverAudits = true;
    d.document.enterTabLimit = 15;
    // The series runs per warehouse: no number before the warehouse is accepted.
    d.document.previewNumberAtNew = false;
    return d;
}

} // namespace

template <const NoSourceDocumentKind &(*Kind)()>
NoSourceDocumentWindow<Kind>::NoSourceDocumentWindow(const QString &windowName, QWidget *parent)
    : Base(describe(windowName, Kind()), parent)
{
    // The area, batch and expiry a line needs before the cursor leaves it.
    this->checkLinesBeforeLeaving([this](bool areaShown, int row) {
        return checkNoSourceLine(kind(), this->ctx_, areaShown, warehouseLineCells(*this->entry, row));
    });
    this->lookUpBatchesOfLineMaterial();
    // A material entered is confirmed by the save as its cell takes it (of
    // its kind where the cell asks one), gone or no longer taken told at its
    // cell in the cell's words; the store asks of every line only that its
    // material is there.
    this->entry->confirmKeptIn(QStringLiteral("001"),
                               [kind = noSourceMaterialCondition(Kind())] { return lineMaterialRule(kind); });
}

// --------------------------------------------------------------- the document on screen

template <const NoSourceDocumentKind &(*Kind)()>
NoSourceDraft NoSourceDocumentWindow<Kind>::draft() const
{
    const NoSourceHeaderFields &f = kind().fields;
    const auto text = [this](int index) { return index < 0 ? QString() : this->headerText(index).trimmed(); };
    const auto tag = [this](int index) { return index < 0 ? QString() : this->headerTag(index).trimmed(); };
    NoSourceDraft d;
    d.id = this->billId();
    d.rowVer = d.id == 0 ? -1 : this->loadedRowVersion();
    d.red = this->isRed();
    d.number = text(f.number);
    d.date = parseDocumentDate(text(f.date));
    d.warehouse = tag(f.warehouse);
    d.operType = kind().operTypeFixed ? kind().operType : text(f.operType);
    d.operBillNum = text(f.operBillNum);
    d.inOutClass = tag(f.inOutClass);
    d.dept = tag(f.dept);
    d.person = tag(f.person);
    d.produceDate = parseDocumentDate(text(f.produceDate));
    d.remark = text(f.remark);
    d.priceMode = this->whPriceMode();
    d.lines = this->gridLines();
    d.loadedLines = this->loadedLines();
    return d;
}

template <const NoSourceDocumentKind &(*Kind)()>
NoSourceLine NoSourceDocumentWindow<Kind>::lineAtRow(int row) const
{
    const EntryGrid &e = *this->entry;
    NoSourceLine l;
    const auto num = [&](QStringView key) { return gridNumber(e, row, key, l.unreadNumber); };
    readGridLinePlace(e, row, l);
    l.quantity = num(u"007");
    l.quantityDue = l.quantity;
    l.price = num(u"008");
    l.money = num(u"009");
    if (kind().flow == StockFlow::Receipt)
        l.invalidDate = parseDocumentDate(e.cell(row, u"010").trimmed());
    l.planPrice = num(u"011");
    l.planMoney = num(u"012");
    l.storedSubId = this->WglrGrid->RowData(row).toLongLong();
    return l;
}

template <const NoSourceDocumentKind &(*Kind)()>
auto NoSourceDocumentWindow<Kind>::readHeader(const NoSourceDraft &d) -> typename Base::DocumentShowing
{
    RecordSet names = this->connection().query(namesQuery(), {d.id});
    return [this, d, names = std::move(names)] { showHeaderWithNames(d, names); };
}

template <const NoSourceDocumentKind &(*Kind)()>
QString NoSourceDocumentWindow<Kind>::namesQuery()
{
    // The view is the kind's own, a name of the program's.
    return QStringLiteral("SELECT WhName, InOutClassName, DeptName, PersonName, MName, Model, PrimaryUnitName, "
                          "Ispcgl, Isbzqgl, MAreaName FROM %1 WHERE InOutMainID = ? ORDER BY InOutSubID")
        .arg(kind().view);
}

template <const NoSourceDocumentKind &(*Kind)()>
void NoSourceDocumentWindow<Kind>::showHeaderWithNames(const NoSourceDraft &d, const RecordSet &names)
{
    const NoSourceHeaderFields &f = kind().fields;
    const auto put = [this](int index, const QString &text, const QString &tag = QString()) {
        if (index >= 0)
            this->setHeaderValue(index, text, tag);
    };
    const auto name = [&names](QStringView column) { return names.eof() ? QString() : names.trimmed(column); };
    put(f.date, dateText(d.date));
    put(f.warehouse, name(u"WhName"), d.warehouse);
    put(f.number, d.number);
    put(f.operType, d.operType);
    put(f.operBillNum, d.operBillNum);
    put(f.inOutClass, name(u"InOutClassName"), d.inOutClass);
    put(f.dept, name(u"DeptName"), d.dept);
    put(f.person, name(u"PersonName"), d.person);
    put(f.produceDate, dateText(d.produceDate));
    put(f.remark, d.remark);
    put(f.maker, d.maker);
    put(f.checker, d.checker);
    put(f.posted, d.posted);
}

template <const NoSourceDocumentKind &(*Kind)()>
auto NoSourceDocumentWindow<Kind>::readDocument(qint64 id) -> typename Base::DocumentShowing
{
    std::optional<NoSourceDraft> d = this->store().load(id);
    if (!d)
        return {};
    // One row of names per line, in the lines' order.
    RecordSet names = this->connection().query(namesQuery(), {id});
    const auto warehouse = this->readWarehouseColumns(d->warehouse);
    return [this, d = std::move(*d), names = std::move(names), warehouse]() mutable {
        this->setLoadedRowVersion(d.rowVer);
        this->keepLoadedLines(d.loadedLines);
        names.moveFirst();
        showHeaderWithNames(d, names);
        this->showLoadedColour(d.red);
        bool storedBatch = false, storedExpiry = false;
        for (const NoSourceLine &l : d.lines) {
            showLine(this->entry->appendLine(), l, names);
            if (!names.eof())
                names.moveNext();
            storedBatch = storedBatch || !l.batch.isEmpty();
            storedExpiry = storedExpiry || l.invalidDate.isValid();
        }
        this->showWarehouseColumns(warehouse);
        showBatchAndExpiry(storedBatch, storedExpiry && kind().flow == StockFlow::Receipt);
    };
}

// The window is not read again after a save: each line shown is the
// stored line the save wrote it as, its expiry one the next save leaves as
// it is unless it is changed again.
template <const NoSourceDocumentKind &(*Kind)()>
bool NoSourceDocumentWindow<Kind>::saveDocument()
{
    if (!Base::saveDocument())
        return false;
    for (int n = 1, count = this->entry->lineCount(); n <= count; ++n)
        this->WglrGrid->setRowData(this->entry->rowOfLine(n), noSourceStoredLine(n));
    return true;
}

template <const NoSourceDocumentKind &(*Kind)()>
void NoSourceDocumentWindow<Kind>::showLine(int row, const NoSourceLine &l, const RecordSet &names)
{
    EntryGrid &e = *this->entry;
    const auto name = [&names](QStringView column) { return names.eof() ? QString() : names.trimmed(column); };
    const auto flagOf = [&names](QStringView column) { return flagText(!names.eof() && names.toInt(column) != 0); };
    e.setCell(row, kLineAreaCode, l.area);
    e.setCell(row, kLineBatchFlag, flagOf(u"Ispcgl"));
    e.setCell(row, kLineShelfFlag, flagOf(u"Isbzqgl"));
    e.setCell(row, u"001", l.material);
    e.setCell(row, u"002", name(u"MName"));
    e.setCell(row, u"003", name(u"Model"));
    e.setCell(row, u"004", name(u"PrimaryUnitName"));
    e.setCell(row, u"005", l.area.isEmpty() ? QString() : storedAreaText(l.area, name(u"MAreaName")));
    // What the document stores shows whatever the options say now: a batch
    // or expiry date hidden would be lost by the next save.
    e.setCell(row, u"006", l.batch);
    e.setCell(row, u"007", numberText(l.quantity));
    e.setCell(row, u"008", numberText(l.price));
    e.setCell(row, u"009", numberText(l.money));
    if (kind().flow == StockFlow::Receipt)
        e.setCell(row, u"010", dateText(l.invalidDate));
    e.setCell(row, u"011", numberText(l.planPrice));
    // A line without quantity shows no plan money either.
    e.setCell(row, u"012", l.quantity.isZero() ? QString() : numberText(l.planMoney));
    this->WglrGrid->setRowData(row, l.storedSubId);
}

template <const NoSourceDocumentKind &(*Kind)()>
void NoSourceDocumentWindow<Kind>::showBatchAndExpiry(bool storedBatch, bool storedExpiry)
{
    const auto &options = this->ctx_.stockOptions;
    if (const int c = this->entry->colOf(u"006"); c >= 0)
        this->WglrGrid->setColHidden(c, !(options[KF_Batch] == 1 || storedBatch));
    if (const int c = this->entry->colOf(u"010"); c >= 0)
        this->WglrGrid->setColHidden(c, kind().flow == StockFlow::Issue || !(options[KF_Quan] == 1 || storedExpiry));
    this->entry->LayoutTotalsGrid();
}

// --------------------------------------------------------------- states and fields

template <const NoSourceDocumentKind &(*Kind)()>
void NoSourceDocumentWindow<Kind>::applyOperatorRules()
{
    Base::applyOperatorRules();
    showBatchAndExpiry(false, false);
    this->clearAreasOnWarehouseChange();
    if (const int op = kind().fields.operType; op >= 0)
        if (EntryField *f = this->LrText(op))
            f->setOwnCheck([this](EntryField &field) { return checkOperationType(field); });
}

template <const NoSourceDocumentKind &(*Kind)()>
bool NoSourceDocumentWindow<Kind>::checkOperationType(EntryField &field)
{
    // The types the system writes (transfers, stocktaking) are never typed
    // by hand: a document of one would refuse every later edit and delete.
    if (!this->store().systemOperationType(field.text().trimmed()))
        return true;
    ShowMsg(kSystemOperationTypeMessage, MsgOk, IconStop);
    field.setFocus();
    return false;
}

template <const NoSourceDocumentKind &(*Kind)()>
void NoSourceDocumentWindow<Kind>::warehouseNewDefaults()
{
    if (const int op = kind().fields.operType; op >= 0)
        this->setHeaderValue(op, kind().operType);
    showBatchAndExpiry(false, false);
}

template <const NoSourceDocumentKind &(*Kind)()>
void NoSourceDocumentWindow<Kind>::enableDocumentControls(bool editing)
{
    Base::enableDocumentControls(editing);
    // A stored document keeps its number and its warehouse.
    if (editing && this->operStatus().trimmed() == u"3")
        for (int i : {kind().fields.number, kind().fields.warehouse})
            if (EntryField *f = this->LrText(i))
                f->setEnabled(false);
}

template <const NoSourceDocumentKind &(*Kind)()>
bool NoSourceDocumentWindow<Kind>::mayAskToDelete(qint64 id)
{
    if (!kind().guardsSystemGenerated)
        return true;
    // The stored type decides, not the field: another user may have changed
    // the document since it was shown.
    return this->tellOutcome(refuseSystemGenerated(this->connection(), id));
}

// --------------------------------------------------------------- line checks

template <const NoSourceDocumentKind &(*Kind)()>
CellCheck NoSourceDocumentWindow<Kind>::checkGridCell(int row, int col)
{
    QMap<QString, QString> cells = warehouseLineCells(*this->entry, row);
    this->entry->takeKeptCode(cells, row, col);
    NoSourceLineContext where;
    where.warehouse = this->warehouseCode();
    where.documentDate = parseDocumentDate(this->headerText(kind().fields.date).trimmed());
    where.businessDate = Session::current().ctx.Dat_BusinessDate;
    where.red = this->isRed();
    where.documentId = this->billId();
    where.shown = this->shownStockLines(row);
    const int area = this->entry->colOf(u"005");
    where.areaColumnShown = area >= 0 && !this->WglrGrid->ColHidden(area);
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    const QString key = this->entry->layout.col(col).Texts.ColIndex.trimmed();
    const BillOutcome o = checkNoSourceCell(this->connection(), kind(), this->ctx_, where, cells, key);
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : this->entry->colOf(o.column));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        this->entry->setCell(row, it.key(), it.value());
    return CellCheck::passed();
}

template class NoSourceDocumentWindow<&productInKind>;
template class NoSourceDocumentWindow<&otherInKind>;
template class NoSourceDocumentWindow<&otherOutKind>;

KF_FrmProductIn::KF_FrmProductIn(QWidget *parent) : NoSourceDocumentWindow(QStringLiteral("KF_FrmProductIn"), parent) {}
KF_FrmOtherIn::KF_FrmOtherIn(QWidget *parent) : NoSourceDocumentWindow(QStringLiteral("KF_FrmOtherIn"), parent) {}
KF_FrmOtherOut::KF_FrmOtherOut(QWidget *parent) : NoSourceDocumentWindow(QStringLiteral("KF_FrmOtherOut"), parent) {}

void registerNoSourceWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmProductInKind, [] { return new KF_FrmProductIn; });
    registry.registerKind(KF_FrmOtherInKind, [] { return new KF_FrmOtherIn; });
    registry.registerKind(KF_FrmOtherOutKind, [] { return new KF_FrmOtherOut; });
}

} // namespace ly
