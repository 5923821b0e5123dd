#include "templates/DocumentEntryGrid.h"
#include "widgets/Twips.h"
#include "core/FieldChecks.h"

#include "widgets/ActionGuard.h"
#include "core/CodeLookup.h"
#include "widgets/ComboLists.h"
#include "core/InputFilters.h"
#include "widgets/LineEditFilters.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/TypedField.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace ly {

namespace {

// The lookup button's side, and what the editors leave of the cell's frame.
constexpr int kButtonTwips = 300;
constexpr int kEdgeTwips = 15;

int px(int twips) { return twipsToPixels(twips); }

} // namespace

QString plainNumberText(const Decimal &value)
{
    const Decimal a = value.abs();
    int decimals = 15;
    if (a >= Decimal(1)) {
        decimals = 15 - int(a.truncated(0).toString().size());
    } else if (!a.isZero()) {
        Decimal v = a;
        int zeros = 0;
        while (v < Decimal::fromString(u"0.1") && zeros < Decimal::kMaxScale) {
            v *= Decimal(10);
            ++zeros;
        }
        decimals = zeros + 15;
    }
    return value.rounded(std::clamp(decimals, 0, int(Decimal::kMaxScale))).toString();
}

// ---------------------------------------------------------------------------

EntryGrid::EntryGrid(Grid *grid, QObject *parent) : QObject(parent), WglrGrid(grid)
{
    QWidget *host = grid->parentWidget();

    HjGrid = new Grid(grid);
    HjGrid->setObjectName(QStringLiteral("HjGrid"));
    HjGrid->setFrameShape(QFrame::NoFrame);
    HjGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HjGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HjGrid->setFocusPolicy(Qt::NoFocus);
    HjGrid->setEnabled(false);
    HjGrid->hide();

    Ydtext = new QLineEdit(host);
    Ydtext->setObjectName(QStringLiteral("Ydtext"));
    Ydtext->setFrame(false);
    Ydtext->hide();
    YdCombo = new QComboBox(host);
    YdCombo->setObjectName(QStringLiteral("YdCombo"));
    YdCombo->hide();
    Ydcommand = new QToolButton(host);
    Ydcommand->setObjectName(QStringLiteral("Ydcommand"));
    Ydcommand->setText(QStringLiteral("…"));
    Ydcommand->setFocusPolicy(Qt::NoFocus);
    Ydcommand->resize(px(kButtonTwips), px(kButtonTwips));
    Ydcommand->hide();

    Ydtext->installEventFilter(this);
    YdCombo->installEventFilter(this);
    WglrGrid->installEventFilter(this);
    WglrGrid->viewport()->installEventFilter(this);

    // An edit is told before the change it makes.
    connect(Ydtext, &QLineEdit::textEdited, this, [this] { editorEdited_ = true; });
    connect(Ydtext, &QLineEdit::textChanged, this, guarded([this] { onTextChanged(); }));
    connect(Ydcommand, &QToolButton::pressed, this, guarded([this] { LookupCell(); }));
    connect(WglrGrid, &Grid::BeforeRowColChange, this,
            guarded([this](int oldRow, int oldCol, int newRow, int newCol, bool &cancel) {
                onBeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel);
            }));
    connect(WglrGrid, &Grid::AfterRowColChange, this, guarded([this] { onAfterRowColChange(); }));
    connect(WglrGrid, &Grid::AfterScroll, this, guarded([this] { onAfterScroll(); }));
    connect(WglrGrid, &Grid::AfterUserResize, this, guarded([this](int row, int col) { onAfterUserResize(row, col); }));
    connect(WglrGrid, &Grid::DblClick, this, guarded([this] {
                if (!doubleClickOpens || doubleClickOpens(WglrGrid->Row()))
                    ShowCellEditor();
            }));
    connect(WglrGrid, &Grid::KeyDown, this,
            guarded([this](int &key, Qt::KeyboardModifiers mods) { onGridKeyDown(key, mods); }));
    connect(WglrGrid, &Grid::KeyPress, this, guarded([this](KeyCode &key) { onGridKeyPress(key); }));
}

