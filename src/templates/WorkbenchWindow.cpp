/*
 * Builds and runs a window of one or more pages, each a master grid over tabs of detail grids,
 * entirely from the WorkbenchConfig handed to the constructor. The constructor makes the widgets
 * and menus, while the grid layouts are read when the window is first shown. refreshMaster starts
 * a master list and fetchMoreMaster continues it as the operator scrolls. Choosing a master row
 * gives a key, and fillDetails refills the details from it. The per-page state is kept in
 * PageParts, and pages and details are addressed by the same index throughout. Polling, where
 * configured, runs only between a complete set-up and the closing of the window.
 */
#include "templates/WorkbenchWindow.h"

#include "core/SetUpRows.h"

#include "core/BusinessClock.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QMenu>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ly {

// A layout without the column is no error: the text is dropped, so a writer may name columns that
// a grid's set-up leaves out.
void setWorkbenchCell(Grid &grid, const GridLayout &layout, int row, QStringView key, const QString &text)
{
    const int col = layout.ColOf(key);
    if (col >= 0)
        grid.setTextMatrix(row, col, text);
}

// What one page holds while the window lives. detailMenus, grids and layouts run parallel to the
// page's configured details, so one detail index must fit all three.
struct WorkbenchWindow::PageParts {
    Grid *master = nullptr;
    GridLayout masterLayout;
    QMenu *menu = nullptr;
    QVector<QMenu *> detailMenus;
    QTabWidget *lower = nullptr;
    QVector<Grid *> grids;
    // One layout per detail; they live as long as the window (the grids
    // follow column drags through them).
    std::vector<std::unique_ptr<GridLayout>> layouts;
    QueryCondition condition;
    WorkbenchKey key;
    // Where the master fill stands: the source it reads and how far.
    QVector<bool> sourceOn;
    // Index of the master source to be read next. Once it reaches sourceOn.size() the list is
    // complete.
    int source = 0;
    // Rows already taken from the source at that index, and so the start of its next slice. It
    // returns to 0 whenever source moves on.
    int offset = 0;
};

WorkbenchWindow::WorkbenchWindow(WorkbenchConfig config, QWidget *parent) : QWidget(parent), config_(std::move(config))
{
    setObjectName(config_.objectName);
    setWindowTitle(config_.caption);

    auto *outer = new QVBoxLayout(this);
    toolbars_ = new QStackedWidget;
    toolbars_->setObjectName(QStringLiteral("WorkbenchToolbars"));
    top_ = new QWidget;
    top_->setObjectName(QStringLiteral("WorkbenchTop"));
    upper_ = new QTabWidget;
    upper_->setObjectName(QStringLiteral("WorkbenchPages"));
    lower_ = new QStackedWidget;
    lower_->setObjectName(QStringLiteral("WorkbenchDetails"));
    outer->addWidget(toolbars_);
    outer->addWidget(top_);
    outer->addWidget(upper_, 1);
    outer->addWidget(lower_, 1);

    // Each call adds one widget to toolbars_, upper_ and lower_, which is why a tab's index also
    // picks its toolbar and its details.
    for (int i = 0; i < pageCount(); ++i)
        buildPage(i);
    // One page needs no page tabs.
    upper_->tabBar()->setVisible(pageCount() > 1);
    bool anyToolbar = false;
    for (const WorkbenchPage &p : config_.pages)
        anyToolbar = anyToolbar || p.toolbar;
    toolbars_->setVisible(anyToolbar);
    // Connected only after the pages are built: QTabWidget already emits currentChanged when its
    // first tab is added. The first page is therefore shown by the explicit call that follows.
    connect(upper_, &QTabWidget::currentChanged, this, [this](int page) { showPageParts(page); });
    showPageParts(0);

    // The timer is made here but not started; showEvent starts it once the set-up is whole.
    if (config_.poll) {
        timer_ = new QTimer(this);
        timer_->setObjectName(QStringLiteral("Timer1"));
        timer_->setInterval(config_.pollIntervalMs);
        connect(timer_, &QTimer::timeout, this, &WorkbenchWindow::pollNow);
    }
}

