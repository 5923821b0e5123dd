#include "templates/GridEditWindow.h"

#include "widgets/ActionGuard.h"
#include "core/CodeLookup.h"
#include "widgets/ComboLists.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"
#include "templates/GridWindowParts.h"
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "widgets/TypedField.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Decimal.h"
#include "print/PageSetupWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace ly {

namespace {

constexpr int kMaxEditorLength = 3000;
// A row about to be deleted shows light red (colour 12 of the 16-colour palette).
const QColor kDeletingRowColour(255, 0, 0);
const QString kRowMark = QStringLiteral("*");
constexpr int kMarkColumnWidth = 250; // twips

int px(int twips) { return twipsToPixels(twips); }

} // namespace

GridEditWindow::GridEditWindow(GridEditDescription description, QWidget *parent)
    : QDialog(parent), description_(std::move(description))
{
    build();
}

GridEditWindow::~GridEditWindow()
{
    qApp->removeEventFilter(this);
}

QString GridEditWindow::saveFailedMessage()
{
    return QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
}

QString GridEditWindow::deleteFailedMessage()
{
    return QStringLiteral("删除过程中出现错误!");
}

QString GridEditWindow::deleteQuestion()
{
    return QStringLiteral("请确认是否删除当前记录?");
}

void GridEditWindow::build()
{
    setObjectName(description_.windowName);
    setWindowTitle(description_.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(760, 480);

    Tlb_Action = new QToolBar(this);
    Tlb_Action->setObjectName(QStringLiteral("Tlb_Action"));
    Tlb_Action->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Button {
        const char *caption;
        const char *key;
        const char *tip;
    };
    QVector<Button> buttons{
        {"设置", "ymsz", "打印页面设置"}, {"打印", "dy", "打印当前单据或Ctrl+P"}, {"预览", "yl", ""},
        {"帮助", "bz", ""},             {"退出", "fh", ""},
    };
    if (description_.editableRows)
        buttons.insert(3, {"删行", "sh", "删除当前记录行或Delete"});
    if (!description_.queryKind.isEmpty())
        buttons.insert(description_.editableRows ? 4 : 3, {"查询", "cx", ""});
    for (const auto &b : std::as_const(buttons)) {
        QAction *a = Tlb_Action->addAction(QString::fromUtf8(b.caption));
        const QString key = QString::fromLatin1(b.key);
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(b.tip));
        connect(a, &QAction::triggered, this, guarded([this, key] { runAction(key); }));
    }

    WglrGrid = new Grid(this);
    WglrGrid->setObjectName(QStringLiteral("WglrGrid"));
    GsToolbar = makeGridFormatToolbar(WglrGrid, description_.gridCode, &layout_,
                                      description_.columnChoice ? GridFormatButtons::All
                                                                : GridFormatButtons::WithoutColumnChoice,
                                      this);

    const TitleStrip title = makeTitleStrip(this, description_.caption, QStringLiteral("tsLabel"));
    Pic_Title = title.frame;
    tsLabel = title.label;

    Lab_OperStatus = new QLabel(QStringLiteral("1"), this);
    Lab_OperStatus->setObjectName(QStringLiteral("Lab_OperStatus"));
    Lab_OperStatus->setVisible(false);

    layOutGridWindow(this, Tlb_Action, GsToolbar, Pic_Title, WglrGrid);

    // The editors float over the grid; they are children of the window and
    // never in its layout.
    Ydtext = new QLineEdit(this);
    Ydtext->setObjectName(QStringLiteral("Ydtext"));
    Ydtext->setVisible(false);
    textFilter_ = attachDataType(Ydtext, 0);
    // A value pasted into a cell is taken as it stands or not at all.
    textFilter_->keepEditsAsTheyStand(true);
    YdCombo = new QComboBox(this);
    YdCombo->setObjectName(QStringLiteral("YdCombo"));
    YdCombo->setVisible(false);
    Ydcommand = new QToolButton(this);
    Ydcommand->setObjectName(QStringLiteral("Ydcommand"));
    Ydcommand->setText(QStringLiteral("…"));
    Ydcommand->setFocusPolicy(Qt::NoFocus);
    Ydcommand->setVisible(false);

    // The window sees every key before its controls (apostrophe, Ctrl+P), and
    // the focus changes of the grid and the editors with their reasons.
    qApp->installEventFilter(this);

    connect(Ydcommand, &QToolButton::pressed, this, guarded(this, &GridEditWindow::LookupCell));
    // Every key the text editor takes marks its row as holding data.
    connect(Ydtext, &QLineEdit::textEdited, this, [this] {
        if (description_.editableRows && !Ydtext->isHidden())
            MarkRowEdited(editorRow_);
    });
    connect(WglrGrid, &Grid::KeyDown, this, [this](int &key, Qt::KeyboardModifiers mods) {
        runGuarded([&] { gridKeyDown(key, mods); });
    });
    connect(WglrGrid, &Grid::KeyPress, this, [this](KeyCode &key) { runGuarded([&] { gridKeyPress(key); }); });
    connect(WglrGrid, &Grid::DblClick, this, guarded(this, &GridEditWindow::ShowCellEditor));
    connect(WglrGrid, &Grid::BeforeRowColChange, this,
            [this](int oldRow, int oldCol, int newRow, int newCol, bool &cancel) {
                if (!runGuarded([&] { gridBeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel); }))
                    cancel = true;
            });
    connect(WglrGrid, &Grid::AfterRowColChange, this, guarded(this, &GridEditWindow::gridAfterRowColChange));
    connect(WglrGrid, &Grid::GotFocus, this, guarded(this, &GridEditWindow::gridGotFocus));
    connect(WglrGrid, &Grid::AfterScroll, this, [this] { gridScrolled(); });
    WglrGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WglrGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { runGuarded([&] { gridMenu(WglrGrid->mapToGlobal(pos)); }); });
}

