#pragma once
#include "basedata/Contacts.h"
#include "widgets/GridLayout.h"

#include <QObject>
#include <QPoint>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QWidget;

namespace ly {

class Grid;

// The contacts of the list's current owner, shared by the customer and the
// supplier file: a grid under the list (grid code "Gy_Customer_Xl", hidden
// until asked for) and the pop-up menu Tccd that a right click on either grid
// opens: 添加联系人, 修改联系人, 查看联系人, 隐藏联系人 (删除联系人 is never
// offered; contacts are deleted in the contact editor). While the contacts
// are shown, a left click on the list shows those of the new current row.
class ContactsPanel : public QObject {
    Q_OBJECT
public:
    // `listGrid` shows the owners, their code in the column keyed "001" of
    // `listLayout` (both must outlive the panel).
    ContactsPanel(OwnerKind kind, Grid *listGrid, const GridLayout *listLayout, QWidget *window);

    Grid *vsFlexGrid = nullptr; // the contacts grid
    QMenu *Tccd = nullptr;
    QAction *Tianjia = nullptr; // "添加联系人"
    QAction *xiugai = nullptr;  // "修改联系人"
    QAction *shanchu = nullptr; // "删除联系人", hidden
    QAction *chaxun = nullptr;  // "查看联系人"
    QAction *yclxr = nullptr;   // "隐藏联系人"

    // The owner the menu acts on, read when it opens; empty when the list has
    // no current owner or the owner is gone.
    QString Str_MenuOwnerName;
    QString Str_MenuOwnerCode;
    QString Str_MenuOwnerShiming;

    OwnerKind kind() const { return kind_; }
    // The code in column "001" of the list's current data row (trimmed); empty on none.
    QString currentOwnerCode() const;
    bool HasContacts() const;

    // Reads the menu's owner from the list's current row, hides 删除联系人.
    void prepareMenu();
    // prepareMenu, then the menu at a place on the screen (it does not wait).
    void popupMenu(const QPoint &globalPos);

    void ShowContacts();  // 查看联系人
    void HideContacts();  // 隐藏联系人
    void AddContact();    // 添加联系人: the editor adding to the menu's owner
    void EditContacts();  // 修改联系人: the editor on the menu's owner's contacts

    const GridLayout &contactsLayout() const { return layout_; }

private:
    void FillContactRow(const Contact &c, int row);
    void listMouseUp(int button);

    OwnerKind kind_;
    Grid *list_;
    const GridLayout *listLayout_;
    QWidget *window_;
    GridLayout layout_;
};

// The four picture buttons of an edit panel (Command1 first, Command2
// previous, Command3 next, Command4 last) that move the list's current row:
// `open` reads the row of the list they move to and shows it, moving the
// list's current row there only once it was read (a read that fails leaves
// it where it was).
class RecordNavigator : public QObject {
    Q_OBJECT
public:
    RecordNavigator(Grid *grid, QWidget *parent, std::function<void(int row)> open);

    QWidget *buttonRow = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;

    // By the list's rows: none or one data row, all off; the first row,
    // first/previous off; the last row, next/last off; else all on.
    void EnableNavButtons();
    void first();
    void previous();
    void next();
    void last();

private:
    void moveTo(int row);
    Grid *grid_;
    std::function<void(int row)> open_;
};

} // namespace ly
