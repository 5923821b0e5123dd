#pragma once
#include "core/OperatorRange.h"
#include "core/TextInputLayout.h"
#include "core/lookup/ListShape.h"
#include "core/lookup/SearchText.h"
#include "db/RecordSet.h"
#include "db/StoredQuery.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ly {

class Connection;

namespace lookup {
class PagedList;
}

// A lookup definition: a row of Xt_tyhelp, its texts trimmed.
struct LookupDefinition {
    QString helpCode;
    QString gridCode;   // Xt_Grid layout of the list
    QString sqlString;  // trusted SELECT; "@" = the start text as a LIKE prefix
    QString codeField;  // ColIndex of the column handed back as the code
    QString nameField;  // ColIndex of the column handed back as the name
    bool editEnable = false;
    QString helpName;   // the window title
};

// The definition of a help code (compared as codes compare), or nothing; one
// the installation puts on file that is not there throws SetUpRowMissing.
std::optional<LookupDefinition> LoadHelpDefinition(Connection &conn, const QString &helpCode);

// What a lookup hands back; an empty code means nothing was chosen.
struct LookupResult {
    QString code;
    QString name;
    bool chosen() const { return !code.isEmpty(); }
};

// A lookup could not open (no definition, no grid layout, a query the
// database refuses, a column that names no field of the query). The window
// shows "此字段编码参照调入时出现错误!" and hands back nothing.
class LookupOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The query one opening of a lookup runs: the one-use query when it is not
// empty, else the definition's, kept to what the operator may take of the
// rows it reads (core/OperatorReads.h): a salesperson outside management
// his own customers that are not stopped and the sources of those
// customers, every operator his warehouses and what names them. No
// statement of its own: the operator's standing is judged within it.
StoredQuery lookupQueryFor(Connection &conn, const QString &helpCode, const LookupDefinition &definition,
                           const StoredQuery &oneUseQuery, const QString &operatorCode);

// The rows of an open lookup in the order shown, one text per column.
//
// A list is either loaded whole (fill, or open for a short list), with the
// pinyin initials of each name worked out once, or, for a long one, read from
// the database a page at a time as rows are asked for (open), and only a
// bounded number of pages is kept. Both answer every question alike; the
// choice is the list's.
//
// A long list is never counted while it opens or locates: its length is an
// estimate (PostgreSQL's statistics, on SQLite a count kept per connection or
// the analyzed table's size). Its rows are read by key next to the rows
// already read (core/lookup/KeyedPageReader.h), so every row shown stands
// between the rows next to it as one reading of the list has them, however
// others add, delete or change rows meanwhile: from the first page read
// after another workstation's commit, the rows shown are the list as it
// then stands, at counted places or estimated ones alike; a row located is
// the row of the key the search found. A row far from those read (a drag, Ctrl+End) is read with
// the rows before it counted from the top as the engine skips to it, or, on
// the last page, with the list counted in the same statement: it stands at
// its own place in the list as it now is. A row located far down takes an
// estimated place that only the scroll bar shows, until it is counted (when
// the window is idle, settlePlaces, or before a row far from it is read) or
// the rows read meet the top or the end; the rows move there together (told
// to the rows-moved hook). The row under the cursor (setCurrentRow) keeps
// showing the same material: where rows read since hold it elsewhere, it
// moves there (the current-moved hook), and where they no longer hold it, it
// stays as it was read, the rows around it read anew.
class LookupList {
public:
    // The list's figures (core/lookup/ListShape.h).
    static constexpr int kWholeListLimit = lookup::kWholeListLimit;
    static constexpr int kPageRows = lookup::kPageRows;
    static constexpr int kKeptPages = lookup::kKeptPages;
    static constexpr int kHeadPages = lookup::kHeadPages;
    static constexpr int kCountedRows = lookup::kCountedRows;

    LookupList();
    ~LookupList();
    LookupList(LookupList &&) noexcept;
    LookupList &operator=(LookupList &&) noexcept;

    // Loads the rows of a query result. The code and name columns are found
    // by key; a key that names no column gives column 0. Throws
    // LookupOpenError when a column's field is not in the result.
    void fill(const RecordSet &rs, const QVector<LookupColumn> &columns, const QString &codeKey,
              const QString &nameKey);