EntryGrid::~EntryGrid() = default;

// --------------------------------------------------------------- layout

bool EntryGrid::load(const QString &gridCode)
{
    if (!LoadGridFormat(*WglrGrid, gridCode, layout))
        return false;
    const int drh = layout.Settings.DataRowHeight;
    const int fixed = WglrGrid->FixedRows();
    const int headerHeight = fixed * (fixed > 0 ? WglrGrid->RowHeight(0) : 0);
    Int_VisibleRows = drh > 0 ? std::max((WglrGrid->Height() - headerHeight) / drh - layout.Settings.AssistantRows - 1, 0) : 0;
    sizeDataRows();
    return true;
}

void EntryGrid::LayoutTotalsGrid()
{
    const GridSettings &gs = layout.Settings;
    // The strip has the entry grid's columns even while hidden: the totals are
    // written into it all the same.
    HjGrid->setFixedRows(0);
    HjGrid->setRows(1);
    HjGrid->setCols(WglrGrid->Cols());
    HjGrid->setFixedCols(WglrGrid->FixedCols());
    for (int c = 0; c < WglrGrid->Cols(); ++c) {
        HjGrid->setColHidden(c, WglrGrid->ColHidden(c));
        HjGrid->setColWidth(c, WglrGrid->ColWidth(c));
        HjGrid->setColAlignment(c, WglrGrid->ColAlignment(c));
        HjGrid->setColFormat(c, WglrGrid->ColFormat(c));
    }
    // A layout may begin with hidden key columns (the warehouse documents'
    // area, batch and cost-object codes): the caption goes to the first
    // column the operator sees, or it would never show.
    int captionCol = gs.BeginCol;
    while (captionCol + 1 < WglrGrid->Cols() && WglrGrid->ColHidden(captionCol))
        ++captionCol;
    if (WglrGrid->ColHidden(captionCol))
        captionCol = gs.BeginCol;
    HjGrid->setTextMatrix(0, captionCol, QStringLiteral("合  计"));
    HjGrid->setColAlignment(captionCol, AlignCenterTop);
    const int drh = std::max(gs.DataRowHeight, 1);
    const int fixed = WglrGrid->FixedRows();
    const int headerHeight = fixed * (fixed > 0 ? WglrGrid->RowHeight(0) : 0);
    const int rest = std::max(WglrGrid->Height() - headerHeight, 0) % drh;
    HjGrid->setRowHeight(0, gs.AssistantRows * gs.DataRowHeight + rest);
    if (!gs.ShowSumGrid_Flag) {
        HjGrid->hide();
        return;
    }
    HjGrid->setEnabled(false);
    HjGrid->show();
    placeTotals();
    HjGrid->setLeftCol(WglrGrid->LeftCol());
}

void EntryGrid::placeTotals()
{
    // Over the bottom band of the cells, where the spare rows lie (above a
    // horizontal scroll bar, which stays usable).
    const QRect vp = WglrGrid->viewport()->geometry();
    const int h = px(HjGrid->RowHeight(0));
    HjGrid->setGeometry(vp.left(), vp.bottom() + 1 - h, vp.width(), h);
    HjGrid->raise();
}

// --------------------------------------------------------------- shape

int EntryGrid::lastCol() const { return WglrGrid->Cols() - 1; }

int EntryGrid::minimumRows() const
{
    return WglrGrid->FixedRows() + Int_VisibleRows + layout.Settings.AssistantRows + 1;
}

bool EntryGrid::isMarked(int row) const { return WglrGrid->TextMatrix(row, 0) == u"*"; }

bool EntryGrid::isDataRow(int row) const { return row >= WglrGrid->FixedRows() && row < WglrGrid->Rows(); }

bool EntryGrid::editableShown(int col) const
{
    return col >= 0 && col <= lastCol() && layout.col(col).Flags.Edit_Flag && !WglrGrid->ColHidden(col);
}

