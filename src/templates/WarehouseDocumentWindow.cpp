/*
 * Builds warehouse documents on top of DocumentWindow: the chosen warehouse decides which grid
 * columns show, what lookups and area checks accept, and which layout prints. In
 * WarehouseDocumentWindow a checked header field leads to warehouseChecked, which previews a
 * number, reads the warehouse's settings and may reprice the lines. TwoWarehouseDocumentWindow
 * does related work for a sending and a receiving side and remembers the warehouse last accepted
 * for each. MaterialReceiptDocumentWindow fixes the first window's description for a receipt and
 * adds its own line arithmetic. The first two share storageAreaRule, isPlanPriceMode and the
 * printing helper.
 */
#include "templates/WarehouseDocumentWindow.h"

#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "print/BillPrint.h"
#include "widgets/ActionGuard.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

#include <map>

namespace ly {

namespace {

// What a line's storage area cell takes: a leaf area of the warehouse.
KeptCellRule storageAreaRule(const QString &warehouse)
{
    // The warehouse is bound to the ? of the condition, so an area of another warehouse fails just
    // like an unknown one.
    return {QStringLiteral("KF_MArea"), QStringLiteral("MArea"), QStringLiteral("WhCode = ? AND endflag = 1"),
            {warehouse.trimmed()}, QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"), {}};
}

} // namespace

// The condition is SQL text and the argument list stays empty, so pass a constant fragment without
// ? marks, as the material receipt does with its stopflag test.
KeptCellRule lineMaterialRule(const QString &condition)
{
    return {QStringLiteral("gy_material"), QStringLiteral("MNumber"), condition, {}, QStringLiteral("此物料编码不存在!"),
            {}};
}

// Several members are moved out of the description here. The body may still read keptCodes and
// storageAreaColumn from it, but for the moved ones, such as areaColumns, it must use the members.
WarehouseDocumentWindow::WarehouseDocumentWindow(WarehouseDocumentDescription description, QWidget *parent)
    : DocumentWindow(std::move(description.document), parent), warehouseField_(description.warehouseField),
      sourceField_(description.sourceField), colourOptions_(description.colourOptions),
      gridNeedsWarehouse_(description.gridNeedsWarehouse), areaColumns_(std::move(description.areaColumns)),
      planPriceColumn_(std::move(description.planPriceColumn)), planMoneyColumn_(std::move(description.planMoneyColumn)),
      materialColumn_(std::move(description.materialColumn)),
      planQuantityColumn_(std::move(description.planQuantityColumn)),
      sourceKeptFields_(std::move(description.sourceKeptFields))
{
    auto *colours = new QWidget(this);
    colours->setObjectName(QStringLiteral("FraColour"));
    OptBlue = new QRadioButton(QStringLiteral("蓝字"), colours);
    OptBlue->setObjectName(QStringLiteral("OptBlue"));
    OptRed = new QRadioButton(QStringLiteral("红字"), colours);
    OptRed->setObjectName(QStringLiteral("OptRed"));
    auto *box = new QHBoxLayout(colours);
    box->addWidget(OptBlue);
    box->addWidget(OptRed);
    OptBlue->setChecked(true);
    // Both buttons start locked; newDocumentDefaults opens them when the description asks for
    // colours.
    OptBlue->setEnabled(false);
    OptRed->setEnabled(false);
    colours->move(twipsToPixels(12100), twipsToPixels(700));
    colours->adjustSize();
    if (!colourOptions_)
        colours->hide();
    // A click (never a selection by code) starts the new document afresh.
    connect(OptBlue, &QRadioButton::clicked, this, [this] { colourClicked(false); });
    connect(OptRed, &QRadioButton::clicked, this, [this] { colourClicked(true); });

    mnuSys = new QMenu(QStringLiteral("库存管理系统"), this);
    mnuSys->setObjectName(QStringLiteral("mnuSys"));
    mnuNowQuan = mnuSys->addAction(QStringLiteral("查询现存量"));
    mnuNowQuan->setObjectName(QStringLiteral("mnuNowQuan"));
    connect(mnuNowQuan, &QAction::triggered, this, [this] { runGuarded([this] { showCurrentStock(); }); });
    WglrGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WglrGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { mnuSys->popup(WglrGrid->mapToGlobal(at)); });