// Defaulted here rather than in the header because PageParts, held by unique_ptr, is a complete
// type only in this file.
WorkbenchWindow::~WorkbenchWindow() = default;

// The order matters: the menus are connected to detail grids that buildDetailTabs creates, and
// connectMaster takes the master grid made here. The parts are stored last, so the accessors that
// take a page index do not work for this page before the function ends.
void WorkbenchWindow::buildPage(int index)
{
    WorkbenchPage &cfg = config_.pages[index];
    auto parts = std::make_unique<PageParts>();
    // A condition that holds for any row, so the master can be read before setCondition was ever
    // called.
    parts->condition = {QStringLiteral("1=1"), {}};

    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    if (cfg.searchRow)
        box->addWidget(cfg.searchRow);
    parts->master = new Grid;
    parts->master->setObjectName(cfg.masterName);
    box->addWidget(parts->master, 1);
    if (cfg.belowMaster)
        box->addWidget(cfg.belowMaster, 1);
    upper_->addTab(page, cfg.caption);

    // A page without a toolbar still adds an empty widget; otherwise the toolbars of later pages
    // would slip one index down and show on the wrong page.
    if (cfg.toolbar)
        toolbars_->addWidget(cfg.toolbar);
    else
        toolbars_->addWidget(new QWidget);

    buildDetailTabs(cfg, *parts);
    lower_->addWidget(parts->lower);
    buildPageMenus(index, cfg, *parts);
    connectMaster(index, parts->master);
    parts_.push_back(std::move(parts));
}

// The lower tabs, each with the frames of its details' grids.
void WorkbenchWindow::buildDetailTabs(const WorkbenchPage &cfg, PageParts &parts)
{
    parts.lower = new QTabWidget;
    parts.lower->setObjectName(QStringLiteral("%1_tabs").arg(cfg.masterName));
    // One slot for each detail before any tab is built, so that the tabs can place grids by detail
    // index in whatever order they name them. The null grid marks a detail not yet placed. Layouts
    // are held by pointer so that their addresses stay put as the vector grows.
    for (const DetailSource &d : cfg.details) {
        Q_UNUSED(d);
        parts.layouts.push_back(std::make_unique<GridLayout>());
        parts.grids.push_back(nullptr);
    }
    for (const DetailTab &tab : cfg.tabs) {
        auto *w = new QWidget;
        auto *col = new QVBoxLayout(w);
        for (int s : tab.sources) {
            const DetailSource &d = cfg.details.at(s);
            auto *frame = new QGroupBox(d.frameCaption);
            auto *inner = new QVBoxLayout(frame);
            auto *grid = new Grid;
            grid->setObjectName(d.name);
            inner->addWidget(grid);
            // Hiding the frame hides only the view: the grid exists and is filled like the others.
            frame->setVisible(!d.hidden);
            col->addWidget(frame, 1);
            parts.grids[s] = grid;
        }
        parts.lower->addTab(w, tab.caption);
    }
    // A detail on no tab still gets its grid (filled, never shown).
    for (int s = 0; s < parts.grids.size(); ++s) {
        if (!parts.grids[s]) {
            parts.grids[s] = new Grid(this);
            parts.grids[s]->setObjectName(cfg.details.at(s).name);
            parts.grids[s]->hide();
        }
    }
}

