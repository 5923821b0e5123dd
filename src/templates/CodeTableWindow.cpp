/*
 * Runs a code table window from a description: a list of rows on one tab, the fields of one row on
 * the other, and inserts, updates and deletes on the table behind them. The constructor only
 * builds widgets; the first show leads through FormLoad to OnLoad, which reads the field layouts,
 * then the grid format, then the rows. EditState tells browsing, editing and adding apart, and
 * editedCode_ holds the key of the row the panel was filled from, by which an edit is written.
 * SaveRecord checks the panel, tests and writes inside one transaction, and brings the list up to
 * date only after the commit. Field 0 is taken as the code, field 1 as the name, and the grid
 * column keyed "001" as the code column throughout.
 */
#include "templates/CodeTableWindow.h"

#include "widgets/ActionGuard.h"
#include "widgets/EnterToTab.h"
#include "widgets/Grid.h"
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "widgets/Twips.h"
#include "widgets/TypedField.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "print/PageSetupWindow.h"

#include <QAction>
#include <QScopeGuard>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

// The texts fill the members by position, so their order must follow the struct. With the entity
// word 单位 and refer 该 the first is "单位编码重复!" and the third "该单位已经被使用,不能删除!"; refer has no part in
// the two duplicate messages.
CodeTableMessages CodeTableMessages::forEntity(const QString &entityWord, const QString &refer)
{
    return {entityWord + QStringLiteral("编码重复!"), entityWord + QStringLiteral("名称重复!"),
            refer + entityWord + QStringLiteral("已经被使用,不能删除!"),
            QStringLiteral("出现未知情况,") + refer + entityWord + QStringLiteral("不能被删除!")};
}

// Describes the plainest table, one code and one name. The indexes 0 and 1 and the key "001" are
// not free to change: SaveRecord reads code and name from those fields, and the list finds its
// code by that key.
CodeTableDescription CodeTableDescription::forCodeAndName(const QString &windowName, const QString &table,
                                                           const QString &codeColumn, const QString &nameColumn,
                                                           const QString &entityWord)
{
    CodeTableDescription d;
    d.windowName = windowName;
    d.table = table;
    d.codeColumn = codeColumn;
    d.nameColumn = nameColumn;
    d.entityWord = entityWord;
    d.fields = {{0, entityWord + QStringLiteral("编码:"), codeColumn}, {1, entityWord + QStringLiteral("名称:"), nameColumn}};
    d.columns = {{QStringLiteral("001"), codeColumn}, {QStringLiteral("002"), nameColumn}};
    return d;
}