    // Opens the rows of a bound lookup query on a connection that outlives
    // the list. A query "SELECT ... FROM ... ORDER BY <the code column's
    // field>" with more than `wholeLimit` rows is read by pages; any other is
    // loaded whole. Database errors reach the caller; a column whose field is
    // not in the result throws LookupOpenError.
    void open(Connection &conn, const BoundQuery &query, const QVector<LookupColumn> &columns,
              const QString &codeKey, const QString &nameKey, int wholeLimit = kWholeListLimit,
              int pageRows = kPageRows);

    // Opens the query by pages when it can be read so and has more than
    // `wholeLimit` rows, and answers true; otherwise reads nothing more than
    // a count bounded by the limit and answers false (the caller loads the
    // rows whole). A caller
    // that knows no two rows share the ORDER BY key says so (`uniqueKey`):
    // pages then follow each other by key ranges instead of row offsets. A
    // caller that can count the rows by a quicker query than the list's own
    // hands that count over (`knownCount`, -1: none; the list estimates).
    bool openPaged(Connection &conn, const BoundQuery &query, const QVector<LookupColumn> &columns,
                   const QString &codeKey, const QString &nameKey, int wholeLimit = kWholeListLimit,
                   int pageRows = kPageRows, bool uniqueKey = false, int knownCount = -1);

    // Called around every page read from the database (the window shows the
    // wait cursor meanwhile).
    void setPageLoadHooks(std::function<void()> before, std::function<void()> after);

    // Called when the rows from `from` on moved by `delta` places (places
    // numbered from an estimate counted), or with `delta` 0 when the rows
    // shown are to be read again (the length changed, `from` the new one, or
    // the rows kept were read anew). It may come while a row is being read:
    // the grid follows afterwards, not from within the call.
    void setRowsMovedHook(std::function<void(int from, int delta)> moved);
    // Whether the length is an estimate (a paged list not yet read to its end
    // nor counted).
    bool rowCountEstimated() const;
    // Counts a paged list whose length is an estimate where the engine keeps
    // counts (SQLite): once, for the idle time after the window shows; the
    // count serves the next openings of the same list on the connection.
    // Answers whether it counted.
    bool refineRowCount();
    // Counts the place of rows numbered from an estimate (a row located far
    // down and those read from it), for the idle time after a search: they
    // move to their counted places, told to the rows-moved hook. Answers
    // whether it counted.
    bool settlePlaces();
    // Counts a paged list now, with its last page (before a move to its last
    // row): its length may be an estimate, or others added or deleted rows
    // since it was counted.
    void countRows();
    // Reads a paged list on until it holds a row at `row` or is read to its
    // end before it (before a move that would pass the length, which may be
    // an estimate or counted before others added rows).
    void reachRow(int row);
    // The row under the grid's cursor (-1: none): a paged list keeps it as it
    // was read while the rows around it are read anew.
    void setCurrentRow(int row);
    // Called when that row moved to another place: the rows read since hold
    // it elsewhere (others added or deleted rows before it), or its place,
    // estimated, was counted. Like the rows-moved hook it may come while a
    // row is being read.
    void setCurrentMovedHook(std::function<void(int row)> moved);
    // The grid moved its cursor to follow the moves told: until then the
    // place it showed the cursor's row at still shows that row.
    void followCurrentRow(int row);

    bool paged() const { return pager_ != nullptr; }
    int rowCount() const;
    int columnCount() const { return int(columns_.size()); }
    const QVector<LookupColumn> &columns() const { return columns_; }
    int columnOf(const QString &key) const; // -1 when no column has the key
    QString cell(int row, int column) const;
    QString code(int row) const;
    QString name(int row) const;
    QString initials(int row) const;
    // Pages read from the database so far, and pages kept now (paged lists).
    int pagesRead() const;
    int pagesKept() const;

