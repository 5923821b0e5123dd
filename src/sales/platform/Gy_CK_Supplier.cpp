/*
 * Shows the contacts of one supplier in a grid and opens the shared contact editor from a
 * right-click menu. The opener passes the supplier's code, and either the first show or a new code
 * on a visible window starts a load through setUp_. The load reads two grid layouts and the
 * contacts before it fills any rows. The menu and the editor start only after a whole set-up, and
 * the menu reads the supplier's name just before it pops up, so the editor receives the values of
 * that moment.
 */
#include "sales/platform/Gy_CK_Supplier.h"

#include "basedata/Contacts.h"
#include "basedata/Gy_linkman.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"

#include <QCursor>
#include <QMenu>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ly {

namespace {
const QString kTitle = QStringLiteral("系统提示");
const QString kSupplierGrid = QStringLiteral("Gy_Supplier");
const QString kContactsGrid = QStringLiteral("Gy_Customer_Xl");
} // namespace

Gy_CK_Supplier::Gy_CK_Supplier(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Gy_CK_Supplier"));
    setWindowTitle(QStringLiteral("供应商设置"));
    StTab = new QTabWidget(this);
    StTab->setObjectName(QStringLiteral("StTab"));
    stack_ = new QStackedWidget;
    CzxsGrid = new Grid;
    CzxsGrid->setObjectName(QStringLiteral("CzxsGrid"));
    vsFlexGrid = new Grid;
    vsFlexGrid->setObjectName(QStringLiteral("vsFlexGrid_0"));
    stack_->addWidget(CzxsGrid);
    stack_->addWidget(vsFlexGrid);
    StTab->addTab(stack_, QStringLiteral("联系人"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(StTab);

    Tccd = new QMenu(QStringLiteral("弹出菜单"), this);
    Tccd->setObjectName(QStringLiteral("Tccd"));
    xiugai = Tccd->addAction(QStringLiteral("修改联系人"));
    xiugai->setObjectName(QStringLiteral("xiugai"));
    shanchu = Tccd->addAction(QStringLiteral("删除联系人"));
    shanchu->setObjectName(QStringLiteral("shanchu"));
    shanchu->setVisible(false);
    connect(xiugai, &QAction::triggered, this, guarded(this, &Gy_CK_Supplier::EditSupplierContacts));
    connect(vsFlexGrid, &Grid::MouseUp, this, guarded([this](int button) {
                if (button == Qt::RightButton)
                    popupMenu();
            }));
    resize(760, 420);
}

Gy_CK_Supplier::~Gy_CK_Supplier() = default;

void Gy_CK_Supplier::setWindowParams(const SupplierContactsParams &p)
{
    // Forgetting the earlier set-up makes the next show load again. A window that is visible
    // already gets no new show event from this call, so it loads here.
    Str_SupplierCode = p.supplierCode.trimmed();
    setUp_.forget();
    if (isVisible())
        chaxun_click();
}

void Gy_CK_Supplier::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can repeat while the window stays open, so the load runs only while none has
    // been tried since the last forget.
    if (!setUp_.tried())
        chaxun_click();
}

bool Gy_CK_Supplier::HasSupplierContacts() const
{
    // An empty code names no supplier: it has no contacts.
    return !Str_SupplierCode.isEmpty() &&
           ContactBook::hasContacts(Session::current().DataConnect(), OwnerKind::Supplier, Str_SupplierCode);
}

void Gy_CK_Supplier::chaxun_click()
{
    if (!setUp_.run(objectName(), [this] { readSetUp(); }, [this] { leaveWithoutSetUp(); }))
        return;
    if (contacts_.isEmpty())
        ShowMsgTitled(kTitle, noContactsMessage(OwnerKind::Supplier), MsgOk, IconNone);
}

void Gy_CK_Supplier::readSetUp()
{
    // Both layouts and the contacts are read before either grid shows them.
    Connection &c = Session::current().DataConnect();
    // The layouts come first because the fill below takes the row height from one and the column
    // positions from the other.
    requireSetUpRows(LoadGridFormat(*CzxsGrid, kSupplierGrid, supplierLayout_), QStringLiteral("Xt_Grid"), kSupplierGrid);
    requireSetUpRows(LoadGridFormat(*vsFlexGrid, kContactsGrid, contactsLayout_), QStringLiteral("Xt_Grid"),
                     kContactsGrid);
    // An empty code gives an empty list without asking the database.
    contacts_ = Str_SupplierCode.isEmpty() ? QVector<Contact>{}
                                           : ContactBook::contactsOf(c, OwnerKind::Supplier, Str_SupplierCode);
    StTab->setCurrentIndex(0);
    // Cutting the grid back to its fixed rows drops the contacts of the previous load.
    vsFlexGrid->setRows(vsFlexGrid->FixedRows());
    if (contacts_.isEmpty())
        return;
    stack_->setCurrentWidget(vsFlexGrid);
    const int height = supplierLayout_.Settings.DataRowHeight;
    for (const Contact &contact : std::as_const(contacts_)) {
        const int row = vsFlexGrid->AddItem();
        for (const auto &[key, text] : contactGridCells(contact.fields)) {
            // Cells come as column keys with their texts; a key that the layout does not hold
            // gives a negative column and is skipped.
            const int col = contactsLayout_.ColOf(key);
            if (col >= 0)
                vsFlexGrid->setTextMatrix(row, col, text.trimmed());
        }
        // A height of zero or less leaves the grid's own row height in place.
        if (height > 0)
            vsFlexGrid->setRowHeight(row, height);
    }
}

void Gy_CK_Supplier::leaveWithoutSetUp()
{
    // Contacts, grid rows and menu values are emptied together, so nothing of an earlier supplier
    // stays behind.
    contacts_.clear();
    for (Grid *g : {CzxsGrid, vsFlexGrid})
        g->setRows(g->FixedRows());
    Str_MenuSupplierName.clear();
    Str_MenuSupplierCode.clear();
    Str_MenuSupplierShiming.clear();
}

void Gy_CK_Supplier::prepareMenu()
{
    shanchu->setVisible(false);
    // The editor acts on this window's supplier only, never on one an
    // earlier opening read.
    Str_MenuSupplierName.clear();
    Str_MenuSupplierCode.clear();
    Str_MenuSupplierShiming.clear();
    if (Str_SupplierCode.isEmpty())
        return;
    if (const auto owner =
            ContactBook::ownerOf(Session::current().DataConnect(), OwnerKind::Supplier, Str_SupplierCode)) {
        Str_MenuSupplierName = owner->name;
        Str_MenuSupplierCode = Str_SupplierCode;
        Str_MenuSupplierShiming = owner->shiming;
    }
}

void Gy_CK_Supplier::popupMenu()
{
    if (!setUp_.whole())
        return;
    // The menu values are read first because EditSupplierContacts hands the name and alias on to
    // the editor.
    prepareMenu();
    Tccd->popup(QCursor::pos());
}

void Gy_CK_Supplier::EditSupplierContacts()
{
    if (!setUp_.whole())
        return;
    // This asks the database again instead of looking at contacts_, because the contacts may have
    // changed since the grid was filled.
    if (!HasSupplierContacts()) {
        ShowMsgTitled(kTitle, noContactsMessage(OwnerKind::Supplier), MsgOk, IconNone);
        return;
    }
    OpenContactEditor({.MoKuaiCode = 2,
                       .SheZhiCode = ContactEditMode::Edit,
                       .Cd_code = Str_SupplierCode,
                       .ownerName = Str_MenuSupplierName,
                       .ownerAlias = Str_MenuSupplierShiming});
}

void registerSupplierContactsViewer(WindowRegistry &registry)
{
    registry.registerKind(Gy_CK_SupplierKind, [] { return new Gy_CK_Supplier; });
}

} // namespace ly
