#pragma once
#include "core/DocumentOpen.h"
#include "widgets/GridLayout.h"
#include "widgets/GridFormatToolbar.h"
#include "core/MessageSeam.h"
#include "core/OperatorReads.h"
#include "core/QueryCondition.h"
#include "widgets/WindowRegistry.h"
#include "print/GridReport.h"
#include "print/PageSetupWindow.h"
#include "templates/WindowSetUp.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QTimer;
class QToolBar;

namespace ly {

class Connection;
class QueryDialog;
class RecordSet;

// ===========================================================================
// The list window template
// ===========================================================================
//
// A list window shows the lines of the documents its query dialog (or an
// opener's ready condition) selects, one grid row per record of its view with
// the document's record id in the hidden column 0; it opens the selected
// document, starts a new one, deletes one, prints or previews the grid and
// keeps the user's column layout.
//
// Its memory is one structured condition, queryCondition(): " WHERE ..." with
// '?' placeholders and their values, written against the list's view under
// the alias a. The refresh, the navigation set handed to the document window
// (DocumentOpen::Str_PassQueryCondi) and the copy's after-query work (viewed
// marks) all use it unchanged.
//
// A copy is a ListWindowDesign and, where it differs from the defaults, a
// subclass overriding the hooks below:
//
//   class Xs_C_ConsignList : public ListWindow {
//   public:
//       Xs_C_ConsignList() : ListWindow(design()) {}
//       static ListWindowDesign design()
//       {
//           ListWindowDesign d;
//           d.name = "Xs_C_ConsignList";  d.caption = "发货单列表";  d.printTitle = "发货单列表";
//           d.gridCode = d.reportCode = "Xs_C_ConsignList";  d.rightCode = "Xs_C_ConsignListEdit";
//           d.queryKind = "Xs_Ccx_ConsignList";  d.documentKind = "Xs_C_ConsignBill";
//           d.source = "Xs_V_ConsignBill";  d.order = "a.ConsignDate DESC, a.ConsignBillMainId";
//           d.mainTable = "Xs_ConsignBillMain";  d.lineTable = "Xs_ConsignBillSub";
//           d.idField = "ConsignBillMainId";
//           d.columns = {{"001", "ConsignDate", ListCell::Date}, {"002", "ConsignCode"},
//                        {"005", "WholeMoney", ListCell::NonZero}};
//           d.messages = {.vanished = "此发货单已被其他用户删除!",
//                         .refresh = "发货单发生变化,是否刷新发货单列表?", ...};
//           return d;
//       }
//   protected:
//       ListDeleteOutcome deleteRecord(Connection &c, qint64 id) override;  // its own store
//   };
//
// The dispatcher's list + query row shows the list modeless and then its
// query dialog modally; the list hands the dialog its one-shot Timer1 when it
// loads and again at every 查询, so the query runs when the dialog's OK has
// hidden it. An opener with a ready
// condition opens the list with ListWindowParams{.readyCondition = ...}: a
// second later Timer2 queries with it and runs afterReadyQuery.

// How a cell shows its field (the list's query makes it so).
enum class ListCell {
    Text,    // the trimmed text
    NonZero, // a number: blank when it is 0
    Negated, // a number stored negative (returns), shown positive: blank when it is 0
    Date,    // a date: yyyy-mm-dd; blank for none (NULL) and for a date in 1900
};

// One grid column of the list: the layout's column key and the view's field.
struct ListColumn {
    QString code{};
    QString field{};
    ListCell cell = ListCell::Text;
    // A hidden column before the layout's BeginCol, written by its position
    // (a key the copy reads back); 0: the column of `code`.
    int position = 0;
    // An amount in the row's own currency (the original amount of a receipt
    // in USD, HKD or RMB): the field of the row that holds the currency's
    // code. A report's totals row adds such a column only where every row it
    // adds is in one currency; empty: an amount of one currency for all rows
    // (the standard one), or no amount.
    QString currencyField{};
};

// A button of the copy's own on SzToolbar (the receipt list's 核销 "hx"):
// it stands before 帮助 and runs the copy's ownAction.
struct ListToolKey {
    QString key{};
    QString caption{};
};

// The texts a list tells its operator.
struct ListMessages {
    QString vanished{};     // the selected document is gone when it is opened
    QString refresh{};      // asked after the document window changed something
    QString confirmDelete{};
    QString audited{};      // the document is audited and cannot be deleted
    QString deleteFailed{}; // the delete's transaction failed and was rolled back
};

struct ListWindowDesign {
    QString name{};       // window kind and object name
    QString caption{};    // caption and the title label Lab_Title
    QString printTitle{}; // title of the printed list
    QString gridCode{};   // Xt_Grid layout of CxbbGrid and its format buttons
    QString reportCode{}; // page setup (xt_dybbcs) of the printed list
    QString rightCode{};  // right checked by new and delete
    QString queryKind{};  // the query dialog's window kind; empty: none
    QString documentKind{}; // the document window opened by 单据 and 新增 (WindowKind<DocumentOpen, DocumentResult>)
    QVector<ListColumn> columns{};
    ListMessages messages{};

