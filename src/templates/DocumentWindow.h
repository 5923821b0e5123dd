#pragma once
#include "core/BillOutcome.h"
#include "core/ReadRange.h"
#include "widgets/BillDesign.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/WindowSetUp.h"
#include "core/DocumentOpen.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QToolBar;
class QToolButton;

namespace ly {

// When a toolbar button is enabled: by the frame's operating states, or by
// the copy itself.
enum class ButtonRule {
    Browse,  // on while browsing ("10"), off while entering or editing
    Editing, // on while entering or editing ("20", "30"), off while browsing
    Always,  // never switched off by a state
    Own,     // the copy switches it (after SetToolbarState, in its hooks)
};

// One entry of a document window's toolbar Tlb_Action, left to right. The key
// is the action's objectName; an entry without caption is a separator. The
// frame's own keys (see standardDocumentToolbar) keep their rules whatever
// `rule` says; a copy's extra keys follow `rule` and run
// DocumentWindow::extraToolbarAction.
struct DocumentButton {
    QString key;
    QString caption{};
    QString tooltip{};
    ButtonRule rule = ButtonRule::Browse;
    // Set: a two-state button that shows `caption` released and this caption
    // pressed. A click toggles it before extraToolbarAction runs, which reads
    // the new state (buttonPressed) and may set it back (setButtonPressed).
    QString pressedCaption{};
};

// The toolbar of the sales order, which most documents share: 打印 "dy",
// 预览 "yl", 新增 "xz", 修改 "xg", 删除 "sc", 增行 "zh", 删行 "sh", 保存 "bc",
// 放弃 "fq", 审核 "shsh", 弃审 "shqs", 打开 "dk", 关闭 "gb", 首张 "first",
// 上张 "prev", 下张 "next", 末张 "last", 帮助 "bz", 退出 "fh", with the
// separators "fgh0" to "fgh5" (and one without key before 首张).
QVector<DocumentButton> standardDocumentToolbar();
// The editing keys every document shares (打印 to 放弃, through "fgh3"), then
// `own`, then "fgh5", 帮助 and 退出; `afterLines` stand between 删行 and
// "fgh2" (the invoice's 货单).
QVector<DocumentButton> documentToolbarWithOwn(const QVector<DocumentButton> &own,
                                               const QVector<DocumentButton> &afterLines = {});
// The toolbar without the given keys (a document that is never closed, say).
QVector<DocumentButton> documentToolbarWithout(const QStringList &keys);
// The simple document's toolbar: the standard one without 打开 and 关闭 (and
// the separator that went with them), less `hidden` (the keys of actions a
// copy does not offer at all; their keys then start nothing either).
QVector<DocumentButton> simpleDocumentToolbar(const QStringList &hidden = {});

// What a document window is: the codes and tables that make one copy of the
// template differ from another. Table and column names are fixed texts of the
// copy's code, never data.
struct DocumentDescription {
    QString windowName;  // the window's name, e.g. "Xs_O_OrderBill"
    QString billCode;    // Str_BillCode: design (xt_BillDesign) and numbering
    QString numberingCode{}; // numbering of new documents when it differs from billCode
    QString rightEdit;   // Str_RightEdit: new entry, edit, delete
    QString rightCheck;  // Str_RightCheck: audit, unaudit
    QString rightClose;  // Str_RightClose: close, reopen
    QString headerTable; // one row per document (the audit state, the documents of a date)
    QString lineTable;   // its lines (removed before the header by the default delete); empty: none
    QString idColumn;    // record id of headerTable, lineTable and the view
    QString dateColumn;  // document date of headerTable: open mode "1" goes through the business date's documents
    QString view;        // one row per line: open mode "2" goes through a list's condition against it (alias a)
    QString checkerColumn = QStringLiteral("Checker");
    QString closerColumn = QStringLiteral("Closer"); // empty: the document is never closed
    QString closeDateColumn{};                        // written by the default close when set
    // Header fields the frame itself addresses; -1 for a document without one.
    int numberField = 0;
    int dateField = 1;
    int makerField = 18;
    int checkerField = 19;
    int closerField = 20;
    int postedField = -1;           // posted by (costing): when filled neither 审核 nor 弃审; -1 none
    bool editorBecomesMaker = false; // 修改 writes the operator into the maker field
    bool viewNeverAudits = false;    // the read-only view (open mode "3") keeps 审核 and 弃审 off
    bool hasLines = true; // false: a single-record document without entry grid
    // True: a window that is nothing but its entry grid (no header fields,
    // number, title or navigation); the grid fills the window under the toolbar.
    bool gridOnly = false;
    QVector<DocumentButton> toolbar = standardDocumentToolbar();
    QVector<OpenMode> extraOpenModes{}; // modes beyond 1 to 3 that applyExtraOpenMode handles
    int enterTabLimit = 20;             // Enter moves on from header fields whose TabIndex is below it
    int newEntryFocusField = -1;        // the field a new document starts in when it can take the focus; -1 the date field
    // A new document shows the number its series would give next; false:
    // the number field stays empty at 新增 (a copy whose series follows a
    // header field previews it once that field is accepted).
    bool previewNumberAtNew = true;
    // Asked (OK/Cancel) before 打印 prints; Cancel prints nothing. Empty: a
    // document whose print asks its own questions.
    QString printQuestion = QStringLiteral("请确认是否打印当前单据?");
    // What loading a document another user removed tells (empty: the
    // frame's "该单据可能被其他用户删除!"), and whether its id then leaves the
    // navigation set, so that paging no longer stops on it.
    QString vanishedMessage{};
    bool dropVanishedFromNavigation = false;
    // Closing during new entry or an edit drops the input without asking
    // (the road lading); otherwise "单据尚未保存,是否退出?" is asked first.
    bool closeDropsUnsavedInput = false;
};

// The simple document: a header and a grid, never closed, with the simple
// toolbar; the copy fills in its codes, tables and field positions.
DocumentDescription simpleDocumentDescription();

// What names a simple document kept in a header and a line table of its own
// (see DocumentDescription), and where its header holds the fields the
// frame addresses.
struct DocumentTables {
    QString windowName;
    QString billCode;
    QString rightEdit;
    QString rightCheck{};
    QString headerTable;
    QString lineTable;
    QString idColumn;
    QString dateColumn{};
    QString view;
};
struct DocumentFieldPlaces {
    int number = 0;
    int date = 1;
    int maker = -1;
    int checker = -1;
    int posted = -1;
};
// The simple document with those tables and fields.
DocumentDescription simpleDocumentDescription(const DocumentTables &tables, const DocumentFieldPlaces &fields);

// The document window of sales and purchasing: a toolbar Tlb_Action, a
// centred title Lab_Title, header fields LrText laid out from the field group
// of the bill design, the entry grid WglrGrid with its totals strip, and the
// state labels Lab_BillId (record id shown, "0" or empty for none),
// Lab_Djclzt (open mode) and Lab_OperStatus ("1" browse, "2" new entry, "3"
// edit).
//
// A copy is a thin subclass: it gives its DocumentDescription to the
// constructor and overrides the hooks below; everything else (layout from the
// design, open modes, navigation, states and toolbar, keys F5/F3/F6, Enter and
// the apostrophe, grid editing, rows and totals, header lookups and checks,
// the close question and the result) is the frame's.
//
// The window loads when it is shown: every opening starts afresh from the
// parameters its opener gave (setWindowParams) and hands back whether it
// wrote the database (windowResult) when it closes. Its header fields are
// created from the field layout the first time it loads.
class DocumentWindow : public QDialog,
                       public ParameterizedWindow<DocumentOpen>,
                       public ResultWindow<DocumentResult>,
                       public SetUpWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(DocumentDescription description, QWidget *parent = nullptr);
    ~DocumentWindow() override;