QString EntryGrid::columnTitle(int col) const { return WglrGrid->TextMatrix(0, col); }

int EntryGrid::lineCount() const
{
    int n = 0;
    for (int r = WglrGrid->FixedRows(); r < WglrGrid->Rows() && isMarked(r); ++r)
        ++n;
    return n;
}

int EntryGrid::rowOfLine(int line) const { return WglrGrid->FixedRows() + line - 1; }

QString EntryGrid::cell(int row, QStringView code) const
{
    const int c = colOf(code);
    return c >= 0 ? WglrGrid->TextMatrix(row, c) : QString();
}

void EntryGrid::setCell(int row, QStringView code, const QString &text)
{
    // Column 0 is the row mark: a code the layout lacks writes nowhere.
    const int c = colOf(code);
    if (c <= 0)
        return;
    // Another text names another row: what the cell kept goes with it, and
    // where the column holds the code of what another cell shows (an area
    // by its name), what that cell kept too, whatever name it still shows.
    if (WglrGrid->TextMatrix(row, c).trimmed() != text.trimmed()) {
        setKeptCell(row, c, std::nullopt);
        for (const int shown : shownColumnsOfCode(c))
            setKeptCell(row, shown, std::nullopt);
    }
    WglrGrid->setTextMatrix(row, c, text);
}

void EntryGrid::clearRows()
{
    forgetPick();
    WglrGrid->setRows(WglrGrid->FixedRows());
}

void EntryGrid::sizeRow(int row)
{
    if (layout.Settings.DataRowHeight > 0)
        WglrGrid->setRowHeight(row, layout.Settings.DataRowHeight);
}

void EntryGrid::sizeDataRows()
{
    for (int r = WglrGrid->FixedRows(); r < WglrGrid->Rows(); ++r)
        sizeRow(r);
}

int EntryGrid::addRow(int before)
{
    if (before >= 0)
        forgetPick();
    const int r = WglrGrid->AddItem(QString(), before);
    sizeRow(r);
    return r;
}

void EntryGrid::fillToMinimumRows()
{
    if (fixedRows || WglrGrid->Rows() >= minimumRows())
        return;
    WglrGrid->setRows(minimumRows());
    sizeDataRows();
}

int EntryGrid::appendLine()
{
    const int r = addRow();
    WglrGrid->setTextMatrix(r, 0, QStringLiteral("*"));
    return r;
}

void EntryGrid::BlankGrid()
{
    clearRows();
    fillToMinimumRows();
    {
        const QScopedValueRollback<bool> g(Bl_GridGuard, true);
        WglrGrid->Select(WglrGrid->FixedRows(), beginCol());
    }
    UpdateAllTotals();
    Bl_CellChecked = true;
    Bl_RowChecked = true;
}

void EntryGrid::PadGridRows()
{
    fillToMinimumRows();
    for (;;) {
        const int r = WglrGrid->Rows() - layout.Settings.AssistantRows - 1;
        if (!isDataRow(r) || !isMarked(r))
            break;
        addRow();
    }
}

// --------------------------------------------------------------- editors

bool EntryGrid::canEditNow() const { return canEdit ? canEdit() : true; }

bool EntryGrid::keysNow() const { return gridKeysEnabled ? gridKeysEnabled() : canEditNow(); }

// Shown by the program (the window itself may not be on the screen yet).
bool EntryGrid::editorVisible() const { return !Ydtext->isHidden() || !YdCombo->isHidden(); }