namespace {

// The buttons appear in this order. Each key must be one that runRecordTool knows, or a press does
// nothing there.
const ToolButtonDef kTools[] = {
    {"ymsz", "设置"},
    {"dy", "打印", "点击或按Ctrl+P打印表格"},
    {"yl", "预览"},
    {"zj", "增加", "点击或按Ctrl+A增加记录"},
    {"xg", "修改"},
    {"sc", "删除", "点击或按Ctrl+D删除当前记录"},
    {"sx", "刷新"},
    {"bz", "帮助"},
    {"fh", "退出"},
};

QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

CodeTableWindow::CodeTableWindow(CodeTableDescription description, QWidget *parent)
    : RecordPanelWindow(parent), desc_(std::move(description))
{
    // The default messages are filled in only when the description brings none; its own set is
    // taken as it is.
    if (desc_.messages.isEmpty())
        desc_.messages = CodeTableMessages::forEntity(desc_.entityWord);
    // No layout or row is read yet; that waits for the first show, so a constructed window is
    // still empty.
    buildWindow();
}

CodeTableWindow::~CodeTableWindow() = default;

void CodeTableWindow::buildWindow()
{
    setObjectName(desc_.windowName);
    if (!desc_.caption.isEmpty())
        setWindowTitle(desc_.caption);
    setSizeGripEnabled(true);
    resize(twipsToPixels(9375, this), twipsToPixels(7110, this));

    // The panel first, so that its fields lead the window's tab order (the
    // Enter key moves on below the copy's tab limit).
    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *panelOuter = panelOuter_ = new QVBoxLayout(Frame1);
    panel_ = new QGridLayout;
    panelOuter->addLayout(panel_);
    buildPanelFields();
    buildPanelButtons(panelOuter);
    // This must come before buildBody, which adds its row to the outer_ layout made here.
    buildToolbars();
    buildBody();

    installEnterToTab(this, desc_.enterTabLimit);
    // Ctrl shortcuts act when the key is released, whichever control has the
    // focus: the window sees the keys before its controls.
    qApp->installEventFilter(this);
    // The window starts closed for editing, so a load that fails halfway does not leave an open
    // panel behind.
    Frame1->setEnabled(false);
    StTab->setTabEnabled(1, false);
}

// A row per field: its label, the field and its (hidden) lookup button.
void CodeTableWindow::buildPanelFields()
{
    // The arrays are sized by the highest index, not by the number of fields: indexes 0, 1 and 3
    // give four places with place 2 null. That is why loops over LrText test each pointer. Without
    // fields the size is 0.
    int maxIndex = -1;
    for (const CodeTableField &f : desc_.fields)
        maxIndex = std::max(maxIndex, f.index);
    LrText.fill(nullptr, maxIndex + 1);
    TsLabel.fill(nullptr, maxIndex + 1);
    Ydcommand1.fill(nullptr, maxIndex + 1);
    int row = 0;
    for (const CodeTableField &f : desc_.fields) {
        auto *label = new QLabel(f.caption, Frame1);
        label->setObjectName(QStringLiteral("TsLabel_%1").arg(f.index));
        auto *edit = new PanelField(Frame1);
        edit->setObjectName(QStringLiteral("LrText_%1").arg(f.index));
        edit->setMinimumWidth(twipsToPixels(2535, this));
        auto *button = new QToolButton(Frame1);
        button->setObjectName(QStringLiteral("Ydcommand1_%1").arg(f.index));
        button->setText(QStringLiteral("…"));
        // The button stays hidden until LayoutHeaderFields finds a layout row that has a lookup.
        button->setVisible(false);
        // The handler keeps the index by value, as the loop variable is gone by the time a lookup
        // runs.
        const int index = f.index;
        edit->setLookupHandler([this, index](EntryField &) { runGuarded([&] { LookupHeaderField(index); }); });
        edit->attachLookupButton(button);
        if (desc_.codeKeyFilter)
            attachCodeKeyFilter(edit);
        label->setBuddy(edit);
        panel_->addWidget(label, row, 0);
        panel_->addWidget(edit, row, 1);
        panel_->addWidget(button, row, 2, Qt::AlignLeft);
        LrText[index] = edit;
        TsLabel[index] = label;
        Ydcommand1[index] = button;
        ++row;
    }
    // Rows count the fields in their listed order, not by index; addOwnRow goes on from this first
    // free row.
    ownRow_ = row;
    // The empty fourth column takes the spare width, which keeps labels, fields and buttons
    // together at the left.
    panel_->setColumnStretch(3, 1);
}

void CodeTableWindow::buildPanelButtons(QVBoxLayout *panelOuter)
{
    buttonsRow_ = new QWidget(Frame1);
    auto *buttons = new QHBoxLayout(buttonsRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    BcCommand = new QPushButton(QStringLiteral("保存(&S)"), buttonsRow_);
    BcCommand->setObjectName(QStringLiteral("BcCommand"));
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), buttonsRow_);
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    for (QPushButton *b : {BcCommand, QxCommand}) {
        // In a QDialog an auto-default button would be pressed by Enter from another control; here
        // Enter may click only the button that has the focus.
        b->setAutoDefault(false);
        // 300 twips are 20 pixels at 96 dots per inch, which can be too low for the caption's
        // font, so the larger of the two heights is taken.
        b->setFixedSize(twipsToPixels(1120, this), std::max(twipsToPixels(300, this), b->sizeHint().height()));
    }
    buttons->addWidget(BcCommand);
    buttons->addWidget(QxCommand);
    buttons->addStretch(1);
    panelOuter->addWidget(buttonsRow_);
    panelOuter->addStretch(1);

    // Only a saved edit goes back to the list. After a saved new record the state is still New,
    // and afterAddSaved has cleared the panel for the next one.
    connect(BcCommand, &QPushButton::clicked, this, guarded([this] {
                if (SaveRecord() && EditState == Edit)
                    EnterBrowseState();
            }));
    // A press of the mouse cancels at once (see eventFilter); a click from
    // the keyboard cancels.
    QxCommand->installEventFilter(this);
    connect(QxCommand, &QPushButton::clicked, this, guarded(this, &CodeTableWindow::cancelPressed));
}

void CodeTableWindow::buildToolbars()
{
    outer_ = new QVBoxLayout(this);
    toolbars_ = new QHBoxLayout;
    setRecordActions([this] { LoadRecords(); });
    SzToolbar = makeRecordToolbar(this, kTools, [this](const QString &key) { runToolbar(key); });
    // Help (bz) and leaving (fh) are not in this list, so they do not count as browse-only.
    browseOnlyKeys_ = {QStringLiteral("ymsz"), QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("zj"),
                       QStringLiteral("xg"),   QStringLiteral("sc"), QStringLiteral("sx")};
    toolbars_->addWidget(SzToolbar);
    // OnLoad later appends the grid format toolbar behind this stretch, which places it at the
    // right end of the row.
    toolbars_->addStretch(1);
    outer_->addLayout(toolbars_);
}

// The tab strip with the list and the panel.
void CodeTableWindow::buildBody()
{
    body_ = new QHBoxLayout;
    buildListTabs();
    body_->addWidget(StTab, 1);
    outer_->addLayout(body_, 1);

    connect(CzxsGrid, &Grid::DblClick, this, guarded(this, &CodeTableWindow::EditRecord));
}

// --- opening -----------------------------------------------------------------

void CodeTableWindow::FormLoad()
{
    if (loaded_)
        return;
    setUp_.begin();
    OnLoad();
    // This is reached only when OnLoad did not throw, so a failed load leaves loaded_ false and
    // the set-up unmarked.
    loaded_ = true;
    setUp_.markWhole();
}

