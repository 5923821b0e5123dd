#include "sales/platform/Gy_CK_Supplier.h"

#include "basedata/Contacts.h"
#include "basedata/Gy_linkman.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"

#include <QCursor>
#include <QMenu>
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

void Gy_CK_Supplier::ensureLoaded()
{
    if (loaded_)
        return;
    LoadGridFormat(*CzxsGrid, kSupplierGrid, supplierLayout_);
    StTab->setCurrentIndex(0);
    loaded_ = true;
}

void Gy_CK_Supplier::setWindowParams(const SupplierContactsParams &p)
{
    Str_SupplierCode = p.supplierCode.trimmed();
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
    ensureLoaded();
    if (!HasSupplierContacts()) {
        ShowMsgTitled(kTitle, noContactsMessage(OwnerKind::Supplier), MsgOk, IconNone);
        vsFlexGrid->setRows(vsFlexGrid->FixedRows());
        return;
    }
    stack_->setCurrentWidget(vsFlexGrid);
    LoadGridFormat(*vsFlexGrid, kContactsGrid, contactsLayout_);
    vsFlexGrid->setRows(vsFlexGrid->FixedRows());
    const int height = supplierLayout_.Settings.DataRowHeight;
    const QVector<Contact> contacts =
        ContactBook::contactsOf(Session::current().DataConnect(), OwnerKind::Supplier, Str_SupplierCode);
    for (const Contact &c : contacts) {
        const int row = vsFlexGrid->AddItem();
        for (const auto &[key, text] : contactGridCells(c.fields)) {
            const int col = contactsLayout_.ColOf(key);
            if (col >= 0)
                vsFlexGrid->setTextMatrix(row, col, text.trimmed());
        }
        if (height > 0)
            vsFlexGrid->setRowHeight(row, height);
    }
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
    prepareMenu();
    Tccd->popup(QCursor::pos());
}

void Gy_CK_Supplier::EditSupplierContacts()
{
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
