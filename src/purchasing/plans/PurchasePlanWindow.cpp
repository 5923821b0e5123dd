/*
 * Runs the purchase plan entry window and its buyer picker on top of DocumentWindow, supplying the
 * plan's own loading, saving, deleting, numbering through lists and button states. What is on
 * screen is gathered into a draft and handed to PurchasePlanStore, while audit, issue, close and
 * their reversals go through PurchasePlanActions; both work with the operator context in ctx_. The
 * last stored state read is kept in state_ and decides which state buttons are enabled or pressed,
 * so loading and saving refresh it and a new or blank document clears it. Refusals come back as
 * outcomes, which the window tells the user and answers by leaving the document or button as it
 * was.
 */
#include "purchasing/plans/PurchasePlanWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "purchasing/plans/PurchasePlanActions.h"
#include "purchasing/plans/PurchasePlanList.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>

namespace ly {

namespace {

// Fetched from the current session at each use instead of being kept, so the window holds no
// connection of its own.
Connection &conn() { return Session::current().DataConnect(); }

const QString kExec = QStringLiteral("exec");
const QString kClose = QStringLiteral("close");

QVector<DocumentButton> planToolbar()
{
    QVector<DocumentButton> buttons;
    // The standard buttons keep their order, less the two named here. The plan's own group goes in
    // straight after "shqs", so it appears only if the standard set contains that key.
    for (const DocumentButton &b : documentToolbarWithout({QStringLiteral("dk"), QStringLiteral("gb")})) {
        buttons.append(b);
        if (b.key == u"shqs") {
            buttons.append({QStringLiteral("fgh6")});
            // The second text is the caption for undoing the action. extraToolbarAction tells the
            // two directions apart by whether the button is pressed.
            buttons.append({kExec, QStringLiteral("下达"), {}, ButtonRule::Own, QStringLiteral("收回")});
            buttons.append({kClose, QStringLiteral("关闭"), {}, ButtonRule::Own, QStringLiteral("恢复")});
        }
    }
    return buttons;
}

DocumentDescription planDescription()
{
    DocumentDescription d = purchaseDocumentDescription(
        {QStringLiteral("Cg_planinput"), kPurchasePlanBillCode, QStringLiteral("Cg_PurPlanMain"),
         QStringLiteral("Cg_PurPlanSub"), QStringLiteral("PurPlanMainID"), QStringLiteral("PurPlanDate"),
         QStringLiteral("Cg_V_PlanBill"), PpFieldNumber, PpFieldDate, PpFieldMaker, PpFieldChecker, kRightPlanEdit,
         kRightPlanCheck, kRightPlanClose});
    d.editorBecomesMaker = true;
    d.toolbar = planToolbar();
    d.extraOpenModes = {OpenMode::Process};
    d.newEntryFocusField = PpFieldYear;
    return d;
}

// Header fields for which the predicate given to showHeaderFields in readDocument answers true; a
// further field of this sort has to be added here.
constexpr int kCodeFields[] = {PpFieldDepartment, PpFieldPerson, PpFieldSupplier};

} // namespace

Cg_planinput::Cg_planinput(QWidget *parent) : DocumentWindow(planDescription(), parent)
{
    Chk_JJPlan = new QCheckBox(QStringLiteral("紧急计划"), this);
    Chk_JJPlan->setObjectName(QStringLiteral("Chk_JJPlan"));
    Chk_JJPlan->setEnabled(false);
    confirmPurchasableMaterials(*entry);
    // Kept as a replaceable function, so the issue action depends on a picked buyer and not on
    // this dialog. An empty result means nobody was picked.
    pickBuyer = [this]() -> std::optional<PickedBuyer> {
        Cg_FrmPerson picker(this);
        // Either sign of consent is enough: the dialog's own result or the confirmed flag. Only
        // when both are absent does the pick count as cancelled.
        if (execModal(picker) != QDialog::Accepted && !picker.windowResult().confirmed)
            return std::nullopt;
        return PickedBuyer{picker.str_PersonCode(), picker.str_PersonName()};
    };
}

void Cg_planinput::resizeEvent(QResizeEvent *event)
{
    // The base class handles the resize first, because the position below is read from the urgency
    // field's current geometry. With that field at x 100 and 80 wide, the box lands at x 192.
    DocumentWindow::resizeEvent(event);
    // Beside the urgency text, or under the title before the fields exist.
    if (EntryField *f = LrText(PpFieldUrgency))
        Chk_JJPlan->move(f->x() + f->width() + 12, f->y());
    else
        Chk_JJPlan->move(12, 40);
}

bool Cg_planinput::readOnlyMode() const
{
    // Read from the label on each call, so the text must be set before anything that depends on
    // read-only mode, such as afterAuditButtons.
    const QString mode = Lab_Djclzt->text().trimmed();
    return mode == u"3" || mode == u"4";
}

// --------------------------------------------------------------- the plan on screen

PurchasePlanLine Cg_planinput::lineOfRow(int row) const
{
    PurchasePlanLine line;
    readLineCells(row, line, purchasePlanColumnCodes());
    return line;
}

PurchasePlanDraft Cg_planinput::draft() const
{
    PurchasePlanDraft d;
    d.id = billId();
    // The version travels with the draft so that the store can refuse the save if the stored plan
    // has changed since it was loaded.
    d.rowVersion = loadedRowVersion();
    d.header = shownHeader<PurchasePlanHeader>(*this, PurchasePlanFieldCount);
    d.urgent = Chk_JJPlan->isChecked();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    d.kept = keptRows();
    return d;
}

void Cg_planinput::applyOperatorRules()
{
    // Store and action objects are built from ctx_ at each call, so a change here takes effect
    // from the next operation on.
    ctx_ = PurchasePlanContext::fromSession();
}

DocumentWindow::DocumentShowing Cg_planinput::readDocument(qint64 id)
{
    std::optional<PurchasePlanDraft> loaded = PurchasePlanStore(conn(), ctx_).load(id);
    // A plan without rows gives an empty showing, and its state is then not read at all.
    if (!loaded)
        return {};
    auto state = readPlanState(conn(), id);
    // All database reading is finished before this closure exists; running it only fills the
    // window. A read that throws therefore leaves the fields, version and state_ untouched. The
    // data is moved into the closure, but the window is captured by pointer and must outlive it.
    return [this, loaded = std::move(*loaded), state = std::move(state)] {
        showHeaderFields(*this, loaded.header, PurchasePlanFieldCount, [](int i) {
            return std::find(std::begin(kCodeFields), std::end(kCodeFields), i) != std::end(kCodeFields);
        });
        Chk_JJPlan->setChecked(loaded.urgent);
        Chk_JJPlan->setEnabled(false);
        setLoadedRowVersion(loaded.rowVersion);
        state_ = state;
        appendShownLines(*this, loaded.lines, [this](int row, const PurchasePlanLine &line) {
            showLineCells(row, line, purchasePlanColumnCodes());
        });
    };
}

void Cg_planinput::newDocumentDefaults()
{
    Chk_JJPlan->setChecked(false);
    // Without a stored state afterAuditButtons falls back to default buttons, so nothing of the
    // previous plan's state carries over.
    state_.reset();
    setHeaderValue(PpFieldType, kPlanTypeManual);
    setHeaderValue(PpFieldUrgency, kPlanNormalText);
    setHeaderValue(PpFieldChecker, QString());
    setHeaderValue(PpFieldTransmitter, QString());
    // The period after the first one whose purchasing is still open.
    RecordSet rs = conn().query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE cgjzbz = 0 "
                                               "ORDER BY KjYear, Period") +
                                Dialect::limit(1));
    // When no period is open, year and period are not set here.
    if (!rs.eof()) {
        const int year = rs.toInt(u"KjYear"), period = rs.toInt(u"Period");
        // Period 12 rolls over: if the first open period is 2023/12 the plan gets 2024/1, while
        // 2023/5 gives 2023/6.
        setHeaderValue(PpFieldYear, QString::number(period == 12 ? year + 1 : year));
        setHeaderValue(PpFieldPeriod, QString::number(period == 12 ? 1 : period + 1));
    }
}

