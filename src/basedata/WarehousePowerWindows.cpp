/*
 * Two dialogs edit the same rights of operators on warehouses from opposite sides. The first takes
 * one warehouse and writes each move between its two lists at once. The second takes one operator,
 * shows his rights as ticks in a tree and writes them together on 保存. Both fill themselves through
 * setUp_.run when shown, and their actions do nothing unless setUp_.whole() holds, so no right is
 * changed from a half-read window.
 */
#include "basedata/WarehousePowerWindows.h"

#include "basedata/CheckTreeParts.h"
#include "basedata/WarehouseRights.h"
#include "widgets/ActionGuard.h"
#include "templates/CodeTableParts.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ly {

namespace {

// List items keep the operator code under this role; tree nodes keep "T" followed by the warehouse
// code.
constexpr int kCodeRole = Qt::UserRole;

// Only the name is visible, so the code travels in the item's data; granting and revoking read it
// from there.
QListWidgetItem *operatorItem(const OperatorRef &op)
{
    auto *item = new QListWidgetItem(QStringLiteral("  ") + op.name);
    item->setData(kCodeRole, op.code);
    return item;
}

Connection &dataConnect() { return Session::current().DataConnect(); }

} // namespace

// --- rights by warehouse --------------------------------------------------------------

Gy_WarehousePower::Gy_WarehousePower(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gy_WarehousePower"));
    setWindowTitle(QStringLiteral("仓库操作员权限"));
    Label1 = new QLabel(QStringLiteral("仓库："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Never shown: it only carries the warehouse code that Tcsj puts in it.
    Label2->setVisible(false);

    auto *left = new QGroupBox(QStringLiteral("系统操作员"), this);
    List2 = new QListWidget(left);
    List2->setObjectName(QStringLiteral("List2"));
    (new QVBoxLayout(left))->addWidget(List2);
    auto *right = new QGroupBox(QStringLiteral("仓库操作员"), this);
    List1 = new QListWidget(right);
    List1->setObjectName(QStringLiteral("List1"));
    (new QVBoxLayout(right))->addWidget(List1);

    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    // In both button arrays index 0 moves the chosen operator and index 1 moves all of them.
    const char *addCaptions[] = {">", ">>"};
    const char *delCaptions[] = {"<", "<<"};
    for (int i = 0; i < 2; ++i) {
        CmdAdd[i] = new QPushButton(QString::fromLatin1(addCaptions[i]), this);
        CmdAdd[i]->setObjectName(QStringLiteral("CmdAdd_%1").arg(i));
        moves->addWidget(CmdAdd[i]);
    }
    for (int i = 0; i < 2; ++i) {
        CmdDel[i] = new QPushButton(QString::fromLatin1(delCaptions[i]), this);
        CmdDel[i]->setObjectName(QStringLiteral("CmdDel_%1").arg(i));
        moves->addWidget(CmdDel[i]);
    }
    moves->addStretch(1);
    Command1 = new QPushButton(QStringLiteral("退出(&E)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Buttons in a dialog are auto-default in Qt, so without this Enter could press one and change
    // rights unasked.
    for (QPushButton *b : {CmdAdd[0], CmdAdd[1], CmdDel[0], CmdDel[1], Command1})
        b->setAutoDefault(false);

    auto *lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addLayout(moves);
    lists->addWidget(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Command1);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Label1);
    main->addLayout(lists, 1);
    main->addLayout(bottom);
    resize(520, 380);

    connect(CmdAdd[0], &QPushButton::clicked, this, guarded(this, &Gy_WarehousePower::AddOperator));
    connect(CmdAdd[1], &QPushButton::clicked, this, guarded(this, &Gy_WarehousePower::AddAllOperators));
    connect(CmdDel[0], &QPushButton::clicked, this, guarded(this, &Gy_WarehousePower::RemoveOperator));
    connect(CmdDel[1], &QPushButton::clicked, this, guarded(this, &Gy_WarehousePower::RemoveAllOperators));
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

QString Gy_WarehousePower::operatorCodeOf(const QListWidgetItem *item)
{
    return item ? item->data(kCodeRole).toString() : QString();
}

// Before the first showing the values are only stored and showEvent does the reading; a window
// already on screen gets no new show event, so it reloads here.
void Gy_WarehousePower::setWindowParams(const WarehousePowerParams &params)
{
    whCode_ = params.whCode.trimmed();
    whName_ = params.whName.trimmed();
    if (isVisible())
        openLists();
}

void Gy_WarehousePower::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the lists are still there and are not read again.
    if (!event->spontaneous())
        openLists();
}

void Gy_WarehousePower::openLists()
{
    setUp_.run(
        objectName(),
        [this] {
            Tcsj();
            LoadOperatorList();
        },
        [this] {
            // No operator is moved on lists that were not read whole.
            List1->clear();
            List2->clear();
            Label1->setText(QStringLiteral("仓库：") + whName_);
        });
}

void Gy_WarehousePower::Tcsj()
{
    // The rights are read before the list is cleared, so a failing read throws with the old items
    // untouched and leaves the clean-up to openLists.
    const QVector<OperatorRef> operators = WarehouseRights(dataConnect()).warehouseOperators(whCode_);
    List1->clear();
    for (const OperatorRef &op : operators)
        List1->addItem(operatorItem(op));
    Label1->setText(QStringLiteral("仓库：") + whName_);
    Label2->setText(whCode_);
}

void Gy_WarehousePower::LoadOperatorList()
{
    const QVector<OperatorRef> operators = WarehouseRights(dataConnect()).allOperators();
    List2->clear();
    for (const OperatorRef &op : operators)
        List2->addItem(operatorItem(op));
}

void Gy_WarehousePower::AddOperator()
{
    if (!setUp_.whole())
        return;
    QListWidgetItem *chosen = List2->currentItem();
    // A list can have a current item that is not selected, so both are tested and nothing moves
    // without a visible choice.
    if (!chosen || !chosen->isSelected())
        return;
    WarehouseRights::Grant outcome;
    try {
        outcome = WarehouseRights(dataConnect()).grant(operatorCodeOf(chosen), whCode_);
    } catch (const std::exception &) {
        ShowMsg(failureMessage(), MsgOk, IconStop);
        return;
    }
    switch (outcome) {
    case WarehouseRights::Grant::Added:
        // The clone takes the code along with the name. The original stays in List2, which keeps
        // listing all operators, not just those without the right.
        List1->addItem(chosen->clone());
        break;
    case WarehouseRights::Grant::AlreadyHeld:
        ShowMsg(QStringLiteral("此人已存在!"), MsgOk, IconStop);
        break;
    case WarehouseRights::Grant::NoOperator:
        ShowMsg(failureMessage(), MsgOk, IconStop);
        break;
    }
}

void Gy_WarehousePower::AddAllOperators()
{
    if (!setUp_.whole())
        return;
    WarehouseRights rights(dataConnect());
    // Every operator is granted separately. With A, B and C listed and B already holding the
    // right, A and C are added; if C fails, the loop ends with A still shown in List1, because his
    // grant had already returned.
    for (int i = 0; i < List2->count(); ++i) {
        QListWidgetItem *item = List2->item(i);
        try {
            // A pair that has its row (also one written meanwhile elsewhere)
            // and an operator deleted meanwhile are passed over.
            if (rights.grant(operatorCodeOf(item), whCode_) == WarehouseRights::Grant::Added)
                List1->addItem(item->clone());
        } catch (const std::exception &) {
            ShowMsg(failureMessage(), MsgOk, IconStop);
            return;
        }
    }
}

void Gy_WarehousePower::RemoveOperator()
{
    if (!setUp_.whole())
        return;
    QListWidgetItem *chosen = List1->currentItem();
    if (!chosen || !chosen->isSelected())
        return;
    try {
        // The right goes first and the item after it, so a failed revoke leaves the operator in
        // the list. Deleting a list item also takes it out of its widget.
        WarehouseRights(dataConnect()).revoke(operatorCodeOf(chosen), whCode_);
    } catch (const std::exception &) {
        ShowMsg(failureMessage(), MsgOk, IconStop);
        return;
    }
    delete chosen;
}

void Gy_WarehousePower::RemoveAllOperators()
{
    if (!setUp_.whole())
        return;
    WarehouseRights rights(dataConnect());
    while (List1->count() > 0) {
        // Item 0 is taken each round because deleting it moves the next one up. A failure leaves
        // the loop at once, with the operators not yet revoked still listed.
        QListWidgetItem *item = List1->item(0);
        try {
            rights.revoke(operatorCodeOf(item), whCode_);
        } catch (const std::exception &) {
            ShowMsg(failureMessage(), MsgOk, IconStop);
            return;
        }
        delete item;
    }
}

// --- rights by operator ---------------------------------------------------------------

Gy_WarehousePersonPower::Gy_WarehousePersonPower(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gy_WarehousePersonPower"));
    setWindowTitle(QStringLiteral("操作员仓库权限"));
    SzToolbar = makeSaveRefreshToolbar(this, [this] { SaveOperatorRights(); }, [this] { LoadOperatorRights(); });

    Cmb_Person = new QComboBox(this);
    Cmb_Person->setObjectName(QStringLiteral("Cmb_Person"));
    Cmb_Person->setEditable(true);
    // Typed text serves only to find an operator and must not become an item of the box.
    Cmb_Person->setInsertPolicy(QComboBox::NoInsert);
    Cmb_Person->setMinimumWidth(220);
    // Enter and leaving reach the box itself (its line edit passes the focus
    // to it); typed text that no item completes must not be missed.
    Cmb_Person->installEventFilter(this);
    Cmb_Person->lineEdit()->installEventFilter(this);
    // This signal comes only from a choice by the user, not from setCurrentIndex, which is why
    // loadWindow reads the rights itself.
    connect(Cmb_Person, &QComboBox::activated, this, guarded(this, &Gy_WarehousePersonPower::LoadOperatorRights));

    TreeView = makeCheckTree(this, [this](QTreeWidgetItem *item) { nodeChanged(item); });
    layOutCheckTreeWindow(this, SzToolbar, QStringLiteral("操作员:"), Cmb_Person, TreeView);
    // The tree takes the first tab position, the operator box the second.
    setTabOrder(TreeView, Cmb_Person);
    resize(420, 460);
}

Gy_WarehousePersonPower::~Gy_WarehousePersonPower()
{
    // The box loses the focus while the window goes (and may then report an
    // item chosen): nothing is loaded then.
    Cmb_Person->disconnect(this);
    Cmb_Person->removeEventFilter(this);
    Cmb_Person->lineEdit()->removeEventFilter(this);
}

QAction *Gy_WarehousePersonPower::toolButton(const QString &key) const
{
    return findToolButton(SzToolbar, nullptr, key);
}

void Gy_WarehousePersonPower::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each real showing starts afresh, so ticks left unsaved at the last closing do not come back.
    if (!event->spontaneous())
        loadWindow();
}

void Gy_WarehousePersonPower::loadWindow()
{
    // Nobody's rights are loaded until the first operator's are read again.
    loadedOperator_.clear();
    setUp_.run(
        objectName(),
        [this] {
            FillOperatorCombo();
            BuildWarehouseTree();
            // Every showing starts at the first operator, his rights as stored.
            if (Cmb_Person->count() > 0) {
                Cmb_Person->setCurrentIndex(0);
                // The reading form is called, not LoadOperatorRights, which would catch the error
                // itself; here it has to reach setUp_.run so that the whole set-up counts as
                // failed.
                readOperatorRights();
            }
        },
        [this] {
            // Without its tree no operator's rights can be loaded, nor saved.
            OwnCheckChanges own(settingChecks_);
            TreeView->clear();
            Cmb_Person->clear();
            loadedOperator_.clear();
        });
}

bool Gy_WarehousePersonPower::eventFilter(QObject *watched, QEvent *event)
{
    if (setUp_.whole() && (watched == Cmb_Person || watched == Cmb_Person->lineEdit())) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                runGuarded([this] { LoadOperatorRights(); });
                // Enter is used up here, so it goes no further to the box or the dialog.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Opening the drop-down list or switching to another window is not leaving the box.
            // Any other loss of focus loads the operator named, which also happens when the text
            // is unchanged.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                runGuarded([this] { LoadOperatorRights(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Gy_WarehousePersonPower::FillOperatorCombo()
{
    const QVector<OperatorRef> operators = WarehouseRights(dataConnect()).allOperators();
    Cmb_Person->clear();
    for (const OperatorRef &op : operators)
        Cmb_Person->addItem(operatorItemText(op));
}

void Gy_WarehousePersonPower::BuildWarehouseTree()
{
    const QVector<WarehouseRef> warehouses = WarehouseRights(dataConnect()).allWarehouses();
    // While this guard lives settingChecks_ is above zero and nodeChanged returns at once;
    // otherwise every tick set by code would spread to the root or the children.
    OwnCheckChanges own(settingChecks_);
    TreeView->clear();
    auto *root = new QTreeWidgetItem(TreeView, QStringList{QStringLiteral("仓库")});
    root->setData(0, kCodeRole, QStringLiteral("T"));
    root->setCheckState(0, Qt::Unchecked);
    for (const WarehouseRef &w : warehouses) {
        auto *node = new QTreeWidgetItem(root, QStringList{QStringLiteral("(%1)%2").arg(w.code, w.name)});
        // The leading letter sets the root, "T" alone, apart from its children: warehouse 01 has
        // the key "T01", and mid(1) gives back "01".
        node->setData(0, kCodeRole, QStringLiteral("T") + w.code);
        node->setCheckState(0, Qt::Unchecked);
    }
    root->setExpanded(true);
}

QTreeWidgetItem *Gy_WarehousePersonPower::rootNode() const
{
    return checkTreeRoot(TreeView);
}

QTreeWidgetItem *Gy_WarehousePersonPower::warehouseNode(const QString &whCode) const
{
    QTreeWidgetItem *root = rootNode();
    // Builds the same key the tree was filled with and ignores case, so "a1" finds the node "TA1".
    // Null means the tree has no such warehouse or no root.
    const QString key = QStringLiteral("T") + whCode.trimmed();
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kCodeRole).toString().compare(key, Qt::CaseInsensitive) == 0)
            return root->child(i);
    return nullptr;
}

QString Gy_WarehousePersonPower::operatorCode() const
{
    // Takes what stands before the first dash: "001-Name" gives "001", and text without a dash is
    // taken whole. The answer is a real operator's code only after FindOperator has accepted the
    // text.
    const QString text = Cmb_Person->currentText();
    const qsizetype dash = text.indexOf(u'-');
    return (dash < 0 ? text : text.left(dash)).trimmed();
}

bool Gy_WarehousePersonPower::FindOperator()
{
    const std::optional<OperatorRef> op = WarehouseRights(dataConnect()).findOperator(Cmb_Person->currentText());
    if (!op) {
        ShowMsg(QStringLiteral("无此操作员!"), MsgOk, IconStop);
        Cmb_Person->setFocus();
        return false;
    }
    // Puts the found operator's full item text in the box, so that operatorCode() afterwards
    // yields his code however he was typed. Callers therefore run FindOperator first.
    Cmb_Person->setEditText(operatorItemText(*op));
    return true;
}

// The entry for user actions: it reports a failed read instead of letting it out, and does nothing
// on a window that was not set up.
void Gy_WarehousePersonPower::LoadOperatorRights()
{
    if (!setUp_.whole())
        return;
    try {
        readOperatorRights();
    } catch (const std::exception &e) {
        tellRecordReadFailure(e);
    }
}

bool Gy_WarehousePersonPower::readOperatorRights()
{
    if (!FindOperator())
        return false;
    // The box names him now: until his rights are read, the ticks shown
    // are nobody's, and 保存 reads them first.
    loadedOperator_.clear();
    // If this read throws, loadedOperator_ is still empty, so a later save cannot take the old
    // ticks for this operator's.
    const QSet<QString> granted = WarehouseRights(dataConnect()).operatorWarehouseCodes(operatorCode());
    OwnCheckChanges own(settingChecks_);
    QTreeWidgetItem *root = rootNode();
    if (!root)
        return false;
    // Set only once the rights are in hand and there is a tree to show them; SaveOperatorRights
    // compares against it.
    loadedOperator_ = operatorCode();
    bool any = false;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *node = root->child(i);
        const QString code = node->data(0, kCodeRole).toString().mid(1);
        bool on = false;
        for (const QString &g : granted)
            on = on || g.compare(code, Qt::CaseInsensitive) == 0;
        // Each node follows the stored rights whatever it showed before, so unsaved ticks are
        // replaced. With 01 granted and nodes 01 and 02, the first is ticked and the second
        // cleared.
        node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        any = any || on;
    }
    // A right on a warehouse added elsewhere since the tree was built has no
    // node; it still checks the root.
    root->setCheckState(0, any || !granted.isEmpty() ? Qt::Checked : Qt::Unchecked);
    return true;
}

