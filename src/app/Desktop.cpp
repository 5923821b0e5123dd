/*
 * Turns the function table xt_xtgnb into a folder tree with a list beside it, and starts the
 * function an operator chooses. DesktopModel reads the rows and works out nodes and items;
 * Xt_Control shows them and hands a chosen function code to dispatcher_. Tree nodes and list items
 * carry a key, "T" followed by the row's gnbm, which leads a click back to its row. The model
 * remembers in listParent_ which folder the list shows, so a repeated click does not read it
 * again. The constructor leaves the tree empty until rebuildTree is called. Pane widths are
 * limited in twips and set in pixels.
 */
#include "app/Desktop.h"

#include "widgets/ActionGuard.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "widgets/WaitWindows.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ly {

namespace {

// The blank at the end is needed: readRows appends the condition or the ORDER BY directly.
const QString kColumns = QStringLiteral("SELECT gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID FROM xt_xtgnb ");

FunctionRow functionRow(const RecordSet &rs)
{
    FunctionRow r;
    r.gnbm = rs.trimmed(u"gnbm");
    r.sjgnbm = rs.trimmed(u"sjgnbm");
    r.gnmc = rs.trimmed(u"gnmc");
    r.gnsy = rs.trimmed(u"gnsy");
    r.mjbz = rs.toBool(u"mjbz");
    r.id = rs.toInt(u"ID");
    // Only a MenuList of 1 shows the entry; NULL and other numbers hide it.
    r.shown = !rs.isNull(u"MenuList") && rs.toInt(u"MenuList") == 1;
    return r;
}

// Rows of the function table, in code order; `shownOnly` keeps the entries
// whose MenuList is 1.
QVector<FunctionRow> readRows(Connection &conn, const QString &where, const QVariantList &args, bool shownOnly)
{
    // The order carries meaning: buildTree counts on a folder such as "01" coming before its entry
    // "0101", and on the lowest gnbm coming first among rows with the same gnsy. Values belong in
    // args, as `where` becomes part of the SQL text.
    RecordSet rs = conn.query(kColumns + where + QStringLiteral(" ORDER BY gnbm"), args);
    QVector<FunctionRow> rows;
    rows.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        FunctionRow r = functionRow(rs);
        if (!shownOnly || r.shown)
            rows << r;
    }
    return rows;
}

// Finds hidden entries too, since shownOnly is false here.
std::optional<FunctionRow> entryOf(Connection &conn, const QString &gnbm)
{
    const QVector<FunctionRow> rows = readRows(conn, QStringLiteral("WHERE gnbm = ?"), {gnbm}, false);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

DesktopItem itemOf(const FunctionRow &row)
{
    DesktopItem i;
    i.key = u'T' + row.gnbm;
    i.text = row.gnmc;
    i.leaf = row.mjbz;
    i.largeIcon = row.mjbz ? QStringLiteral("y") : QStringLiteral("i");
    i.smallIcon = row.mjbz ? QStringLiteral("gnqx") : QStringLiteral("stb");
    return i;
}

// Undoes the "T" put before a gnbm: "T0101" gives "0101", and the root's key "T" gives an empty
// code.
QString keyCode(const QString &key) { return key.startsWith(u'T') ? key.mid(1) : key; }

} // namespace

// ---------------------------------------------------------------- model

QString DesktopModel::rootText() { return productTitle(); }

