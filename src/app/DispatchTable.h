#pragma once
#include "widgets/WindowRegistry.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ly {

// Which right the dispatcher checks before a row runs.
enum class RightCheck {
    None,   // open to everyone: re-login, exit, tools, help, about, codes that lead nowhere
    Own,    // the dispatch code itself (mode 1: checked, "进入" logged)
    Code,   // another right code (a document's edit right), mode 1
    Silent, // the dispatch code itself, mode 3: checked without the "进入" row
};

// How a row opens its window.
enum class OpenKind {
    Nothing,      // opens nothing (an action, or nothing at all)
    Modal,        // the window, waiting until it is closed or hidden
    Modeless,     // the window; the dispatch goes on at once
    ListQuery,    // the list modeless, then its query dialog modal
    Selector,     // a selection dialog modeless, which opens the editor itself later
    ModelessPair, // two windows, both modeless
    AlwaysFails,  // a function that was never built: the failure path every time
};

// What a row does instead of (or besides) opening a window.
enum class DispatchAction {
    None,
    Relogin,              // shows the login window again, modeless
    Exit,                 // closes the main window, which asks for confirmation
    Calculator,           // starts the installation's calculator program
    Help,                 // ShowHelp
    ClosePurchaseOpening, // ClosePurchaseOpening with 1
    UndoPurchaseOpening,  // ClosePurchaseOpening with 0
    RebuildStock,         // RebuildCurrentStock
};

// A check a row makes before its window opens.
enum class PreconditionKind {
    None,
    OpeningDeliveriesOpen,     // no delivery has its sales month closed (AccountOpt <> '')
    PurchaseOpeningMayClose,   // CheckPurchaseOpeningClose(false); it tells the operator itself
    PurchaseOpeningClosed,     // IsPurchaseOpeningClosed
    StockInitNotDone,          // !IsStockInitDone
    StockInitDone,             // IsStockInitDone
    LoginPeriodOpen,           // CheckLoginPeriod; it tells the operator itself
    CostingReceiptsFromStock,  // ClrkdKfscOption
};

struct Precondition {
    PreconditionKind kind = PreconditionKind::None;
    QString message{};           // shown when the check fails and does not tell by itself
    int icon = 0;              // icon kind of that message
    bool beforeRights = false; // checked before the rights check
    bool finishOnFail = false; // a failure still writes the "完成" row
};

// One row of the dispatch table. Every dispatch code of the system has its
// row here, and only here: the right it needs, the windows it opens and how,
// the help topic number, the parameters its windows get (typed, each of the
// type its window kind declares), its precondition and action. The generic
// editor rows get their parameters and caption from their GenericEditorSpec.
struct DispatchRow {
    QString id{};        // S1..S68 sales, re-login and exit; P1..P54 purchasing; W1..W62 warehouse; B1..B24 base data and tools
    QString code{};      // compared letter for letter
    RightCheck right = RightCheck::None;
    QString rightCode{}; // for RightCheck::Code
    OpenKind open = OpenKind::Nothing;
    QString window{};    // the window shown (the list of a list + query row, the selector, the first of a pair)
    QString second{};    // the query dialog of a list + query row, the second window of a pair
    qint64 help = 0;   // help topic number; 0 none
    QString helpWindow{}; // the window that receives the number when it is not `window`
    DispatchAction action = DispatchAction::None;
    Precondition pre{};
    WindowArgs params{};      // given to `window` before it is shown
    WindowArgs queryParams{}; // given to the query dialog of a list + query row before the list is shown
    QString editorTable{};  // generic editor rows: the table edited (see GenericEditorSpec)
    QString caption{};        // put on the window before it is shown (generic editors: their title)

    QString rightCodeChecked() const; // the right code the row checks; empty for None
};

// The generic code/name list and classification tree editors, one entry per
// table they edit.
struct GenericEditorSpec {
    QString table{};        // str_TableName and CurrentReportCode
    QString editor{};       // "Gy_BaseSet" or "Gy_BaseSortSet"
    QString reportTitle{};  // ReportTitle and the caption
    QString textGroupCode{};
    QString gridCode{};
    QString rightEdit{};    // Str_RightEdit
    QString codSchemeIndex{}; // tree editor only
    QString codeColumn{};   // str_FieldCode / str_SortCode
    QString nameColumn{};   // str_FieldName / str_SortName
    QString label{};        // str_Label
};

// The 207 rows in the order the dispatcher compares them (Gy_CusDemand is
// listed twice; its second row is never reached).
const QVector<DispatchRow> &dispatchTable();
// The first row whose code equals `code` exactly; nullptr when none does.
const DispatchRow *findDispatchRow(const QString &code);
const QVector<GenericEditorSpec> &genericEditors();
const GenericEditorSpec *findGenericEditor(const QString &table);

// Right codes that windows check besides the dispatch rows' own (the generic
// editors' Str_RightEdit codes, the organisation windows' edit and rights
// codes): they need a function row like any other.
QStringList extraRightCodes();

// The four desktop groups in the order the tree shows them.
const QStringList &desktopGroups(); // "14" sales, "11" purchasing, "12" warehouse, "33" base data

} // namespace ly
