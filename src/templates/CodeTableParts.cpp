/*
 * Gives record windows the shared chores of a list-and-panel design: making toolbars, turning keys
 * into actions, switching tabs, finding and sorting rows by code, and trying a delete. The
 * functions keep no state of their own; the window passes in its grid, layout, toolbars and a
 * RecordActions set of callbacks. A toolbar button hands its key text to the window's callback,
 * and runRecordTool maps such a key to an action. Ctrl keys take a second path, from
 * releasedCtrlKey to runRecordCtrlKey, which asks the same buttons whether the action is open at
 * the moment.
 */
#include "templates/CodeTableParts.h"

#include "widgets/ActionGuard.h"
#include "widgets/GridLayout.h"
#include "widgets/GridFormatToolbar.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "print/GridReportPrinter.h"
#include "print/PageSetupWindow.h"
#include "print/PreparePrintGrid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

namespace ly {

void PanelField::focusInEvent(QFocusEvent *event)
{
    EntryField::focusInEvent(event);
    // This has to follow the base handler, which may itself select the text on focus; end(false)
    // then moves the caret without marking anything.
    deselect();
    end(false);
}

void acceptFieldTexts(const QVector<EntryField *> &fields)
{
    for (EntryField *f : fields)
        if (f)
            f->markWritten();
}

FieldLayout panelFieldLayout(const FieldLayout &row)
{
    // Only the copy is changed. The caller's row keeps its own check moment, which
    // CodeTableWindow::checkPanelFields later reads through checksOnSave.
    FieldLayout applied = row;
    applied.checkMoment = row.checksOnSave() ? CheckMoment::SaveOnly : CheckMoment::Never;
    return applied;
}

void lookupPanelField(EntryField *field)
{
    if (field && field->fieldLayout().hasLookup)
        field->openLookup();
}

bool checkPanelField(EntryField *field)
{
    return !field || field->checkContent();
}

QToolBar *makeRecordToolbar(QWidget *window, std::span<const ToolButtonDef> buttons,
                            std::function<void(const QString &)> run)
{
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("SzToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButtonDef &t : buttons) {
        if (t.separatorBefore)
            bar->addSeparator();
        QAction *a = bar->addAction(QString::fromUtf8(t.caption));
        // The object name is the only link between a button and its key: findToolButton compares
        // it, so a changed name makes the button unfindable.
        a->setObjectName(QString::fromLatin1(t.key));
        if (t.tip)
            a->setToolTip(QString::fromUtf8(t.tip));
        // The handler holds its own copies of key and run, because it fires long after this
        // function has returned. With the window as context the connection ends when the window is
        // destroyed.
        const QString key = QString::fromLatin1(t.key);
        QObject::connect(a, &QAction::triggered, window, guarded([run, key] { run(key); }));
    }
    return bar;
}

QToolBar *replaceGridFormatToolbar(QToolBar *old, Grid *grid, const QString &gridCode, GridLayout *layout,
                                   QHBoxLayout *toolbars, QWidget *window)
{
    // Deletion waits for the event loop, so a toolbar whose own button led here is not destroyed
    // under its running handler. The caller must store the returned pointer in place of the old
    // one.
    if (old)
        old->deleteLater();
    QToolBar *bar = makeGridFormatToolbar(grid, gridCode, layout, GridFormatButtons::All, window);
    bar->setObjectName(QStringLiteral("GsToolbar"));
    toolbars->addWidget(bar);
    return bar;
}

QAction *findToolButton(const QToolBar *first, const QToolBar *second, const QString &key)
{
    // When both toolbars have a button of the same key, the one on the first toolbar is found.
    for (const QToolBar *bar : {first, second}) {
        if (!bar)
            continue;
        for (QAction *a : bar->actions())
            if (a->objectName() == key)
                return a;
    }
    return nullptr;
}

bool isToolButtonUsable(const QAction *button)
{
    // A QAction's visible flag is its own setting, so a button pushed into the toolbar's overflow
    // menu still counts as usable.
    return button && button->isVisible() && button->isEnabled();
}

void enableToolButtons(const QToolBar *first, const QToolBar *second, const QStringList &keys, bool on)
{
    // Keys without a button are passed over, so one key list can serve toolbars that lack some of
    // them.
    for (const QString &key : keys)
        if (QAction *a = findToolButton(first, second, key))
            a->setEnabled(on);
}

void runRecordTool(QWidget *window, DY_Dyymsz *pageSetup, const QString &key, const RecordActions &actions)
{
    if (key == QLatin1String("ymsz")) {
        if (pageSetup)
            pageSetup->showModal();
    } else if (key == QLatin1String("dy")) {
        actions.print(false);
    } else if (key == QLatin1String("yl")) {
        actions.print(true);
    } else if (key == QLatin1String("zj")) {
        actions.add();
    } else if (key == QLatin1String("xg")) {
        actions.edit();
    } else if (key == QLatin1String("sc")) {
        actions.remove();
    } else if (key == QLatin1String("cx")) {
        // Only query may be left empty. Calling an empty std::function throws, so the other
        // callbacks must be set by the window.
        if (actions.query)
            actions.query();
    } else if (key == QLatin1String("sx")) {
        actions.refresh();
    } else if (key == QLatin1String("bz")) {
        ShowHelp();
    } else if (key == QLatin1String("fh")) {
        window->close();
    }
}

bool runRecordCtrlKey(int key, const QToolBar *first, const QToolBar *second, const QString &rightCode,
                      const RecordActions &actions)
{
    const auto usable = [&](const char *k) {
        return isToolButtonUsable(findToolButton(first, second, QString::fromLatin1(k)));
    };
    switch (key) {
    case Qt::Key_P:
        if (usable("dy"))
            runGuarded([&] { actions.print(false); });
        // The key counts as handled even when the button is unusable, so the caller does not pass
        // it on.
        return true;
    case Qt::Key_A:
        // The right is tested before the button, so a refusal is told even while 增加 is off. It
        // calls beginNew and not add, since add would check the right a second time.
        runGuarded([&] {
            if (checkOperatorRight(rightCode) && usable("zj"))
                actions.beginNew();
        });
        return true;
    case Qt::Key_D:
        if (usable("sc"))
            runGuarded([&] { actions.remove(); });
        return true;
    default:
        return false;
    }
}

bool handleRecordWindowKey(QWidget *window, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepting the event and returning true lets the caller keep the key from QDialog, whose
        // own handling would reject the dialog.
        event->accept();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *b = qobject_cast<QAbstractButton *>(window->focusWidget()); b && b->isEnabled())
            b->click();
        event->accept();
        return true;
    default:
        return false;
    }
}