QAction *GridEditWindow::action(const QString &key) const
{
    return Tlb_Action->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

// --- loading -----------------------------------------------------------------

void GridEditWindow::loadWindow()
{
    Lab_OperStatus->setText(QStringLiteral("1"));
    if (!pageSetup_)
        pageSetup_ = new DY_Dyymsz(description_.reportCode, this);
    else
        pageSetup_->LoadPageSettings();
    LoadGridFormat(*WglrGrid, description_.gridCode, layout_);
    if (description_.editableRows && WglrGrid->Cols() > 0 && layout_.Settings.BeginCol > 0) {
        // Column 0 shows the rows' marks.
        WglrGrid->setColHidden(0, false);
        WglrGrid->setColWidth(0, kMarkColumnWidth);
        WglrGrid->setColAlignment(0, AlignCenterCenter);
    }
    editorRow_ = editorCol_ = 0;
    savedTopRow_ = savedLeftCol_ = 0;
    oldCellText_.clear();
    rowSaved_ = cellChecked_ = true;
    pendingRow_ = -1;
    eventLock_ = editorLock_ = changeLock_ = scrollGuard_ = false;
    HideCellEditors();
    editorLock_ = false;
    if (description_.queryKind.isEmpty())
        LoadRecords(); // a query list stays empty until its first query
    Lab_OperStatus->setText(QStringLiteral("2"));
    // The cursor starts on the first data cell, as the grid's focus would put it.
    Grid &g = *WglrGrid;
    if (g.Rows() > g.FixedRows())
        moveTo(g.FixedRows(), std::clamp(layout_.Settings.BeginCol, g.FixedCols(), std::max(0, g.Cols() - 1)));
}

void GridEditWindow::LoadRecords()
{
    const QScopedValueRollback<bool> lock(eventLock_, true);
    Grid &g = *WglrGrid;
    g.setRedraw(false);
    g.setRows(g.FixedRows());
    try {
        loadRows(Session::current().DataConnect());
    } catch (...) {
        g.setRedraw(true);
        throw;
    }
    if (description_.totalsRow) {
        totalsRowAdded(appendGridRow());
        for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
            UpdateColumnTotal(c);
    }
    g.setRedraw(true);
    if (description_.editableRows)
        PadGridRows();
}

bool GridEditWindow::Sub_Query()
{
    if (!loaded_) {
        loaded_ = true;
        loadWindow();
    }
    {
        const QScopedValueRollback<bool> editor(editorLock_, true);
        const QScopedValueRollback<bool> events(eventLock_, true);
        if (editorOpen())
            StoreCellEditor();
        // The edit in progress is finished first: its cell checked and a
        // change still pending written to its own row before the rows go.
        if (!CheckGridCell(editorRow_, editorCol_))
            return false;
        if (!rowSaved_ && !SaveGridRow(pendingRow_))
            return false;
    }
    rowSaved_ = cellChecked_ = true;
    pendingRow_ = -1;
    editorRow_ = editorCol_ = 0;
    LoadRecords();
    Grid &g = *WglrGrid;
    if (g.Rows() > g.FixedRows())
        moveTo(g.FixedRows(), std::clamp(layout_.Settings.BeginCol, g.FixedCols(), std::max(0, g.Cols() - 1)));
    return true;
}

void GridEditWindow::showQueryDialog()
{
    if (description_.queryKind.isEmpty() || !WindowRegistry::hasCurrent())
        return;
    WindowRegistry &reg = WindowRegistry::current();
    reg.showModal(description_.queryKind, reg.prepare(description_.queryKind));
}

void GridEditWindow::cellChanged(int, int) {}

void GridEditWindow::deleteRow(Connection &, int) {}

void GridEditWindow::totalsRowAdded(int) {}

void GridEditWindow::rowWritten(int) {}

bool GridEditWindow::deleteKey(int)
{
    return false;
}

void GridEditWindow::gridMenu(const QPoint &) {}

int GridEditWindow::appendGridRow()
{
    const int row = WglrGrid->AddItem();
    if (layout_.Settings.DataRowHeight > 0)
        WglrGrid->setRowHeight(row, layout_.Settings.DataRowHeight);
    return row;
}

void GridEditWindow::removeGridRow(int row)
{
    if (!isDataRow(row))
        return;
    const QScopedValueRollback<bool> lock(eventLock_, true);
    if (editorOpen() && editorRow_ == row)
        HideCellEditors();
    if (!rowSaved_ && pendingRow_ == row) {
        rowSaved_ = true;
        pendingRow_ = -1;
    } else if (!rowSaved_ && pendingRow_ > row) {
        --pendingRow_;
    }
    if (editorRow_ == row)
        cellChecked_ = true;
    else if (editorRow_ > row)
        --editorRow_;
    WglrGrid->RemoveItem(row);
}

int GridEditWindow::colOf(QStringView key) const
{
    return layout_.ColOf(key);
}

QString GridEditWindow::cell(int row, QStringView key) const
{
    const int c = colOf(key);
    return c < 0 ? QString() : WglrGrid->TextMatrix(row, c);
}

void GridEditWindow::setCell(int row, QStringView key, const QString &text)
{
    const int c = colOf(key);
    if (c >= 0)
        WglrGrid->setTextMatrix(row, c, text);
}

// --- columns and rows ----------------------------------------------------------

bool GridEditWindow::isDataRow(int row) const
{
    return row >= WglrGrid->FixedRows() && row < WglrGrid->Rows();
}

bool GridEditWindow::isTotalsRow(int row) const
{
    return description_.totalsRow && row == WglrGrid->Rows() - 1 && isDataRow(row);
}

int GridEditWindow::totalsRowIndex() const
{
    const int last = WglrGrid->Rows() - 1;
    return isTotalsRow(last) ? last : -1;
}

bool GridEditWindow::usableCol(int col) const
{
    return col >= 0 && col < WglrGrid->Cols() && layout_.col(col).Flags.Edit_Flag && !WglrGrid->ColHidden(col);
}

bool GridEditWindow::CanEditGrid() const
{
    return Lab_OperStatus->text().trimmed() != QLatin1String("1") && gridEditable();
}

bool GridEditWindow::canEditRow(int) const
{
    return true;
}

std::optional<QString> GridEditWindow::cellRule(int, int)
{
    return std::nullopt;
}

std::optional<RowRuleFailure> GridEditWindow::rowRule(int)
{
    return std::nullopt;
}

bool GridEditWindow::rowHoldsData(int) const
{
    return true;
}

StoredQuery GridEditWindow::lookupQuery(int) const
{
    return {};
}

bool GridEditWindow::editorOpen() const
{
    return !Ydtext->isHidden() || !YdCombo->isHidden();
}

void GridEditWindow::moveTo(int row, int col)
{
    const QScopedValueRollback<bool> lock(eventLock_, true);
    WglrGrid->Select(row, col);
}

// --- editors ---------------------------------------------------------------------

QRect GridEditWindow::cellRectInWindow() const
{
    const Grid &g = *WglrGrid;
    const int r = g.Row(), c = g.Col();
    const QPoint origin = g.mapTo(this, QPoint(0, 0));
    return QRect(origin.x() + px(g.CellLeftOf(r, c)), origin.y() + px(g.CellTopOf(r, c)), px(g.ColWidth(c)),
                 px(g.RowHeight(r)));
}

void GridEditWindow::ShowCellEditor()
{
    Grid &g = *WglrGrid;
    if (!CanEditGrid())
        return;
    if (isDataRow(g.Row()) && (isTotalsRow(g.Row()) || !canEditRow(g.Row())))
        return;
    ScrollRowIntoView();
    ScrollColIntoView();
    HideCellEditors();
    editorRow_ = g.Row();
    editorCol_ = g.Col();
    const GridColumn &col = layout_.col(editorCol_);
    if (!col.Flags.Edit_Flag || !isDataRow(editorRow_))
        return;
    const QRect cellRect = cellRectInWindow();
    if (col.Flags.Combo_Flag) {
        YdCombo->setGeometry(cellRect.x() + 2, cellRect.y() + 2, std::max(20, cellRect.width() - 1),
                             std::max(YdCombo->sizeHint().height(), cellRect.height() - 1));
        Ydcommand->hide();
        Ydtext->hide();
        LoadCellEditor();
        YdCombo->show();
        YdCombo->raise();
        YdCombo->setFocus();
    } else {
        const int buttonWidth = 18;
        if (col.Flags.Help_Flag) {
            Ydcommand->setGeometry(cellRect.x() + cellRect.width() - buttonWidth + 2, cellRect.y() + 2, buttonWidth,
                                   std::max(10, cellRect.height() - 1));
            Ydcommand->show();
            Ydcommand->raise();
        } else {
            Ydcommand->hide();
        }
        const bool roomForButton = col.Flags.Help_Flag && layout_.Settings.SaveHelpWidth_Flag;
        const int width = roomForButton ? cellRect.width() - buttonWidth : cellRect.width() - 1;
        Ydtext->setGeometry(cellRect.x() + 2, cellRect.y() + 2, std::max(10, width),
                            std::max(10, cellRect.height() - 1));
        Ydtext->setMaxLength(col.Specs.Text_Length > 0 ? col.Specs.Text_Length : kMaxEditorLength);
        LoadCellEditor();
        Ydtext->show();
        Ydtext->raise();
        if (!Ydcommand->isHidden())
            Ydcommand->raise();
        Ydtext->setFocus();
    }
    savedTopRow_ = g.TopRow();
    savedLeftCol_ = g.LeftCol();
    editorLock_ = false;
    changeLock_ = false;
}

void GridEditWindow::LoadCellEditor()
{
    const Grid &g = *WglrGrid;
    oldCellText_ = g.TextMatrix(g.Row(), g.Col()).trimmed();
    const GridColumn &col = layout_.col(g.Col());
    if (col.Flags.Combo_Flag) {
        FillComboList(Session::current().DataConnect(), *YdCombo, col.Texts.Combo_Code, oldCellText_, false);
        return;
    }
    const QScopedValueRollback<bool> lock(changeLock_, true);
    textFilter_->setDataType(col.Specs.Text_Data_Type, col.Specs.Text_Int_Length, col.Specs.Text_Deci_Length);
    Ydtext->setText(oldCellText_);
    // Caret at the end with the old text selected: what is typed replaces it
    // (a cell reopened after a refused value too).
    Ydtext->selectAll();
}

void GridEditWindow::StoreCellEditor()
{
    Grid &g = *WglrGrid;
    bool stored = false;
    if (!YdCombo->isHidden()) {
        g.setTextMatrix(editorRow_, editorCol_, YdCombo->currentText().trimmed());
        stored = true;
    } else if (!Ydtext->isHidden()) {
        g.setTextMatrix(editorRow_, editorCol_, Ydtext->text().trimmed());
        stored = true;
    }
    if (stored && g.TextMatrix(editorRow_, editorCol_).trimmed() != oldCellText_) {
        rowSaved_ = cellChecked_ = false;
        pendingRow_ = editorRow_;
        cellChanged(editorRow_, editorCol_);
    }
    if (stored && description_.editableRows && !g.TextMatrix(editorRow_, editorCol_).trimmed().isEmpty())
        MarkRowEdited(editorRow_);
    HideCellEditors();
}

void GridEditWindow::HideCellEditors()
{
    editorLock_ = true;
    const bool hadFocus = Ydtext->hasFocus() || YdCombo->hasFocus();
    Ydtext->hide();
    YdCombo->hide();
    Ydcommand->hide();
    if (hadFocus)
        WglrGrid->setFocus();
}

void GridEditWindow::PlaceCellEditors()
{
    if (!editorOpen() && Ydcommand->isHidden())
        return;
    const QRect r = cellRectInWindow();
    if (!YdCombo->isHidden())
        YdCombo->move(r.x() + 2, r.y() + 2);
    if (!Ydcommand->isHidden())
        Ydcommand->move(r.x() + r.width() - Ydcommand->width() + 2, r.y() + 2);
    if (!Ydtext->isHidden())
        Ydtext->move(r.x() + 2, r.y() + 2);
}

void GridEditWindow::LookupCell()
{
    if (Ydcommand->isHidden())
        return;
    const GridColumn &col = layout_.col(editorCol_);
    LookupResult chosen;
    {
        const QScopedValueRollback<bool> editor(editorLock_, true);
        const QScopedValueRollback<bool> events(eventLock_, true);
        chosen = OpenFieldLookup(lookupKindOf(col.Specs.Help_Type), col.Texts.Help_Code, Ydtext->text().trimmed(),
                                 lookupQuery(editorCol_));
    }
    if (chosen.chosen())
        Ydtext->setText(col.Specs.HelpReturnValue != 0 ? chosen.name : chosen.code);
    editorLock_ = false;
    if (!Ydtext->isHidden())
        Ydtext->setFocus();
}

// --- checks and writes -------------------------------------------------------------

bool GridEditWindow::CheckGridCell(int row, int col)
{
    // A cell unchanged since it passed is not asked again (its rules may
    // read the database).
    if (cellChecked_ || !isDataRow(row))
        return true;
    const std::optional<QString> failure = cellRule(row, col);
    if (!failure) {
        cellChecked_ = true;
        BlankZeroCell(row, col);
        if (description_.totalsRow)
            for (int c = std::max(0, layout_.Settings.BeginCol); c < WglrGrid->Cols(); ++c)
                UpdateColumnTotal(c);
        return true;
    }
    ShowMsg(*failure, MsgOk, IconStop);
    moveTo(row, col);
    ShowCellEditor();
    return false;
}

void GridEditWindow::BlankZeroCell(int row, int col)
{
    if (!layout_.col(col).Flags.Zero_Empty_Flag)
        return;
    if (isZeroNumberText(WglrGrid->TextMatrix(row, col).trimmed()))
        WglrGrid->setTextMatrix(row, col, QString());
}

bool GridEditWindow::SaveGridRow(int row)
{
    if (!rowSaved_ && pendingRow_ >= 0)
        row = pendingRow_; // the change belongs to the row it was made in
    if (description_.editableRows && isDataRow(row)) {
        // A blank row holds nothing to write; an emptied last data row leaves
        // the grid (its stored row stays and comes back at the next load).
        if (!isMarkedRow(row)) {
            rowSaved_ = true;
            pendingRow_ = -1;
            return true;
        }
        if (removeEmptyLastRow(row))
            return true;
    }
    if (rowSaved_)
        return true;
    if (!isDataRow(row) || isTotalsRow(row))
        return true; // a heading row holds nothing to write; the change waits for its own row
    Grid &g = *WglrGrid;
    for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c) {
        const GridColumn &col = layout_.col(c);
        const QString text = g.TextMatrix(row, c).trimmed();
        const bool refused = (col.Specs.NotAllowEmpty_Type == 1 && text.isEmpty()) ||
                             (col.Specs.NotAllowEmpty_Type == 2 && isZeroNumberText(text));
        if (!refused)
            continue;
        ShowMsg(col.Texts.EmptyMessage, MsgOk, IconStop);
        moveTo(row, c);
        ShowCellEditor();
        return false;
    }
    if (const std::optional<RowRuleFailure> failure = rowRule(row)) {
        ShowMsg(failure->message, MsgOk, IconStop);
        if (failure->col >= 0) {
            moveTo(row, failure->col);
            ShowCellEditor();
        }
        return false;
    }
    if (!rowHoldsData(row))
        return true;
    Connection &conn = Session::current().DataConnect();
    try {
        Transaction t(conn);
        writeRow(conn, row);
        t.commit();
    } catch (const DbError &) {
        writeFailed_ = true;
        ShowMsg(saveFailedMessage(), MsgOk, IconStop);
        return false;
    } catch (const RowWriteRefused &refused) {
        writeFailed_ = !description_.refusedRowKeepsOpen;
        ShowMsg(refused.message, MsgOk, IconStop);
        return false;
    }
    writeFailed_ = false;
    rowSaved_ = true;
    pendingRow_ = -1;
    rowWritten(row);
    return true;
}