void CodeTableWindow::OnLoad()
{
    Connection &conn = Session::current().DataConnect();
    ReportTitle = desc_.reportTitle;

    // OnLoad can run again through reloadSetUp, so the former object is removed first. The pointer
    // is null in between, so a constructor that throws leaves no dangling pointer behind.
    delete pageSetup_;
    pageSetup_ = nullptr;
    pageSetup_ = new DY_Dyymsz(orDefault(desc_.reportCode, desc_.windowName), this);

    // The text group, the grid and the report each fall back to the window name, so a description
    // has to name only the codes that differ.
    TextGroupCode = orDefault(desc_.textGroupCode, desc_.windowName);
    fieldLayout_ = LoadTextInput(conn, TextGroupCode);
    requireSetUpRows(!fieldLayout_.isEmpty(), QStringLiteral("Xt_text_input"), TextGroupCode);
    LayoutHeaderFields();

    GridCode = orDefault(desc_.gridCode, desc_.windowName);
    // The format must be loaded before LoadRecords, which finds the place of each cell through
    // gridLayout_.ColOf.
    requireSetUpRows(LoadGridFormat(conn, Session::current().params, *CzxsGrid, GridCode, gridLayout_),
                     QStringLiteral("Xt_Grid"), GridCode);
    lastCol_ = CzxsGrid->Cols() - 1;
    GsToolbar = replaceGridFormatToolbar(GsToolbar, CzxsGrid, GridCode, &gridLayout_, toolbars_, this);
    // The new toolbar may join a window already on screen, where a new child starts hidden.
    // activate() then lays the row out at once.
    GsToolbar->show();
    outer_->activate();
    // A copy's own buttons must not push 退出 behind the toolbar's overflow arrow.
    const int toolbarsWidth = SzToolbar->sizeHint().width() + GsToolbar->sizeHint().width()
                              + twipsToPixels(600, this);
    // The window is only ever widened here. With toolbar hints of 500 and 200 pixels and 600 twips
    // (40 pixels at 96 dots per inch) the need is 740, so a window 625 wide grows to 740 and one
    // 800 wide stays.
    if (width() < toolbarsWidth)
        resize(toolbarsWidth, height());

    LoadRecords();

    // The tabs and the state are set together, so a reload started while a record was open also
    // ends in browsing.
    showListTab(StTab, Frame1, CzxsGrid);
    EditState = Browse;

    setOwnInitialValues();
    // Without a right code of its own, a window named Demo asks for the right Demo_Edit.
    Str_RightEdit = orDefault(desc_.rightEdit, desc_.windowName + QStringLiteral("_Edit"));
    // This comes last so that controls added through addOwnRow up to this point are part of the
    // chain.
    fixPanelTabOrder();
}

void CodeTableWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window gets show events more than once, for example after being hidden. The two flags keep
    // it from reading again, also when the first try failed; closeEvent resets both.
    if (loaded_ || setUp_.tried())
        return;
    // A window whose layouts or list cannot be read whole has said why; it
    // stays blank, with only 帮助 and 退出, until it is opened again.
    setUp_.run(desc_.windowName, [this] { FormLoad(); }, [this] { blankWindow(); });
}

// Reads layouts and rows anew in a window that is already open. Clearing loaded_ is what lets
// FormLoad pass its first test; if the set-up fails again, blankWindow empties the list and the
// fields.
bool CodeTableWindow::reloadSetUp()
{
    loaded_ = false;
    return setUp_.run(desc_.windowName, [this] { FormLoad(); }, [this] { blankWindow(); });
}

void CodeTableWindow::blankWindow()
{
    // As wherever this class writes field values itself, a LoadingGuard is held until the method
    // ends.
    LoadingGuard guard(*this);
    // Cutting the grid to its fixed rows removes the data and keeps the headings.
    CzxsGrid->setRows(CzxsGrid->FixedRows());
    for (EntryField *f : std::as_const(LrText))
        if (f)
            f->setValue(QString());
    showListTab(StTab, Frame1, CzxsGrid);
    EditState = Browse;
}

void CodeTableWindow::closeEvent(QCloseEvent *event)
{
    delete pageSetup_;
    // The pointer must be null from here on, since printRecordList takes null to mean that there
    // is nothing to print with. OnLoad makes a new object at the next opening.
    pageSetup_ = nullptr;
    loaded_ = false; // a window kept for its next opening reads everything again
    setUp_.forget();
    QDialog::closeEvent(event);
}

bool CodeTableWindow::eventFilter(QObject *watched, QEvent *event)
{
    // This filter sits on the application and on the button. The application's turn comes first,
    // and returning true ends the event there, so one press cancels once.
    if (isCancelPress(QxCommand, watched, event)) {
        // Before the set-up is whole the press is still swallowed but cancels nothing.
        if (setUp_.whole())
            runGuarded([this] { cancelPressed(); });
        return true;
    }
    if (const int key = releasedCtrlKey(this, watched, event); key && handleCtrlKey(key))
        return true;
    return QDialog::eventFilter(watched, event);
}

// --- toolbar -----------------------------------------------------------------

QAction *CodeTableWindow::addToolButton(const QString &key, const QString &caption, const QString &beforeKey,
                                        bool browseOnly)
{
    // The action is only made and placed here; the caller has to connect it, unlike the buttons of
    // makeRecordToolbar.
    auto *a = new QAction(caption, SzToolbar);
    a->setObjectName(key);
    // An empty beforeKey, or one that no button has, puts the new button at the end.
    if (QAction *before = beforeKey.isEmpty() ? nullptr : toolButton(beforeKey))
        SzToolbar->insertAction(before, a);
    else
        SzToolbar->addAction(a);
    if (browseOnly)
        browseOnlyKeys_ << key;
    return a;
}

// --- fields --------------------------------------------------------------------