    const DocumentDescription &description() const { return desc_; }

    void setWindowParams(const DocumentOpen &params) override;
    const DocumentOpen &windowParams() const { return params_; }
    DocumentResult windowResult() const override { return {Bl_BillChanged}; }

    // --- controls ---------------------------------------------------------
    QToolBar *Tlb_Action = nullptr;
    QLabel *Lab_Title = nullptr;
    QLabel *Lab_BillId = nullptr;
    QLabel *Lab_Djclzt = nullptr;
    QLabel *Lab_OperStatus = nullptr;
    QToolButton *Ydcommand1 = nullptr; // the header's one lookup button; its tag is the field it serves
    Grid *WglrGrid = nullptr;
    EntryGrid *entry = nullptr;         // the grid's editors, rows and totals (HjGrid, Ydtext, ...)

    QAction *button(const QString &key) const; // nullptr for a key the toolbar lacks
    // A two-state button's state, and its state set with the caption that goes with it.
    bool buttonPressed(const QString &key) const;
    void setButtonPressed(const QString &key, bool pressed);
    EntryField *LrText(int index) const;       // nullptr for an index without a field
    QLabel *TsLabel(int index) const;
    FieldGroup *headerFields() const { return header_; }
    QDialog *pageSetup() const { return pageSetup_; } // DY_Dyymsz of the print code, while open

