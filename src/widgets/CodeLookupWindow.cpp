/*
 * Runs the code lookup window: reads a lookup definition and a grid layout, fills the grid from a
 * LookupList, moves to the row that fits the search text and returns the row chosen.
 * OpenFieldLookup creates the window, loads it, runs it modally and reads its result. List and
 * grid count differently: a list row plus the fixed rows is a grid row, a list column plus
 * BeginCol a grid column. A paged list may hold estimates, which a zero-interval timer settles
 * before followRows brings the grid into step.
 */
#include "widgets/CodeLookupWindow.h"

#include "widgets/Calendar.h"
#include "widgets/Grid.h"
#include "widgets/PagedGridRows.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace ly {

// Creates the shared controls without placing them; the derived window's constructor puts them
// into its layouts.
LookupDialogBase::LookupDialogBase(QWidget *parent) : QDialog(parent)
{
    // Reading a page of a long list may take a moment: the wait cursor shows.
    list_.setPageLoadHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                           [] { QApplication::restoreOverrideCursor(); });
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    // With interval 0 the timer fires once the event loop has handled what was waiting, so
    // counting does not hold up keys already typed.
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, [this] {
        try {
            list_.refineRowCount();
            list_.settlePlaces();
        } catch (const std::exception &) {
            // the estimates stay
        }
        // Runs after a failure too, as the first of the two calls may have changed the list before
        // the second one threw.
        followRows();
    });
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CodeText = new QLineEdit(this);
    CodeText->setObjectName(QStringLiteral("CodeText"));
    CzxsGrid = new Grid(this);
    CzxsGrid->setObjectName(QStringLiteral("CzxsGrid"));
    QdCommand = new QPushButton(QStringLiteral("确定(&O)"), this);
    QdCommand->setObjectName(QStringLiteral("QdCommand"));
    QdCommand->setDefault(true);
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), this);
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    // An auto-default button becomes the dialog's default while it has the focus. With this off,
    // OK stays the default even when the focus is on Cancel.
    QdCommand->setAutoDefault(false);
    QxCommand->setAutoDefault(false);

    connect(QdCommand, &QPushButton::clicked, this, &LookupDialogBase::ReturnCurrentRow);
    connect(QxCommand, &QPushButton::clicked, this, &LookupDialogBase::cancel);
    connect(CzxsGrid, &Grid::DblClick, this, &LookupDialogBase::ReturnCurrentRow);
}

void LookupDialogBase::LoadLookupGridLayout(Connection &conn, const QString &gridCode)
{
    Grid &g = *CzxsGrid;
    // Fills layout_, which layoutColumns, showRows, locate and onTitleClick read, so this has to
    // come before any of them.
    if (!LoadGridFormat(conn, Session::current().params, g, gridCode, layout_))
        throw LookupOpenError("no grid layout " + gridCode.toStdString());
    // A lookup shows every column of its layout as plain text, a whole row
    // selected, and sorts by its own rule when a title is clicked.
    g.setRows(g.FixedRows());
    g.setSelectionMode(SelectionByRow);
    g.setAllowUserResizing(ResizeBoth);
    g.setWordWrap(true);
    g.setExplorerBar(ExplorerNone);
    g.setHighLight(HighLightAlways);
    for (int c = layout_.Settings.BeginCol; c < g.Cols(); ++c) {
        g.setColHidden(c, false);
        g.setColFormat(c, QString());
        g.setColDataType(c, 0);
    }
}

// The order matters: entry i describes grid column BeginCol + i, and both showRows and
// onTitleClick count on that offset.
QVector<LookupColumn> LookupDialogBase::layoutColumns() const
{
    QVector<LookupColumn> out;
    for (int c = layout_.Settings.BeginCol; c <= layout_.LastCol(); ++c) {
        const GridColumn &col = layout_.col(c);
        LookupColumn lc;
        lc.key = col.Texts.ColIndex.trimmed();
        lc.field = col.Texts.FieldsName.trimmed();
        lc.boolean = col.Flags.BooleanFlag;
        lc.date = col.Specs.Text_Data_Type == TypeDate;
        out << lc;
    }
    return out;
}

void LookupDialogBase::showRows()
{
    Grid &g = *CzxsGrid;
    // The rows object of the previous fill goes before the grid is filled again, and the pointer
    // is cleared so that followRows and workPending pass over it when the new list is not paged.
    delete pagedRows_;
    pagedRows_ = nullptr;
    GridFieldMap map;
    // With BeginCol 2, list column 0 goes to grid column 2 and list column 1 to grid column 3.
    for (int i = 0; i < list_.columnCount(); ++i)
        map.bind(layout_.Settings.BeginCol + i, i);
    const int height = layout_.Settings.DataRowHeight > 0 ? layout_.Settings.DataRowHeight : -1;
    // A paged list is not copied into the grid. The shared_ptr made here shares ownership with an
    // empty one, so it never deletes list_, which is a member of this window.
    if (list_.paged()) {
        // The window owns the list; the rows only point at it.
        pagedRows_ = new PagedGridRows(g, std::shared_ptr<LookupList>(std::shared_ptr<LookupList>(), &list_), map, height);
        pagedRows_->show();
        return;
    }
    g.setRedraw(false);
    g.setRows(g.FixedRows());
    if (list_.rowCount() > 0)
        g.AppendRecordSet(list_.shownRows(), map, height);
    g.setRedraw(true);
}