EntryField *CodeTableWindow::field(int index) const
{
    // Null stands both for an index out of range and for a gap in the numbering. The callers here
    // test for it, so a description may leave out fields, even 0 or 1.
    return index >= 0 && index < LrText.size() ? LrText.at(index) : nullptr;
}

void CodeTableWindow::setFieldValue(int index, const QString &text, const QString &tag)
{
    if (EntryField *f = field(index)) {
        LoadingGuard guard(*this);
        f->setValue(text, tag);
    }
}

void CodeTableWindow::focusField(int index)
{
    if (EntryField *f = field(index))
        f->setFocus(Qt::OtherFocusReason);
}

void CodeTableWindow::LayoutHeaderFields()
{
    LoadingGuard guard(*this);
    for (int i = 0; i < LrText.size(); ++i) {
        EntryField *f = LrText.at(i);
        if (!f)
            continue;
        if (const FieldLayout *row = fieldLayout_.field(i)) {
            f->applyFieldLayout(panelFieldLayout(*row));
            if (QToolButton *b = Ydcommand1.value(i))
                b->setVisible(row->hasLookup);
        } else {
            // Without a layout row there is no check that could confirm the text, so it is
            // accepted as it stands.
            f->markWritten();
        }
    }
}

void CodeTableWindow::LookupHeaderField(int index)
{
    lookupPanelField(field(index));
}

bool CodeTableWindow::CheckHeaderField(int index)
{
    return checkPanelField(field(index));
}

QString CodeTableWindow::fieldText(int index) const
{
    const EntryField *f = field(index);
    return f ? f->text().trimmed() : QString();
}

// The tag is the stored value behind the text on show. showRow fills it from keptColumn and
// valuesToWrite writes it back in place of the text.
QString CodeTableWindow::fieldTag(int index) const
{
    const EntryField *f = field(index);
    return f ? f->tag().trimmed() : QString();
}

void CodeTableWindow::addOwnRow(QWidget *caption, QWidget *control, const QVector<QWidget *> &tabStops)
{
    if (caption) {
        caption->setParent(Frame1);
        panel_->addWidget(caption, ownRow_, 0);
    }
    if (control) {
        // As a child of Frame1 the control is owned by the panel and is enabled and disabled with
        // it.
        control->setParent(Frame1);
        // The control spans columns 1 to 3, the places that a field row uses for its field, its
        // lookup button and the stretch.
        panel_->addWidget(control, ownRow_, 1, 1, 3);
    }
    // A control made of several parts must name them as tab stops when it takes no Tab focus
    // itself, because fixPanelTabOrder drops such widgets from the chain.
    if (!tabStops.isEmpty())
        ownControls_ << tabStops;
    else if (control)
        ownControls_ << control;
    ++ownRow_;
}

void CodeTableWindow::addOwnNote(QWidget *note)
{
    // Each note goes directly before the final stretch, so several notes stand in the order in
    // which they were added.
    note->setParent(Frame1);
    // Under the buttons, above the closing stretch.
    panelOuter_->insertWidget(panelOuter_->count() - 1, note);
}

// Chains the fields, the window's own controls and the two buttons. With fields 0 to 2 and
// ownControlsAfterField 1 the order is 0, 1, own controls, 2, save, cancel. A negative value, or
// one that no later index exceeds, puts the own controls after all fields.
void CodeTableWindow::fixPanelTabOrder()
{
    QVector<QWidget *> chain;
    QVector<QWidget *> own;
    for (QWidget *w : std::as_const(ownControls_))
        if (w->focusPolicy() & Qt::TabFocus)
            own << w;
    bool ownPlaced = false;
    for (qsizetype i = 0; i < LrText.size(); ++i) {
        if (!ownPlaced && desc_.ownControlsAfterField >= 0 && i > desc_.ownControlsAfterField) {
            chain << own;
            ownPlaced = true;
        }
        if (LrText.at(i))
            chain << LrText.at(i);
    }
    if (!ownPlaced)
        chain << own;
    chain << BcCommand << QxCommand;
    // The pairs must be linked from first to last, since each call places the second widget right
    // after the first.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

// --- list --------------------------------------------------------------------

QString CodeTableWindow::listQuery() const
{
    // Reading goes to the view when one is named, while writing always uses the table, so a view
    // must also carry the code column.
    return QStringLiteral("SELECT * FROM %1 ORDER BY %2")
        .arg(orDefault(desc_.view, desc_.table), desc_.codeColumn);
}

RecordSet CodeTableWindow::readRow(Connection &conn, const QString &code) const
{
    return conn.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(orDefault(desc_.view, desc_.table), desc_.codeColumn),
                      {code});
}

void CodeTableWindow::LoadRecords()
{
    fillList(listQuery());
}

void CodeTableWindow::fillList(const QString &sql, const QVariantList &args)
{
    // The query runs before fillListFrom clears the grid, so one that throws leaves the old list
    // standing.
    fillListFrom(Session::current().DataConnect().query(sql, args));
}