    // The default data hooks, on tables named here by the program:
    //   list    listSelect() <condition> ORDER BY <order>
    //   exists  SELECT <idField> FROM <mainTable> WHERE <idField> = ?
    //   audited <auditColumn> of <mainTable> not blank
    //   delete  lines (<lineTable>) then header, in one transaction that
    //           re-reads the audit column under a row lock first.
    QString source{};
    QString order{};
    QString idField{};
    QString mainTable{};
    QString lineTable{};
    QString auditColumn = QStringLiteral("Checker");

    bool canOpen = true;   // 单据 and the double click
    bool billButton = true; // with canOpen: 单据 on the toolbar (false: the double click alone opens)
    // How 单据 opens the document: with the list's condition to navigate
    // (FromList), or read-only (View) from a report.
    OpenMode openMode = OpenMode::FromList;
    QVector<ListToolKey> ownKeys{};
    bool canAdd = true;    // 新增
    bool canDelete = true; // 删除
    // The wait window stands over the window while a query runs (a report
    // that answers at once may go without it).
    bool waitWindow = true;
    // The format toolbar's buttons (without 显示项目 where the window shows
    // and hides its columns itself).
    GridFormatButtons formatButtons = GridFormatButtons::All;
};

// A list column by its view field, keyed by its place ("001", "002", ...).
struct ListField {
    const char *field;
    ListCell cell = ListCell::Text;
};

// The columns keyed "001", "002", ... (from `first`) on `fields` in order.
QVector<ListColumn> numberedListColumns(const QVector<ListField> &fields, int first = 1);
// The same on fields named at run time, each shown as `cellOf` its position
// (from 0) says; without it as text.
QVector<ListColumn> numberedListColumns(const QStringList &fields, const std::function<ListCell(int)> &cellOf = {},
                                        int first = 1);

// The messages of a list over `document` (e.g. "盘点单"): asked to refresh,
// to confirm a delete, and told when a delete failed; the vanished and
// audited messages as given.
ListMessages documentListMessages(const QString &document, const QString &vanished, const QString &audited = {});

// What a delete came to.
struct ListDeleteOutcome {
    enum Kind {
        Deleted, // removed: its rows leave the grid
        Gone,    // someone else removed it first: its rows leave the grid, message shown
        Refused, // nothing removed, message shown, the rows stay
    };
    Kind kind = Deleted;
    QString message{};
    int icon = IconInformation;
};

// The default reads and delete of a document that the list and the document
// window share; table and column names are fixed texts of the program.
// Whether the document's audit column holds a name (false when it is gone).
bool documentAudited(Connection &conn, const QString &headerTable, const QString &idColumn,
                     const QString &auditColumn, qint64 id);
// Deletes the document in one transaction that reads its audit column again
// under a row lock first, then removes its lines (lineTable, when named) and
// its header. Nothing is removed when it is gone or audited; a failure is
// thrown, rolled back.
enum class DocumentDelete { Deleted, Gone, Audited };
DocumentDelete deleteUnauditedDocument(Connection &conn, const QString &headerTable, const QString &lineTable,
                                       const QString &idColumn, const QString &auditColumn, qint64 id);

// What an opener hands the list: a ready condition (" WHERE ..." on the
// list's view, alias a) makes the list query with it a second after it is
// shown, then run the copy's after-query work. An empty ready condition lists
// nothing and marks nothing.
struct ListWindowParams {
    std::optional<QueryCondition> readyCondition{};
};

class ListWindow : public QWidget, public ParameterizedWindow<ListWindowParams>, public SetUpWindow {
    Q_OBJECT
public:
    explicit ListWindow(ListWindowDesign design, QWidget *parent = nullptr);
    ~ListWindow() override;

