// Running statements on a Connection: prepared and kept statements, query,
// execute and scalar, the rows of one statement as a stream, stored procedures.
#include "Connection.h"

#include "Catalog.h"
#include "ColumnRules.h"
#include "Pinyin.h"
#include "Procedures.h"
#include "WriteInitials.h"
#include "WriteTargets.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ly {

namespace {
// Reaching this count empties the whole cache; no single entry is picked for eviction.
constexpr int kStatementCacheLimit = 400;

// Whether a statement may write: anything but a SELECT (a locking one
// included, which leaves nothing to prove of its own). Told apart by its
// first word only, so that anything not plainly a read counts as a write.
bool mayWrite(const QString &sql)
{
    // Leading blanks and opening parentheses are skipped, so "  (SELECT 1)" is a read. A statement
    // opening with WITH, or an empty text, counts as a write.
    qsizetype i = 0;
    while (i < sql.size() && (sql.at(i).isSpace() || sql.at(i) == u'('))
        ++i;
    // The character after the six letters must end the word: "SELECT" at the end of the text is a
    // read, "SELECTED" is not.
    return !QStringView(sql).mid(i, 6).startsWith(u"SELECT", Qt::CaseInsensitive) ||
           (i + 6 < sql.size() && !sql.at(i + 6).isSpace() && sql.at(i + 6) != u'(');
}
} // namespace

// Adds the one argument the caller does not know of, for the placeholder that prepared wrote into
// the text. With initialsFrom 0 and initialsAt 2, the arguments (a, b) become (a, b, initials of
// a). Without such a placeholder, or with too few arguments to hold the name, they come back
// unchanged.
QVariantList Connection::withInitials(const Prepared &p, const QVariantList &args) const
{
    if (p.initialsAt < 0 || p.initialsFrom >= args.size())
        return args;
    QVariantList all = args;
    // The name goes through its column's conversion first, as run does when it binds it, so that
    // the initials match the name as bound.
    const QVariant name = columnValue(*p.initialsSource, args.at(p.initialsFrom));
    all.insert(p.initialsAt, PinyinInitial(name.toString()));
    return all;
}

// Entries are keyed by the caller's text, not by the rewritten one, so a repeated statement skips
// analysis and rewriting. The reference points into cache_, which a later call may empty: use it
// before preparing anything else.
Connection::Prepared &Connection::prepared(const QString &sql)
{
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return *it;
    if (cache_.size() >= kStatementCacheLimit) {
        // The entries hold plain pointers, so the queries are deleted here before clear drops
        // them.
        for (const Prepared &p : std::as_const(cache_))
            delete p.query;
        cache_.clear();
    }
    Prepared entry;
    WriteTargets targets = analyzeWrite(sql);
    QString text = sql;
    if (const TableDef *td = targets.writes.isEmpty() ? nullptr : catalog().table(targets.writes)) {
        // Initials of names written as literals go into the text first; initialsWrite then works
        // on that text for a name that comes as a parameter.
        text = withTextInitials(*td, text, targets, [this](const ColumnDef &c, const QString &t) {
                    return columnValue(c, t).toString();
                });
        const ExtraInitials extra = initialsWrite(*td, text, targets);
        if (extra.from >= 0) {
            // Taken before targets is analyzed anew below, which replaces the extra this position
            // comes from.
            entry.initialsAt = targets.extra.param;
            entry.initialsFrom = extra.from;
            entry.initialsSource = extra.source;
            text = extra.sql;
            targets = analyzeWrite(text);
        }
        // An upsert whose conflict takes the inserted name takes its initials too.
        for (const QString &c : QStringList(targets.conflictTakesInserted)) {
            // The loop walks a copy of the list because targets is replaced inside it.
            const ColumnDef *initials = td->initialsOf(c);
            if (initials && targets.conflictSetEnd >= 0 && targets.written.contains(initials->name, Qt::CaseInsensitive) &&
                !targets.writtenOnConflict.contains(initials->name, Qt::CaseInsensitive)) {
                // For an initials column X this adds ", X = excluded.X" at the end of the
                // conflict's SET list. The new analysis moves conflictSetEnd past it, so that a
                // further name column appends after it and an initials column already added is not
                // added twice.
                text.insert(targets.conflictSetEnd, QStringLiteral(", %1 = excluded.%1").arg(initials->name));
                targets = analyzeWrite(text);
            }
        }
        refuseStaleInitials(*td, targets);
        // Index i is the column that bound value i goes to, counted in the rewritten text. A null
        // entry keeps the later ones in step; run binds its value without a column's rules.
        entry.targets.reserve(targets.columns.size());
        for (const QString &c : targets.columns)
            entry.targets << (c.isEmpty() ? nullptr : td->column(c));
    }
    auto *q = new QSqlQuery(db_);
    // Both settings have to precede the execution: forward-only spares Qt from caching rows, and
    // high precision fetches numerics as text instead of rounding them to a double.
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(text)) {
        const QSqlError e = q->lastError();
        delete q;
        // A failed prepare counts as a statement here, since run does its own counting only after
        // prepared has returned.
        ++statements_;
        ++total_;
        fail(e);
    }
    entry.query = q;
    return *cache_.insert(sql, entry);
}

