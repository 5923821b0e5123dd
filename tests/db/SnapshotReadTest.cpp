#include "db/SnapshotRead.h"
#include "support/DbTest.h"

#include <QSqlDriver>
#include <gtest/gtest.h>
#include <sqlite3.h>

using ly::Connection;
using ly::DataEnvironment;
using ly::DbError;
using ly::RecordSet;
using ly::SnapshotRead;

namespace {

QStringList idsOf(const RecordSet &rs)
{
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.text(r, 0);
    return out;
}

} // namespace

// The reads of a report run: a snapshot on a connection of its own.
class DbSnapshotRead : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        executeAsOwner(QStringLiteral("CREATE TABLE Zz_Rows (RowId BIGINT PRIMARY KEY, Amount NUMERIC(18, 2))"));
        for (int id = 1; id <= 7; ++id)
            add(id, QString::number(id * 10));
        env_.DataConnect().open(params());
    }
    void TearDown() override
    {
        env_.DataConnect().close();
        DbTest::TearDown();
    }
    void add(int id, const QString &amount)
    {
        conn().execute(QStringLiteral("INSERT INTO Zz_Rows (RowId, Amount) VALUES (?, ?)"), {id, amount});
    }
    // Every slice of the open statement, `rows` at a time, with `between`
    // run after the first.
    QStringList sliced(SnapshotRead &read, int rows, const std::function<void()> &between = {})
    {
        QStringList out, slices;
        bool first = true;
        while (!read.atEnd()) {
            const RecordSet rs = read.next(rows);
            out << idsOf(rs);
            slices << QString::number(rs.recordCount());
            if (first && between)
                between();
            first = false;
        }
        return out << slices.join(u'+');
    }

    DataEnvironment env_;
};

TEST_F(DbSnapshotRead, EveryStatementAndSliceReadsTheDatabaseAsTheFirstFoundIt)
{
    const QString ordered = QStringLiteral("SELECT RowId FROM Zz_Rows ORDER BY RowId");
    // Saved by another workstation after the first slice: a new row, a
    // removed one, one that changed its place in the order.
    const auto save = [this] {
        add(8, QStringLiteral("80"));
        conn().execute(QStringLiteral("DELETE FROM Zz_Rows WHERE RowId = 5"));
        conn().execute(QStringLiteral("UPDATE Zz_Rows SET RowId = 0 WHERE RowId = 6"));
    };
    const QStringList whole{"1", "2", "3", "4", "5", "6", "7"};
    for (const bool totalOrder : {false, true}) {
        SCOPED_TRACE(totalOrder ? "first slice alone" : "one stream");
        conn().execute(QStringLiteral("DELETE FROM Zz_Rows"));
        for (int id = 1; id <= 7; ++id)
            add(id, QString::number(id * 10));
        SnapshotRead read(env_);
        read.open(ordered, {}, totalOrder);
        EXPECT_EQ(sliced(read, 3, save), whole + QStringList{"3+3+1"});
        // A later statement of the same run sees what the first saw.
        EXPECT_EQ(read.connection().scalar(QStringLiteral("SELECT SUM(Amount) FROM Zz_Rows")).toString().toDouble(),
                  280.0);
        read.finish();
        SnapshotRead next(env_);
        next.open(ordered, {});
        EXPECT_EQ(sliced(next, 100).first(), QStringLiteral("0"));
    }
    // A statement whose rows end with a full slice says so at the next one.
    SnapshotRead read(env_);
    read.open(QStringLiteral("SELECT RowId FROM Zz_Rows WHERE RowId BETWEEN ? AND ? ORDER BY RowId"), {1, 4}, true);
    EXPECT_EQ(sliced(read, 2), (QStringList{"1", "2", "3", "4", "2+2+0"}));
}