    // --- window state -------------------------------------------------------
    BillDesignInfo design;               // the five design values
    int Int_OperatorDept = 0;            // the operator's department (readOperatorDept), read when the window loads
    bool Bl_BillChanged = false;         // this window wrote the database since it opened
    QueryCondition Str_QueryCondi{};     // the condition of the list that opened it (mode "2")

    QString operStatus() const;
    void setOperStatus(const QString &status);
    // The record id in Lab_BillId as a number (0 for none or for text that is no number).
    qint64 billId() const;
    void setBillId(qint64 id);
    void setBillIdText(const QString &text);
    // The navigation set: record ids in ascending order and the position
    // (-1 before the first, size() past the last).
    const QVector<qint64> &navigationSet() const { return nav_; }
    int navigationPosition() const { return navPos_; }
    // The header's row version (RowVer of a versioned header table, see
    // db/RowVersion.h) as the shown document was loaded; -1 for none (a new
    // or blank document). What readDocument hands back sets it from what its
    // store read; saveDocument hands it to the store's edit-save, which
    // refuses when another user saved the document since (and a stored
    // document without a version loaded always), and sets the version its
    // own save left. Showing another document or blanking the window resets it.
    long long loadedRowVersion() const { return loadedRowVersion_; }
    void setLoadedRowVersion(long long version) { loadedRowVersion_ = version; }