    const ListWindowDesign &design() const { return design_; }
    const GridLayout &gridLayout() const { return layout_; }
    DY_Dyymsz *pageSetup() const { return pageSetup_; }

    // --- controls (the design's names) ----------------------------------------
    QToolBar *SzToolbar = nullptr; // "ymsz" "dy" "yl" "cx" "Bill" "xz" "sc" "bz" "fh"
    QToolBar *GsToolbar = nullptr; // "bcgs" "hfmrgs" "szxsxm"
    QFrame *Pic_Title = nullptr;
    QLabel *Lab_Title = nullptr;
    Grid *CxbbGrid = nullptr;
    QTimer *Timer1 = nullptr; // one-shot: the query after the dialog's OK
    QTimer *Timer2 = nullptr; // one-shot: the query with a ready condition, then afterReadyQuery
    QAction *action(const QString &key) const; // a SzToolbar button by key (nullptr when left out)

    // --- state ----------------------------------------------------------------
    // The condition the list last queried with (" WHERE ..."; empty before the first query).
    const QueryCondition &queryCondition() const { return condition_; }
    void setQueryCondition(const QueryCondition &condition) { condition_ = condition; }
    // The record id in column 0 of the current row; 0 on a fixed row, an
    // empty list or a row without id.
    qint64 currentId() const;
    // "SELECT a.<idField>, <each column's expression> FROM <source> a" of the
    // default query.
    QString listSelect() const;
    // A column as its cells show it: a.<field>; NULLIF(a.<field>, 0) for
    // NonZero (a number column); for Date (a date column) NULL in place of a
    // date in 1900.
    static QString columnExpression(const ListColumn &column);
    // The list's query dialog (made on first use); nullptr when it has none.
    QueryDialog *queryDialog();
    // Whose range the list's reads keep to (core/OperatorReads.h): the
    // session's operator's, his customers as his query dialog keeps to
    // them (customerRangeOperator). Every read of a run and of an open
    // from a row holds it, whatever copy reads.
    virtual ReadRange readRange();

    // --- the template's members -------------------------------------------------
    // Form_Load: page setup, grid layout, the copy's listLoaded, read as the
    // window's set-up (WindowSetUp) once, at the first show or the first
    // action. False when it could not be read whole: the operator has been
    // told, the window is blank with only 帮助 and 退出, and no action of
    // the window runs.
    bool loadWindow();
    // 0: the condition from the query dialog; 1: the condition kept (an
    // empty one lists nothing). Then fills the grid, painting held off.
    void Sub_Query(int Int_QueryType);
    // The query of Timer1 (0) or of Timer2 and the refresh (1), under the wait window.
    void runQuery(int Int_QueryType);
    // 单据 and the double click: the current row's document, opened FromList
    // with the list's condition as its navigation set.
    void OpenSelectedBill();
    void OpenNewBill();
    void DeleteSelectedBill();
    // The check before the delete's question is answered: false (after the
    // message) when the document is audited.
    bool CheckBillDeletable(qint64 id);
    virtual void PrintList(bool preview);
    // 查询: the query dialog again, modally, with its last conditions.
    void ShowQueryDialog();
    // Runs the action of a SzToolbar key.
    void runAction(const QString &key);

    void setWindowParams(const ListWindowParams &params) override;

