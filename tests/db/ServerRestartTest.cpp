#include "db/BesideSession.h"
#include "db/Catalog.h"
#include "db/CommitProof.h"
#include "db/Connection.h"
#include "db/LostConnection.h"
#include "db/SchemaDdl.h"
#include "support/OwnServer.h"
#include "support/TcpRelay.h"

#include <QSet>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace ly;
using namespace lost;

namespace {

// The table a transaction that writes proves its commit by, and the
// owner's functions that write it, as every account set has them.
void makeCommitProof(Connection &owner)
{
    const TableDef *proofs = Catalog::accountSet().table(u"Xt_CommitProof");
    ASSERT_NE(proofs, nullptr);
    for (const QString &sql : SchemaDdl(Engine::PostgreSQL).createTableWithIndexes(*proofs))
        owner.executeDirect(sql);
    CommitProof::install(owner, QString());
}

// What the workstations tell of their saves, and how far each has come.
struct Ledger {
    std::mutex m;
    std::condition_variable changed;
    int epoch = 0;            // restarts finished so far
    bool stop = false;
    QVector<int> savedIn;     // per workstation: the last epoch a save begun in went through
    QVector<int> triesIn;     // per workstation: saves begun in the present epoch
    QSet<QString> told;       // documents whose save was told it went through
    QSet<QString> toldFailed; // documents whose save was told it failed
    QStringList strange;      // failures told otherwise than the loss
    long long saves = 0;

    explicit Ledger(int stations) : savedIn(stations, -1), triesIn(stations, 0) {}
};

// A workstation saving documents one after another until told to stop, as
// the document stores do: the id taken on the session beside the account
// set, the document written in a transaction of its own.
void saveOnAndOn(const ConnectionParams &params, int station, Ledger &ledger)
{
    Connection c;
    try {
        c.open(params);
    } catch (const std::exception &e) {
        std::lock_guard lock(ledger.m);
        ledger.strange << QStringLiteral("open: ") + QString::fromUtf8(e.what());
        ledger.stop = true;
        ledger.changed.notify_all();
        return;
    }
    long long tries = 0;
    for (;;) {
        int epoch = 0;
        {
            std::lock_guard lock(ledger.m);
            if (ledger.stop)
                return;
            epoch = ledger.epoch;
            ++ledger.triesIn[station];
        }
        // Its own name for each try: an id taken beside and lost with a
        // crash may be handed out again (never to two documents on file).
        const QString doc = QStringLiteral("%1-%2").arg(station).arg(++tries);
        const QString told = outcome([&] {
            const qint64 id = onBesideSession(c, [](Connection &beside) {
                return beside.scalar(QStringLiteral("SELECT nextval('ly_doc_ids')")).toLongLong();
            });
            Transaction t(c);
            c.execute(QStringLiteral("INSERT INTO ly_doc (doc, id) VALUES (?, ?)"), {doc, id});
            t.commit();
        });
        std::lock_guard lock(ledger.m);
        ++ledger.saves;
        if (told == kOk) {
            ledger.told << doc;
            ledger.savedIn[station] = std::max(ledger.savedIn[station], epoch);
        } else {
            ledger.toldFailed << doc;
            if (told != kLost)
                ledger.strange << told;
        }
        ledger.changed.notify_all();
    }
}

} // namespace

