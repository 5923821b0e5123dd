#pragma once
#include "widgets/GridLayout.h"
#include "core/BillOutcome.h"
#include "core/InputFilters.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "print/PageSetupWindow.h"
#include "db/StoredQuery.h"
#include "print/GridReport.h"
#include "templates/GridTotals.h"
#include "templates/WindowSetUp.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QAction;

namespace ly {

class Connection;
class Grid;
class TypedFieldFilter;

// What a grid-edit settings window is, besides its three hooks.
struct GridEditDescription {
    QString windowName; // the window's name (objectName), e.g. "Gy_CodeScheme"
    QString caption;    // window caption and the heading strip's text
    QString printTitle; // title of the printed list
    QString gridCode;   // Xt_Grid layout of WglrGrid (and of its format buttons)
    QString reportCode; // page settings (xt_dybbcs) of its printing
    // An editable query list: the rows come from the query that the condition
    // dialog of this kind starts (Sub_Query), not from the opening; the
    // toolbar gets 查询 and closing the window unloads the dialog.
    QString queryKind{};
    bool saveOnEveryMove = false; // a changed row is written on any move of the cursor, within the row too
    bool entryRow = false;        // a blank row at the end takes a new line (the copy appends it)
    bool columnChoice = false;    // the format toolbar offers 显示项目
    bool gridF2Lookup = true;     // F2 on the grid opens the cell's editor and its lookup
    // Rows are inserted and deleted in the grid (the customer price list):
    // column 0 of a data row holds "*" once the row holds data, and blank
    // rows follow the last marked one, AssistantRows + 1 of them at least,
    // in a grid of no fewer than the fixed rows + KeepDataRows +
    // AssistantRows + 1 rows. Insert adds a row above the current one,
    // Delete and 删行 delete the current marked row (deleteRow) after asking
    // when the layout's DeleteRowAsk_Flag says so, a move onto a blank row
    // lands on the first blank row, and a last data row emptied of every
    // editable value leaves the grid (not the table) when it is left.
    bool editableRows = false;
    // The grid's last row holds the sums of the ColSum_Flag columns over the
    // rows above it (the department plan): it opens no editor, Enter does
    // not search from it, and every cell that passes its check brings the
    // sums up to date. The template appends it after the copy's rows.
    bool totalsRow = false;
    // A row the copy's writeRow refuses (RowWriteRefused: a duplicate key, a
    // text that is no number, a row deleted meanwhile) keeps the window open
    // on it when it closes, the change pending (the price list, the plan
    // editors). Otherwise closing goes on after any refused write.
    bool refusedRowKeepsOpen = false;
};

// Thrown by a copy's writeRow to refuse the write with its own message: the
// transaction rolls back, the message is shown and the change stays pending
// on its row. With a column, the refusal is that cell's (a row it keeps is
// gone): the cursor and its editor go back there, and leaving it checks it
// again.
struct RowWriteRefused {
    QString message;
    int col = -1;
};

// Thrown by a copy's deleteRow when the row's record was already gone: the
// transaction commits (nothing was written), the row leaves the grid and the
// message is shown.
struct RowAlreadyGone {
    QString message;
};

// A row rule of the copy that failed: its message and the cell it concerns.
struct RowRuleFailure {
    int col = -1;
    QString message{};
};

// The grid-edit settings window: the rows of an existing settings table, one
// grid row each, edited in place cell by cell through three floating editors
// (a text box, a drop-down list, a lookup button at the text box's right
// end). A row is written back, in one transaction, when an editor loses the
// focus, when the cursor leaves the row, and before printing, previewing and
// closing, and only when a cell of it changed since the last write. Rows are
// added and deleted only in a grid whose description says editableRows; a
// totalsRow grid keeps the sums of its columns in its last row.
//
// Which columns there are, which are editable, looked up, drop-down, filtered
// by data type, limited or required comes from the grid layout (Xt_Grid)
// under the description's grid code; copies address columns by their keys
// ("001", "002", ...) only.
//
// A copy is a subclass that passes its description and implements the hooks:
//
//   class Gy_CodeScheme : public GridEditWindow {
//   public:
//       Gy_CodeScheme() : GridEditWindow({"Gy_CodeScheme", "系统分级编码方案设置", "系统编码方案设置",
//                                         "Gy_CodeScheme", "Gy_CodeScheme"}) {}
//   protected:
//       void loadRows(Connection &c) override {            // one appendGridRow() per table row
//           RecordSet rs = c.query("SELECT ... ORDER BY ItemCode");
//           for (...) { const int r = appendGridRow(); setCell(r, u"001", rs.trimmed(u"ItemCode")); ... }
//       }
//       std::optional<QString> cellRule(int row, int col) override;  // the message of a failed rule
//       void writeRow(Connection &c, int row) override;              // inside the write's transaction
//   };
//
// The window loads when it is shown (again after every close), so one
// instance serves every opening; loadWindow() does it at once for callers that
// do not show it.
//
// Its parts, by file: GridEditWindow.cpp (building, actions, the window's own
// events), GridEditWindowLoading.cpp (loading, columns and rows),
// GridEditWindowEditors.cpp (the cell editors, checks and writes),
// GridEditWindowRows.cpp (rows that come and go, scrolling) and
// GridEditWindowEvents.cpp (the grid's and the editors' events).
class GridEditWindow : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit GridEditWindow(GridEditDescription description, QWidget *parent = nullptr);
    ~GridEditWindow() override;

