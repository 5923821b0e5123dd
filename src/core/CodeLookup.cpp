/*
 * Turns a help code into a picker's rows: the definition is read from Xt_tyhelp, an optional
 * context query from KF_SP_Xthelp takes the place of its stored SQL, and the operator's range is
 * put on whichever is used. LookupList then holds the result in one of two ways, whole in cells_
 * or read by pages through pager_; the accessors test pager_ to choose between them. open tries
 * pages first and falls back to the whole read. registerLookupProcedures has to run before
 * GetHelpFilter, which calls the procedure it adds.
 */
#include "core/CodeLookup.h"

#include "core/InputFilters.h"
#include "core/OperatorReads.h"
#include "core/SetUpRows.h"
#include "core/lookup/ListSource.h"
#include "core/lookup/PagedList.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Pinyin.h"
#include "db/Procedures.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace ly {

using lookup::unqualified;


std::optional<LookupDefinition> LoadHelpDefinition(Connection &conn, const QString &helpCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Xt_tyhelp WHERE help_code = ?"), {helpCode.trimmed()});
    // This stands before the empty check so that a help code known to installedSetUpKeys reaches
    // requireWholeSetUp even when the query found no row; other codes may be absent and give
    // nullopt.
    if (!installedSetUpKeys(QStringLiteral("Xt_tyhelp"), {helpCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("Xt_tyhelp"), helpCode, rs);
    if (rs.recordCount() == 0)
        return std::nullopt;
    LookupDefinition d;
    d.helpCode = rs.trimmed(u"help_code");
    d.gridCode = rs.trimmed(u"grid_code");
    d.sqlString = rs.trimmed(u"sql_string");
    d.codeField = rs.trimmed(u"code_field");
    d.nameField = rs.trimmed(u"name_field");
    d.editEnable = rs.toBool(u"edit_enable");
    d.helpName = rs.trimmed(u"help_name");
    return d;
}

StoredQuery lookupQueryFor(Connection &, const QString &, const LookupDefinition &definition,
                           const StoredQuery &oneUseQuery, const QString &operatorCode)
{
    // What the operator may take of what the query reads, whichever query
    // it is: the range rides in the statement itself.
    const StoredQuery query = oneUseQuery.isEmpty() ? StoredQuery{definition.sqlString, {}} : oneUseQuery;
    return withinRange(query, ReadRange::of(operatorCode, ReadPurpose::Take));
}

LookupList::LookupList() = default;
LookupList::~LookupList() = default;
LookupList::LookupList(LookupList &&) noexcept = default;
LookupList &LookupList::operator=(LookupList &&) noexcept = default;

void LookupList::fill(const RecordSet &rs, const QVector<LookupColumn> &columns, const QString &codeKey,
                      const QString &nameKey)
{
    // Dropping the pager first matters: name(), used below for the initials, reads cells_ only
    // while pager_ is null.
    pager_.reset();
    columns_ = columns;
    // A key that names no column gives the first one, as grids find columns.
    codeCol_ = columns.isEmpty() ? -1 : std::max(0, columnOf(codeKey));
    nameCol_ = columns.isEmpty() ? -1 : std::max(0, columnOf(nameKey));
    QVector<int> fieldOf;
    fieldOf.reserve(columns.size());
    for (const LookupColumn &c : columns) {
        // A column without a field is allowed and carries -1 on to lookupCellText; a field that is
        // named but not in the result throws.
        const int f = c.field.isEmpty() ? -1 : rs.fieldIndex(c.field);
        if (f < 0 && !c.field.isEmpty())
            throw LookupOpenError("lookup column " + c.key.toStdString() + " names no field of the query");
        fieldOf << f;
    }
    rows_ = rs.recordCount();
    const qsizetype width = columns.size();
    // Cells lie row after row in one vector: with 3 columns, row 2 column 1 is at 2 * 3 + 1 = 7.
    // The search texts, the sort and shownRows count on this layout.
    cells_ = QVector<QString>(qsizetype(rows_) * width);
    initials_ = QVector<QString>(rows_);
    for (int r = 0; r < rows_; ++r) {
        for (qsizetype c = 0; c < width; ++c)
            cells_[r * width + c] = lookupCellText(rs, r, fieldOf.at(c), columns.at(c));
        initials_[r] = PinyinInitial(name(r));
    }
    buildSearchTexts();
}

// The search texts answer with row numbers, so they must be rebuilt whenever cells_ or initials_
// change order or content; otherwise locate would return rows of the former order. The initials
// are passed as a table of one column.
void LookupList::buildSearchTexts()
{
    const qsizetype width = columns_.size();
    codeText_.build(cells_, codeCol_, width, rows_);
    nameText_.build(cells_, nameCol_, width, rows_);
    initialsText_.build(initials_, 0, 1, rows_);
}

void LookupList::open(Connection &conn, const BoundQuery &query, const QVector<LookupColumn> &columns,
                      const QString &codeKey, const QString &nameKey, int wholeLimit, int pageRows)
{
    if (!openPaged(conn, query, columns, codeKey, nameKey, wholeLimit, pageRows))
        fill(conn.query(query.sql, query.args), columns, codeKey, nameKey);
}

bool LookupList::openPaged(Connection &conn, const BoundQuery &query, const QVector<LookupColumn> &columns,
                           const QString &codeKey, const QString &nameKey, int wholeLimit, int pageRows,
                           bool uniqueKey, int knownCount)
{
    const auto shape = lookup::pageableShape(query.sql);
    int codeCol = columns.isEmpty() ? -1 : std::max(0, columnOf(codeKey, columns));
    const QString codeField = codeCol >= 0 ? unqualified(columns.at(codeCol).field) : QString();
    // Paging needs the shape's key to be the code column itself; with another key, or a query of
    // no pageable shape, the caller has to read the list whole.
    if (!shape || codeField.isEmpty() || codeField.compare(shape->key, Qt::CaseInsensitive) != 0)
        return false;
    const int nameCol = columns.isEmpty() ? -1 : std::max(0, columnOf(nameKey, columns));
    const QString nameField = nameCol >= 0 ? columns.at(nameCol).field : QString();
    auto pager = std::make_unique<lookup::PagedList>(conn, *shape, query.args, nameField,
                                                     uniqueKey || lookup::keyIsUnique(conn.catalog(), shape->from, shape->key));
    pager->query.columns = columns;
    pager->query.pageRows = std::max(1, pageRows);
    pager->query.codeCol = codeCol;
    pager->query.nameCol = nameCol;
    // A new pager knows none of the hooks, so those set on the list before it opened are handed
    // over here, ahead of the length question.
    pager->query.before = hooks_.first;
    pager->query.after = hooks_.second;
    pager->len.moved = moved_;
    pager->reader.currentMoved = currentMoved_;
    if (!pager->len.openLength(wholeLimit, knownCount))
        return false;
    // Every column must name a field of the query, as a whole list checks.
    // LIMIT 0 and not a false condition: PostgreSQL would start parallel
    // workers over a large table only to find nothing.
    const QStringList fields = pager->len.fields();
    for (const LookupColumn &c : columns)
        if (!c.field.isEmpty() && !fields.contains(unqualified(c.field).toLower()))
            throw LookupOpenError("lookup column " + c.key.toStdString() + " names no field of the query");
    // Up to here the list itself is untouched: a false return lets open go on to fill, and a throw
    // leaves the former rows in place.
    columns_ = columns;
    codeCol_ = codeCol;
    nameCol_ = nameCol;
    cells_.clear();
    initials_.clear();
    codeText_ = nameText_ = initialsText_ = lookup::SearchText{};
    rows_ = 0;
    pager_ = std::move(pager);
    return true;
}

// The hook is kept in the list as well as in a present pager, so it may be set before or after
// opening and outlives a change of pager. The other hook setters work the same way.
void LookupList::setRowsMovedHook(std::function<void(int, int)> moved)
{
    moved_ = std::move(moved);
    if (pager_)
        pager_->len.moved = moved_;
}

void LookupList::setCurrentMovedHook(std::function<void(int)> moved)
{
    currentMoved_ = std::move(moved);
    if (pager_)
        pager_->reader.currentMoved = currentMoved_;
}

bool LookupList::rowCountEstimated() const
{
    return pager_ && !pager_->len.lengthKnown;
}

// Returns true when a count has arrived, which the reader must then be told; no value yet means
// asking again later. A whole list knows its length and gives false at once.
bool LookupList::refineRowCount()
{
    if (!pager_)
        return false;
    const std::optional<qint64> n = pager_->len.countWhenIdle();
    if (n)
        pager_->reader.counted(*n);
    return n.has_value();
}

bool LookupList::settlePlaces()
{
    return pager_ && pager_->reader.settle();
}

// A whole list has its rows in memory, so the row calls from here to reachRow concern a paged one
// and otherwise do nothing.
void LookupList::setCurrentRow(int row)
{
    if (pager_)
        pager_->reader.setCurrent(row);
}

void LookupList::followCurrentRow(int row)
{
    if (pager_)
        pager_->reader.followCurrent(row);
}

void LookupList::countRows()
{
    if (pager_)
        pager_->reader.countLength();
}

void LookupList::reachRow(int row)
{
    if (pager_)
        pager_->reader.reach(row);
}

int LookupList::rowCount() const
{
    return pager_ ? pager_->len.length : rows_;
}

void LookupList::setPageLoadHooks(std::function<void()> before, std::function<void()> after)
{
    hooks_ = {std::move(before), std::move(after)};
    if (pager_) {
        pager_->query.before = hooks_.first;
        pager_->query.after = hooks_.second;
    }
}

int LookupList::columnOf(const QString &key) const
{
    return columnOf(key, columns_);
}

// Keys are compared with case, and the first of two equal keys wins. The -1 is for the caller to
// handle: fill and openPaged turn it into column 0.
int LookupList::columnOf(const QString &key, const QVector<LookupColumn> &columns)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).key == key)
            return i;
    return -1;
}