// Gives the nodes in an order where a parent stands before its children, which Cshgns needs to
// hang each item on one that exists. An entry appears only if it is shown, its gnsy is granted and
// its folder has a node already, so refusing a folder also removes what lies below it.
QVector<DesktopNode> DesktopModel::buildTree(Connection &conn, const QString &operatorCode)
{
    // One read of the whole table: the shown entries and, from every row, the
    // right position of each code (a code on several rows counts by its row
    // with the lowest function code, as the rights check finds it).
    const QVector<FunctionRow> all = readRows(conn, QString(), {}, false);
    QHash<QString, int> positions;
    positions.reserve(all.size());
    for (const FunctionRow &r : all) {
        const QString code = r.gnsy.toLower();
        if (!code.isEmpty() && !positions.contains(code))
            positions.insert(code, r.id);
    }
    const RightsSnapshot rights = RightsSnapshot::load(conn, operatorCode, false);

    QVector<DesktopNode> nodes;
    DesktopNode root;
    root.key = QStringLiteral("T");
    root.text = rootText();
    root.image = QStringLiteral("xttb");
    nodes << root;
    // The keys placed so far, used both to find a parent and to refuse a second node with the same
    // key. The root is in from the start, because entries without a sjgnbm hang on it.
    QSet<QString> keys{root.key};

    // The groups set the outer order and gnbm the order within each. A row whose gnbm starts with
    // none of the group prefixes is left out.
    for (const QString &group : desktopGroups()) {
        for (const FunctionRow &r : all) {
            if (!r.shown || !r.gnbm.startsWith(group))
                continue;
            // A row without a gnsy gets no node, folders included. Any other code is in positions,
            // which was filled from hidden rows as well.
            if (r.gnsy.isEmpty() || !rights.granted(positions.value(r.gnsy.toLower())))
                continue;
            // A sjgnbm of "01" gives "T01"; an empty one gives "T", the root.
            const QString parentKey = u'T' + r.sjgnbm;
            if (!keys.contains(parentKey))
                continue; // its folder is not shown to this operator
            DesktopNode n;
            n.key = u'T' + r.gnbm;
            // Reached twice when a gnbm is repeated in the table or fits two group prefixes; the
            // first node stays.
            if (keys.contains(n.key))
                continue;
            n.parentKey = parentKey;
            n.text = r.gnmc;
            n.image = r.mjbz ? QStringLiteral("gnqx") : r.sjgnbm.isEmpty() ? QStringLiteral("kpgl") : QStringLiteral("stb");
            n.tag = r.mjbz;
            // Opens the upper levels only: an entry with sjgnbm "" opens the root and one with
            // "01" opens T01, while one with "0101" leaves its folder closed.
            n.expandParent = r.sjgnbm.size() <= 2;
            keys.insert(n.key);
            nodes << n;
        }
    }
    return nodes;
}

// Works out the list for a clicked tree node: a folder gives its own entries, a leaf those of the
// folder it lies in. A result with `changed` false tells the caller to leave the list as it is.
DesktopListFill DesktopModel::nodeClicked(Connection &conn, const QString &key, std::optional<bool> tag,
                                          const QString &operatorCode)
{
    if (!tag)
        return {}; // the root
    const QString code = keyCode(key);
    QVector<FunctionRow> rows;
    if (!*tag) {
        // One mouse click can arrive twice, as itemClicked and as currentItemChanged; this test
        // makes the second call end without a query.
        if (code == listParent_)
            return {};
        listParent_ = code;
        rows = readRows(conn, QStringLiteral("WHERE sjgnbm = ?"), {code}, true);
    } else {
        // A leaf shows its siblings.
        rows = readRows(conn, QStringLiteral("WHERE sjgnbm = (SELECT b.sjgnbm FROM xt_xtgnb b WHERE b.gnbm = ?)"),
                        {code}, true);
        // The rows all share one sjgnbm, so the first speaks for them. Going from leaf to leaf in
        // the folder already listed changes nothing.
        if (rows.isEmpty() || rows.first().sjgnbm == listParent_)
            return {};
        listParent_ = rows.first().sjgnbm;
    }
    const RightsSnapshot rights = RightsSnapshot::load(conn, operatorCode, true);
    DesktopListFill fill;
    // Set even when no entry is granted: the list is then emptied, so it does not go on showing
    // the previous folder.
    fill.changed = true;
    fill.caption = QStringLiteral("明细");
    for (const FunctionRow &r : std::as_const(rows))
        if (rights.granted(r.gnsy))
            fill.items << itemOf(r);
    return fill;
}

