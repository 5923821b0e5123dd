#pragma once
#include "templates/CodeTableParts.h"
#include "templates/WindowSetUp.h"
#include "widgets/EntryField.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace ly {

class DY_Dyymsz;
class Grid;

// What the code table window (templates/CodeTableWindow.h) and the record
// windows of their own design (the material file) are built on: the list in
// the grid CzxsGrid on the tab "列表视图", one record on the panel Frame1 on
// the tab "单张视图", the toolbar SzToolbar with the grid format toolbar
// GsToolbar, 保存 / 取消, the record keys, and the editing states that switch
// between list and panel.
class RecordPanelWindow : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    enum State { Browse = 0, New = 1, Edit = 2 };

    // --- window variables ----------------------------------------------------
    QString ReportTitle;   // the printed title of the list
    QString Str_RightEdit; // right code of adding, editing and deleting
    int EditState = Browse;

    // --- controls ------------------------------------------------------------
    QToolBar *SzToolbar = nullptr;
    QToolBar *GsToolbar = nullptr; // made when the window opens (it needs the grid code)
    QTabWidget *StTab = nullptr;   // tab 0 "列表视图", tab 1 "单张视图"
    Grid *CzxsGrid = nullptr;
    QWidget *Frame1 = nullptr;     // the record panel
    QVector<EntryField *> LrText;  // indexed by field index; nullptr where the window has no field
    QVector<QLabel *> TsLabel;
    QVector<QToolButton *> Ydcommand1; // lookup buttons by field index; nullptr where none stands
    QPushButton *BcCommand = nullptr;  // "保存(&S)"
    QPushButton *QxCommand = nullptr;  // "取消(&C)"

    // A toolbar button by its key ("zj", ...); nullptr when there is none.
    QAction *toolButton(const QString &key) const;

    // Editing: the panel's tab shown, the list and the browse-only buttons off.
    virtual void EnterEditState();
    // Back to the list: state Browse, the list's tab shown, the panel off.
    virtual void EnterBrowseState();
    // Leaves the panel without saving (its texts stay until the next row).
    virtual void CancelEdit();

    // The window's own steps behind the toolbar and the Ctrl keys.
    virtual void PrintList(bool preview) = 0;
    virtual void AddRecord() = 0; // "增加" / Ctrl+A: the right check, then BeginNewRecord
    virtual void EditRecord() = 0;
    virtual void DeleteRecord() = 0;

    // True while the window itself writes the panel (change handlers do
    // nothing then).
    bool isLoading() const { return loading_ > 0; }

    // Whether the present opening read the layouts and the list whole: a
    // window that could not is blank, with only 帮助 and 退出.
    bool setUpWhole() const override { return setUp_.whole(); }

protected:
    explicit RecordPanelWindow(QWidget *parent = nullptr);

    // The steps of "增加" after its right check.
    virtual void BeginNewRecord() = 0;
    // actions_: print, add, begin a new record, edit and delete by the
    // window's own steps, 刷新 `refresh`, 查询 `query` where the window has
    // that button.
    void setRecordActions(std::function<void()> refresh, std::function<void()> query = {});

    // StTab with the list's tab (CzxsGrid made on it) and the panel's tab
    // (Frame1, made before).
    void buildListTabs();
    // The toolbar button of a key, as actions_ say (帮助 and 退出 only,
    // without a whole set-up).
    void runToolbar(const QString &key);
    // Ctrl+P, Ctrl+A, Ctrl+D released (see runRecordCtrlKey); taken and
    // nothing done without a whole set-up.
    bool handleCtrlKey(int key);
    void keyPressEvent(QKeyEvent *event) override;

    // Writes under the loading guard.
    class LoadingGuard {
    public:
        explicit LoadingGuard(RecordPanelWindow &w) : w_(w) { ++w_.loading_; }
        ~LoadingGuard() { --w_.loading_; }
        LoadingGuard(const LoadingGuard &) = delete;
        LoadingGuard &operator=(const LoadingGuard &) = delete;

    private:
        RecordPanelWindow &w_;
    };

    RecordActions actions_;
    DY_Dyymsz *pageSetup_ = nullptr;
    QHBoxLayout *toolbars_ = nullptr;
    QStringList browseOnlyKeys_; // the toolbar buttons that are off while editing
    WindowSetUp setUp_{this};

private:
    int loading_ = 0;
};

} // namespace ly