QString LookupList::cell(int row, int column) const
{
    if (pager_)
        return pager_->cell(row, column);
    return cells_.at(qsizetype(row) * columns_.size() + column);
}

QString LookupList::code(int row) const
{
    return codeCol_ < 0 ? QString() : cell(row, codeCol_);
}

QString LookupList::name(int row) const
{
    return nameCol_ < 0 ? QString() : cell(row, nameCol_);
}

QString LookupList::initials(int row) const
{
    return pager_ ? PinyinInitial(name(row)) : initials_.at(row);
}

int LookupList::pagesRead() const
{
    return pager_ ? pager_->query.reads : 0;
}

int LookupList::pagesKept() const
{
    return pager_ ? pager_->run.pageCount() : 0;
}

int LookupList::locateCode(const QString &searchText, bool fuzzy, LocatePasses passes) const
{
    if (pager_)
        return pager_->locate(typedText(searchText), fuzzy, passes, true);
    return locate(searchText, fuzzy, passes);
}

// The passes run one after another over the whole list, codes before names before initials, so a
// code match in a later row beats a name match in an earlier one: with codes 10 and 20 and the
// name A2 in row 0, the text 2 gives row 1. Codes match by their beginning even when fuzzy is set;
// fuzzy loosens the names and initials to a match anywhere.
int LookupList::locate(const QString &searchText, bool fuzzy, LocatePasses passes) const
{
    const QString text = typedText(searchText);
    if (pager_)
        return pager_->locate(text, fuzzy, passes);
    // One search over all the codes (names, initials) at once; a text that
    // holds a NUL, which separates the rows there, is compared row by row.
    if (!text.isEmpty() && !text.contains(QChar(0))) {
        int found = codeText_.firstRow(text, true);
        if (found < 0)
            found = nameText_.firstRow(text, !fuzzy);
        if (found < 0 && passes == LocatePasses::CodeNameInitials)
            found = initialsText_.firstRow(text.toUpper(), !fuzzy);
        return found;
    }
    // An empty text comes here too; it begins a code such as 101, so with that code in row 0 the
    // answer is 0.
    const qsizetype width = columns_.size();
    if (codeCol_ >= 0) {
        for (int r = 0; r < rows_; ++r)
            if (cells_.at(r * width + codeCol_).startsWith(text))
                return r;
    }
    if (nameCol_ >= 0) {
        for (int r = 0; r < rows_; ++r) {
            const QString &n = cells_.at(r * width + nameCol_);
            if (fuzzy ? n.contains(text) : n.startsWith(text))
                return r;
        }
    }
    if (passes == LocatePasses::CodeName)
        return -1;
    const QString upper = text.toUpper();
    for (int r = 0; r < rows_; ++r) {
        const QString &i = initials_.at(r);
        if (fuzzy ? i.contains(upper) : i.startsWith(upper))
            return r;
    }
    return -1;
}