// Gives either a code to dispatch, for a leaf, or a new list, for a folder. An empty key or a row
// that is no longer in the table gives neither, and the caller does nothing.
DesktopModel::ListActivation DesktopModel::listItemActivated(Connection &conn, const QString &key,
                                                             const QString &treeCaption)
{
    ListActivation out;
    if (key.isEmpty())
        return out;
    const std::optional<FunctionRow> row = entryOf(conn, keyCode(key));
    if (!row)
        return out;
    if (row->mjbz) {
        out.dispatch = row->gnsy;
        return out;
    }
    // A folder opens inside the list with all its entries; opening one still
    // goes through the dispatcher's rights check.
    listParent_.clear();
    // With listParent_ cleared, a click on the folder listed before fills the list again, although
    // the tree's current node has not changed.
    out.fill.changed = true;
    out.fill.caption = treeCaption;
    for (const FunctionRow &r : readRows(conn, QStringLiteral("WHERE sjgnbm = ?"), {row->gnbm}, true))
        out.fill.items << itemOf(r);
    return out;
}

// Gives the gnsy of folders as well as leaves; the root has no code and gives nothing. Leaving out
// nodes with children is up to the caller.
std::optional<QString> DesktopModel::treeNodeActivated(Connection &conn, const QString &key)
{
    const QString code = keyCode(key);
    if (code.isEmpty())
        return std::nullopt;
    const std::optional<FunctionRow> row = entryOf(conn, code);
    if (!row)
        return std::nullopt;
    return row->gnsy;
}

// Keeps the tree at least 3500 twips wide and leaves at least 1500 beside it. With a desktop of
// 10000, 2000 becomes 3500 and 9000 becomes 8500. The upper limit is applied last and wins when
// both cannot hold: at a width of 4000 the result is 2500.
int clampSplitter(int x, int desktopWidth)
{
    if (x < 3500)
        x = 3500;
    if (x > desktopWidth - 1500)
        x = desktopWidth - 1500;
    return x;
}

// For x = 5000 and a width of 12000 the tree gets 5000, the list starts at 5040 and is 6860 wide.
// It ends at 11900, 100 twips before the right edge.
DesktopLayout desktopLayout(int x, int desktopWidth)
{
    DesktopLayout l;
    l.treeWidth = clampSplitter(x, desktopWidth);
    l.listLeft = l.treeWidth + 40;
    l.listWidth = desktopWidth - (l.treeWidth + 140);
    return l;
}

// ---------------------------------------------------------------- window

namespace {

// A key not named here gets the closed folder, so a misspelt one shows no error.
QIcon imageIcon(const QString &key)
{
    QStyle *st = QApplication::style();
    if (key == QLatin1String("xttb"))
        return st->standardIcon(QStyle::SP_ComputerIcon);
    if (key == QLatin1String("gnqx") || key == QLatin1String("y"))
        return st->standardIcon(QStyle::SP_FileIcon);
    if (key == QLatin1String("kpgl"))
        return st->standardIcon(QStyle::SP_DriveHDIcon);
    if (key == QLatin1String("szk"))
        return st->standardIcon(QStyle::SP_DirOpenIcon);
    return st->standardIcon(QStyle::SP_DirClosedIcon); // "stb", "i"
}

// The key is stored beside the icon because an icon cannot be turned back into its key.
void setImage(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, Xt_Control::ImageRole, key);
    item->setIcon(0, imageIcon(key));
}

} // namespace

