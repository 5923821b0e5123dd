#pragma once
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Settings.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// Base of every database test (suites named Db...). SetUp gives the test a
// fresh account set of its own, cloned from a template that the admin code
// builds once per schema and test binary:
//   SQLite      a template file in a per-user temp folder, built under a lock
//               file, copied for each test;
//   PostgreSQL  a template database built under an advisory lock, cloned with
//               CREATE DATABASE ... TEMPLATE, dropped in TearDown.
// Names carry the process id and a counter, so tests run in parallel processes.
//
// The engine comes from LANYUE_TEST_ENGINE (sqlite by default, or postgresql);
// PostgreSQL's server and roles from LANYUE_TEST_PG_SERVER (host:port),
// LANYUE_TEST_PG_OWNER / LANYUE_TEST_PG_OWNER_PASSWORD (the schema owner) and
// LANYUE_TEST_PG_USER / LANYUE_TEST_PG_PASSWORD (the workstations' role, made
// by the admin code). With no environment at all the tests run on SQLite.
// The kind of database error an action fails with (a test failure when it does not fail).
ly::DbError::Kind failureOf(const std::function<void()> &action);

// Several workstations at the same moment: `work` runs on `count` threads,
// each with a connection of its own to the account set, all starting once
// every one is open. Returns what those that threw said (empty: none threw).
QStringList runOnWorkstations(const ly::ConnectionParams &params, int count,
                              const std::function<void(ly::Connection &c, int workstation)> &work);

// Runs `work` at once on a workstation of its own (a connection opened with
// `params`, on a thread of its own); the future gives what it returned.
template <class Work>
auto onWorkstation(const ly::ConnectionParams &params, Work work)
{
    return std::async(std::launch::async, [params, work] {
        ly::Connection c;
        c.open(params);
        return work(c);
    });
}

// PostgreSQL: waits until `count` sessions of the account set `observer` is
// on wait for a lock, so that a test queues workstations behind one another
// in the order it chooses; false when the bound ran out (SQLite: true at
// once, its writers never queue that way).
bool waitForQueuedSessions(ly::Connection &observer, int count);

// PostgreSQL: ends the server session of process `pid` from `ender` and
// returns once the server lists it no more (its last words to its client
// sent), as pg_terminate_backend's own wait would, which looks only every
// tenth of a second.
void endServerSession(ly::Connection &ender, long long pid);

// PostgreSQL: the deadlocks the server has detected in the account set
// `observer` is on since it was made, once the other workstations' sessions
// have ended (a session's count reaches the statistics at the latest as it
// ends); 0 on SQLite.
long long deadlocksDetected(ly::Connection &observer);

// An action that waited for another workstation's change: `change` runs on a
// workstation of its own inside a transaction it holds open (its outcome
// must be a success), `action` starts on another and queues behind what that
// transaction holds (on PostgreSQL until `observer` sees it wait; on SQLite
// it waits at the start of its writing transaction, or begins after the
// commit), then the change commits and the action goes on. Gives what the
// action returned. The action waits for a lock as long as a loaded machine
// may need.
template <class Change, class Action>
auto afterWaitingFor(const ly::ConnectionParams &params, ly::Connection &observer, Change change, Action action)
{
    ly::ConnectionParams patient = params;
    patient.lockTimeoutMs = 300000;
    ly::Connection keeper;
    keeper.open(params);
    ly::Transaction held(keeper);
    EXPECT_TRUE(static_cast<bool>(change(keeper))) << "the change itself failed";
    auto acted = onWorkstation(patient, action);
    EXPECT_TRUE(waitForQueuedSessions(observer, 1));
    held.commit();
    return acted.get();
}

// A workstation holding rows for update, from its construction until
// release() (or its end): what a test queues other workstations behind.
// `select` is a SELECT of the rows without its locking clause. On SQLite the
// open transaction holds the whole file.
class HeldRows {
public:
    HeldRows(const ly::ConnectionParams &params, const QString &select, const QVariantList &args = {});
    ~HeldRows();
    // Commits and ends the session.
    void release();

private:
    std::unique_ptr<ly::Connection> conn_;
    std::unique_ptr<ly::Transaction> t_;
};

// The document-number counters of `billCodes` for this month, each made by
// a number taken on `conn` first (used up), held by a workstation of their
// own as above.
std::unique_ptr<HeldRows> holdNumberCounters(ly::Connection &conn, const QStringList &billCodes);

// PostgreSQL: `action` and `close`, each on a workstation of its own,
// queued in the order asked behind the lock `held` holds (`observer` sees
// them wait), then `held` commits and both end. Gives what the action and
// the close returned, in that order.
template <class Action, class Close>
auto queuedBehind(const ly::ConnectionParams &params, ly::Connection &observer, ly::Transaction &held, bool closeFirst,
                  Action action, Close close)
{
    std::future<std::invoke_result_t<Action, ly::Connection &>> acted;
    std::future<std::invoke_result_t<Close, ly::Connection &>> closing;
    if (closeFirst) {
        closing = onWorkstation(params, close);
        EXPECT_TRUE(waitForQueuedSessions(observer, 1));
        acted = onWorkstation(params, action);
    } else {
        acted = onWorkstation(params, action);
        EXPECT_TRUE(waitForQueuedSessions(observer, 1));
        closing = onWorkstation(params, close);
    }
    EXPECT_TRUE(waitForQueuedSessions(observer, 2));
    held.commit();
    auto a = acted.get();
    auto c = closing.get();
    return std::pair{std::move(a), std::move(c)};
}

