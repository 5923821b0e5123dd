#include "db/SnapshotRead.h"

namespace ly {

namespace {

// The parameters a reader opens with: those of the account-set connection,
// never creating a file, and (SQLite) for reading only.
ConnectionParams readerParams(const Connection &data)
{
    ConnectionParams p = data.params();
    p.createIfMissing = false;
    p.readOnly = true;
    return p;
}

} // namespace

SnapshotRead::SnapshotRead(DataEnvironment &env, SnapshotPlans plans) : pool_(env.readers())
{
    Connection &data = env.DataConnect();
    if (data.params().database.isEmpty())
        throw DbError(DbError::ConnectionLost, QStringLiteral("not connected"));
    const ConnectionParams params = readerParams(data);
    const std::shared_ptr<ReaderPool> &pool = env.readers();
    bool pooled = false;
    conn_ = pool->take(params, &pooled);
    try {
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
        // A report's statement is sent again with other ranges run after run.
        // A plan made once for any values guesses a year of deliveries as a
        // few rows and joins them row by row, so a read plans each statement
        // for its own values unless it asks for one plan (SnapshotPlans). The
        // setting ends with the snapshot; the reader keeps its statements
        // prepared, and with them the plans made once.
        if (conn_->engine() == Engine::PostgreSQL)
            conn_->executeDirect(plans == SnapshotPlans::Once
                                     ? QStringLiteral("SET LOCAL plan_cache_mode = force_generic_plan")
                                     : QStringLiteral("SET LOCAL plan_cache_mode = force_custom_plan"));
    } catch (...) {
        // The reader goes; the pool counts it no longer.
        conn_.reset();
        pool->give(nullptr);
        throw;
    }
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
    open(QVector<ReadPiece>{{sql, args}}, totalOrder);
}

void SnapshotRead::open(QVector<ReadPiece> pieces, bool totalOrder)
{
    stream_.reset();
    pieces_ = std::move(pieces);
    piece_ = 0;
    totalOrder_ = totalOrder;
    opened_ = true;
    started_ = false;
    done_ = pieces_.isEmpty();
    read_ = 0;
}

RecordSet SnapshotRead::next(int rows)
{
    if (!conn_)
        throw DbError(DbError::Other, QStringLiteral("the read has ended"));
    if (!opened_ || done_)
        return RecordSet();
    rows = std::max(rows, 1);
    RecordSet rs = nextOfPiece(rows);
    // A piece that ends short of a slice is followed by the next one's rows
    // in the same slice, so that a first screen is whole at once.
    while (!done_ && rs.recordCount() < rows) {
        const RecordSet more = nextOfPiece(rows - rs.recordCount());
        if (more.recordCount() == 0)
            continue;
        if (rs.recordCount() == 0) {
            rs = more;
            continue;
        }
        QStringList names;
        QVector<RecordSet::FieldKind> kinds;
        for (int c = 0; c < rs.fieldCount(); ++c) {
            names << rs.fieldName(c);
            // A column of NULLs in the first rows tells no kind: the next
            // rows' may.
            const RecordSet::FieldKind k = rs.fieldKind(c);
            kinds << (k == RecordSet::FieldKind::Other && c < more.fieldCount() ? more.fieldKind(c) : k);
        }
        QVector<QVariant> values;
        values.reserve(qsizetype(rs.recordCount() + more.recordCount()) * rs.fieldCount());
        for (const RecordSet *part : {static_cast<const RecordSet *>(&rs), &more})
            for (int r = 0; r < part->recordCount(); ++r)
                for (int c = 0; c < rs.fieldCount(); ++c)
                    values << (c < part->fieldCount() ? part->at(r, c) : QVariant());
        RecordSet joined(std::move(names), std::move(values));
        joined.setFieldKinds(std::move(kinds));
        rs = joined;
    }
    return rs;
}

RecordSet SnapshotRead::nextOfPiece(int rows)
{
    const ReadPiece &p = pieces_.at(piece_);
    if (!started_) {
        started_ = true;
        if (totalOrder_) {
            RecordSet first = conn_->query(p.sql + Dialect::limit(rows), p.args);
            read_ = first.recordCount();
            if (read_ < rows)
                endPiece();
            return first;
        }
        stream_ = conn_->stream(p.sql, p.args);
    } else if (!stream_) {
        // The rows after the first slice of a totally ordered statement.
        stream_ = conn_->stream(p.sql + conn_->dialect().rowsAfter(int(read_)), p.args);
    }
    RecordSet rs = stream_->next(rows);
    read_ += rs.recordCount();
    if (stream_->atEnd())
        endPiece();
    return rs;
}

void SnapshotRead::endPiece()
{
    stream_.reset();
    started_ = false;
    read_ = 0;
    if (++piece_ >= pieces_.size())
        done_ = true;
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
    const std::shared_ptr<ReaderPool> pool = pool_.lock();
    try {
        conn->endSnapshot();
    } catch (const std::exception &) {
        // A read-only snapshot loses nothing: the connection goes.
        conn.reset();
        if (pool)
            pool->give(nullptr);
        return;
    }
    // A connection lost or closed with its statement is not kept.
    if (pool)
        pool->give(std::move(conn));
}

} // namespace ly