    // canEnterGrid may show a message and move the focus, so it serves an attempt to edit.
    // gridKeysEnabled below gets the plain CanEditGrid, which leaves out the warehouse demand and
    // its message.
    entry->canEdit = [this] { return canEnterGrid(); };
    entry->lookupQuery = [this](int col) { return gridLookupQuery(col); };
    entry->gridKeysEnabled = [this] { return CanEditGrid(); };
    for (const auto &[shown, code] : std::as_const(description.keptCodes))
        entry->keepCodeIn(shown, code);
    // The rule is built inside the lambda so that it takes the warehouse the header holds when the
    // rule is asked for, not the one present at construction.
    if (!description.storageAreaColumn.isEmpty())
        entry->confirmKeptIn(description.storageAreaColumn, [this] { return storageAreaRule(warehouseCode()); });
}

// A window without colour options counts as blue, whatever the hidden buttons hold.
bool WarehouseDocumentWindow::isRed() const { return colourOptions_ && OptRed->isChecked(); }

// The two buttons share a parent, so checking one unchecks the other. setChecked does not emit
// clicked, so this does not come back through colourClicked and start a new document.
void WarehouseDocumentWindow::setRed(bool red)
{
    (red ? OptRed : OptBlue)->setChecked(true);
}

void WarehouseDocumentWindow::showLoadedColour(bool red)
{
    OptBlue->setEnabled(false);
    OptRed->setEnabled(false);
    setRed(red);
}

// The colour is set before NewBill, so whatever asks isRed() during the restart gets the new
// colour. Outside status "2", the new document, the click starts nothing.
void WarehouseDocumentWindow::colourClicked(bool red)
{
    setRed(red);
    if (operStatus() == u"2")
        NewBill();
}

bool WarehouseDocumentWindow::canEnterGrid()
{
    if (!CanEditGrid())
        return false;
    // Only a new document is held back for a missing warehouse; with any other status CanEditGrid
    // alone decides.
    if (gridNeedsWarehouse_ && operStatus() == u"2" && warehouseCode().isEmpty()) {
        ShowMsg(QStringLiteral("请先输入仓库!"), MsgOk, IconStop);
        focusHeaderField(warehouseField_);
        return false;
    }
    return true;
}

void WarehouseDocumentWindow::showCurrentStock()
{
    ShowMsg(currentStockMessage(WglrGrid->Row()), MsgOk, IconInformation);
}

// The warehouse lookup is filtered by the operator's code, the source lookup by the colour: "1"
// for red, "0" for blue. Another index, or one without a field, answers an empty query.
StoredQuery WarehouseDocumentWindow::headerLookupQuery(int index)
{
    EntryField *f = LrText(index);
    if (!f)
        return {};
    Connection &conn = Session::current().DataConnect();
    const QString help = f->fieldLayout().helpCode;
    if (index == warehouseField_)
        return GetHelpFilter(conn, help, QStringLiteral("czybm"), Session::current().ctx.Str_OperatorCode);
    if (index == sourceField_)
        return GetHelpFilter(conn, help, QStringLiteral("billtype"), isRed() ? QStringLiteral("1") : QStringLiteral("0"));
    return {};
}

StoredQuery WarehouseDocumentWindow::gridLookupQuery(int col)
{
    // A column without a help code has no lookup. For the others the warehouse code is passed even
    // when it is empty, which can happen where gridNeedsWarehouse_ is off.
    const QString help = entry->layout.col(col).Texts.Help_Code.trimmed();
    if (help.isEmpty())
        return {};
    return GetHelpFilter(Session::current().DataConnect(), help, QStringLiteral("whcode"), warehouseCode());
}

void WarehouseDocumentWindow::newDocumentDefaults()
{
    // Undoes the lock that showLoadedColour or enableDocumentControls put on the buttons.
    // warehouseNewDefaults comes after it, so a subclass can still change their state.
    OptBlue->setEnabled(colourOptions_);
    OptRed->setEnabled(colourOptions_);
    warehouseNewDefaults();
}

void WarehouseDocumentWindow::headerFieldChecked(int index)
{
    // The warehouse's own work comes first, so warehouseFieldChecked at the end finds the number
    // preview, the columns and any repricing already in place.
    if (index == warehouseField_)
        warehouseChecked();
    // A new document that names no source any more takes the operator's
    // partner again.
    if (index == sourceField_ && operStatus() == u"2" && headerText(index).trimmed().isEmpty()) {
        // The remembered source is forgotten as well; otherwise a later fillWhole that fails would
        // put back a source the operator has removed.
        shownSourceText_.clear();
        shownSourceTag_.clear();
        // Each field returns to the state fieldEnabledFlag gives it, so one that is closed by its
        // own settings is not opened here.
        for (int i : std::as_const(sourceKeptFields_))
            if (EntryField *f = LrText(i))
                f->setEnabled(fieldEnabledFlag(i));
    }
    warehouseFieldChecked(index);
}

// Reading and showing are kept apart: read() fetches everything and answers a function that fills
// the window. If reading throws, nothing has been shown yet, and the source field goes back to the
// last source shown. With S1 shown and S2 typed, a failed read puts S1 back and passes the
// exception on.
void WarehouseDocumentWindow::fillWhole(const std::function<DocumentShowing()> &read)
{
    DocumentShowing show;
    try {
        show = read();
    } catch (...) {
        setHeaderValue(sourceField_, shownSourceText_, shownSourceTag_);
        throw;
    }
    // An empty function means there is nothing to show; the window and the remembered source stay
    // as they are.
    if (!show)
        return;
    // This is the local function from read(), which hides QWidget::show inside this method. The
    // source is remembered after it, once the header holds the new values; had it thrown, the
    // former source would stay remembered.
    show();
    closeSourceKeptFields();
    shownSourceText_ = headerText(sourceField_);
    shownSourceTag_ = headerTag(sourceField_);
}

// Closes the fields the source has filled and leaves blank ones open, so the operator can still
// supply what the source did not name. It must therefore run after the header is filled.
void WarehouseDocumentWindow::closeSourceKeptFields()
{
    for (int i : std::as_const(sourceKeptFields_))
        if (EntryField *f = LrText(i); f && !headerText(i).trimmed().isEmpty())
            f->setEnabled(false);
}

void WarehouseDocumentWindow::warehouseChecked()
{
    // The number series runs per warehouse: a preview once it is known.
    const DocumentDescription &d = description();
    // A negative numberField means the document shows no number. The series is that of
    // numberingCode, or of billCode when numberingCode is empty. A document that is not new keeps
    // its number when its warehouse is checked.
    if (operStatus() == u"2" && d.numberField >= 0 && !warehouseCode().isEmpty())
        setHeaderValue(d.numberField, NextBillNumber(Session::current().DataConnect(),
                                                     d.numberingCode.isEmpty() ? d.billCode : d.numberingCode,
                                                     NumberTake::Preview, warehouseCode())
                                          .number);
    if (!headerText(warehouseField_).trimmed().isEmpty())
        applyWarehouseSettings();
}

// TwoWarehouseDocumentWindow asks this too, so the compared text decides plan columns, repricing
// and print layout in both windows.
bool WarehouseDocumentWindow::isPlanPriceMode(const QString &mode) { return mode.trimmed() == u"计划价法"; }

WarehouseDocumentWindow::WarehouseColumns WarehouseDocumentWindow::readWarehouseColumns(const QString &code)
{
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT ishqgl, pricemode FROM gy_warehouse WHERE WhCode = ?"), {code.trimmed()});
    // An unknown code answers a default result, whose found tells the caller to keep its former
    // settings.
    if (rs.eof())
        return {};
    return {true, rs.toInt(u"ishqgl") == 0, rs.trimmed(u"pricemode")};
}

// A key the grid layout does not have is passed over, so a description may name columns that a
// given layout leaves out.
void WarehouseDocumentWindow::setColumnsHidden(const QStringList &keys, bool hidden)
{
    for (const QString &k : keys)
        if (const int col = entry->colOf(k); col >= 0)
            WglrGrid->setColHidden(col, hidden);
}

void WarehouseDocumentWindow::showWarehouseColumns() { showWarehouseColumns(readWarehouseColumns(warehouseCode())); }

void WarehouseDocumentWindow::showWarehouseColumns(const WarehouseColumns &warehouse)
{
    // An unknown warehouse keeps what the window knew of the last one.
    if (warehouse.found) {
        whNoArea_ = warehouse.noArea;
        whPriceMode_ = warehouse.priceMode;
    }
    // Areas show when the option is 1 and the warehouse keeps them: option 1 with ishqgl 1 shows
    // them, option 1 with ishqgl 0 hides them, and any other option value hides them for every
    // warehouse.
    const bool areas = Session::current().params.StockOptions[KF_Area] == 1 && !whNoArea_;
    setColumnsHidden(areaColumns_, !areas);
    setColumnsHidden({planPriceColumn_, planMoneyColumn_}, !isPlanPriceMode(whPriceMode_));
    entry->LayoutTotalsGrid();
}

void WarehouseDocumentWindow::applyWarehouseSettings()
{
    // Has to come first: it refreshes whPriceMode_, and the test below would otherwise judge by
    // the previous warehouse.
    showWarehouseColumns();
    if (isPlanPriceMode(whPriceMode_))
        repriceAtPlan();
    entry->LayoutTotalsGrid();
}

void WarehouseDocumentWindow::repriceAtPlan()
{
    // A description that clears materialColumn switches repricing off; the material receipt does
    // so.
    if (materialColumn_.isEmpty() || planPriceColumn_.isEmpty())
        return;
    Connection &conn = Session::current().DataConnect();
    const int decimals = Session::current().params.Int_AmountDecimals;
    // Every row's plan price in one statement however many rows.
    const auto folded = [](const QString &code) { return code.trimmed().toCaseFolded(); };
    // Keyed by the folded code, so A01 and a01 on two rows are asked for once, in the spelling met
    // first. The answers are folded the same way, and both rows then find their price.
    std::map<QString, QString> codes;
    for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row)
        if (const QString material = entry->cell(row, materialColumn_).trimmed(); !material.isEmpty())
            codes.emplace(folded(material), material);
    if (codes.empty())
        return;
    QVariantList asked;
    for (const auto &[key, code] : codes)
        asked << code;
    QHash<QString, Decimal> plans;
    // The callback adds to plans and leaves what is already there, so it works for one result set
    // or for several.
    queryByCodes(conn, QStringLiteral("SELECT m.MNumber, m.PlanPrice FROM %codes_from gy_material m WHERE m.MNumber %codes_match"),
                 asked, {}, [&](RecordSet &m) {
                     for (m.moveFirst(); !m.eof(); m.moveNext())
                         plans.insert(folded(m.trimmed(u"MNumber")), m.dec(u"PlanPrice"));
                 });
    for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row) {
        const QString material = entry->cell(row, materialColumn_).trimmed();
        if (material.isEmpty())
            continue;
        const auto found = plans.constFind(folded(material));
        // A material the query did not return keeps the cells it has; only a price that was found,
        // zero included, changes a row.
        if (found == plans.constEnd())
            continue;
        const Decimal plan = *found;
        // A zero plan price empties both cells instead of showing zeros, which also removes
        // figures left by an earlier warehouse.
        if (plan.isZero()) {
            entry->setCell(row, planPriceColumn_, QString());
            entry->setCell(row, planMoneyColumn_, QString());
            continue;
        }
        entry->setCell(row, planPriceColumn_, plan.toString());
        // With quantity 3 and plan price 2.5 the plan amount is 7.5, written to Int_AmountDecimals
        // places. The price cell above takes the plan price without that rounding.
        const Decimal quantity = leadingDecimal(entry->cell(row, planQuantityColumn_));
        entry->setCell(row, planMoneyColumn_, (quantity * plan).toString(decimals));
    }
}