// The master's pop-up menu, and a menu for each detail that has one, shown
// by a right click on its rows.
void WorkbenchWindow::buildPageMenus(int index, const WorkbenchPage &cfg, PageParts &parts)
{
    parts.menu = makeMenu(cfg.masterPopup, [this, index](const QString &name) { runPopupEntry(index, name); });
    parts.menu->setObjectName(QStringLiteral("Tccd"));
    for (int s = 0; s < parts.grids.size(); ++s) {
        QMenu *menu = nullptr;
        if (!cfg.details.at(s).popup.isEmpty()) {
            menu = makeMenu(cfg.details.at(s).popup,
                            [this, index, s](const QString &name) { runDetailPopupEntry(index, s, name); });
            menu->setObjectName(cfg.details.at(s).name + QStringLiteral("_menu"));
            Grid *g = parts.grids[s];
            connect(g, &Grid::MouseUp, this, guarded([g, menu](int button) {
                        if (button != Qt::RightButton)
                            return;
                        // A right click on a heading or below the last row leaves the cursor row
                        // as it was, and the menu opens all the same.
                        if (g->MouseRow() >= g->FixedRows() && g->MouseRow() < g->Rows())
                            g->setRow(g->MouseRow());
                        menu->popup(QCursor::pos());
                    }));
        }
        // Added even when null, so that detailMenu can be asked by detail index.
        parts.detailMenus.push_back(menu);
    }
}

void WorkbenchWindow::connectMaster(int index, Grid *master)
{
    // Clicks on the fixed heading rows are left out, since they name no record.
    connect(master, &Grid::Click, this, guarded([this, index] {
                Grid *g = masterGrid(index);
                if (g->MouseRow() >= g->FixedRows())
                    selectMasterRow(index);
            }));
    connect(master, &Grid::MouseUp, this, guarded([this, index](int button) {
                if (button != Qt::RightButton)
                    return;
                Grid *g = masterGrid(index);
                if (config_.pages.at(index).rightClickSelects && g->MouseRow() >= g->FixedRows()) {
                    g->setRow(g->MouseRow());
                    selectMasterRow(index);
                }
                // Runs after the row under the mouse was selected and before the menu opens, so it
                // can set up the menu for that row.
                if (const auto &before = config_.pages.at(index).beforePopup)
                    before();
                popup(index);
            }));
    // Reading on when the operator scrolls to the last row read.
    connect(master, &Grid::AfterScroll, this, guarded([this, index] {
                // Row numbers start at 0: with 51 rows the last is 50, and reading goes on as soon
                // as row 50 is the bottom one in view. A complete list stops this, or scrolling at
                // its end would keep asking.
                Grid *g = masterGrid(index);
                if (!masterComplete(index) && g->BottomRow() >= g->Rows() - 1)
                    fetchMoreMaster(index);
            }));
    connect(master, &Grid::DblClick, this, guarded([this, index] {
                if (const auto &fn = config_.pages.at(index).onDoubleClick)
                    fn();
            }));
}

void WorkbenchWindow::showPageParts(int page)
{
    // QTabWidget reports -1 when it has no current tab, and the constructor passes 0 even for a
    // window without pages.
    if (page < 0 || page >= pageCount())
        return;
    toolbars_->setCurrentIndex(page);
    lower_->setCurrentIndex(page);
}

int WorkbenchWindow::currentPage() const { return upper_->currentIndex(); }
void WorkbenchWindow::setCurrentPage(int page) { upper_->setCurrentIndex(page); }

Grid *WorkbenchWindow::masterGrid(int page) const { return parts_.at(page)->master; }
const GridLayout &WorkbenchWindow::masterLayout(int page) const { return parts_.at(page)->masterLayout; }
Grid *WorkbenchWindow::detailGrid(int page, int detail) const { return parts_.at(page)->grids.at(detail); }
const GridLayout &WorkbenchWindow::detailLayout(int page, int detail) const
{
    return *parts_.at(page)->layouts.at(std::size_t(detail));
}
QTabWidget *WorkbenchWindow::lowerTabs(int page) const { return parts_.at(page)->lower; }
QMenu *WorkbenchWindow::masterMenu(int page) const { return parts_.at(page)->menu; }
QAction *WorkbenchWindow::popupAction(int page, const QString &objectName) const
{
    // Found among the menu's children: QMenu::addAction(text) makes the action a child of its
    // menu, and makeMenu gives it the entry's object name.
    return parts_.at(page)->menu->findChild<QAction *>(objectName);
}
QMenu *WorkbenchWindow::detailMenu(int page, int detail) const { return parts_.at(page)->detailMenus.at(detail); }
QAction *WorkbenchWindow::detailPopupAction(int page, int detail, const QString &objectName) const
{
    QMenu *m = detailMenu(page, detail);
    // Null for a detail without a pop-up as well as for an unknown name.
    return m ? m->findChild<QAction *>(objectName) : nullptr;
}