    // Whether Form_Load has run (the layout, page setup and dialog are read,
    // or the window was left blank without them).
    bool isLoaded() const { return setUp_.tried(); }
    bool setUpWhole() const override { return setUp_.whole(); }

protected:
    // Takes another design while the window has not loaded (a report whose
    // opener's parameters choose its layout, report code and columns); the
    // toolbar keeps the buttons it was made with. False, and nothing
    // changed, once the window has loaded.
    bool redesign(ListWindowDesign design);
    // Lays the grid out again from another layout code (a report whose query
    // chooses its layout), dropping its data rows; the format buttons then
    // act on that code. A code without rows throws SetUpRowMissing.
    void relayoutGrid(const QString &gridCode);

    // --- the copy's hooks -----------------------------------------------------------
    // After Form_Load's own steps (values the copy reads once, e.g. the
    // operator's department).
    virtual void listLoaded(Connection &conn);
    // The condition of the dialog's present entries (" WHERE ...", at least
    // " WHERE 1=1"). Default: the dialog's structured condition.
    virtual QueryCondition dialogCondition();
    // The records of a condition, as the cells show them (the grid trims the
    // texts). Default: listSelect() with the condition and the design's order;
    // a copy that reads elsewhere builds on columnExpression().
    virtual RecordSet queryRows(Connection &conn, const QueryCondition &condition);

    // Reads the records of the query and shows them: queryRows on the
    // account-set connection, the grid filled, gridFilled. A report reads its
    // run within a snapshot of its own instead.
    virtual void showQuery(Connection &conn, const QueryCondition &condition);
    // Appends the records to the grid, column 0 holding each one's record id.
    void fillGrid(const RecordSet &rs);

    // Whether the document still exists (checked before it is opened,
    // within the list's range: one outside it is not there for him).
    virtual bool recordExists(Connection &conn, qint64 id);

    // The message that stops the delete before it starts (audited), or nothing.
    virtual std::optional<QString> deleteRefusal(Connection &conn, qint64 id);
    // The delete itself, one transaction that re-checks its guard inside it.
    virtual ListDeleteOutcome deleteRecord(Connection &conn, qint64 id);
    // Opens the document window modally; returns what it left.
    virtual DocumentResult openDocument(const DocumentOpen &open);
    // After Sub_Query has filled the grid (also when nothing was found).
    virtual void gridFilled();
    // A button of the design's ownKeys was pressed.
    virtual void ownAction(const QString &key);
    // 查询 is about to show the query dialog (already handed this list's
    // timer): a dialog that serves several lists learns which one asks.
    virtual void queryDialogShowing(QueryDialog &dialog) { Q_UNUSED(dialog); }
    // The grid columns the last query's records fill (default: the design's).
    virtual const QVector<ListColumn> &gridColumns() const { return design_.columns; }
    // The lines printed between the title and the grid (default: one blank line).
    virtual QVector<ReportLine> printedHeading() const;
    // After the query with a ready condition (Timer2), outside any transaction.
    virtual void afterReadyQuery(Connection &conn, const QueryCondition &condition);
    // The text colour of the row of `record` from BeginCol on (red issues in
    // red, say); an invalid colour keeps the grid's own.
    virtual QColor rowColour(const RecordSet &rs, int record) const;
    // The right 删除 asks for the document `id` (0: none selected). Default:
    // the design's right.
    virtual QString deleteRightCode(Connection &conn, qint64 id);
    // What 查询 hands the query dialog before showing it (a dialog several
    // lists share learns whom it serves). Default: nothing.
    virtual WindowArgs queryDialogArgs() const { return {}; }
    // Whether closing the list unloads its query dialog (a dialog other open
    // lists still use stays). Default: always.
    virtual bool unloadsQueryDialogOnClose() { return true; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void afterDocument(const DocumentResult &result);
    void removeRowsOf(qint64 id);
    void readyQuery();

    ListWindowDesign design_;
    GridLayout layout_;
    QPointer<DY_Dyymsz> pageSetup_;
    QPointer<QueryDialog> dialog_;
    QueryCondition condition_;
    WindowSetUp setUp_{this};
    bool dialogUnloaded_ = false;
};

} // namespace ly
