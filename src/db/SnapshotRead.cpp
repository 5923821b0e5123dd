#include "db/SnapshotRead.h"

namespace ly {

namespace {

// Idle readers kept per environment: enough for the report windows one
// operator runs one after another.
constexpr std::size_t kIdleReaders = 3;

bool sameAccountSet(const ConnectionParams &a, const ConnectionParams &b)
{
    return a.engine == b.engine && a.server == b.server && a.database == b.database && a.user == b.user &&
           a.password == b.password && a.lockTimeoutMs == b.lockTimeoutMs;
}

// The parameters a reader opens with: those of the account-set connection,
// never creating a file.
ConnectionParams readerParams(const Connection &data)
{
    ConnectionParams p = data.params();
    p.createIfMissing = false;
    return p;
}

} // namespace

std::unique_ptr<Connection> ReaderPool::take(const ConnectionParams &params)
{
    std::unique_ptr<Connection> found;
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (!found && sameAccountSet((*it)->params(), params)) {
            found = std::move(*it);
            it = idle_.erase(it);
        } else if (!sameAccountSet((*it)->params(), params)) {
            it = idle_.erase(it); // closed with its object
        } else {
            ++it;
        }
    }
    return found;
}

void ReaderPool::give(std::unique_ptr<Connection> conn)
{
    if (!conn || !conn->isOpen() || conn->inTransaction() || idle_.size() >= kIdleReaders)
        return;
    idle_.push_back(std::move(conn));
}

SnapshotRead::SnapshotRead(DataEnvironment &env) : pool_(env.readers())
{
    Connection &data = env.DataConnect();
    if (data.params().database.isEmpty())
        throw DbError(DbError::ConnectionLost, QStringLiteral("not connected"));
    const ConnectionParams params = readerParams(data);
    conn_ = env.readers()->take(params);
    const bool pooled = conn_ != nullptr;
    if (!conn_) {
        conn_ = std::make_unique<Connection>();
        conn_->open(params);
    }
    conn_->setCatalog(&data.catalog());
    try {
        conn_->beginSnapshot();
    } catch (const DbError &e) {
        // A pooled session the server has ended since: the connection opens
        // again at its next statement.
        if (!pooled || e.kind() != DbError::ConnectionLost)
            throw;
        conn_->beginSnapshot();
    }
    // A report's statement is sent again with other ranges run after run; a
    // plan made once for any values guesses a year of deliveries as a few
    // rows and joins them row by row. Each statement of a snapshot is planned
    // for its own values, a few milliseconds against seconds of reading; the
    // setting ends with the snapshot.
    if (conn_->engine() == Engine::PostgreSQL)
        conn_->executeDirect(QStringLiteral("SET LOCAL plan_cache_mode = force_custom_plan"));
}

SnapshotRead::~SnapshotRead()
{
    try {
        end();
    } catch (...) {
        // The connection is dropped with the object.
    }
}

void SnapshotRead::open(const QString &sql, const QVariantList &args, bool totalOrder)
{
    stream_.reset();
    sql_ = sql;
    args_ = args;
    totalOrder_ = totalOrder;
    opened_ = true;
    started_ = false;
    done_ = false;
    read_ = 0;
}

RecordSet SnapshotRead::next(int rows)
{
    if (!conn_)
        throw DbError(DbError::Other, QStringLiteral("the read has ended"));
    if (!opened_ || done_)
        return RecordSet();
    rows = std::max(rows, 1);
    if (!started_) {
        started_ = true;
        if (totalOrder_) {
            RecordSet first = conn_->query(sql_ + Dialect::limit(rows), args_);
            read_ = first.recordCount();
            done_ = read_ < rows;
            return first;
        }
        stream_ = conn_->stream(sql_, args_);
    } else if (!stream_) {
        // The rows after the first slice of a totally ordered statement.
        stream_ = conn_->stream(sql_ + conn_->dialect().rowsAfter(int(read_)), args_);
    }
    RecordSet rs = stream_->next(rows);
    read_ += rs.recordCount();
    if (stream_->atEnd()) {
        done_ = true;
        stream_.reset();
    }
    return rs;
}

bool SnapshotRead::atEnd() const { return !opened_ || done_; }

void SnapshotRead::finish() { end(); }

void SnapshotRead::end()
{
    if (!conn_)
        return;
    std::unique_ptr<Connection> conn = std::move(conn_);
    // A statement with rows left ends first (on PostgreSQL with its session).
    stream_.reset();
    opened_ = false;
    try {
        conn->endSnapshot();
    } catch (const std::exception &) {
        return; // a read-only snapshot loses nothing: the connection goes
    }
    // A connection lost or closed with its statement is not kept.
    if (const std::shared_ptr<ReaderPool> pool = pool_.lock())
        pool->give(std::move(conn));
}

} // namespace ly
