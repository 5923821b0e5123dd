/*
 * Builds the window in which a stocktake is entered, counted, saved, activated, posted and undone.
 * The grid and header hold the document being edited: draft() gathers them into a StocktakeDraft
 * for saving, while readDocument() and showLines() fill them from the store. shown_ keeps the
 * stocktake as last read from file, and showBrowseKeys() derives the state keys from it, so
 * whatever changes the document on screen has to renew both. Book quantities come from the store
 * for the chosen warehouse, and the cell checks keep price, money and plan money in step with
 * counted less book quantity. ctx_ carries the stock options that store(), the line checks and the
 * keys rely on, and applyOperatorRules() fills it.
 */
#include "warehouse/stocktake/StocktakeWindow.h"

#include "basedata/WarehouseAccessField.h"
#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/PeriodChecks.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "print/PageSetupWindow.h"
#include "print/TextWidth.h"
#include "templates/GridWindowParts.h"
#include "warehouse/stocktake/MaterialPicker.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseLineCells.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"
#include "widgets/WindowRegistry.h"
#include "warehouse/posting/WarehouseWindowSteps.h"

#include <QLabel>
#include <QScopeGuard>

namespace ly {

namespace {

// Positions of the header fields. headerText, headerTag and setHeaderValue take them as plain
// numbers, so a changed value would read and write a different field without any error.
enum Field { Number = 0, Warehouse = 1, Date = 2, Dept = 3, InClass = 4, OutClass = 5, Person = 6, Remark = 7,
             Poster = 8, Maker = 9 };

// Zero becomes an empty cell; other values keep their full decimals, unlike rounded(), which cuts
// to a given number of places.
QString numberText(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }

// No paging keys: the window moves to a neighbour only after a delete.
QVector<DocumentButton> stocktakeToolbar()
{
    using R = ButtonRule;
    // The five keys with the Own rule are those showBrowseKeys() switches by hand; 盘库 and 选择 carry
    // the Editing rule and are not touched there. The first string of an entry is the key that
    // extraToolbarAction() compares, so a new button needs a branch there too.
    return documentToolbarWithOwn({
        {QStringLiteral("pk"), QStringLiteral("盘库"), {}, R::Editing},
        {QStringLiteral("choice"), QStringLiteral("选择"), {}, R::Editing},
        {QStringLiteral("fgh4")},
        {QStringLiteral("zb"), QStringLiteral("制表"), {}, R::Own},
        {QStringLiteral("jh"), QStringLiteral("激活"), {}, R::Own},
        {QStringLiteral("jz"), QStringLiteral("记帐"), {}, R::Own},
        {QStringLiteral("re"), QStringLiteral("恢复"), {}, R::Own},
        {QStringLiteral("sx"), QStringLiteral("刷新"), {}, R::Own},
    });
}

// Collects what the base window needs to know: tables, rights, field positions, and the columns
// with a warehouse meaning. It runs before the window's own members exist, as the argument of the
// base constructor.
WarehouseDocumentDescription describe()
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    // d refers into w, so filling it fills w.document. This assignment replaces the whole
    // description; settings made before it would be lost, which is why the single ones follow.
    d = simpleDocumentDescription(
        {.windowName = QStringLiteral("KF_FrmPDD"), .billCode = kStocktakeBillCode, .rightEdit = kStocktakeRightEdit,
         .rightCheck = kStocktakeRightCheck, .headerTable = QStringLiteral("Kf_InventoryMain"),
         .lineTable = QStringLiteral("Kf_InventorySub"), .idColumn = QStringLiteral("InventoryMainId"),
         .dateColumn = QStringLiteral("BillDate"), .view = QStringLiteral("KF_V_PDD")},
        {.number = Number, .date = Date, .maker = Maker, .posted = Poster});
    d.editorBecomesMaker = true;
    d.toolbar = stocktakeToolbar();
    d.enterTabLimit = 8;
    d.newEntryFocusField = Warehouse;
    w.warehouseField = Warehouse;
    w.areaColumns = {QStringLiteral("005")};
    // Column "005" shows the area's name, while its code sits in kLineAreaCode. Stock is looked up
    // by the code, so the two have to change together, as checkAreaCell() does.
    w.keptCodes = {{QStringLiteral("005"), kLineAreaCode}};
    w.storageAreaColumn = QStringLiteral("005");
    w.planPriceColumn = QStringLiteral("010");
    w.planMoneyColumn = QStringLiteral("012");
    return w;
}

// Prices and amounts as the grid shows them: rounded, no grouping.
QString rounded(const Decimal &v, int decimals) { return v.isZero() ? QString() : v.toString(decimals); }

} // namespace

