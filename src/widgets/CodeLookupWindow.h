#pragma once
#include "core/CodeLookup.h"
#include "widgets/GridLayout.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ly {

class Grid;
class PagedGridRows;

// What the windows of the two lookups share: the list grid laid out from
// Xt_Grid, its rows kept in a LookupList, locating while the operator types
// and handing back the code and name of the current row.
class LookupDialogBase : public QDialog {
    Q_OBJECT
public:
    LookupResult result() const { return result_; }
    const LookupList &list() const { return list_; }
    const GridLayout &gridLayout() const { return layout_; }
    // Whether what the list estimated is still to be counted: the window has
    // not been idle since it located.
    bool countPending() const;
    // Whether the window has work queued for the event loop: what the list
    // estimated still to be counted, the grid still to follow rows the list
    // moved, and what the window itself has left for its first tick.
    virtual bool workPending() const;

    QLabel *Label1 = nullptr;
    QLineEdit *CodeText = nullptr;
    Grid *CzxsGrid = nullptr;
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;

protected:
    explicit LookupDialogBase(QWidget *parent);

    // Lays the grid out from its Xt_Grid rows as lookups show it: whole-row
    // selection, no hidden columns, formats or check boxes; throws
    // LookupOpenError when the code has no rows.
    void LoadLookupGridLayout(Connection &conn, const QString &gridCode);
    // The lookup columns of the layout (BeginCol to the last).
    QVector<LookupColumn> layoutColumns() const;
    // Puts the list's rows into the grid, painting held off.
    void showRows();
    // Moves to the first row that fits the search box, as the passes say
    // (`wholeCode`: the start text, mostly a code typed in full, is first
    // looked up as one).
    void locate(bool fuzzy, LocatePasses passes, bool wholeCode = false);
    // Counts what a long list estimated (its length where the engine keeps
    // counts, the place of a row located far down) once the window is idle.
    void refineLater();
    // Hands back the current data row as the list now holds it (nothing on
    // a title row, nor where others deleted the row since it was read) and
    // closes.
    void ReturnCurrentRow();
    void cancel();

    LookupList list_;
    GridLayout layout_;
    QString codeKey_;
    QString nameKey_;

private:
    void followRows();

    LookupResult result_;
    PagedGridRows *pagedRows_ = nullptr; // a long list's rows in the grid, owned by it
    QTimer *idle_ = nullptr;             // counts what the list estimated
};

// What one opening of the general code lookup is asked for.
struct LookupRequest {
    QString helpCode;
    QString initialText; // the field's text: the start text of "@" and of the search box
    StoredQuery oneUseQuery; // replaces the stored query for this opening only
};

// The general code lookup "通用编码参照表": lists what a lookup definition
// (Xt_tyhelp) selects, locates by code, name and pinyin initials while the
// operator types, sorts by a clicked title and hands back the chosen row's
// code and name. A new window for every opening (OpenFieldLookup).
class XT_TybmczFrm : public LookupDialogBase {
    Q_OBJECT
public:
    XT_TybmczFrm(LookupRequest request, const QString &operatorCode, QWidget *parent = nullptr);

    // Loads the definition, the grid layout and the rows on the session's
    // connection. On failure shows "此字段编码参照调入时出现错误!" (OK,
    // information icon) and returns false: the window is not to be shown.
    bool load();
    // Also the start text still to be located (Timer1).
    bool workPending() const override;

    QCheckBox *Chk_Blur = nullptr;
    QPushButton *Gridsz0 = nullptr; // "保存表格格式"
    QPushButton *Gridsz1 = nullptr; // "恢复默认格式"
    QPushButton *Bjcommand = nullptr;
    QTimer *Timer1 = nullptr;

    // Runs the query again and shows its rows (after the edit hook).
    void FillLookupGrid();

private:
    void loadOrThrow();
    void onTitleClick();

    LookupRequest request_;
    QString operatorCode_;
    QString gridCode_;
    StoredQuery query_;
};

} // namespace ly