void LookupList::sortByColumn(int column)
{
    if (column < 0 || column >= columns_.size() || rowCount() < 2)
        return;
    if (pager_) {
        // The pager sorts by a query field, so a column without one leaves the order as it is.
        if (!columns_.at(column).field.isEmpty())
            pager_->sortBy(columns_.at(column).field);
        return;
    }
    // Row numbers are sorted rather than rows, and stably: values b, a, a give the order 1, 2, 0,
    // so equal cells keep their sequence. The comparison is of text, which puts 10 before 9.
    const qsizetype width = columns_.size();
    QVector<int> order(rows_);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::compare(cells_.at(a * width + column), cells_.at(b * width + column), Qt::CaseSensitive) < 0;
    });
    QVector<QString> cells(cells_.size());
    QVector<QString> initials(rows_);
    for (int r = 0; r < rows_; ++r) {
        const int from = order.at(r);
        for (qsizetype c = 0; c < width; ++c)
            cells[r * width + c] = std::move(cells_[from * width + c]);
        initials[r] = std::move(initials_[from]);
    }
    cells_ = std::move(cells);
    initials_ = std::move(initials);
    buildSearchTexts();
}

RecordSet LookupList::shownRows() const
{
    QStringList keys;
    for (const LookupColumn &c : columns_)
        keys << c.key;
    QVector<QVariant> values;
    values.reserve(cells_.size());
    for (const QString &t : cells_)
        values << t;
    return RecordSet(keys, std::move(values));
}