    // --- the frame ----------------------------------------------------------
    // The window's load: its set-up (design, page setup, header layout, grid
    // layout, the operator's department and rules), then the open mode. Runs
    // when the window is shown. The set-up is read whole before anything is
    // built from it; when any of it fails the operator is told (in the
    // program's words, the detail to the log) and the window is left blank,
    // browsing, with every key but 帮助 and 退出 off, until an opening reads
    // it whole.
    void loadWindow();
    // Whether this opening read the set-up whole.
    bool setUpWhole() const override { return setUp_.whole(); }
    void ApplyOpenMode(const QString &mode);
    void SetToolbarState(const QString &state);
    void SetHeaderEnabled(bool enabled);
    void SetAuditButtons();
    void SetOpenCloseButtons();
    void NewBill();
    void EditBill();
    void DeleteBill();
    void AbandonBill();
    void MoveFirstBill();
    void MovePrevBill();
    void MoveNextBill();
    void MoveLastBill();
    bool CheckBillEditable();
    // Shows the document `id`, read whole before any of it is shown: its
    // values, lines and version together, with what the checks confirmed
    // forgotten; Lab_BillId takes the id with them. One that is gone is told
    // ("该单据可能被其他用户删除!") and leaves a blank window with id 0. A read
    // that fails (thrown on to the caller) leaves the window as it was: the
    // document it showed, its id, lines, version and mode. Should showing
    // what was read fail, the window is left blank with id 0: never one
    // document's id over another's values, never an id without its version.
    void LoadBill(qint64 id);
    // The shown document read again, as LoadBill(billId()).
    void LoadBill() { LoadBill(billId()); }
    // What committed before a read that follows it; the read failing is
    // told in the words committedButUnread gives, never as the action failing.
    enum class Committed { Saved, SavedNotShown, Deleted, Audited, Unaudited, Closed, Reopened, Voided, Activated,
                           Posted, Undone, Issued, Recalled };
    static QString committedButUnread(Committed what);
    // After a state action of the window's own went through (an audit, an
    // unaudit, a close, a reopen, and a copy's own: a post, a void, an
    // activation; `what` names it): the document read again as it is on
    // file, its values, lines and version together, with what the checks
    // confirmed forgotten, in browse state at its place in the navigation
    // set, as opening it from its list shows it. Another user's save before
    // the action is shown then, never overwritten by a later save of what
    // this window showed before; and an action that moves the version itself
    // leaves the window holding the version it moved to. A read that fails
    // then is told on its own (committedButUnread) and leaves the window as
    // LoadBill leaves it.
    void showDocumentOnFile(Committed what);
    // After a state action the document's state refused (told why): the
    // document read again as above, so that the window shows what another
    // user's action left and its next action starts from there. A read that
    // fails then is told on its own (refusedButUnread), never as the action
    // failing, and leaves the window as LoadBill leaves it.
    void showDocumentAfterRefusal();
    static QString refusedButUnread();
    // The save of the toolbar and F6 (after FinishCellEdit): on success the
    // window browses the saved document and the navigation set is read again.
    bool SaveBill();
    void AuditBill();
    void UnauditBill();
    void CloseBill();
    void OpenClosedBill();
    // Empty header fields (text and hidden value), blank grid, the copy's own controls.
    void BlankWindow();
    // Reads the navigation set again and finds Lab_BillId in it.
    void requeryNavigation();
    // What a toolbar click runs (with the grid's guards set around it).
    void runToolbarAction(const QString &key);

    // --- header fields ------------------------------------------------------
    void LayoutHeaderFields();
    void PlaceHeaderLookupButton(int index);
    void LookupHeaderField(int index);
    // The field's check (on leaving, and by the save): true when it may be left.
    bool CheckHeaderField(int index);
    // The save's pass: every field that checks on saving, in index order;
    // false at the first failure (the lookup button placed at it).
    bool CheckHeaderFieldsForSave();
    // The save's required fields ("不能为空!", "不能为零!") and then that pass.
    bool CheckHeaderForSave();
    // The rows the header fields and the lines' cells keep that their
    // checks confirmed in this entry, for the store to confirm again in the
    // save's transaction (each copy's draft carries them).
    KeptRows keptRows() const;
    // A save that went through, a state action, or the document read again:
    // what the checks confirmed is no longer the next save's to confirm,
    // which confirms only what the operator enters after it (the fields
    // and cells keep their rows).
    void clearConfirmed();
    // The layout's Enabled flag as the window keeps it (the buyer rules clear
    // some); SetHeaderEnabled(true) applies it.
    void setFieldEnabledFlag(int index, bool enabled);
    bool fieldEnabledFlag(int index) const;
    int fieldCount() const; // the highest field index + 1 (0 before the layout)
    QString headerText(int index) const;
    QString headerTag(int index) const;
    // Written as the program writes: the field counts as checked.
    void setHeaderValue(int index, const QString &text, const QString &tag = QString());
    void setHeaderText(int index, const QString &text); // text only, hidden value kept
    // Fields a fill wrote with what no key of its source holds (a column of
    // the source without a foreign key, a row found by name): checked again
    // when left or saved, in their own words, as the operator's entries are.
    void askHeaderFieldsAgain(const QVector<int> &indexes);
    // Puts the focus where a refused save points: a header field, or a line's cell
    // (line from 1; an empty column code: the first data column).
    void focusHeaderField(int index);
    void focusLineCell(int line, const QString &columnCode = QString());
    // Shows a store's outcome: its message (if any) with its icon, then the
    // focus on the header field, line cell or grid it concerns.
    void showOutcome(const BillOutcome &outcome);
    // A store's refusal shown (showOutcome) and false; on success the
    // document's record id and row version taken, and true. The caller then
    // shows what the save wrote and tells the operator (tellSaved).
    bool takeSaveOutcome(const BillOutcome &outcome, qint64 id, long long rowVersion);
    void tellSaved(const BillOutcome &outcome);
    // The save's pass over the header field checks, for a store to call
    // between its own checks: the checks may fill the document, so the draft
    // it saves is read from the window again once they pass.
    template <class Draft, class Window>
    static std::function<bool(Draft &)> fieldChecksRedrafting(Window *window)
    {
        return [window](Draft &current) {
            if (!window->CheckHeaderFieldsForSave())
                return false;
            current = window->draft();
            return true;
        };
    }