void CodeTableWindow::fillListFrom(RecordSet rs)
{
    Grid &g = *CzxsGrid;
    GridRedrawOff redraw(g);
    g.setRows(g.FixedRows());
    rs.moveFirst();
    // The columns are found once for the whole list, not per row and cell.
    listingCells_.clear();
    for (const CodeTableColumn &c : std::as_const(desc_.columns)) {
        const int field = rs.fieldIndex(c.column), col = gridLayout_.ColOf(c.key);
        // A column missing from the result or from the grid layout is left out, and no error is
        // raised for it.
        if (field >= 0 && col >= 0)
            listingCells_.append({field, col});
    }
    // FillGridRows recognises the running listing by this address. The guard clears it on every
    // way out, also on an exception, because rs ends with this method and a later record set could
    // lie at the same address.
    listing_ = &rs;
    const auto done = qScopeGuard([this] { listing_ = nullptr; });
    const int height = gridLayout_.Settings.DataRowHeight;
    for (; !rs.eof(); rs.moveNext()) {
        const int row = g.AddItem();
        FillGridRows(rs, row);
        if (height > 0)
            g.setRowHeight(row, height);
    }
}

void CodeTableWindow::FillGridRows(const RecordSet &rec, int row)
{
    // During a listing the column places are already known and the current record is read by
    // position. A single row from readRow is another object and takes the slower way by column
    // name below.
    if (&rec == listing_) {
        for (const auto &[field, col] : std::as_const(listingCells_))
            CzxsGrid->setTextMatrix(row, col, RecordSet::variantText(rec.at(rec.position(), field)).trimmed());
        return;
    }
    for (const CodeTableColumn &c : std::as_const(desc_.columns))
        if (rec.hasField(c.column))
            setCell(row, c.key, rec.trimmed(c.column));
}

void CodeTableWindow::setCell(int row, const QString &key, const QString &text)
{
    // A key without a grid column, or a row outside the grid, is silently ignored.
    const int col = gridLayout_.ColOf(key);
    if (col >= 0 && row >= 0 && row < CzxsGrid->Rows())
        CzxsGrid->setTextMatrix(row, col, text);
}

bool CodeTableWindow::isDataRow() const
{
    return isListDataRow(*CzxsGrid);
}

QString CodeTableWindow::currentCode() const
{
    return listRowCode(*CzxsGrid, gridLayout_);
}

int CodeTableWindow::findCodeRow(const QString &code) const
{
    // A layout without a code column gives -1, which callers treat like a code that is not in the
    // list.
    const int col = gridLayout_.ColOf(u"001");
    return col < 0 ? -1 : CzxsGrid->FindRow(code, -1, col);
}

// --- states --------------------------------------------------------------------

bool CodeTableWindow::checkEditRight(bool showRefusal)
{
    return checkOperatorRight(Str_RightEdit, showRefusal);
}

void CodeTableWindow::AddRecord()
{
    // The check is kept apart from BeginNewRecord because the Ctrl+A path has already made it when
    // it begins a record.
    if (!checkEditRight(true))
        return;
    BeginNewRecord();
}

void CodeTableWindow::BeginNewRecord()
{
    EnterEditState();
    EditState = New;
    ShowRecord(ClearForNew);
    // An earlier edit may have left the code field disabled. It is enabled before it is focused,
    // since a disabled widget cannot take the focus.
    if (EntryField *code = field(0)) {
        code->setEnabled(true);
        code->setFocus(Qt::OtherFocusReason);
    }
}

void CodeTableWindow::EditRecord()
{
    if (!mayEdit())
        return;
    // The right is asked for before the row is looked at, so a refusal locks saving even when no
    // data row is current.
    if (!checkEditRight(desc_.editRefusalShown)) {
        // The row may still be looked at; it can never be saved in this window.
        saveLocked_ = true;
        BcCommand->setEnabled(false);
    }
    if (!isDataRow())
        return;
    openRowForEdit(CzxsGrid->Row());
}

// Shows the row first and switches to the panel only when that worked. On false the list is back
// at its former row, whether the row was gone, its in-use test failed or reading threw.
bool CodeTableWindow::openRowForEdit(int row)
{
    Grid &g = *CzxsGrid;
    // Row and state are remembered because ShowRecord works on the list's current row, so both
    // have to change before it is known whether the row can be shown.
    const int fromRow = g.Row();
    const int fromState = EditState;
    // ShowRecord shows the list's current row; it reads everything first.
    if (row != fromRow)
        g.setRow(row);
    EditState = Edit;
    bool shown = false;
    try {
        shown = ShowRecord(ShowCurrent);
    } catch (const std::exception &e) {
        // Nothing of the row was shown: the panel, with what it holds, is
        // edited no more.
        EditState = fromState;
        // Coming from another open record, the panel still holds that record, and its editing is
        // ended as well. From browsing there is nothing to cancel.
        if (fromState != Browse)
            CancelEdit();
        tellRecordReadFailure(e);
    }
    if (!shown) {
        // The list goes back to the row the panel shows (ShowRecord, when it
        // refused, went back to the list and said why).
        if (g.Row() != fromRow)
            g.setRow(fromRow);
        return false;
    }
    EnterEditState();
    EditState = Edit;
    // The focus moves to the name before the code field is disabled, as Qt would otherwise move it
    // away from a disabled widget by itself. The code stays closed because an edit is written by
    // that key.
    focusField(1);
    if (EntryField *code = field(0))
        code->setEnabled(false);
    return true;
}

// --- showing a row ---------------------------------------------------------------