void LookupDialogBase::followRows()
{
    if (pagedRows_)
        pagedRows_->follow();
}

bool LookupDialogBase::countPending() const
{
    return idle_->isActive();
}

bool LookupDialogBase::workPending() const
{
    return countPending() || (pagedRows_ && pagedRows_->followPending());
}

void LookupDialogBase::refineLater()
{
    // Starting a running timer restarts it, so several letters typed quickly leave a single count
    // pending.
    if (list_.paged())
        idle_->start();
}

// Searches the list for the text of the search box and selects the row found. When nothing fits or
// the search throws, the selection and the focus stay where they are.
void LookupDialogBase::locate(bool fuzzy, LocatePasses passes, bool wholeCode)
{
    int row = -1;
    try {
        row = wholeCode ? list_.locateCode(CodeText->text(), fuzzy, passes) : list_.locate(CodeText->text(), fuzzy, passes);
    } catch (const std::exception &) {
        return; // a failed search simply ends, the current row kept
    }
    // Locating may have mended the length: the grid follows it first.
    followRows();
    if (row < 0)
        return;
    Grid &g = *CzxsGrid;
    // List rows count from 0 below the titles: with one fixed row, list row 4 is grid row 5. If
    // ColOf gives a negative column for the code field, the selection starts at column 0.
    const int gridRow = g.FixedRows() + row;
    const int codeCol = std::max(0, layout_.ColOf(codeKey_));
    g.Select(gridRow, codeCol, gridRow, g.Cols() - 1);
    list_.setCurrentRow(row); // also where the cursor stood at its place already: the grid then tells nothing
    g.setTopRow(gridRow);
    // Keeps the operator typing in the search box. A caller that wants the focus elsewhere must
    // set it after locate, as the Timer1 handler does.
    CodeText->setFocus(Qt::OtherFocusReason);
    // A row located far down stands at an estimated place until the keys
    // before it are counted.
    refineLater();
}

void LookupDialogBase::ReturnCurrentRow()
{
    // The grid has to match the list before its row number is turned into a list index, or another
    // row could be handed back.
    followRows();
    const int row = CzxsGrid->Row() - CzxsGrid->FixedRows();
    try {
        // A title row gives a negative index (grid row 0 with one fixed row is -1), so the list is
        // asked only from the first data row on.
        result_ = CzxsGrid->Row() >= CzxsGrid->FixedRows() ? list_.chosenAt(row) : LookupResult{};
    } catch (const std::exception &) {
        result_ = {}; // the row could not be read again: nothing chosen
    }
    // Accepts even when nothing was chosen; callers must look at the result and not at the dialog
    // code.
    accept();
}

void LookupDialogBase::cancel()
{
    result_ = {};
    reject();
}

// ---------------------------------------------------------------------------

namespace {
// Twips of the window's design.
int px(int twips) { return twipsToPixels(twips); }
} // namespace

