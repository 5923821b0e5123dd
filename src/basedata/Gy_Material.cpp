/*
 * Runs the material window: a class tree or the query dialog chooses what the grid lists, and a
 * grid row opens in the record panel for editing. FormLoad reads the field and grid layouts, the
 * tree and the combo lists once per opening; closeEvent resets that state so that the next show
 * reads them again. Opening a row goes through openForEdit and ShowRecord, and SaveRecord writes
 * the panel back through a MaterialStore and refreshes the grid row. EditMode and CurrentRecordSql
 * tie these steps together: the first tells a new material from an edited one, the second names
 * the row an edit writes.
 */
#include "basedata/Gy_Material.h"
#include "widgets/ComboLists.h"

#include "basedata/Cg_CgwlflSet.h"
#include "basedata/MaterialQuery.h"
#include "widgets/ActionGuard.h"
#include "templates/CodeTableParts.h"
#include "widgets/EnterToTab.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "templates/QueryDialog.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "widgets/Twips.h"
#include "widgets/WaitWindows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "print/PageSetupWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kWindow = QStringLiteral("Gy_Material");
const QString kQuery = QStringLiteral("Gy_MaterialQuery");
const QString kLayoutCode = QStringLiteral("Gy_material");
// The order matters: FormLoad fills Lrcomb[k] from entry k.
const char *const kListCodes[MaterialPanelValues::kLists] = {"Gy_batchmeas", "Gy_abcsort", "Gy_propertyid"};

const ToolButtonDef kTools[] = {
    {"ymsz", "设置", nullptr, false}, {"dy", "打印", "点击或按Ctrl+P打印表格", false},
    {"yl", "预览", nullptr, false},   {"zj", "增加", "点击或按Ctrl+A增加记录", true},
    {"xg", "修改", nullptr, false},   {"sc", "删除", "点击或按Ctrl+D删除当前记录", false},
    {"cx", "查询", nullptr, true},    {"sx", "刷新", nullptr, false},
    {"bz", "帮助", nullptr, true},    {"fh", "退出", nullptr, false},
};

// Code 01 with name Steel gives (01)Steel.
QString nodeText(const QString &code, const QString &name)
{
    return QStringLiteral("(") + code + QStringLiteral(")") + name;
}

} // namespace

Gy_Material::Gy_Material(QWidget *parent) : RecordPanelWindow(parent)
{
    setObjectName(kWindow);
    setWindowTitle(QStringLiteral("物料档案设置"));
    setSizeGripEnabled(true);
    // The panel is built first because buildWindow walks panelTabChain_ to set the tab order.
    buildPanel();
    buildWindow();
}

Gy_Material::~Gy_Material()
{
    // Pairs with the filter buildWindow installs on qApp, so that no application event enters
    // eventFilter once destruction has begun.
    qApp->removeEventFilter(this);
}