// The order of the calls matters: the build methods create the widgets that connectPanes,
// setListColumn and setViewMode use without a null test.
Xt_Control::Xt_Control(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Xt_Control"));
    setWindowTitle(QStringLiteral("桌面"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(tbToolBar);
    buildTitles();
    layout->addWidget(picTitles);
    buildPanes();
    layout->addWidget(splitter, 1);
    connectPanes();

    // The splitter bar is 40 twips wide: the list starts 40 after the tree.
    splitter->setHandleWidth(std::max(1, twipsToPixels(40, this)));
    setMinimumWidth(twipsToPixels(3000, this));
    setListColumn(QStringLiteral("明细"));
    setViewMode(0);
    // The wait window is made now, so the first list query does not wait for it.
    Xt_Wait::preload();
}

// Up and down the tree, then the four list views.
void Xt_Control::buildToolBar()
{
    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The key is both the button's text and its object name; setViewMode finds the view buttons by
    // that name.
    auto addButton = [this](const QString &key, QStyle::StandardPixmap pix) {
        QAction *a = tbToolBar->addAction(style()->standardIcon(pix), key);
        a->setObjectName(key);
        return a;
    };
    connect(addButton(QStringLiteral("返回"), QStyle::SP_ArrowUp), &QAction::triggered, this,
            [this] { sendKeyToTree(Qt::Key_Up); });
    connect(addButton(QStringLiteral("向前"), QStyle::SP_ArrowDown), &QAction::triggered, this,
            [this] { sendKeyToTree(Qt::Key_Down); });
    tbToolBar->addSeparator();
    // A QActionGroup is exclusive unless told otherwise, so checking one view button unchecks the
    // others.
    auto *views = new QActionGroup(this);
    // The position in this list is the view mode passed to setViewMode, whose own list of keys
    // must stay in the same order.
    const QList<QPair<QString, QStyle::StandardPixmap>> viewButtons{
        {QStringLiteral("大图标"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("小图标"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("列表"), QStyle::SP_FileDialogListView},
        {QStringLiteral("详细资料"), QStyle::SP_FileDialogDetailedView}};
    for (int i = 0; i < viewButtons.size(); ++i) {
        QAction *a = addButton(viewButtons.at(i).first, viewButtons.at(i).second);
        a->setCheckable(true);
        a->setChecked(i == 0);
        views->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setViewMode(i); });
    }
}

void Xt_Control::buildTitles()
{
    picTitles = new QWidget(this);
    picTitles->setObjectName(QStringLiteral("picTitles"));
    auto *titles = new QHBoxLayout(picTitles);
    titles->setContentsMargins(2, 2, 2, 2);
    lblTitle0 = new QLabel(QStringLiteral("澜岳ERP5.0"), picTitles);
    lblTitle0->setObjectName(QStringLiteral("lblTitle0"));
    lblTitle1 = new QLabel(QStringLiteral(" 列表视图:"), picTitles);
    lblTitle1->setObjectName(QStringLiteral("lblTitle1"));
    titles->addWidget(lblTitle0);
    titles->addWidget(lblTitle1, 1);
}

// The tree and, beside it, the list under its details header.
void Xt_Control::buildPanes()
{
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("imgSplitter"));
    // Without this a drag could fold a pane away to nothing.
    splitter->setChildrenCollapsible(false);
    tvTreeView = new QTreeWidget(splitter);
    tvTreeView->setObjectName(QStringLiteral("tvTreeView"));
    tvTreeView->setHeaderHidden(true);
    tvTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *listPane = new QWidget(splitter);
    auto *listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    // The details view's one column, "rcsw", 3000 twips wide under its header.
    lvColumns_ = new QStandardItemModel(0, 1, this);
    // A QListWidget has no header of its own, so this one stands above it on a model without rows.
    // Only fitDetailsColumn ties the column's width to the list's entries.
    lvHeader = new QHeaderView(Qt::Horizontal, listPane);
    lvHeader->setObjectName(QStringLiteral("lvHeader"));
    lvHeader->setModel(lvColumns_);
    lvHeader->setSectionResizeMode(QHeaderView::Interactive);
    lvHeader->setStretchLastSection(false);
    lvHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvHeader->setVisible(false);
    lvListView = new QListWidget(listPane);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(lvHeader);
    listLayout->addWidget(lvListView, 1);
    splitter->addWidget(tvTreeView);
    splitter->addWidget(listPane);
    // Gives the extra width to the list pane when the splitter grows.
    splitter->setStretchFactor(1, 1);
}

void Xt_Control::connectPanes()
{
    // Both signals are needed. Moving with the keys changes only the current item, while a click
    // on the node that is already current changes none, yet must bring its list back after a
    // folder was opened inside the list.
    connect(tvTreeView, &QTreeWidget::itemClicked, this, guarded([this](QTreeWidgetItem *item) { treeNodeClicked(item); }));
    connect(tvTreeView, &QTreeWidget::currentItemChanged, this,
            guarded([this](QTreeWidgetItem *current) { treeNodeClicked(current); }));
    connect(tvTreeView, &QTreeWidget::itemDoubleClicked, this,
            guarded([this](QTreeWidgetItem *item) { treeNodeActivated(item); }));
    // A folder shows open while it is expanded; the root and node T33 keep their images.
    const auto folderImage = [](QTreeWidgetItem *item, const QString &image) {
        const QString key = item->data(0, KeyRole).toString();
        if (key != QLatin1String("T") && key != QLatin1String("T33"))
            setImage(item, image);
    };
    connect(tvTreeView, &QTreeWidget::itemExpanded, this,
            [folderImage](QTreeWidgetItem *item) { folderImage(item, QStringLiteral("szk")); });
    connect(tvTreeView, &QTreeWidget::itemCollapsed, this,
            [folderImage](QTreeWidgetItem *item) { folderImage(item, QStringLiteral("stb")); });
    connect(lvListView, &QListWidget::itemDoubleClicked, this,
            guarded([this](QListWidgetItem *item) { listItemActivated(item); }));
    connect(splitter, &QSplitter::splitterMoved, this, [this] { onSplitterMoved(); });
    // Enter is handled for both panes in eventFilter.
    tvTreeView->installEventFilter(this);
    lvListView->installEventFilter(this);

    // Dragging the header's edge resizes the entries below it in the details view.
    connect(lvHeader, &QHeaderView::sectionResized, this, [this] { fitDetailsColumn(); });
}

Xt_Control::~Xt_Control() = default;

QString Xt_Control::operatorCode() const { return Session::current().ctx.Str_OperatorCode; }

Connection &Xt_Control::conn() const { return Session::current().DataConnect(); }

// Hides the tree while it is refilled and shows it again on failure too, before the exception goes
// on to the caller.
void Xt_Control::rebuildTree()
{
    tvTreeView->setVisible(false);
    // Clearing the tree would otherwise report a change of the current item and start
    // treeNodeClicked in the middle of the rebuild.
    const QSignalBlocker block(tvTreeView);
    tvTreeView->clear();
    try {
        Cshgns();
    } catch (...) {
        tvTreeView->setVisible(true);
        throw;
    }
    tvTreeView->setVisible(true);
}

// Creates the items in one pass over the nodes, looking up each parent by its key, and opens
// folders only after all children are in place. It only adds items, so the tree must be empty
// beforehand; rebuildTree sees to that.
void Xt_Control::Cshgns()
{
    const QVector<DesktopNode> nodes = DesktopModel::buildTree(conn(), operatorCode());
    QHash<QString, QTreeWidgetItem *> items;
    QList<QTreeWidgetItem *> toExpand;
    for (const DesktopNode &n : nodes) {
        QTreeWidgetItem *item = nullptr;
        if (n.parentKey.isEmpty()) {
            item = new QTreeWidgetItem(tvTreeView);
        } else {
            QTreeWidgetItem *parent = items.value(n.parentKey);
            if (!parent)
                continue;
            item = new QTreeWidgetItem(parent);
            if (n.expandParent)
                toExpand << parent;
        }
        item->setText(0, n.text);
        item->setData(0, KeyRole, n.key);
        // The root has no tag, and treeNodeClicked knows it by that: a missing value is different
        // from false, which marks a folder.
        if (n.tag)
            item->setData(0, TagRole, *n.tag);
        setImage(item, n.image);
        items.insert(n.key, item);
    }
    // With the signals blocked, itemExpanded does not reach the handler that changes the folder
    // image, so the open image is set by hand below.
    const QSignalBlocker block(tvTreeView);
    for (QTreeWidgetItem *item : std::as_const(toExpand)) {
        item->setExpanded(true);
        const QString key = item->data(0, KeyRole).toString();
        if (key != QLatin1String("T") && key != QLatin1String("T33"))
            setImage(item, QStringLiteral("szk"));
    }
}

DispatchOutcome Xt_Control::Zxxymk(const QString &gnsy) { return dispatcher_.Zxxymk(gnsy); }

// A null item is possible, since currentItemChanged reports one when no node is current any more.
// If reading the table fails, the list keeps its contents and the operator gets a message.
void Xt_Control::treeNodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QVariant tag = item->data(0, TagRole);
    const std::optional<bool> t = tag.isValid() ? std::optional<bool>(tag.toBool()) : std::nullopt;
    try {
        const DesktopListFill fill = model_.nodeClicked(conn(), item->data(0, KeyRole).toString(), t, operatorCode());
        if (fill.changed)
            fillList(fill);
    } catch (const DbError &) {
        ShowMsg(QStringLiteral("读取系统功能表时出错,请稍后再试!"), MsgOk, IconStop);
    }
}

