// A save cut off from its server at any moment of it, as a pulled cable
// cuts it: told the loss within the bound, and once the network is back the
// same workstation and another save the same stock at once, with nothing
// half-written or doubled.
#include "warehouse/no-source/NoSourceFixture.h"

#include "db/Connection.h"
#include "db/LostConnection.h"
#include "support/CutPath.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace ly;
using namespace lost;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace

// The workstation reaches the server through a path the test cuts in
// silence (a relay in a network namespace: the server's own end stays
// whole, as when only the workstation's side of a network breaks, so that
// what the server holds of the workstation's session is the workstation's
// to end). Its bound is short so that the test waits little;
// LANYUE_TEST_CUT_WAIT sets another (the default's 30 s).
class DbNoSourceCutSave : public NoSourceDbTest {
protected:
    void SetUp() override
    {
        NoSourceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "only a server's connection can be cut";
        path_ = std::make_unique<CutPath>(params().server);
        if (!path_->available())
            GTEST_SKIP() << "no network path to cut here: " << s(path_->why());
        through_ = params();
        through_.server = path_->address();
        through_.sslMode = QStringLiteral("disable");
        const int wait = qEnvironmentVariableIntValue("LANYUE_TEST_CUT_WAIT");
        through_.serverWaitSec = wait > 0 ? wait : 5;
        through_.connectTimeoutSec = 2;
    }

    // An other receipt of one M3 into 01/A1.
    static NoSourceDraft receipt()
    {
        NoSourceDraft d = nsDraft();
        d.lines.append(nsLine("M3", "1", "A1"));
        return d;
    }

    int receiptsOnFile()
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = ?"),
                             {otherInKind().billCode}).toInt();
    }

    std::unique_ptr<CutPath> path_;
    ConnectionParams through_;
};

TEST_F(DbNoSourceCutSave, ACutAtAnyMomentIsToldWithinTheBoundAndLeavesNothingHeld)
{
    const int wait = through_.serverWait();
    Connection station;
    station.open(through_);
    NoSourceStore store = nsStoreOn(station, otherInKind());
    int told = 0; // saves told saved
    for (int i = 0; i < 2; ++i) {
        // The first makes the stock's rows; the rest all send the same statements.
        NoSourceDraft d = receipt();
        ASSERT_TRUE(store.save(d));
        ++told;
    }
    QStringList statements;
    station.setStatementTrace([&](const TracedStatement &t) { statements << t.sql; });
    {
        NoSourceDraft d = receipt();
        ASSERT_TRUE(store.save(d));
        ++told;
    }
    station.setStatementTrace({});
    const auto idTake = std::find_if(statements.cbegin(), statements.cend(),
                                     [](const QString &sql) { return sql.contains(u"SET IDNow"); });
    ASSERT_NE(idTake, statements.cend()) << "the save takes its id beside its transaction";

    enum class At { Before, Statement, Commit, Lookup };
    // What the README promises past the bound: one connect when the session
    // beside meets the silence (it is opened again once), the driver's
    // shortest connect when the COMMIT does (the server is asked once past
    // the bound).
    const double connect = through_.connectTimeoutSec;
    constexpr double kShortestConnect = 2;
    const struct {
        const char *what;
        At at;
        qsizetype statement; // which of the save's statements, from 1
        bool lands;          // what the save wrote is on file all the same
        double past;         // seconds past the bound the README allows
    } cases[] = {
        {"before the save", At::Before, 0, false, 0},
        {"at its first statement", At::Statement, 1, false, 0},
        {"at the id it takes on the session beside", At::Statement, idTake - statements.cbegin() + 1, false, connect},
        {"at its last statement", At::Statement, statements.size(), false, 0},
        {"as its COMMIT goes out", At::Commit, 0, false, kShortestConnect},
        {"while its lost COMMIT is looked up", At::Lookup, 0, true, 0},
    };
    // The system's own network timers give up a fraction of a second past
    // the bound, and a loaded machine runs late: a margin for both.
    constexpr double kMargin = 2.5;
    int landed = 0; // told the loss, and on file
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Clock::time_point cut{};
        const auto cutNow = [&] {
            path_->cut();
            cut = Clock::now();
        };
        qsizetype sent = 0;
        bool lookingUp = false;
        station.setStatementTrace([&](const TracedStatement &) {
            if ((c.at == At::Statement && ++sent == c.statement) || std::exchange(lookingUp, false))
                cutNow();
        });
        station.setCommitHook([&] {
            if (c.at == At::Commit)
                cutNow();
            if (c.at == At::Lookup) {
                // The COMMIT carried out, its reply lost: the settle that
                // follows meets the cut at its first statement.
                path_->relay()->loseNextReply();
                lookingUp = true;
            }
        });
        if (c.at == At::Before)
            cutNow();
        NoSourceDraft d = receipt();
        const BillOutcome o = store.save(d);
        const double after = cut == Clock::time_point{} ? -1 : secondsSince(cut);
        station.setStatementTrace({});
        station.setCommitHook({});
        EXPECT_EQ(o.message, kLost);
        EXPECT_GE(after, 0) << "the cut never came";
        EXPECT_LT(after, wait + c.past + kMargin) << "told after " << after << " s";
        std::printf("%s: told after %.1f s (bound %d s, and %.0f s)\n", c.what, after, wait, c.past);
        landed += c.lands ? 1 : 0;

        // Mended once the workstation has given up every connection over the
        // path (none left to say a last word to the server): whatever of the
        // save the server still holds is the workstation's to end.
        EXPECT_TRUE(path_->quietWithin(3 * wait)) << s(path_->why());
        path_->mend();
        // Both at once: another workstation, and the same one.
        auto other = onWorkstation(params(), [this](Connection &w) {
            NoSourceDraft mine = receipt();
            return nsStoreOn(w, otherInKind()).save(mine).message;
        });
        NoSourceDraft again = receipt();
        const BillOutcome same = store.save(again);
        EXPECT_EQ(same.message, QStringLiteral("单据存盘完毕! 单据号:") + again.number);
        const QString otherTold = other.get();
        EXPECT_TRUE(otherTold.startsWith(QStringLiteral("单据存盘完毕! 单据号:"))) << s(otherTold);
        told += (same.ok ? 1 : 0) + (otherTold.startsWith(QStringLiteral("单据存盘完毕!")) ? 1 : 0);
        EXPECT_EQ(receiptsOnFile(), told + landed) << "nothing half-written or doubled";
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                               "WHERE datname = current_database() AND state LIKE 'idle in transaction%'"))
                      .toInt(),
                  0);
    }
    expectDocumentsAddUp("after every cut");
}