LookupResult LookupList::resultAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return {code(row).trimmed(), name(row).trimmed()};
}

// For a paged list the choice is asked of the reader's onFile instead of the shown cells; when
// that gives no row, the result is empty. A whole list answers from memory.
LookupResult LookupList::chosenAt(int row) const
{
    if (!pager_ || row < 0 || row >= rowCount())
        return resultAt(row);
    const std::optional<QVector<QString>> cells = pager_->reader.onFile(row);
    if (!cells)
        return {};
    return {codeCol_ < 0 ? QString() : cells->value(codeCol_).trimmed(), nameCol_ < 0 ? QString() : cells->value(nameCol_).trimmed()};
}

RecordSet runLookupQuery(Connection &conn, const StoredQuery &query, const QString &startText)
{
    const BoundQuery q = bindStoredQuery(conn.dialect(), query, startText.trimmed(), AtPlaceholder::Prefix);
    return conn.query(q.sql, q.args);
}

StoredQuery GetHelpFilter(Connection &conn, const QString &helpCode, const QString &contextKind,
                          const QString &contextValue)
{
    const RecordSet rs = conn.callProc(QStringLiteral("KF_SP_Xthelp"),
                                       {helpCode.trimmed(), contextKind.trimmed(), contextValue.trimmed()});
    if (rs.recordCount() == 0)
        return {};
    StoredQuery q{rs.at(0, u"r1").toString().trimmed(), {}};
    // The procedure answers with one row: r1 is the SQL, p1, p2 and so on its arguments in
    // placeholder order. The loop ends at the first missing name, so with p1 and p2 present it
    // stops at i = 3 with two arguments, and the numbering may have no gap.
    for (int i = 1; rs.hasField(QStringLiteral("p%1").arg(i)); ++i)
        q.args.append(rs.at(0, QStringLiteral("p%1").arg(i)));
    return q;
}

const QStringList &warehouseHelpCodes()
{
    static const QStringList codes{QStringLiteral("Gy_Warehouse"), QStringLiteral("Gy_WarehouseFile")};
    return codes;
}

namespace {

QHash<QString, HelpFilterContextFn> &helpFilterContexts()
{
    static QHash<QString, HelpFilterContextFn> contexts;
    return contexts;
}

} // namespace

// Kinds are stored trimmed and in lower case, as the procedure looks them up; a second
// registration of a kind replaces the first.
void registerHelpFilterContext(const QString &contextKind, HelpFilterContextFn fn)
{
    helpFilterContexts().insert(contextKind.trimmed().toLower(), std::move(fn));
}

void registerLookupProcedures()
{
    // The one-use query of a lookup in a context. Only the warehouse lookups
    // are restricted, by the operator's warehouse rights; the list keeps
    // every column of Gy_V_Warehouse so that any warehouse lookup's grid
    // finds its fields. The operator code travels as an argument.
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_Xthelp"), [](Connection &, const QVariantList &args) {
        const QString help = args.value(0).toString().trimmed();
        const QString kind = args.value(1).toString().trimmed();
        const auto context = helpFilterContexts().constFind(kind.toLower());
        if (context != helpFilterContexts().constEnd()) {
            const StoredQuery q = (*context)(help, args.value(2).toString().trimmed());
            QStringList names{QStringLiteral("r1")};
            QVector<QVariant> row{q.sql};
            for (qsizetype i = 0; i < q.args.size(); ++i) {
                names << QStringLiteral("p%1").arg(i + 1);
                row << q.args.at(i);
            }
            return RecordSet(names, QVector<QVector<QVariant>>{row});
        }
        const bool warehouse = warehouseHelpCodes().contains(help, Qt::CaseInsensitive);
        if (warehouse && kind.compare(u"czybm", Qt::CaseInsensitive) == 0) {
            // One argument travels, as p1, so the condition must have exactly one placeholder.
            const QueryCondition own =
                operatorWarehouseCondition(QStringLiteral("w.WhCode"), args.value(2).toString());
            return RecordSet(QStringList{QStringLiteral("r1"), QStringLiteral("p1")},
                             QVector<QVector<QVariant>>{
                                 {QStringLiteral("SELECT w.* FROM Gy_V_Warehouse w WHERE %1 ORDER BY w.WhCode").arg(own.sql),
                                  own.args.value(0)}});
        }
        // No restriction applies: r1 is empty, and GetHelpFilter passes on a query without text or
        // arguments.
        return RecordSet(QStringList{QStringLiteral("r1")}, QVector<QVector<QVariant>>{{QString()}});
    });
}

void EditHelpEntry(const QString &) {}

} // namespace ly