void WarehouseDocumentWindow::showEvent(QShowEvent *event)
{
    DocumentWindow::showEvent(event);
    // A window left without its set-up has no totals to bring up to date:
    // the first opening that reads it whole does that.
    if (!setUpWhole() || std::exchange(shownOnce_, true))
        return;
    // A zero timer lets the show event finish and runs firstShown from the event loop. With this
    // as its context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { runGuarded([this] { firstShown(); }); });
}

void WarehouseDocumentWindow::firstShown()
{
    entry->UpdateAllTotals();
    // A disabled first field simply keeps the focus where it is.
    if (EntryField *f = LrText(0); f && f->isEnabled())
        f->setFocus();
}

void WarehouseDocumentWindow::enableDocumentControls(bool editing)
{
    // Leaving edit mode locks the colour, but entering it does not unlock it: a stored document
    // keeps its colour, and newDocumentDefaults opens the buttons for a new one.
    if (!editing) {
        OptBlue->setEnabled(false);
        OptRed->setEnabled(false);
    }
    // A new document is blanked after this: it names no source yet.
    const bool fresh = operStatus() == u"2";
    shownSourceText_ = fresh ? QString() : headerText(sourceField_);
    shownSourceTag_ = fresh ? QString() : headerTag(sourceField_);
    // Editing a stored document that names a source closes the fields filled from it, as fillWhole
    // does when the source is first shown.
    if (editing && !fresh && sourceField_ >= 0 && !headerText(sourceField_).trimmed().isEmpty())
        closeSourceKeptFields();
}

} // namespace ly