XT_TybmczFrm::XT_TybmczFrm(LookupRequest request, const QString &operatorCode, QWidget *parent)
    : LookupDialogBase(parent), request_(std::move(request)), operatorCode_(operatorCode)
{
    setObjectName(QStringLiteral("XT_TybmczFrm"));
    setWindowTitle(QStringLiteral("通用编码参照表"));
    Label1->setText(QStringLiteral("编码或名称:"));
    Chk_Blur = new QCheckBox(QStringLiteral("模糊定位"), this);
    Chk_Blur->setObjectName(QStringLiteral("Chk_Blur"));
    // Set before the signals are connected; both the typing handler and the Timer1 handler read
    // this box, so searches are fuzzy until the operator clears it.
    Chk_Blur->setChecked(true);
    Gridsz0 = new QPushButton(QStringLiteral("保存表格格式"), this);
    Gridsz0->setObjectName(QStringLiteral("Gridsz0"));
    Gridsz1 = new QPushButton(QStringLiteral("恢复默认格式"), this);
    Gridsz1->setObjectName(QStringLiteral("Gridsz1"));
    Bjcommand = new QPushButton(QStringLiteral("编辑(&E)"), this);
    Bjcommand->setObjectName(QStringLiteral("Bjcommand"));
    Bjcommand->setEnabled(false);
    for (QPushButton *b : {Gridsz0, Gridsz1, Bjcommand})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(CodeText, 1);
    top->addWidget(Chk_Blur);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {Gridsz0, Gridsz1, QdCommand, QxCommand, Bjcommand})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(CzxsGrid, 1);
    all->addLayout(buttons);
    resize(px(6435), px(6000));

    setTabOrder(CzxsGrid, CodeText);
    setTabOrder(CodeText, QdCommand);
    setTabOrder(QdCommand, QxCommand);
    setTabOrder(QxCommand, Bjcommand);
    setTabOrder(Bjcommand, Gridsz0);
    setTabOrder(Gridsz0, Gridsz1);
    setTabOrder(Gridsz1, Chk_Blur);

    // textChanged also fires when the program sets the text, which is why the Timer1 handler
    // blocks the signal while it writes the start text.
    connect(CodeText, &QLineEdit::textChanged, this, [this] { locate(Chk_Blur->isChecked(), LocatePasses::CodeNameInitials); });
    connect(CzxsGrid, &Grid::Click, this, &XT_TybmczFrm::onTitleClick);
    // The refill runs the stored query with the opening's initial text, not with what now stands
    // in the search box.
    connect(Bjcommand, &QPushButton::clicked, this, [this] {
        EditHelpEntry(request_.helpCode);
        try {
            FillLookupGrid();
        } catch (const std::exception &) {
            ShowMsg(QStringLiteral("此字段编码参照调入时出现错误!"), MsgOk, IconInformation);
        }
    });
    connect(Gridsz0, &QPushButton::clicked, this, [this] { SaveGridFormat(*CzxsGrid, gridCode_, layout_); });
    connect(Gridsz1, &QPushButton::clicked, this, [this] { RestoreGridFormat(*CzxsGrid, gridCode_, layout_); });

    // The start text is put into the search box once the window shows.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, [this] {
        {
            // Located once, below, as the code a field hands over.
            const QSignalBlocker quiet(CodeText);
            CodeText->setText(request_.initialText.trimmed());
        }
        locate(Chk_Blur->isChecked(), LocatePasses::CodeNameInitials, true);
        // Must follow locate, which moves the focus to the search box when it finds a row.
        CzxsGrid->setFocus(Qt::OtherFocusReason);
        // locate returns early without asking for the count when no row fits, so it is asked for
        // here in either case.
        refineLater();
    });
}

bool XT_TybmczFrm::workPending() const
{
    return Timer1->isActive() || LookupDialogBase::workPending();
}

bool XT_TybmczFrm::load()
{
    try {
        loadOrThrow();
        // Started only after the rows are loaded, because its handler searches them. It fires once
        // the event loop runs.
        Timer1->start();
        return true;
    } catch (const std::exception &) {
        ShowMsg(QStringLiteral("此字段编码参照调入时出现错误!"), MsgOk, IconInformation);
        return false;
    }
}

// The order of steps is fixed: the key fields, the query and the layout must be set before
// FillLookupGrid, which opens the list with all of them. Any failure leaves as an exception for
// load to report.
void XT_TybmczFrm::loadOrThrow()
{
    Connection &conn = Session::current().DataConnect();
    const auto definition = LoadHelpDefinition(conn, request_.helpCode);
    if (!definition)
        throw LookupOpenError("no lookup definition " + request_.helpCode.toStdString());
    gridCode_ = definition->gridCode;
    codeKey_ = definition->codeField;
    nameKey_ = definition->nameField;
    Bjcommand->setEnabled(definition->editEnable);
    setWindowTitle(definition->helpName);
    query_ = lookupQueryFor(conn, request_.helpCode, *definition, request_.oneUseQuery, operatorCode_);
    LoadLookupGridLayout(conn, gridCode_);
    FillLookupGrid();
}

void XT_TybmczFrm::FillLookupGrid()
{
    Connection &conn = Session::current().DataConnect();
    list_.open(conn, bindStoredQuery(conn.dialect(), query_, request_.initialText.trimmed(), AtPlaceholder::Prefix),
               layoutColumns(), codeKey_, nameKey_);
    showRows();
}

void XT_TybmczFrm::onTitleClick()
{
    Grid &g = *CzxsGrid;
    const int col = g.MouseCol();
    // Clicks on data rows, outside the rows or left of BeginCol do not sort.
    if (g.MouseRow() < 0 || g.MouseRow() >= g.FixedRows() || col < layout_.Settings.BeginCol)
        return;
    g.setCol(col);
    // With BeginCol 2, a click on grid column 3 sorts by list column 1. The list is reordered
    // first, then showRows fills the grid anew.
    list_.sortByColumn(col - layout_.Settings.BeginCol);
    showRows();
}

LookupResult OpenFieldLookup(LookupKind kind, const QString &helpCode, const QString &initialText,
                             const StoredQuery &oneUseQuery)
{
    Session &s = Session::current();
    switch (kind) {
    case LookupKind::CodeLookup: {
        XT_TybmczFrm window(LookupRequest{helpCode.trimmed(), initialText, oneUseQuery}, s.ctx.Str_OperatorCode,
                            QApplication::activeWindow());
        // load has already shown the message, so the caller just gets an empty result.
        if (!window.load())
            return {};
        execModal(window);
        return window.result();
    }
    case LookupKind::Calendar:
        // The date text takes the place of the code and the name stays empty; a cancelled calendar
        // leaves both empty.
        return {pickDate(initialText, s.ctx.Dat_BusinessDate), QString()};
    case LookupKind::None:
        break;
    }
    return {};
}

} // namespace ly