// Depends on its two arguments alone, so the choice of keys can be worked out without a window.
StocktakeKeys stocktakeBrowseKeys(const std::optional<StocktakeDraft> &shown, const std::array<int, 8> &stockOptions)
{
    // Every key starts off, and with no stocktake shown it stays so.
    StocktakeKeys k;
    if (!shown)
        return k;
    k.countSheet = true;
    switch (shown->state()) {
    case StocktakeState::Posted:
        k.undo = true;
        break;
    case StocktakeState::Activated:
    case StocktakeState::Saved: {
        // Activating and posting exclude each other. A saved stocktake offers activation; an
        // activated one offers posting only while stocktakeActivationHolds() agrees. If it no
        // longer does, post and the red mark go off and activate comes back, so the stocktake must
        // be activated again before it can be posted. For a merely saved one the function is not
        // called, as the state test fails first.
        const bool holds = shown->state() == StocktakeState::Activated && stocktakeActivationHolds(*shown, stockOptions);
        k.activate = !holds;
        k.post = holds;
        k.activeMark = holds;
        break;
    }
    }
    return k;
}

KF_FrmPDD::KF_FrmPDD(QWidget *parent) : WarehouseDocumentWindow(describe(), parent)
{
    // A stocktake has no colours.
    if (QWidget *colours = findChild<QWidget *>(QStringLiteral("FraColour")))
        colours->hide();
    // The mark is created hidden; showBrowseKeys() alone shows it afterwards, from activeMark.
    Label1 = new QLabel(QStringLiteral("激活"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label1->move(twipsToPixels(12100), twipsToPixels(800));
    Label1->hide();
    // A batch-managed material is counted by batch while batches are kept.
    entry->checkLine = [this](int row) {
        // All three conditions must meet before a line is refused: batches are kept, the
        // material's flag is set, and the batch cell is blank or only spaces. The refusal names
        // the batch column through colOf. The options are read when the check runs, so it follows
        // the ctx_ of that moment and not that of construction.
        if (ctx_.stockOptions[KF_Batch] == 1 && gridTextIsTrue(entry->cell(row, kLineBatchFlag)) &&
            entry->cell(row, u"006").trimmed().isEmpty())
            return CellCheck::refused(QStringLiteral("此物料是批次管理，批号不能为空！"), entry->colOf(u"006"));
        return CellCheck::passed();
    };
    // The same stopflag = 0 condition stands in the query of checkMaterialCell(); both have to
    // change together, or a lookup and a typed code would accept different materials.
    entry->confirmKeptIn(QStringLiteral("001"), [] { return lineMaterialRule(QStringLiteral("stopflag = 0")); });
}

// Made anew for each use, so it takes the session's current connection and the present ctx_. A
// store kept as a member could hold on to older options.
StocktakeStore KF_FrmPDD::store() const { return StocktakeStore(Session::current().DataConnect(), ctx_); }

bool KF_FrmPDD::mayAct(const QString &right)
{
    return CheckRight(right, Session::current().ctx.Str_OperatorCode, 1, true, true);
}

int KF_FrmPDD::tellTitled(const QString &prompt, int buttons, int icon)
{
    return ShowMsgTitled(kStocktakeTitle, prompt, buttons, icon);
}

// --------------------------------------------------------------- the document on screen

StocktakeDraft KF_FrmPDD::draft() const
{
    // Names are not collected here: warehouse, department, categories and person are taken from
    // the header tags, which hold the codes, while number, date and remark come from the visible
    // text. Poster and maker are left out as well.
    StocktakeDraft d;
    d.id = billId();
    // A stocktake not yet on file has no row version, and -1 stands for that. For a stored one it
    // is the version set when the document was read, not one fetched now.
    d.rowVer = d.id == 0 ? -1 : loadedRowVersion();
    d.number = headerText(Number).trimmed();
    d.date = parseDocumentDate(headerText(Date).trimmed());
    d.warehouse = headerTag(Warehouse).trimmed();
    d.dept = headerTag(Dept).trimmed();
    d.inClass = headerTag(InClass).trimmed();
    d.outClass = headerTag(OutClass).trimmed();
    d.person = headerTag(Person).trimmed();
    d.remark = headerText(Remark).trimmed();
    d.priceMode = whPriceMode();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    return d;
}

// Turns one grid row back into a line, the reverse of showLine(). Column "009" is not read,
// because the difference is worked out from the line and not stored as an input of its own.
StocktakeLine KF_FrmPDD::lineOfRow(int row) const
{
    const EntryGrid &e = *entry;
    StocktakeLine l;
    // The lambda captures l by reference, so every number read hands the same l.unreadNumber to
    // gridNumber.
    const auto num = [&](QStringView key) { return gridNumber(e, row, key, l.unreadNumber); };
    readGridLinePlace(e, row, l);
    l.bookQuantity = num(u"007");
    l.countedQuantity = num(u"008");
    l.planPrice = num(u"010");
    l.price = num(u"011");
    l.planMoney = num(u"012");
    l.money = num(u"013");
    l.cause = e.cell(row, u"014").trimmed();
    l.batchManaged = gridTextIsTrue(e.cell(row, kLineBatchFlag));
    return l;
}

// Writes the cells directly from the line and recalculates nothing but the difference, so price
// and money appear as the line holds them. A zero shows as a blank cell.
void KF_FrmPDD::showLine(int row, const StocktakeLine &l)
{
    EntryGrid &e = *entry;
    showLinePlace(e, row, l);
    e.setCell(row, u"007", numberText(l.bookQuantity));
    e.setCell(row, u"008", numberText(l.countedQuantity));
    e.setCell(row, u"009", numberText(l.difference()));
    e.setCell(row, u"010", numberText(l.planPrice));
    e.setCell(row, u"011", numberText(l.price));
    e.setCell(row, u"012", numberText(l.planMoney));
    e.setCell(row, u"013", numberText(l.money));
    e.setCell(row, u"014", l.cause);
}

// Replaces the whole grid: rows typed before are gone, counted quantities included. An empty list
// leaves no lines, which clearLines() uses. Padding and totals come after the last line is added,
// and redrawing stays off until then.
void KF_FrmPDD::showLines(const QVector<StocktakeLine> &lines)
{
    WglrGrid->setRedraw(false);
    entry->clearRows();
    for (const StocktakeLine &l : lines)
        showLine(entry->appendLine(), l);
    entry->PadGridRows();
    entry->UpdateAllTotals();
    WglrGrid->setRedraw(true);
}

// Works in two steps. All reading from the database happens first; the returned function only puts
// the results on screen. A read that throws therefore leaves the document shown before untouched,
// and a stocktake not found returns an empty showing.
DocumentWindow::DocumentShowing KF_FrmPDD::readDocument(qint64 id)
{
    std::optional<StocktakeDraft> read = store().load(id);
    if (!read)
        return {};
    // The view's names of the header's codes (every stocktake has a line).
    RecordSet names = Session::current().DataConnect().query(
        QStringLiteral("SELECT DeptName, InClassName, OutClassName, PersonName FROM KF_V_PDD WHERE InventoryMainId = ?") +
            Dialect::limit(1),
        {id});
    const WarehouseColumns warehouse = readWarehouseColumns(read->warehouse);
    return [this, read = std::move(read), names = std::move(names), warehouse] {
        // shown_ is set before anything else because d refers into it and showBrowseKeys() at the
        // end decides by it. Resetting shown_ in between would leave d dangling.
        shown_ = read;
        const StocktakeDraft &d = *shown_;
        setLoadedRowVersion(d.rowVer);
        setHeaderValue(Number, d.number);
        setHeaderValue(Warehouse, d.warehouseName, d.warehouse);
        setHeaderValue(Date, d.date.isValid() ? d.date.toString(u"yyyy-MM-dd") : QString());
        // A query that found no row gives empty names, but the codes from the draft still go into
        // the tags, so a later save does not lose them.
        const auto name = [&names](QStringView column) { return names.eof() ? QString() : names.trimmed(column); };
        setHeaderValue(Dept, name(u"DeptName"), d.dept);
        setHeaderValue(InClass, name(u"InClassName"), d.inClass);
        setHeaderValue(OutClass, name(u"OutClassName"), d.outClass);
        setHeaderValue(Person, name(u"PersonName"), d.person);
        setHeaderValue(Remark, d.remark);
        setHeaderValue(Poster, d.poster);
        setHeaderValue(Maker, d.maker);
        for (const StocktakeLine &l : d.lines)
            showLine(entry->appendLine(), l);
        showWarehouseColumns(warehouse);
        // Moving through the navigation set changes no operating state: the
        // keys follow the stocktake shown here.
        showBrowseKeys();
    };
}

void KF_FrmPDD::blankDocument()
{
    // Without the reset the keys would go on following the stocktake shown before.
    shown_.reset();
    showBrowseKeys();
}

QVector<qint64> KF_FrmPDD::navigationIds(OpenMode mode)
{
    // Only a window opened for a new stocktake is special: its neighbours are the stocktakes dated
    // on the session's business date, in order of their ids. Other modes keep the base window's
    // set.
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    return navigationIdsOf(
        Session::current().DataConnect(),
        QStringLiteral("SELECT InventoryMainId FROM Kf_InventoryMain WHERE BillDate = ? ORDER BY InventoryMainId"),
        {Session::current().ctx.Dat_BusinessDate});
}

// --------------------------------------------------------------- saving, deleting, states

bool KF_FrmPDD::saveDocument()
{
    if (!warehouseHeaderReadyForSave(*this))
        return false;
    // d is handed to saveShownDraft as a variable and its number and id are read afterwards, so
    // the header and the reload below use what the draft holds after the save, not what the screen
    // held before it.
    StocktakeDraft d = draft();
    if (!saveShownDraft(*this, store(), d))
        return false;
    setHeaderValue(Number, d.number);
    setHeaderValue(Maker, Session::current().ctx.Str_OperatorName);
    // The stocktake is on file: a read of its state that fails leaves its
    // keys off and is told as what it is.
    try {
        // Read back so that shown_ carries the state on file, from which the keys are derived. A
        // failure here must not turn the result into false, since that would report a stored
        // document as unsaved.
        shown_ = store().load(d.id);
    } catch (const std::exception &) {
        shown_.reset();
        ShowMsg(committedButUnread(Committed::SavedNotShown), MsgOk, IconInformation);
    }
    return true;
}

DocumentWindow::DeleteResult KF_FrmPDD::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kStocktakeVanished);
}