namespace ly {

namespace {

// Both templates print the grid with its subtotals and every header text
// ("dy" prints at once, else the preview).
void printWarehouseBill(DocumentWindow &w, const QString &key, const QString &layoutCode)
{
    BillPrintRequest r;
    r.gridCode = w.design.gridCode;
    r.textGroupCode = w.design.textGroupCode;
    r.reportCode = w.design.printCode;
    r.printCode = layoutCode;
    r.printNow = key == u"dy";
    r.withSubtotals = true;
    // Keyed by field index. An index without a field is left out, so the keys can have gaps and
    // each text still stands under its own number.
    QHash<int, QString> fields;
    for (int i = 0; i < w.fieldCount(); ++i)
        if (EntryField *f = w.LrText(i))
            fields.insert(i, f->text());
    PrintBill(*w.WglrGrid, fields, r, &w);
}

} // namespace

// Follows the last warehouse that was found, the same state showWarehouseColumns uses, so the plan
// layout goes with visible plan columns.
QString WarehouseDocumentWindow::printLayoutCode() const
{
    return isPlanPriceMode(whPriceMode_) ? QStringLiteral("plan") : QStringLiteral("default");
}

void WarehouseDocumentWindow::printDocument(const QString &key)
{
    printWarehouseBill(*this, key, printLayoutCode());
}

} // namespace ly