    const GridEditDescription &description() const { return description_; }
    const GridLayout &gridLayout() const { return layout_; }
    DY_Dyymsz *pageSetup() const { return pageSetup_; }

    // --- controls (names as the design has them) ----------------------------
    QFrame *Pic_Title = nullptr;   // heading strip
    QLabel *tsLabel = nullptr;     // the caption inside it
    QToolBar *Tlb_Action = nullptr; // "ymsz" "dy" "yl" "bz" "fh" (each action's objectName is its key)
    QToolBar *GsToolbar = nullptr;  // "bcgs" "hfmrgs"
    Grid *WglrGrid = nullptr;
    QLineEdit *Ydtext = nullptr;
    QComboBox *YdCombo = nullptr;
    QToolButton *Ydcommand = nullptr;
    QLabel *Lab_OperStatus = nullptr; // "1" read-only (until loaded), else editable
    QAction *action(const QString &key) const; // a Tlb_Action button by key

    // --- the template's members ----------------------------------------------
    // Lays the grid out, fills it and makes it editable (the opening).
    // Database errors reach the caller.
    void loadWindow();
    // The opening as showing the window runs it: loadWindow under the
    // set-up's guard. When the layout or the rows could not be read the
    // operator is told (in the program's words, the detail to the log) and
    // the window is left with no row, nothing editable and every key but
    // 帮助 and 退出 off, until an opening reads them whole; false then.
    bool openWindow();
    // Whether the last opening (or loadWindow) read the layout and the rows
    // whole.
    bool setUpWhole() const override { return setUp_.whole(); }
    // An editable query list's query: writes a change still pending on its
    // row first (nothing is queried when that fails), then refills the grid.
    // Loads the window without showing it when it is not loaded yet; false,
    // and nothing queried, when its set-up could not be read whole.
    bool Sub_Query();
    // Shows the condition dialog modally (the 查询 button).
    void showQueryDialog();
    // Refills the grid from the table (the copy's loadRows, painting held off).
    void LoadRecords();
    void ShowCellEditor();
    void LoadCellEditor();
    void StoreCellEditor();
    void HideCellEditors();
    void PlaceCellEditors();
    bool CanEditGrid() const;
    // The copy's rules on a data cell; a failure shows its message, puts the
    // cursor back on the cell and reopens its editor with the rejected text.
    // A figure beyond what its column holds (figureBeyondColumn), typed,
    // pasted or written by the rule, is refused with "录入数据超出允许范围!"
    // (the row showing again what it showed, but for the cell as typed); so
    // is the save of a row that still holds one.
    bool CheckGridCell(int row, int col);
    void BlankZeroCell(int row, int col);
    // Required cells first, then the copy's write in one transaction; nothing
    // when no stored edit is waiting (RowSaved).
    bool SaveGridRow(int row);
    // Stores and checks an open edit and saves the current row; false stops
    // the print, preview or close that asked.
    bool FinishCellEdit();
    void LookupCell();
    void ScrollRowIntoView();
    void ScrollColIntoView();
    // --- rows of an editableRows grid ----------------------------------------
    // Whether column 0 of the row holds the mark "*".
    bool isMarkedRow(int row) const;
    // Marks the row as holding data; a mark on one of the last AssistantRows
    // + 1 rows appends a blank row, so that as many stay under the data.
    void MarkRowEdited(int row);
    // Keeps the blank rows at the end after a load.
    void PadGridRows();
    // Every editable column from BeginCol on is blank.
    bool IsRowEmpty(int row) const;
    // Insert: a blank row above the current one (marked between marked rows),
    // once the edit in progress is finished; not on the last grid row.
    void AddRow();
    // Delete / 删行: the current marked row, from the table (deleteRow) and
    // the grid, in one transaction, after the question when the layout asks.
    void DeleteRow();
    // On an unmarked row the cursor goes up to the first blank row.
    void SnapToFirstEmptyRow();
    // --- the totals row of a totalsRow grid ----------------------------------
    // The totals row's index; -1 when the grid has none.
    int totalsRowIndex() const;
    // Writes the sum of a ColSum_Flag column over the rows above into the
    // totals row.
    void UpdateColumnTotal(int col);
    // The totals after a change of `row` alone: its old figures out, its new
    // in. Counted again over every row when anything else changed since the
    // totals were last counted or moved (the grid tells).
    void UpdateRowTotals(int row);
    // Prints (through the print options dialog) or previews the grid.
    void PrintList(bool preview);
    // The actions of the toolbar keys (with the locks the buttons set).
    void runAction(const QString &key);