void EntryGrid::ShowCellEditor()
{
    if (!canEditNow())
        return;
    ScrollRowIntoView();
    ScrollColIntoView();
    HideCellEditors();
    Lng_EditRow = WglrGrid->Row();
    Lng_EditCol = WglrGrid->Col();
    const GridColumn &gc = layout.col(Lng_EditCol);
    if (!gc.Flags.Edit_Flag || Lng_EditRow < WglrGrid->FixedRows())
        return;

    // A failure while filling an editor leaves it as it is; it still opens.
    const auto tryStep = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &) {
        }
    };
    if (gc.Flags.Combo_Flag) {
        tryStep([this] { LoadCellEditor(); });
        YdCombo->show();
        PlaceCellEditors();
        YdCombo->raise();
        YdCombo->setFocus(Qt::OtherFocusReason);
        Ydcommand->hide();
        Ydtext->hide();
    } else {
        Ydcommand->setVisible(gc.Flags.Help_Flag);
        tryStep([this] { LoadCellEditor(); });
        Ydtext->show();
        PlaceCellEditors();
        Ydtext->raise();
        Ydcommand->raise();
        Ydtext->setFocus(Qt::OtherFocusReason);
    }
    Lng_EditTopRow = WglrGrid->TopRow();
    Lng_EditLeftCol = WglrGrid->LeftCol();
    Bl_EditorGuard = false;
    Bl_EditorLoading = false;
}

void EntryGrid::PlaceCellEditors()
{
    QWidget *host = WglrGrid->parentWidget();
    const QPoint origin = WglrGrid->viewport()->mapTo(host, QPoint(0, 0));
    const int cl = WglrGrid->CellLeft(), ct = WglrGrid->CellTop();
    const int cw = WglrGrid->CellWidth(), ch = WglrGrid->CellHeight();
    if (!YdCombo->isHidden())
        YdCombo->setGeometry(origin.x() + px(cl), origin.y() + px(ct), px(cw - kEdgeTwips), YdCombo->sizeHint().height());
    const bool button = !Ydcommand->isHidden();
    if (button)
        Ydcommand->move(origin.x() + px(cl + cw - kButtonTwips), origin.y() + px(ct + ch - kButtonTwips));
    if (!Ydtext->isHidden()) {
        const int w = button && layout.Settings.SaveHelpWidth_Flag ? cw - kButtonTwips : cw - kEdgeTwips;
        Ydtext->setGeometry(origin.x() + px(cl), origin.y() + px(ct), std::max(px(w), 1), std::max(px(ch - kEdgeTwips), 1));
    }
}

void EntryGrid::LoadCellEditor()
{
    const int row = WglrGrid->Row(), col = WglrGrid->Col();
    Str_CellOldText = WglrGrid->TextMatrix(row, col).trimmed();
    const GridColumn &gc = layout.col(col);
    if (gc.Flags.Combo_Flag) {
        // The items are read anew each time: the list may have changed.
        FillComboList(Session::current().DataConnect(), *YdCombo, gc.Texts.Combo_Code, Str_CellOldText, false);
        return;
    }
    const QScopedValueRollback<bool> loading(Bl_EditorLoading, true);
    Ydtext->setText(Str_CellOldText);
    // Caret at the end with the old text selected: what is typed replaces it
    // (a cell reopened after a refused value too).
    Ydtext->selectAll();
}

void EntryGrid::StoreCellEditor()
{
    // With no editor open there is nothing to store: the cell already holds
    // what the last one stored, and its check flags stay as that left them.
    if (!editorVisible())
        return;
    const int row = WglrGrid->Row(), col = WglrGrid->Col();
    if (!YdCombo->isHidden())
        WglrGrid->setTextMatrix(row, col, YdCombo->currentText().trimmed());
    if (!Ydtext->isHidden())
        WglrGrid->setTextMatrix(row, col, Ydtext->text().trimmed());
    const QString now = WglrGrid->TextMatrix(row, col).trimmed();
    if (now != Str_CellOldText) {
        Bl_CellChecked = false;
        Bl_RowChecked = false;
    }
    keepPick(row, col, now);
    if (!now.isEmpty())
        MarkRowEdited(row);
    HideCellEditors();
}

