#include "LoginThrottleFixture.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace ly;

using namespace ly::login_test;

// Guesses from one place, one after the other: the first five free, then each
// further one only a while after the last refusal, twice as long each time up
// to the longest wait. A try before its time, the right password included, is
// refused at once, its proof never compared and nothing recorded; the
// password change is held back alike. In its own time the right password gets
// in and ends the refusals there; a right one after it is not recorded.
TEST_F(DbLoginThrottle, GuessesFromOnePlaceWaitLongerEachTimeAndEarlyTriesAreNeverCompared)
{
    // Waits long enough that a try right after a refusal is early on any machine.
    owner().execute(QStringLiteral("UPDATE ly_login.throttle SET first_delay = interval '10 seconds', "
                                   "longest_delay = interval '80 seconds'"));
    // The wait due before each try, after as many refusals as it has before it.
    const int due[] = {0, 0, 0, 0, 0, 10, 20, 40, 80, 80, 80};
    const QString before = owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {kGuessed}).toString();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tryPassword(conn(), kGuessed, QStringLiteral("guess %1").arg(i)).check, PasswordCheck::Refused);
        const int next = due[i + 1];
        if (next == 0)
            continue;
        const Tried early = tryPassword(conn(), kGuessed, kRight);
        EXPECT_EQ(early.check, PasswordCheck::TooEarly);
        EXPECT_LE(early.wait, next);
        EXPECT_GE(early.wait, next - 5);
        if (i == 6) {
            int wait = 0;
            EXPECT_EQ(ChangeOperatorPassword(conn(), kGuessed, kRight, QStringLiteral("新的"), QDate(2024, 5, 6), &wait),
                      PasswordChange::TooEarly);
            EXPECT_LE(wait, next);
            EXPECT_GE(wait, next - 5);
        }
        moveRecordBack(next);
    }
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {kGuessed}).toString(), before);

    EXPECT_EQ(tryPassword(conn(), kGuessed, kRight).check, PasswordCheck::Matches);
    EXPECT_EQ(tryPassword(conn(), kGuessed, kRight).check, PasswordCheck::Matches);
    EXPECT_EQ(tryPassword(conn(), kGuessed, QStringLiteral("wrong again")).check, PasswordCheck::Refused);

    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("H01 refused after %1 waited %2 from here").arg(i).arg(due[i]);
    expected << QStringLiteral("H01 let in after 10 waited 80 from here")
             << QStringLiteral("H01 refused after 0 waited 0 from here");
    EXPECT_EQ(record(), expected);
}