void Gy_WarehousePersonPower::SaveOperatorRights()
{
    if (!setUp_.whole())
        return;
    try {
        // Run before the comparison below, so that both sides are plain operator codes and not
        // typed text.
        if (!FindOperator())
            return;
    } catch (const std::exception &e) {
        tellRecordReadFailure(e);
        return;
    }
    // Another operator typed and not yet loaded (保存 takes no focus, so the
    // box was not left), or one whose rights could not be read: his rights
    // are shown first, the ticks on screen were never his.
    if (operatorCode().compare(loadedOperator_, Qt::CaseInsensitive) != 0) {
        // With 001 loaded and 002 typed, the first 保存 only shows the rights of 002 and writes
        // nothing; a second one saves them.
        LoadOperatorRights();
        return;
    }
    // Only the children count, since the root's tick stands for no warehouse. With nothing ticked
    // the list is empty, and the operator's rights are replaced by none.
    QStringList checked;
    if (QTreeWidgetItem *root = rootNode())
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->checkState(0) == Qt::Checked)
                checked << root->child(i)->data(0, kCodeRole).toString().mid(1);
    saveChecks([&] { WarehouseRights(dataConnect()).replaceOperatorRights(operatorCode(), checked); });
}

void Gy_WarehousePersonPower::nodeChanged(QTreeWidgetItem *item)
{
    // Changes made by the code itself end here, including those made further down, which would
    // otherwise call this method again.
    if (settingChecks_ > 0 || !item)
        return;
    OwnCheckChanges own(settingChecks_);
    QTreeWidgetItem *root = rootNode();
    if (item == root) {
        // The root acts as a switch for all: its new state is copied to every warehouse.
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setCheckState(0, root->checkState(0));
        return;
    }
    // The root is ticked as long as at least one warehouse is. With one of three ticked it stays
    // on, and clearing that last one clears it too; there is no state in between.
    bool any = false;
    for (int i = 0; i < root->childCount(); ++i)
        any = any || root->child(i)->checkState(0) == Qt::Checked;
    root->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
}

} // namespace ly