bool GridEditWindow::FinishCellEdit()
{
    if (editorOpen())
        StoreCellEditor();
    if (!CheckGridCell(editorRow_, editorCol_))
        return false;
    const int row = isDataRow(WglrGrid->Row()) ? WglrGrid->Row() : editorRow_;
    return SaveGridRow(row);
}

// --- rows that come and go ---------------------------------------------------------

bool GridEditWindow::isMarkedRow(int row) const
{
    return isDataRow(row) && WglrGrid->TextMatrix(row, 0) == kRowMark;
}

int GridEditWindow::minimumRows() const
{
    return WglrGrid->FixedRows() + std::max(0, layout_.Settings.KeepDataRows) +
           std::max(0, layout_.Settings.AssistantRows) + 1;
}

int GridEditWindow::appendBlankRow()
{
    const QScopedValueRollback<bool> lock(eventLock_, true);
    // Blank rows go before a totals row, which stays the grid's last.
    const int totals = totalsRowIndex();
    if (totals < 0)
        return appendGridRow();
    const int row = WglrGrid->AddItem(QString(), totals);
    if (layout_.Settings.DataRowHeight > 0)
        WglrGrid->setRowHeight(row, layout_.Settings.DataRowHeight);
    return row;
}

void GridEditWindow::MarkRowEdited(int row)
{
    if (!description_.editableRows || !isDataRow(row) || isMarkedRow(row))
        return;
    WglrGrid->setTextMatrix(row, 0, kRowMark);
    if (row >= WglrGrid->Rows() - std::max(0, layout_.Settings.AssistantRows) - 1)
        appendBlankRow();
}