bool KF_FrmPDD::documentEditable(qint64 id) { return tellOutcome(store().editable(id)); }

void KF_FrmPDD::applyOperatorRules()
{
    // Comes first: the column display, the batch test and later the store and the keys use the
    // options fetched here.
    ctx_ = sessionWarehouseContext();
    ShowStockOptionColumns(Session::current().DataConnect(), *WglrGrid, design.gridCode, entry->layout,
                           ctx_.stockOptions);
    if (const int c = entry->colOf(u"006"); c >= 0)
        WglrGrid->setColHidden(c, ctx_.stockOptions[KF_Batch] != 1);
    // The layout's check knows every warehouse; one typed by hand is taken
    // only among the operator's, as the lookup offers them.
    if (EntryField *f = LrText(Warehouse))
        limitToOperatorWarehouses(*f);
    // Lines count one warehouse's stock: a changed warehouse takes them
    // with it, typed or looked up.
    if (!std::exchange(linesFollowWarehouse_, true))
        if (EntryField *f = LrText(Warehouse)) {
            // std::exchange returns the old flag and sets it, so the signals are connected on the
            // first run only; repeated runs would otherwise stack up connections. textEdited fires
            // for typing but not for text set by code, so showing a stored stocktake does not
            // clear its lines through it. A choice from the lookup needs the second signal.
            connect(f, &QLineEdit::textEdited, this, [this] { clearLines(); });
            connect(f, &EntryField::lookupChosen, this, [this] { clearLines(); });
        }
}