    // --- the document as shown, for a copy's draft ------------------------
    // Every header field, shown text and hidden value, into `header` (setField).
    template <class Header>
    void readHeaderFields(Header &header, int fieldCount) const
    {
        for (int i = 0; i < fieldCount; ++i)
            header.setField(i, headerText(i), headerTag(i));
    }
    // The cells of grid row `row` by the line's column codes, and back.
    template <class Line>
    void readLineCells(int row, Line &line, const QStringList &codes) const
    {
        for (const QString &code : codes)
            line.setCell(code, entry->cell(row, code));
    }
    template <class Line>
    void showLineCells(int row, const Line &line, const QStringList &codes)
    {
        for (const QString &code : codes)
            entry->setCell(row, code, line.cell(code));
    }
    // Every line shown, from line 1, each as `lineOfRow` reads its row.
    template <class Line, class LineOfRow>
    void readShownLines(QVector<Line> &lines, LineOfRow lineOfRow) const
    {
        const int count = entry->lineCount();
        lines.reserve(lines.size() + count);
        for (int n = 1; n <= count; ++n)
            lines.append(lineOfRow(entry->rowOfLine(n)));
    }

    // --- entry grid (forwarded to `entry`) -------------------------------
    bool CanEditGrid() const { return operStatus() != u"1"; }
    bool FinishCellEdit();
    void AddRow();
    void DeleteRow();
    void UpdateColumnTotal(int col);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    // --- hooks of a copy ----------------------------------------------------
    // What shows a document that readDocument read: it fills the header
    // (setHeaderValue), the grid (entry->appendLine and entry->setCell), the
    // copy's own controls and the loaded version from what was read, and
    // sends no statement. The grid holds no data row when it runs, and
    // Lab_BillId holds the document's id.
    using DocumentShowing = std::function<void()>;
    // Reads the document `id` whole, every row and setting its showing needs,
    // and changes nothing the window shows or keeps (a read that fails then
    // leaves the window as it was); hands back what shows it, or nothing
    // when the document does not exist (or was refused and told:
    // Bl_LoadRefusalTold).
    virtual DocumentShowing readDocument(qint64 id) = 0;
    // Whether a new document may be started, after the edit right was
    // granted; a refusal tells the operator why.
    virtual bool mayStartNew() { return true; }
    // The defaults of a new document after the header was emptied and the
    // maker set (number and date follow).
    virtual void newDocumentDefaults() {}
    // Checks and saves what the window shows; tells the operator the outcome
    // and, for a new document, sets Lab_BillId (setBillId). True when stored.
    virtual bool saveDocument() = 0;
    enum class DeleteResult {
        Deleted, // removed: the window moves on
        Gone,    // another user removed it meanwhile: told, the window moves on
        Refused, // told why; nothing changes
    };
    // Deletes the document in one transaction that re-checks it may be. The
    // default: refused while audited, lines (lineTable) before the header.
    virtual DeleteResult deleteDocument(qint64 id);
    // Whether the delete of `id` may go on to its confirmation question; a
    // refusal tells the operator why (a document nobody may delete by hand
    // is refused before it is asked about).
    virtual bool mayAskToDelete(qint64 id) { Q_UNUSED(id); return true; }
    // A store's delete outcome told: a refusal whose message is `vanished`
    // means another user removed the document meanwhile.
    DeleteResult deleteOutcome(const BillOutcome &outcome, const QString &vanished);
    // A store's outcome told when it has a message (a refusal, or a state
    // action's word); whether it went through.
    bool tellOutcome(const BillOutcome &outcome);
    // A copy's own state action (one of its own keys; `what` names it when it
    // goes through) answered as the frame answers 审核 and 关闭: the outcome
    // told, then the document shown as it is on file, whether it went
    // through (showDocumentOnFile) or its state refused it
    // (showDocumentAfterRefusal). Whether it went through; the changed flag
    // is the copy's to set.
    bool tellStateAction(const BillOutcome &outcome, Committed what);
    // The same for an outcome the copy has told in its own way.
    bool showStateActionOutcome(const BillOutcome &outcome, Committed what);
    // Whether the document may be changed or deleted; tells the operator when
    // not. The default reads checkerColumn afresh ("该单据已审核确认,不能修改或删除!").
    virtual bool documentEditable(qint64 id);
    // The ids of the navigation set of an open mode (New: the business date's
    // documents; FromList: Str_QueryCondi against the view).
    virtual QVector<qint64> navigationIds(OpenMode mode);
    // A new entry's navigation set: the ids of headerTable whose rows meet
    // `where` (the copy's own fixed terms, its values `args`), in id order,
    // read within the document's range (navigationRange): the range rides in
    // the same statement.
    QVector<qint64> newEntryNavigationIds(const QString &where, QVariantList args);
    // Whose customers the paging keeps to, as every action on the documents
    // takes them: the session's operator; a copy whose actions spare some
    // operators (none: no one's range) says so.
    virtual std::optional<QString> customerRangeOperator() const;
    // The range the paging reads within (core/OperatorReads.h): the session
    // operator's warehouses and customerRangeOperator's customers.
    ReadRange navigationRange() const;
    // navigationIds read within navigationRange: what the paging goes through.
    QVector<qint64> pagedIds(OpenMode mode);
    // The document's rule for a changed cell (CheckGridCell).
    virtual CellCheck checkGridCell(int row, int col);
    // Recomputes a line after one of its cells passed its check.
    virtual void recalcRow(int row, int col);
    // After the operator removed a line (删行 or the grid's Delete key; not
    // one he declined to remove): what follows the lines shown follows again.
    virtual void lineDeleted() {}
    // The window's own action of a field whose check kind is 3.
    virtual void headerFieldAction(int index);
    // After a field passed its check on a changed text (emptied included).
    virtual void headerFieldChecked(int index);
    // The text a field's lookup opens with (its trimmed text unless changed);
    // false refuses the lookup (after telling the operator).
    virtual bool headerLookupText(int index, QString &initialText);
    // The query a field's lookup opens with this once, in place of its
    // stored one (a lookup narrowed by the document's context); empty: the
    // stored one.
    virtual StoredQuery headerLookupQuery(int index);
    enum class StateAction { Audit, Unaudit, Close, Reopen };
    // Audit, unaudit, close, reopen: right, fresh state, guard and write in
    // one go, the outcome told (tellOutcome); true when done. The frame then
    // shows the document as it is on file (showDocumentOnFile), the auditor
    // or closer and the buttons with it, and sets the changed flag: a copy
    // neither shows what its action wrote nor takes a version of its own.
    // An outcome told as refused (tellOutcome with a message) has the frame
    // show the document as it is on file too (showDocumentAfterRefusal).
    // The default changes checkerColumn and closerColumn alone.
    virtual bool runStateAction(StateAction action);
    // The state action of a document's actions class (`closeArgs` go to its
    // close after the id). A class that only audits refuses close and reopen
    // silently: its toolbar has neither.
    template <class Actions, class... CloseArgs>
    static BillOutcome runActions(Actions &actions, StateAction action, qint64 id, const CloseArgs &...closeArgs)
    {
        constexpr bool closes = requires { actions.close(id, closeArgs...); actions.reopen(id); };
        switch (action) {
        case StateAction::Audit:
            return actions.audit(id);
        case StateAction::Unaudit:
            return actions.unaudit(id);
        case StateAction::Close:
            if constexpr (closes)
                return actions.close(id, closeArgs...);
            return BillOutcome::silent();
        case StateAction::Reopen:
            if constexpr (closes)
                return actions.reopen(id);
            return BillOutcome::silent();
        }
        return {};
    }
    // 打印 ("dy") and 预览 ("yl"), after FinishCellEdit: by default the
    // document printer of the design's print layouts.
    virtual void printDocument(const QString &key);
    // A click on one of the copy's own toolbar keys.
    virtual void extraToolbarAction(const QString &key);
    // The operator's rules after the layouts are loaded (fields' enabled
    // flags, grid columns' edit flags and visibility).
    virtual void applyOperatorRules() {}
    // After the open mode was applied while the window loads.
    virtual void afterOpenMode() {}
    virtual bool applyExtraOpenMode(OpenMode mode);
    // What open modes "1" and "2" do, for a copy's own modes that work the
    // same way (opening entry over the business date's documents, receipt
    // entry over a list's documents): navigationIds(New) and a new
    // document; the opener's document and navigationIds(FromList).
    void openForNewEntry();
    void openFromList();
    // Blanks the copy's own controls (check boxes) with the window.
    virtual void blankDocument() {}
    // The copy's own controls follow the operating state (SetToolbarState):
    // `editing` for new entry and edit, false while browsing.
    virtual void enableDocumentControls(bool editing) { Q_UNUSED(editing); }
    // A document posted or settled by a mark its header does not show: as a
    // filled postedField, neither 审核 nor 弃审.
    virtual bool heldByAnotherDocument() const { return false; }
    // After SetAuditButtons: a copy with state buttons of its own sets them.
    virtual void afterAuditButtons() {}

