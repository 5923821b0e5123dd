#pragma once
#include "templates/CodeTableParts.h"
#include "templates/RecordPanelWindow.h"
#include "widgets/EntryField.h"
#include "widgets/GridLayout.h"
#include "core/TextInputLayout.h"
#include "db/RecordSet.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <stdexcept>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The code table window
// =====================
//
// A settings window that keeps one small table of codes and names: the list
// of all rows in a grid on the tab "列表视图", one row at a time in a panel of
// entry fields on the tab "单张视图", with the toolbar SzToolbar (设置 打印 预览
// 增加 修改 删除 刷新 帮助 退出, keys ymsz dy yl zj xg sc sx bz fh) and the grid
// format toolbar GsToolbar (bcgs hfmrgs szxsxm). Receive/issue categories,
// currencies, staff, the generic code list editor, warehouses, carriers and
// payment terms are copies of it; the code tree window adds a tree.
//
// A copy is a subclass that hands the constructor its description (table,
// view, columns, field group, grid code, report code, title, edit right,
// entity word and messages, Enter tab limit, panel fields, grid columns) and
// overrides only the hooks where it differs:
//
//     inline constexpr WindowKind<> Gy_InOutClassKind{"Gy_InOutClass"};
//
//     class Gy_InOutClass : public CodeTableWindow {
//     public:
//         Gy_InOutClass() : CodeTableWindow(description()) { /* own controls: addOwnRow */ }
//         static CodeTableDescription description()
//         {
//             CodeTableDescription d;
//             d.windowName = "Gy_InOutClass";   // report code, field group, grid code;
//             d.caption = "收发类别设置";        // edit right "Gy_InOutClass_Edit"
//             d.reportTitle = "收 发 类 别 设 置";
//             d.table = "Gy_InOutClass";
//             d.codeColumn = "InOutClassCode";
//             d.nameColumn = "InOutClassName";
//             d.entityWord = "收发类别";          // "收发类别编码重复!", "此收发类别已经被使用,不能删除!"
//             d.fields = {{0, "收发类别编码:", "InOutClassCode"}, {1, "收发类别名称:", "InOutClassName"}};
//             d.columns = {{"001", "InOutClassCode"}, {"002", "InOutClassName"}};
//             d.inUseTestOnShow = true;          // lock the flag of a category in use
//             return d;
//         }
//     protected:
//         void showOwnValues(const RecordSet &row) override;            // the flag options
//         void addOwnValues(QVariantMap &values, bool adding) override; // "inoutflag"
//         void applyInUseLocks() override;                              // options off, note shown
//         void releaseInUseLocks() override;
//     };
//
//     registry.registerKind(Gy_InOutClassKind, [] { return freshWindow<Gy_InOutClass>(); });
//
// What the template does (members keep the names every copy uses):
//  - opening (the first show): page settings of the report code, the field
//    layout (LoadTextInput + LayoutHeaderFields), the grid layout
//    (LoadGridFormat), LoadRecords, the list tab shown, the panel disabled,
//    browse state, the copy's initial values, the edit right;
//  - 增加 / Ctrl+A: the edit right (refusal shown), an empty panel, the code
//    field focused; 修改 / double-click (EditRecord): the edit right without a
//    message (refused: the row opens with 保存 disabled for the rest of the
//    window's life), the row read whole (row and in-use test) before the
//    edit state is entered and the row shown, the code locked, the name
//    focused; a read that fails leaves the window as it was, not editing;
//  - SaveRecord: required fields, then the field checks of the fields that
//    check on saving, the copy's own rules, then in one transaction (an edit
//    writes the row it read, by its key) the rows
//    the fields' checks confirmed (a row gone or no longer taken is refused
//    in its field's words, at the field), the duplicate tests (code on
//    adding, name always, the row's own name kept),
//    the write, and the copy's related rows. A unique index that refuses the
//    write (another workstation was quicker) gives the same duplicate message;
//    an edited row that another user deleted meanwhile gives
//    "该记录已经被其他人删除,请刷新当前数据!" and writes nothing;
//  - DeleteRecord: the edit right, a data row, "请确认是否删除当前记录?", the
//    delete in one transaction (the copy's guards inside it may refuse with
//    their own message); a row the database keeps because other rows refer
//    to it gives the copy's in-use message;
//  - a copy whose description asks for it tries the delete of the shown row
//    inside a savepoint that is always rolled back, and locks its fields
//    (applyInUseLocks) when the database refuses;
//  - every action runs under the action guard; Enter moves on like Tab below
//    the copy's tab limit, the apostrophe is dropped, Ctrl+P / Ctrl+A / Ctrl+D
//    (released, Ctrl alone) print, add and delete.
//
// The window reads the connection from the session at every action.