// Immediate stops of a server of the test's own (every session ended
// without a word, as in a crash) while two workstations save over TLS.
// Every document whose save was told it failed is not on file, every one
// told saved is, and after every restart every workstation saves again
// within its first few tries. LANYUE_TEST_RESTART_ROUNDS sets how many
// restarts (3 unless it says more).
TEST(DbServerRestart, NoDocumentOnFileIsToldFailedAndEveryWorkstationSavesAfterEveryRestart)
{
    if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
        GTEST_SKIP() << "a server can only be stopped under its workstations on PostgreSQL";
    OwnServer server;
    ASSERT_TRUE(server.running());
    if (server.rootCert().isEmpty())
        GTEST_SKIP() << "the test's own server speaks no TLS";
    {
        // A commit told done has reached the server's log, as on a company's
        // server (the test servers' default is not to wait for it).
        Connection owner;
        owner.open(server.params());
        owner.executeDirect(QStringLiteral("ALTER DATABASE postgres SET synchronous_commit = on"));
        owner.executeDirect(QStringLiteral("CREATE TABLE ly_doc (doc text PRIMARY KEY, id bigint NOT NULL)"));
        owner.executeDirect(QStringLiteral("CREATE SEQUENCE ly_doc_ids"));
        makeCommitProof(owner);
    }
    const int rounds = std::max(3, qEnvironmentVariableIntValue("LANYUE_TEST_RESTART_ROUNDS"));
    constexpr int kStations = 2;
    // Saves a workstation may be told the loss in after a restart before it
    // counts as staying out: the one that finds its session gone, and one
    // that meets the server still starting.
    constexpr int kTriesAfterRestart = 3;
    const ConnectionParams params = *overChannel(server.params(), Channel::Tls, server.rootCert());

    Ledger ledger(kStations);
    std::vector<std::thread> stations;
    for (int w = 0; w < kStations; ++w)
        stations.emplace_back([&, w] { saveOnAndOn(params, w, ledger); });
    // Until every workstation has saved in the present epoch; false (and
    // the stations stopped) when one stayed out. The guard on the wait only
    // ends a test that would otherwise hang.
    const auto everyStationSaved = [&] {
        std::unique_lock lock(ledger.m);
        const bool all = ledger.changed.wait_for(lock, std::chrono::minutes(2), [&] {
            if (ledger.stop)
                return true;
            for (int w = 0; w < kStations; ++w) {
                if (ledger.savedIn[w] < ledger.epoch && ledger.triesIn[w] > kTriesAfterRestart)
                    return true;
                if (ledger.savedIn[w] < ledger.epoch)
                    return false;
            }
            return true;
        });
        bool saved = all && !ledger.stop;
        for (int w = 0; w < kStations; ++w)
            if (ledger.savedIn[w] < ledger.epoch) {
                ADD_FAILURE() << "workstation " << w << " did not save after restart " << ledger.epoch << " in "
                              << ledger.triesIn[w] << " tries";
                saved = false;
            }
        return saved;
    };
    bool allBack = true;
    for (int round = 1; round <= rounds && allBack; ++round) {
        allBack = everyStationSaved();
        if (!allBack)
            break;
        if (!server.stopAtOnceAndStart()) {
            ADD_FAILURE() << "restart " << round << " failed";
            break;
        }
        std::lock_guard lock(ledger.m);
        ++ledger.epoch;
        std::fill(ledger.triesIn.begin(), ledger.triesIn.end(), 0);
    }
    if (allBack)
        everyStationSaved();
    {
        std::lock_guard lock(ledger.m);
        ledger.stop = true;
    }
    for (std::thread &t : stations)
        t.join();

    Connection reader;
    reader.open(server.params());
    QSet<QString> onFile;
    const RecordSet rows = reader.query(QStringLiteral("SELECT doc FROM ly_doc"));
    for (int r = 0; r < rows.recordCount(); ++r)
        onFile << rows.at(r, 0).toString();
    const QSet<QString> toldFailedOnFile = QSet<QString>(ledger.toldFailed).intersect(onFile);
    const QSet<QString> toldSavedMissing = QSet<QString>(ledger.told).subtract(onFile);
    std::printf("restarts %d, saves %lld, told saved %lld, told failed %lld, on file %lld, "
                "on file though told failed %lld, told saved but missing %lld\n",
                ledger.epoch, ledger.saves, qint64(ledger.told.size()), qint64(ledger.toldFailed.size()),
                qint64(onFile.size()), qint64(toldFailedOnFile.size()), qint64(toldSavedMissing.size()));
    EXPECT_EQ(ledger.epoch, rounds);
    EXPECT_TRUE(toldFailedOnFile.isEmpty()) << toldFailedOnFile.size() << " documents on file were told failed";
    EXPECT_TRUE(toldSavedMissing.isEmpty()) << toldSavedMissing.size() << " documents told saved are not on file";
    EXPECT_TRUE(ledger.strange.isEmpty()) << s(ledger.strange.join(u'\n'));
}