void GridEditWindow::PadGridRows()
{
    Grid &g = *WglrGrid;
    while (g.Rows() < minimumRows())
        appendBlankRow();
    const int assistant = std::max(0, layout_.Settings.AssistantRows);
    while (isMarkedRow(g.Rows() - assistant - 1))
        appendBlankRow();
}

bool GridEditWindow::IsRowEmpty(int row) const
{
    const Grid &g = *WglrGrid;
    for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
        if (layout_.col(c).Flags.Edit_Flag && !g.TextMatrix(row, c).trimmed().isEmpty())
            return false;
    return true;
}

bool GridEditWindow::removeEmptyLastRow(int row)
{
    Grid &g = *WglrGrid;
    if (!IsRowEmpty(row) || row + 1 >= g.Rows() || isMarkedRow(row + 1))
        return false;
    removeGridRow(row);
    rowSaved_ = true;
    pendingRow_ = -1;
    if (g.Rows() < minimumRows())
        appendBlankRow();
    removedRow_ = row;
    return true;
}

void GridEditWindow::SnapToFirstEmptyRow()
{
    Grid &g = *WglrGrid;
    const int row = g.Row();
    if (!isDataRow(row) || isMarkedRow(row))
        return;
    // Blank rows are filled from the top, without gaps.
    int target = g.Rows() - 1;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (!isMarkedRow(r)) {
            target = r;
            break;
        }
    if (target != row)
        moveTo(target, g.Col());
}