// A result read as pieces: each piece's rows after the one before, a slice
// filled across a piece's end, a piece sent only once the rows before it are
// read, all within the snapshot of the first.
TEST_F(DbSnapshotRead, PiecesReadInTurnGiveOneResult)
{
    const QVector<ly::ReadPiece> pieces{
        {QStringLiteral("SELECT RowId FROM Zz_Rows WHERE RowId > ? ORDER BY RowId"), {4}},
        {QStringLiteral("SELECT RowId FROM Zz_Rows WHERE RowId <= ? ORDER BY RowId DESC"), {4}},
        {QStringLiteral("SELECT RowId FROM Zz_Rows WHERE RowId > 100"), {}}};
    const QStringList whole{"5", "6", "7", "4", "3", "2", "1"};
    for (const bool totalOrder : {false, true}) {
        SCOPED_TRACE(totalOrder ? "first slices alone" : "streams");
        SnapshotRead read(env_);
        read.open(pieces, totalOrder);
        EXPECT_EQ(sliced(read, 2, [this] { add(0, QStringLiteral("1")); }),
                  whole + QStringList{"2+2+2+1"});
        read.finish();
        conn().execute(QStringLiteral("DELETE FROM Zz_Rows WHERE RowId = 0"));
    }
    // A first slice the first piece fills alone sends nothing of the second.
    int sent = 0;
    {
        SnapshotRead read(env_);
        read.open(pieces, true);
        read.connection().setStatementTrace([&](const ly::TracedStatement &) { ++sent; });
        EXPECT_EQ(idsOf(read.next(3)), (QStringList{"5", "6", "7"}));
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(idsOf(read.next(10)), (QStringList{"4", "3", "2", "1"}));
        EXPECT_TRUE(read.atEnd());
        read.connection().setStatementTrace({});
    }
}

TEST_F(DbSnapshotRead, NothingIsWrittenInsideASnapshotAndTheAccountSetConnectionStaysFree)
{
    SnapshotRead read(env_);
    read.open(QStringLiteral("SELECT RowId FROM Zz_Rows ORDER BY RowId"), {});
    EXPECT_EQ(read.next(2).recordCount(), 2);
    // The account-set connection writes meanwhile, in a transaction of its own.
    ly::Transaction t(env_.DataConnect());
    env_.DataConnect().execute(QStringLiteral("UPDATE Zz_Rows SET Amount = 1 WHERE RowId = 7"));
    t.commit();
    EXPECT_FALSE(env_.DataConnect().inTransaction());
    EXPECT_EQ(idsOf(read.next(10)), (QStringList{"3", "4", "5", "6", "7"}));
    EXPECT_TRUE(read.atEnd());
    EXPECT_ANY_THROW(read.connection().execute(QStringLiteral("DELETE FROM Zz_Rows")));
    read.finish();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Zz_Rows")).toInt(), 7);
}

TEST_F(DbSnapshotRead, AReadLeftMidwayEndsAndTheNextOneFindsAConnection)
{
    // A long statement left after its first slice: on PostgreSQL its
    // session goes rather than have every remaining row sent.
    const QString many = isPostgres()
                             ? QStringLiteral("SELECT g FROM generate_series(1, 2000000) g")
                             : QStringLiteral("WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < "
                                              "2000000) SELECT g FROM n");
    {
        SnapshotRead read(env_);
        read.open(many, {});
        EXPECT_EQ(read.next(5).recordCount(), 5);
        EXPECT_FALSE(read.atEnd());
    }
    SnapshotRead again(env_);
    again.open(QStringLiteral("SELECT COUNT(*) FROM Zz_Rows"), {});
    EXPECT_EQ(again.next(10).toInt64(0, 0), 7);
    EXPECT_TRUE(again.atEnd());
    again.finish();

    // A finished read's connection serves the next one; one whose session
    // the server ended meanwhile opens again.
    EXPECT_EQ(env_.readers()->idleCount(), 1);
    if (isPostgres()) {
        std::unique_ptr<Connection> idle = env_.readers()->take(params());
        ASSERT_TRUE(idle);
        loseConnection(*idle);
        env_.readers()->give(std::move(idle));
        SnapshotRead afterLoss(env_);
        afterLoss.open(QStringLiteral("SELECT COUNT(*) FROM Zz_Rows"), {});
        EXPECT_EQ(afterLoss.next(1).toInt64(0, 0), 7);
    }
}

// Snapshots one after another on the pooled reader keep its statements:
// SQLite prepares none of them again (a pragma changed at each snapshot's
// ends would have it prepare every statement of the connection afresh), and
// the reader refuses every write, inside a snapshot or not.
TEST_F(DbSnapshotRead, AReaderKeepsItsStatementsFromOneSnapshotToTheNext)
{
    if (isPostgres())
        GTEST_SKIP() << "SQLite's own statements";
    const QString sum = QStringLiteral("SELECT SUM(Amount) FROM Zz_Rows WHERE RowId <= ?");
    for (int run = 0; run < 3; ++run) {
        SnapshotRead read(env_);
        EXPECT_EQ(read.connection().scalar(sum, {7}).toString().toDouble(), 280.0);
        read.finish();
    }
    std::unique_ptr<Connection> reader = env_.readers()->take(params());
    ASSERT_TRUE(reader);
    auto *db = *static_cast<sqlite3 *const *>(reader->rawDatabase().driver()->handle().constData());
    int statements = 0, preparedAgain = 0;
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
        ++statements;
        preparedAgain += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    }
    EXPECT_GE(statements, 1);
    EXPECT_EQ(preparedAgain, 0);
    try {
        reader->execute(QStringLiteral("UPDATE Zz_Rows SET Amount = 0"));
        ADD_FAILURE() << "a reader wrote";
    } catch (const DbError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("readonly"))) << e.what();
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(Amount) FROM Zz_Rows")).toString().toDouble(), 280.0);
}

