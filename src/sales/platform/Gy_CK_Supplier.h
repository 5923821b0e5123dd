#pragma once
#include "basedata/Contacts.h"
#include "templates/WindowSetUp.h"
#include "widgets/GridLayout.h"
#include "widgets/WindowRegistry.h"

#include <QWidget>

class QAction;
class QMenu;
class QStackedWidget;
class QTabWidget;

namespace ly {

class Grid;

// Whose contacts the viewer lists: the supplier's code as the opener holds it.
struct SupplierContactsParams {
    QString supplierCode{};
};

inline constexpr WindowKind<SupplierContactsParams> Gy_CK_SupplierKind{"Gy_CK_Supplier"};

// 供应商设置: the contact persons of one supplier (grid layout
// "Gy_Customer_Xl", rows as high as the "Gy_Supplier" layout says), with the
// pop-up menu 修改联系人 that opens the shared contact editor on them. Every
// opening reads the contacts afresh; an edit shows in the grid at the next
// opening. Both layouts and the contacts are the set-up of an opening: one
// that cannot be read whole leaves the window blank, with nothing to edit.
class Gy_CK_Supplier : public QWidget, public ParameterizedWindow<SupplierContactsParams>, public SetUpWindow {
    Q_OBJECT
public:
    explicit Gy_CK_Supplier(QWidget *parent = nullptr);
    ~Gy_CK_Supplier() override;

    // Takes the supplier's code; the window is filled as it shows, or at
    // once when it shows already (chaxun_click).
    void setWindowParams(const SupplierContactsParams &params) override;
    bool setUpWhole() const override { return setUp_.whole(); }

    QString Str_SupplierCode; // the supplier whose contacts are listed (trimmed)
    // The supplier as the pop-up menu read it, for the contact editor; empty
    // when the supplier is not on file.
    QString Str_MenuSupplierName;
    QString Str_MenuSupplierCode;
    QString Str_MenuSupplierShiming;

    QTabWidget *StTab = nullptr;
    Grid *CzxsGrid = nullptr;   // laid out from "Gy_Supplier"; never filled, gives the row height
    Grid *vsFlexGrid = nullptr; // the contacts, in its place once there are any
    QMenu *Tccd = nullptr;
    QAction *xiugai = nullptr;  // "修改联系人"
    QAction *shanchu = nullptr; // "删除联系人", never offered

    // Fills the contacts grid from the database through the set-up step, or
    // says that the supplier has no contacts.
    void chaxun_click();
    bool HasSupplierContacts() const;
    // What a right click on the contacts does before the menu shows.
    void prepareMenu();
    // 修改联系人: the contact editor on the supplier's contacts.
    void EditSupplierContacts();

    const GridLayout &contactsLayout() const { return contactsLayout_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readSetUp();
    void leaveWithoutSetUp();
    void popupMenu();

    QStackedWidget *stack_ = nullptr;
    GridLayout supplierLayout_;
    GridLayout contactsLayout_;
    QVector<Contact> contacts_;
    WindowSetUp setUp_{this, {}};
};

void registerSupplierContactsViewer(WindowRegistry &registry);

} // namespace ly