namespace {

StatementTrace &everyStatementTrace()
{
    // One trace for the whole process, shared by all connections and created at first use.
    static StatementTrace trace;
    return trace;
}

} // namespace

// An empty trace turns tracing off, as run tests it before each call.
void Connection::setEveryStatementTrace(StatementTrace trace)
{
    everyStatementTrace() = std::move(trace);
}

// The returned query stays the connection's own: direct_ serves the next statement without
// parameters on PostgreSQL, a cached one the next run of the same text. Callers take what they
// need from it before then. Every path that fails copies the error before finish, which clears it.
QSqlQuery &Connection::run(const QString &sql, const QVariantList &args)
{
    // Called before any check, so a statement refused below is traced too, with the text and
    // arguments as run received them.
    if (everyStatementTrace())
        everyStatementTrace()(TracedStatement{sql, args});
    refuseWhileStreaming();
    ensureOpen();
    // Set before the statement goes out, so one that fails still counts; commitTrans then asks for
    // a proof it may not need, never the reverse.
    if (depth_ > 0 && !written_ && mayWrite(sql))
        written_ = true;
    // Any question mark, even one inside a literal, sends the statement down the prepared path.
    if (params_.engine == Engine::PostgreSQL && args.isEmpty() && !sql.contains(u'?')) {
        static const QRegularExpression writes(QStringLiteral("^\\s*(INSERT|UPDATE)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        QString text = sql;
        if (writes.match(sql).hasMatch()) {
            WriteTargets targets = analyzeWrite(sql);
            if (const TableDef *td = targets.writes.isEmpty() ? nullptr : catalog().table(targets.writes)) {
                text = withTextInitials(*td, text, targets, [this](const ColumnDef &c, const QString &t) {
                    return columnValue(c, t).toString();
                });
                refuseStaleInitials(*td, targets);
            }
        }
        // Nothing to bind: one simple query is cheaper on PostgreSQL than a
        // server-side prepared statement (no PREPARE, no EXECUTE detour).
        if (!direct_)
            direct_ = std::make_unique<QSqlQuery>(db_);
        QSqlQuery &q = *direct_;
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (trace_)
            trace_(TracedStatement{text, {}});
        ++statements_;
        ++total_;
        if (!q.exec(text)) {
            const QSqlError e = q.lastError();
            q.finish();
            fail(e);
        }
        return q;
    }
    Prepared &p = prepared(sql);
    QSqlQuery &q = *p.query;
    // From here on the values line up with the placeholders of the rewritten text, and so with
    // p.targets.
    const QVariantList all = withInitials(p, args);
    QVariantList traced;
    for (int i = 0; i < all.size(); ++i) {
        const ColumnDef *col = i < p.targets.size() ? p.targets.at(i) : nullptr;
        const QVariant bound = col ? columnValue(*col, all.at(i)) : bindable(all.at(i));
        // Checked after conversion, on the very value that is bound.
        refuseNul(bound, col);
        q.bindValue(i, bound);
        if (trace_)
            traced << bound;
    }
    if (trace_)
        trace_(TracedStatement{q.lastQuery(), traced});
    ++statements_;
    ++total_;
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        fail(e);
    }
    return q;
}

namespace {

// A statement as the read filter leaves it (as it came without one).
struct Filtered {
    // Works on copies, so the filter may change text and arguments without touching the caller's.
    Filtered(const ReadFilter &filter, const QString &s, const QVariantList &a) : sql(s), args(a)
    {
        if (filter)
            filter(sql, args);
    }
    QString sql;
    QVariantList args;
};

} // namespace

// Returns the filter that was set before, so that a caller can put it back. It applies to query,
// scalar and stream; execute passes its statement on unfiltered.
ReadFilter Connection::setReadFilter(ReadFilter filter)
{
    std::swap(readFilter_, filter);
    return filter;
}

// Reads all rows into one flat list, row after row: with 3 columns, row 2, column 1 (from 0) is
// value 2 * 3 + 1 = 7.
RecordSet Connection::query(const QString &sql, const QVariantList &args)
{
    const Filtered f(readFilter_, sql, args);
    QSqlQuery &q = run(f.sql, f.args);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList names;
    names.reserve(n);
    QVector<RecordSet::FieldKind> kinds;
    kinds.reserve(n);
    for (int i = 0; i < n; ++i) {
        names << rec.fieldName(i);
        kinds << RecordSet::kindOfType(rec.field(i).metaType().id());
    }
    QVector<QVariant> values;
    // A driver that cannot tell the count reports -1, and nothing is reserved.
    if (const int known = q.size(); known > 0) // PostgreSQL knows the row count up front
        values.reserve(qsizetype(known) * n);
    while (q.next())
        for (int i = 0; i < n; ++i)
            values.append(q.value(i));
    // next() returns false at the end of the rows and on an error alike; only the error, read
    // before finish clears it, tells them apart.
    const QSqlError e = q.lastError();
    q.finish();
    if (e.isValid() && e.type() != QSqlError::NoError)
        fail(e);
    RecordSet rs(std::move(names), std::move(values));
    rs.setFieldKinds(std::move(kinds));
    return rs;
}

long long Connection::execute(const QString &sql, const QVariantList &args)
{
    QSqlQuery &q = run(sql, args);
    // Read before finish: an inactive query reports -1.
    const long long n = q.numRowsAffected();
    // A statement without rows has ended at the engine already (SQLite
    // resets it at its last step); only one that returns rows holds them.
    if (q.isSelect())
        q.finish();
    return n;
}

// Gives the first column of the first row, or an invalid QVariant when there is no row.
QVariant Connection::scalar(const QString &sql, const QVariantList &args)
{
    const Filtered f(readFilter_, sql, args);
    QSqlQuery &q = run(f.sql, f.args);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

void Connection::readyToSend()
{
    refuseWhileStreaming();
    if (lost_ || !db_.isValid() || !db_.isOpen())
        ensureOpen();
}

void Connection::executeDirect(const QString &sql)
{
    executeControl(sql);
    // After it has gone out: a transaction it reconnected for was over.
    if (depth_ > 0 && !snapshot_)
        written_ = true;
}

// Uses a query of its own outside the cache and leaves written_ alone, so BEGIN, SAVEPOINT or
// COMMIT does not count as a write.
void Connection::executeControl(const QString &sql)
{
    readyToSend();
    QSqlQuery q(db_);
    ++statements_;
    ++total_;
    if (!q.exec(sql))
        fail(q.lastError());
}

void Connection::executeKept(std::unique_ptr<QSqlQuery> &kept, const QString &sql)
{
    readyToSend();
    if (!kept) {
        auto q = std::make_unique<QSqlQuery>(db_);
        if (!q->prepare(sql)) {
            ++statements_;
            ++total_;
            fail(q->lastError());
        }
        // Kept only once the prepare has succeeded, so a failed one is tried afresh at the next
        // call.
        kept = std::move(q);
    }
    ++statements_;
    ++total_;
    if (!kept->exec()) {
        const QSqlError e = kept->lastError();
        kept->finish();
        fail(e);
    }
}

void Connection::refuseWhileStreaming() const
{
    if (stream_)
        throw DbError(DbError::Other,
                      QStringLiteral("a statement's rows are still being read on this connection"));
}

// Ends a stream before its last row, called by the stream's destructor and by endSnapshot.
void Connection::abandonStream()
{
    if (!stream_)
        return;
    if (params_.engine == Engine::PostgreSQL) {
        closeDriverFirst();
        return;
    }
    // Fetched before detach clears it. Detaching also keeps the stream's destructor from calling
    // back here later.
    QSqlQuery *q = stream_->query_;
    stream_->detach();
    stream_ = nullptr;
    q->finish();
}

std::unique_ptr<RowStream> Connection::stream(const QString &sql, const QVariantList &args)
{
    const Filtered f(readFilter_, sql, args);
    QSqlQuery &q = run(f.sql, f.args);
    std::unique_ptr<RowStream> s(new RowStream(*this, q));
    // Set after run, which refuses to work while a stream is registered. The pointer does not own:
    // the caller does, and destroying the stream releases the connection.
    stream_ = s.get();
    return s;
}

RowStream::RowStream(Connection &conn, QSqlQuery &query) : conn_(&conn), query_(&query)
{
    const QSqlRecord rec = query.record();
    names_.reserve(rec.count());
    kinds_.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        names_ << rec.fieldName(i);
        kinds_ << RecordSet::kindOfType(rec.field(i).metaType().id());
    }
}

RowStream::~RowStream()
{
    if (conn_)
        conn_->abandonStream();
}

void RowStream::detach()
{
    conn_ = nullptr;
    query_ = nullptr;
}

// Returns up to the given number of rows; 250 rows read by 100 come as 100, 100 and 50. Of exactly
// 200, the third call returns none and ends the stream. After that each call gives an empty set
// that still has its column names and kinds.
RecordSet RowStream::next(int rows)
{
    QVector<QVariant> values;
    const int n = int(names_.size());
    if (conn_ && rows > 0) {
        values.reserve(qsizetype(rows) * n);
        QSqlQuery &q = *query_;
        int got = 0;
        while (got < rows) {
            if (!q.next()) {
                const QSqlError e = q.lastError();
                Connection &c = *conn_;
                // The stream is unregistered before the error is raised, so the connection can run
                // statements again either way. The references c and q were taken beforehand
                // because detach clears both pointers.
                c.stream_ = nullptr;
                detach();
                q.finish();
                if (e.isValid() && e.type() != QSqlError::NoError)
                    c.fail(e);
                break;
            }
            for (int i = 0; i < n; ++i)
                values.append(q.value(i));
            ++got;
        }
    }
    RecordSet rs(names_, std::move(values));
    rs.setFieldKinds(kinds_);
    return rs;
}

// The procedure is a function of this program run on this connection. An unknown name fails before
// anything is opened.
RecordSet Connection::callProc(const QString &name, const QVariantList &args)
{
    const ProcedureFn *fn = ProcedureRegistry::instance().find(name);
    if (!fn)
        throw DbError(DbError::NotFound, QStringLiteral("stored procedure %1 not found").arg(name));
    ensureOpen();
    return (*fn)(*this, args);
}

// Local time in whole seconds on both engines. Inside a PostgreSQL transaction it stays at the
// transaction's start.
QDateTime Connection::serverTime()
{
    const QString sql = params_.engine == Engine::PostgreSQL ? QStringLiteral("SELECT LOCALTIMESTAMP(0)")
                                                             : QStringLiteral("SELECT datetime('now','localtime')");
    return RecordSet::variantDateTime(scalar(sql));
}

} // namespace ly