// Nodes with children are left to the tree's own expanding and collapsing on a double click.
void Xt_Control::treeNodeActivated(QTreeWidgetItem *item)
{
    if (!item || item->childCount() > 0)
        return;
    // Declared outside the try so that the dispatch below runs outside it: a DbError from the
    // started function is then not reported as a failed read of the function table.
    std::optional<QString> code;
    try {
        code = DesktopModel::treeNodeActivated(conn(), item->data(0, KeyRole).toString());
    } catch (const DbError &) {
        ShowMsg(QStringLiteral("读取系统功能表时出错,请稍后再试!"), MsgOk, IconStop);
        return;
    }
    if (code)
        Zxxymk(*code);
}

void Xt_Control::listItemActivated(QListWidgetItem *item)
{
    if (!item || lvListView->count() == 0)
        return;
    // The caption of an opened folder is the text of the current tree node, not the folder's own
    // name; it is empty when no node is current.
    QTreeWidgetItem *node = tvTreeView->currentItem();
    DesktopModel::ListActivation a;
    try {
        a = model_.listItemActivated(conn(), item->data(KeyRole).toString(), node ? node->text(0) : QString());
    } catch (const DbError &) {
        ShowMsg(QStringLiteral("读取系统功能表时出错,请稍后再试!"), MsgOk, IconStop);
        return;
    }
    if (a.dispatch)
        Zxxymk(*a.dispatch);
    else if (a.fill.changed)
        fillList(a.fill);
}