class DbTest : public ::testing::Test {
public:
    // What a suite's tests start from beside the bare template: the rows
    // `prepare` writes (as the schema owner) on a copy of the template, made
    // once per test binary and engine and kept under `name` (letters, digits
    // and '_', at most 30; it says what `prepare` writes, its date too, so
    // that suites preparing alike share one), then copied for each test as
    // the template is. For fixture rows that cost time to make (operators'
    // password hashes), never for what a test checks of their making.
    struct PreparedSet {
        QString name;
        std::function<void(ly::Connection &owner)> prepare;
    };

protected:
    // The fixture's tests start from `set`: called in its constructor.
    void startFrom(PreparedSet set) { prepared_ = std::move(set); }

    void SetUp() override;
    void TearDown() override;

    // The test's account set, opened as a workstation would open it.
    ly::Connection &conn() { return *conn_; }
    ly::ConnectionParams params() const;
    // Another workstation on the same account set.
    std::unique_ptr<ly::Connection> openSecond() const;
    // Another workstation that waits only briefly for a lock.
    std::unique_ptr<ly::Connection> openImpatient() const;
    // Ends `c`'s server session from another workstation (PostgreSQL only):
    // its next statement finds the connection lost.
    void loseConnection(ly::Connection &c) const;
    // Expects each named document action, run on a connection of its own, to
    // tell the documents' shared messages while another workstation holds the
    // lock of the header row `id` of `table` ("其他用户正在处理该单据,请稍后再试!")
    // and, on PostgreSQL, once its connection is lost ("帐套数据库连接失败!"):
    // told by the action itself or, for what it lets through, by the shared
    // mapping the window's guard applies.
    using DocumentAction = std::pair<const char *, std::function<QString(ly::Connection &)>>;
    void expectSharedFailureMessages(const QString &table, const QString &idColumn, long long id,
                                     const std::vector<DocumentAction> &actions) const;

    // The installation the tests run against (also written to the settings
    // file that InstallSettings::load() reads during the test).
    static ly::InstallSettings settings();
    static ly::Engine engine() { return settings().engine; }
    static bool isPostgres() { return engine() == ly::Engine::PostgreSQL; }

    // The test's account set opened as the schema owner: for fixture rows in
    // the tables the workstations may not write (operators, rights, stored
    // lookups and layouts, the usage log, the schema's bookkeeping) and for
    // reading what they may not read. The same database as conn().
    ly::Connection &owner();

    // Schema changes for throwaway tables: run as the schema owner on this
    // test's database; the workstations' role gets its data rights on them.
    void executeAsOwner(const QString &ddl);
    // Creates the tables and views of a small extra catalog (e.g. loaded from
    // a temp folder) through the same DDL generator as the real schema.
    void applyCatalog(const ly::Catalog &extra);

    // A fresh master database listing these account sets (use params().database
    // for one the test can open). It becomes the settings' master database
    // until TearDown, which drops it. Returns its workstation parameters.
    ly::ConnectionParams makeMaster(const QVector<ly::AccountSetInfo> &sets);

    // Gives an operator of Gy_Czygl exactly the rights of these function
    // codes (xt_xtgnb.gnsy); none for an empty list ("0", never NULL).
    void grantRights(const QString &operatorCode, const QStringList &codes);

    // An admin on this test's server (SQLite: the test's own folder).
    ly::Admin admin() const;
    // A database name no other test uses; registered to be dropped at TearDown.
    QString scratchDatabase(const QString &prefix = QStringLiteral("lys"));

    // A case in a process of its own, so that a crash is the case's failure
    // and what it writes stays with it: `check` runs in a process forked
    // from this one as it stands (the fixture, its windows and values, what
    // the test did before), on copies of the test's databases as they stand
    // (the account set and every scratch database), then the fixture's
    // TearDown runs there and the process ends. This process meanwhile keeps
    // its databases aside and has them back after, unchanged; every
    // connection of the process opens again at its next action. No fixture
    // or template is rebuilt: a case costs a copy of the account set and
    // what `check` does.
    // Succeeds when the case reported no failure (its own or its TearDown's,
    // an exception that left `check` included) and ended normally; a failure
    // says how it ended (its exit status or signal) with what it reported
    // and wrote to stdout and stderr. Refused (a failure, nothing run) while
    // a connection is inside a transaction or another thread runs.
    ::testing::AssertionResult inOwnProcess(const std::function<void()> &check);

private:
    // inOwnProcess's copies: each database of the test copied aside as it
    // stands (no session open on it), and put back over what the case left.
    void keepDatabasesAside();
    void putDatabasesBack();

    ly::ConnectionParams ownerParams(const QString &database) const;
    ly::Connection &ownerOnClone();

    std::optional<PreparedSet> prepared_;
    QString database_;
    std::unique_ptr<ly::Connection> conn_;
    std::unique_ptr<ly::Connection> owner_;
    QStringList scratch_;
    QStringList aside_;
};