void Gy_Material::buildWindow()
{
    // Sizes are in twips, 1440 to the inch, so the window opens at about 8.3 by 5.6 inches.
    resize(twipsToPixels(12000, this), twipsToPixels(8000, this));
    auto *outer = new QVBoxLayout(this);
    toolbars_ = new QHBoxLayout;
    setRecordActions([this] { LoadRecords(); }, [this] { openQueryDialog(); });
    SzToolbar = makeRecordToolbar(this, kTools, [this](const QString &key) { runToolbar(key); });
    // These keys must match those in kTools; bz and fh are the two left out.
    browseOnlyKeys_ = {QStringLiteral("ymsz"), QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("zj"),
                       QStringLiteral("xg"),   QStringLiteral("sc"), QStringLiteral("sx"), QStringLiteral("cx")};
    toolbars_->addWidget(SzToolbar);
    toolbars_->addStretch(1);
    outer->addLayout(toolbars_);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    Tree_List = new QTreeWidget(this);
    Tree_List->setObjectName(QStringLiteral("Tree_List"));
    Tree_List->setHeaderHidden(true);
    Tree_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    imgSplitter = new QFrame(this);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SplitHCursor);
    // At 96 dpi a pixel is 15 twips, so 60 twips make 4 pixels; the floor keeps the handle wide
    // enough to grab at lower resolutions.
    imgSplitter->setFixedWidth(std::max(4, twipsToPixels(60, this)));
    imgSplitter->installEventFilter(this);
    // This bar is in no layout, so a drag can move it freely over the tree and the tabs while they
    // keep their sizes.
    picSplitter = new QFrame(this);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setFrameShape(QFrame::Box);
    picSplitter->setStyleSheet(QStringLiteral("background: gray"));
    picSplitter->hide();

    buildListTabs();
    body->addWidget(Tree_List);
    body->addWidget(imgSplitter);
    // The stretch of 1 gives the tabs all width left over by the tree, whose own width
    // SizeControls fixes.
    body->addWidget(StTab, 1);
    outer->addLayout(body, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A single shot of 1 ms makes RunQuery start from the event loop, after the code that started
    // the timer has returned to it.
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &Gy_Material::RunQuery));
    connect(CzxsGrid, &Grid::DblClick, this, guarded(this, &Gy_Material::EditRecord));
    connect(Tree_List, &QTreeWidget::itemClicked, this, guarded([this](QTreeWidgetItem *item) { nodeClicked(item); }));

    // Starting at 1 links each control to the one before it, and a chain of one control or none
    // sets nothing.
    for (qsizetype i = 1; i < panelTabChain_.size(); ++i)
        QWidget::setTabOrder(panelTabChain_.at(i - 1), panelTabChain_.at(i));
    installEnterToTab(this, 65);
    // Ctrl shortcuts act on release, whichever control has the focus.
    qApp->installEventFilter(this);
    Frame1->setEnabled(false);
    StTab->setTabEnabled(1, false);
    // SizeControls takes its argument by reference and may change it, so it gets a copy; it stores
    // the position it settles on in splitterX_ itself.
    int x = splitterX_;
    SizeControls(x);
}

// --- opening and closing ---------------------------------------------------------------

void Gy_Material::FormLoad()
{
    // loaded_ turns true only near the end, so a repeated call stops here, while an attempt broken
    // off by an exception does not count as loaded.
    if (loaded_)
        return;
    setUp_.begin();
    Connection &conn = Session::current().DataConnect();
    ReportTitle = QStringLiteral("物 料 档 案 设 置");
    // An instance left by an earlier attempt goes first; deleting null does nothing.
    delete pageSetup_;
    pageSetup_ = new DY_Dyymsz(kLayoutCode, this);

    // Must be read before the first store() call, because each MaterialStore is made with this
    // layout.
    fieldLayout_ = LoadTextInput(conn, kLayoutCode);
    requireSetUpRows(!fieldLayout_.isEmpty(), QStringLiteral("Xt_text_input"), kLayoutCode);
    LayoutHeaderFields();

    requireSetUpRows(LoadGridFormat(conn, Session::current().params, *CzxsGrid, kLayoutCode, gridLayout_),
                     QStringLiteral("Xt_Grid"), kLayoutCode);
    GsToolbar = replaceGridFormatToolbar(GsToolbar, CzxsGrid, kLayoutCode, &gridLayout_, toolbars_, this);

    Add_Tree();

    showListTab(StTab, Frame1, CzxsGrid);
    EditMode = Browse;
    Str_RightEdit = QStringLiteral("Gy_material_Edit");

    // The lists are read as every list of the program is, item by item.
    for (int k = 0; k < MaterialPanelValues::kLists; ++k)
        FillComboList(conn, *Lrcomb[k], QString::fromLatin1(kListCodes[k]), QString(), false);
    loaded_ = true;
    setUp_.markWhole();
}