// Refusals count at the place they came from, for an hour, until a right
// password there; past the ceiling of refusals from all places together every
// place of that operator waits; another operator never does.
TEST_F(DbLoginThrottle, RefusalsCountWhereTheyCameFromForAnHourAndNeverForAnotherOperator)
{
    struct Planted {
        QString place;
        int count;
        double ageSeconds;
        bool refused = true;
    };
    std::vector<Planted> spread;
    for (int p = 1; p <= 12; ++p)
        spread.push_back({QStringLiteral("192.0.2.%1").arg(p), 5, 0});
    std::vector<Planted> spreadLongAgo = spread;
    for (Planted &p : spreadLongAgo)
        p.ageSeconds = 3660;

    struct Case {
        const char *what;
        std::vector<Planted> planted;
        QString typed;
        PasswordCheck expected;
        int refusedBefore; // of the try, when it was recorded
    };
    const std::vector<Case> cases{
        {"12 refusals at another place", {{QStringLiteral("192.0.2.7"), 12, 0}}, kRight, PasswordCheck::Matches, -1},
        {"12 refusals here", {{QStringLiteral("here"), 12, 0}}, kRight, PasswordCheck::TooEarly, -1},
        {"60 refusals over 12 places, none here", spread, kRight, PasswordCheck::TooEarly, -1},
        {"12 refusals here an hour and a minute ago", {{QStringLiteral("here"), 12, 3660}}, kRight, PasswordCheck::Matches,
         -1},
        {"60 refusals over 12 places an hour and a minute ago", spreadLongAgo, kRight, PasswordCheck::Matches, -1},
        {"8 refusals here, 4 of them past the hour",
         {{QStringLiteral("here"), 4, 3660}, {QStringLiteral("here"), 4, 0}},
         QStringLiteral("wrong"),
         PasswordCheck::Refused,
         4},
        {"12 refusals here, a right password, 2 more",
         {{QStringLiteral("here"), 12, 30}, {QStringLiteral("here"), 1, 20, false}, {QStringLiteral("here"), 2, 10}},
         QStringLiteral("wrong"),
         PasswordCheck::Refused,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        owner().execute(QStringLiteral("DELETE FROM ly_login.password_try"));
        for (const Planted &p : c.planted)
            plant(kGuessed, p.place, p.count, p.ageSeconds, p.refused);
        const int planted = int(record().size());
        const Tried t = tryPassword(conn(), kGuessed, c.typed);
        EXPECT_EQ(t.check, c.expected);
        if (c.expected == PasswordCheck::TooEarly) {
            EXPECT_LE(t.wait, 60);
            EXPECT_GE(t.wait, 50);
        }
        const QStringList after = record();
        if (c.expected == PasswordCheck::Refused) {
            ASSERT_EQ(after.size(), planted + 1);
            EXPECT_EQ(after.last(), QStringLiteral("H01 refused after %1 waited 0 from here").arg(c.refusedBefore));
        } else if (c.expected == PasswordCheck::TooEarly) {
            EXPECT_EQ(after.size(), planted) << "an early try is not recorded";
        }
        EXPECT_EQ(tryPassword(conn(), kBystander, kBystanderPassword).check, PasswordCheck::Matches);
    }
}

// The cleanups of a challenge delete only rows nobody holds, so a login
// never waits for a try of another session (as one of an older version that
// held its rows through its wait); what they skipped goes with a later one.
TEST_F(DbLoginThrottle, CleanupsSkipRowsAnotherSessionHolds)
{
    owner().execute(QStringLiteral("INSERT INTO ly_login.challenge (session, operator, stored, nonce, asked) VALUES "
                                   "(CAST(gen_random_uuid() AS text), 'H01', '', decode('00', 'hex'), clock_timestamp() - interval '2 minutes')"));
    owner().execute(QStringLiteral("INSERT INTO ly_login.answer (session, answer, xid, given) VALUES "
                                   "(CAST(gen_random_uuid() AS text), 'refused', pg_current_xact_id(), clock_timestamp() - interval '2 minutes')"));
    plant(kGuessed, QStringLiteral("192.0.2.8"), 1, 91 * 86400.0);
    const auto left = [&] {
        return owner()
            .scalar(QStringLiteral(
                "SELECT (SELECT count(*) FROM ly_login.challenge WHERE asked < clock_timestamp() - interval '1 minute') + "
                "(SELECT count(*) FROM ly_login.answer WHERE given < clock_timestamp() - interval '1 minute') + "
                "(SELECT count(*) FROM ly_login.password_try WHERE tried_at < clock_timestamp() - interval '90 days')"))
            .toInt();
    };
    ASSERT_EQ(left(), 3);
    {
        Transaction held(owner());
        for (const char *sql : {"SELECT id FROM ly_login.challenge FOR UPDATE", "SELECT id FROM ly_login.answer FOR UPDATE",
                                "SELECT id FROM ly_login.password_try FOR UPDATE"})
            owner().query(QString::fromLatin1(sql));
        // A workstation that gives up on a lock after 200 ms.
        const auto impatient = openImpatient();
        EXPECT_EQ(tryPassword(*impatient, kBystander, kBystanderPassword).check, PasswordCheck::Matches);
        EXPECT_EQ(tryPassword(*impatient, kGuessed, kRight).check, PasswordCheck::Matches);
        held.commit();
    }
    EXPECT_EQ(left(), 3) << "nothing held was deleted";
    EXPECT_EQ(tryPassword(conn(), kGuessed, kRight).check, PasswordCheck::Matches);
    EXPECT_EQ(left(), 0);
}

// A session of the login keeps a transaction open in which, once the records
// had aged, it asked challenges and sent wrong proofs for an operator past
// his ceiling. What its cleanups, challenges, refusals and answers took stays
// taken until it ends, and no try waits for any of it (each comes from a
// workstation that gives up on a lock after 200 ms): not another operator's,
// nor the named operator's from the place of those proofs (where he is
// known) or from another (where the transaction's tries in flight count once
// towards his ceiling and he is told so at once), nor another's password
// change, nor the
// login of a workstation whose aged challenge that cleanup took.
TEST_F(DbLoginThrottle, ATransactionTheLoginKeepsOpenHoldsUpNoTry)
{
    // The guessed operator got in here before; from elsewhere he was refused
    // up to his ceiling a while ago.
    plant(kGuessed, QStringLiteral("here"), 1, 10 * 86400.0, false);
    plant(kGuessed, QStringLiteral("192.0.2.7"), 50, 120);
    // A workstation that asked a challenge and left its window open, another
    // session's answer, the record's oldest rows: all aged.
    const auto waiting = openImpatient();
    ASSERT_TRUE(OperatorLogin::challenge(*waiting, kGuessed));
    owner().execute(QStringLiteral("UPDATE ly_login.challenge SET asked = asked - interval '2 minutes'"));
    owner().execute(QStringLiteral("INSERT INTO ly_login.answer (session, answer, xid, given) VALUES "
                                   "(CAST(gen_random_uuid() AS text), 'refused', pg_current_xact_id(), clock_timestamp() - interval '2 minutes')"));
    plant(kGuessed, QStringLiteral("192.0.2.8"), 3, 91 * 86400.0);

    const auto holder = openSecond();
    Transaction kept(*holder);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(OperatorLogin::challenge(*holder, kGuessed));
        holder->scalar(QStringLiteral("SELECT public.ly_password_check(CAST(? AS text), CAST(? AS text))"),
                       {kGuessed, QString(64, u'0')});
    }
    // Every aged row is there still, and held.
    const struct {
        const char *table, *aged;
        int rows;
    } aged[] = {{"challenge", "asked < clock_timestamp() - interval '1 minute'", 1},
                {"answer", "given < clock_timestamp() - interval '1 minute'", 1},
                {"password_try", "tried_at < clock_timestamp() - interval '90 days'", 3}};
    for (const auto &a : aged) {
        SCOPED_TRACE(a.table);
        const QString rows = QStringLiteral("SELECT 1 FROM ly_login.%1 WHERE %2").arg(QLatin1String(a.table), QLatin1String(a.aged));
        EXPECT_EQ(owner().scalar(QStringLiteral("SELECT count(*) FROM (%1) s").arg(rows)).toInt(), a.rows);
        EXPECT_EQ(owner().scalar(QStringLiteral("SELECT count(*) FROM (%1 FOR UPDATE SKIP LOCKED) s").arg(rows)).toInt(), 0);
    }

    const auto impatient = openImpatient();
    EXPECT_EQ(tryPassword(*impatient, kBystander, kBystanderPassword).check, PasswordCheck::Matches);
    EXPECT_EQ(tryPassword(*impatient, kGuessed, kRight).check, PasswordCheck::Matches) << "where the wrong proofs came from";
    if (std::optional<ConnectionParams> socket = socketParams()) {
        socket->lockTimeoutMs = 200;
        Connection elsewhere;
        elsewhere.open(*socket);
        const Tried t = tryPassword(elsewhere, kGuessed, kRight);
        EXPECT_EQ(t.check, PasswordCheck::TooEarly) << "from another place";
        // 51 refusals, one of them in flight (the two tries held are one
        // transaction's): 2 s from now.
        EXPECT_LE(t.wait, 2);
        EXPECT_GE(t.wait, 1);
    }
    EXPECT_EQ(CheckOperatorPassword(*waiting, kGuessed, kRight), PasswordCheck::Matches)
        << "the workstation whose aged challenge was taken";
    EXPECT_EQ(ChangeOperatorPassword(*impatient, kBystander, kBystanderPassword, QStringLiteral("k-new"), QDate(2024, 5, 6)),
              PasswordChange::Stored);
    kept.rollback();
}