bool CodeTableWindow::ShowRecord(int mode)
{
    LoadingGuard guard(*this);
    if (mode == ClearForNew) {
        releaseInUseLocks();
        // An empty key means that no row was read; SaveRecord refuses an edit in that state.
        editedCode_.clear();
        for (int i = 0; i < LrText.size(); ++i) {
            EntryField *f = LrText.at(i);
            if (!f)
                continue;
            // A field without a layout row is not cleared here, only marked as written.
            if (fieldLayout_.field(i))
                f->clearValue();
            else
                f->markWritten();
        }
        clearOwnControls();
        return true;
    }

    // The row and its in-use test are read before anything of them is
    // shown: a read that fails leaves the panel, and the row it shows, as
    // they were.
    const QString code = currentCode();
    Connection &conn = Session::current().DataConnect();
    // The row is read again by its key and not taken from the grid, so the panel shows what the
    // database holds now.
    const RecordSet row = readRow(conn, code);
    if (row.recordCount() == 0) {
        ShowMsg(CodeTableText::RowGone, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    // The test runs only when the description asks for it; otherwise the row counts as not in use.
    const InUse inUse = desc_.inUseTestOnShow ? trialDelete(code) : InUse::No;
    if (inUse == InUse::Failed) {
        ShowMsg(CodeTableText::InUseTestFailed, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    // Locks left by the previous row are lifted before the new values go in, and set again only if
    // this row is in use.
    releaseInUseLocks();
    showRow(row);
    if (inUse == InUse::Yes)
        applyInUseLocks();
    // The key is stored last and only on success, so it stays with the row that the panel really
    // shows.
    editedCode_ = code;
    return true;
}

void CodeTableWindow::showRow(const RecordSet &row)
{
    for (const CodeTableField &f : std::as_const(desc_.fields)) {
        // A field can show one column and keep another. With shownColumn dept_name and keptColumn
        // dept_code the text is the name and the tag is the code; without shownColumn the field's
        // own column is shown. A column missing from the row gives an empty text.
        const QString shown = orDefault(f.shownColumn, f.column);
        const QString text = !shown.isEmpty() && row.hasField(shown) ? row.trimmed(shown) : QString();
        const QString tag = !f.keptColumn.isEmpty() && row.hasField(f.keptColumn) ? row.trimmed(f.keptColumn) : QString();
        setFieldValue(f.index, text, tag);
    }
    showOwnValues(row);
}

CodeTableWindow::InUse CodeTableWindow::trialDelete(const QString &code)
{
    try {
        return deleteRefusedAsInUse(Session::current().DataConnect(), desc_.table, desc_.codeColumn, code) ? InUse::Yes
                                                                                                          : InUse::No;
    } catch (const DbError &e) {
        // A lost connection says nothing about the row, so it is passed on for the caller to
        // report; other database errors become Failed.
        if (e.kind() == DbError::ConnectionLost)
            throw;
        return InUse::Failed;
    }
}

// --- saving ------------------------------------------------------------------------

QVariantMap CodeTableWindow::valuesToWrite(bool adding)
{
    QVariantMap v;
    for (const CodeTableField &f : std::as_const(desc_.fields)) {
        // Fields without a column are for display only. On an edit the code column is left out as
        // well, whatever the case of its name, because the row is found by that key and must keep
        // it.
        if (f.column.isEmpty() || (!adding && f.column.compare(desc_.codeColumn, Qt::CaseInsensitive) == 0))
            continue;
        const EntryField *e = field(f.index);
        if (!e)
            continue;
        v.insert(f.column, f.keptColumn.isEmpty() ? e->text().trimmed() : e->tag().trimmed());
    }
    // The window's own values come last, so they can add to what the fields gave or replace it.
    addOwnValues(v, adding);
    return v;
}

bool CodeTableWindow::codeExists(Connection &conn, const QString &code)
{
    // SELECT 1 yields a value exactly when a row matches, so a valid result means that the code is
    // taken.
    return conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(desc_.table, desc_.codeColumn), {code})
        .isValid();
}

bool CodeTableWindow::nameExists(Connection &conn, const QString &name, const QString &exceptCode)
{
    // An edit leaves its own row out of the search. Saving row 01 with its name unchanged looks
    // for that name under codes other than 01 and finds no duplicate.
    if (exceptCode.isEmpty())
        return conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(desc_.table, desc_.nameColumn), {name})
            .isValid();
    return conn
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 <> ?").arg(desc_.table, desc_.nameColumn, desc_.codeColumn),
                {name, exceptCode})
        .isValid();
}

void CodeTableWindow::insertRecord(Connection &conn, const QVariantMap &values)
{
    conn.insertRow(desc_.table, values);
}

bool CodeTableWindow::inUseKeepsChanged(Connection &conn, const QString &code, const QVariantMap &values) const
{
    // The columns are the description's own, never data.
    const QStringList columns = desc_.inUseKeepsRow ? values.keys() : desc_.inUseKeeps;
    if (columns.isEmpty())
        return false;
    // The dialect's locking clause is added so that, where the engine has one, the stored values
    // cannot change between this comparison and the write in the same transaction.
    const RecordSet now = conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                             .arg(columns.join(QStringLiteral(", ")), desc_.table, desc_.codeColumn) +
                                         conn.dialect().forUpdate(),
                                     {code});
    // A row that is gone has nothing to keep; the update that follows finds out about it.
    if (now.recordCount() == 0)
        return false;
    const TableDef *table = conn.catalog().table(desc_.table);
    for (const QString &c : columns) {
        const QString written = values.value(c).toString().trimmed();
        const QString stored = now.text(0, now.fieldIndex(c)).trimmed();
        // The column's declared kind decides how two values compare: a prefix
        // "01" is not the prefix "1", while a figure is the number it is,
        // whatever each engine writes it as.
        const ColumnDef *def = table ? table->column(c) : nullptr;
        const bool figure = def && (def->isDecimal() || def->kind == ColKind::Int || def->kind == ColKind::Id);
        const std::optional<Decimal> w = figure ? Decimal::parse(written) : std::nullopt;
        const std::optional<Decimal> st = figure ? Decimal::parse(stored) : std::nullopt;
        // Two figures are compared by value, so a stored 1.50 and a written 1.5 are equal. If
        // either text does not parse, or the column is no figure, the trimmed texts are compared.
        if (w && st ? *w != *st : written != stored)
            return true;
    }
    return false;
}

