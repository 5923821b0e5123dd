#pragma once
#include "app/Dispatcher.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QCloseEvent;
class QHeaderView;
class QStandardItemModel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSettings;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ly {

class Connection;

// A row of the function table xt_xtgnb, texts without surrounding blanks.
struct FunctionRow {
    QString gnbm;   // function code; a child's code begins with its parent's
    QString sjgnbm; // parent's code; empty for the four groups
    QString gnmc;   // name shown
    QString gnsy;   // dispatch code, also the right code
    bool mjbz = false; // leaf
    int id = 0;     // position of the right
    bool shown = false; // MenuList is 1
};

// A node of the desktop's tree.
struct DesktopNode {
    QString key;       // "T" + gnbm; "T" for the root
    QString parentKey; // empty for the root
    QString text;
    QString image;     // "xttb" root, "gnqx" leaf, "kpgl" group, "stb" folder
    std::optional<bool> tag; // the entry's mjbz; none for the root
    bool expandParent = false; // entries whose parent code has at most two characters open their parent
};

// An entry of the desktop's list.
struct DesktopItem {
    QString key;        // "T" + gnbm
    QString text;
    bool leaf = false;
    QString largeIcon;  // "y" leaf, "i" folder
    QString smallIcon;  // "gnqx" leaf, "stb" folder
};

// What a click asks the list to show; `changed` false leaves the list as it is.
struct DesktopListFill {
    bool changed = false;
    QString caption; // the column caption: "明细", or the tree node's text
    QVector<DesktopItem> items;
};

// The rules of the desktop without its widgets: which entries the tree and the
// list show and which dispatch code an entry passes on. The tree is built from
// one read of the function table and one of the operator's rights, whatever
// the number of functions.
class DesktopModel {
public:
    // Cshgns: the root and the granted, shown entries of the four groups in
    // the order "14", "11", "12", "33", each group by code. An entry whose
    // parent is not in the tree (refused, hidden or missing) is left out with
    // everything below it: there is nothing to hang it on. Database errors
    // reach the caller.
    static QVector<DesktopNode> buildTree(Connection &conn, const QString &operatorCode);

    // A click on a tree node (also when the selection moves by keyboard).
    // `tag` is the node's mjbz, none for the root.
    DesktopListFill nodeClicked(Connection &conn, const QString &key, std::optional<bool> tag,
                                const QString &operatorCode);

    // A double click or Enter on a list item: the dispatch code to pass on for
    // a leaf; for a folder the list shows its entries, unfiltered, under the
    // tree node's caption (in `fill`).
    struct ListActivation {
        std::optional<QString> dispatch;
        DesktopListFill fill;
    };
    ListActivation listItemActivated(Connection &conn, const QString &key, const QString &treeCaption);

    // A double click or Enter on a tree node without children: the entry's
    // dispatch code, if the entry exists.
    static std::optional<QString> treeNodeActivated(Connection &conn, const QString &key);

    // The code of the entry whose children the list shows; empty at first.
    const QString &listParentCode() const { return listParent_; }

    static QString rootText();

private:
    QString listParent_;
};

// Twips (1/1440 inch) of the splitter rules, kept as the desktop's users know
// them: the tree is at least 3500 wide and the list keeps 1500 at the right.
struct DesktopLayout {
    int treeWidth = 0;
    int listLeft = 0;
    int listWidth = 0;
};
int clampSplitter(int x, int desktopWidth);
DesktopLayout desktopLayout(int x, int desktopWidth);

// Xt_Control: the function desktop, a child of the main window's workspace.
// A tree of the operator's functions on the left, the entries of the chosen
// folder on the right; a double click or Enter on a function hands its
// dispatch code to the dispatcher.
class Xt_Control : public QWidget {
    Q_OBJECT
public:
    explicit Xt_Control(QWidget *parent = nullptr);
    ~Xt_Control() override;

    // Empties the tree and builds it again for the operator now logged in
    // (the login's rebuild). Database errors reach the caller.
    void rebuildTree();
    // Adds the tree's nodes; the caller empties the tree first.
    void Cshgns();

    // The dispatcher, public for the main window's menu.
    DispatchOutcome Zxxymk(const QString &gnsy);
    Dispatcher &dispatcher() { return dispatcher_; }

    // List views: 0 large icons, 1 small icons, 2 list, 3 details.
    int viewMode() const { return viewMode_; }
    void setViewMode(int mode);
    QString listCaption() const;

    // Lays out with the splitter at x twips (clamped).
    void SizeControls(int &x);

    // Writes the desktop's position and view to the per-user settings
    // (section "Settings"); the position only when it is not minimised.
    void saveSettings(QSettings &settings) const;

    // The node and item actions, also reachable by keyboard.
    void treeNodeClicked(QTreeWidgetItem *item);
    void treeNodeActivated(QTreeWidgetItem *item);
    void listItemActivated(QListWidgetItem *item);

    QToolBar *tbToolBar = nullptr;
    QWidget *picTitles = nullptr;
    QLabel *lblTitle0 = nullptr; // lblTitle(0)
    QLabel *lblTitle1 = nullptr; // lblTitle(1)
    QSplitter *splitter = nullptr;
    QTreeWidget *tvTreeView = nullptr;
    QHeaderView *lvHeader = nullptr; // the details view's column "rcsw": caption and icon "stb"
    QListWidget *lvListView = nullptr;

    // Data roles of tree items and list items.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int TagRole = Qt::UserRole + 1;   // tree: mjbz (invalid for the root)
    static constexpr int ImageRole = Qt::UserRole + 2; // tree: image key; list: small icon key
    static constexpr int LargeIconRole = Qt::UserRole + 3;
    // Width of the details view's column.
    static constexpr int kListColumnTwips = 3000;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolBar();
    void buildTitles();
    void buildPanes();
    void connectPanes();
    void fillList(const DesktopListFill &fill);
    void sendKeyToTree(int key);
    void onSplitterMoved();
    void setListColumn(const QString &caption);
    void fitDetailsColumn();
    QString operatorCode() const;
    Connection &conn() const;

    QStandardItemModel *lvColumns_ = nullptr;
    Dispatcher dispatcher_;
    DesktopModel model_;
    int viewMode_ = 0;
    bool adjusting_ = false;
};

} // namespace ly