// Ten sessions each keep a try of one operator in a transaction of their own,
// one after the other, and then commit together. Each try counts as a
// refusal from its start until its transaction ends, so only those the
// record and the others still in flight leave due are compared: once the
// free ones are spent (here, or past the ceiling from everywhere) one of ten,
// else the free ones. None of them waits (they give up on a lock after
// 200 ms), nor does another operator's login meanwhile; what the record
// keeps is what was compared. A try under an older snapshot is refused.
TEST_F(DbLoginThrottle, TriesHeldInOpenTransactionsCountUntilTheyEnd)
{
    struct Case {
        const char *what;
        QString place; // of the refusals before, two minutes ago
        int before;
        int compared;
    };
    const Case cases[] = {
        {"five refusals here before", QStringLiteral("here"), 5, 1},
        {"none before", QStringLiteral("here"), 0, 5},
        {"fifty from elsewhere before", QStringLiteral("192.0.2.7"), 50, 1},
    };
    const auto guessed = [&] { return int(record().filter(QStringLiteral("H01 refused")).size()); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        owner().execute(QStringLiteral("DELETE FROM ly_login.password_try"));
        plant(kGuessed, c.place, c.before, 120);
        std::vector<std::unique_ptr<Connection>> sessions;
        std::vector<std::unique_ptr<Transaction>> held;
        for (int i = 0; i < 10; ++i) {
            sessions.push_back(openImpatient());
            held.push_back(std::make_unique<Transaction>(*sessions.back()));
            holdWrongTry(*sessions.back(), kGuessed);
        }
        EXPECT_EQ(tryPassword(*openImpatient(), kBystander, kBystanderPassword).check, PasswordCheck::Matches);
        EXPECT_EQ(guessed(), c.before) << "nothing of the ten is seen before they end";
        for (const auto &t : held)
            t->commit();
        int refused = 0, early = 0;
        for (const auto &session : sessions) {
            const QString said = session->scalar(QStringLiteral("SELECT public.ly_password_answer()")).toString();
            if (said == u"refused")
                ++refused;
            else if (said.startsWith(u"wait "))
                ++early;
            else
                ADD_FAILURE() << "answered " << s(said);
        }
        EXPECT_EQ(refused, c.compared);
        EXPECT_EQ(early, 10 - c.compared);
        EXPECT_EQ(guessed(), c.before + c.compared);
    }
    // Under a snapshot older than its statement a try would not see the
    // refusals of tries that ended meanwhile: it is not taken at all.
    // (Set for the session: a transaction's first statement already reads.)
    const auto late = openImpatient();
    late->executeDirect(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    Transaction older(*late);
    EXPECT_EQ(failureOf([&] { holdWrongTry(*late, kGuessed); }), DbError::Other);
    older.rollback();
}

// What marks a try in flight only the owner's functions can make. On a
// server set up as the README says the shared login takes no advisory lock
// at all; where the functions were left to PUBLIC, the login holding locks
// of its own (any keys, or the very keys of a try it saw in flight, once that
// try has ended) counts as no try, and slows nobody.
TEST_F(DbLoginThrottle, MarksOfTriesInFlightCannotBeMadeOrCopied)
{
    EXPECT_EQ(failureOf([&] { conn().scalar(QStringLiteral("SELECT pg_advisory_xact_lock_shared(1, 2)")); }),
              DbError::Other);
    owner().executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_advisory_xact_lock_shared(integer, integer) TO PUBLIC"));
    // Due, but past the free tries: one try in flight would make the next wait.
    plant(kGuessed, QStringLiteral("here"), 5, 120);
    const auto seen = openSecond();
    {
        Transaction t(*seen);
        holdWrongTry(*seen, kGuessed);
        const auto copier = openSecond();
        Transaction copying(*copier);
        const QString pid = seen->scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
        const RecordSet marks = copier->query(
            QStringLiteral("SELECT CAST(classid AS bigint) - CASE WHEN CAST(classid AS bigint) >= 2147483648 THEN 4294967296 "
                           "ELSE 0 END AS k, CAST(objid AS bigint) - CASE WHEN CAST(objid AS bigint) >= 2147483648 THEN "
                           "4294967296 ELSE 0 END AS r FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 "
                           "AND pid = CAST(? AS integer)"),
            {pid});
        ASSERT_EQ(marks.recordCount(), 2) << "one for the operator, one for the operator here";
        t.rollback(); // the try ends without a refusal on record
        copier->scalar(QStringLiteral("SELECT pg_current_xact_id()")); // a transaction of its own, as a try's
        for (int i = 0; i < marks.recordCount(); ++i)
            copier->scalar(QStringLiteral("SELECT pg_advisory_xact_lock_shared(CAST(? AS integer), CAST(? AS integer))"),
                           {marks.at(i, u"k"), marks.at(i, u"r")});
        copier->query(QStringLiteral("SELECT pg_advisory_xact_lock_shared(CAST(k AS integer), CAST(k * 7 AS integer)) "
                                     "FROM generate_series(-100, 100) k"));
        const Tried t1 = tryPassword(*openImpatient(), kGuessed, QStringLiteral("wrong"));
        EXPECT_EQ(t1.check, PasswordCheck::Refused) << "counted in flight: wait " << t1.wait;
        copying.rollback();
    }
    EXPECT_EQ(record().filter(QStringLiteral("H01 refused")).size(), 6);
}

// A guesser elsewhere never slows an operator where his right password got
// in within the record's retention: there only that place's own count and
// wait apply, his own typos there included; the ceiling still slows the
// places he is not known at, and the owner's record says when it did. 55
// refusals from another address in the hour, then the operator here.
TEST_F(DbLoginThrottle, GuessesElsewhereNeverSlowAnOperatorWhereHeIsKnown)
{
    struct Case {
        const char *what;
        double letInAgo;      // his right password here, seconds ago (< 0: never)
        int typosHere;        // refusals here since, typosAgo seconds ago
        double typosAgo;
        double guessedAgo;    // the 55 refusals from elsewhere, seconds ago
        PasswordCheck expected;
        int wait;             // TooEarly: the ceiling's wait (55 refusals: 32 s; 56: 60 s)
        const char *recorded; // the record's last line after the try, nullptr: the try is not recorded
    };
    const Case cases[] = {
        {"known here for 10 days", 10 * 86400.0, 0, 0, 0, PasswordCheck::Matches, 0, "H01 let in after 0 waited 0 from here"},
        {"known here, in an hour ago", 3600, 0, 0, 0, PasswordCheck::Matches, 0, nullptr},
        {"in here 91 days ago, past the retention", 91 * 86400.0, 0, 0, 0, PasswordCheck::TooEarly, 32, nullptr},
        {"known here, one typo here since", 10 * 86400.0, 1, 10, 0, PasswordCheck::Matches, 0,
         "H01 let in after 1 waited 0 from here"},
        // 7 typos: 4 s after the last, never the ceiling's minute.
        {"known here, seven typos here just now", 10 * 86400.0, 7, 0, 0, PasswordCheck::TooEarly, 4, nullptr},
        {"never here", -1, 0, 0, 0, PasswordCheck::TooEarly, 32, nullptr},
        {"never here, the guesses two minutes ago", -1, 0, 0, 120, PasswordCheck::Matches, 0,
         "H01 let in after 0 waited 32 from here over the ceiling"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        owner().execute(QStringLiteral("DELETE FROM ly_login.password_try"));
        if (c.letInAgo >= 0)
            plant(kGuessed, QStringLiteral("here"), 1, c.letInAgo, false);
        plant(kGuessed, QStringLiteral("192.0.2.7"), 55, c.guessedAgo);
        plant(kGuessed, QStringLiteral("here"), c.typosHere, c.typosAgo);
        const QStringList before = record();
        const Tried t = tryPassword(conn(), kGuessed, kRight);
        EXPECT_EQ(t.check, c.expected);
        if (c.expected == PasswordCheck::TooEarly) {
            EXPECT_LE(t.wait, c.wait);
            EXPECT_GE(t.wait, c.wait - 7);
        }
        const QStringList after = record();
        if (c.recorded) {
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.last(), QString::fromUtf8(c.recorded));
        } else {
            EXPECT_EQ(after.size(), before.size() - (c.letInAgo > 90 * 86400.0 ? 1 : 0));
        }
        EXPECT_EQ(tryPassword(conn(), kBystander, kBystanderPassword).check, PasswordCheck::Matches);
    }
}

// Right passwords of one operator from one place at the same moment: each
// counts as a refusal for the others while it is in flight. While the free
// tries cover them all, all get in, as one after the other would, whether
// wrong ones came before them or none; past them a right password may be
// told to wait, never that it is wrong, and gets in when it comes again.
TEST_F(DbLoginThrottle, RightLoginsAtOnceFromOnePlaceAreNeverRefused)
{
    struct Case {
        int freeTries, refusedBefore;
        bool allIn;
    };
    for (const Case c : {Case{12, 0, true}, Case{12, 4, true}, Case{5, 0, false}, Case{5, 4, false}}) {
        SCOPED_TRACE(testing::Message() << c.freeTries << " free, " << c.refusedBefore << " refused before");
        owner().execute(QStringLiteral("UPDATE ly_login.throttle SET free_tries = CAST(? AS integer)"), {c.freeTries});
        owner().execute(QStringLiteral("DELETE FROM ly_login.password_try"));
        plant(kGuessed, QStringLiteral("here"), c.refusedBefore, 30);
        for (int round = 0; round < 5; ++round) {
            std::atomic<int> matched{0}, early{0};
            const QStringList errors = runOnWorkstations(params(), 8, [&](Connection &w, int) {
                const Tried t = tryPassword(w, kGuessed, kRight);
                if (t.check == PasswordCheck::Matches)
                    ++matched;
                else if (t.check == PasswordCheck::TooEarly && !c.allIn)
                    ++early;
                else
                    ADD_FAILURE() << "answered " << int(t.check) << " (wait " << t.wait << ")";
            });
            EXPECT_TRUE(errors.isEmpty()) << s(errors.join(u'\n'));
            EXPECT_EQ(matched.load() + early.load(), 8);
            for (int again = 0; again < early.load(); ++again)
                EXPECT_EQ(tryPassword(conn(), kGuessed, kRight).check, PasswordCheck::Matches);
        }
    }
}

// The record drops tries past its retention (never before the hour they
// count for), a few at each challenge; the rest stay.
TEST_F(DbLoginThrottle, TheRecordKeepsTriesForItsRetention)
{
    struct Case {
        const char *keptFor; // nullptr: as the account set was made
        double keptSeconds, goneSeconds;
    };
    const Case cases[] = {
        {nullptr, 89 * 86400.0, 91 * 86400.0},
        {"10 days", 9 * 86400.0, 11 * 86400.0},
        {"1 minute", 30 * 60.0, 61 * 60.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keptFor ? c.keptFor : "default");
        owner().execute(QStringLiteral("DELETE FROM ly_login.password_try"));
        if (c.keptFor)
            owner().execute(QStringLiteral("UPDATE ly_login.throttle SET kept_for = CAST(? AS interval)"),
                            {QString::fromLatin1(c.keptFor)});
        plant(kGuessed, QStringLiteral("192.0.2.1"), 2, c.goneSeconds);
        plant(kGuessed, QStringLiteral("192.0.2.2"), 1, c.keptSeconds);
        plant(kGuessed, QStringLiteral("192.0.2.3"), 1, c.keptSeconds, false, 1);
        EXPECT_EQ(tryPassword(conn(), kBystander, kBystanderPassword).check, PasswordCheck::Matches);
        EXPECT_EQ(record(), (QStringList{QStringLiteral("H01 refused after 0 waited 0 from 192.0.2.2"),
                                         QStringLiteral("H01 let in after 1 waited 0 from 192.0.2.3"),
                                         QStringLiteral("K01 let in after 0 waited 0 from here")}));
    }
}

// Not a test of its own: the guessing client that the test below starts as
// a process of its own and kills.
TEST(DbLoginThrottleChild, GuessesUntilKilled)
{
    const QStringList target = qEnvironmentVariable("LANYUE_TEST_GUESS_TARGET").split(u'|');
    if (target.size() != 3)
        GTEST_SKIP() << "the guessing client of DbLoginThrottle.AKilledGuessingClientLeavesNoSessionWorking";
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.server = target.at(0);
    p.database = target.at(1);
    p.user = qEnvironmentVariable("LANYUE_TEST_PG_USER", QStringLiteral("lanyue_user"));
    p.password = qEnvironmentVariable("LANYUE_TEST_PG_PASSWORD");
    constexpr int kClients = 3;
    std::mutex out;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            Connection c;
            c.open(p);
            const long long pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            QElapsedTimer alive;
            alive.start();
            // Ends by itself should nobody kill it.
            for (int n = 0; alive.elapsed() < 180000; ++n) {
                CheckOperatorPassword(c, target.at(2), QStringLiteral("guess %1-%2").arg(i).arg(n));
                if (n == 0) {
                    std::lock_guard l(out);
                    std::printf("guessing on %lld\n", pid);
                    std::fflush(stdout);
                }
            }
        });
    for (std::thread &t : clients)
        t.join();
}