void Gy_Material::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window whose layouts or list cannot be read whole has said why; it
    // stays blank, with only 帮助 and 退出, until it is opened again.
    if (!loaded_ && !setUp_.tried())
        setUp_.run(QStringLiteral("Gy_Material"), [this] { FormLoad(); }, [this] { blankWindow(); });
    // Runs at every show, not just after loading, so that a dialog instance created since the last
    // show is picked up as well.
    if (setUp_.whole())
        runGuarded([this] { connectQueryDialog(); });
}

void Gy_Material::blankWindow()
{
    LoadingGuard guard(*this);
    // Cutting the grid down to its fixed rows leaves the titles and removes every material.
    CzxsGrid->setRows(CzxsGrid->FixedRows());
    Tree_List->clear();
    // LrText can hold null entries, hence the test before each use.
    for (EntryField *f : std::as_const(LrText))
        if (f)
            f->setValue(QString());
    showListTab(StTab, Frame1, CzxsGrid);
    EditMode = Browse;
}

void Gy_Material::closeEvent(QCloseEvent *event)
{
    delete pageSetup_;
    pageSetup_ = nullptr;
    // Both resets are needed: showEvent calls FormLoad only when the window is neither loaded nor
    // marked as tried.
    loaded_ = false;
    setUp_.forget();
    // The conditions go with the window: the next opening starts afresh.
    unloadQueryDialog(kQuery);
    QDialog::closeEvent(event);
}

// Installed on qApp as well as on imgSplitter, so it sees events of all widgets in the program.
// Each branch therefore tests the watched object first, and returning true keeps the event from
// its target.
bool Gy_Material::eventFilter(QObject *watched, QEvent *event)
{
    if (isCancelPress(QxCommand, watched, event)) {
        runGuarded([this] { CancelEdit(); });
        return true;
    }
    // value(0) gives null instead of failing when there are no fields, and no watched object is
    // null.
    if (watched == LrText.value(0) && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching to another window or opening a popup menu also takes the focus away, but the
        // user has not finished with the code, so neither starts the lookup.
        if (EditMode == New && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            runGuarded([this] { existingCodeLookup(); });
        // The field still has to receive its own focus event, so this one is passed on.
        return false;
    }
    if (watched == imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QRect g = imgSplitter->geometry();
            picSplitter->setGeometry(g.x(), g.y(), std::max(2, g.width() / 2), std::max(1, g.height() - 1));
            picSplitter->show();
            picSplitter->raise();
            splitterDragging_ = true;
            return true;
        }
        case QEvent::MouseMove:
            if (splitterDragging_) {
                // The mouse position is relative to imgSplitter, so the handle's own x is added to
                // get a position in the window.
                const int xTwips = pixelsToTwips(imgSplitter->x() + static_cast<QMouseEvent *>(event)->position().toPoint().x(), this);
                const int w = pixelsToTwips(width(), this);
                // The bar stays 1000 twips away from either edge: in a window 12000 wide, 500
                // becomes 1000 and 11500 becomes 11000.
                const int at = xTwips < 1000 ? 1000 : (xTwips > w - 1000 ? w - 1000 : xTwips);
                picSplitter->move(twipsToPixels(at, this), picSplitter->y());
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (splitterDragging_) {
                int x = pixelsToTwips(picSplitter->x(), this);
                // The panes change only now, on release. SizeControls has tighter limits than the
                // drag: in a window 12000 wide, a bar dropped at 11000 settles at 7000.
                SizeControls(x);
                picSplitter->hide();
                splitterDragging_ = false;
            }
            return true;
        default:
            break;
        }
    }
    // A result of 0 means there is no Ctrl shortcut to handle; a shortcut that handleCtrlKey
    // declines goes on to the base class.
    if (const int key = releasedCtrlKey(this, watched, event); key && handleCtrlKey(key))
        return true;
    return QDialog::eventFilter(watched, event);
}

// --- the query dialog ---------------------------------------------------------------------

