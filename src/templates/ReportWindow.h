#pragma once
#include "db/Decimal.h"
#include "templates/ListWindow.h"
#include "templates/ResultReading.h"

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

class QLabel;

namespace ly {

// ===========================================================================
// The report window template
// ===========================================================================
//
// A list window that only reads: no new, no delete; 单据 and the double click
// open the current row's document read-only (open mode View, "3"). Below the
// rows of a query it keeps one closing row: "合计" in the column of totalsKey
// and, from the layout's BeginCol on, the sum of every column whose layout
// sets ColSum_Flag (blank when the sum is 0 and the column sets
// Zero_Empty_Flag). A total adds figures of one currency only: a column of
// amounts in each row's own currency (ListColumn::currencyField) is blank
// in the totals row when the rows it adds are in more than one (or their
// currency was not read), whatever its flags; the standard amounts beside it
// are totalled as ever. The title strip carries the conditions of the last query
// as caption and value labels (Lbl_Tslabel / Lbl_Xslabel); a copy says what
// the values are (conditionLabelValues) and may print heading lines of its
// own (printedHeading).
//
// One run is one result. Its rows come from one read of the database, in a
// read-only snapshot of its own (never on the session's connection, which
// stays free for writes): the statement's first slice shows at once and the
// rest follows slice by slice from the event loop; the snapshot ends when
// the last row is in. The totals row comes with the last slice and is the
// sum of the rows shown, cell by cell (a blank cell counts nothing).
// Scrolling, printing and exporting show what the run read; 刷新 (a new
// query) is what shows what others saved since. A slice that fails leaves no
// rows of the run and says why.
//
//   class Xs_R_returnlist : public ReportWindow {
//   public:
//       Xs_R_returnlist() : ReportWindow(design()) {}
//       static ReportWindowDesign design();   // the list design, plus the report's
//   };
struct ReportWindowDesign {
    ListWindowDesign list{};
    bool totalsRow = true;                      // the closing "合计" row
    QString totalsKey = QStringLiteral("001");  // the column that reads "合计"
    QStringList moreTotalsKeys{};               // further columns that read it
    // "合计" goes only into the first of totalsKey and moreTotalsKeys that the
    // grid shows (none when all are hidden), not into each of them.
    bool totalsInFirstShown = false;
    QStringList conditionCaptions{};            // Lbl_Tslabel captions, left to right
};

// The statement of one query when a report chooses it per query (summary or
// detail, by a dimension): the whole statement with its values, the grid
// columns its fields fill, and the columns it shows and hides, all by key.
// Columns named in neither list keep their visibility. A statement that
// names a layout code lays the grid out from it before it is filled (the
// summary's groupings, each with its own columns); the format buttons then
// save, restore and choose the columns of that code.
//
// A statement that orders its rows totally (its ORDER BY ends in a key of
// every row) says so in `totalOrder`: its first slice is then read alone with
// a limit, which the engine plans for those rows, and the rest after them in
// the same snapshot (see SnapshotRead). A statement that may be read as
// several (its rows with a code in the code index's order, then those
// without) gives them in `pieces`, which the run then reads in turn within
// the snapshot instead of `query`: the same rows in the same order.
struct ReportStatement {
    QueryCondition query{};
    QVector<ListColumn> columns{};
    QStringList shownKeys{};
    QStringList hiddenKeys{};
    QString gridCode{}; // the layout of this query; empty keeps the present one
    bool totalOrder = false;
    QVector<QueryCondition> pieces{};
};

// The statement a report last built, by what it was built from (the dialog's
// entries, the decimals, the engine): a query run again with the same
// entries (刷新, or OK once more) takes the statement as it was built instead
// of writing its text afresh. Only for a statement that follows from its key
// alone, never from what the database holds.
template <class Key> class ReportStatementMemo {
public:
    template <class Build> const ReportStatement &of(const Key &key, Build &&build)
    {
        if (!last_ || last_->first != key) {
            last_.reset();
            last_.emplace(key, build());
        }
        return last_->second;
    }

private:
    std::optional<std::pair<Key, ReportStatement>> last_;
};

class ReportWindow : public ListWindow {
    Q_OBJECT
public:
    explicit ReportWindow(ReportWindowDesign design, QWidget *parent = nullptr);

    const ReportWindowDesign &reportDesign() const { return report_; }

    QVector<QLabel *> Lbl_Tslabel; // condition captions
    QVector<QLabel *> Lbl_Xslabel; // condition values of the last query

    // The totals row (the last row) after a query; -1 when there is none
    // (also while the rows are still being read).
    int totalsRow() const;
    // Sums grid column `col` of the data rows, as their cells read, into the
    // totals row when the layout marks the column for sums.
    void SumListColumn(int col);
    // Whether the rows of the run that grid column `col` adds are of one
    // currency, so that its totals cell may add them (a column that is no
    // amount in its rows' own currencies always is).
    bool totalOfOneCurrency(int col) const;

    // Rows of each later slice of a run.
    int sliceRows() const { return sliceRows_; }
    void setSliceRows(int rows) { sliceRows_ = std::max(rows, 1); }
    // Rows of a run's first slice: what a screen of the grid shows (the
    // window's height, or the screen's before it is shown), at most a slice.
    // The rest follows from the event loop.
    int firstSliceRows() const;
    // Whether the last run's rows are still being read.
    bool readingResult() const;
    // Reads the rest of the last run now (the totals row with it); a failure
    // throws after the run's rows have left the grid.
    void waitForResult();