void EntryGrid::HideCellEditors()
{
    // An editor closed unstored takes its pick with it.
    forgetPick();
    Bl_EditorGuard = true;
    // A closing editor hands the focus back to its grid rather than to
    // whatever follows it in the tab order.
    if (Ydtext->hasFocus() || YdCombo->hasFocus() || (YdCombo->view() && YdCombo->view()->hasFocus()))
        WglrGrid->setFocus(Qt::OtherFocusReason);
    Ydtext->hide();
    YdCombo->hide();
    Ydcommand->hide();
}

bool EntryGrid::CheckGridCell(int row, int col)
{
    if (Bl_CellChecked || WglrGrid->Row() < WglrGrid->FixedRows())
        return true;
    // A figure beyond what its column holds never reaches the document's rule.
    const CellCheck outcome = figureBeyondColumn(row, col) ? CellCheck::refused(outOfRangeMessage())
                                                           : checkWithinRange(row, col);
    if (outcome.ok) {
        BlankZeroCell(row, col);
        UpdateRowTotals(row);
        Bl_CellChecked = true;
        return true;
    }
    ShowMsg(outcome.message, MsgOk, IconStop);
    selectQuietly(row, outcome.col >= 0 ? outcome.col : col);
    ShowCellEditor();
    return false;
}

bool EntryGrid::CheckCellRequired(int row)
{
    // Browsing edits nothing, so nothing is checked or taken away: a grid
    // without editable columns would otherwise read every line as emptied
    // and drop the current one (printing it, say).
    if (!isDataRow(row) || !isMarked(row) || !canEditNow())
        return true;
    const int rows = WglrGrid->Rows();
    if (!fixedRows && row != rows - 1 && IsRowEmpty(row) && !isMarked(row + 1)) {
        // The emptied last line goes, its figures with it (the columns the
        // operator does not type, a book quantity, counted no more), as a
        // line deleted goes.
        {
            const QScopedValueRollback<bool> g(Bl_GridGuard, true);
            forgetPick();
            WglrGrid->RemoveItem(row);
        }
        if (WglrGrid->Rows() < minimumRows())
            addRow();
        UpdateAllTotals();
        if (lineRemoved)
            lineRemoved();
        return true;
    }
    if (Bl_RowChecked)
        return true;
    for (int c = beginCol(); c <= lastCol(); ++c) {
        // A hidden column cannot be typed in, so its rule could only hold the
        // operator on the row; the line rule still runs at the first column.
        const int rule = WglrGrid->ColHidden(c) ? 0 : layout.col(c).Specs.NotAllowEmpty_Type;
        const QString text = WglrGrid->TextMatrix(row, c).trimmed();
        const QString own = layoutEmptyMessages ? layout.col(c).Texts.EmptyMessage.trimmed() : QString();
        QString message;
        if (rule == 1 && text.isEmpty())
            message = own.isEmpty() ? columnTitle(c) + QStringLiteral("不能为空!") : own;
        else if (rule == 2 && leadingDecimal(text).isZero() && !refusedNoNumber(row, c))
            message = own.isEmpty() ? columnTitle(c) + QStringLiteral("不能为零!") : own;
        int at = c;
        if (message.isEmpty() && c == beginCol() && checkLine) {
            const CellCheck line = checkLine(row);
            message = line.ok ? QString() : line.message;
            if (line.col >= 0)
                at = line.col;
        }
        if (message.isEmpty())
            continue;
        ShowMsg(message, MsgOk, IconStop);
        selectQuietly(row, at);
        ShowCellEditor();
        return false;
    }
    Bl_RowChecked = true;
    return true;
}

// A text that is no number, left in the cell whose own check refused it
// (the editor closed on it): it is no zero, and what it is the save tells.
bool EntryGrid::refusedNoNumber(int row, int col) const
{
    return !Bl_CellChecked && row == Lng_EditRow && col == Lng_EditCol &&
           !storedNumber(WglrGrid->TextMatrix(row, col).trimmed());
}