void Gy_Material::connectQueryDialog()
{
    if (!WindowRegistry::hasCurrent())
        return;
    auto *q = WindowRegistry::current().instance<QueryDialog>(kQuery);
    // Each dialog instance is handed the timer once. query_ is a QPointer and turns null when the
    // dialog is destroyed, so a later instance is connected anew even if it has the same address.
    if (q && q != query_) {
        query_ = q;
        q->handOverToTimer(Timer1, this);
    }
}

void Gy_Material::openQueryDialog()
{
    // Closing the window unloads the dialog, so the link is renewed before every use.
    connectQueryDialog();
    if (query_)
        WindowRegistry::current().showModal(kQuery, query_);
}

void Gy_Material::RunQuery()
{
    // The timer can still fire after the window has closed or its set-up has failed; then there is
    // nothing to fill.
    if (!setUpWhole())
        return;
    Timer1->stop();
    connectQueryDialog();
    if (!query_)
        return;
    WaitScope wait(this);
    LoadRecords(query_->condition());
}

// --- the tree -------------------------------------------------------------------------------

QTreeWidgetItem *Gy_Material::node(const QString &key) const
{
    // Walks the whole tree and returns null when no node has the key. The comparison is
    // case-sensitive, unlike the parent lookup in Add_Tree.
    QTreeWidgetItemIterator it(Tree_List);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    return nullptr;
}

void Gy_Material::Add_Tree()
{
    Tree_List->clear();
    auto *root = new QTreeWidgetItem(Tree_List, QStringList{QStringLiteral("库存物料分类")});
    root->setData(0, Qt::UserRole, QStringLiteral("T"));
    QHash<QString, QTreeWidgetItem *> byCode;
    // The order by code puts 01 before 0101, so a parent is normally in byCode by the time its
    // subclasses are placed.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT InvSortCode, InvSortName, ParentCode FROM Kf_InvSort ORDER BY InvSortCode"));
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString code = rs.text(r, 0).trimmed();
        const QString parent = rs.text(r, 2).trimmed();
        // A class whose parent is not (yet) in the tree hangs under the root.
        QTreeWidgetItem *under = parent.isEmpty() ? root : byCode.value(parent.toLower(), root);
        auto *item = new QTreeWidgetItem(under, QStringList{nodeText(code, rs.text(r, 1).trimmed())});
        item->setData(0, Qt::UserRole, QStringLiteral("T") + code);
        // Codes are stored here in lower case, so a ParentCode written in another case still finds
        // its class; the node keeps the code as read.
        byCode.insert(code.toLower(), item);
    }
    Tree_List->expandAll();
}

void Gy_Material::nodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    // The bare T is the root, which lists every material through the empty default condition.
    if (key == QLatin1String("T")) {
        LoadRecords();
        return;
    }
    QueryConditionBuilder b(Session::current().DataConnect().dialect(), {QStringLiteral("invsortcode")});
    // Dropping the T turns the key T01 into the prefix 01, which also matches 0101. Subclasses are
    // found by this alone, so their codes must begin with the parent's code.
    b.add(QStringLiteral("invsortcode"), QueryCompare::CodePrefix, key.mid(1).trimmed());
    showList(b.condition(), true);
}

void Gy_Material::SizeControls(int &x)
{
    const int w = pixelsToTwips(width(), this);
    if (x < 2000)
        x = 2000;
    // The upper limit is applied last and so wins in a narrow window: at a width of 6000, a
    // position of 1500 is first raised to 2000 and then lowered to 1000.
    if (x > w - 5000)
        x = w - 5000;
    splitterX_ = x;
    // Below a width of 5000 the position turns negative, and the floor of 0 keeps the tree's width
    // valid.
    Tree_List->setFixedWidth(std::max(0, twipsToPixels(x - 100, this)));
}

// --- the record ------------------------------------------------------------------------------

MaterialStore Gy_Material::store()
{
    // Made anew for every call, so it works with the connection and field layout in force at that
    // moment.
    return MaterialStore(Session::current().DataConnect(), fieldLayout_);
}

