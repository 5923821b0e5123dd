#pragma once
#include "core/CodeScheme.h"
#include "templates/CodeTableWindow.h"

#include <QIcon>

class QFrame;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The code tree window
// ====================
//
// The code table window with the table's rows shown as a tree on its left
// (the root expanded; class trees open fully expanded): codes are built level by level under the coding
// scheme of an item of Gy_CodeScheme (the length of a code tells its level,
// its leading characters are its parent's code). The window derives the
// parent and the level of a new row from its code and refuses codes that fit
// no level or whose parent is not in the table (the code field's layout row
// has judge_type 3), refuses to delete a row with children, and keeps tree,
// grid and panel in step.
//
// The parents' leaf flag EndFlag (in copies whose table has one) is decided
// in the insert's or the delete's own transaction with the parent row locked
// first: an insert re-reads its parent there, a delete counts the deleted
// row's children and then the parent's remaining ones there, so two
// workstations adding and deleting children of one parent queue up on it and
// never leave a parent with children marked as a leaf. The parent of a
// deleted row follows from its code by the scheme.
//
// The tree table has, besides its code and name columns, a parent column
// (ParentCode unless the copy names another; NULL or '' on the first level),
// CodeLevel and, unless the copy says otherwise, EndFlag.
// A copy is a subclass with its description:
//
//     class Xs_B_AreaSet : public CodeTreeWindow {
//     public:
//         Xs_B_AreaSet() : CodeTreeWindow(description()) {}
//         static CodeTreeDescription description()
//         {
//             CodeTreeDescription d;
//             d.table = CodeTreeDescription::forTable("Xs_B_AreaSet", "Xs_AreaSet", "AreaCode", "AreaName", "地区");
//             d.table.caption = d.table.reportTitle = "地区设置";
//             d.table.reportCode = "Xs_AreaSet";
//             d.table.rightEdit = "Xs_B_AreaSetEdit";
//             d.table.messages = {"地区编码重复!", "地区名称重复!", "该编码已经被使用,不能删除!",
//                                 "出现未知情况,该编码不能被删除!"};
//             d.schemeItem = "Xs_AreaSet";
//             d.rootText = "地区设置";
//             d.messages.invalidCode = "非法编码方式!";   // each copy has its own wording
//             d.messages.noParent = "没有上级编码! ";
//             d.messages.missingScheme = "请先进行编码方案";
//             return d;
//         }
//     protected:
//         bool mayDelete() override;   // + customers of the area
//     };
//
// Copies without a leaf flag (departments) set keepsEndFlag = false; those
// that keep the grid row instead of reloading set reloadAfterDelete = false;
// those whose refresh leaves the tree alone set rebuildTreeOnRefresh = false;
// those whose 增加 starts a child of the current row set prefillCodeOnAdd;
// class trees that open with every node shown set openFullyExpanded.

namespace ly {

// The texts of the tree's own rules; each copy has its own wording (trailing
// blanks belong to the texts).
struct CodeTreeMessages {
    QString invalidCode = QStringLiteral("非法编码方式!  ");
    QString noParent = QStringLiteral("没有上级编码!  ");
    QString hasChildren = QStringLiteral("该项有下级,不能删除!");
    QString missingScheme; // shown when the item has no scheme row; empty: nothing said
};

struct CodeTreeDescription {
    CodeTableDescription table;   // the code table window's description (enterTabLimit included)
    QString schemeItem;           // ItemCode of the coding scheme in Gy_CodeScheme
    QString rootText;             // text of the root node; empty: the entity word
    CodeTreeMessages messages;
    bool keepsEndFlag = true;         // the table has EndFlag and the window keeps it
    bool reloadAfterDelete = true;    // a deletion reloads the list (else removes its row)
    bool rebuildTreeOnRefresh = true; // 刷新 rebuilds the tree as well as the list
    bool prefillCodeOnAdd = false;    // 增加 (not Ctrl+A) puts the current row's code into the code field
    bool openFullyExpanded = false;   // every node shown, not only the first level
    QString parentColumn = QStringLiteral("ParentCode");
    QString expandedImage = QStringLiteral("O"); // image key of an expanded node

    // A tree description of one table: the window, report, field group and
    // grid codes are windowName; fields 0 (entity + "编码:") and 1 (entity +
    // "名称:"), list columns "001" code, "002" name, "003" CodeLevel and
    // "004" EndFlag.
    static CodeTableDescription forTable(const QString &windowName, const QString &table, const QString &codeColumn,
                                         const QString &nameColumn, const QString &entityWord);
};

class CodeTreeWindow : public CodeTableWindow {
    Q_OBJECT
public:
    explicit CodeTreeWindow(CodeTreeDescription description, QWidget *parent = nullptr);
    ~CodeTreeWindow() override;