// Writes one existing row by its key. The costly trial delete comes last in the condition, so it
// runs only when there is a notice to give and a protected column really changes. The refusal is
// thrown so that it leaves SaveRecord's transaction without a commit.
bool CodeTableWindow::updateRecord(Connection &conn, const QString &code, const QVariantMap &values)
{
    // What a row in use keeps is written only while nothing refers to it.
    if (!desc_.inUseNotice.isEmpty() && inUseKeepsChanged(conn, code, values) && trialDelete(code) == InUse::Yes)
        throw RuleRefusal(desc_.inUseNotice);
    try {
        conn.updateRow(desc_.table, {{desc_.codeColumn, code}}, values);
        return true;
    } catch (const DbError &e) {
        // A conflict is returned as false, which SaveRecord reports as a row that is gone; other
        // errors travel on.
        if (e.kind() == DbError::Conflict)
            return false;
        throw;
    }
}

bool CodeTableWindow::checkPanelFields()
{
    // Two passes, so an empty required field is reported before any content check runs. Each pass
    // stops at the first failure, and layout rows without a field on the panel are skipped.
    const QVector<FieldLayout> rows = fieldLayout_.fields();
    for (const FieldLayout &r : rows)
        if (EntryField *f = field(r.index); f && !f->checkRequired())
            return false;
    for (const FieldLayout &r : rows)
        if (field(r.index) && r.checksOnSave() && !CheckHeaderField(r.index))
            return false;
    return true;
}

KeptRows CodeTableWindow::panelKeptRows() const
{
    // Gathers the rows that the fields' checks relied on, so that SaveRecord can confirm them
    // again inside its transaction. A field that relied on none adds nothing.
    KeptRows kept;
    for (const FieldLayout &r : fieldLayout_.fields())
        if (const EntryField *f = field(r.index))
            if (std::optional<KeptFieldRow> row = f->keptRow())
                kept.fields << std::move(*row);
    return kept;
}

