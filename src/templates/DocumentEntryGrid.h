#pragma once
#include "core/InputFilters.h"
#include "core/KeptRows.h"
#include "widgets/GridLayout.h"
#include "db/Decimal.h"
#include "db/StoredQuery.h"
#include "templates/GridTotals.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace ly {

// What a document's own rule says of a grid cell it has just checked.
struct CellCheck {
    bool ok = true;
    QString message; // shown with the OK button and the stop icon when refused
    // A refusal that belongs to another cell of the row (an expiry date typed
    // before its batch): the grid column the cursor goes to; -1 the checked one.
    int col = -1;
    static CellCheck passed() { return {}; }
    static CellCheck refused(const QString &message, int col = -1) { return {false, message, col}; }
};

// The entry grid of a document: a grid laid out from Xt_Grid whose cells are
// never edited in place. A floating editor is laid over the current cell
// instead: the text box Ydtext (with the lookup button Ydcommand in the cell's
// lower right corner for a column with a lookup) or the drop-down list
// YdCombo. Column 0 of a data row holds the row mark "*" when the row holds a
// line; marked rows are contiguous from the first data row down, and at least
// AssistantRows + 1 unmarked rows stay below the last one, the bottom ones
// under the totals strip HjGrid ("合  计"), which sums the columns whose
// layout row sets ColSum_Flag.
//
// The document window owns one and forwards its members; other windows that
// edit a grid the same way (the sales platform's lists) use it on their own.
// What a cell means is the document's: checkCell is called for a cell the
// operator has changed, before the cursor leaves it, before a row is added
// and before the toolbar's print and save.
//
// Every move of the cursor raises the grid's cell-change events, the
// program's own moves included; while Bl_GridGuard is set the handlers let a
// move pass untouched (moves by the program), and while Bl_EditorGuard is set
// an editor losing the focus stores and checks nothing (editors closed or
// replaced by the program, the toolbar's actions, a lookup window).
class EntryGrid : public QObject {
    Q_OBJECT
public:
    // The editors are made as children of the grid's parent, over its cells;
    // the totals strip as a child of the grid.
    explicit EntryGrid(Grid *grid, QObject *parent = nullptr);
    ~EntryGrid() override;

    Grid *WglrGrid;
    Grid *HjGrid;
    QLineEdit *Ydtext;
    QComboBox *YdCombo;
    QToolButton *Ydcommand;

    // The grid's layout (window-level settings and the per-column records,
    // indexed by grid column); a window may clear a column's Edit_Flag or hide
    // a column after loading.
    GridLayout layout;
    // Data rows that fit the grid's height less AssistantRows and one.
    int Int_VisibleRows = 0;

    // Editor state.
    int Lng_EditRow = 0, Lng_EditCol = 0;        // the cell an editor was last opened on
    int Lng_PrevRow = 0, Lng_PrevCol = 0;        // the cell before the last user move
    int Lng_EditTopRow = 0, Lng_EditLeftCol = 0; // TopRow and LeftCol when it was opened
    QString Str_CellOldText;                     // the trimmed text loaded into it
    bool Bl_EditorLoading = false;
    bool Bl_GridGuard = false;
    bool Bl_ScrollGuard = false;
    bool Bl_CellChecked = true;
    bool Bl_RowChecked = true;
    bool Bl_EditorGuard = false;

    // CanEditGrid: editors open only while it says so (default: always).
    std::function<bool()> canEdit;
    // F2, Insert and Delete on the grid work only while it says so (default: canEdit).
    std::function<bool()> gridKeysEnabled;
    // The document's rule for a changed cell (CheckGridCell's own part): it may
    // fill other cells of the row; a refusal keeps the cell as typed.
    std::function<CellCheck(int row, int col)> checkCell;
    // A copy's own rules of a whole line as the cursor leaves it, checked
    // right after the first data column's required rule (empty: none).
    std::function<CellCheck(int row)> checkLine;
    // Recomputes a row after its cell passed the check (RecalcRow).
    std::function<void(int row, int col)> recalcRow;
    // After a line was removed (by 删行 or the Delete key), its totals updated.
    std::function<void()> lineRemoved;
    // The query a column's lookup opens with this once (empty: its stored one).
    std::function<StoredQuery(int col)> lookupQuery;
    // The text a cell's lookup opens with (empty: the editor's text); a cell
    // that still shows the row it keeps opens on that row's code instead
    // (lookupStartText).
    std::function<QString(int row, int col)> lookupText;
    // Whether a double-click on a cell of `row` opens its editor (default: always).
    std::function<bool(int row)> doubleClickOpens;
    // A required column is refused in its layout's own words (EmptyMessage)
    // where the layout has them (default: its title and "不能为空!" or
    // "不能为零!").
    bool layoutEmptyMessages = false;
    // The lines are the window's, loaded once: the operator neither adds nor
    // removes a row (Insert, Delete, an emptied last line, spare rows below).
    bool fixedRows = false;