// The handlers capture `run` and the entry's name by value, because they are called long after the
// arguments of this call are gone. They pass on the name, not the entry, and runEntry looks the
// entry up again at the click.
QMenu *WorkbenchWindow::makeMenu(const QVector<PopupEntry> &entries, const std::function<void(const QString &)> &run)
{
    auto *menu = new QMenu(QStringLiteral("弹出菜单"), this);
    for (const PopupEntry &e : entries) {
        QAction *a = menu->addAction(e.caption);
        a->setObjectName(e.objectName);
        a->setVisible(e.visible);
        const QString name = e.objectName;
        connect(a, &QAction::triggered, this, guarded([run, name] { run(name); }));
    }
    return menu;
}

const QueryCondition &WorkbenchWindow::condition(int page) const { return parts_.at(page)->condition; }
// Only stores the condition; the rows on screen stay. Call refreshMaster afterwards: a further
// fetch without it would read the new condition from the offset reached under the old one.
void WorkbenchWindow::setCondition(int page, const QueryCondition &condition)
{
    parts_.at(page)->condition = condition;
}
const WorkbenchKey &WorkbenchWindow::currentKey(int page) const { return parts_.at(page)->key; }

// Reads the format of each master and detail grid into the layout that its rows are later written
// by, so it has to come before any fill. The flag is set only after the last grid was handled.
void WorkbenchWindow::loadLayouts()
{
    for (int p = 0; p < pageCount(); ++p) {
        PageParts &parts = *parts_[p];
        const WorkbenchPage &cfg = config_.pages.at(p);
        requireSetUpRows(LoadGridFormat(*parts.master, cfg.masterGridCode, parts.masterLayout),
                         QStringLiteral("Xt_Grid"), cfg.masterGridCode);
        for (int s = 0; s < cfg.details.size(); ++s) {
            const QString &code = cfg.details.at(s).gridCode;
            requireSetUpRows(LoadGridFormat(*parts.grids[s], code, *parts.layouts[std::size_t(s)]),
                             QStringLiteral("Xt_Grid"), code);
        }
    }
    layoutsLoaded_ = true;
}

// One height serves all grids of the window, taken from the master of the configured page. An
// index out of range is brought to the nearest page: 5 with two pages gives page 1. The inner max
// keeps the upper bound at 0 when there are no pages, since std::clamp needs bounds in order. A
// result of 0 leaves the rows at the height they have.
int WorkbenchWindow::dataRowHeight() const
{
    const int page = std::clamp(config_.rowHeightPage, 0, std::max(0, pageCount() - 1));
    return pageCount() ? parts_.at(page)->masterLayout.Settings.DataRowHeight : 0;
}

namespace {

// Appends one row per record and lets the writer fill it.
void appendRows(Grid &grid, const GridLayout &layout, RecordSet &rs, const CellWriter &writer,
                const DetailContext &ctx, int rowHeight)
{
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const int row = grid.AddItem();
        if (writer)
            writer(grid, layout, row, rs, ctx);
        if (rowHeight > 0)
            grid.setRowHeight(row, rowHeight);
    }
}

// For rows that a source's own fill function wrote: `from` is the first of them, and earlier rows
// are not touched.
void setRowHeights(Grid &grid, int from, int rowHeight)
{
    if (rowHeight > 0)
        for (int r = from; r < grid.Rows(); ++r)
            grid.setRowHeight(r, rowHeight);
}

} // namespace

