#include "templates/CodeTreeWindow.h"

#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace ly {

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int kSplitterWidth = 90;
constexpr int kMinWindowWidth = 10000;
constexpr int kMinWindowHeight = 7000;

} // namespace

CodeTableDescription CodeTreeDescription::forTable(const QString &windowName, const QString &table,
                                                   const QString &codeColumn, const QString &nameColumn,
                                                   const QString &entityWord)
{
    CodeTableDescription d = CodeTableDescription::forCodeAndName(windowName, table, codeColumn, nameColumn, entityWord);
    d.columns += {{QStringLiteral("003"), QStringLiteral("CodeLevel")}, {QStringLiteral("004"), QStringLiteral("EndFlag")}};
    return d;
}

CodeTreeWindow::CodeTreeWindow(CodeTreeDescription description, QWidget *parent)
    : CodeTableWindow(description.table, parent), tree_(std::move(description))
{
    buildTree();
}

CodeTreeWindow::~CodeTreeWindow() = default;

void CodeTreeWindow::buildTree()
{
    // Read once: a tree of thousands of rows would decode the images per node.
    rootIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
    nodeIcon_ = style()->standardIcon(QStyle::SP_FileIcon);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    imgSplitter = new QWidget(this);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setFixedWidth(std::max(3, twipsToPixels(kSplitterWidth, this)));
    imgSplitter->setCursor(Qt::SplitHCursor);
    imgSplitter->installEventFilter(this);
    picSplitter = new QFrame(this);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setFrameShape(QFrame::VLine);
    picSplitter->setAutoFillBackground(true);
    picSplitter->setBackgroundRole(QPalette::Dark);
    picSplitter->setVisible(false);
    bodyLayout()->insertWidget(0, TreeView);
    bodyLayout()->insertWidget(1, imgSplitter);

    Label1 = new QLabel(QStringLiteral("编码方案:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Lbl_codescheme = new QLabel;
    Lbl_codescheme->setObjectName(QStringLiteral("Lbl_codescheme"));
    addOwnRow(Label1, Lbl_codescheme);

    setMinimumSize(twipsToPixels(kMinWindowWidth, this), twipsToPixels(kMinWindowHeight, this));
    resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));

    connect(CzxsGrid, &Grid::Click, this, guarded(this, &CodeTreeWindow::gridClicked));
    connect(TreeView, &QTreeWidget::itemClicked, this, guarded(this, &CodeTreeWindow::nodeClicked));
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (nodeKey(item) != QLatin1String("T"))
            item->setData(0, ImageRole, tree_.expandedImage);
    });
    connect(TreeView, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *item) {
        if (nodeKey(item) != QLatin1String("T"))
            item->setData(0, ImageRole, QStringLiteral("Cl"));
    });
    // 刷新 reads the list (the code table window's own step), then the tree.
    if (QAction *refresh = toolButton(QStringLiteral("sx")))
        connect(refresh, &QAction::triggered, this, guarded([this] {
                    if (tree_.rebuildTreeOnRefresh)
                        Add_Tree();
                }));
}

// --- opening -------------------------------------------------------------------

void CodeTreeWindow::OnLoad()
{
    int x = splitterX_;
    SizeControls(x);
    Add_Tree();
    Text_CodScheme();
    CodeTableWindow::OnLoad();
    // The captions follow the description (an opener may have set the
    // entity word), so a long word never covers the fields.
    for (const CodeTableField &f : std::as_const(desc_.fields))
        if (QLabel *caption = TsLabel.value(f.index))
            caption->setText(f.caption);
}

void CodeTreeWindow::blankWindow()
{
    TreeView->clear();
    CodeTableWindow::blankWindow();
}

void CodeTreeWindow::Text_CodScheme()
{
    const std::optional<CodeScheme> read = CodeScheme::read(Session::current().DataConnect(), tree_.schemeItem);
    scheme_ = read.value_or(CodeScheme());
    SchemeDigits = scheme_.digits();
    Lbl_codescheme->setText(scheme_.stars());
    if (!read && !tree_.messages.missingScheme.isEmpty())
        ShowMsg(tree_.messages.missingScheme, MsgOk, IconStop);
}