void KF_FrmPDD::clearLines()
{
    // Status "1" is browsing, where the lines belong to the document on file and must stay.
    if (operStatus().trimmed() == u"1")
        return;
    // An open cell editor is put away before its row disappears.
    entry->HideCellEditors();
    showLines({});
}

void KF_FrmPDD::showBrowseKeys()
{
    const bool browse = operStatus().trimmed() == u"1";
    // Outside browsing, or with no stored id, a default StocktakeKeys is used, which turns the
    // state keys, the count sheet and the mark off. While a stocktake is edited, the screen may
    // differ from shown_, so acting on the stored state would be misleading.
    const StocktakeKeys k = browse && billId() != 0 ? stocktakeBrowseKeys(shown_, ctx_.stockOptions) : StocktakeKeys{};
    const auto set = [this](const char *key, bool on) {
        if (QAction *a = button(QString::fromLatin1(key)))
            a->setEnabled(on);
    };
    set("zb", k.countSheet);
    set("jh", k.activate);
    set("jz", k.post);
    set("re", k.undo);
    // 刷新 only while a stored stocktake is edited: its warehouse is fixed then.
    set("sx", operStatus().trimmed() == u"3");
    if (Label1)
        Label1->setVisible(k.activeMark);
}

void KF_FrmPDD::enableDocumentControls(bool editing)
{
    // The base runs first; its handling of the header fields could otherwise undo the locking of
    // the warehouse below.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    // A stored stocktake keeps its warehouse.
    if (editing && operStatus().trimmed() == u"3")
        if (EntryField *f = LrText(Warehouse))
            f->setEnabled(false);
    showBrowseKeys();
}

