/*
 * Two helpers that attach to a grid listing base records. ContactsPanel adds a contacts grid and a
 * pop-up menu: showing contacts follows the list's current row, while adding and editing act on
 * the owner that prepareMenu stored when the menu opened. RecordNavigator adds four buttons that
 * move through the list and recomputes after each move which of them are enabled. Neither keeps a
 * row number of its own; both ask the list grid each time, so changes made to the list elsewhere
 * are seen at the next call.
 */
#include "basedata/BaseDataPanels.h"

#include "basedata/Gy_linkman.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

namespace ly {

namespace {
// Names the grid format that ShowContacts loads; customers and suppliers share it, whatever the
// owner kind.
const QString kContactsGrid = QStringLiteral("Gy_Customer_Xl");
const QString kSystemTitle = QStringLiteral("系统提示");
} // namespace

// Qt parents own what is made here: the panel and the menu belong to the window, the contacts grid
// to the list's parent widget. Nothing is deleted by hand, and the public pointers stay valid only
// as long as those parents.
ContactsPanel::ContactsPanel(OwnerKind kind, Grid *listGrid, const GridLayout *listLayout, QWidget *window)
    : QObject(window), kind_(kind), list_(listGrid), listLayout_(listLayout), window_(window)
{
    vsFlexGrid = new Grid(listGrid->parentWidget());
    vsFlexGrid->setObjectName(QStringLiteral("vsFlexGrid_0"));
    vsFlexGrid->setVisible(false);
    // Without a box layout on the list's parent the cast gives null, and the grid remains a child
    // widget that no layout places.
    if (auto *box = qobject_cast<QBoxLayout *>(listGrid->parentWidget()->layout()))
        box->addWidget(vsFlexGrid);

    Tccd = new QMenu(QStringLiteral("弹出菜单"), window);
    Tccd->setObjectName(QStringLiteral("Tccd"));
    // Captions are Chinese literals and must be read as UTF-8; the object names are plain ASCII,
    // so Latin-1 is enough for them.
    const auto item = [this](const char *caption, const char *name) {
        QAction *a = Tccd->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Tianjia = item("添加联系人", "Tianjia");
    xiugai = item("修改联系人", "xiugai");
    shanchu = item("删除联系人", "shanchu");
    chaxun = item("查看联系人", "chaxun");
    yclxr = item("隐藏联系人", "yclxr");
    shanchu->setVisible(false);
    connect(Tianjia, &QAction::triggered, this, guarded(this, &ContactsPanel::AddContact));
    connect(xiugai, &QAction::triggered, this, guarded(this, &ContactsPanel::EditContacts));
    connect(chaxun, &QAction::triggered, this, guarded(this, &ContactsPanel::ShowContacts));
    connect(yclxr, &QAction::triggered, this, guarded(this, &ContactsPanel::HideContacts));

    // Both grids open the same menu by right click; only the list also reacts to the left button,
    // since only there does a click change the owner.
    connect(list_, &Grid::MouseUp, this, guarded([this](int button) { listMouseUp(button); }));
    connect(vsFlexGrid, &Grid::MouseUp, this, guarded([this](int button) {
                if (button == Qt::RightButton)
                    popupMenu(QCursor::pos());
            }));
}

// Rows above FixedRows are headings and a list without a current row can report one out of range,
// so both ends are checked before the cell is read. With 1 fixed row and 4 rows in all, only rows
// 1 to 3 give a code.
QString ContactsPanel::currentOwnerCode() const
{
    const int col = listLayout_->ColOf(u"001");
    const int row = list_->Row();
    if (col < 0 || row < list_->FixedRows() || row >= list_->Rows())
        return {};
    return list_->TextMatrix(row, col).trimmed();
}

// Asks about the list's current row, not the menu's owner; EditContacts therefore makes its own
// query.
bool ContactsPanel::HasContacts() const
{
    const QString code = currentOwnerCode();
    return !code.isEmpty() && ContactBook::hasContacts(Session::current().DataConnect(), kind_, code);
}

void ContactsPanel::prepareMenu()
{
    shanchu->setVisible(false);
    // The menu acts on the current row's owner or on none, never on one an
    // earlier opening found.
    Str_MenuOwnerName.clear();
    Str_MenuOwnerCode.clear();
    Str_MenuOwnerShiming.clear();
    const QString code = currentOwnerCode();
    if (code.isEmpty())
        return;
    // The code is stored only when the owner is still found. AddContact and EditContacts test just
    // the code, so an owner deleted meanwhile makes both do nothing.
    if (const auto owner = ContactBook::ownerOf(Session::current().DataConnect(), kind_, code)) {
        Str_MenuOwnerName = owner->name;
        Str_MenuOwnerCode = code;
        Str_MenuOwnerShiming = owner->shiming;
    }
}

void ContactsPanel::popupMenu(const QPoint &globalPos)
{
    // The owner must be read first: popup returns at once, and the chosen action later works from
    // the stored strings.
    prepareMenu();
    Tccd->popup(globalPos);
}

void ContactsPanel::listMouseUp(int button)
{
    if (button == Qt::RightButton)
        popupMenu(QCursor::pos());
    else if (button == Qt::LeftButton && vsFlexGrid->isVisible())
        ShowContacts();
}

void ContactsPanel::ShowContacts()
{
    // The old rows are removed as well, so that a grid already showing does not keep the previous
    // owner's contacts under the new one.
    if (!HasContacts()) {
        ShowMsgTitled(kSystemTitle, noContactsMessage(kind_), MsgOk, IconNone);
        vsFlexGrid->setRows(vsFlexGrid->FixedRows());
        return;
    }
    vsFlexGrid->setVisible(true);
    Connection &conn = Session::current().DataConnect();
    // The format is loaded on every showing, and before any row is filled, because FillContactRow
    // finds its columns through layout_.
    LoadGridFormat(conn, Session::current().params, *vsFlexGrid, kContactsGrid, layout_);
    vsFlexGrid->setRows(vsFlexGrid->FixedRows());
    // The contact rows take the list's row height; zero or less leaves the grid's own height.
    const int height = listLayout_->Settings.DataRowHeight;
    for (const Contact &c : ContactBook::contactsOf(conn, kind_, currentOwnerCode())) {
        const int row = vsFlexGrid->AddItem();
        FillContactRow(c, row);
        if (height > 0)
            vsFlexGrid->setRowHeight(row, height);
    }
}

void ContactsPanel::FillContactRow(const Contact &c, int row)
{
    // A field whose key has no column in the loaded format is skipped, so the format decides which
    // fields appear.
    for (const auto &[key, text] : contactGridCells(c.fields)) {
        const int col = layout_.ColOf(key);
        if (col >= 0)
            vsFlexGrid->setTextMatrix(row, col, text);
    }
}

void ContactsPanel::HideContacts()
{
    vsFlexGrid->setVisible(false);
}

void ContactsPanel::AddContact()
{
    if (Str_MenuOwnerCode.isEmpty())
        return;
    OpenContactEditor({.MoKuaiCode = int(kind_), .SheZhiCode = ContactEditMode::Add, .Cd_code = Str_MenuOwnerCode,
                       .ownerName = Str_MenuOwnerName, .ownerAlias = Str_MenuOwnerShiming});
}

void ContactsPanel::EditContacts()
{
    if (Str_MenuOwnerCode.isEmpty())
        return;
    // Contacts may have gone since the menu opened, so the editor opens only if some still exist.
    if (!ContactBook::hasContacts(Session::current().DataConnect(), kind_, Str_MenuOwnerCode)) {
        ShowMsgTitled(kSystemTitle, noContactsMessage(kind_), MsgOk, IconNone);
        return;
    }
    OpenContactEditor({.MoKuaiCode = int(kind_), .SheZhiCode = ContactEditMode::Edit, .Cd_code = Str_MenuOwnerCode,
                       .ownerName = Str_MenuOwnerName, .ownerAlias = Str_MenuOwnerShiming});
}

// ---------------------------------------------------------------------------

RecordNavigator::RecordNavigator(Grid *grid, QWidget *parent, std::function<void(int row)> open)
    : QObject(parent), grid_(grid), open_(std::move(open))
{
    buttonRow = new QWidget(parent);
    auto *row = new QHBoxLayout(buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    // Each button is tied to its move through a member pointer. Auto-default is off so that Enter
    // in a surrounding dialog does not press a navigation button.
    const auto button = [&](const char *caption, const char *name, void (RecordNavigator::*move)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), buttonRow);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, guarded(this, move));
        return b;
    };
    Command1 = button("|<", "Command1", &RecordNavigator::first);
    Command2 = button("<", "Command2", &RecordNavigator::previous);
    Command3 = button(">", "Command3", &RecordNavigator::next);
    Command4 = button(">|", "Command4", &RecordNavigator::last);
    Command1->setToolTip(QStringLiteral("第一条"));
    Command2->setToolTip(QStringLiteral("上一条"));
    Command3->setToolTip(QStringLiteral("下一条"));
    Command4->setToolTip(QStringLiteral("最后一条"));
    row->addStretch(1);
    // Sets the buttons for the list as it stands now; whoever changes the list's rows or current
    // row by other means has to call this again.
    EnableNavButtons();
}