// --- the tree ---------------------------------------------------------------------

QString CodeTreeWindow::nodeText(const QString &code, const QString &name)
{
    return QLatin1Char('(') + code + QLatin1Char(')') + name;
}

QString CodeTreeWindow::nodeKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString CodeTreeWindow::nodeImage(const QTreeWidgetItem *item)
{
    return item ? item->data(0, ImageRole).toString() : QString();
}

QTreeWidgetItem *CodeTreeWindow::node(const QString &key) const
{
    QTreeWidgetItem *root = TreeView->topLevelItemCount() > 0 ? TreeView->topLevelItem(0) : nullptr;
    if (!root)
        return nullptr;
    if (nodeKey(root) == key)
        return root;
    // Keys are unique; the tree holds one node per row.
    QList<QTreeWidgetItem *> stack{root};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeLast();
        for (int i = 0; i < it->childCount(); ++i) {
            QTreeWidgetItem *child = it->child(i);
            if (nodeKey(child) == key)
                return child;
            stack << child;
        }
    }
    return nullptr;
}

QTreeWidgetItem *CodeTreeWindow::addNode(QTreeWidgetItem *parent, const QString &code, const QString &name,
                                         bool hasChildren)
{
    return addKeyedNode(parent, QStringLiteral("T") + code, nodeText(code, name),
                        hasChildren ? QStringLiteral("Cl") : QStringLiteral("C"));
}

QTreeWidgetItem *CodeTreeWindow::addKeyedNode(QTreeWidgetItem *parent, const QString &key, const QString &text,
                                              const QString &image)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setIcon(0, nodeIcon_);
    return item;
}

QTreeWidgetItem *CodeTreeWindow::addRootNode()
{
    TreeView->clear();
    auto *root = new QTreeWidgetItem;
    root->setText(0, tree_.rootText.isEmpty() ? desc_.entityWord : tree_.rootText);
    root->setData(0, KeyRole, QStringLiteral("T"));
    root->setData(0, ImageRole, QStringLiteral("T"));
    root->setIcon(0, rootIcon_);
    return root;
}

void CodeTreeWindow::placeTree(QTreeWidgetItem *root)
{
    // The whole tree goes in at once: a view told of each node as it comes
    // would take long over thousands of them.
    TreeView->addTopLevelItem(root);
    root->setExpanded(true);
    if (tree_.openFullyExpanded)
        expandWholeTree();
}

void CodeTreeWindow::expandWholeTree()
{
    // Right after the nodes went in the view lays itself out later, once, so
    // expanding node by node costs little.
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
        stack << TreeView->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeLast();
        if (it->childCount() == 0)
            continue;
        it->setExpanded(true);
        if (nodeKey(it) != QLatin1String("T"))
            it->setData(0, ImageRole, tree_.expandedImage);
        for (int i = 0; i < it->childCount(); ++i)
            stack << it->child(i);
    }
}

void CodeTreeWindow::Add_Tree()
{
    QTreeWidgetItem *root = addRootNode();
    const QString &t = desc_.table, &code = desc_.codeColumn, &name = desc_.nameColumn, &parentCol = tree_.parentColumn;
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT t.%2 AS code, t.%3 AS name, t.%4 AS parent, "
                       "(SELECT COUNT(*) FROM %1 c WHERE c.%4 = t.%2) AS mj FROM %1 t ORDER BY t.%2")
            .arg(t, code, name, parentCol));
    QHash<QString, QTreeWidgetItem *> byCode;
    const int cCode = rs.fieldIndex(u"code"), cName = rs.fieldIndex(u"name"), cParent = rs.fieldIndex(u"parent"),
              cCount = rs.fieldIndex(u"mj");
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString c = rs.text(i, cCode).trimmed();
        const QString parent = rs.text(i, cParent).trimmed();
        // Code order puts a parent before its children; a row whose parent is
        // missing (written outside these windows) is shown on the first level.
        QTreeWidgetItem *under = parent.isEmpty() ? root : byCode.value(parent, root);
        QTreeWidgetItem *item = addNode(under, c, rs.text(i, cName).trimmed(), rs.toInt64(i, cCount) >= 1);
        byCode.insert(c, item);
    }
    placeTree(root);
}