// Starts the list afresh: drops the data rows, rewinds to the first source and reads the first
// batch. Details and the current key are not touched.
void WorkbenchWindow::refreshMaster(int page)
{
    PageParts &parts = *parts_.at(page);
    const WorkbenchPage &cfg = config_.pages.at(page);
    Grid &grid = *parts.master;
    grid.setRows(grid.FixedRows());
    // Which sources take part is decided once per refresh, so the later batches of a list follow
    // the same choice even if an option changes while the operator scrolls. A source without an
    // `enabled` function takes part.
    parts.sourceOn.clear();
    for (const MasterSource &src : cfg.masterSources)
        parts.sourceOn.push_back(!src.enabled || src.enabled());
    parts.source = 0;
    parts.offset = 0;
    fetchMoreMaster(page);
}

// Also true before the first refreshMaster, when sourceOn is still empty, so scrolling an unread
// list fetches nothing.
bool WorkbenchWindow::masterComplete(int page) const
{
    const PageParts &parts = *parts_.at(page);
    return parts.source >= parts.sourceOn.size();
}

// Appends the next batch, running over from one source to the next until the batch is full. With
// 50 rows a batch and a first source of 30, the first pass gets 30, moves on and asks the second
// source for 20 from offset 0. If it gets them, offset stands at 20 for the next call. Returns
// false only when the list was complete beforehand; true does not promise that rows were added.
bool WorkbenchWindow::fetchMoreMaster(int page)
{
    PageParts &parts = *parts_.at(page);
    const WorkbenchPage &cfg = config_.pages.at(page);
    if (masterComplete(page))
        return false;
    Connection &conn = Session::current().DataConnect();
    const ReadsWithinRange ranged(conn, readRange());
    Grid &grid = *parts.master;
    GridRedrawOff off(grid);
    const DetailContext ctx = {.key = {}, .today = BusinessClock::workstationToday(), .operatorCode = {},
                               .operatorName = {}, .prepared = {}};
    // Zero or a negative setting means no batches: the loop then runs until the last source is
    // done.
    const int pageRows = std::max(0, cfg.masterPageRows);
    int wanted = pageRows;
    while (parts.source < parts.sourceOn.size() && (pageRows == 0 || wanted > 0)) {
        if (!parts.sourceOn.at(parts.source)) {
            ++parts.source;
            parts.offset = 0;
            continue;
        }
        const MasterSource &src = cfg.masterSources.at(parts.source);
        // A source with its own fill writes all its rows at once and keeps no offset. It may
        // overshoot the batch; `wanted` then falls to zero or below and the loop ends.
        if (src.fill) {
            const int before = grid.Rows();
            src.fill(grid, parts.masterLayout, parts.condition);
            setRowHeights(grid, before, dataRowHeight());
            wanted -= grid.Rows() - before;
            ++parts.source;
            parts.offset = 0;
            continue;
        }
        RecordSet rs = src.statement(conn, parts.condition, RowSlice{parts.offset, wanted});
        const int got = rs.recordCount();
        appendRows(grid, parts.masterLayout, rs, src.writer, ctx, dataRowHeight());
        // Fewer rows than asked for means the source is used up. If it ends exactly with the
        // batch, that shows only at the next call, which gets 0 rows and moves on to the next
        // source.
        if (pageRows == 0 || got < wanted) {
            ++parts.source;
            parts.offset = 0;
        } else {
            parts.offset += got;
        }
        wanted -= got;
    }
    return true;
}

// Built once for each choice of a master row and shared by its details, so what `prepare` reads
// into it is not read again for each grid.
DetailContext WorkbenchWindow::detailContext(int page, const WorkbenchKey &key)
{
    const Session &s = Session::current();
    DetailContext ctx{.key = key,
                      .today = BusinessClock::workstationToday(),
                      .operatorCode = s.ctx.Str_OperatorCode.trimmed(),
                      .operatorName = s.ctx.Str_OperatorName,
                      .prepared = {}};
    if (const auto &prepare = config_.pages.at(page).prepare)
        prepare(Session::current().DataConnect(), ctx);
    return ctx;
}