// Killed in the middle of its guessing, a client leaves no session of its own
// working on the server: no try goes on waiting after its client is gone.
TEST_F(DbLoginThrottle, AKilledGuessingClientLeavesNoSessionWorking)
{
    // Guessed for a while already: every try of the client comes early.
    plant(kGuessed, QStringLiteral("here"), 12, 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANYUE_TEST_GUESS_TARGET"),
               QStringList{params().server, params().database, kGuessed}.join(u'|'));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DbLoginThrottleChild.GuessesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(30000));
    QStringList pids;
    QByteArray said;
    EXPECT_TRUE(waitUntil(
        [&] {
            child.waitForReadyRead(100);
            said += child.readAllStandardOutput();
            pids.clear();
            for (const QByteArray &line : said.split('\n'))
                if (line.startsWith("guessing on "))
                    pids << QString::fromLatin1(line.mid(12).trimmed());
            return pids.size() == 3 || child.state() == QProcess::NotRunning;
        },
        60000))
        << said.constData();
    ASSERT_EQ(pids.size(), 3) << said.constData() << child.readAllStandardError().constData();
    child.kill();
    EXPECT_TRUE(child.waitForFinished(30000));

    const auto working = [&] {
        return owner()
            .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid IN (CAST(? AS integer), "
                                   "CAST(? AS integer), CAST(? AS integer))"),
                    {pids.at(0), pids.at(1), pids.at(2)})
            .toInt();
    };
    EXPECT_TRUE(waitUntil([&] { return working() == 0; }, 30000)) << working() << " of its sessions still there";
    EXPECT_EQ(record().size(), 12) << "every try of the client came early";
}