namespace ly {

class Connection;
class DbError;
class DY_Dyymsz;
class Grid;
class RecordSet;

// A copy's rule refused the write from inside the save's transaction (which
// rolls back as it unwinds): the window shows the message (OK, stop icon).
class RuleRefusal : public std::runtime_error {
public:
    explicit RuleRefusal(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// The copy's four messages that name its entity.
struct CodeTableMessages {
    QString duplicateCode; // "<entity>编码重复!"
    QString duplicateName; // "<entity>名称重复!"
    QString inUse;         // "此<entity>已经被使用,不能删除!"
    QString deleteFailed;  // "出现未知情况,此<entity>不能被删除!"

    // The pattern of every copy; `refer` begins the two delete messages ("此";
    // the generic code list editor says "该").
    static CodeTableMessages forEntity(const QString &entityWord, const QString &refer = QStringLiteral("此"));
    bool isEmpty() const { return duplicateCode.isEmpty() && duplicateName.isEmpty() && inUse.isEmpty() && deleteFailed.isEmpty(); }
};

// One entry field of the panel (LrText(index) with its caption TsLabel(index)).
struct CodeTableField {
    int index = 0;
    QString caption{};     // the caption beside the field, e.g. "收发类别编码:"
    QString column{};      // table column the save writes from the field; empty: the field is not written
    QString shownColumn{}; // column of the read row shown as the field's text; empty: `column`
    QString keptColumn{};  // column of the read row kept as the field's tag; when set, the save
                           // writes the tag (trimmed), not the text, into `column`
};

// One list column: the grid column whose key is `key` shows the trimmed
// value of `column` of the listed row (NULL: empty).
struct CodeTableColumn {
    QString key{};    // "001", "002", ...
    QString column{}; // field of the list query's rows
};

// What a copy is made of. Empty codes default to windowName (report code,
// field group, grid code) and windowName + "_Edit" (edit right).
struct CodeTableDescription {
    QString windowName;    // object name of the window; the window kind's name
    QString caption;       // window title; empty: the opener sets it
    QString reportTitle;   // ReportTitle: the printed title
    QString reportCode;    // page settings (xt_dybbcs)
    QString textGroupCode; // field group (Xt_text_input)
    QString gridCode;      // grid layout (Xt_Grid)
    QString rightEdit;     // Str_RightEdit: right code of adding, editing and deleting
    QString table;         // the table written and deleted from
    QString view;          // read for the list, the shown row and the saved row; empty: `table`
    QString codeColumn;    // the key; never changed once saved
    QString nameColumn;    // unique as well
    QString entityWord;    // "收发类别"
    CodeTableMessages messages; // empty: CodeTableMessages::forEntity(entityWord)
    int enterTabLimit = 10;     // Enter moves on like Tab below this tab position
    QVector<CodeTableField> fields;   // 0 the code, 1 the name, further ones per copy
    QVector<CodeTableColumn> columns; // "001" the code, "002" the name, further ones per copy
    // ShowRecord tries the delete of the shown row (rolled back) and calls
    // applyInUseLocks() when the database refuses it.
    bool inUseTestOnShow = false;
    // What a row in use keeps (what applyInUseLocks locks): these columns,
    // or with `inUseKeepsRow` every column the save writes. The save judges
    // it again inside its transaction, on the row locked: a change of it
    // while the row is in use is refused with `inUseNotice`, and the panel
    // locks as for a row in use.
    QStringList inUseKeeps;
    bool inUseKeepsRow = false;
    QString inUseNotice;
    // The copy's own controls (addOwnRow) take their tab places right after
    // this field; the fields after it follow them. -1: after the last field.
    int ownControlsAfterField = -1;
    // 修改 without the edit right still shows the row (saving stays locked);
    // true: the refusal is said first.
    bool editRefusalShown = false;
    // Every panel field refuses blanks and punctuation (FilterCodeKey) on top
    // of its data type, names included.
    bool codeKeyFilter = false;

    // A description of one table with fields 0 (entity + "编码:") and 1
    // (entity + "名称:") and list columns "001" code and "002" name; the rest
    // is the copy's own.
    static CodeTableDescription forCodeAndName(const QString &windowName, const QString &table,
                                               const QString &codeColumn, const QString &nameColumn,
                                               const QString &entityWord);
};

// The list, the panel, the toolbars and the editing states come from
// RecordPanelWindow.
class CodeTableWindow : public RecordPanelWindow {
    Q_OBJECT
public:
    enum ShowMode { ClearForNew = 1, ShowCurrent = 2 };

    explicit CodeTableWindow(CodeTableDescription description, QWidget *parent = nullptr);
    ~CodeTableWindow() override;

    // --- window variables (and those of RecordPanelWindow) ---------------------
    QString GridCode;
    QString TextGroupCode;

    // --- members every copy keeps (hooks) -------------------------------------
    // Fills the list from the list query, each row through FillGridRows.
    virtual void LoadRecords();
    // Writes one record into one grid row: the description's columns, trimmed.
    virtual void FillGridRows(const RecordSet &rec, int row);
    // Validates the panel and inserts or updates the row; true when written.
    virtual bool SaveRecord();
    // ClearForNew empties the panel; ShowCurrent shows the current grid row
    // (false, back to browsing, when it is gone or its in-use test failed).
    // ShowCurrent reads the row and its in-use test before it shows any of
    // them: a read that fails throws with the panel untouched.
    virtual bool ShowRecord(int mode);
    // Deletes the current row after the right check and the confirmation.
    virtual void DeleteRecord();
    // "增加" / Ctrl+A: the right check (refusal shown), then BeginNewRecord.
    virtual void AddRecord();
    // "修改" / double-click: openRowForEdit on the current row.
    virtual void EditRecord();
    // "取消(&C)" pressed (the mouse press, or a click from the keyboard).
    virtual void cancelPressed() { CancelEdit(); }
    virtual void PrintList(bool preview);
    // F2 or the lookup button of a field.
    virtual void LookupHeaderField(int index);
    // Gives every field its layout row: data type, lengths, lookup button; empties it.
    virtual void LayoutHeaderFields();
    // The content check of one field by its layout row (a passed field passes at once).
    virtual bool CheckHeaderField(int index);

    // --- what the window holds -----------------------------------------------
    const CodeTableDescription &description() const { return desc_; }
    const TextInputLayout &fieldLayout() const { return fieldLayout_; }
    const GridLayout &gridLayout() const { return gridLayout_; }
    int lastGridCol() const { return lastCol_; }
    DY_Dyymsz *pageSetup() const { return pageSetup_; }
    bool isLoaded() const { return loaded_; }
    // Whether the save button was locked by a refused edit right.
    bool saveLocked() const { return saveLocked_; }
    // The field of an index; nullptr when the copy has none.
    EntryField *field(int index) const;
    // The trimmed code of the current grid row; empty on a header row.
    QString currentCode() const;
    // The code of the row last read whole into the panel for editing; the
    // save of an edit writes that row. Empty once the panel is cleared.
    const QString &editedCode() const { return editedCode_; }
    bool isDataRow() const;
    // The grid row whose code cell equals `code` (exactly); -1 when none.
    int findCodeRow(const QString &code) const;

    // Opens the window as the dispatcher's first show does (done by the first
    // show when not called before). Database errors reach the caller.
    void FormLoad();
    // The next FormLoad (or show) reads layouts and list again.
    void reloadOnNextShow() { loaded_ = false; }
    // Reads layouts and list again at once, as the set-up step reads them
    // (an open window given other parameters): false, the window left
    // blank, when they could not be read whole.
    bool reloadSetUp();

protected:
    // --- opening and closing ---------------------------------------------------
    // The opening steps; a copy that overrides it calls the base.
    virtual void OnLoad();
    // What a set-up that could not be read whole leaves: no row listed, the
    // panel empty; a copy that shows more empties it too and calls the base.
    virtual void blankWindow();
    // Opening step 7: the initial values of the copy's own controls.
    virtual void setOwnInitialValues() {}
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- reading ----------------------------------------------------------------
    // The rows of the list: all rows of the view (or table) ordered by the code.
    virtual QString listQuery() const;
    // The row of the view (or table) with this code; no record when none.
    virtual RecordSet readRow(Connection &conn, const QString &code) const;

    // --- showing -------------------------------------------------------------
    virtual void releaseInUseLocks() {} // ShowRecord, before it clears the panel or shows a row read
    virtual void applyInUseLocks() {}   // the shown row is in use
    virtual void clearOwnControls() {}  // ShowRecord(ClearForNew); most copies keep their controls
    virtual void showOwnValues(const RecordSet &row) { Q_UNUSED(row); } // ShowRecord(ShowCurrent)
    // Writes a read row into the fields and the copy's own controls (what
    // ShowRecord(ShowCurrent) shows, without its in-use test).
    void showRow(const RecordSet &row);

    // --- saving ----------------------------------------------------------------
    // The copy's own rules after the field checks (a failure shows its message,
    // puts the focus and returns false).
    virtual bool checkOwnRules() { return true; }
    // The values written: the code (adding only), the name and every field
    // with a column; then addOwnValues.
    virtual QVariantMap valuesToWrite(bool adding);
    virtual void addOwnValues(QVariantMap &values, bool adding) { Q_UNUSED(values); Q_UNUSED(adding); }
    // The duplicate tests (inside the save's transaction): a row with this
    // code; a row with this name and another code (exceptCode empty: any).
    virtual bool codeExists(Connection &conn, const QString &code);
    virtual bool nameExists(Connection &conn, const QString &name, const QString &exceptCode);
    // The writes (inside the save's transaction; they and writeRelatedRows
    // may throw RuleRefusal). updateRecord returns false when no row has the
    // code (deleted by another user).
    virtual void insertRecord(Connection &conn, const QVariantMap &values);
    virtual bool updateRecord(Connection &conn, const QString &code, const QVariantMap &values);
    // Other rows the save writes in the same transaction (a parent's leaf flag).
    virtual void writeRelatedRows(Connection &conn, bool adding, const QString &code)
    {
        Q_UNUSED(conn); Q_UNUSED(adding); Q_UNUSED(code);
    }
    // After the commit, once the grid shows the saved row.
    virtual void rowSaved(bool adding, const QString &code) { Q_UNUSED(adding); Q_UNUSED(code); }

    // --- editing and deleting --------------------------------------------------
    // Before EditRecord's right check; false ends the edit (the copy told why).
    virtual bool mayEdit() { return true; }
    // After the delete's confirmation; false keeps the row (the copy told why).
    virtual bool mayDelete() { return true; }
    // Inside the delete's transaction, before the row goes: locks and the
    // guards that must see the rows as they are now (may throw RuleRefusal).
    virtual void beforeDeleteRow(Connection &conn, const QString &code) { Q_UNUSED(conn); Q_UNUSED(code); }
    // Other rows the delete writes in the same transaction.
    virtual void deleteRelatedRows(Connection &conn, const QString &code) { Q_UNUSED(conn); Q_UNUSED(code); }
    // After the commit: removes the grid row.
    virtual void rowDeleted(const QString &code);

    // --- helpers for copies ------------------------------------------------------
    // The steps of "增加" after its right check.
    void BeginNewRecord() override;
    // Opens the list's row `row` for editing (修改, a navigation button):
    // ShowRecord reads it whole and shows it, then the edit state, the name
    // focused, the code locked. A read that fails is told (ShowRecord tells
    // a row gone or a failed in-use test); either way the list stays on the
    // row the panel showed, the panel keeps what it held and is not edited
    // (a window that was editing goes back to its list). True when the row
    // is open for editing.
    bool openRowForEdit(int row);
    // The required fields, then the content checks of the fields that check
    // on saving; false at the first failure (the field said why).
    bool checkPanelFields();
    // The rows the panel's fields keep, as their checks confirmed them since
    // the record was shown, for the save to confirm again inside its
    // transaction (SaveRecord does, first): a field the operator left alone
    // keeps nothing to confirm.
    KeptRows panelKeptRows() const;
    // The list filled from a query, each row through FillGridRows.
    void fillList(const QString &sql, const QVariantList &args = {});
    // The list filled from rows read already (from the first).
    void fillListFrom(RecordSet rows);
    // A save the database refused: a lost or busy connection says so, any
    // other failure "存盘过程中出现错误,程序自动恢复保存前状态!".
    void showSaveFailure(const DbError &e);
    // The saved row of this code read back (readRow) into a new row at the
    // end of the list, selected when asked; false when it cannot be read.
    bool addSavedRow(const QString &code, bool select);
    // The saved row of this code read back into its row of the list; false
    // when either is missing.
    bool refreshSavedRow(const QString &code);
    // The trimmed text and tag of a field; empty when the copy has none.
    QString fieldText(int index) const;
    QString fieldTag(int index) const;
    // CheckRight on the edit right, mode 1 with the usage-log row.
    bool checkEditRight(bool showRefusal);
    enum class InUse { No, Yes, Failed };
    // Deletes the row of this code inside a savepoint and always rolls back:
    // Yes when the database refuses because other rows refer to it.
    InUse trialDelete(const QString &code);
    // Whether `values` change what a row in use keeps from the row of this
    // code as stored, read locked for update (inUseKeeps).
    bool inUseKeepsChanged(Connection &conn, const QString &code, const QVariantMap &values) const;
    // Writes a cell of the row in the column of this key (no column: nothing).
    void setCell(int row, const QString &key, const QString &text);
    // Writes a field as the window does: no change handling, counts as checked.
    void setFieldValue(int index, const QString &text, const QString &tag = QString());
    void focusField(int index);
    // A row of the panel under the fields, above the buttons: a caption and a
    // control (either may be nullptr). The tab order runs through the fields,
    // then `tabStops` of each own row (default: the control itself), then
    // 保存 and 取消.
    void addOwnRow(QWidget *caption, QWidget *control, const QVector<QWidget *> &tabStops = {});
    // A widget under the buttons (a note).
    void addOwnNote(QWidget *note);
    // A toolbar button of the copy's own, before the button `beforeKey`
    // (empty: at the end); `browseOnly` ones are disabled while editing.
    QAction *addToolButton(const QString &key, const QString &caption, const QString &beforeKey = {},
                           bool browseOnly = true);
    // The row of the window under the toolbars that holds StTab; the code
    // tree window puts its tree and splitter in front of it.
    QHBoxLayout *bodyLayout() const { return body_; }
    CodeTableDescription desc_;
    TextInputLayout fieldLayout_;
    GridLayout gridLayout_;
    int lastCol_ = -1;
    // See editedCode(); a copy with a ShowRecord of its own sets it once its
    // row is read.
    QString editedCode_;

private:
    void buildWindow();
    void buildPanelFields();
    void buildPanelButtons(QVBoxLayout *panelOuter);
    void buildToolbars();
    void buildBody();
    void fixPanelTabOrder();
    bool saveGuarded();
    void afterAddSaved(const QString &code);
    void afterEditSaved(const QString &code);

    QVBoxLayout *outer_ = nullptr;
    QHBoxLayout *body_ = nullptr;
    QGridLayout *panel_ = nullptr;
    QVBoxLayout *panelOuter_ = nullptr;
    QWidget *buttonsRow_ = nullptr;
    QVector<QWidget *> ownControls_;
    int ownRow_ = 0;
    // The rows being listed by fillListFrom, with their field and grid column per listed column.
    const RecordSet *listing_ = nullptr;
    QVector<QPair<int, int>> listingCells_;
    bool loaded_ = false;
    bool saveLocked_ = false;
};

} // namespace ly