void Xt_Control::fillList(const DesktopListFill &fill)
{
    // This deletes the items, including the one just activated, so a caller must have read its key
    // before coming here.
    lvListView->clear();
    setListColumn(fill.caption);
    for (const DesktopItem &i : fill.items) {
        auto *item = new QListWidgetItem(i.text, lvListView);
        item->setData(KeyRole, i.key);
        // Both image keys are kept so that setViewMode can change the icons without reading the
        // table again.
        item->setData(ImageRole, i.smallIcon);
        item->setData(LargeIconRole, i.largeIcon);
        item->setIcon(imageIcon(viewMode_ == 0 ? i.largeIcon : i.smallIcon));
    }
}

QString Xt_Control::listCaption() const
{
    const QStandardItem *column = lvColumns_->horizontalHeaderItem(0);
    return column ? column->text() : QString();
}

void Xt_Control::setListColumn(const QString &caption)
{
    auto *column = new QStandardItem(imageIcon(QStringLiteral("stb")), caption);
    column->setData(QStringLiteral("rcsw"), KeyRole);
    // The model takes ownership of the new header item and deletes the one it replaces.
    lvColumns_->setHorizontalHeaderItem(0, column);
    // Each new list sets the column back to its standard width, whatever the operator had dragged
    // it to.
    lvHeader->resizeSection(0, twipsToPixels(kListColumnTwips, this));
    // Needed although sectionResized leads there too, because that signal does not come when the
    // width stays the same.
    fitDetailsColumn();
}