    // Printing shows the whole run: what is left of it is read first.
    void PrintList(bool preview) override;

protected:
    // The values of the condition labels for the dialog's present entries,
    // in the order of the captions (default: none, the labels stay empty).
    virtual QStringList conditionLabelValues();
    // The condition of a query started by Timer1 (" WHERE ..."): by default
    // the query dialog's entries.
    virtual QueryCondition queryTerms();
    // Another report design while the window has not loaded (see
    // ListWindow::redesign); the condition labels stay those it was made with.
    bool redesignReport(ReportWindowDesign design);

    // The columns whose totals cell reads "合计" after the present query
    // (default: as the design places it).
    virtual QStringList totalsCaptionKeys() const;

    // The statement of the present query; nothing (the default) runs the
    // design's own list statement with the condition.
    virtual std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition);

    QueryCondition dialogCondition() override;
    // The chosen statement (or the design's list statement) opened on the
    // run's snapshot: its first slice. A copy that reads otherwise overrides
    // this and returns every row, read on `conn` (the snapshot).
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    const QVector<ListColumn> &gridColumns() const override;
    // After the last slice: the totals row.
    void gridFilled() override;
    void showQuery(Connection &conn, const QueryCondition &condition) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool showFirstSlice(SnapshotRead &read, const QueryCondition &condition);
    bool showNextSlice(SnapshotRead &read);
    void appendSlice(const RecordSet &rs);
    // A row of the run added to the amount column `col` in `currency`
    // (nullopt: its currency unknown).
    void addedInCurrency(int col, const std::optional<QString> &currency);
    void dropRun();

    ReportWindowDesign report_;
    std::optional<QVector<ListColumn>> chosenColumns_;
    ResultReading *reading_ = nullptr;
    SnapshotRead *opening_ = nullptr; // the snapshot while queryRows opens its statement
    bool streamed_ = false;           // the run's rows come from the opened statement
    bool complete_ = true;            // the run's last row is in
    QHash<int, Decimal> sums_;        // grid column -> the sum of its cells shown so far
    // Grid column of an amount in its rows' own currencies -> the one
    // currency its rows so far added (folded code), or nullopt once they
    // were of two (or of one not read): its total then stays blank.
    QHash<int, std::optional<QString>> currencies_;
    int sliceRows_ = 500;
    QWidget *conditionRow_ = nullptr; // holds the condition labels under the title
};

// A report that its caller opens with typed parameters and no query dialog
// (the delivery list's write-off view of one delivery):
//
//   struct OffSetParams { int mode = 1; qint64 Lng_OpenBillID = 0; };
//   class Xs_CI_OffSet : public ParameterizedReport<OffSetParams> {
//   protected:
//       std::optional<ReportWindowDesign> designFor(const OffSetParams &p) const override;
//       QueryCondition paramsCondition(const OffSetParams &p) override;
//   };
//   openParameterizedReport<Xs_CI_OffSet>(Xs_CI_OffSetKind, OffSetParams{2, id});
//
// Each setWindowParams keeps the parameters and starts Timer1, so an open
// window is queried again in place and a new one queries as soon as it is
// shown. The parameters may choose the design (layout, report code, columns)
// through designFor; a window takes it only before it loads, so an open one
// asked for another design is made afresh by openParameterizedReport. Before
// any parameters came the report lists nothing.
template <class P> class ParameterizedReport : public ReportWindow, public ParameterizedWindow<P> {
public:
    using ReportWindow::ReportWindow;
    using ReportWindow::setWindowParams;

    void setWindowParams(const P &params) override
    {
        if (!isLoaded())
            if (std::optional<ReportWindowDesign> d = designFor(params))
                redesignReport(std::move(*d));
        params_ = params;
        hasParams_ = true;
        Timer1->start();
    }
    bool hasParams() const { return hasParams_; }
    const P &reportParams() const { return params_; }
    // Whether the window as it stands can show these parameters: false when
    // it has loaded with another layout than theirs.
    bool fitsDesignOf(const P &params) const
    {
        if (!isLoaded())
            return true;
        const std::optional<ReportWindowDesign> d = designFor(params);
        return !d || d->list.gridCode == design().gridCode;
    }

protected:
    // The design the parameters ask for; nothing keeps the present one.
    virtual std::optional<ReportWindowDesign> designFor(const P &) const { return std::nullopt; }
    // The condition of the parameters (" WHERE ..." on the report's source, alias a).
    virtual QueryCondition paramsCondition(const P &params) = 0;

    QueryCondition queryTerms() override
    {
        return hasParams_ ? paramsCondition(params_) : QueryCondition{QStringLiteral(" WHERE 1=2"), {}};
    }

private:
    P params_{};
    bool hasParams_ = false;
};

// Opens a parameterized report modeless (see ParameterizedReport): an open
// instance that the parameters' design does not fit is released and made
// afresh; one that fits is queried again in place.
template <class W, class P> W *openParameterizedReport(const WindowKind<P, NoResult> &kind, const P &params)
{
    WindowRegistry &reg = WindowRegistry::current();
    if (auto *open = reg.existing<W>(kind.id()); open && !open->fitsDesignOf(params))
        reg.release(kind.id());
    return dynamic_cast<W *>(openWindow(kind, params));
}

} // namespace ly