    // --- layout ------------------------------------------------------------
    // LoadGridFormat for the code, then Int_VisibleRows and the data row
    // height. False when the code has no layout rows.
    bool load(const QString &gridCode);
    // Sets the totals strip up and places it over the grid's bottom band
    // (again after columns were hidden).
    void LayoutTotalsGrid();

    // --- shape -------------------------------------------------------------
    int beginCol() const { return layout.Settings.BeginCol; }
    int lastCol() const;
    int minimumRows() const; // FixedRows + Int_VisibleRows + AssistantRows + 1
    bool isMarked(int row) const;
    bool isDataRow(int row) const;
    bool editableShown(int col) const;
    QString columnTitle(int col) const; // the text in header row 0
    int colOf(QStringView code) const { return layout.ColOf(code); }
    // The lines: the marked rows from the first data row down to the first
    // unmarked one; line n (from 1) stands in row FixedRows + n - 1.
    int lineCount() const;
    int rowOfLine(int line) const;
    QString cell(int row, QStringView code) const;
    void setCell(int row, QStringView code, const QString &text); // nothing for a code the layout lacks

    // Removes every data row (loading a document).
    void clearRows();
    // Appends a marked row of the data row height; returns it.
    int appendLine();
    // Blank lines: exactly the rows that fit, every data cell empty, the
    // cursor on the first data row in BeginCol, every total recomputed,
    // nothing left to check.
    void BlankGrid();
    // The rows a loaded document keeps: at least the minimum count, and spare
    // rows below the last marked one.
    void PadGridRows();