bool EntryGrid::FinishCellEdit()
{
    if (editorVisible()) {
        StoreCellEditor();
        if (!CheckGridCell(Lng_EditRow, Lng_EditCol))
            return false;
    } else if (refusedCellLeft() && !CheckGridCell(Lng_EditRow, Lng_EditCol)) {
        return false;
    }
    return CheckCellRequired(WglrGrid->Row());
}

void EntryGrid::MarkRowEdited(int row)
{
    if (!isDataRow(row) || isMarked(row))
        return;
    WglrGrid->setTextMatrix(row, 0, QStringLiteral("*"));
    if (!fixedRows && row >= WglrGrid->Rows() - layout.Settings.AssistantRows - 1)
        addRow();
}

bool EntryGrid::IsRowEmpty(int row) const
{
    for (int c = beginCol(); c <= lastCol(); ++c)
        if (layout.col(c).Flags.Edit_Flag && !WglrGrid->TextMatrix(row, c).trimmed().isEmpty())
            return false;
    return true;
}

void EntryGrid::SnapToFirstEmptyRow()
{
    const int row = WglrGrid->Row();
    // The window's own lines (fixedRows) are all there to stand on, marked or not.
    if (!fixedRows && isDataRow(row) && !isMarked(row)) {
        int target = WglrGrid->Rows() - 1;
        for (int r = WglrGrid->FixedRows(); r < WglrGrid->Rows(); ++r)
            if (!isMarked(r)) {
                target = r;
                break;
            }
        selectQuietly(target, WglrGrid->Col());
    }
    if (isDataRow(WglrGrid->Row()))
        ScrollRowIntoView();
}

void EntryGrid::ScrollRowIntoView()
{
    Grid &g = *WglrGrid;
    // The rows that show are those of the cell area; a row stays clear of the
    // totals strip over its bottom band.
    scrollCurrentRowIntoView(g, pixelsToTwips(g.viewport()->height()), g.CellHeight(),
                             layout.Settings.AssistantRows * layout.Settings.DataRowHeight,
                             g.FixedRows() > 0 ? g.RowHeight(0) * g.FixedRows() : 0);
}

void EntryGrid::ScrollColIntoView()
{
    Grid &g = *WglrGrid;
    scrollCurrentColIntoView(g, pixelsToTwips(g.viewport()->width()), beginCol());
}

void EntryGrid::MoveForward()
{
    Grid &g = *WglrGrid;
    int r = g.Row();
    int c = g.Col() + 1;
    if (c > lastCol()) {
        c = beginCol();
        if (r < g.Rows() - 1)
            ++r;
    }
    for (; r < g.Rows(); ++r, c = beginCol()) {
        for (; c <= lastCol(); ++c) {
            if (editableShown(c)) {
                g.Select(r, c);
                return;
            }
        }
    }
}

bool EntryGrid::moveLeft()
{
    Grid &g = *WglrGrid;
    const int col = g.Col();
    const int bc = beginCol();
    if (col - 1 == bc && !editableShown(bc))
        return false;
    if (col <= bc)
        return false;
    focusGridQuietly();
    StoreCellEditor();
    for (int c = col - 1; c >= bc; --c) {
        if (editableShown(c)) {
            g.setCol(c);
            break;
        }
    }
    return true;
}

void EntryGrid::selectQuietly(int row, int col)
{
    const QScopedValueRollback<bool> g(Bl_GridGuard, true);
    WglrGrid->Select(row, col);
}

void EntryGrid::focusGridQuietly()
{
    const QScopedValueRollback<bool> g(Bl_EditorGuard, true);
    WglrGrid->setFocus(Qt::OtherFocusReason);
}

// --------------------------------------------------------------- rows and totals