// The store's action has already run when this is called, since its outcome is the argument. An
// empty message means there is nothing to tell, and the display is still renewed.
bool KF_FrmPDD::stateAction(const BillOutcome &outcome, Committed what)
{
    if (!outcome.message.isEmpty())
        tellTitled(outcome.message, MsgOk, outcome.icon);
    // Done or refused, the stocktake shows as it is on file: another user
    // may have moved it on.
    return showStateActionOutcome(outcome, what);
}

void KF_FrmPDD::ActivateStocktake()
{
    // An id of zero means nothing is on file to act on. It is tested before the right, so the
    // rights check does not run for a blank window.
    if (billId() == 0 || !mayAct(kStocktakeRightEdit))
        return;
    stateAction(store().activate(billId()), Committed::Activated);
}

void KF_FrmPDD::PostStocktake()
{
    if (billId() == 0 || !mayAct(kStocktakeRightPost))
        return;
    stateAction(store().post(billId()), Committed::Posted);
}

void KF_FrmPDD::UndoStocktakePost()
{
    // Undoing asks for the posting right, the same one PostStocktake() needs, and not for the edit
    // right.
    if (billId() == 0 || !mayAct(kStocktakeRightPost))
        return;
    stateAction(store().undo(billId()), Committed::Undone);
}

// --------------------------------------------------------------- book stock

bool KF_FrmPDD::requireWarehouse()
{
    if (!warehouseCode().isEmpty())
        return true;
    ShowMsg(kStocktakeNoWarehouse, MsgOk, IconStop);
    focusHeaderField(Warehouse);
    return false;
}

void KF_FrmPDD::LoadBookStock()
{
    if (!requireWarehouse())
        return;
    // The question comes before the store is read, because a yes replaces every line in the grid.
    // On any other answer the lines stay and only the totals are worked out again.
    if (tellTitled(kStocktakeWholeWarehouseQuestion, MsgOkCancel, IconInformation) == ResultOk)
        showLines(store().bookStock(warehouseCode()));
    else
        entry->UpdateAllTotals();
}

// Expects the warehouse to be chosen already: extraToolbarAction() sees to that before the picker
// opens, and nothing here tests it. An empty list, such as a picker closed without a choice,
// leaves the grid alone; otherwise the result replaces the existing lines instead of adding to
// them.
void KF_FrmPDD::PickStocktakeMaterials(const QStringList &materials)
{
    if (materials.isEmpty())
        return;
    showLines(store().bookStock(warehouseCode(), materials));
}

void KF_FrmPDD::RefreshBookQuantity()
{
    if (!requireWarehouse())
        return;
    QVector<StocktakeLine> lines;
    readShownLines(lines, [this](int row) { return lineOfRow(row); });
    // The store updates the lines in place. Only the book quantity and the two values that depend
    // on it are written back below, so counted quantities, prices and causes typed so far survive.
    store().refreshBookQuantities(warehouseCode(), lines);
    for (int n = 1; n <= lines.size(); ++n) {
        const int row = entry->rowOfLine(n);
        const StocktakeLine &l = lines.at(n - 1);
        entry->setCell(row, u"007", numberText(l.bookQuantity));
        entry->setCell(row, u"009", numberText(l.difference()));
        entry->setCell(row, u"012", numberText(l.planMoney));
    }
    entry->UpdateAllTotals();
}

// --------------------------------------------------------------- count sheet

const QStringList &KF_FrmPDD::countSheetHiddenColumns()
{
    // Book quantity, difference, cause, price and money. With the first two visible, a counter
    // could copy the expected figure instead of counting.
    static const QStringList codes{QStringLiteral("007"), QStringLiteral("009"), QStringLiteral("014"),
                                   QStringLiteral("011"), QStringLiteral("013")};
    return codes;
}