// Five connections guess one operator for more than a minute. Meanwhile
// another operator logs in, and so does the guessed one from another place,
// each time at once (on a workstation that gives up on a lock after 200 ms);
// the guesses stay as slow as from one place alone, those that came at the
// same moment as another included, since a try in flight counts as a
// refusal for the others: past the free ones, never two compared on one
// count (within them, tries at once may each count the others).
TEST_F(DbLoginThrottle, FiveGuessersForOverAMinuteHoldUpNoOtherLogin)
{
    // The guesses come over the server's own socket where the test reaches
    // it; the honest logins come over the network.
    const std::optional<ConnectionParams> socket = socketParams();
    if (!socket)
        std::fprintf(stderr, "note: the server's socket is out of reach; the guessed operator's own login from "
                             "another place is not tried\n");
    const ConnectionParams guessing = socket ? *socket : params();
    std::atomic<bool> stop{false};
    std::atomic<int> compared{0}, early{0};
    QStringList errors;
    std::thread guessers([&] {
        errors = runOnWorkstations(guessing, 5, [&](Connection &c, int w) {
            for (int n = 0; !stop; ++n) {
                const Tried t = tryPassword(c, kGuessed, QStringLiteral("guess %1-%2").arg(w).arg(n));
                if (t.check == PasswordCheck::Refused)
                    ++compared;
                else if (t.check == PasswordCheck::TooEarly)
                    ++early;
                else
                    ADD_FAILURE() << "a guess was answered " << int(t.check);
            }
        });
    });
    QElapsedTimer guessed;
    guessed.start();
    int logins = 0;
    while (guessed.elapsed() < 65000 || logins < 3) {
        try {
            const auto impatient = openImpatient();
            EXPECT_EQ(tryPassword(*impatient, kBystander, kBystanderPassword).check, PasswordCheck::Matches);
            if (socket) {
                EXPECT_EQ(tryPassword(*impatient, kGuessed, kRight).check, PasswordCheck::Matches);
            }
        } catch (const DbError &e) {
            ADD_FAILURE() << "an honest login failed: " << s(e.message());
        }
        ++logins;
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    stop = true;
    guessers.join();
    EXPECT_TRUE(errors.isEmpty()) << s(errors.join(u'\n'));
    EXPECT_GT(early.load(), 0);

    // Each refusal at the guessers' place that had counted every one before
    // it came only after the wait they set, whichever of the five sent it
    // (the server's own times); no count served more than the five at once,
    // and past the free ones none served two.
    const RecordSet spacing = owner().query(
        QStringLiteral("SELECT count(*) AS refusals, count(*) FILTER (WHERE gap < waited AND refused_before = n - 1) AS too_soon,"
                       " max(on_count) AS most_on_one_count,"
                       " max(on_count) FILTER (WHERE refused_before >= 5) AS most_past_the_free FROM ("
                       " SELECT tried_at - lag(tried_at) OVER w AS gap, waited, refused_before, row_number() OVER w AS n,"
                       " count(*) OVER (PARTITION BY refused_before) AS on_count"
                       " FROM ly_login.password_try WHERE operator = 'H01' AND refused"
                       " AND client_addr IS NOT DISTINCT FROM CAST(? AS inet) WINDOW w AS (ORDER BY tried_at, id)) g"),
        {socket ? QVariant() : addressOf(QStringLiteral("here"))});
    EXPECT_EQ(spacing.toInt(u"refusals"), compared.load());
    EXPECT_GE(compared.load(), 6);
    EXPECT_EQ(spacing.toInt(u"too_soon"), 0);
    EXPECT_LE(spacing.toInt(u"most_on_one_count"), 5);
    EXPECT_EQ(spacing.toInt(u"most_past_the_free"), 1) << s(record().join(u'\n'));
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT count(*) FROM ly_login.password_try WHERE (operator = 'K01' AND refused) "
                                            "OR (NOT refused AND refused_before > 0)")).toInt(), 0)
        << "no honest login was refused, nor did one end refusals";
}