// A commit whose reply was lost, looked up only after the server has
// stopped at once and started twice, another workstation committing in
// between. A server gives ids without writing them to its log, so after a
// crash it may give the lost transaction's id again, and at its first start
// the other workstation's transaction may take it and commit: told saved
// only when the transaction's own row is on file, else the loss.
TEST(DbServerRestart, ALostCommitIsToldSavedOnlyWhenItsOwnRowIsOnFileAfterTwoRestarts)
{
    if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
        GTEST_SKIP() << "a server can only be stopped under its workstations on PostgreSQL";
    OwnServer server;
    ASSERT_TRUE(server.running());
    ConnectionParams direct = server.params();
    direct.sslMode = QStringLiteral("disable");
    {
        Connection owner;
        owner.open(direct);
        owner.executeDirect(QStringLiteral("ALTER DATABASE postgres SET synchronous_commit = on"));
        owner.executeDirect(QStringLiteral("CREATE TABLE ly_doc (doc text PRIMARY KEY)"));
        // Rows that never reach the log, as a save's do that are still in
        // the log's buffers when the server stops.
        owner.executeDirect(QStringLiteral("CREATE UNLOGGED TABLE ly_draft (doc text PRIMARY KEY)"));
        makeCommitProof(owner);
    }
    TcpRelay relay(direct.server);
    ConnectionParams through = direct;
    through.server = relay.address();

    const struct {
        const char *what;
        const char *table;  // where the workstation writes
        const char *doc;
        bool commitArrives; // else the COMMIT is lost on its way, the session left waiting
        QString told;
    } cases[] = {
        {"a commit on file, its reply lost", "ly_doc", "on file", true, kOk},
        {"a commit that never reached the server, its id taken again", "ly_draft", "lost", false, kLost},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Nothing of the server's own to write the next ids to its log
            // before the first stop (its checkpoints hold the next id too).
            Connection owner;
            owner.open(direct);
            owner.executeDirect(QStringLiteral("CHECKPOINT"));
        }
        Connection station;
        station.open(through);
        QString id;
        QString restarts;
        // As the workstation starts looking the commit up: two restarts, and
        // between them another workstation's commits, which take every id
        // from where the first start gives them up to the lost one's.
        Connection::setSettleWait(
            [&] {
                if (!server.stopAtOnceAndStart()) {
                    restarts = QStringLiteral("the first restart failed");
                    return;
                }
                Connection other;
                other.open(direct);
                for (;;) {
                    Transaction t(other);
                    const QString taken = other.scalar(QStringLiteral("SELECT CAST(pg_current_xact_id() AS text)")).toString();
                    if (taken.toULongLong() < id.toULongLong())
                        continue; // rolled back, the id used up
                    other.execute(QStringLiteral("INSERT INTO ly_doc (doc) VALUES (?)"), {QStringLiteral("other ") + taken});
                    t.commit();
                    restarts = taken == id ? QStringLiteral("id taken again") : QStringLiteral("id not taken again");
                    break;
                }
                if (!server.stopAtOnceAndStart())
                    restarts = QStringLiteral("the second restart failed");
            },
            {});
        station.setCommitHook([&] {
            if (c.commitArrives)
                relay.loseNextReply();
            else
                relay.dropNextRequestLeavingServer();
        });
        const QString told = outcome([&] {
            Transaction t(station);
            id = station.scalar(QStringLiteral("SELECT CAST(pg_current_xact_id() AS text)")).toString();
            // Text of the test's own, naming its own tables.
            station.execute(QStringLiteral("INSERT INTO %1 (doc) VALUES (?)").arg(QLatin1String(c.table)),
                            {QString::fromLatin1(c.doc)});
            t.commit();
        });
        Connection::setSettleWait({}, {});
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(restarts, c.commitArrives ? QStringLiteral("id not taken again") : QStringLiteral("id taken again"))
            << "the case the test means to make";
        Connection reader;
        reader.open(direct);
        EXPECT_EQ(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE doc = ?").arg(QLatin1String(c.table)),
                                {QString::fromLatin1(c.doc)})
                      .toInt(),
                  c.commitArrives ? 1 : 0);
    }
}