// Turns the cursor row into the page's key and refills the details. The key is stored before
// keyChosen and fillDetails run, so both already find the new one through currentKey.
void WorkbenchWindow::selectMasterRow(int page)
{
    PageParts &parts = *parts_.at(page);
    const Grid &grid = *parts.master;
    const int row = grid.Row();
    // Without a data row there is no key to show: the details stay as they are.
    if (row < grid.FixedRows() || row >= grid.Rows())
        return;
    const WorkbenchPage &cfg = config_.pages.at(page);
    WorkbenchKey key;
    if (cfg.keyOf) {
        key = cfg.keyOf(grid, parts.masterLayout, row);
    } else {
        // Without a keyOf function the key is the text of column "001". If the layout lacks that
        // column the key is empty, and the details are still filled with it.
        const int col = parts.masterLayout.ColOf(u"001");
        key.text = col >= 0 ? grid.TextMatrix(row, col) : QString();
    }
    parts.key = key;
    keyChosen(page, key);
    fillDetails(page, key);
}

ReadRange WorkbenchWindow::readRange() const
{
    return config_.range ? config_.range() : sessionRange();
}

// Fills the details in the configured order, or as they are listed when none is given. A non-empty
// fillOrder has to name each detail to be filled: one left out keeps the rows of the master row
// chosen before.
void WorkbenchWindow::fillDetails(int page, const WorkbenchKey &key)
{
    const ReadsWithinRange ranged(Session::current().DataConnect(), readRange());
    const WorkbenchPage &cfg = config_.pages.at(page);
    const DetailContext ctx = detailContext(page, key);
    QVector<int> order = cfg.fillOrder;
    if (order.isEmpty())
        for (int i = 0; i < cfg.details.size(); ++i)
            order.push_back(i);
    for (int s : order)
        fillDetail(page, s, ctx);
}

// A detail is filled by its own function or from a statement, and the function wins if both are
// set. With neither, the grid is left alone.
void WorkbenchWindow::fillDetail(int page, int detail, const DetailContext &ctx)
{
    PageParts &parts = *parts_.at(page);
    const DetailSource &src = config_.pages.at(page).details.at(detail);
    if (src.fill) {
        Grid &grid = *parts.grids.at(detail);
        GridRedrawOff off(grid);
        grid.setRows(grid.FixedRows());
        src.fill(grid, *parts.layouts.at(std::size_t(detail)), ctx);
        setRowHeights(grid, grid.FixedRows(), dataRowHeight());
        return;
    }
    if (!src.statement)
        return;
    // The statement runs before the grid is cleared. If it throws or hands back nothing, the rows
    // shown so far stay.
    std::optional<RecordSet> rs = src.statement(Session::current().DataConnect(), ctx);
    if (!rs)
        return;
    Grid &grid = *parts.grids.at(detail);
    GridRedrawOff off(grid);
    grid.setRows(grid.FixedRows());
    appendRows(grid, *parts.layouts.at(std::size_t(detail)), *rs, src.writer, ctx, dataRowHeight());
}

void WorkbenchWindow::runPopupEntry(int page, const QString &objectName)
{
    runEntry(config_.pages.at(page).masterPopup, objectName);
}

void WorkbenchWindow::runDetailPopupEntry(int page, int detail, const QString &objectName)
{
    runEntry(config_.pages.at(page).details.at(detail).popup, objectName);
}

// The first entry with the name decides and the search ends there, so object names within one menu
// must differ. An unknown name does nothing.
void WorkbenchWindow::runEntry(const QVector<PopupEntry> &entries, const QString &objectName)
{
    for (const PopupEntry &e : entries) {
        if (e.objectName != objectName)
            continue;
        // An entry without a right is open to any operator. Otherwise a refused check ends the
        // call before the action.
        if (!e.right.isEmpty() &&
            !CheckRight(e.right, Session::current().ctx.Str_OperatorCode.trimmed(), RightCheckAndLog, true, true))
            return;
        if (e.action)
            e.action();
        return;
    }
}