void CodeTreeWindow::gridClicked()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // A row without a node (stored elsewhere since the tree was built)
    // selects nothing; the tree takes the focus all the same.
    if (QTreeWidgetItem *item = node(QStringLiteral("T") + code)) {
        TreeView->setCurrentItem(item);
        TreeView->scrollToItem(item);
    }
    TreeView->setFocus(Qt::OtherFocusReason);
}

void CodeTreeWindow::nodeClicked(QTreeWidgetItem *item)
{
    const QString code = nodeKey(item).mid(1).trimmed();
    if (code.isEmpty())
        return; // the root names no row
    const int row = findCodeRow(code);
    if (row >= 0)
        CzxsGrid->Select(row, 0);
}

// --- the code rule ------------------------------------------------------------------

bool CodeTreeWindow::CheckHeaderField(int index)
{
    EntryField *f = field(index);
    if (index != 0 || !f || f->fieldLayout().check != ContentCheck::WindowAction)
        return CodeTableWindow::CheckHeaderField(index);
    if (f->isChecked())
        return true;
    return CheckTreeCode();
}

bool CodeTreeWindow::CheckTreeCode()
{
    EntryField *f = field(0);
    if (!f)
        return true;
    const QString code = f->text().trimmed();
    if (code.isEmpty()) {
        setFieldValue(0, f->text(), QString()); // the required rule refuses an empty code
        return true;
    }
    const int level = scheme_.levelOf(code);
    if (level == 0) {
        ShowMsg(tree_.messages.invalidCode, MsgOk, IconStop);
        focusField(0);
        return false;
    }
    QString parent;
    if (level > 1) {
        parent = scheme_.parentOf(code);
        // The table, not the list as last read: a parent stored meanwhile
        // elsewhere is found, one deleted elsewhere is not.
        if (!parentExists(parent)) {
            NewParentCode.clear();
            ShowMsg(tree_.messages.noParent, MsgOk, IconStop);
            focusField(0);
            return false;
        }
    }
    NewParentCode = parent;
    NewCodeLevel = level;
    setFieldValue(0, f->text(), f->tag());
    return true;
}

bool CodeTreeWindow::parentExists(const QString &parent)
{
    return Session::current()
        .DataConnect()
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(desc_.table, desc_.codeColumn), {parent})
        .isValid();
}

QString CodeTreeWindow::schemeParent(const QString &code) const
{
    return scheme_.levelOf(code) > 1 ? scheme_.parentOf(code) : QString();
}

RecordSet CodeTreeWindow::lockRow(Connection &conn, const QString &code) const
{
    return conn.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(desc_.table, desc_.codeColumn) +
                          conn.dialect().forUpdate(),
                      {code});
}

// --- adding --------------------------------------------------------------------------------

void CodeTreeWindow::AddRecord()
{
    const QString current = isDataRow() ? currentCode() : QString();
    if (!checkEditRight(true))
        return;
    BeginNewRecord();
    if (!tree_.prefillCodeOnAdd || current.isEmpty())
        return;
    if (EntryField *f = field(0); f && f->isEnabled() && !f->isReadOnly()) {
        setFieldValue(0, current);
        f->markUnchecked(); // the start of a child's code: checked when saving
        f->setCursorPosition(int(current.size()));
    }
}

// --- saving ----------------------------------------------------------------------------