// An account set as older versions left it: refusals in a row per operator
// in a table of their own, the owner's figures without the newer ones, every
// right password recorded, challenges and answers under the server's process
// id, turns in rows of their own, no marks for tries in flight, and the
// functions of then. The upgrade
// brings it to this form and keeps the owner's figures and the refusals of
// the record.
TEST_F(DbLoginThrottle, AnUpgradeBringsTheLoginTablesOfOlderVersionsToThisForm)
{
    for (const char *sql : {
             "DROP TABLE ly_login.challenge",
             "CREATE TABLE ly_login.challenge (pid integer PRIMARY KEY, operator text NOT NULL, stored text, "
             "nonce bytea NOT NULL, asked timestamptz NOT NULL)",
             "DROP TABLE ly_login.answer",
             "CREATE TABLE ly_login.answer (pid integer PRIMARY KEY, answer text NOT NULL, xid xid8 NOT NULL, "
             "given timestamptz NOT NULL)",
             "CREATE TABLE ly_login.try_turn (operator text NOT NULL, place text NOT NULL, made timestamptz NOT NULL, "
             "PRIMARY KEY (operator, place))",
             "CREATE FUNCTION ly_login.take_turn(op text, at_place text) RETURNS boolean LANGUAGE sql AS 'SELECT true'",
             "DROP FUNCTION ly_login.standing(text, inet, timestamptz, integer, integer, integer[])",
             "DROP FUNCTION ly_login.in_flight(text, inet)",
             "DROP FUNCTION ly_login.mark_try(text, inet)",
             "DROP FUNCTION ly_login.mark_key(bytea, text, text, text, text)",
             "DROP TABLE ly_login.mark_secret",
             "CREATE FUNCTION ly_login.standing(op text, addr inet, moment timestamptz, OUT refused_here integer, "
             "OUT waited interval, OUT not_before timestamptz, OUT over_ceiling boolean) LANGUAGE sql "
             "AS 'SELECT 0, interval ''0'', NULL::timestamptz, false'",
             "ALTER TABLE ly_login.password_try DROP COLUMN over_ceiling",
             "ALTER TABLE ly_login.password_try DROP COLUMN pending",
             "ALTER TABLE ly_login.password_try DROP COLUMN holder",
             "DROP INDEX ly_login.password_try_let_in",
             "DROP TABLE ly_login.throttle",
             "DROP INDEX ly_login.password_try_operator",
             "DROP INDEX ly_login.password_try_tried_at",
             "CREATE TABLE ly_login.throttle (only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row), "
             "free_tries integer NOT NULL, first_delay interval NOT NULL, longest_delay interval NOT NULL)",
             "INSERT INTO ly_login.throttle (free_tries, first_delay, longest_delay) VALUES (7, '2 seconds', '30 seconds')",
             "CREATE TABLE ly_login.streak (operator text CONSTRAINT streak_pkey PRIMARY KEY, refused integer NOT NULL DEFAULT 0)",
             "INSERT INTO ly_login.streak VALUES ('H01', 9)",
             "CREATE FUNCTION ly_login.take_challenge(code text, proof text, OUT stored text, OUT key bytea, "
             "OUT nonce bytea, OUT operator text) LANGUAGE sql AS 'SELECT NULL::text, NULL::bytea, NULL::bytea, NULL::text'",
         })
        owner().executeDirect(QString::fromLatin1(sql));
    plant(kGuessed, QStringLiteral("192.0.2.1"), 3, 100, false, 0); // right, after no refusal
    plant(kGuessed, QStringLiteral("192.0.2.1"), 1, 90, false, 4);  // right, after four
    plant(kBystander, QStringLiteral("here"), 1, 100 * 86400.0);    // past the retention
    plant(kBystander, QStringLiteral("here"), 6, 0);

    OperatorLogin::install(owner(), settings().user);

    EXPECT_TRUE(owner().scalar(QStringLiteral("SELECT to_regclass('ly_login.streak') IS NULL")).toBool());
    EXPECT_TRUE(owner().scalar(QStringLiteral("SELECT to_regclass('ly_login.try_turn') IS NULL")).toBool());
    EXPECT_TRUE(owner().scalar(QStringLiteral("SELECT to_regprocedure('ly_login.take_turn(text, text)') IS NULL")).toBool());
    EXPECT_TRUE(owner().scalar(QStringLiteral("SELECT to_regprocedure('ly_login.take_challenge(text, text)') IS NULL")).toBool());
    EXPECT_TRUE(owner().scalar(QStringLiteral("SELECT to_regprocedure('ly_login.give_answer(text)') IS NULL")).toBool());
    EXPECT_EQ(owner()
                  .scalar(QStringLiteral("SELECT string_agg(attname, ' ' ORDER BY attnum) FROM pg_attribute "
                                         "WHERE attrelid = 'ly_login.challenge'::regclass AND attnum > 0"))
                  .toString(),
              QStringLiteral("id session operator stored nonce asked"));
    const RecordSet figures = owner().query(QStringLiteral(
        "SELECT free_tries, CAST(first_delay AS text) AS first_delay, CAST(longest_delay AS text) AS longest_delay, "
        "CAST(counted_for AS text) AS counted_for, operator_ceiling, CAST(kept_for AS text) AS kept_for FROM ly_login.throttle"));
    ASSERT_EQ(figures.recordCount(), 1);
    EXPECT_EQ(figures.toInt(u"free_tries"), 7);
    EXPECT_EQ(figures.text(u"first_delay"), QStringLiteral("00:00:02"));
    EXPECT_EQ(figures.text(u"longest_delay"), QStringLiteral("00:00:30"));
    EXPECT_EQ(figures.text(u"counted_for"), QStringLiteral("01:00:00"));
    EXPECT_EQ(figures.toInt(u"operator_ceiling"), 50);
    EXPECT_EQ(figures.text(u"kept_for"), QStringLiteral("90 days"));
    QStringList kept{QStringLiteral("H01 let in after 4 waited 0 from 192.0.2.1")};
    for (int i = 0; i < 6; ++i)
        kept << QStringLiteral("K01 refused after 0 waited 0 from here");
    EXPECT_EQ(record(), kept);

    // The owner's seven free refusals hold: the seventh guess is compared.
    EXPECT_EQ(tryPassword(conn(), kBystander, QStringLiteral("wrong")).check, PasswordCheck::Refused);
    EXPECT_EQ(record().last(), QStringLiteral("K01 refused after 6 waited 0 from here"));
    EXPECT_EQ(tryPassword(conn(), kGuessed, kRight).check, PasswordCheck::Matches);
}