    // --- editors -----------------------------------------------------------
    bool editorVisible() const;
    void ShowCellEditor();
    void LoadCellEditor();
    void PlaceCellEditors();
    void StoreCellEditor();
    void HideCellEditors();
    void LookupCell();
    // What each cell that shows a row keeps: the row's code, with the text
    // it showed it by. A lookup's pick is kept once its editor is stored; a
    // check that passes on a kept cell keeps its code with the text it left
    // (a code picked, shown by its name); the program tells the rest
    // (keepCode). A cell keeps its row while it shows that text, whoever
    // wrote it (an edit taken back included), and moves with its row; a text
    // the program writes over it lets it go.
    //
    // The code of the row cell (row, col) keeps, while it shows the text it
    // was kept with; nothing for a cell typed by hand and not yet checked.
    // A cell that shows a name is checked by it, so that another row of that
    // name, or one whose code is that name, never takes the place of the row
    // kept.
    std::optional<QString> keptCode(int row, int col) const;
    // The cells of a row as its rule reads them (key to text): the checked
    // cell (row, col) holds the code of the row it keeps in place of what it
    // shows (keptCode).
    void takeKeptCode(QMap<QString, QString> &cells, int row, int col) const;
    // The row of code `code` is what cell (row, col) shows now (a document
    // loaded, a check that wrote a row's name). Called by a cell's check, the
    // row is one its check confirmed, which the save confirms again.
    void keepCode(int row, int col, const QString &code);
    // What the cells of column `key` take, for the save to confirm the rows
    // they keep (keptRows); asked when the save reads the window, so that
    // it may name what the document holds then (its warehouse). A column
    // with no code kept beside it (keepCodeIn) shows what its rule reads (a
    // material's code, a supplier's name): a check that passes there keeps
    // the text it leaves, unless it kept a row itself (keepCode).
    void confirmKeptIn(const QString &key, std::function<KeptCellRule()> rule);
    // The rows the lines' cells keep that a check of this entry confirmed,
    // in the columns confirmKeptIn names: line by line, while each cell
    // still shows the text its check left.
    QVector<KeptColumnRows> keptRows() const;
    // What the checks of this entry confirmed is the save's no more (a save
    // went through, or the document was read again): every cell keeps the
    // row it shows, and only the operator's next pick or edit of a cell
    // makes its row the next save's to confirm again.
    void clearConfirmed();
    // A column that shows a row's name (HelpReturnValue) whose code the
    // window keeps in the row's column `codeKey` (a storage area and its code).
    void keepCodeIn(const QString &shownKey, const QString &codeKey);
    // The same where the code stands in grid column `codeColumn`, one of the
    // window's own before the layout's columns.
    void keepCodeIn(const QString &shownKey, int codeColumn);
    // The text the lookup of cell (row, col) starts from, its editor open on
    // it: the code of the row the cell shows by name while it shows it
    // unchanged (a row its lookup just handed the editor, the row the cell
    // keeps, or one a check or the loading wrote with its code into the
    // keepCodeIn column); otherwise lookupText, or the editor's trimmed text.
    QString lookupStartText(int row, int col) const;
    // The cell check of (row, col): passes at once while Bl_CellChecked is
    // set; otherwise runs checkCell. A figure beyond what its column holds
    // (figureBeyondColumn) is refused with "录入数据超出允许范围!" before
    // checkCell runs, and so is one the rule and recalcRow leave in the row
    // (a quantity times a price), the row then showing again what it showed
    // before the check, but for the cell as typed. A pass blanks a zero of a
    // blank-when-zero column and recomputes the totals; a refusal shows the
    // message, puts the cursor on the cell and opens its editor again.
    bool CheckGridCell(int row, int col);
    // Removes an emptied last line (the totals counted again and
    // lineRemoved told, as for a line deleted), or checks the row's
    // required columns.
    bool CheckCellRequired(int row);
    // Stores an open editor and checks its cell and the current row; false
    // stops the caller (print, save, AddRow). A cell left holding what its
    // check refused (a code, a date, a figure; Esc keeps the text) is
    // checked again, and refused again in its own words.
    bool FinishCellEdit();
    void MarkRowEdited(int row);
    bool IsRowEmpty(int row) const;
    void SnapToFirstEmptyRow();
    void ScrollRowIntoView();
    void ScrollColIntoView();
    // Moves the cursor to the next editable column, wrapping to the next row.
    void MoveForward();

    // --- rows and totals ---------------------------------------------------
    void AddRow();
    void DeleteRow();
    void UpdateColumnTotal(int col);
    void UpdateAllTotals(); // every column from BeginCol to the last
    // The totals after a change of `row` alone: its old figures out, its new
    // in. Counted again over every line when anything else changed since the
    // totals were last counted or moved (the grid tells).
    void UpdateRowTotals(int row);
    void BlankZeroCell(int row, int col);