void GridEditWindow::AddRow()
{
    if (!description_.editableRows || !CanEditGrid() || editorOpen() || !FinishCellEdit())
        return;
    Grid &g = *WglrGrid;
    const int row = g.Row();
    if (!isDataRow(row) || row == g.Rows() - 1)
        return;
    {
        const QScopedValueRollback<bool> lock(eventLock_, true);
        g.AddItem(QString(), row);
        if (layout_.Settings.DataRowHeight > 0)
            g.setRowHeight(row, layout_.Settings.DataRowHeight);
        if (editorRow_ >= row)
            ++editorRow_;
        // Data rows stay together: a row inserted among them holds data too;
        // among the blank rows the grid keeps its count.
        if (isMarkedRow(row + 1))
            g.setTextMatrix(row, 0, kRowMark);
        else
            g.RemoveItem(g.Rows() - (totalsRowIndex() >= 0 ? 2 : 1));
        g.Select(row, g.Col());
    }
    ScrollRowIntoView();
    ScrollColIntoView();
    // The new row is written (or refused for its required cells) when it is left.
    rowSaved_ = false;
    pendingRow_ = row;
}

void GridEditWindow::DeleteRow()
{
    if (!description_.editableRows || !CanEditGrid())
        return;
    Grid &g = *WglrGrid;
    const int row = g.Row(), col = g.Col();
    if (!isMarkedRow(row))
        return; // blank rows are not deleted
    const QScopedValueRollback<bool> events(eventLock_, true);
    const bool hadEditor = editorOpen();
    if (hadEditor)
        StoreCellEditor();
    ScrollRowIntoView();
    moveTo(row, 0);
    const int begin = std::max(0, layout_.Settings.BeginCol);
    auto paint = [&](const QColor &colour) {
        for (int c = begin; c < g.Cols(); ++c)
            g.setCellBackColor(row, c, colour);
    };
    if (layout_.Settings.DeleteRowAsk_Flag) {
        paint(kDeletingRowColour);
        if (ShowMsg(deleteQuestion(), MsgOkCancel, IconQuestion) != ResultOk) {
            paint(QColor());
            moveTo(row, col);
            if (hadEditor)
                ShowCellEditor();
            return;
        }
    }
    Connection &conn = Session::current().DataConnect();
    QString gone;
    try {
        Transaction t(conn);
        try {
            deleteRow(conn, row);
        } catch (const RowAlreadyGone &already) {
            gone = already.message;
        }
        t.commit();
    } catch (const DbError &) {
        paint(QColor());
        moveTo(row, col);
        ShowMsg(deleteFailedMessage(), MsgOk, IconStop);
        return;
    } catch (const RowWriteRefused &refused) {
        paint(QColor());
        moveTo(row, col);
        ShowMsg(refused.message, MsgOk, IconStop);
        return;
    }
    removeGridRow(row);
    rowSaved_ = true;
    pendingRow_ = -1;
    if (g.Rows() < minimumRows())
        appendBlankRow();
    if (description_.totalsRow)
        for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
            UpdateColumnTotal(c);
    moveTo(std::min(row, g.Rows() - 1), col);
    if (!gone.isEmpty())
        ShowMsg(gone, MsgOk, IconInformation);
}