namespace ly {

// The document is copied for the base, not moved: the base is built before two_, which then takes
// the whole description and would otherwise receive one with its document emptied.
TwoWarehouseDocumentWindow::TwoWarehouseDocumentWindow(TwoWarehouseDocumentDescription description, QWidget *parent)
    : DocumentWindow(description.document, parent), two_(std::move(description))
{
    entry->canEdit = [this] { return canEnterGrid(); };
    entry->lookupQuery = [this](int col) { return gridLookupQuery(col); };
    entry->gridKeysEnabled = [this] { return CanEditGrid(); };
    // Each area column shows a name and keeps the area's code in a column of its own. The two
    // sides use separate pairs, and each is checked against its own warehouse.
    entry->keepCodeIn(two_.areaColumn1, two_.areaCodeColumn1);
    entry->keepCodeIn(two_.areaColumn2, two_.areaCodeColumn2);
    entry->confirmKeptIn(two_.areaColumn1, [this] { return storageAreaRule(warehouseCode(Sending)); });
    entry->confirmKeptIn(two_.areaColumn2, [this] { return storageAreaRule(warehouseCode(Receiving)); });
}

QString TwoWarehouseDocumentWindow::warehouseCode(Side side) const
{
    // The code comes from the field's tag, not from its visible text.
    return headerTag(side == Sending ? two_.sendingField : two_.receivingField).trimmed();
}

bool TwoWarehouseDocumentWindow::canEnterGrid()
{
    if (!CanEditGrid())
        return false;
    // Both warehouses are required whatever the document's status, and the sending side is asked
    // for first: with both empty, the message comes once and the focus goes to the sending field.
    for (const Side side : {Sending, Receiving})
        if (warehouseCode(side).isEmpty()) {
            ShowMsg(QStringLiteral("请先输入仓库!"), MsgOk, IconStop);
            focusHeaderField(side == Sending ? two_.sendingField : two_.receivingField);
            return false;
        }
    return true;
}

StoredQuery TwoWarehouseDocumentWindow::headerLookupQuery(int index)
{
    EntryField *f = LrText(index);
    if (!f || (index != two_.sendingField && index != two_.receivingField))
        return {};
    return GetHelpFilter(Session::current().DataConnect(), f->fieldLayout().helpCode, QStringLiteral("czybm"),
                         Session::current().ctx.Str_OperatorCode);
}

StoredQuery TwoWarehouseDocumentWindow::gridLookupQuery(int col)
{
    const QString help = entry->layout.col(col).Texts.Help_Code.trimmed();
    if (help.isEmpty())
        return {};
    // The receiving side's area within the receiving warehouse; every other
    // lookup within the sending one.
    const Side side = col == entry->colOf(two_.areaColumn2) ? Receiving : Sending;
    return GetHelpFilter(Session::current().DataConnect(), help, QStringLiteral("whcode"), warehouseCode(side));
}

QString TwoWarehouseDocumentWindow::printLayoutCode() const
{
    // Judged by the receiving warehouse's price mode; the sending one has no say in the layout.
    return WarehouseDocumentWindow::isPlanPriceMode(priceMode2_) ? QStringLiteral("plan") : QStringLiteral("default");
}

void TwoWarehouseDocumentWindow::setColumnsHidden(const QStringList &keys, bool hidden)
{
    for (const QString &k : keys)
        if (const int col = entry->colOf(k); col >= 0)
            WglrGrid->setColHidden(col, hidden);
}

void TwoWarehouseDocumentWindow::showSideColumns(bool areas1, bool areas2, const QString &priceMode2)
{
    priceMode2_ = priceMode2.trimmed();
    setColumnsHidden({two_.areaColumn1}, !areas1);
    setColumnsHidden({two_.areaColumn2}, !areas2);
    setColumnsHidden({two_.planPriceColumn, two_.planMoneyColumn},
                     !WarehouseDocumentWindow::isPlanPriceMode(priceMode2_));
    // Takes the warehouses now in the header as accepted, so checking the same fields again does
    // not wipe the areas on the lines. The header must be filled before this is called.
    accepted1_ = warehouseCode(Sending);
    accepted2_ = warehouseCode(Receiving);
    entry->LayoutTotalsGrid();
}

void TwoWarehouseDocumentWindow::showOptionColumns()
{
    const std::array<int, 8> &options = Session::current().params.StockOptions;
    setColumnsHidden({two_.areaColumn1, two_.areaColumn2}, options[KF_Area] == 0);
    if (!two_.batchColumn.isEmpty())
        setColumnsHidden({two_.batchColumn}, options[KF_Batch] != 1);
    // With no warehouse accepted on either side, the next one checked counts as a change and
    // clears that side's areas.
    accepted1_.clear();
    accepted2_.clear();
    entry->LayoutTotalsGrid();
}

void TwoWarehouseDocumentWindow::clearSideAreas(Side side)
{
    const QString name = side == Sending ? two_.areaColumn1 : two_.areaColumn2;
    const QString code = side == Sending ? two_.areaCodeColumn1 : two_.areaCodeColumn2;
    for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row) {
        // Name and code go together: a code left behind an empty name would still point to an area
        // of the former warehouse.
        entry->setCell(row, name, QString());
        entry->setCell(row, code, QString());
    }
}