// Returns true when the panel shows what was asked for. New needs no database read and cannot be
// refused; otherwise the material comes from the grid's current row, so callers select that row
// beforehand.
bool Gy_Material::ShowRecord(int mode)
{
    LoadingGuard guard(*this);
    SetNavigationButtons();
    if (mode == New) {
        lblMsg->hide();
        SSTab1->setCurrentIndex(0);
        EnableUsedMaterialFields(true);
        std::array<QString, MaterialPanelValues::kLists> first;
        // Each combo starts on its first item, or on an empty text if its list has none.
        for (int k = 0; k < MaterialPanelValues::kLists; ++k)
            first[k] = Lrcomb[k]->count() > 0 ? Lrcomb[k]->itemText(0) : QString();
        // Every box cleared, the stop flag too: a new material is in use.
        showPanelValues(MaterialPanelValues::forNew(first), false);
        return true;
    }
    // The material and its in-use test are read before the panel shows any
    // of them: a read that fails leaves the panel as it was.
    const QString code = currentCode();
    MaterialStore s = store();
    const RecordSet rs = s.viewRow(code);
    if (rs.recordCount() == 0) {
        ShowMsg(CodeTableText::RowGone, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    bool inUse = false;
    try {
        inUse = s.isInUse(code);
    } catch (const DbError &e) {
        // A lost connection is left to the caller; any other failure of the test is told here and
        // ends the edit, since without an answer the panel could not know what to lock.
        if (e.kind() == DbError::ConnectionLost)
            throw;
        ShowMsg(CodeTableText::InUseTestFailed, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    // Set only after both reads have succeeded, so the code an edit saves to is that of the
    // material on display.
    CurrentRecordSql = code;
    FillRecordPanel(rs);
    EnableUsedMaterialFields(!inUse);
    lblMsg->setVisible(inUse);
    return true;
}

void Gy_Material::existingCodeLookup()
{
    const QString code = LrText[0]->text().trimmed();
    if (code.isEmpty())
        return;
    CurrentRecordSql = code;
    const RecordSet rs = store().viewRow(code);
    // No row is the usual case for a new code, and the entries typed so far stay untouched.
    if (rs.recordCount() == 0)
        return;
    // Shown as entries of the new material: the save then refuses the code,
    // or stores the values under another one.
    MaterialPanelValues v = MaterialPanelValues::fromView(rs);
    // The code stays exactly as typed, while the other values come from the stored material.
    v.text[0] = LrText[0]->text();
    showPanelValues(v, true);
}

void Gy_Material::AddRecord()
{
    if (checkOperatorRight(Str_RightEdit, true))
        BeginNewRecord();
}

void Gy_Material::BeginNewRecord()
{
    EnterEditState();
    // EditMode is a reference to the template's EditState, so this changes the template's state
    // too. It comes before the field gets the focus, because eventFilter looks codes up only in
    // mode New.
    EditMode = New;
    ShowRecord(New);
    // openForEdit disables the code field, so it has to be enabled again here.
    LrText[0]->setEnabled(true);
    focusField(0);
}

void Gy_Material::EditRecord()
{
    if (!checkOperatorRight(Str_RightEdit, false)) {
        // The material may be looked at; it cannot be saved while the window is open.
        BcCommand->setEnabled(false);
    }
    if (!isDataRow())
        return;
    openForEdit(CzxsGrid->Row());
}

bool Gy_Material::openForEdit(int row)
{
    Grid &g = *CzxsGrid;
    // Row, column and mode are kept so that a failed read can put the list back; the mode differs
    // from Browse when the user navigates from a material already open.
    const int fromRow = g.Row();
    const int fromCol = g.Col();
    const int fromMode = EditMode;
    // ShowRecord shows the list's current row; it reads everything first.
    if (row != fromRow)
        g.Select(row, std::max(0, gridLayout_.Settings.BeginCol));
    EditMode = Edit;
    bool shown = false;
    try {
        shown = ShowRecord(Edit);
    } catch (const std::exception &e) {
        // Nothing of the material was shown: the panel is edited no more.
        EditMode = fromMode;
        if (fromMode != Browse)
            CancelEdit();
        tellRecordReadFailure(e);
    }
    if (!shown) {
        // The list goes back to the material the panel shows (ShowRecord,
        // when it refused, went back to the list and said why).
        if (g.Row() != fromRow)
            g.Select(fromRow, fromCol);
        // ShowRecord set the buttons for the row that was tried, so they are set again for the row
        // now selected.
        SetNavigationButtons();
        return false;
    }
    EnterEditState();
    focusField(1);
    // An edit writes to the code held in CurrentRecordSql, so the code itself must not be typed
    // over. The focus has already moved to field 1, so it is not lost with the disabling.
    LrText[0]->setEnabled(false);
    return true;
}

void Gy_Material::Navigate(int which)
{
    Grid &g = *CzxsGrid;
    const int first = g.FixedRows();
    const int last = g.Rows() - 1;
    // A grid with title rows only has no material to go to. With one title row and three
    // materials, first is 1 and last is 3.
    if (last < first)
        return;
    int row = g.Row();
    switch (which) {
    case 1:
        row = first;
        break;
    case 2:
        // On the first row there is nothing before it, so the open material is not read again.
        if (row <= first)
            return;
        --row;
        break;
    case 3:
        if (row >= last)
            return;
        ++row;
        break;
    // Besides 4, any value other than 1 to 3 ends up here and goes to the last row.
    default:
        row = last;
        break;
    }
    openForEdit(row);
}

void Gy_Material::SetNavigationButtons()
{
    const Grid &g = *CzxsGrid;
    const int first = g.FixedRows();
    const int last = g.Rows() - 1;
    const int row = g.Row();
    // True from two materials on. With rows 1 to 3 and row 1 current, only next and last are
    // enabled; on row 2 all four are.
    const bool two = last - first >= 1;
    Command1->setEnabled(two && row > first);
    Command2->setEnabled(two && row > first);
    Command3->setEnabled(two && row < last);
    Command4->setEnabled(two && row < last);
}

void Gy_Material::DeleteRecord()
{
    if (!checkOperatorRight(Str_RightEdit, true))
        return;
    if (!isDataRow())
        return;
    if (ShowMsg(CodeTableText::ConfirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    const int row = CzxsGrid->Row();
    // A returned refusal means the material stays, so the grid row is removed only after the store
    // has accepted the deletion.
    if (const auto refusal = store().remove(currentCode())) {
        showRefusal(*refusal);
        return;
    }
    CzxsGrid->RemoveItem(row);
}

void Gy_Material::focusField(int index)
{
    // Fields 15 to 45 are on the second page and all others on the first: 14 and 46 give page 0,
    // 15 gives page 1.
    const int page = (index >= 15 && index <= 45) ? 1 : 0;
    // The page is brought up first, because a control on a hidden page cannot take the focus.
    SSTab1->setCurrentIndex(page);
    if (EntryField *f = LrText.value(index))
        f->setFocus(Qt::OtherFocusReason);
}

void Gy_Material::focusCheckBox(int box)
{
    SSTab1->setCurrentIndex(0);
    if (QCheckBox *c = LrCheck.value(box))
        c->setFocus(Qt::OtherFocusReason);
}

void Gy_Material::showRefusal(const MaterialRefusal &r)
{
    if (r.firstPage)
        SSTab1->setCurrentIndex(0);
    // The message comes before the focus change, so the cursor is in the offending field once the
    // user has dismissed it. A negative index means the refusal names no such control, and a field
    // takes precedence over a check box.
    ShowMsg(r.message, MsgOk, r.icon);
    if (r.field >= 0)
        focusField(r.field);
    else if (r.checkBox >= 0)
        focusCheckBox(r.checkBox);
}

void Gy_Material::lockAsInUse()
{
    // Locking comes before the read, so a failed read or a missing row still leaves the fields
    // locked.
    EnableUsedMaterialFields(false);
    lblMsg->setVisible(true);
    RecordSet rs;
    try {
        rs = store().viewRow(CurrentRecordSql);
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
        return; // locked as typed: the next save is refused the same way
    }
    if (rs.recordCount() == 0)
        return;
    const MaterialPanelValues stored = MaterialPanelValues::fromView(rs);
    LoadingGuard guard(*this);
    // Just the locked fields and boxes go back to their stored values; whatever the user typed
    // elsewhere is kept for the next save.
    for (int i = 0; i < MaterialPanelValues::kFields; ++i)
        if (isLockedInUseField(i)) {
            LrText[i]->setTag(stored.tag[i]);
            LrText[i]->setValue(stored.text[i], stored.tag[i]);
        }
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        if (isLockedInUseCheck(b))
            LrCheck[b]->setChecked(stored.check[b]);
}

bool Gy_Material::SaveRecord()
{
    SSTab1->setCurrentIndex(0);
    const bool isNew = EditMode == New;
    MaterialPanelValues v = panelValues();
    // An edit writes the material the panel read, by its code.
    if (!isNew)
        v.text[0] = CurrentRecordSql;
    // save can change v while checking the fields, so this copy is what tells below which fields
    // it changed.
    const MaterialPanelValues before = v;
    const auto refusal = store().save(v, isNew);
    // What the field checks found (names, codes, dates) shows in the panel.
    // A refused save's check found a row the field cannot be told it keeps:
    // the next save checks it again, and confirms it then.
    {
        LoadingGuard guard(*this);
        // A checked field is written back only if its check state, text or tag differs from before
        // the save; the others keep what the panel holds.
        for (int i = 0; i < MaterialPanelValues::kFields; ++i)
            if (v.checked[i] && (!before.checked[i] || v.text[i] != before.text[i] || v.tag[i] != before.tag[i])) {
                LrText[i]->setValue(v.text[i], v.tag[i]);
                if (refusal && v.confirmed[i] && !before.confirmed[i])
                    LrText[i]->markUnchecked();
            }
    }
    if (refusal) {
        showRefusal(*refusal);
        if (refusal->inUse)
            lockAsInUse();
        return false;
    }
    // From here on the store has accepted the save, and the trimmed code is used to read the row
    // back.
    const QString code = v.text[0].trimmed();
    CurrentRecordSql = code;
    // The row is stored; reading it back for the list cannot undo that.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT ") + listColumns() + QStringLiteral(" FROM Gy_V_material WHERE MNumber = ?"), {code});
    Grid &g = *CzxsGrid;
    if (isNew) {
        if (rs.recordCount() > 0)
            FillGridRows(rs, addListRow(g, gridLayout_, true));
        ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
        // The panel is emptied for the next new material at once, so several can be entered in a
        // row without pressing 增加 again.
        ShowRecord(New);
        focusField(0);
        // addListRow does not know the place in code order, so the list is sorted after the new
        // row has been filled.
        sortListByCode(g, gridLayout_, SortStringNoCaseAscending);
        return true;
    }
    // An edit cannot change the code, so the row keeps its place and needs no sorting.
    if (rs.recordCount() > 0 && isDataRow())
        FillGridRows(rs, g.Row());
    return true;
}

// --- registration -----------------------------------------------------------------------------

void registerMaterialWindows(WindowRegistry &registry)
{
    // Each kind gets a factory, not a finished window.
    registry.registerKind(Gy_MaterialKind, [] { return freshWindow<Gy_Material>(); });
    registry.registerKind(Gy_MaterialQueryKind, [] { return new Gy_MaterialQuery; });
    registry.registerKind(Cg_CgwlflSetKind, [] { return freshWindow<Cg_CgwlflSet>(); });
}

} // namespace ly
