#pragma once
// The workbench: a modeless window for the people who work from one list all
// day (the sales platform, the customer platform). Its upper half holds one
// or more pages, each a master grid under a structured condition with a
// search row above it; choosing a master row takes the row's key and refills
// the detail grids of the lower tabs in a fixed order. Each page brings its
// own toolbar and its own lower tabs, shown while the page is current, and
// keeps its own current key. Popup entries are checked against their rights
// before they run; an optional poller runs on a timer and a failed poll
// stays silent until the next tick.
//
// A window is a configuration (WorkbenchConfig) handed to the constructor
// plus the hooks its subclass adds; the template owns the grids, their
// layouts and the order in which things are filled.
#include "templates/WindowSetUp.h"
#include "core/OperatorReads.h"
#include "core/QueryCondition.h"
#include "db/RecordSet.h"
#include "widgets/GridLayout.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QGroupBox;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;

namespace ly {

class Connection;
class Grid;

// What the master row hands to the detail grids: its key as the window
// shows it (a model, a customer code) and any further values of the row a
// detail needs (a hidden material code, the row's kind). Empty: no row.
struct WorkbenchKey {
    QString text{};
    QVariantMap values{};
    bool isEmpty() const { return text.isEmpty() && values.isEmpty(); }
    QString value(const QString &name) const { return values.value(name).toString(); }
};

// Everything a detail statement may depend on: the key, the day it counts
// from (the workstation's date when the fill starts: a workbench's day
// windows follow the clock, not the login's business date), the operator,
// and what the fill's preparation read once for all grids of this fill (a
// role, say).
struct DetailContext {
    WorkbenchKey key{};
    QDate today{};
    QString operatorCode{}; // trimmed
    QString operatorName{}; // as stored
    QVariantMap prepared{};
};

// Writes one record of a statement into one grid row, finding cells by the
// layout's column keys (setWorkbenchCell does the finding).
using CellWriter = std::function<void(Grid &grid, const GridLayout &layout, int gridRow, const RecordSet &rs,
                                      const DetailContext &ctx)>;

// A popup menu entry: its object name, caption and the right it needs (empty:
// none); the right is checked, with its log row and refusal message, each
// time the entry is chosen.
struct PopupEntry {
    QString objectName{};
    QString caption{};
    QString right{};
    std::function<void()> action{};
    bool visible = true;
};

// One detail grid: its layout code, the statement that reads its rows for a
// key (nothing: leave the grid as it is, an empty set: the header alone),
// and the writer of each row.
struct DetailSource {
    QString name{};         // object name of the grid, e.g. "Bj_Grid_0"
    QString frameCaption{}; // caption of the frame around it ("今天报价"); empty: no caption
    QString gridCode{};     // Xt_Grid layout code
    std::function<std::optional<RecordSet>(Connection &conn, const DetailContext &ctx)> statement{};
    CellWriter writer{};
    bool hidden = false;    // laid out, never shown
    // Its popup menu, shown when the right button is released over the grid
    // (after the row under the pointer has become current).
    QVector<PopupEntry> popup{};
    // In place of `statement` and `writer`: fills the emptied grid itself
    // (rows its loader reads in a form of its own); added rows get the row
    // height like any other.
    std::function<void(Grid &grid, const GridLayout &layout, const DetailContext &ctx)> fill{};
};

// One lower tab: its caption and the detail grids on it, top to bottom, by
// their index in WorkbenchPage::details.
struct DetailTab {
    QString caption{};
    QVector<int> sources{};
};

// One way the master grid gets its rows: a statement under the page's
// condition and the writer of its rows. `enabled`, when given, can leave the
// source out of a fill (virtual stock left out of the first list); it is
// asked when the fill starts, and later slices of the same fill keep its answer.
// The statement reads the slice it is given (all rows when its limit is 0).
struct MasterSource {
    std::function<RecordSet(Connection &conn, const QueryCondition &condition, RowSlice slice)> statement{};
    CellWriter writer{};
    std::function<bool()> enabled{};
    // In place of `statement` and `writer`: appends every row under the
    // condition at once (the source is read in one go, never by slices).
    std::function<void(Grid &grid, const GridLayout &layout, const QueryCondition &condition)> fill{};
};

// One upper page: caption, toolbar (may be null), master grid and its
// sources, the search row shown above it (may be null), the lower tabs and
// their detail grids, and how a master row becomes the page's key.
struct WorkbenchPage {
    QString caption{};
    QString masterName{};     // object name of the master grid
    QString masterGridCode{}; // Xt_Grid layout code of the master grid
    QVector<MasterSource> masterSources{};
    // Rows read at a time (0: everything at once): the master shows its
    // first screen at once and reads on as the operator scrolls to its end,
    // the sources one after the other.
    int masterPageRows = 0;
    QToolBar *toolbar = nullptr;
    QWidget *searchRow = nullptr;
    QWidget *belowMaster = nullptr; // a further widget under the master grid
    QVector<DetailSource> details{};
    QVector<DetailTab> tabs{};
    // Indexes into `details` in the order a master row change refills them
    // (empty: the order of `details`).
    QVector<int> fillOrder{};
    // The key of a master data row. Empty: the text of its column "001".
    std::function<WorkbenchKey(const Grid &grid, const GridLayout &layout, int row)> keyOf{};
    // Run once per master row change, before the first detail statement: what
    // it puts into ctx.prepared every statement and writer of the fill sees.
    std::function<void(Connection &conn, DetailContext &ctx)> prepare{};
    QVector<PopupEntry> masterPopup{};
    bool rightClickSelects = true; // a right click chooses the row before the popup shows
    // Run after a right click's choice, before its popup shows.
    std::function<void()> beforePopup{};
    std::function<void()> onDoubleClick{};
};

struct WorkbenchConfig {
    QString objectName{};
    QString caption{};
    QVector<WorkbenchPage> pages{};
    // The page whose master layout gives the height of every row a fill adds.
    int rowHeightPage = 0;
    // Optional poller: run every `pollIntervalMs` from the first show until
    // the window closes. A poll that throws shows nothing; `pollFailed`, when
    // given, hears of it (to blank what the poll shows) and the next tick tries again.
    std::function<void()> poll{};
    std::function<void()> pollFailed{};
    int pollIntervalMs = 1000;
    // Whose range every read of the lists, the panels and the poll keeps to
    // (core/OperatorReads.h); none: the session operator's.
    std::function<ReadRange()> range{};
};

// Writes text into the cell of `key` in the row (nothing when the layout has
// no such column).
void setWorkbenchCell(Grid &grid, const GridLayout &layout, int row, QStringView key, const QString &text);

class WorkbenchWindow : public QWidget, public SetUpWindow {
    Q_OBJECT
public:
    explicit WorkbenchWindow(WorkbenchConfig config, QWidget *parent = nullptr);
    ~WorkbenchWindow() override;