void RecordNavigator::EnableNavButtons()
{
    const int fixed = grid_->FixedRows();
    const int rows = grid_->Rows();
    const int cur = grid_->Row();
    bool first = true, prev = true, next = true, last = true;
    // With 1 fixed row: 2 rows in all mean one record and everything off; with 4 rows, row 3 turns
    // off next and last, row 1 turns off first and previous, and row 2 leaves all on.
    if (rows <= fixed + 1) {
        first = prev = next = last = false;
    } else if (cur >= rows - 1) {
        next = last = false;
    } else if (cur <= fixed) {
        first = prev = false;
    }
    Command1->setEnabled(first);
    Command2->setEnabled(prev);
    Command3->setEnabled(next);
    Command4->setEnabled(last);
}

void RecordNavigator::moveTo(int row)
{
    // With a callback, moving the current row is the callback's task; without one the row is set
    // directly. The buttons are then computed from the row the grid really has, so a callback that
    // returns without moving leaves them matching the old record.
    if (open_)
        open_(row);
    else
        grid_->setRow(row);
    EnableNavButtons();
}

void RecordNavigator::first()
{
    // No check for an empty list here or in last: they rely on the buttons being off when there
    // are fewer than two records.
    moveTo(grid_->FixedRows());
}

void RecordNavigator::previous()
{
    // The bounds are tested again because the list may have changed since the buttons were last
    // set.
    if (grid_->Row() > grid_->FixedRows())
        moveTo(grid_->Row() - 1);
}

void RecordNavigator::next()
{
    if (grid_->Row() < grid_->Rows() - 1)
        moveTo(grid_->Row() + 1);
}

void RecordNavigator::last()
{
    moveTo(grid_->Rows() - 1);
}

} // namespace ly