// The server gives a lost session's process number to another session
// before it stops: that session's row stands beside the lost one's (its own
// key; as the owner writes it here, since no test can choose a process
// number), and the lookup after the restart counts the lost session's own
// row alone. A commit on file is told saved whatever the other row holds;
// one that never reached the server is told the loss even when the other
// row holds its very id.
TEST(DbServerRestart, AnotherSessionOfTheSameProcessNeitherReplacesNorStandsForALostCommit)
{
    if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
        GTEST_SKIP() << "a server can only be stopped under its workstations on PostgreSQL";
    OwnServer server;
    ASSERT_TRUE(server.running());
    ConnectionParams direct = server.params();
    direct.sslMode = QStringLiteral("disable");
    {
        Connection owner;
        owner.open(direct);
        owner.executeDirect(QStringLiteral("ALTER DATABASE postgres SET synchronous_commit = on"));
        owner.executeDirect(QStringLiteral("CREATE TABLE ly_doc (doc text PRIMARY KEY)"));
        makeCommitProof(owner);
    }
    TcpRelay relay(direct.server);
    ConnectionParams through = direct;
    through.server = relay.address();

    const struct {
        const char *what;
        const char *doc;
        bool commitArrives; // else the COMMIT is lost on its way, the session left waiting
        bool otherHoldsItsId;
        QString told;
    } cases[] = {
        {"a commit on file, its reply lost", "on file", true, false, kOk},
        {"a commit that never reached the server", "lost", false, true, kLost},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Connection station;
        station.open(through);
        QString id;
        QString started;
        qint64 pid = 0;
        QString restarted;
        Connection::setSettleWait(
            [&] {
                Connection other;
                other.open(direct);
                other.execute(QStringLiteral("INSERT INTO Xt_CommitProof (ServerStart, Pid, KeyHash, Xid, Written) VALUES "
                                             "(extract(epoch FROM pg_postmaster_start_time()), ?, "
                                             "encode(sha256(convert_to('a later session', 'UTF8')), 'hex'), ?, "
                                             "CAST(now() AT TIME ZONE 'UTC' AS timestamp(0)))"),
                              {pid, c.otherHoldsItsId ? id.toLongLong() : id.toLongLong() + 1000});
                restarted = server.stopAtOnceAndStart() ? QStringLiteral("restarted") : QStringLiteral("the restart failed");
            },
            {});
        station.setCommitHook([&] {
            if (c.commitArrives)
                relay.loseNextReply();
            else
                relay.dropNextRequestLeavingServer();
        });
        const QString told = outcome([&] {
            Transaction t(station);
            id = station.scalar(QStringLiteral("SELECT CAST(pg_current_xact_id() AS text)")).toString();
            pid = station.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            started = station.scalar(QStringLiteral("SELECT CAST(extract(epoch FROM pg_postmaster_start_time()) AS text)")).toString();
            station.execute(QStringLiteral("INSERT INTO ly_doc (doc) VALUES (?)"), {QString::fromLatin1(c.doc)});
            t.commit();
        });
        Connection::setSettleWait({}, {});
        EXPECT_EQ(restarted, QStringLiteral("restarted"));
        EXPECT_EQ(told, c.told);
        Connection reader;
        reader.open(direct);
        EXPECT_EQ(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM ly_doc WHERE doc = ?"), {QString::fromLatin1(c.doc)}).toInt(),
                  c.commitArrives ? 1 : 0);
        EXPECT_EQ(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_CommitProof WHERE ServerStart = CAST(? AS numeric) AND Pid = ?"),
                                {started, pid})
                      .toInt(),
                  c.commitArrives ? 2 : 1);
    }
}