QStringList KF_FrmPDD::countSheetHeading() const
{
    // Inside this function the name entry means this lambda and not the grid member. Label and
    // text are padded together, so the width of 30 or 60 includes the label and the fields line up
    // below each other.
    const auto entry = [this](const QString &label, int field, int width) {
        return PadToWidth(label + headerText(field).trimmed(), width);
    };
    const QString lead(5, u' ');
    return {
        lead + entry(QStringLiteral("盘点单号:"), Number, 30) + entry(QStringLiteral("    仓库:"), Warehouse, 30) +
            entry(QStringLiteral("盘点日期:"), Date, 30),
        lead + entry(QStringLiteral("    部门:"), Dept, 30) + entry(QStringLiteral("入库类别:"), InClass, 30) +
            entry(QStringLiteral("出库类别:"), OutClass, 30),
        lead + entry(QStringLiteral("  经手人:"), Person, 30) + entry(QStringLiteral("    备注:"), Remark, 60),
        QString(),
    };
}

void KF_FrmPDD::PrintCountSheet()
{
    if (!mayAct(kStocktakeRightEdit))
        return;
    // The columns come back as they were, whatever the sheet came to.
    QVector<std::pair<int, bool>> hidden;
    // The state of each column is noted before any is hidden. One that was hidden already is
    // recorded as such and stays hidden afterwards; a code the layout does not have is skipped.
    for (const QString &code : countSheetHiddenColumns())
        if (const int c = entry->colOf(code); c >= 0)
            hidden.append({c, WglrGrid->ColHidden(c)});
    // Set up before the first column is hidden, so the early returns below restore them too. It
    // uses hidden by reference and is declared after it, hence runs while the list still exists.
    const auto restore = qScopeGuard([&] {
        for (const auto &[c, was] : hidden)
            WglrGrid->setColHidden(c, was);
    });
    for (const auto &[c, was] : hidden)
        WglrGrid->setColHidden(c, true);
    // A cell edit that cannot be finished stops the printing, so the sheet does not go out with a
    // value still open in an editor.
    if (!FinishCellEdit())
        return;
    QVector<ReportLine> heading;
    for (const QString &line : countSheetHeading())
        heading.append({line, 0});
    DY_Dyymsz pageSetup(design.printCode, this);
    // Settings that could not be read print nothing (the operator was told).
    if (!pageSetup.setUpWhole())
        return;
    printGridWindow(*WglrGrid, pageSetup, QStringLiteral("盘点单制表"), true, this, heading);
}

// --------------------------------------------------------------- the toolbar's own keys

void KF_FrmPDD::extraToolbarAction(const QString &key)
{
    if (key == u"pk") {
        LoadBookStock();
    } else if (key == u"choice") {
        // Tested before the picker opens, since the picker is given the warehouse and the picked
        // materials are then looked up in it.
        if (!requireWarehouse())
            return;
        const MaterialPickerResult r = execWindow(KF_FrmMateChoiceKind, {.warehouse = warehouseCode()});
        PickStocktakeMaterials(r.materials);
    } else if (key == u"zb") {
        PrintCountSheet();
    } else if (key == u"jh") {
        ActivateStocktake();
    } else if (key == u"jz") {
        PostStocktake();
    } else if (key == u"re") {
        UndoStocktakePost();
    } else if (key == u"sx") {
        RefreshBookQuantity();
    }
}

QString KF_FrmPDD::currentStockMessage(int row)
{
    // The key is made of codes, with the area's taken from kLineAreaCode; the names passed beside
    // it are the visible texts of warehouse, area and material.
    const StockKey key{warehouseCode(), entry->cell(row, kLineAreaCode).trimmed(), entry->cell(row, u"001").trimmed(),
                       entry->cell(row, u"006").trimmed()};
    return CurrentStockMessage(Session::current().DataConnect(), key, headerText(Warehouse), entry->cell(row, u"005"),
                               entry->cell(row, u"002"), billId());
}

// --------------------------------------------------------------- line checks