// A report sends the same statement run after run with other ranges: on
// PostgreSQL each is planned for its own values inside the snapshot, or kept
// with one plan for any values where the read asks for that, and the pooled
// connection keeps the server's own choice afterwards.
TEST_F(DbSnapshotRead, StatementsArePlannedAsTheReadAsksOnlyInsideTheSnapshot)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite plans every statement for its values";
    const QString mode = QStringLiteral("SHOW plan_cache_mode");
    for (const auto &[plans, shown] : {std::pair{ly::SnapshotPlans::ForValues, "force_custom_plan"},
                                       std::pair{ly::SnapshotPlans::Once, "force_generic_plan"}}) {
        SnapshotRead read(env_, plans);
        read.open(mode, {});
        EXPECT_EQ(read.next(2).text(0, 0), QString::fromLatin1(shown));
        EXPECT_TRUE(read.atEnd());
        read.finish();
    }
    std::unique_ptr<Connection> idle = env_.readers()->take(params());
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->scalar(mode).toString(), QStringLiteral("auto"));
}

TEST_F(DbSnapshotRead, AFailedStatementEndsTheRead)
{
    SnapshotRead read(env_);
    read.open(QStringLiteral("SELECT nothing FROM Zz_Rows"), {});
    EXPECT_ANY_THROW(read.next(5));
    read.finish();
    SnapshotRead next(env_);
    next.open(QStringLiteral("SELECT RowId FROM Zz_Rows WHERE RowId = ?"), {3});
    EXPECT_EQ(idsOf(next.next(5)), QStringList{"3"});
}

// A workstation reads on two connections at most: a third read while two are
// reading is refused by its own message, a finished read's connection serves
// the next one, and an idle one is closed after a while. On PostgreSQL a
// reader the server refuses for its connection limit says so with the
// server's reason, and takes no place of the two.
TEST_F(DbSnapshotRead, AtMostTwoReadersAndIdleOnesAreClosed)
{
    const QString ids = QStringLiteral("SELECT RowId FROM Zz_Rows ORDER BY RowId");
    auto reading = [&] {
        auto read = std::make_unique<SnapshotRead>(env_);
        read->open(ids, {});
        EXPECT_EQ(read->next(2).recordCount(), 2);
        return read;
    };
    auto first = reading();
    auto second = reading();
    EXPECT_EQ(env_.readers()->readingCount(), 2);
    try {
        SnapshotRead third(env_);
        ADD_FAILURE() << "a third reader was opened";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Other);
        EXPECT_EQ(e.message(), QStringLiteral("已有2个查询正在读取数据,请等其中一个读完后再查询!"));
    }
    EXPECT_EQ(sliced(*first, 10).last(), QStringLiteral("5"));
    first->finish();
    EXPECT_EQ(env_.readers()->idleCount(), 1);
    auto third = reading(); // on the first one's connection
    EXPECT_EQ(env_.readers()->idleCount(), 0);
    third.reset();   // left midway
    second.reset();
    EXPECT_EQ(env_.readers()->readingCount(), 0);
    // (PostgreSQL closes a session left with rows unread.)
    const int idle = env_.readers()->idleCount();
    EXPECT_EQ(idle, isPostgres() ? 0 : 2);
    env_.readers()->closeIdle(ly::ReaderPool::kIdleSeconds);
    EXPECT_EQ(env_.readers()->idleCount(), idle);
    env_.readers()->closeIdle(0);
    EXPECT_EQ(env_.readers()->idleCount(), 0);

    if (!isPostgres())
        return;
    const QString db = params().database.toLower();
    executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT 0").arg(db));
    try {
        SnapshotRead refused(env_);
        ADD_FAILURE() << "the server let a reader in past its limit";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConnectionLost);
        EXPECT_TRUE(e.isConnectionLimit());
        EXPECT_EQ(e.serverReason(), QStringLiteral("too many connections for database \"%1\"").arg(db));
    }
    executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT -1").arg(db));
    EXPECT_EQ(env_.readers()->readingCount(), 0);
    first = reading();
    second = reading();
}
