#pragma once
// Pieces of the code table window (templates/CodeTableWindow.h) that record
// windows of their own design reuse: a list grid on the tab "列表视图", one
// record on a panel on the tab "单张视图", the toolbar SzToolbar with the grid
// format toolbar GsToolbar beside it, 保存 / 取消, and the same keys (Esc
// ignored, Enter clicks a focused button, Ctrl+P / Ctrl+A / Ctrl+D on
// release). The material file is one; the template itself uses them too.
#include "core/CodeTableText.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>
#include <span>

class QAction;
class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace ly {

class Connection;
class DY_Dyymsz;
class GridLayout;
struct FieldLayout;

// An entry field of a record panel: it puts the caret after its text when it
// gets the focus, selecting nothing, however the focus came.
class PanelField : public EntryField {
public:
    using EntryField::EntryField;

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// The texts of the fields as they stand, written back by the program: they
// count as checked (leaving the panel, a field without a layout row).
void acceptFieldTexts(const QVector<EntryField *> &fields);
// The layout a panel field gets from its layout row: the window checks its
// fields when it saves, never when one is left.
FieldLayout panelFieldLayout(const FieldLayout &row);
// The lookup of a field that has one (F2 or its button).
void lookupPanelField(EntryField *field);
// The content check of a field by its layout row; no field passes.
bool checkPanelField(EntryField *field);

// --- toolbars ------------------------------------------------------------------

struct ToolButtonDef {
    const char *key;     // the action's object name: "ymsz", "dy", ...
    const char *caption; // "设置", "打印", ...
    const char *tip = nullptr;
    bool separatorBefore = false;
};

// SzToolbar with these buttons (text under icon); a button runs run(key)
// under the action guard.
QToolBar *makeRecordToolbar(QWidget *window, std::span<const ToolButtonDef> buttons,
                            std::function<void(const QString &)> run);
// GsToolbar made anew for the grid code (the old one, if any, goes) and put
// into the row of toolbars.
QToolBar *replaceGridFormatToolbar(QToolBar *old, Grid *grid, const QString &gridCode, GridLayout *layout,
                                   QHBoxLayout *toolbars, QWidget *window);
// The button of a key on either toolbar (either may be nullptr); nullptr when none.
QAction *findToolButton(const QToolBar *first, const QToolBar *second, const QString &key);
// Shown and enabled.
bool isToolButtonUsable(const QAction *button);
void enableToolButtons(const QToolBar *first, const QToolBar *second, const QStringList &keys, bool on);

// What a record window's standard buttons and Ctrl keys do.
struct RecordActions {
    std::function<void(bool preview)> print; // 打印, 预览, Ctrl+P
    std::function<void()> add;               // 增加: the right check, then a new record
    std::function<void()> beginNew;          // Ctrl+A once its right check passed
    std::function<void()> edit;              // 修改
    std::function<void()> remove;            // 删除, Ctrl+D
    std::function<void()> refresh;           // 刷新
    std::function<void()> query{};           // 查询; empty where the window has no such button
};
// Runs the button of a key: ymsz the page settings (when there are any), dy,
// yl, zj, xg, sc, cx, sx as the window says, bz the help, fh closes the window.
void runRecordTool(QWidget *window, DY_Dyymsz *pageSetup, const QString &key, const RecordActions &actions);
// Ctrl+P prints and Ctrl+D deletes while their buttons are usable; Ctrl+A
// checks the edit right (refusal shown) whatever the state, then begins a new
// record while 增加 is usable. Each runs under the action guard; false for
// any other key.
bool runRecordCtrlKey(int key, const QToolBar *first, const QToolBar *second, const QString &rightCode,
                      const RecordActions &actions);

// --- keys ------------------------------------------------------------------------

// Esc does not close the window, and Enter presses no default button: it
// clicks a focused enabled button, as the keyboard user expects. True when
// the key was one of them (accepted).
bool handleRecordWindowKey(QWidget *window, QKeyEvent *event);
// The key of a Ctrl+<key> released in a control of the window (Ctrl alone
// held, not repeated); 0 for any other event.
int releasedCtrlKey(const QWidget *window, QObject *watched, QEvent *event);
// A mouse press on the enabled cancel button: it cancels at once, wherever
// the button is released (the window eats the press, so no click follows).
bool isCancelPress(const QPushButton *cancel, QObject *watched, QEvent *event);

// --- list and panel ----------------------------------------------------------------

// Editing: the panel's tab enabled and shown, the list's tab and grid off.
void showPanelTab(QTabWidget *tabs, QWidget *panel, Grid *list);
// Browsing: the list's tab shown, the grid on, the panel off.
void showListTab(QTabWidget *tabs, QWidget *panel, Grid *list);
// Whether the list's current row is a data row.
bool isListDataRow(const Grid &list);
// The trimmed code (the column keyed "001") of the list's current data row; empty on none.
QString listRowCode(const Grid &list, const GridLayout &layout);
// A row added at the end of the list with the layout's data row height,
// selected at the layout's first column when asked; its number.
int addListRow(Grid &list, const GridLayout &layout, bool select);
// The list in code order (the column keyed "001"); the row of `code`
// selected when given.
void sortListByCode(Grid &list, const GridLayout &layout, int order, const QString &code = {});

// Whether the database refuses to delete the row of this code because other
// rows refer to it. The delete is tried inside a savepoint (a transaction of
// its own when the caller has none) that is always rolled back; any other
// failure is thrown. Table and column names are the program's.
bool deleteRefusedAsInUse(Connection &conn, const QString &table, const QString &codeColumn, const QString &code);

// What a record window could not read as it opened a record (the row, its
// in-use test, an operator's rights) is told in the program's words: a lost
// or busy connection as such, anything else "出现未知情况,请重新进入系统再试!";
// the window is left as it was before.
void tellRecordReadFailure(const std::exception &e);

// The logged-in operator's right of a code (mode 1, with the usage-log row);
// a refusal is told when asked.
bool checkOperatorRight(const QString &rightCode, bool showRefusal = true);
// The list printed under the report title, previewed or through the print dialog.
void printRecordList(Grid &list, DY_Dyymsz *pageSetup, const QString &title, bool preview, QWidget *parent);

} // namespace ly