void Xt_Control::fitDetailsColumn()
{
    // In the details view the entries stand in the column, as wide as it is.
    if (viewMode_ != 3) {
        // An invalid size turns the grid off, so the other views lay out the entries by their own
        // size.
        lvListView->setGridSize(QSize());
        return;
    }
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    // The row takes the taller of icon and text plus 4 pixels: an icon of 16 and a text height of
    // 13 give 20.
    lvListView->setGridSize(QSize(lvHeader->sectionSize(0), std::max(icon, fontMetrics().height()) + 4));
}

// The modes are 0 large icons, 1 small icons in rows, 2 small icons in columns and 3 a single
// column under the header. A number outside that range leaves the view as it is.
void Xt_Control::setViewMode(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    // Must be set before fitDetailsColumn is called, as that method reads it.
    viewMode_ = mode;
    const int small = style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int large = style()->pixelMetric(QStyle::PM_LargeIconSize);
    // On a change of view mode Qt adapts only properties the program has not set itself, so each
    // branch must set flow and wrapping; otherwise those of the previous mode would remain.
    switch (mode) {
    case 0:
        lvListView->setViewMode(QListView::IconMode);
        lvListView->setIconSize(QSize(large, large));
        lvListView->setFlow(QListView::LeftToRight);
        lvListView->setWrapping(true);
        break;
    case 1:
        lvListView->setViewMode(QListView::ListMode);
        lvListView->setIconSize(QSize(small, small));
        lvListView->setFlow(QListView::LeftToRight);
        lvListView->setWrapping(true);
        break;
    case 2:
        lvListView->setViewMode(QListView::ListMode);
        lvListView->setIconSize(QSize(small, small));
        lvListView->setFlow(QListView::TopToBottom);
        lvListView->setWrapping(true);
        break;
    default:
        lvListView->setViewMode(QListView::ListMode);
        lvListView->setIconSize(QSize(small, small));
        lvListView->setFlow(QListView::TopToBottom);
        lvListView->setWrapping(false);
        break;
    }
    lvListView->setResizeMode(QListView::Adjust);
    lvHeader->setVisible(mode == 3);
    fitDetailsColumn();
    for (int i = 0; i < lvListView->count(); ++i) {
        QListWidgetItem *item = lvListView->item(i);
        item->setIcon(imageIcon(item->data(mode == 0 ? LargeIconRole : ImageRole).toString()));
    }
    const QStringList keys{QStringLiteral("大图标"), QStringLiteral("小图标"), QStringLiteral("列表"),
                           QStringLiteral("详细资料")};
    // Keeps the buttons in step when the mode is set by code. setChecked does not emit triggered,
    // so this does not call setViewMode again.
    if (QAction *a = tbToolBar->findChild<QAction *>(keys.at(mode)))
        a->setChecked(true);
}

// Moves through the tree exactly as the arrow keys would, so the change of the current item fills
// the list as usual.
void Xt_Control::sendKeyToTree(int key)
{
    tvTreeView->setFocus();
    // sendEvent delivers at once and takes no ownership, which is why the events can live on the
    // stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(tvTreeView, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(tvTreeView, &release);
}