void TwoWarehouseDocumentWindow::headerFieldChecked(int index)
{
    if (index != two_.sendingField && index != two_.receivingField)
        return;
    const Side side = index == two_.sendingField ? Sending : Receiving;
    const QString code = warehouseCode(side);
    const QString other = warehouseCode(side == Sending ? Receiving : Sending);
    // Two empty fields are not taken as the same warehouse. The comparison ignores case, so wh1
    // against WH1 is refused.
    if (!code.isEmpty() && code.compare(other, Qt::CaseInsensitive) == 0) {
        ShowMsg(side == Sending ? two_.sameAsReceivingMessage : two_.sameAsSendingMessage, MsgOk, IconStop);
        setHeaderValue(index, QString(), QString());
        focusHeaderField(index);
        return;
    }
    // A reference, so the assignment below updates the member itself. Retyping WH1 as wh1 keeps
    // the line areas; another code, or an emptied field, clears them.
    QString &accepted = side == Sending ? accepted1_ : accepted2_;
    if (code.compare(accepted, Qt::CaseInsensitive) != 0) {
        // Areas typed for the other warehouse name nothing in this one.
        clearSideAreas(side);
        accepted = code;
    }
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT ishqgl, pricemode FROM gy_warehouse WHERE WhCode = ?"), {code});
    if (!rs.eof()) {
        if (Session::current().params.StockOptions[KF_Area] == 1)
            setColumnsHidden({side == Sending ? two_.areaColumn1 : two_.areaColumn2}, rs.toInt(u"ishqgl") == 0);
        if (side == Receiving)
            priceMode2_ = rs.trimmed(u"pricemode");
        setColumnsHidden({two_.planPriceColumn, two_.planMoneyColumn},
                         !WarehouseDocumentWindow::isPlanPriceMode(rs.trimmed(u"pricemode")));
        entry->LayoutTotalsGrid();
    }
    // Runs last, after the areas and columns are settled. It is also reached for an empty or
    // unknown code, but not after the refusal above.
    sideWarehouseChanged(side);
}

