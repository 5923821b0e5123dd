/*
 * Runs one action over the warehouses an operator picks from a list, as a single transaction, and
 * shows a two-tab window for it. A run button leads to run(), which copies the list into entries,
 * hands them to runWarehouseBatch and turns the BillOutcome into a message. runWarehouseBatch
 * touches no widget and reports through its progress callback. Lists are filled by readList, which
 * lets errors through: the constructor calls it under setUp_, while later listings go through
 * fillList, which catches them. running_ keeps a second run out while one is going.
 */
#include "templates/WarehouseBatchActionWindow.h"

#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "widgets/ActionGuard.h"
#include "widgets/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kChooseAll = QStringLiteral("全选");
const QString kClearAll = QStringLiteral("全消");
constexpr int kStripTwips = 500;

} // namespace

QString warehouseRunProgressText(int done, int total)
{
    // The product is taken in 64 bits because done * 100 would overflow a 32-bit int above
    // 21,474,836. The division drops the fraction: 2 of 3 gives 200 / 3 = 66. A total of zero
    // gives 0 instead of dividing by zero.
    const long long percent = total > 0 ? (static_cast<long long>(done) * 100) / total : 0;
    return QStringLiteral("已完成") + QString::number(percent) + u'%';
}

BillOutcome runWarehouseBatch(Connection &conn, const LoginContext &ctx, const WarehouseBatchActionDesign &design,
                              int tab, const QVector<WarehouseRunEntry> &entries, const WarehouseRunProgress &progress)
{
    const WarehouseBatchTab &t = design.tabs.at(std::size_t(tab));
    // An empty list ends here too, since none_of is true when there is nothing to look at.
    if (std::none_of(entries.begin(), entries.end(), [](const WarehouseRunEntry &e) { return e.chosen; }))
        return BillOutcome::refused(design.noChoiceMessage);
    try {
        // Declared inside the try, so an exception destroys it uncommitted before a handler builds
        // its message.
        Transaction tx(conn);
        if (t.begin)
            t.begin(conn, ctx);
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].chosen)
                t.act(conn, ctx, entries[i].code);
            // Still inside the try: an exception thrown by the callback refuses the run like one
            // from the action.
            if (progress)
                progress(i + 1, int(entries.size()));
        }
        tx.commit();
    } catch (const WarehouseActionRefused &e) {
        // This handler has to stand before the one for std::exception: WarehouseActionRefused
        // derives from std::runtime_error, so the general handler would take it first and drop its
        // reason.
        return BillOutcome::refused(t.failedMessage + u'\n' + e.reason());
    } catch (const DbError &e) {
        return BillOutcome::refused(documentFailureMessage(e, t.failedMessage));
    } catch (const std::exception &e) {
        return BillOutcome::refused(t.failedMessage);
    }
    return BillOutcome::done(t.doneMessage);
}

WarehouseBatchActionWindow::WarehouseBatchActionWindow(WarehouseBatchActionDesign design, QWidget *parent)
    : QWidget(parent), design_(std::move(design))
{
    setObjectName(design_.name);
    setWindowTitle(design_.caption);
    auto *outer = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1);
    for (int tab = 0; tab < 2; ++tab) {
        const WarehouseBatchTab &t = design_.tabs.at(std::size_t(tab));
        auto *frame = new QWidget(SSTab1);
        frame->setObjectName(QStringLiteral("Frame1_%1").arg(tab));
        auto *row = new QHBoxLayout(frame);
        lists[tab] = new QListWidget(frame);
        lists[tab]->setSelectionMode(QAbstractItemView::MultiSelection);
        row->addWidget(lists[tab], 1);
        auto *buttons = new QVBoxLayout;
        selectAll[tab] = new QPushButton(kChooseAll, frame);
        selectAll[tab]->setProperty("Tag", kClearAll);
        runButtons[tab] = new QPushButton(t.runCaption, frame);
        quitButtons[tab] = new QPushButton(t.quitCaption, frame);
        // Both tabs' quit buttons carry the name that setUp_ is given in the header; renaming one
        // means renaming the other.
        quitButtons[tab]->setObjectName(QStringLiteral("QuitCommand"));
        buttons->addWidget(selectAll[tab]);
        buttons->addWidget(runButtons[tab]);
        buttons->addWidget(quitButtons[tab]);
        buttons->addStretch();
        row->addLayout(buttons);
        SSTab1->addTab(frame, t.caption);
        connect(selectAll[tab], &QPushButton::clicked, this, [this, tab] { toggleAll(tab); });
        connect(runButtons[tab], &QPushButton::clicked, this, [this, tab] { run(tab); });
        connect(quitButtons[tab], &QPushButton::clicked, this, &QWidget::close);
    }
    auto *strip = new QHBoxLayout;
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    Lb = new QLabel(this);
    Lb->setObjectName(QStringLiteral("Lb"));
    strip->addWidget(PB, 1);
    strip->addWidget(Lb);
    outer->addLayout(strip);
    PB->hide();
    Lb->hide();

    setUp_.run(design_.name, [this] { readList(0); });
    // Connected last, because adding the first tab makes it current and emits currentChanged,
    // which would otherwise reach onTabChanged while the window is still being built.
    connect(SSTab1, &QTabWidget::currentChanged, this, &WarehouseBatchActionWindow::onTabChanged);
}

