#pragma once
// One consistent read of an account set: what a report shows of one run.
//
// A SnapshotRead begins a read-only snapshot (Connection::beginSnapshot) on a
// connection of its own to the account set the session's connection is open
// on, so that the session's connection stays free for the writes of this and
// every other window and is never held in a transaction for a read. Every
// statement of the run reads the database as it stood when the run began,
// whatever other workstations commit meanwhile; one statement's rows may be
// read a slice at a time (open / next), the first at once and the rest later
// from the event loop. finish() ends the snapshot as soon as the rows are in:
// a PostgreSQL session idle in a transaction is ended by the server after
// minutes, so a snapshot is never kept open waiting for the screen.
//
// Connections of finished reads wait in the environment's ReaderPool for the
// next read of the same account set (a PostgreSQL login costs more than a
// first screen); one that the server has closed meanwhile is opened afresh.
// A workstation reads on at most ReaderPool::kMostReaders connections at once:
// a read begun while that many are reading is refused.
//
//   SnapshotRead read(Session::current().env);
//   read.open(sql, args, true);
//   RecordSet first = read.next(500);   // the first screen
//   ...                                  // later slices: read.next(500)
//   if (read.atEnd()) read.finish();
#include "db/Connection.h"
#include "db/DataEnvironment.h"
#include "db/ReaderPool.h"

#include <memory>
#include <vector>

namespace ly {

// How the statements of a snapshot are planned (PostgreSQL; SQLite plans
// each for its values anyway).
enum class SnapshotPlans {
    // Each for its own values at every run: a report whose range decides
    // between an index and the whole table (a day of deliveries or a year).
    ForValues,
    // Once for any values, the plan kept on the reader from run to run:
    // statements whose plan holds for any range and whose planning costs as
    // much as their reading, which the server would otherwise plan afresh
    // at every run once years of history stand before the range.
    Once,
};

// One statement of a result read as several: its rows follow those of the
// statements before it.
struct ReadPiece {
    QString sql;
    QVariantList args;
};

class SnapshotRead {
public:
    // Begins the snapshot on a reader of `env`'s account set (the parameters
    // and catalog of its account-set connection), its statements planned as
    // `plans` says. Throws DbError when the account set cannot be reached (a
    // server at its connection limit: DbError::isConnectionLimit) or the
    // readers are all reading (Other, ReaderPool::readersBusyMessage).
    explicit SnapshotRead(DataEnvironment &env, SnapshotPlans plans = SnapshotPlans::ForValues);
    // Ends a read that was not finished: its snapshot, and the statement it
    // was reading (on PostgreSQL with the session, which would otherwise send
    // every row left).
    ~SnapshotRead();
    SnapshotRead(const SnapshotRead &) = delete;
    SnapshotRead &operator=(const SnapshotRead &) = delete;

    // The snapshot's connection: every statement on it reads the snapshot and
    // none writes. Nothing else runs on it while open() has rows left.
    Connection &connection() { return *conn_; }

    // The statement whose rows next() reads. A statement that orders its rows
    // totally (its ORDER BY ends in a key) may say so: its first slice is then
    // read alone with a limit, which the engines plan for those rows only,
    // and the rest after them, in the same snapshot: the same rows as the
    // statement read whole.
    void open(const QString &sql, const QVariantList &args, bool totalOrder = false);
    // A result read as several statements, one after another in the same
    // snapshot: the rows of each follow those of the one before (an order
    // that puts the rows without a code last, read as the rows with one in
    // their index's order and then those without). A statement is only sent
    // once the rows before it are read: the first slice reads the second
    // only when the first gives fewer rows than asked. Each is read as the
    // statement of open() (totalOrder alike for all).
    void open(QVector<ReadPiece> pieces, bool totalOrder = false);
    // The next `rows` rows of the open statement (of its pieces in turn):
    // fewer at its end, none after. A failure throws; the read is over then.
    RecordSet next(int rows);
    // Whether the open statement has given its last row (true when none is open).
    bool atEnd() const;
    // Ends the snapshot and hands the connection back for the next read.
    void finish();
    bool finished() const { return !conn_; }

private:
    void end();
    // At most `rows` rows of the present piece; moves to the next one at its end.
    RecordSet nextOfPiece(int rows);
    void endPiece();

    std::weak_ptr<ReaderPool> pool_;
    std::unique_ptr<Connection> conn_;
    std::unique_ptr<RowStream> stream_;
    QVector<ReadPiece> pieces_;
    qsizetype piece_ = 0;  // the piece being read
    bool totalOrder_ = false;
    bool opened_ = false;  // a statement is open
    bool started_ = false; // the piece's first rows are read
    bool done_ = false;    // the last row of the last piece is read
    qint64 read_ = 0;      // rows of the piece read so far
};

} // namespace ly