void TwoWarehouseDocumentWindow::printDocument(const QString &key)
{
    printWarehouseBill(*this, key, printLayoutCode());
}

} // namespace ly

namespace ly {

namespace {

// Overwrites whatever the caller put in these entries and leaves the rest of the description
// alone. doc refers into d, so returning d carries the changes to both.
WarehouseDocumentDescription materialReceiptDescription(WarehouseDocumentDescription d, const MaterialReceiptFields &f)
{
    DocumentDescription &doc = d.document;
    doc.headerTable = QStringLiteral("Gy_InOutMain");
    doc.lineTable = QStringLiteral("Gy_InoutSub");
    doc.idColumn = QStringLiteral("InOutMainId");
    doc.dateColumn = QStringLiteral("BillDate");
    doc.view = QStringLiteral("KF_V_MateIn");
    doc.checkerColumn = QStringLiteral("KFChecker");
    doc.numberField = f.number;
    doc.dateField = f.date;
    doc.enterTabLimit = 7;
    d.warehouseField = f.warehouse;
    d.colourOptions = false;
    d.gridNeedsWarehouse = false;
    // These keys must agree with planColumnsShown and recalc, which use the same column numbers
    // directly.
    d.planPriceColumn = QStringLiteral("006");
    d.planMoneyColumn = QStringLiteral("008");
    // The plan price comes with the material, not with the warehouse.
    d.materialColumn.clear();
    return d;
}

} // namespace

MaterialReceiptDocumentWindow::MaterialReceiptDocumentWindow(WarehouseDocumentDescription description,
                                                             MaterialReceiptFields fields, QWidget *parent)
    : WarehouseDocumentWindow(materialReceiptDescription(std::move(description), fields), parent),
      fields_(fields)
{
    // Nothing here moves stock, so there is no stock to query.
    WglrGrid->setContextMenuPolicy(Qt::NoContextMenu);
    // A NULL stopflag counts as 0, so a material with no flag set is accepted. checkGridCell
    // applies the same test in its own query.
    entry->confirmKeptIn(QStringLiteral("001"),
                         [] { return lineMaterialRule(QStringLiteral("COALESCE(stopflag, 0) = 0")); });
}

bool MaterialReceiptDocumentWindow::planColumnsShown() const
{
    const int col = entry->colOf(u"006");
    // The column test comes first because a layout without "006" gives a negative column, which
    // ColHidden must not be asked about.
    return col >= 0 && !WglrGrid->ColHidden(col);
}

QString MaterialReceiptDocumentWindow::headerCode(int index) const
{
    // A tag can remain after its text is emptied, so a blank text means no code whatever the tag
    // holds.
    return headerText(index).trimmed().isEmpty() ? QString() : headerTag(index).trimmed();
}

// Differs from applyWarehouseSettings by its capital letter and its argument: this one goes
// through warehouseChecked, so a new document's number preview is renewed as well.
void MaterialReceiptDocumentWindow::ApplyWarehouseSettings(int index)
{
    if (index == warehouseField())
        warehouseChecked();
}

StoredQuery MaterialReceiptDocumentWindow::headerLookupQuery(int index)
{
    EntryField *f = LrText(index);
    // A calendar field picks a date and has no help query; every other existing field is filtered
    // by the operator's code.
    if (!f || f->fieldLayout().lookupKind == LookupKind::Calendar)
        return {};
    return GetHelpFilter(Session::current().DataConnect(), f->fieldLayout().helpCode, QStringLiteral("czybm"),
                         Session::current().ctx.Str_OperatorCode);
}

QString MaterialReceiptDocumentWindow::currentStockMessage(int row)
{
    Q_UNUSED(row);
    return {};
}

void MaterialReceiptDocumentWindow::showLine(int row, const QStringList &cells)
{
    // The position in cells picks the column, so the caller must pass the texts in this order and
    // no more than nine of them. Fewer leave the remaining columns untouched.
    static const char16_t *const codes[] = {u"001", u"002", u"003", u"004", u"005", u"006", u"007", u"008", u"009"};
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString text = cells[i].trimmed();
        // The numbers from "005" on: a zero shows as an empty cell.
        entry->setCell(row, QStringView(codes[i]), i >= 4 && leadingDecimal(text).isZero() ? QString() : text);
    }
}