namespace {

Decimal lineNumber(const EntryGrid &e, int row, QStringView key) { return leadingDecimal(e.cell(row, key)); }

// The counted quantity less the book one.
Decimal lineDifference(const EntryGrid &e, int row) { return lineNumber(e, row, u"008") - lineNumber(e, row, u"007"); }

// A quantity and an amount of opposite signs: the one typed is refused,
// named after the other one's sign.
std::optional<QString> signsClash(const Decimal &other, const Decimal &typed, const QString &otherName,
                                  const QString &typedName)
{
    // Both comparisons are strict, so a zero on either side passes. With an amount of -50, a typed
    // quantity of 3 is refused, while 0 or -3 is accepted.
    if (other.sign() < 0 && typed.sign() > 0)
        return QStringLiteral("%1为负值,%2不允许为正值!").arg(otherName, typedName);
    if (other.sign() > 0 && typed.sign() < 0)
        return QStringLiteral("%1为正值,%2不允许为负值!").arg(otherName, typedName);
    return std::nullopt;
}

// The amounts that follow the cell changed: the counted quantity gives the
// price and the plan amount, the price the amount, the amount the price.
void recalcLine(EntryGrid &e, int row, QStringView changed, const AccountSetParams &p)
{
    // The numbers are read from the cells at each call, so a later step sees what an earlier one
    // wrote. The difference is computed once from "008" and "007", not read from "009". With book
    // 10 and counted 12 it is 2: money 50 gives price 25, and a plan price of 20 gives plan money
    // 40.
    const auto num = [&](QStringView k) { return lineNumber(e, row, k); };
    const Decimal d = lineDifference(e, row);
    if (changed == u"008") {
        // A zero difference would mean dividing by zero, so the price is left as it is. The plan
        // money needs no such test: it becomes zero and shows blank.
        if (!d.isZero())
            e.setCell(row, u"011", rounded(num(u"013") / d, p.Int_PriceDecimals));
        e.setCell(row, u"012", rounded(d * num(u"010"), p.Int_AmountDecimals));
    } else if (changed == u"011") {
        e.setCell(row, u"013", rounded(d * num(u"011"), p.Int_AmountDecimals));
    } else if (changed == u"013") {
        // Without a difference there is nothing to value, so a typed amount is removed again
        // together with the price.
        if (d.isZero()) {
            e.setCell(row, u"013", QString());
            e.setCell(row, u"011", QString());
        } else if (const Decimal price = num(u"013") / d; !price.isZero()) {
            e.setCell(row, u"011", price.toString(p.Int_PriceDecimals));
        }
    }
}

} // namespace

// The book quantity of the line's place, shown when there is one.
void KF_FrmPDD::readBookQuantity(int row)
{
    // The store takes area and batch before the material. All of them are read from the row, so
    // callers must have written the cell they changed, the area code included, before calling.
    EntryGrid &e = *entry;
    const Decimal b = store().bookQuantity(warehouseCode(), e.cell(row, kLineAreaCode).trimmed(),
                                           e.cell(row, u"006").trimmed(), e.cell(row, u"001").trimmed());
    if (!b.isZero())
        e.setCell(row, u"007", b.toString());
}