    // Moves the cursor with the cell-change handling held off.
    void selectQuietly(int row, int col);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onBeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool &cancel);
    void onAfterRowColChange();
    void onAfterScroll();
    void onAfterUserResize(int row, int col);
    void onGridKeyDown(int &key, Qt::KeyboardModifiers mods);
    bool pasteOnClosedCell();
    void onGridKeyPress(char32_t &key);
    void onGridFocusIn();
    void onGridFocusOut();
    bool onTextKey(QKeyEvent *event);
    bool onComboKey(QKeyEvent *event);
    void dropEditor();
    void storeAndMoveForward();
    void onTextChanged();
    // The number limit of the edited column (figureLimit: the one its
    // store judges the figure by).
    std::optional<NumberLimit> editorLimit() const;
    // The most characters the edited column's cell takes.
    int editorMaxLength() const;
    // Whether a key typed into the editor leaves a text that stands (its
    // length and digits); one that would not does not go in.
    bool editorTakesKey(KeyCode key) const;
    // `byClick`: the focus went to the grid under a mouse press, whose own
    // move of the cursor follows.
    void onEditorFocusOut(bool combo, bool byClick);
    // A cell refused as a click on the grid left its editor: the move that
    // click makes next is no second leave of the cell, and does not happen.
    bool refusedByClick_ = false;
    bool refusedNoNumber(int row, int col) const;
    // Left in an editor: false leaves the key to the editor.
    bool moveLeft();
    // Rows of the data row height: one, every data row, one added at the end
    // (or before `before`, returning its number), as many as the minimum.
    void sizeRow(int row);
    void sizeDataRows();
    int addRow(int before = -1);
    void fillToMinimumRows();
    void placeTotals();
    void focusGridQuietly();

    // The totals as last counted and the figures each line gave them.
    KeptGridTotals keptTotals_;
    // The summed columns over the data rows, a row not marked giving 0.
    GridTotalsShape totalsShape();
    void showTotal(int col, const std::optional<Decimal> &sum);
    bool canEditNow() const;
    bool keysNow() const;

    // The editor's text after its last change, and whether the change under
    // way is the operator's (typed, pasted, dropped) rather than the program's.
    QString editorText_;
    bool editorEdited_ = false;
    // The row the lookup handed the open editor: its cell, its code and
    // what the editor shows of it. The cell keeps it when the editor is
    // stored showing that text; an editor dropped drops it.
    struct Picked {
        int row = -1, col = -1;
        QString code, text;
    };
    Picked picked_;
    void forgetPick() { picked_ = {}; }
    // What a cell keeps (Grid::CellData): the code, the text, and whether a
    // check of this entry confirmed it (not just loaded or picked).
    struct KeptCell {
        QString code, text;
        bool confirmed = false;
        bool operator==(const KeptCell &) const = default;
    };
    std::optional<KeptCell> keptCell(int row, int col) const;
    void setKeptCell(int row, int col, const std::optional<KeptCell> &kept);
    // The pick of the editor goes to its cell as the editor is stored; a
    // pick of another row than the cell keeps asks for the cell's check.
    void keepPick(int row, int col, const QString &stored);
    // Set while a cell's check runs: what it keeps is confirmed.
    bool checkingCell_ = false;
    // What a row shows: each cell's text and kept row, and the row's data.
    struct ShownRow {
        QStringList texts;
        QVector<std::optional<KeptCell>> kept;
        QVariant data;
    };
    ShownRow shownRow(int row) const;
    // Shows `shown` in the row again, but for the text of column `typed`.
    void showRowAgain(int row, const ShownRow &shown, int typed);
    // Whether the text of cell (row, col) is a figure its column does not
    // take: beyond its limit (typedFigureTaken) or, `workedOut` (one the
    // document's arithmetic wrote, judged as its column rounds it), beyond
    // what the database column holds.
    bool figureBeyondColumn(int row, int col, bool workedOut = false) const;
    // A text whose cell refused it, left there (Esc keeps the text): the
    // save checks it again as a move off the cell does.
    bool refusedCellLeft() const;
    // checkCell, the keeping of the checked row and recalcRow for a cell
    // whose figure its column holds; what they leave beyond the columns (the
    // checked cell, or one they wrote) and the decimal's own overflow are
    // refused as out of range, the row shown as it was.
    CellCheck checkWithinRange(int row, int col);
    // After a passed check that kept no row itself: the cell keeps the row
    // its check confirmed, the code the window keeps beside it
    // (keepCodeIn), else `code` (the row it kept when checked), else in a
    // column confirmed by what it shows that text, with the text the check
    // left.
    void keepChecked(int row, int col, QString code);
    // Whether column `col` is confirmed by the text it shows (confirmKeptIn
    // without keepCodeIn).
    bool confirmsShownText(int col) const;
    QVector<std::pair<QString, std::function<KeptCellRule()>>> confirmedIn_;
    QHash<QString, QString> codeKeptIn_; // keepCodeIn: shown column key to code column key
    QHash<QString, int> codeKeptAt_;     // keepCodeIn: shown column key to the code's grid column
    // The grid column keeping the code of what column `col` shows; -1: none.
    int keptCodeColumn(int col) const;
    // The columns whose code grid column `codeColumn` keeps (keepCodeIn).
    QVector<int> shownColumnsOfCode(int codeColumn) const;
};

// A number as a total shows it: plain digits, no grouping, at most 15
// significant digits, no trailing zeros.
QString plainNumberText(const Decimal &value);

} // namespace ly