// Stores the widths on screen in Xt_Grid, for the grid code as a whole and not per operator. The
// commit comes after the last column, so the widths are confirmed together. Failures are told to
// the operator and end here: callers get false, not an exception. Column 0 is not saved.
bool WorkbenchWindow::saveColumnWidths(Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    const QString title = QStringLiteral("系统提示");
    try {
        Connection &conn = Session::current().DataConnect();
        Transaction t(conn);
        for (int c = 1; c < grid.Cols(); ++c) {
            // The grid's key moves with the column whatever the layout's
            // records did meanwhile: the width goes to the column shown here.
            QString key = grid.ColKey(c).trimmed();
            if (key.isEmpty())
                key = layout.col(c).Texts.ColIndex.trimmed();
            // A column with no key in the grid or the layout has no row to update and is passed
            // over.
            if (key.isEmpty())
                continue;
            conn.execute(QStringLiteral("UPDATE Xt_Grid SET ColWidth = ? WHERE Grid_Code = ? AND ColIndex = ?"),
                         {grid.ColWidth(c), gridCode.trimmed(), key});
        }
        t.commit();
    } catch (...) {
        ShowMsgTitled(title, QStringLiteral("格式保存失败！"), MsgOk, IconStop);
        return false;
    }
    ShowMsgTitled(title, QStringLiteral("格式保存成功！"), MsgOk, IconInformation);
    return true;
}

void WorkbenchWindow::saveMasterFormat(int page)
{
    PageParts &parts = *parts_.at(page);
    saveColumnWidths(*parts.master, config_.pages.at(page).masterGridCode, parts.masterLayout);
}

void WorkbenchWindow::popup(int page) { parts_.at(page)->menu->popup(QCursor::pos()); }

void WorkbenchWindow::pollNow()
{
    // Nothing is polled for a window without its set-up.
    if (!setUp_.whole())
        return;
    Connection &conn = Session::current().DataConnect();
    // The depth before the poll marks which transactions are the poll's own. If it was 1 and the
    // poll failed at 3, two levels are rolled back and the caller's transaction stays open.
    const int depth = conn.transDepth();
    try {
        const ReadsWithinRange ranged(conn, readRange());
        if (config_.poll)
            config_.poll();
    } catch (...) {
        // A poll runs every second: a failure is not worth a message each
        // time. What it showed is blanked and the next tick tries again.
        try {
            // A rollback that fails is swallowed too, so that pollFailed still gets to blank what
            // was shown.
            while (conn.transDepth() > depth)
                conn.rollbackTrans();
        } catch (...) {
        }
        if (config_.pollFailed)
            config_.pollFailed();
    }
}

// The set-up runs here and not in the constructor, and only while it has not been tried, so
// showing the window again does not read it a second time. Its first function loads the layouts
// before afterLoad, which may then fill grids; the second empties master and detail grids when the
// set-up fails.
void WorkbenchWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!setUp_.tried())
        setUp_.run(
            config_.objectName,
            [this] {
                loadLayouts();
                afterLoad();
            },
            [this] {
                // Nothing of a set-up read in part stays listed.
                for (const std::unique_ptr<PageParts> &parts : parts_) {
                    parts->master->setRows(parts->master->FixedRows());
                    for (Grid *g : std::as_const(parts->grids))
                        g->setRows(g->FixedRows());
                }
            });
    // A window can be shown many times, and calling start on a running QTimer would begin its
    // interval anew, hence the isActive check.
    if (setUp_.whole() && timer_ && !timer_->isActive())
        timer_->start();
}

void WorkbenchWindow::closeEvent(QCloseEvent *event)
{
    // Stopped before beforeClose, so that no tick polls while the window is closing. The next
    // showing starts the timer again.
    if (timer_)
        timer_->stop();
    runGuarded([this] { beforeClose(); });
    // A set-up that could not be read whole is read again at the next opening.
    if (!setUp_.whole())
        setUp_.forget();
    QWidget::closeEvent(event);
}

} // namespace ly