void EntryGrid::AddRow()
{
    if (fixedRows || editorVisible())
        return;
    // A cell left holding what its check refused is checked again first:
    // rows are not moved under it.
    if (!Bl_CellChecked && !CheckGridCell(Lng_EditRow, Lng_EditCol))
        return;
    if (!FinishCellEdit())
        return;
    Grid &g = *WglrGrid;
    const int row = g.Row();
    if (row < g.FixedRows())
        return;
    addRow(row);
    if (row != g.Rows() - 1) {
        // Among empty rows the count stays; among lines the new row is a line.
        if (!isMarked(row + 1))
            g.RemoveItem(g.Rows() - 1);
        else
            g.setTextMatrix(row, 0, QStringLiteral("*"));
    }
    ScrollRowIntoView();
    ScrollColIntoView();
    Bl_RowChecked = false;
}

void EntryGrid::DeleteRow()
{
    Grid &g = *WglrGrid;
    const int row = g.Row(), col = g.Col();
    if (fixedRows || !isDataRow(row) || !isMarked(row))
        return;
    bool hadEditor = false;
    if (editorVisible()) {
        StoreCellEditor();
        hadEditor = true;
    }
    ScrollRowIntoView();
    selectQuietly(row, 0);
    if (layout.Settings.DeleteRowAsk_Flag) {
        for (int c = beginCol(); c <= lastCol(); ++c)
            g.setCellBackColor(row, c, QColor(255, 0, 0));
        if (ShowMsg(QStringLiteral("请确认是否删除当前记录?"), MsgOkCancel, IconQuestion) == ResultCancel) {
            const QColor window = QApplication::palette().color(QPalette::Base);
            for (int c = beginCol(); c <= lastCol(); ++c)
                g.setCellBackColor(row, c, window);
            selectQuietly(row, col);
            if (hadEditor)
                ShowCellEditor();
            return;
        }
    }
    forgetPick();
    g.RemoveItem(row);
    // A cell refused and left on the line goes with it: the save has it
    // no more to check again.
    if (row == Lng_EditRow)
        Bl_CellChecked = true;
    else if (row < Lng_EditRow)
        --Lng_EditRow;
    if (g.Rows() < minimumRows())
        addRow();
    selectQuietly(row, col);
    UpdateAllTotals();
    if (lineRemoved)
        lineRemoved();
}

void EntryGrid::BlankZeroCell(int row, int col)
{
    if (col < 0 || col > lastCol() || !layout.col(col).Flags.Zero_Empty_Flag)
        return;
    if (leadingDecimal(WglrGrid->TextMatrix(row, col).trimmed()).isZero())
        WglrGrid->setTextMatrix(row, col, QString());
}

// --------------------------------------------------------------- events

void EntryGrid::onBeforeRowColChange(int, int, int, int, bool &cancel)
{
    if (Bl_GridGuard)
        return;
    if (std::exchange(refusedByClick_, false)) {
        // The refusal was told as the click took the focus; the cursor stays.
        cancel = true;
        return;
    }
    Lng_PrevRow = WglrGrid->Row();
    Lng_PrevCol = WglrGrid->Col();
    if (editorVisible())
        StoreCellEditor();
}

void EntryGrid::onAfterRowColChange()
{
    Bl_EditorGuard = true;
    if (Bl_GridGuard)
        return;
    if (!CheckGridCell(Lng_EditRow, Lng_EditCol))
        return;
    if (WglrGrid->Row() != Lng_PrevRow && !CheckCellRequired(Lng_PrevRow))
        return;
    SnapToFirstEmptyRow();
    ScrollColIntoView();
}

void EntryGrid::onAfterScroll()
{
    if (Bl_ScrollGuard)
        return;
    if (editorVisible()) {
        // An open editor never leaves its cell.
        const QScopedValueRollback<bool> g(Bl_ScrollGuard, true);
        WglrGrid->setTopRow(Lng_EditTopRow);
        WglrGrid->setLeftCol(Lng_EditLeftCol);
        return;
    }
    HjGrid->setLeftCol(WglrGrid->LeftCol());
}

void EntryGrid::onAfterUserResize(int row, int col)
{
    if (row == -1 && col >= 0 && !HjGrid->isHidden())
        HjGrid->setColWidth(col, WglrGrid->ColWidth(col));
}

} // namespace ly
