#pragma once
#include "core/BillOutcome.h"
#include "core/Session.h"
#include "templates/WindowSetUp.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>
#include <stdexcept>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace ly {

class Connection;

// One warehouse a tab offers: the code the action gets (trimmed, kept beside
// the entry, never read back from its text) and the name shown after it.
struct WarehouseEntry {
    QString code;
    QString name;
};

// What an action throws to refuse one warehouse with a reason of its own:
// the run is rolled back and the operator reads the tab's failure message
// with the reason below it.
class WarehouseActionRefused : public std::runtime_error {
public:
    explicit WarehouseActionRefused(const QString &reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString &reason() const { return reason_; }

private:
    QString reason_;
};

// One tab of a warehouse batch action: what it lists and what its run does
// to each chosen warehouse.
struct WarehouseBatchTab {
    QString caption;                               // the tab's caption
    QString runCaption;                            // its run button
    QString quitCaption = QStringLiteral("退出");
    // The warehouses to offer, in warehouse code order (the run locks them in
    // that order, so two runs never deadlock). Errors are thrown.
    std::function<QVector<WarehouseEntry>(Connection &conn, const LoginContext &ctx)> list;
    // Acts on one chosen warehouse inside the run's transaction; any
    // exception refuses the whole run.
    std::function<void(Connection &conn, const LoginContext &ctx, const QString &warehouse)> act;
    // Runs once inside the transaction before the first warehouse (locks a
    // row every run of the action queues on, re-checks a state); may be empty.
    std::function<void(Connection &conn, const LoginContext &ctx)> begin;
    QString doneMessage;   // after the commit, information icon
    QString failedMessage; // after the rollback, stop icon
};

// The description a copy gives: its form name, title and its two tabs.
struct WarehouseBatchActionDesign {
    QString name;
    QString caption;
    std::array<WarehouseBatchTab, 2> tabs;
    QString noChoiceMessage = QStringLiteral("您没有选仓库,请先选择!");
};

// One entry of a run: the warehouse and whether the operator chose it.
struct WarehouseRunEntry {
    QString code;
    bool chosen = false;
};

// The run of one tab, without a window: begins a transaction, runs `begin`,
// then `act` for every chosen entry in list order, telling `progress` after
// every entry, chosen or not (position + 1 of the entry count), and commits.
// Nothing chosen: the no-choice refusal, no transaction begun. Any failure
// rolls everything back and answers the tab's failure message (with the
// reason of a WarehouseActionRefused on a line below); a lock that waits too
// long or a deadlock answers kDocumentBusyMessage, a lost connection
// kConnectionFailedMessage. Success answers the tab's done message, told
// after the commit.
using WarehouseRunProgress = std::function<void(int done, int total)>;
BillOutcome runWarehouseBatch(Connection &conn, const LoginContext &ctx, const WarehouseBatchActionDesign &design,
                              int tab, const QVector<WarehouseRunEntry> &entries,
                              const WarehouseRunProgress &progress = {});

// "已完成" and Int(done × 100 / total) and "%".
QString warehouseRunProgressText(int done, int total);

// A window of two tabs over warehouse lists (a close and its undo, say): each
// tab a multi-select list with a select-all button that toggles "全选"/"全消",
// a run button and a quit button; a progress strip (PB, Lb) below the tabs,
// seen only during a run (the window grows by 500 twips for it). Turning to a
// tab re-lists it and resets its select-all button; after a successful run
// the tab is listed again with nothing chosen; after a failure its list and
// choices stay. The window asks the session for its connection at each act.
// A copy is a thin subclass that passes its design.
class WarehouseBatchActionWindow : public QWidget, public SetUpWindow {
    Q_OBJECT
public:
    explicit WarehouseBatchActionWindow(WarehouseBatchActionDesign design, QWidget *parent = nullptr);

    const WarehouseBatchActionDesign &design() const { return design_; }

    // Lists the tab afresh (its entries, nothing chosen); a database error
    // is shown and leaves the list empty. The first tab's list is read as
    // the window opens, as its set-up: a window that could not read it is
    // left blank, with only its 退出 keys.
    void fillList(int tab);
    bool setUpWhole() const override { return setUp_.whole(); }
    bool anyChosen(int tab) const;
    // The select-all button of the tab.
    void toggleAll(int tab);
    // The run button of the tab.
    void run(int tab);
    // The warehouse kept beside an entry.
    QString entryCode(int tab, int row) const;
    int currentTab() const;
    void showTab(int tab);
    bool isRunning() const { return running_; }

    QTabWidget *SSTab1 = nullptr;
    std::array<QListWidget *, 2> lists{};
    std::array<QPushButton *, 2> selectAll{};
    std::array<QPushButton *, 2> runButtons{};
    std::array<QPushButton *, 2> quitButtons{};
    QProgressBar *PB = nullptr;
    QLabel *Lb = nullptr;

private:
    void onTabChanged(int tab);
    void showStrip(bool on);
    void readList(int tab);

    WarehouseBatchActionDesign design_;
    WindowSetUp setUp_{this, {QStringLiteral("QuitCommand")}};
    bool running_ = false;
    bool stripShown_ = false;
};

} // namespace ly