void GridEditWindow::UpdateColumnTotal(int col)
{
    const int totals = totalsRowIndex();
    if (totals < 0 || col < 0 || col >= WglrGrid->Cols() || !layout_.col(col).Flags.ColSum_Flag)
        return;
    Decimal sum;
    for (int r = WglrGrid->FixedRows(); r < totals; ++r)
        sum = sum + leadingDecimal(WglrGrid->TextMatrix(r, col).trimmed());
    WglrGrid->setTextMatrix(totals, col,
                           sum.isZero() && layout_.col(col).Flags.Zero_Empty_Flag ? QString() : sum.toString());
}

// --- scrolling -------------------------------------------------------------------

void GridEditWindow::ScrollRowIntoView()
{
    Grid &g = *WglrGrid;
    if (!isDataRow(g.Row()))
        return;
    int fixedHeight = 0;
    for (int r = 0; r < g.FixedRows(); ++r)
        fixedHeight += g.RowHeight(r);
    scrollCurrentRowIntoView(g, g.Height(), g.RowHeight(g.Row()),
                             layout_.Settings.AssistantRows * layout_.Settings.DataRowHeight, fixedHeight);
}

void GridEditWindow::ScrollColIntoView()
{
    scrollCurrentColIntoView(*WglrGrid, WglrGrid->Width(), layout_.Settings.BeginCol);
}

void GridEditWindow::gridScrolled()
{
    if (!editorOpen() || scrollGuard_)
        return;
    const QScopedValueRollback<bool> guard(scrollGuard_, true);
    WglrGrid->setTopRow(savedTopRow_);
    WglrGrid->setLeftCol(savedLeftCol_);
}

// --- the grid's events --------------------------------------------------------------

void GridEditWindow::gridBeforeRowColChange(int oldRow, int, int newRow, int newCol, bool &cancel)
{
    if (eventLock_)
        return;
    if (editorOpen())
        StoreCellEditor();
    // The cell checked is the one whose editor was opened last: a value that
    // failed stays refused by every later move until it passes.
    if (!CheckGridCell(editorRow_, editorCol_)) {
        cancel = true;
        return;
    }
    removedRow_ = -1;
    if ((newRow != oldRow || description_.saveOnEveryMove) && !SaveGridRow(oldRow)) {
        cancel = true;
        return;
    }
    if (removedRow_ >= 0) {
        // The row left has gone from under the move: the cursor goes where
        // the move meant, counted without it.
        cancel = true;
        Grid &g = *WglrGrid;
        const int target = std::clamp(newRow > removedRow_ ? newRow - 1 : newRow, 0, g.Rows() - 1);
        moveTo(target, newCol);
        afterMove(target);
    }
}

void GridEditWindow::gridAfterRowColChange(int, int, int newRow, int)
{
    if (eventLock_)
        return;
    afterMove(newRow);
}

void GridEditWindow::afterMove(int newRow)
{
    const QScopedValueRollback<bool> lock(editorLock_, true);
    if (description_.editableRows)
        SnapToFirstEmptyRow();
    if (isDataRow(newRow))
        ScrollRowIntoView();
    ScrollColIntoView();
}

void GridEditWindow::gridGotFocus()
{
    Grid &g = *WglrGrid;
    if (g.Row() < g.FixedRows() && g.Rows() > g.FixedRows())
        moveTo(g.FixedRows(), g.Col());
    if (g.Col() < layout_.Settings.BeginCol && layout_.Settings.BeginCol < g.Cols())
        moveTo(g.Row(), layout_.Settings.BeginCol);
}