    // A document of several kinds (one window, one design per kind) switches
    // its own design, numbering and right codes: before it loads, for the
    // kind its opener asked for, and when it shows a document of another kind.
    void switchDocumentKind(const QString &billCode, const QString &numberingCode, const QString &rightEdit,
                            const QString &rightCheck);
    // Set by readDocument when it refused a document and told the operator
    // why: LoadBill then blanks the window without a word of its own.
    bool Bl_LoadRefusalTold = false;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    void done(int result) override;

private:
    void setUpWindow();
    void leaveWithoutSetUp();
    void buildToolbar();
    void placeGridOnly();
    void setButtonEnabled(const QString &key, bool on);
    bool buttonLive(const QString &key) const;
    bool handleWindowKey(QWidget *target, QKeyEvent *event);
    void wireField(EntryField *field);
    void orderTabStops();
    void findInNavigation();
    bool defaultStateAction(StateAction action);
    // A frame's state action: run, then the changed flag and the document
    // on file when it went through, or the document on file when its state
    // refused it.
    void runFrameStateAction(StateAction action);
    // The navigation set's document at `position` shown (LoadBill); a read
    // that fails leaves the position where it was.
    void showAtPosition(int position);
    bool confirmPrint() const;

    DocumentDescription desc_;
    DocumentOpen params_;
    FieldGroup *header_ = nullptr;
    QVector<bool> fieldEnabled_;
    QPointer<QDialog> pageSetup_;
    QVector<qint64> nav_;
    int navPos_ = 0;
    bool navBackward_ = false; // the last move through the navigation set was 上张
    long long loadedRowVersion_ = -1;
    // Set by tellOutcome for a refusal it told (a store's answer to the
    // state action under way).
    bool refusalTold_ = false;
    OpenMode navMode_ = OpenMode::New;
    bool loaded_ = false;
    bool loading_ = false;
    WindowSetUp setUp_{this};
};

} // namespace ly