    const WorkbenchConfig &config() const { return config_; }
    int pageCount() const { return int(config_.pages.size()); }
    int currentPage() const;
    void setCurrentPage(int page);

    Grid *masterGrid(int page) const;
    const GridLayout &masterLayout(int page) const;
    Grid *detailGrid(int page, int detail) const;
    const GridLayout &detailLayout(int page, int detail) const;
    QTabWidget *upperTabs() const { return upper_; }
    QTabWidget *lowerTabs(int page) const;
    QMenu *masterMenu(int page) const;
    QAction *popupAction(int page, const QString &objectName) const;
    QMenu *detailMenu(int page, int detail) const;
    QAction *detailPopupAction(int page, int detail, const QString &objectName) const;

    // The page's condition and its key (the key of the row chosen last).
    const QueryCondition &condition(int page) const;
    void setCondition(int page, const QueryCondition &condition);
    const WorkbenchKey &currentKey(int page) const;

    // Lays out every grid from its code (first show does it once, with the
    // subclass's afterLoad, as the window's set-up: when any of it cannot be
    // read whole the window is left blank, only 帮助 and 退出 on, and
    // nothing polled). A code without rows throws SetUpRowMissing.
    void loadLayouts();
    bool layoutsLoaded() const { return layoutsLoaded_; }
    bool setUpWhole() const override { return setUp_.whole(); }
    // Empties the master grid and fills it from its sources under the
    // page's condition (its first slice when the page reads by slices); the
    // details keep what they show.
    void refreshMaster(int page);
    // Reads the next slice of the master rows; false when all are read.
    bool fetchMoreMaster(int page);
    bool masterComplete(int page) const;
    // Takes the current master row of the page (when it is a data row) as
    // the page's key and refills its details in their fill order.
    void selectMasterRow(int page);
    // Refills the details of the page for a key (in fill order), or one of them.
    void fillDetails(int page, const WorkbenchKey &key);
    void fillDetail(int page, int detail, const DetailContext &ctx);
    // The context of a fill for a key: today, the operator, what `prepare` reads.
    DetailContext detailContext(int page, const WorkbenchKey &key);
    // Runs the popup entry as its menu does: right first.
    void runPopupEntry(int page, const QString &objectName);
    void runDetailPopupEntry(int page, int detail, const QString &objectName);
    // 保存格式 of a platform grid: the grid's column widths written to its
    // layout rows under each column's key, the one the grid carries with the
    // column (a dragged column keeps its own width; the layout's record only
    // for a column the grid has no key for), in one transaction, then
    // "格式保存成功！", or after a roll-back "格式保存失败！", titled
    // "系统提示". Column 0 is never written.
    static bool saveColumnWidths(Grid &grid, const QString &gridCode, const GridLayout &layout);
    // saveColumnWidths on the page's master grid.
    void saveMasterFormat(int page);
    // One tick of the poller, as the timer runs it.
    void pollNow();
    // Whose range the window's reads keep to (WorkbenchConfig::range).
    ReadRange readRange() const;
    QTimer *pollTimer() const { return timer_; }
    // The row height of added rows (from the configured page's master layout).
    int dataRowHeight() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The top strip above the pages (prompts): the subclass fills it.
    QWidget *topStrip() const { return top_; }
    // Called after the first layout load, before the first show (the
    // subclass reads its mode and fills its first list here).
    virtual void afterLoad() {}
    // A master row has become the page's key, before its details are filled.
    virtual void keyChosen(int page, const WorkbenchKey &key)
    {
        Q_UNUSED(page);
        Q_UNUSED(key);
    }
    virtual void beforeClose() {}

private:
    struct PageParts;
    void buildPage(int index);
    void buildDetailTabs(const WorkbenchPage &cfg, PageParts &parts);
    void buildPageMenus(int index, const WorkbenchPage &cfg, PageParts &parts);
    void connectMaster(int index, Grid *master);
    void showPageParts(int page);
    void popup(int page);
    QMenu *makeMenu(const QVector<PopupEntry> &entries, const std::function<void(const QString &)> &run);
    static void runEntry(const QVector<PopupEntry> &entries, const QString &objectName);

    WorkbenchConfig config_;
    std::vector<std::unique_ptr<PageParts>> parts_;
    QWidget *top_ = nullptr;
    QStackedWidget *toolbars_ = nullptr;
    QTabWidget *upper_ = nullptr;
    QStackedWidget *lower_ = nullptr;
    QTimer *timer_ = nullptr;
    bool layoutsLoaded_ = false;
    WindowSetUp setUp_{this};
};

} // namespace ly