bool CodeTableWindow::SaveRecord()
{
    if (!checkPanelFields() || !checkOwnRules())
        return false;

    const bool adding = EditState == New;
    // An edit writes the row it read, by its key, whatever the panel's code says.
    const QString code = adding ? fieldText(0) : editedCode_;
    const QString name = fieldText(1);
    if (!adding && code.isEmpty())
        return false; // no row was read: there is nothing to write

    // Inside the transaction the result is only noted. The messages come after it has ended, so no
    // lock is held while a box waits for the operator.
    enum class Outcome { Written, Unkept, DuplicateCode, DuplicateName, Gone };
    Outcome outcome = Outcome::Written;
    BillOutcome unkept;
    Connection &conn = Session::current().DataConnect();
    try {
        Transaction t(conn);
        // The tests run inside the transaction; a unique index that still
        // refuses the write (another workstation was quicker) says the same.
        // First the rows the fields' checks confirmed since the row was
        // shown: another workstation may have deleted one since.
        if (unkept = confirmKeptRows(conn, panelKeptRows()); !unkept) {
            outcome = Outcome::Unkept;
        } else if (adding && codeExists(conn, code)) {
            outcome = Outcome::DuplicateCode;
        } else if (nameExists(conn, name, adding ? QString() : code)) {
            outcome = Outcome::DuplicateName;
        } else {
            const QVariantMap values = valuesToWrite(adding);
            try {
                // This inner transaction is a savepoint. A write refused by a unique index undoes
                // only itself, and the outer transaction can still run the queries that find out
                // which value was taken; some engines accept no further statement after an error
                // without this.
                Transaction write(conn);
                if (adding)
                    insertRecord(conn, values);
                else if (!updateRecord(conn, code, values))
                    outcome = Outcome::Gone;
                write.commit();
            } catch (const DbError &e) {
                // A duplicate is traced to the code first and then to the name. If neither is
                // taken, another unique index refused the write, and the error goes on to
                // showSaveFailure.
                if (e.kind() != DbError::Duplicate)
                    throw;
                if (adding && codeExists(conn, code))
                    outcome = Outcome::DuplicateCode;
                else if (nameExists(conn, name, adding ? QString() : code))
                    outcome = Outcome::DuplicateName;
                else
                    throw;
            }
        }
        if (outcome == Outcome::Written) {
            // Related rows are written before the commit, so they and the record are kept together
            // or not at all. The other outcomes leave the block without committing.
            writeRelatedRows(conn, adding, code);
            t.commit();
        }
    } catch (const DbError &e) {
        showSaveFailure(e);
        return false;
    } catch (const RuleRefusal &r) {
        ShowMsg(r.message(), MsgOk, IconStop);
        // The refusal is recognised by its text. The row has come into use since it was shown, so
        // the panel now gets the locks it would have had at showing.
        if (!desc_.inUseNotice.isEmpty() && r.message() == desc_.inUseNotice)
            applyInUseLocks();
        return false;
    } catch (const std::exception &) {
        ShowMsg(CodeTableText::SaveFailed, MsgOk, IconStop);
        return false;
    }

    // After an unkept row or a duplicate the panel stays open with what was typed, and the focus
    // goes to the field to correct. A row that is gone ends the edit.
    switch (outcome) {
    case Outcome::Written:
        break;
    case Outcome::Unkept:
        ShowMsg(unkept.message, MsgOk, unkept.icon);
        if (unkept.focus == BillOutcome::HeaderField)
            focusField(unkept.field);
        return false;
    case Outcome::DuplicateCode:
        ShowMsg(desc_.messages.duplicateCode, MsgOk, IconStop);
        focusField(0);
        return false;
    case Outcome::DuplicateName:
        ShowMsg(desc_.messages.duplicateName, MsgOk, IconStop);
        focusField(1);
        return false;
    case Outcome::Gone:
        // Nothing was written; the stale grid row stays until 刷新.
        ShowMsg(CodeTableText::RowGone, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    // The row is committed: the list and the panel follow as far as they
    // can, and nothing there makes it a failed save.
    try {
        if (adding)
            afterAddSaved(code);
        else
            afterEditSaved(code);
    } catch (const std::exception &) {
    }
    return true;
}

void CodeTableWindow::showSaveFailure(const DbError &e)
{
    ShowMsg(recordSaveFailureMessage(e), MsgOk, IconStop);
}

bool CodeTableWindow::addSavedRow(const QString &code, bool select)
{
    // The row is read back through the same source as the list, so columns that the view joins in
    // are filled too. Reading comes before adding, so a failed read leaves no empty row behind.
    const RecordSet rs = readRow(Session::current().DataConnect(), code);
    if (rs.recordCount() == 0)
        return false;
    FillGridRows(rs, addListRow(*CzxsGrid, gridLayout_, select));
    return true;
}

bool CodeTableWindow::refreshSavedRow(const QString &code)
{
    const RecordSet rs = readRow(Session::current().DataConnect(), code);
    const int row = findCodeRow(code);
    // False means that the row can no longer be read or is not in the list; afterEditSaved then
    // loads the whole list.
    if (rs.recordCount() == 0 || row < 0)
        return false;
    FillGridRows(rs, row);
    return true;
}

void CodeTableWindow::afterAddSaved(const QString &code)
{
    // The saved row may not come back, for instance when the view filters it out; the full list is
    // then loaded in its place.
    if (!addSavedRow(code, true))
        LoadRecords();
    ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
    ShowRecord(ClearForNew);
    focusField(0);
    // The new row was added at the end and is now sorted into place: 05 added to 01, 03, 07 gives
    // 01, 03, 05, 07 with 05 selected.
    sortListByCode(*CzxsGrid, gridLayout_, SortStringAscending, code);
    rowSaved(true, code);
}

void CodeTableWindow::afterEditSaved(const QString &code)
{
    // No sorting is needed here, since an edit cannot change the code.
    if (!refreshSavedRow(code))
        LoadRecords();
    rowSaved(false, code);
}

// --- deleting ----------------------------------------------------------------------

void CodeTableWindow::DeleteRecord()
{
    if (!checkEditRight(true))
        return;
    if (!isDataRow())
        return;
    if (ShowMsg(CodeTableText::ConfirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    if (!mayDelete())
        return;
    const QString code = currentCode();
    Connection &conn = Session::current().DataConnect();
    try {
        Transaction t(conn);
        // This runs while the row still exists and can stop the deletion by throwing a
        // RuleRefusal. It shares one transaction with the delete and deleteRelatedRows, so a
        // failure in any of them undoes all three.
        beforeDeleteRow(conn, code);
        conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(desc_.table, desc_.codeColumn), {code});
        deleteRelatedRows(conn, code);
        t.commit();
    } catch (const DbError &e) {
        // No trial delete is made beforehand: the real one gives the same answer, and a refusal
        // because of referring rows gets its own message.
        ShowMsg(e.kind() == DbError::InUse ? desc_.messages.inUse : desc_.messages.deleteFailed, MsgOk, IconStop);
        return;
    } catch (const RuleRefusal &r) {
        ShowMsg(r.message(), MsgOk, IconStop);
        return;
    } catch (const std::exception &) {
        ShowMsg(desc_.messages.deleteFailed, MsgOk, IconStop);
        return;
    }
    rowDeleted(code);
}

void CodeTableWindow::rowDeleted(const QString &code)
{
    // The row is looked up by its code instead of taking the current row, so the right one is
    // removed even if the selection has moved. A code no longer listed changes nothing.
    const int row = findCodeRow(code);
    if (row >= 0)
        CzxsGrid->RemoveItem(row);
}

// --- printing -------------------------------------------------------------------------

void CodeTableWindow::PrintList(bool preview)
{
    printRecordList(*CzxsGrid, pageSetup_, ReportTitle, preview, this);
}

} // namespace ly