int releasedCtrlKey(const QWidget *window, QObject *watched, QEvent *event)
{
    // The order of the tests matters: the event type makes the later cast to QKeyEvent valid, and
    // isWidgetType the cast to QWidget. An application-wide filter also sees objects of other
    // windows, which the last test drops.
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != window)
        return 0;
    auto *ke = static_cast<QKeyEvent *>(event);
    // Masking leaves out flags such as the keypad's. Releasing P with Ctrl still down gives Key_P;
    // with Shift held too, or with Ctrl let go first, the result is 0.
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return mods == Qt::ControlModifier && !ke->isAutoRepeat() ? ke->key() : 0;
}

bool isCancelPress(const QPushButton *cancel, QObject *watched, QEvent *event)
{
    return watched == cancel && event->type() == QEvent::MouseButtonPress && cancel->isEnabled();
}

void showPanelTab(QTabWidget *tabs, QWidget *panel, Grid *list)
{
    // The target tab is enabled and made current before the other is disabled, because disabling
    // the current tab makes the tab widget choose a page itself. showListTab keeps the same order.
    tabs->setTabEnabled(1, true);
    tabs->setCurrentIndex(1);
    panel->setEnabled(true);
    tabs->setTabEnabled(0, false);
    list->setEnabled(false);
}

void showListTab(QTabWidget *tabs, QWidget *panel, Grid *list)
{
    tabs->setTabEnabled(0, true);
    tabs->setCurrentIndex(0);
    list->setEnabled(true);
    panel->setEnabled(false);
    tabs->setTabEnabled(1, false);
}

bool isListDataRow(const Grid &list)
{
    // With 1 fixed row and 4 rows in all, rows 1 to 3 are data rows; a list of headings alone has
    // none.
    return list.Row() >= list.FixedRows() && list.Row() < list.Rows();
}

QString listRowCode(const Grid &list, const GridLayout &layout)
{
    const int col = layout.ColOf(u"001");
    if (!isListDataRow(list) || col < 0)
        return {};
    return list.TextMatrix(list.Row(), col).trimmed();
}

int addListRow(Grid &list, const GridLayout &layout, bool select)
{
    const int row = list.AddItem();
    // A height of 0 or less in the layout means none is set, and the row keeps the grid's default.
    if (layout.Settings.DataRowHeight > 0)
        list.setRowHeight(row, layout.Settings.DataRowHeight);
    if (select)
        list.Select(row, std::max(0, layout.Settings.BeginCol));
    return row;
}

void sortListByCode(Grid &list, const GridLayout &layout, int order, const QString &code)
{
    const int col = layout.ColOf(u"001");
    if (col < 0 || list.Rows() <= list.FixedRows())
        return;
    list.SortByColumn(col, order);
    if (code.isEmpty())
        return;
    // The row is looked up after sorting because sorting moves it; a code that is not found
    // selects nothing.
    const int row = list.FindRow(code, -1, col);
    if (row >= 0)
        list.Select(row, col);
}

void tellRecordReadFailure(const std::exception &e)
{
    ShowMsg(actionFailureMessage(&e, CodeTableText::InUseTestFailed), MsgOk, IconInformation);
}

bool checkOperatorRight(const QString &rightCode, bool showRefusal)
{
    Session &s = Session::current();
    return CheckRight(rightCode, s.ctx.Str_OperatorCode, RightCheckAndLog, true, showRefusal, s.DataConnect());
}

bool deleteRefusedAsInUse(Connection &conn, const QString &table, const QString &codeColumn, const QString &code)
{
    Transaction t(conn);
    try {
        conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, codeColumn), {code});
    } catch (const DbError &e) {
        // The rollback comes before the error is judged, so both ways out leave the database as it
        // was.
        t.rollback();
        if (e.kind() == DbError::InUse)
            return true;
        throw;
    }
    // A trial only: the row stays.
    t.rollback();
    return false;
}

void printRecordList(Grid &list, DY_Dyymsz *pageSetup, const QString &title, bool preview, QWidget *parent)
{
    if (!pageSetup)
        return;
    PrintGrid g = PreparePrintGrid(list);
    PrintGridReport(g, *pageSetup, GridReportTexts{title, {ReportLine{QStringLiteral(" "), 0}}, {}},
                    preview ? ReportOutput::Preview : ReportOutput::PrintDialog, parent);
}

} // namespace ly