void GridEditWindow::gridLostFocus(Qt::FocusReason reason)
{
    if (eventLock_ || editorOpen())
        return;
    // Another window taking the focus (a message, a lookup, the operator
    // switching windows) leaves the cursor where it is.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    QWidget *to = QApplication::focusWidget();
    if (!to || to->window() != this || to == Ydtext || to == YdCombo)
        return;
    // Parking on the top-left heading cell writes the row left.
    WglrGrid->Select(0, 0);
}

void GridEditWindow::gridKeyDown(int &key, Qt::KeyboardModifiers mods)
{
    lastGridMods_ = mods;
    if (key == Qt::Key_Delete && deleteKey(WglrGrid->Row())) {
        key = 0;
        return;
    }
    if (description_.editableRows && (key == Qt::Key_Delete || key == Qt::Key_Insert)) {
        const bool remove = key == Qt::Key_Delete;
        key = 0;
        if (CanEditGrid())
            remove ? DeleteRow() : AddRow();
        return;
    }
    if (key != Qt::Key_F2 || !CanEditGrid() || !description_.gridF2Lookup)
        return;
    key = 0;
    ShowCellEditor();
    LookupCell();
}

void GridEditWindow::gridKeyPress(KeyCode &key)
{
    Grid &g = *WglrGrid;
    if (!CanEditGrid() || (isDataRow(g.Row()) && (isTotalsRow(g.Row()) || !canEditRow(g.Row()))))
        return;
    // Control characters typed with Ctrl or Alt (Ctrl+P and the like) are
    // shortcuts, not typing.
    if (lastGridMods_ & (Qt::ControlModifier | Qt::AltModifier))
        return;
    if (key == 13) {
        key = 0;
        nextUsableCell();
        return;
    }
    if (key <= 32) {
        key = 0;
        ShowCellEditor();
        return;
    }
    const GridColumn &col = layout_.col(g.Col());
    if (!isDataRow(g.Row()) || !col.Flags.Edit_Flag)
        return;
    const KeyCode typed = key;
    key = 0;
    if (col.Flags.Combo_Flag) {
        ShowCellEditor();
        return;
    }
    {
        const QScopedValueRollback<bool> lock(changeLock_, true);
        Ydtext->clear();
    }
    textFilter_->setDataType(col.Specs.Text_Data_Type, col.Specs.Text_Int_Length, col.Specs.Text_Deci_Length);
    if (!textFilter_->accepts(typed))
        return;
    if (description_.editableRows)
        MarkRowEdited(g.Row());
    ShowCellEditor();
    if (Ydtext->isHidden())
        return;
    const QScopedValueRollback<bool> lock(editorLock_, true);
    Ydtext->clear();
    const char32_t ch = typed;
    Ydtext->insert(QString::fromUcs4(&ch, 1));
}

void GridEditWindow::nextUsableCell()
{
    const Grid &g = *WglrGrid;
    const int lastRow = g.Rows() - 1;
    const int lastCol = g.Cols() - 1;
    const int begin = std::max(0, layout_.Settings.BeginCol);
    int r = g.Row();
    int c = g.Col() + 1;
    if (r < g.FixedRows()) {
        r = g.FixedRows();
        c = begin;
    } else if (c > lastCol) {
        c = begin;
        if (r < lastRow)
            ++r;
    }
    while (r <= lastRow) {
        if (usableCol(c)) {
            WglrGrid->Select(r, c);
            return;
        }
        if (++c > lastCol) {
            c = begin;
            ++r;
        }
    }
    // Past the last row (unusable columns after the cursor on the last row):
    // no row is ever added; the search wraps to the row's first usable cell.
    if (g.Row() != lastRow)
        return;
    for (c = begin; c <= lastCol; ++c) {
        if (usableCol(c)) {
            if (c != g.Col())
                WglrGrid->Select(lastRow, c);
            return;
        }
    }
}

void GridEditWindow::leftwardMove()
{
    Grid &g = *WglrGrid;
    const int begin = layout_.Settings.BeginCol;
    const int c = g.Col();
    WglrGrid->setFocus();
    StoreCellEditor();
    for (int i = c - 1; i >= begin; --i) {
        if (usableCol(i)) {
            WglrGrid->Select(g.Row(), i);
            return;
        }
    }
}

// --- the editors' events ------------------------------------------------------------

bool GridEditWindow::textEditorKey(QKeyEvent *e)
{
    Grid &g = *WglrGrid;
    switch (e->key()) {
    case Qt::Key_F2:
        LookupCell();
        return true;
    case Qt::Key_Escape:
        editorLock_ = true;
        HideCellEditors();
        g.setFocus();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        StoreCellEditor();
        g.setFocus();
        nextUsableCell();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // At the grid's first data row or last row the value is stored and
        // the cursor stays.
        const int to = g.Row() + (e->key() == Qt::Key_Up ? -1 : 1);
        StoreCellEditor();
        g.setFocus();
        if (to >= g.FixedRows() && to < g.Rows())
            g.Select(to, g.Col());
        return true;
    }
    case Qt::Key_Left: {
        const int begin = layout_.Settings.BeginCol;
        if (Ydtext->cursorPosition() != 0 || Ydtext->hasSelectedText())
            return false;
        if (g.Col() <= begin || (g.Col() == begin + 1 && !usableCol(begin)))
            return false;
        leftwardMove();
        return true;
    }
    case Qt::Key_Right: {
        const bool atEnd = Ydtext->cursorPosition() == Ydtext->text().size() && !Ydtext->hasSelectedText();
        const bool allSelected = Ydtext->hasSelectedText() && Ydtext->selectedText() == Ydtext->text();
        if (!atEnd && !allSelected)
            return false;
        StoreCellEditor();
        g.setFocus();
        nextUsableCell();
        return true;
    }
    default:
        return false;
    }
}