void CodeTreeWindow::addOwnValues(QVariantMap &values, bool adding)
{
    if (!adding)
        return; // an edit changes the name (and the copy's own columns) only
    // Parent and level follow from the code the rule has just passed.
    const QString code = values.value(desc_.codeColumn).toString().trimmed();
    NewCodeLevel = scheme_.levelOf(code);
    NewParentCode = NewCodeLevel > 1 ? scheme_.parentOf(code) : QString();
    values.insert(tree_.parentColumn, NewParentCode); // '' is written as NULL where the column refers
    values.insert(QStringLiteral("CodeLevel"), NewCodeLevel);
    if (tree_.keepsEndFlag)
        values.insert(QStringLiteral("EndFlag"), 1);
}

void CodeTreeWindow::insertRecord(Connection &conn, const QVariantMap &values)
{
    const QString parent = values.value(tree_.parentColumn).toString().trimmed();
    if (parent.isEmpty()) {
        CodeTableWindow::insertRecord(conn, values);
        return;
    }
    // The parent first, then the child: a delete of the parent's last child
    // on another workstation waits for this insert or runs before it.
    const RecordSet locked = lockRow(conn, parent);
    if (locked.recordCount() == 0)
        throw RuleRefusal(tree_.messages.noParent);
    checkLockedParent(locked, values);
    CodeTableWindow::insertRecord(conn, values);
    if (tree_.keepsEndFlag)
        conn.execute(QStringLiteral("UPDATE %1 SET EndFlag = 0 WHERE %2 = ?").arg(desc_.table, desc_.codeColumn),
                     {parent});
}

void CodeTreeWindow::rowSaved(bool adding, const QString &code)
{
    // The row is committed: nothing of the tree or the list makes it a failed save.
    try {
        treeAfterSave(adding, code);
    } catch (const std::exception &) {
    }
    NewParentCode.clear();
    NewCodeLevel = 0;
}

void CodeTreeWindow::treeAfterSave(bool adding, const QString &code)
{
    const QString name = field(1) ? field(1)->text().trimmed() : QString();
    if (!adding) {
        // The save has been committed: a row without its node (added
        // elsewhere since the tree was built) gets the tree rebuilt.
        const int row = findCodeRow(code);
        const QString shownName = row >= 0 ? CzxsGrid->TextMatrix(row, gridLayout_.ColOf(u"002")).trimmed() : name;
        if (QTreeWidgetItem *item = node(QStringLiteral("T") + code))
            item->setText(0, nodeText(code, shownName.isEmpty() ? name : shownName));
        else
            Add_Tree();
        return;
    }
    const QString parent = NewParentCode;
    const int level = NewCodeLevel;
    QTreeWidgetItem *under = level <= 1 ? node(QStringLiteral("T")) : node(QStringLiteral("T") + parent);
    if (!under) {
        Add_Tree();
    } else {
        // The saved name as stored: the panel has been cleared for the next row.
        const int row = findCodeRow(code);
        const QString stored = row >= 0 ? CzxsGrid->TextMatrix(row, gridLayout_.ColOf(u"002")).trimmed() : QString();
        QTreeWidgetItem *item = addNode(under, code, stored, false);
        if (level > 1) {
            for (QTreeWidgetItem *p = under; p; p = p->parent())
                p->setExpanded(true);
            TreeView->scrollToItem(item);
        }
    }
    // The list is read again (with the parent's leaf flag), the new row selected.
    LoadRecords();
    const int row = findCodeRow(code);
    if (row >= 0)
        CzxsGrid->Select(row, std::max(0, gridLayout_.ColOf(u"001")));
}

// --- deleting ----------------------------------------------------------------------------

bool CodeTreeWindow::mayDelete()
{
    // Asked first for the message; the delete's transaction asks again.
    const long long children = Session::current()
                                   .DataConnect()
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                               .arg(desc_.table, tree_.parentColumn),
                                           {currentCode()})
                                   .toLongLong();
    if (children > 0) {
        ShowMsg(tree_.messages.hasChildren, MsgOk, IconStop);
        return false;
    }
    return true;
}