    // --- controls beyond the code table window ---------------------------------
    QTreeWidget *TreeView = nullptr;  // root key "T"; rows "T" + code
    QWidget *imgSplitter = nullptr;   // the bar between tree and tabs
    QFrame *picSplitter = nullptr;    // follows the mouse while the bar is dragged
    QLabel *Label1 = nullptr;         // "编码方案:"
    QLabel *Lbl_codescheme = nullptr; // the scheme as stars

    // --- window variables -----------------------------------------------------
    QString SchemeDigits;   // the scheme read when the window opened
    QString NewParentCode;  // found by the code check of the row being added
    int NewCodeLevel = 0;
    bool SplitterDragging = false;

    // --- public members (Add_Tree, Text_CodScheme, SizeControls) ------------------
    // Rebuilds the whole tree from one query that counts each row's
    // children; the first level shown, or every node (openFullyExpanded).
    virtual void Add_Tree();
    // Reads the scheme of the window's item and shows it as stars.
    void Text_CodScheme();
    // Shares the width between tree and tabs for a splitter position (twips,
    // from the window's left edge): kept between 2000 and the window width −
    // 5000; `x` receives the position used.
    void SizeControls(int &x);

    // The tree's rule on a code (judge_type 3 of the code field): its level
    // and, above the first level, its parent among the listed rows.
    bool CheckTreeCode();

    // --- what the tree holds, for copies and tests -------------------------------
    const CodeTreeDescription &treeDescription() const { return tree_; }
    const CodeScheme &scheme() const { return scheme_; }
    QTreeWidgetItem *node(const QString &key) const; // "T" root, "T" + code
    static QString nodeKey(const QTreeWidgetItem *item);
    static QString nodeImage(const QTreeWidgetItem *item); // "T", "C", "Cl" or "O"
    int splitterPosition() const { return splitterX_; }    // twips

    bool CheckHeaderField(int index) override;
    void EnterEditState() override;
    void EnterBrowseState() override;
    // "增加": as the code table window's, then (prefillCodeOnAdd) the code of
    // the current row as the start of a child's code, checked on saving.
    void AddRecord() override;

protected:
    void OnLoad() override;
    void blankWindow() override;
    void addOwnValues(QVariantMap &values, bool adding) override;
    // Locks the parent, re-reads it (gone: the copy's "没有上级编码" refusal),
    // inserts, and marks the parent as having children.
    void insertRecord(Connection &conn, const QVariantMap &values) override;
    void rowSaved(bool adding, const QString &code) override;
    bool mayDelete() override;
    // Locks the parent (by the scheme) and the row, and counts the row's
    // children as they are now.
    void beforeDeleteRow(Connection &conn, const QString &code) override;
    // The parent's leaf flag from its children as they are now.
    void deleteRelatedRows(Connection &conn, const QString &code) override;
    void rowDeleted(const QString &code) override;

    // The parent of a new row, read in the table (not the list): whether a
    // row has this code.
    virtual bool parentExists(const QString &parent);
    // The locked parent row of an insert (SELECT *): a copy refuses a parent
    // that does not suit the values by throwing RuleRefusal.
    virtual void checkLockedParent(const RecordSet &parent, const QVariantMap &values)
    {
        Q_UNUSED(parent); Q_UNUSED(values);
    }
    // The row of this code locked for the rest of the transaction (SELECT *).
    RecordSet lockRow(Connection &conn, const QString &code) const;
    // The parent code of a code by the scheme; empty on the first level or
    // for a code that fits no level.
    QString schemeParent(const QString &code) const;
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &code, const QString &name, bool hasChildren);
    // A node of a key and image of the copy's own (a grouping level).
    QTreeWidgetItem *addKeyedNode(QTreeWidgetItem *parent, const QString &key, const QString &text, const QString &image);
    static QString nodeText(const QString &code, const QString &name);
    // The tree cleared and a root node "T" with its text, not yet in the
    // tree: the nodes are hung under it, then placeTree puts it in.
    QTreeWidgetItem *addRootNode();
    // The root with its nodes into the tree: the first level shown, or every
    // node (openFullyExpanded).
    void placeTree(QTreeWidgetItem *root);
    // Every node shown, those with children in their expanded image.
    void expandWholeTree();
    QString parentColumn() const { return tree_.parentColumn; }
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Lets a copy whose opener sets its table (the generic classification
    // tree) change the description before the window loads.
    CodeTreeDescription &mutableTreeDescription() { return tree_; }

    // The tree's table by its description (names from code only).
    QString treeTable() const { return desc_.table; }
    QString treeCodeColumn() const { return desc_.codeColumn; }
    QString treeNameColumn() const { return desc_.nameColumn; }

private:
    void buildTree();
    void treeAfterSave(bool adding, const QString &code);
    void gridClicked();
    void nodeClicked(QTreeWidgetItem *item);
    void splitterPressed();
    void splitterMoved(int xInBar);
    void splitterReleased();

    CodeTreeDescription tree_;
    CodeScheme scheme_;
    QIcon rootIcon_;
    QIcon nodeIcon_;
    int splitterX_ = 2820;
};

} // namespace ly