void Cg_planinput::blankDocument()
{
    Chk_JJPlan->setChecked(false);
    state_.reset();
    setButtonPressed(kExec, false);
    setButtonPressed(kClose, false);
}

void Cg_planinput::enableDocumentControls(bool editing)
{
    Chk_JJPlan->setEnabled(editing);
    if (!editing)
        return;
    // Status "2" is a new plan, which has no issued or closed state to show. An edit keeps the
    // pressed look of the stored plan.
    if (operStatus() == u"2") {
        setButtonPressed(kExec, false);
        setButtonPressed(kClose, false);
    }
    // Issue and close act on the stored plan by its id, not on what is being typed, so both stay
    // off while editing.
    if (QAction *a = button(kExec))
        a->setEnabled(false);
    if (QAction *a = button(kClose))
        a->setEnabled(false);
}

void Cg_planinput::afterAuditButtons()
{
    const auto enable = [this](const QString &key, bool on) {
        if (QAction *a = button(key))
            a->setEnabled(on);
    };
    // The stored state decides, as the plan was last read; a read-only view
    // shows it on its disabled keys too.
    const PlanButtons b = state_ && billId() != 0 ? planButtons(*state_) : PlanButtons{};
    // Pressed looks are set before the read-only exit below, otherwise a read-only view would lose
    // them.
    setButtonPressed(kExec, b.execPressed);
    setButtonPressed(kClose, b.closePressed);
    if (readOnlyMode()) {
        // Keys that would change the plan are switched off whatever its state allows; the
        // navigation keys are not in this list.
        for (const char *key : {"xz", "xg", "sc", "zh", "sh", "bc", "fq", "shsh", "shqs", "exec", "close"})
            enable(QString::fromLatin1(key), false);
        return;
    }
    enable(QStringLiteral("shsh"), b.audit);
    enable(QStringLiteral("shqs"), b.unaudit);
    enable(kExec, b.exec);
    enable(kClose, b.close);
}