    // --- state, for copies and tests -----------------------------------------
    bool RowSaved() const { return rowSaved_; }
    int PendingRow() const { return rowSaved_ ? -1 : pendingRow_; }
    int EditorRow() const { return editorRow_; }
    int EditorCol() const { return editorCol_; }
    bool editorOpen() const; // the text editor or the drop-down is visible
    // The rows the row's cells keep, as their rules confirmed them since the
    // row was loaded or last written, for its write to confirm again inside
    // its transaction (confirmKeptRows): one column each, its cell as line 1.
    KeptRows keptRows(int row) const;

    // --- helpers for copies ------------------------------------------------
    // The grid column of a key (-1 when the layout has none).
    int colOf(QStringView key) const;
    QString cell(int row, QStringView key) const;
    void setCell(int row, QStringView key, const QString &text);
    // Appends an empty data row of the layout's data row height; returns it.
    int appendGridRow();
    // Removes a data row; a change pending on it goes with it, one pending
    // below it moves up with its row.
    void removeGridRow(int row);
    // The cells of the column `key` keep the row their rule confirmed: the
    // code the cell holds once the rule passed on what the operator entered
    // (a row loaded was confirmed by no rule and keeps nothing). Another
    // workstation may delete or stop that row before the write: keptRows
    // hands the write those cells with the column's `rule`. A committed write
    // and a reload forget them.
    void confirmKeptIn(const QString &key, std::function<KeptCellRule()> rule);
    // The refusal of a write that a kept row's confirmation refused, at its cell.
    RowWriteRefused keptRowRefusal(const BillOutcome &refused) const;