void CodeTreeWindow::beforeDeleteRow(Connection &conn, const QString &code)
{
    // The parent before the row, as an insert locks them.
    if (const QString parent = schemeParent(code); tree_.keepsEndFlag && !parent.isEmpty())
        lockRow(conn, parent);
    lockRow(conn, code);
    const long long children =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(desc_.table, tree_.parentColumn), {code})
            .toLongLong();
    if (children > 0)
        throw RuleRefusal(tree_.messages.hasChildren);
}

void CodeTreeWindow::deleteRelatedRows(Connection &conn, const QString &code)
{
    // The parent follows from the code by the scheme; a first-level code, or
    // one that fits no level, touches no other row.
    const QString parent = schemeParent(code);
    if (!tree_.keepsEndFlag || parent.isEmpty())
        return;
    conn.execute(QStringLiteral("UPDATE %1 SET EndFlag = CASE WHEN EXISTS (SELECT 1 FROM %1 c WHERE c.%3 = ?) "
                                "THEN 0 ELSE 1 END WHERE %2 = ?")
                     .arg(desc_.table, desc_.codeColumn, tree_.parentColumn),
                 {parent, parent});
}

void CodeTreeWindow::rowDeleted(const QString &code)
{
    Add_Tree();
    if (tree_.reloadAfterDelete)
        LoadRecords();
    else
        CodeTableWindow::rowDeleted(code);
}

// --- states ---------------------------------------------------------------------------------

void CodeTreeWindow::EnterEditState()
{
    CodeTableWindow::EnterEditState();
    TreeView->setEnabled(false);
}

void CodeTreeWindow::EnterBrowseState()
{
    CodeTableWindow::EnterBrowseState();
    TreeView->setEnabled(true);
}

// --- layout and the splitter ------------------------------------------------------------------

void CodeTreeWindow::SizeControls(int &x)
{
    const int windowWidth = pixelsToTwips(width(), this);
    if (x < 2000)
        x = 2000;
    if (x > windowWidth - 5000)
        x = windowWidth - 5000;
    splitterX_ = x;
    TreeView->setFixedWidth(std::max(1, twipsToPixels(x - 100, this)));
}

void CodeTreeWindow::resizeEvent(QResizeEvent *event)
{
    CodeTableWindow::resizeEvent(event);
    if (picSplitter->isVisible())
        picSplitter->resize(picSplitter->width(), imgSplitter->height());
}

void CodeTreeWindow::splitterPressed()
{
    const QPoint at = imgSplitter->mapTo(this, QPoint(0, 0));
    picSplitter->setGeometry(at.x(), at.y(), std::max(2, imgSplitter->width() / 2),
                             std::max(1, imgSplitter->height() - twipsToPixels(20, this)));
    picSplitter->show();
    picSplitter->raise();
    SplitterDragging = true;
}

void CodeTreeWindow::splitterMoved(int xInBar)
{
    if (!SplitterDragging)
        return;
    const int windowWidth = pixelsToTwips(width(), this);
    int x = pixelsToTwips(imgSplitter->mapTo(this, QPoint(0, 0)).x() + xInBar, this);
    x = std::clamp(x, 1000, std::max(1000, windowWidth - 1000));
    picSplitter->move(twipsToPixels(x, this), picSplitter->y());
}

void CodeTreeWindow::splitterReleased()
{
    if (!SplitterDragging)
        return;
    int x = pixelsToTwips(picSplitter->x(), this);
    SizeControls(x);
    picSplitter->hide();
    SplitterDragging = false;
}

bool CodeTreeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            splitterPressed();
            return true;
        case QEvent::MouseMove:
            splitterMoved(int(static_cast<QMouseEvent *>(event)->position().x()));
            return true;
        case QEvent::MouseButtonRelease:
            splitterReleased();
            return true;
        default:
            break;
        }
    }
    return CodeTableWindow::eventFilter(watched, event);
}

} // namespace ly
