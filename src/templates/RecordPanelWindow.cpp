/*
 * Carries a record window between its list and its single-record panel and passes toolbar and key
 * commands to the window's own steps. Entering and leaving editing run through one helper, so the
 * tab shown and the browse-only buttons change together. Commands go through the stored actions,
 * which call the virtual steps of the derived window, and the set-up state decides whether they
 * run.
 */
#include "templates/RecordPanelWindow.h"

#include "widgets/Grid.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ly {

namespace {

// A code window's panel tab and its browse-only toolbar buttons as it starts
// editing (the panel shown, the buttons off) or goes back to its list.
struct CodeWindowControls {
    QTabWidget *tabs;
    QWidget *panel;
    Grid *list;
    const QToolBar *setupBar;
    const QToolBar *formatBar;
    // Refers to the window's own list rather than a copy, so the struct is meant to live no longer
    // than the call it is built for.
    const QStringList &browseOnlyKeys;
};

void showCodeWindowEditing(const CodeWindowControls &c, bool editing)
{
    if (editing)
        showPanelTab(c.tabs, c.panel, c.list);
    else
        showListTab(c.tabs, c.panel, c.list);
    enableToolButtons(c.setupBar, c.formatBar, c.browseOnlyKeys, !editing);
}

} // namespace

RecordPanelWindow::RecordPanelWindow(QWidget *parent) : QDialog(parent) {}

QAction *RecordPanelWindow::toolButton(const QString &key) const
{
    return findToolButton(SzToolbar, GsToolbar, key);
}

void RecordPanelWindow::EnterEditState()
{
    // EditState is not touched here; whether the record is New or Edit has to be set by the steps
    // that start the editing.
    showCodeWindowEditing({StTab, Frame1, CzxsGrid, SzToolbar, GsToolbar, browseOnlyKeys_}, true);
}

void RecordPanelWindow::EnterBrowseState()
{
    // Set before the tabs switch, so anything that reacts to the switch already reads Browse.
    EditState = Browse;
    showCodeWindowEditing({StTab, Frame1, CzxsGrid, SzToolbar, GsToolbar, browseOnlyKeys_}, false);
}

void RecordPanelWindow::CancelEdit()
{
    {
        // The inner block ends the guard before EnterBrowseState, so isLoading() covers the field
        // texts but not the return to the list.
        LoadingGuard guard(*this);
        acceptFieldTexts(LrText);
    }
    EnterBrowseState();
}

void RecordPanelWindow::setRecordActions(std::function<void()> refresh, std::function<void()> query)
{
    // The lambdas call virtual methods through this, so the derived window's overrides run. The
    // whole set is replaced, and an omitted query leaves an empty function.
    actions_ = {.print = [this](bool preview) { PrintList(preview); },
                .add = [this] { AddRecord(); },
                .beginNew = [this] { BeginNewRecord(); },
                .edit = [this] { EditRecord(); },
                .remove = [this] { DeleteRecord(); },
                .refresh = std::move(refresh),
                .query = std::move(query)};
}

void RecordPanelWindow::buildListTabs()
{
    StTab = new QTabWidget(this);
    StTab->setObjectName(QStringLiteral("StTab"));
    auto *listTab = new QWidget;
    auto *listLayout = new QVBoxLayout(listTab);
    CzxsGrid = new Grid(listTab);
    CzxsGrid->setObjectName(QStringLiteral("CzxsGrid"));
    listLayout->addWidget(CzxsGrid);
    // The order of the two addTab calls fixes the indexes, list 0 and panel 1. Frame1 must exist
    // by now, and the tab widget becomes its owner.
    StTab->addTab(listTab, QStringLiteral("列表视图"));
    StTab->addTab(Frame1, QStringLiteral("单张视图"));
}

void RecordPanelWindow::runToolbar(const QString &key)
{
    if (setUp_.allows(key))
        runRecordTool(this, pageSetup_, key, actions_);
}

bool RecordPanelWindow::handleCtrlKey(int key)
{
    if (!setUp_.whole())
        return key == Qt::Key_P || key == Qt::Key_A || key == Qt::Key_D;
    return runRecordCtrlKey(key, SzToolbar, GsToolbar, Str_RightEdit, actions_);
}

void RecordPanelWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys not taken go on to QDialog, which keeps its usual handling such as Escape closing the
    // dialog.
    if (!handleRecordWindowKey(this, event))
        QDialog::keyPressEvent(event);
}

} // namespace ly