    // The message of a failed write.
    static QString saveFailedMessage();
    // The message of a failed delete of a row, and the question before it.
    static QString deleteFailedMessage();
    static QString deleteQuestion();

protected:
    // --- the copy's hooks ----------------------------------------------------
    // Appends one grid row per table row (appendGridRow, setCell).
    virtual void loadRows(Connection &conn) = 0;
    // The message of the first rule the cell breaks; nothing when it passes.
    virtual std::optional<QString> cellRule(int row, int col);
    // Writes the row's record; runs inside the write's transaction.
    virtual void writeRow(Connection &conn, int row) = 0;
    // The copy's rules on a whole row, after the required cells and before
    // the write: a failure shows its message, puts the cursor on its cell and
    // reopens the editor there.
    virtual std::optional<RowRuleFailure> rowRule(int row);
    // Whether the row holds anything to write (all by default): a row that
    // does not is not written, and its change stays pending.
    virtual bool rowHoldsData(int row) const;
    // The lines printed under the title (one blank line by default).
    virtual QVector<ReportLine> printHeading() const;
    // The one-use query of a column's lookup (none by default: the stored one).
    virtual StoredQuery lookupQuery(int col) const;
    // Whether the row's cells may be edited (all by default).
    virtual bool canEditRow(int row) const;
    // Whether the grid may be edited at all just now (CanEditGrid asks it
    // after the window's state): a copy shows other years read-only.
    virtual bool gridEditable() const { return true; }
    // An editableRows grid: deletes the row's record; runs inside the
    // delete's transaction (a row without a record writes nothing).
    virtual void deleteRow(Connection &conn, int row);
    // A totalsRow grid: the totals row has just been appended (its caption).
    virtual void totalsRowAdded(int row);
    // A stored edit changed the cell's text.
    virtual void cellChanged(int row, int col);
    // The row's write has been committed.
    virtual void rowWritten(int row);
    // The Delete key on the grid; true when the copy handled it.
    virtual bool deleteKey(int row);
    // The right mouse button on the grid (global position).
    virtual void gridMenu(const QPoint &globalPos);

    void showEvent(QShowEvent *event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void leaveWithoutSetUp();
    bool usableCol(int col) const;
    // Whether the text of cell (row, col) is a figure beyond its column
    // (`workedOut`: one the copy's rule wrote, judged as its column rounds
    // it); the first such column of the row (-1 for none), the cell last
    // edited judged as typed.
    bool figureBeyondColumn(int row, int col, bool workedOut = false) const;
    int figureBeyondColumnIn(int row) const;
    // The figure check, the copy's cellRule and the check of what it wrote.
    std::optional<QString> checkWithinRange(int row, int col);
    bool isDataRow(int row) const;
    bool isTotalsRow(int row) const;
    int minimumRows() const; // the fixed rows + KeepDataRows + AssistantRows + 1
    int appendBlankRow();
    // An emptied last data row leaves the grid; true when it went.
    bool removeEmptyLastRow(int row);
    // What a cell's passed rule confirmed (confirmKeptIn), and forgetting it.
    void keepConfirmed(int row, int col);
    void forgetConfirmed(int row);
    void afterMove(int newRow); // snapping and scrolling after the cursor moved
    void moveTo(int row, int col); // a move under EventLock
    void nextUsableCell();
    void leftwardMove();
    void gridKeyDown(int &key, Qt::KeyboardModifiers mods);
    bool pasteOnClosedCell();
    // The totals as last counted and the figures each row above the totals
    // row gave them.
    KeptGridTotals keptTotals_;
    // The summed columns over the rows above the totals row (none without
    // one).
    GridTotalsShape totalsShape();
    void showTotal(int col, const std::optional<Decimal> &sum);
    void gridKeyPress(KeyCode &key);
    void gridBeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel);
    void gridAfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void gridGotFocus();
    void gridLostFocus(Qt::FocusReason reason);
    void gridScrolled();
    void editorLostFocus(bool combo, Qt::FocusReason reason);
    bool textEditorKey(QKeyEvent *event);
    bool comboEditorKey(QKeyEvent *event);
    void editorTextChanged();
    bool windowKey(QObject *watched, QEvent *event);
    QRect cellRectInWindow() const;

    GridEditDescription description_;
    GridLayout layout_;
    QPointer<DY_Dyymsz> pageSetup_;
    TypedFieldFilter *textFilter_ = nullptr;
    bool loaded_ = false;
    WindowSetUp setUp_{this};

    int editorRow_ = 0;
    int editorCol_ = 0;
    int savedTopRow_ = 0;
    int savedLeftCol_ = 0;
    QString oldCellText_;
    bool rowSaved_ = true;
    bool cellChecked_ = true; // the cell last edited passed its rules since its last change
    int pendingRow_ = -1; // the row the pending change belongs to
    bool eventLock_ = false;
    bool editorLock_ = false;
    bool changeLock_ = false;
    bool scrollGuard_ = false;
    bool writeFailed_ = false; // the last write was refused by the database
    int removedRow_ = -1;      // the emptied row the last row save took out of the grid
    QVector<std::pair<QString, std::function<KeptCellRule()>>> confirmedIn_;
    Qt::KeyboardModifiers lastGridMods_;
};

} // namespace ly