bool GridEditWindow::comboEditorKey(QKeyEvent *e)
{
    Grid &g = *WglrGrid;
    switch (e->key()) {
    case Qt::Key_Escape:
        editorLock_ = true;
        g.setFocus();
        HideCellEditors();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        StoreCellEditor();
        g.setFocus();
        nextUsableCell();
        return true;
    case Qt::Key_Left: {
        const int begin = layout_.Settings.BeginCol;
        if (g.Col() <= begin || (g.Col() == begin + 1 && !usableCol(begin)))
            return false;
        leftwardMove();
        return true;
    }
    default:
        return false;
    }
}

void GridEditWindow::editorLostFocus(bool combo, Qt::FocusReason reason)
{
    if (editorLock_)
        return;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (combo ? YdCombo->isHidden() : Ydtext->isHidden())
        return;
    StoreCellEditor();
    const int row = editorRow_, col = editorCol_;
    if (QApplication::focusWidget() == WglrGrid) {
        // A click on the grid: the move it makes checks and writes; a click
        // that moves nowhere is caught up once the click has been handled.
        QTimer::singleShot(0, this, [this, combo, row, col] {
            runGuarded([&] {
                if (rowSaved_ || editorOpen() || eventLock_ || editorRow_ != row || editorCol_ != col)
                    return;
                if (combo || CheckGridCell(row, col))
                    SaveGridRow(row);
            });
        });
        return;
    }
    if (combo || CheckGridCell(row, col))
        SaveGridRow(row);
}

bool GridEditWindow::windowKey(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyPress)
        return ke->text() == QLatin1String("'");
    // Ctrl+P takes the path of the print button: the open edit is stored,
    // checked and written first.
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (ke->key() != Qt::Key_P || mods != Qt::ControlModifier || ke->isAutoRepeat())
        return false;
    if (QAction *dy = action(QStringLiteral("dy")); dy && dy->isEnabled() && dy->isVisible())
        runGuarded([this] { runAction(QStringLiteral("dy")); });
    return true;
}

bool GridEditWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (windowKey(watched, event))
            return true;
        if (type != QEvent::KeyPress)
            return false;
        bool handled = false;
        if (watched == Ydtext)
            runGuarded([&] { handled = textEditorKey(static_cast<QKeyEvent *>(event)); });
        else if (watched == YdCombo)
            runGuarded([&] { handled = comboEditorKey(static_cast<QKeyEvent *>(event)); });
        return handled;
    }
    if (type == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == Ydtext || watched == YdCombo)
            runGuarded([&] { editorLostFocus(watched == YdCombo, reason); });
        else if (watched == WglrGrid)
            runGuarded([&] { gridLostFocus(reason); });
    }
    return false;
}

// --- actions ------------------------------------------------------------------------

void GridEditWindow::runAction(const QString &key)
{
    const QScopedValueRollback<bool> editor(editorLock_, true);
    const QScopedValueRollback<bool> events(eventLock_, true);
    if (key == QLatin1String("ymsz")) {
        if (pageSetup_)
            pageSetup_->showModal();
    } else if (key == QLatin1String("yl")) {
        if (FinishCellEdit())
            PrintList(true);
    } else if (key == QLatin1String("dy")) {
        if (FinishCellEdit())
            PrintList(false);
    } else if (key == QLatin1String("sh")) {
        DeleteRow();
    } else if (key == QLatin1String("cx")) {
        if (FinishCellEdit())
            showQueryDialog();
    } else if (key == QLatin1String("bz")) {
        ShowHelp();
    } else if (key == QLatin1String("fh")) {
        close();
    }
}

void GridEditWindow::PrintList(bool preview)
{
    if (!pageSetup_)
        pageSetup_ = new DY_Dyymsz(description_.reportCode, this);
    printGridWindow(*WglrGrid, *pageSetup_, description_.printTitle, preview, this, printHeading());
}

QVector<ReportLine> GridEditWindow::printHeading() const
{
    return {ReportLine{QString(), 0}};
}

// --- window ---------------------------------------------------------------------------

void GridEditWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    runGuarded([this] { loadWindow(); });
    WglrGrid->setFocus();
}

void GridEditWindow::reject()
{
    bool finished = false;
    writeFailed_ = false;
    runGuarded([&] {
        const QScopedValueRollback<bool> editor(editorLock_, true);
        const QScopedValueRollback<bool> events(eventLock_, true);
        finished = FinishCellEdit();
    });
    // A refused cell keeps the window open on it. A write the database
    // refused has been rolled back and said so: the window closes without it
    // rather than never closing on a lost connection.
    if (!finished && !writeFailed_)
        return;
    HideCellEditors();
    loaded_ = false; // the next opening reads everything afresh
    if (!description_.queryKind.isEmpty())
        unloadQueryDialog(description_.queryKind); // the next opening starts with empty conditions
    QDialog::reject();
}

void GridEditWindow::keyPressEvent(QKeyEvent *event)
{
    // The window closes through 退出 and its close box only; Esc belongs to
    // the editors and the grid.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GridEditWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PlaceCellEditors();
}

} // namespace ly
