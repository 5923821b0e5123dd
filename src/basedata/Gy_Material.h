#pragma once
#include "basedata/MaterialStore.h"
#include "templates/CodeTableParts.h"
#include "templates/RecordPanelWindow.h"
#include "widgets/EntryField.h"
#include "widgets/GridLayout.h"
#include "core/CodeLookup.h"
#include "core/QueryCondition.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace ly {

class DY_Dyymsz;
class Grid;
class PagedGridRows;
class QueryDialog;

inline constexpr WindowKind<> Gy_MaterialKind{"Gy_Material"};

// 物料档案设置: the material file. On the left the stock classes (a click
// lists the class's materials and its subclasses'), on the right the list of
// materials (filled by the query dialog's OK, 刷新 or a class) and the record
// panel of one material on two pages. The rules live in MaterialStore; this
// window shows, collects and calls them. The list, the panel, the toolbars
// and the editing states come from RecordPanelWindow (ReportTitle
// "物 料 档 案 设 置", Str_RightEdit "Gy_material_Edit").
class Gy_Material : public RecordPanelWindow {
    Q_OBJECT
public:
    explicit Gy_Material(QWidget *parent = nullptr);
    ~Gy_Material() override;

    // --- values of the window ---------------------------------------------------
    int &EditMode = EditState; // Browse, New or Edit: the template's state by this window's name
    QString CurrentRecordSql;   // the code of the material last read into the panel (an edit saves it)
    QueryCondition ListCondition; // the condition of the list as last loaded
    // A list of more rows than this is read by pages of listPageRows rows.
    int pagedListFrom = LookupList::kWholeListLimit;
    int listPageRows = LookupList::kPageRows;

    // --- controls -----------------------------------------------------------------
    // and those of RecordPanelWindow: 48 LrText and TsLabel
    QTreeWidget *Tree_List = nullptr;
    QFrame *imgSplitter = nullptr;
    QFrame *picSplitter = nullptr;
    QTimer *Timer1 = nullptr;     // one query after the query dialog's OK
    QTabWidget *SSTab1 = nullptr; // "基本信息", "辅助信息"
    QVector<QComboBox *> Lrcomb;         // 3
    QVector<QCheckBox *> LrCheck;        // 12
    QPushButton *Command1 = nullptr; // first
    QPushButton *Command2 = nullptr; // previous
    QPushButton *Command3 = nullptr; // next
    QPushButton *Command4 = nullptr; // last
    QLabel *lblMsg = nullptr;

    // --- the list and the tree ------------------------------------------------------
    // Lists the materials of the condition (empty: every material) in code order.
    void LoadRecords(const QueryCondition &condition = {});
    // The columns the list selects from Gy_V_material (prices of 0 as NULL).
    static QString listColumns();
    // Writes the listed columns of the current record into a grid row.
    void FillGridRows(const RecordSet &rs, int row);
    void PrintList(bool preview) override;
    void Add_Tree();
    // The query of the material query dialog's conditions (Timer1's tick).
    void RunQuery();
    // Lays tree, splitter and tabs out for a splitter position (twips);
    // `x` receives the position used.
    void SizeControls(int &x);
    int splitterPosition() const { return splitterX_; }
    // The node of a key ("T" root, "T" + class code).
    QTreeWidgetItem *node(const QString &key) const;
    void nodeClicked(QTreeWidgetItem *item);

    // --- the record panel -------------------------------------------------------------
    void AddRecord() override; // 增加 and Ctrl+A
    bool ShowRecord(int mode);
    void FillRecordPanel(const RecordSet &rs);
    void EnableUsedMaterialFields(bool enabled);
    void EditRecord() override;
    void DeleteRecord() override;
    void SetNavigationButtons();
    void LayoutHeaderFields();
    void LookupHeaderField(int index);
    bool CheckHeaderField(int index);
    bool SaveRecord();
    // A navigation button: 1 first, 2 previous, 3 next, 4 last.
    void Navigate(int which);
    // Opens the list's row `row` for editing (修改, a navigation button): the
    // material read whole and shown, then the edit state. A read that fails
    // is told (ShowRecord tells a material gone or a failed in-use test);
    // either way the list stays on the material the panel showed, the panel
    // keeps it and is not edited. True when the material is open for editing.
    bool openForEdit(int row);

    // What the panel holds now, and the same written back.
    MaterialPanelValues panelValues() const;
    void showPanelValues(const MaterialPanelValues &v, bool asEdits);

    const TextInputLayout &fieldLayout() const { return fieldLayout_; }
    const GridLayout &gridLayout() const { return gridLayout_; }
    bool isLoaded() const { return loaded_; }
    // The code of the list's current row; empty on a title row.
    QString currentCode() const;
    bool isDataRow() const;
    // Opens the window as its first show does. Database errors reach the caller.
    void FormLoad();
    // What a set-up that could not be read whole leaves: no row, no node,
    // the panel empty.
    void blankWindow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanel();
    void createPanelControls();
    void layOutBasicPage(QWidget *basic, QGridLayout *basicGrid);
    void layOutExtraPage(QWidget *extra, QGridLayout *extraGrid);
    void buildPanelButtons(QVBoxLayout *outer);
    void chainPanelTabs();
    void connectPanelControls();
    void buildWindow();
    // The steps of 增加 after its right check.
    void BeginNewRecord() override;
    void connectQueryDialog();
    // Lists the materials of a condition; a class's (classList) is counted
    // on the class's index and, when long, read by pages in code order.
    void showList(const QueryCondition &condition, bool classList);
    void openQueryDialog();
    void passOnPrimaryUnit();
    void existingCodeLookup();
    void focusField(int index);
    void focusCheckBox(int box);
    void showRefusal(const MaterialRefusal &r);
    // The material came into use while the panel edited it: what a material
    // in use keeps shows as stored again, locked, with the note.
    void lockAsInUse();
    MaterialStore store();

    TextInputLayout fieldLayout_;
    GridLayout gridLayout_;
    QPointer<QueryDialog> query_;
    RecordSet listShape_; // the list's fields (no rows)
    QPointer<PagedGridRows> pagedRows_; // a long list's rows, owned by the grid
    QVector<QWidget *> panelTabChain_;
    int splitterX_ = 2820;
    bool loaded_ = false;
    bool splitterDragging_ = false;
};

// The material file, its query dialog and the purchase class tree for the
// dispatcher's codes "Cg_Material", "KF_Material", "Gy_Material", "Cg_wlsort".
void registerMaterialWindows(WindowRegistry &registry);

} // namespace ly