bool Xt_Control::eventFilter(QObject *watched, QEvent *event)
{
    // Handles Enter in both panes: in the tree it toggles a node with children or starts one
    // without, in the list it activates the current entry. Returning true keeps the key from the
    // widget; other keys go on as usual.
    if (event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (watched == tvTreeView) {
                if (QTreeWidgetItem *item = tvTreeView->currentItem()) {
                    if (item->childCount() > 0)
                        item->setExpanded(!item->isExpanded());
                    else
                        runGuarded([&] { treeNodeActivated(item); });
                }
                return true;
            }
            if (watched == lvListView) {
                runGuarded([&] { listItemActivated(lvListView->currentItem()); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the wanted tree width in twips and leaves the limited value in x for the caller.
void Xt_Control::SizeControls(int &x)
{
    const int width = pixelsToTwips(splitter->width(), this);
    x = clampSplitter(x, width);
    // The tree takes exactly x; the list the rest beyond the splitter bar.
    const int tree = twipsToPixels(x, this);
    // Makes onSplitterMoved ignore a move that comes from setSizes, so the two methods do not call
    // each other in a loop.
    adjusting_ = true;
    splitter->setSizes({tree, std::max(0, splitter->width() - tree - splitter->handleWidth())});
    adjusting_ = false;
}

// Corrects a drag only when it went past a limit. At 15 twips to the pixel, a tree dragged to 200
// pixels is 3000 twips and is put back to 3500; within the limits the sizes stay untouched.
void Xt_Control::onSplitterMoved()
{
    if (adjusting_)
        return;
    const QList<int> sizes = splitter->sizes();
    if (sizes.isEmpty())
        return;
    int x = pixelsToTwips(sizes.first(), this);
    const int clamped = clampSplitter(x, pixelsToTwips(splitter->width(), this));
    if (clamped != x)
        SizeControls(x);
}

// The tree's width is measured and limited again after each resize, so a window made narrower
// still leaves the list its share.
void Xt_Control::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QList<int> sizes = splitter->sizes();
    if (!sizes.isEmpty() && splitter->width() > 0) {
        int x = pixelsToTwips(sizes.first(), this);
        SizeControls(x);
    }
}

void Xt_Control::saveSettings(QSettings &settings) const
{
    // In the workspace the desktop sits in a frame; its place is the frame's.
    const QWidget *frame = qobject_cast<const QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    settings.beginGroup(QStringLiteral("Settings"));
    // A minimized frame has no useful place, so the values saved earlier stay; the view mode is
    // saved in either case.
    if (!frame->isMinimized()) {
        // For a maximized frame the place it would return to is saved, not the full area.
        const QRect g = frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
        settings.setValue(QStringLiteral("MainLeft"), QString::number(pixelsToTwips(g.x(), this)));
        settings.setValue(QStringLiteral("MainTop"), QString::number(pixelsToTwips(g.y(), this)));
        settings.setValue(QStringLiteral("MainWidth"), QString::number(pixelsToTwips(g.width(), this)));
        settings.setValue(QStringLiteral("MainHeight"), QString::number(pixelsToTwips(g.height(), this)));
    }
    settings.setValue(QStringLiteral("ViewMode"), QString::number(viewMode_));
    settings.endGroup();
}

// Really closes only once Bl_SystemExit is set, so whoever ends the program must set it first; the
// settings are saved on that path alone.
void Xt_Control::closeEvent(QCloseEvent *event)
{
    if (!Session::current().Bl_SystemExit) {
        // The desktop stays for the whole run: closing it only puts it aside.
        event->ignore();
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            frame->showMinimized();
        else
            showMinimized();
        return;
    }
    // A failure while saving the settings must not stop the program from ending, so it is dropped
    // and the close goes ahead.
    try {
        QSettings settings;
        saveSettings(settings);
    } catch (...) {
    }
    event->accept();
}

} // namespace ly