    // The first row that fits the (trimmed) search text, -1 when none: first
    // a code that begins with it, then a name that contains it (`fuzzy`) or
    // begins with it, then initials that contain (or begin with) the
    // upper-cased text. Codes and names compare case-sensitively. An empty
    // text fits the first row.
    int locate(const QString &searchText, bool fuzzy,
               LocatePasses passes = LocatePasses::CodeNameInitials) const;

    // Locates as locate does, a whole code first by one probe of the key's
    // index (a paged list): what a field hands over as the window's start
    // text is mostly a code typed in full.
    int locateCode(const QString &searchText, bool fuzzy, LocatePasses passes = LocatePasses::CodeNameInitials) const;

    // Orders the rows by a column's text, ascending, case-sensitively; rows
    // with equal texts keep their order (a paged list: their code order).
    void sortByColumn(int column);

    // The rows as texts, one field per column named by its key, for the grid
    // (a whole list only).
    RecordSet shownRows() const;

    // The trimmed code and name of a row; nothing chosen for a row out of range.
    LookupResult resultAt(int row) const;
    // What choosing a row hands back: as resultAt, a long list's row as the
    // list now holds it (read again by its code), so that nothing is chosen
    // where others deleted it since it was read.
    LookupResult chosenAt(int row) const;

private:
    void buildSearchTexts();
    static int columnOf(const QString &key, const QVector<LookupColumn> &columns);
    QVector<LookupColumn> columns_;
    QVector<QString> cells_; // row after row
    QVector<QString> initials_;
    lookup::SearchText codeText_, nameText_, initialsText_; // a whole list's codes, names and initials
    int rows_ = 0;
    int codeCol_ = -1;
    int nameCol_ = -1;
    std::unique_ptr<lookup::PagedList> pager_; // a list read by pages (core/lookup/)
    std::pair<std::function<void()>, std::function<void()>> hooks_;
    std::function<void(int, int)> moved_;
    std::function<void(int)> currentMoved_;
};

// Runs a lookup query with its "@" bound to the start text as a LIKE prefix.
RecordSet runLookupQuery(Connection &conn, const StoredQuery &query, const QString &startText);

// Asks KF_SP_Xthelp for a one-use query of a lookup in a context ("czybm" and
// the operator code, "whcode" and a warehouse code, "billcode", "billtype").
// Its trimmed r1 of the first row, with the values of the columns p1, p2, ...
// that follow as the query's arguments; empty (the stored query stays) when it
// has no row or answers ''. Database errors reach the caller.
StoredQuery GetHelpFilter(Connection &conn, const QString &helpCode, const QString &contextKind,
                          const QString &contextValue);

// The lookups that list warehouses (compared as codes compare): the
// warehouse side's (Gy_Warehouse, kept to the operator's warehouses where it
// reads them) and the warehouse file's whole (Gy_WarehouseFile: the
// warehouse a sales document or a material names). In the context "czybm"
// KF_SP_Xthelp keeps them to the operator's warehouses.
const QStringList &warehouseHelpCodes();

// Registers KF_SP_Xthelp (help code, context kind, context value) -> r1 and
// its arguments p1... A warehouse lookup in the context "czybm" gets the rows
// of Gy_V_Warehouse the operator has a right on (gy_whlimit), his code bound
// as p1; every other lookup and context gets '' (no restriction).
void registerLookupProcedures();

// A subsystem's answer of KF_SP_Xthelp for one context kind (compared
// without case): the one-use query and its arguments for the help code and
// context value given, or an empty query for lookups it does not restrict.
using HelpFilterContextFn = std::function<StoredQuery(const QString &helpCode, const QString &contextValue)>;
void registerHelpFilterContext(const QString &contextKind, HelpFilterContextFn fn);

// The edit hook of the code lookup's 编辑 button; it does nothing.
void EditHelpEntry(const QString &helpCode);

// Opens what a field's lookup names and waits for it: the general code lookup
// of the help code (a new window each time, with the one-use query when given),
// or the calendar (the chosen date as yyyy-mm-dd in `code`); nothing for
// LookupKind::None. The connection and the operator are the session's.
LookupResult OpenFieldLookup(LookupKind kind, const QString &helpCode, const QString &initialText,
                             const StoredQuery &oneUseQuery = {});

} // namespace ly
