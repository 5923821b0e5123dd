#include "db/Connection.h"
#include "db/LostConnection.h"
#include "support/CutPath.h"
#include "support/OwnServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>

using namespace ly;
using namespace lost;

namespace {

constexpr int kBoundSec = 4;

} // namespace

// A workstation that goes silent under its server (a pulled cable, a machine
// gone without a word) leaves nothing held there: the server gives its
// session up on its own within about the bound the workstation's options
// name, whatever the session was doing, and what it locked is free for
// every other workstation. The server runs in a network namespace of the
// test's own, so that its end of the connection meets the silence as the
// workstation's does; the test looks at it over a link that is never cut.
class DbPeerWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
            GTEST_SKIP() << "only a server's session can be left behind";
        path_ = std::make_unique<CutPath>(CutPath::ServerInside{});
        if (!path_->available())
            GTEST_SKIP() << "no network path to cut here: " << s(path_->why());
        server_ = std::make_unique<OwnServer>(path_->namespaceName(), QStringList{path_->far(), path_->side()});
        ASSERT_TRUE(server_->running());
        station_ = server_->params();
        station_.sslMode = QStringLiteral("disable");
        station_.serverWaitSec = kBoundSec;
        station_.connectTimeoutSec = 2;
        side_ = server_->paramsAt(path_->side());
        side_.sslMode = QStringLiteral("disable");
        looker_.open(side_);
        looker_.executeDirect(QStringLiteral("CREATE TABLE ly_stock (code text PRIMARY KEY, qty integer NOT NULL)"));
        looker_.executeDirect(QStringLiteral("INSERT INTO ly_stock VALUES ('M3', 0)"));
    }

    void TearDown() override
    {
        if (path_)
            path_->mend();
    }

    // Seconds from now until the server no longer runs the session `pid`;
    // negative when it still ran it after `limitSec`.
    double secondsUntilGone(qint64 pid, int limitSec)
    {
        QElapsedTimer since;
        since.start();
        const QDeadlineTimer deadline(qint64(limitSec) * 1000);
        while (looker_.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"), {pid}).toInt() > 0) {
            if (deadline.hasExpired())
                return -1;
            QThread::msleep(50);
        }
        return since.elapsed() / 1000.0;
    }

    // Another workstation writes the row the lost session wrote, waiting
    // for its lock no longer than a moment.
    QString anotherWorkstationWrites()
    {
        ConnectionParams impatient = side_;
        impatient.lockTimeoutMs = 500;
        Connection other;
        other.open(impatient);
        return outcome([&] {
            Transaction t(other);
            other.execute(QStringLiteral("UPDATE ly_stock SET qty = qty + 1 WHERE code = 'M3'"));
            t.commit();
        });
    }

    std::unique_ptr<CutPath> path_;
    std::unique_ptr<OwnServer> server_;
    ConnectionParams station_; // over the path the test cuts
    ConnectionParams side_;    // over the link never cut
    Connection looker_;
};

TEST_F(DbPeerWatch, TheServerEndsTheSessionOfASilentWorkstationWithinTheBound)
{
    std::unique_ptr<RowStream> reading;
    // What the session was doing as its workstation went silent.
    const struct {
        const char *what;
        // Starts the work on the workstation `station` (on a thread of its
        // own where it waits); gives the session's process.
        std::function<qint64(Connection &station)> begin;
    } cases[] = {
        {"idle inside its transaction, a row of stock locked",
         [](Connection &c) {
             c.beginTrans();
             c.execute(QStringLiteral("UPDATE ly_stock SET qty = qty + 1 WHERE code = 'M3'"));
             return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
         }},
        {"sending the rows of a long read nobody takes",
         [&](Connection &c) {
             c.beginTrans();
             c.execute(QStringLiteral("UPDATE ly_stock SET qty = qty + 1 WHERE code = 'M3'"));
             const qint64 pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
             // More rows than every buffer on the way holds: the server is
             // still sending when the path goes silent.
             reading = c.stream(QStringLiteral("SELECT n, repeat('x', 1000) FROM generate_series(1, 50000) AS g(n)"));
             reading->next(10);
             return pid;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection station;
        station.open(station_);
        const qint64 pid = c.begin(station);
        path_->cut();
        const double gone = secondsUntilGone(pid, 6 * kBoundSec);
        EXPECT_GE(gone, 0) << "the server still holds the session";
        EXPECT_LT(gone, 2 * kBoundSec) << "the server gave it up after " << gone << " s";
        std::printf("%s: given up by the server %.1f s after the cut (bound %d s)\n", c.what, gone, kBoundSec);
        EXPECT_EQ(anotherWorkstationWrites(), kOk);
        reading.reset();
        path_->mend();
    }
}

// A session that waits for a lock reads nothing from its workstation: the
// server checks its peer while it waits, and ends it once the peer is given
// up, though the lock it waits for is still held.
TEST_F(DbPeerWatch, ASessionWaitingForALockEndsWithinTheBoundToo)
{
    Connection holder;
    holder.open(side_);
    Transaction held(holder);
    holder.execute(QStringLiteral("UPDATE ly_stock SET qty = qty + 1 WHERE code = 'M3'"));
    ConnectionParams patient = station_;
    patient.lockTimeoutMs = 300000;
    using Clock = std::chrono::steady_clock;
    auto waiting = std::async(std::launch::async, [patient] {
        Connection c;
        c.open(patient);
        const QString told = outcome([&] { c.execute(QStringLiteral("UPDATE ly_stock SET qty = qty + 1 WHERE code = 'M3'")); });
        return std::pair{told, Clock::now()};
    });
    qint64 pid = 0;
    const QDeadlineTimer deadline(60000);
    while (pid == 0 && !deadline.hasExpired()) {
        pid = looker_.scalar(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                            "AND query LIKE 'UPDATE ly_stock%'"))
                  .toLongLong();
        if (pid == 0)
            QThread::msleep(50);
    }
    ASSERT_NE(pid, 0) << "the workstation never waited for the lock";
    path_->cut();
    const Clock::time_point cut = Clock::now();
    const double gone = secondsUntilGone(pid, 6 * kBoundSec);
    EXPECT_GE(gone, 0) << "the server still holds the waiting session";
    EXPECT_LT(gone, 2 * kBoundSec) << "the server gave it up after " << gone << " s";
    const auto [told, at] = waiting.get();
    const double after = std::chrono::duration<double>(at - cut).count();
    EXPECT_EQ(told, kLost);
    EXPECT_LT(after, 2 * kBoundSec) << "the workstation was told after " << after << " s";
    std::printf("waiting for a lock: given up by the server %.1f s after the cut, the workstation told after %.1f s "
                "(bound %d s)\n", gone, after, kBoundSec);
    held.commit();
    path_->mend();
}