// A material found by code or name fills its columns, its book quantity and
// the amounts; an emptied one clears them, and what its book quantity
// and plan price gave the line (the difference, the plan money), which
// would otherwise stay in the totals as a material's no line holds.
CellCheck KF_FrmPDD::checkMaterialCell(int row, const QString &t)
{
    EntryGrid &e = *entry;
    if (t.isEmpty()) {
        for (const char *k : {"002", "003", "004", "007", "009", "010", "012"})
            e.setCell(row, QString::fromLatin1(k), QString());
        return CellCheck::passed();
    }
    // The text may be one material's code and another's name at once; the CASE puts the code match
    // first and the limit keeps that row only. Among several materials of the same name, the
    // lowest code wins.
    const RecordSet m = Session::current().DataConnect().query(
        QStringLiteral("SELECT MNumber, MName, Model, PrimaryUnitName, Ispcgl, Isbzqgl, PlanPrice FROM "
                       "gy_material WHERE stopflag = 0 AND (MNumber = ? OR MName = ?) "
                       "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
            Dialect::limit(1),
        {t, t, t});
    if (m.eof())
        return CellCheck::refused(QStringLiteral("此物料编码不存在!"), e.colOf(u"001"));
    e.setCell(row, u"001", m.trimmed(u"MNumber"));
    e.setCell(row, u"002", m.trimmed(u"MName"));
    e.setCell(row, u"003", m.trimmed(u"Model"));
    e.setCell(row, u"004", m.trimmed(u"PrimaryUnitName"));
    e.setCell(row, kLineBatchFlag, m.toBool(u"Ispcgl") ? QStringLiteral("True") : QStringLiteral("False"));
    e.setCell(row, kLineShelfFlag, m.toBool(u"Isbzqgl") ? QStringLiteral("True") : QStringLiteral("False"));
    // The plan price is filled only in a plan price mode and only when the material has one;
    // otherwise the cell keeps its content.
    if (isPlanPriceMode(whPriceMode()) && !m.dec(u"PlanPrice").isZero())
        e.setCell(row, u"010", m.dec(u"PlanPrice").toString());
    // Must follow the writing of "001", because the stock is looked up by the code in that cell
    // and the user may have typed a name.
    readBookQuantity(row);
    const AccountSetParams &p = Session::current().params;
    // Each step uses the cells left by the one before. With a difference of 2 and money 50 the
    // price becomes 25, the money is set to 2 times 25, and the price is confirmed from it. With
    // no difference, the second step blanks the money and the third blanks the price.
    recalcLine(e, row, u"008", p);
    recalcLine(e, row, u"011", p);
    recalcLine(e, row, u"013", p);
    return CellCheck::passed();
}

// A leaf area of the warehouse, found by code or name; an emptied area
// names none: its code goes with the name.
CellCheck KF_FrmPDD::checkAreaCell(int row, const QString &t)
{
    EntryGrid &e = *entry;
    if (!t.isEmpty()) {
        const std::optional<StorageArea> a = CheckStorageArea(Session::current().DataConnect(), warehouseCode(), t);
        if (!a)
            return CellCheck::refused(QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"), e.colOf(u"005"));
        e.setCell(row, u"005", a->name);
        e.setCell(row, kLineAreaCode, a->code);
    } else {
        e.setCell(row, kLineAreaCode, QString());
    }
    // Runs for an emptied area too, after the code is cleared, so the quantity is looked up
    // without an area.
    readBookQuantity(row);
    return CellCheck::passed();
}

// A batch typed on a new line (marked "*") needs its material and, where
// areas are kept, its area first; its book quantity and difference follow.
CellCheck KF_FrmPDD::checkBatchCell(int row)
{
    EntryGrid &e = *entry;
    if (WglrGrid->TextMatrix(row, 0).trimmed() != u"*")
        return CellCheck::passed();
    if (e.cell(row, u"001").trimmed().isEmpty())
        return CellCheck::refused(QStringLiteral("请先输入物料!"), e.colOf(u"001"));
    const int area = e.colOf(u"005");
    // The area is demanded only where the operator can fill it in: the option is on and the column
    // exists and is visible. Otherwise the batch could never be entered.
    if (ctx_.stockOptions[KF_Area] == 1 && area >= 0 && !WglrGrid->ColHidden(area) &&
        e.cell(row, u"005").trimmed().isEmpty())
        return CellCheck::refused(QStringLiteral("请先输入货区!"), e.colOf(u"005"));
    readBookQuantity(row);
    if (const Decimal d = lineDifference(e, row); !d.isZero())
        e.setCell(row, u"009", d.toString());
    return CellCheck::passed();
}

CellCheck KF_FrmPDD::checkGridCell(int row, int col)
{
    EntryGrid &e = *entry;
    const AccountSetParams &p = Session::current().params;
    // The column's key decides which rule applies, so the checks do not depend on the order of the
    // columns in the grid.
    const QString key = e.layout.col(col).Texts.ColIndex.trimmed();
    const QString t = e.cell(row, key).trimmed();
    const QString quantity = QStringLiteral("数量"), amount = QStringLiteral("金额");
    // A cell filled by its lookup is checked by the code of the row picked.
    const QString picked = e.keptCode(row, col).value_or(t);

    if (key == u"001")
        return checkMaterialCell(row, picked);
    if (key == u"005")
        return checkAreaCell(row, picked);
    if (key == u"006")
        return checkBatchCell(row);
    if (key == u"008") {
        // The sign test comes before anything is written, so a refused quantity changes no other
        // cell of the line.
        if (const auto clash = signsClash(lineNumber(e, row, u"013"), leadingDecimal(t), amount, quantity))
            return CellCheck::refused(*clash, e.colOf(u"008"));
        // recalcLine() does not write "009", so the difference is set here.
        if (!t.isEmpty())
            e.setCell(row, u"009", numberText(lineDifference(e, row)));
        recalcLine(e, row, u"008", p);
    } else if (key == u"011") {
        recalcLine(e, row, u"011", p);
    } else if (key == u"013") {
        if (const auto clash = signsClash(lineNumber(e, row, u"008"), leadingDecimal(t), quantity, amount))
            return CellCheck::refused(*clash, e.colOf(u"013"));
        recalcLine(e, row, u"013", p);
    }
    return CellCheck::passed();
}

// Passes a factory that makes a new window at each call, not a window that is shared.
void registerStocktakeWindow(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmPDDKind, [] { return new KF_FrmPDD; });
}

} // namespace ly