CellCheck MaterialReceiptDocumentWindow::checkGridCell(int row, int col)
{
    // Only the material column is checked here; any other cell passes as it stands.
    if (entry->layout.col(col).Texts.ColIndex != u"001")
        return CellCheck::passed();
    const QString text = entry->cell(row, u"001").trimmed();
    if (text.isEmpty()) {
        // Without a material the name, model and unit describe nothing, so they go. Quantity and
        // prices stay on the row.
        for (const QStringView c : {QStringView(u"002"), QStringView(u"003"), QStringView(u"004")})
            entry->setCell(row, c, QString());
        return CellCheck::passed();
    }
    // The operator may type a number or a name. If the text is one material's number and another's
    // name, the ORDER BY puts the number first, and only the first record is used.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT MNumber, MName, model, primaryunitname, planprice FROM gy_material "
                       "WHERE COALESCE(stopflag, 0) = 0 AND (MNumber = ? OR MName = ?) "
                       "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
        {text, text, text});
    if (rs.eof())
        return CellCheck::refused(QStringLiteral("此物料编码不存在!"));
    // Replaces a typed name with the material's number. A refusal returns before this point, so
    // the row is unchanged then.
    entry->setCell(row, u"001", rs.trimmed(u"MNumber"));
    entry->setCell(row, u"002", rs.trimmed(u"MName"));
    entry->setCell(row, u"003", rs.trimmed(u"model"));
    entry->setCell(row, u"004", rs.trimmed(u"primaryunitname"));
    // Must precede the recalc of "005", which multiplies the quantity by this plan price to get
    // "008".
    entry->setCell(row, u"006", rs.dec(u"planprice").toString());
    recalc(row, u"005");
    recalc(row, u"007");
    return CellCheck::passed();
}

void MaterialReceiptDocumentWindow::recalcRow(int row, int col) { recalc(row, entry->layout.col(col).Texts.ColIndex); }

// Works outward from the changed column so that no typed figure is overwritten. With quantity 10,
// price 2.5 and plan price 3, a change of "005" gives "009" = 25 and "008" = 30; a change of "007"
// renews "009" alone.
void MaterialReceiptDocumentWindow::recalc(int row, QStringView changedColumn)
{
    const auto &digits = Session::current().params;
    const Decimal q = leadingDecimal(entry->cell(row, u"005"));
    const Decimal p = leadingDecimal(entry->cell(row, u"007"));
    const auto amount = [&](const Decimal &v) { return v.isZero() ? QString() : v.toString(digits.Int_AmountDecimals); };
    if (changedColumn == u"005") {
        entry->setCell(row, u"009", amount(q * p));
        entry->setCell(row, u"008", amount(q * leadingDecimal(entry->cell(row, u"006"))));
    } else if (changedColumn == u"007") {
        entry->setCell(row, u"009", amount(q * p));
    } else if (changedColumn == u"009") {
        // The unit cost of the amount; a zero quantity divides nothing.
        const Decimal m = leadingDecimal(entry->cell(row, u"009"));
        // The amount is not worked out again from the rounded price: 10 over a quantity of 3 at
        // two decimals gives about 3.33, and the amount stays 10, not 9.99. A zero result leaves
        // the old price in place.
        if (!q.isZero() && !(m / q).isZero())
            entry->setCell(row, u"007", (m / q).toString(digits.Int_PriceDecimals));
    }
}

bool MaterialReceiptDocumentWindow::checkLinesForSave()
{
    // Lines count from 1, and rowOfLine turns each into its grid row. A document without lines
    // passes this check.
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        for (int c = entry->beginCol(); c <= entry->lastCol(); ++c) {
            const GridColumn &col = entry->layout.col(c);
            const QString text = WglrGrid->TextMatrix(row, c).trimmed();
            const int rule = col.Specs.NotAllowEmpty_Type;
            // Rule 1 demands some text, so "0" passes; rule 2 demands a number other than zero, so
            // "0" and a blank both fail. The first failure ends the check with the focus on its
            // cell.
            if ((rule == 1 && text.isEmpty()) || (rule == 2 && leadingDecimal(text).isZero())) {
                ShowMsg(lineMessage(n, col.Texts.EmptyMessage), MsgOk, IconStop);
                focusLineCell(n, col.Texts.ColIndex);
                return false;
            }
        }
    }
    return true;
}

} // namespace ly