// --------------------------------------------------------------- open modes

QVector<qint64> Cg_planinput::navigationIds(OpenMode mode)
{
    QVector<qint64> ids;
    RecordSet rs;
    if (mode == OpenMode::New) {
        rs = conn().query(QStringLiteral("SELECT PurPlanMainID FROM Cg_PurPlanMain WHERE PurPlanDate = ? "
                                         "AND PurPlanStyle > 0 AND SplitUniteFlag = 0 ORDER BY PurPlanMainID"),
                          {Session::current().ctx.Dat_BusinessDate});
    } else if (mode == OpenMode::FromList && Lab_Djclzt->text().trimmed() == u"4") {
        // The condition text is appended directly after the alias, so it must be a clause that can
        // follow FROM and may refer to "a". Its arguments have to match its placeholders in order.
        // DISTINCT keeps a plan from being listed more than once.
        rs = conn().query(QStringLiteral("SELECT DISTINCT PurPlanMainID FROM Cg_V_FullPlanBill a ") + Str_QueryCondi.sql +
                              QStringLiteral(" ORDER BY PurPlanMainID"),
                          Str_QueryCondi.args);
    } else {
        return DocumentWindow::navigationIds(mode);
    }
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

void Cg_planinput::makeReadOnly()
{
    setOperStatus(QStringLiteral("1"));
    // Switches off the changing keys only if readOnlyMode holds at this moment; otherwise it sets
    // the state buttons from state_.
    afterAuditButtons();
    for (const char *key : {"first", "prev", "next", "last"})
        if (QAction *a = button(QString::fromLatin1(key)))
            a->setEnabled(true);
    SetHeaderEnabled(false);
    Chk_JJPlan->setEnabled(false);
}

void Cg_planinput::afterOpenMode()
{
    // The split and merge list's plans, stepped through without changing them.
    if (Lab_Djclzt->text().trimmed() == u"3") {
        // Opening comes first, since makeReadOnly sets the buttons from the loaded id and state
        // and then locks the header that opening has filled.
        openFromList();
        makeReadOnly();
    }
}

bool Cg_planinput::applyExtraOpenMode(OpenMode mode)
{
    if (mode != OpenMode::Process)
        return false;
    openFromList();
    makeReadOnly();
    return true;
}

// --------------------------------------------------------------- lines

CellCheck Cg_planinput::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex.trimmed();
    PurchasePlanLine line = lineOfRow(row);
    const BillOutcome o = PurchasePlanStore(conn(), ctx_).checkCell(line, code, headerText(PpFieldDate));
    // The cells are written back even after a refusal, because the check may have changed the
    // line. Columns "001" to "004" are included since one material code fills them all.
    showLineCells(row, line, {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                              QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006")});
    if (code == u"001" && !o)
        entry->setCell(row, u"001", lineOfRow(row).cell(u"001"));
    return o ? CellCheck::passed() : CellCheck::refused(o.message);
}

// --------------------------------------------------------------- save, delete, states

bool Cg_planinput::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    // Status "2" saves as a new plan; any other status is treated as an edit of the stored one.
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    PurchasePlanDraft d = draft();
    const PurchaseOrderSaveRules layout = purchaseOrderSaveRules(headerFields()->layout(), entry->layout, *WglrGrid);
    const BillOutcome outcome = PurchasePlanStore(conn(), ctx_).save(d, mode, {layout.header, layout.columns});
    // Arrival dates the save rewrote show as it stored them, refused or not.
    for (int n = 1; n <= std::min(entry->lineCount(), int(d.lines.size())); ++n)
        entry->setCell(entry->rowOfLine(n), u"006", d.lines[n - 1].cell(u"006"));
    // On refusal the function leaves here, before state_ or any header field is replaced, so the
    // user's entries stay on screen for correction.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // The plan is on file: a read of its state that fails leaves its keys
    // off and is told as what it is.
    bool unread = false;
    try {
        state_ = readPlanState(conn(), d.id);
    } catch (const std::exception &) {
        state_.reset();
        unread = true;
    }
    // These values are taken from the draft because the store may have filled them in during the
    // save, as it does with a new plan's number.
    for (int i : {PpFieldNumber, PpFieldMaker, PpFieldChecker, PpFieldTransmitter, PpFieldUrgency})
        setHeaderValue(i, d.header.t(i));
    for (int n = 1; n <= entry->lineCount(); ++n)
        entry->setCell(entry->rowOfLine(n), u"009", QString());
    tellSaved(outcome);
    if (unread)
        ShowMsg(committedButUnread(Committed::SavedNotShown), MsgOk, IconInformation);
    // True even when the state could not be read back: the plan is stored, and reporting failure
    // would invite a second save.
    return true;
}

DocumentWindow::DeleteResult Cg_planinput::deleteDocument(qint64 id)
{
    return deleteOutcome(PurchasePlanStore(conn(), ctx_).remove(id), kPlanVanishedMessage);
}

bool Cg_planinput::documentEditable(qint64 id)
{
    return tellOutcome(PurchasePlanStore(conn(), ctx_).checkEditable(id));
}

bool Cg_planinput::runStateAction(StateAction action)
{
    PurchasePlanActions actions(conn(), ctx_);
    // Anything other than Audit is carried out as unaudit.
    return tellOutcome(action == StateAction::Audit ? actions.audit(billId()) : actions.unaudit(billId()));
}

void Cg_planinput::extraToolbarAction(const QString &key)
{
    if (key != kExec && key != kClose)
        return;
    const bool pressed = buttonPressed(key); // as the click left it
    const qint64 id = billId();
    if (id == 0) {
        // The click has already toggled the button, so with no plan loaded the toggle is undone.
        setButtonPressed(key, !pressed);
        return;
    }
    PurchasePlanActions actions(conn(), ctx_);
    BillOutcome o;
    if (key == kExec) {
        if (pressed) {
            // The buyer is asked for before any action runs, so cancelling, or a blank code,
            // changes nothing in the database and just releases the button.
            const std::optional<PickedBuyer> buyer = pickBuyer ? pickBuyer() : std::nullopt;
            if (!buyer || buyer->str_PersonCode.trimmed().isEmpty()) {
                setButtonPressed(key, false);
                return;
            }
            o = actions.issue(id, buyer->str_PersonCode);
        } else {
            o = actions.recall(id);
        }
    } else {
        o = pressed ? actions.close(id) : actions.reopen(id);
    }
    // Puts the button back after a refusal: a refused close arrives with pressed true and is set
    // to false, a refused reopen the other way round.
    if (!o)
        setButtonPressed(key, !pressed);
    const Committed what = key == kExec ? (pressed ? Committed::Issued : Committed::Recalled)
                                        : (pressed ? Committed::Closed : Committed::Reopened);
    if (tellStateAction(o, what))
        Bl_BillChanged = true;
}

// --------------------------------------------------------------- the buyer picker

QueryDialogDesign Cg_FrmPerson::personDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_FrmPerson");
    d.fieldGroup = QStringLiteral("Cg_PlanExecMan");
    d.caption = QStringLiteral("采购员");
    d.columns = {QStringLiteral("a.Buyer")};
    // Designated initializers must follow the order in which the field type declares its members;
    // members not named here keep their defaults.
    d.fields = {{.index = 0, .label = QStringLiteral("采购员:"), .lookupButtonInDesign = true}};
    return d;
}

Cg_FrmPerson::Cg_FrmPerson(QWidget *parent) : QueryDialog(personDesign(), parent) {}

// --------------------------------------------------------------- registration

void registerPurchasePlanWindows(WindowRegistry &registry)
{
    // Each factory call creates a new window with new, so whoever receives the pointer has to see
    // to its deletion.
    registry.registerKind(Cg_planinputKind, [] { return new Cg_planinput; });
    registry.registerKind(Cg_FrmPersonKind, [] { return new Cg_FrmPerson; });
    registerPurchasePlanListWindows(registry);
}

} // namespace ly