int WarehouseBatchActionWindow::currentTab() const
{
    return SSTab1->currentIndex();
}

void WarehouseBatchActionWindow::showTab(int tab)
{
    // currentChanged comes with a real change of tab, so asking for the tab already in front does
    // not list it again.
    SSTab1->setCurrentIndex(tab);
}

void WarehouseBatchActionWindow::onTabChanged(int tab)
{
    if (tab < 0 || tab > 1 || !setUp_.whole())
        return;
    // The Tag stays as it was: the next press after a reset may clear all.
    selectAll[tab]->setText(kChooseAll);
    fillList(tab);
}

void WarehouseBatchActionWindow::fillList(int tab)
{
    try {
        readList(tab);
    } catch (const std::exception &e) {
        // An error can come after some entries were added; clearing them keeps half a list from
        // being run.
        lists[tab]->clear();
        ShowMsg(caughtFailureMessage(QStringLiteral("warehouse list: ") + objectName(), e), MsgOk, IconStop);
    }
}

void WarehouseBatchActionWindow::readList(int tab)
{
    QListWidget *list = lists[tab];
    list->clear();
    Session &s = Session::current();
    const QVector<WarehouseEntry> entries = design_.tabs.at(std::size_t(tab)).list(s.DataConnect(), s.ctx);
    for (const WarehouseEntry &e : entries) {
        const QString code = e.code.trimmed();
        // Giving the list to the constructor appends the item and makes the list its owner. The
        // text could not be split back for certain: code A-1 with name B reads A-1-B.
        auto *item = new QListWidgetItem(code + u'-' + e.name.trimmed(), list);
        item->setData(Qt::UserRole, code);
    }
}

bool WarehouseBatchActionWindow::anyChosen(int tab) const
{
    const QListWidget *list = lists[tab];
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return true;
    return false;
}

QString WarehouseBatchActionWindow::entryCode(int tab, int row) const
{
    const QListWidgetItem *item = lists[tab]->item(row);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void WarehouseBatchActionWindow::toggleAll(int tab)
{
    if (!setUp_.whole())
        return;
    QPushButton *b = selectAll[tab];
    QListWidget *list = lists[tab];
    const bool choose = b->text() == kChooseAll;
    // Text and Tag swap at each press, so Tag must hold the other caption first. After
    // onTabChanged resets a button from 全消, both read 全选; without this line the press would select
    // everything and still show 全选.
    if (choose)
        b->setProperty("Tag", kClearAll);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(choose);
    const QString caption = b->text();
    b->setText(b->property("Tag").toString());
    b->setProperty("Tag", caption);
}

void WarehouseBatchActionWindow::showStrip(bool on)
{
    // A repeated call with the same value would otherwise change the height again and leave the
    // window at the wrong size.
    if (on == stripShown_)
        return;
    stripShown_ = on;
    const int strip = twipsToPixels(kStripTwips, this);
    PB->setVisible(on);
    Lb->setVisible(on);
    resize(width(), height() + (on ? strip : -strip));
}

void WarehouseBatchActionWindow::run(int tab)
{
    if (running_ || !setUp_.whole())
        return;
    QListWidget *list = lists[tab];
    // Unchosen entries go in as well, because the progress total is the entry count: with 8 listed
    // and 2 chosen the bar runs to 8.
    QVector<WarehouseRunEntry> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append({entryCode(tab, i), list->item(i)->isSelected()});
    if (!anyChosen(tab)) {
        ShowMsg(design_.noChoiceMessage, MsgOk, IconStop);
        return;
    }
    // Held until after the outcome message and the relisting, so a call to run() arriving in
    // between returns at once.
    running_ = true;
    for (QPushButton *b : runButtons)
        b->setEnabled(false);
    showStrip(true);
    PB->setMinimum(0);
    PB->setMaximum(int(entries.size()));
    PB->setValue(0);
    // Draws immediately. The batch runs on this same thread, so a queued update would wait until
    // the work was over.
    repaint();
    Session &s = Session::current();
    const BillOutcome outcome =
        runWarehouseBatch(s.DataConnect(), s.ctx, design_, tab, entries, [this](int done, int total) {
            PB->setValue(done);
            Lb->setText(warehouseRunProgressText(done, total));
            Lb->repaint();
        });
    if (outcome) {
        ShowMsg(outcome.message, MsgOk, IconInformation);
        fillList(tab);
        Lb->clear();
    } else {
        ShowMsg(outcome.message, MsgOk, IconStop);
    }
    showStrip(false);
    for (QPushButton *b : runButtons)
        b->setEnabled(true);
    running_ = false;
}

} // namespace ly
