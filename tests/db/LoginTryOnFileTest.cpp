#include "LoginThrottleFixture.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMessageAuthenticationCode>

#include <algorithm>

using namespace ly;
using namespace ly::login_test;

namespace {

// The proof a client sends for H01 with `typed` over the challenge's nonce,
// as core/Password.cpp makes it from the fixture's hash.
QString proofFor(const QString &typed, const OperatorLogin::Challenge &c)
{
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, typed.toUtf8(), c.salt, c.iterations, c.keyBytes);
    return QString::fromLatin1(QMessageAuthenticationCode::hash(c.nonce, key, QCryptographicHash::Sha256).toHex());
}

// A check (or a password change) of H01 sent on `c`, inside whatever
// transaction `c` holds.
void sendTry(Connection &c, const QString &typed, bool change)
{
    const std::optional<OperatorLogin::Challenge> challenge = OperatorLogin::challenge(c, kGuessed);
    ASSERT_TRUE(challenge);
    const QString proof = proofFor(typed, *challenge);
    if (change)
        c.scalar(QStringLiteral("SELECT public.ly_password_store(CAST(? AS text), CAST(? AS text), 1000, CAST(? AS text), "
                                "CAST(? AS text), NULL)"),
                 {kGuessed, proof, QString(32, u'a'), QString(64, u'b')});
    else
        c.scalar(QStringLiteral("SELECT public.ly_password_check(CAST(? AS text), CAST(? AS text))"), {kGuessed, proof});
}

// What a session can see of its own transaction: the counters of every table
// that is not the catalog's (the session's counts not yet reported to the
// server, which may hold its earlier transactions' too, so taken as they
// moved since `before`), and the locks it holds on what is not the catalog's.
// The catalog's locks tell only what the session's caches had to read again,
// which any other session's change to a catalog may decide, in any database
// once the server's queue of such changes outruns a busy session.
QMap<QString, QVector<long long>> tableCounters(Connection &c)
{
    QMap<QString, QVector<long long>> counters;
    const RecordSet rs = c.query(QStringLiteral(
        "SELECT schemaname || '.' || relname AS t, seq_scan, coalesce(idx_scan, 0) AS idx, n_tup_ins, n_tup_upd, "
        "n_tup_del, n_tup_hot_upd FROM pg_stat_xact_all_tables "
        "WHERE schemaname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')"));
    for (int i = 0; i < rs.recordCount(); ++i)
        for (int col = 1; col < rs.fieldCount(); ++col)
            counters[rs.text(i, 0)] << rs.toInt64(i, col);
    return counters;
}

QStringList ownTransaction(Connection &c, const QMap<QString, QVector<long long>> &before)
{
    QStringList seen;
    const QMap<QString, QVector<long long>> now = tableCounters(c);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        QStringList moved;
        bool any = false;
        for (int i = 0; i < it.value().size(); ++i) {
            const long long by = it.value().at(i) - before.value(it.key(), QVector<long long>(it.value().size(), 0)).at(i);
            moved << QString::number(by);
            any = any || by != 0;
        }
        if (any)
            seen << it.key() + QStringLiteral(" scans/index scans/inserted/updated/deleted/hot ") + moved.join(u'/');
    }
    const RecordSet locks = c.query(QStringLiteral(
        "SELECT l.locktype || ' ' || l.mode || ' ' || coalesce(CAST(CAST(l.relation AS regclass) AS text), '') || ' x' || "
        "count(*) AS line FROM pg_locks l WHERE l.pid = pg_backend_pid() AND l.locktype NOT IN ('virtualxid', 'transactionid') "
        "AND NOT EXISTS (SELECT 1 FROM pg_class r JOIN pg_namespace n ON n.oid = r.relnamespace WHERE r.oid = l.relation "
        "AND n.nspname IN ('pg_catalog', 'information_schema', 'pg_toast')) "
        "GROUP BY l.locktype, l.mode, l.relation ORDER BY 1"));
    for (int i = 0; i < locks.recordCount(); ++i)
        seen << locks.text(i, 0);
    return seen;
}

QString answerOf(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT public.ly_password_answer()")).toString();
}

} // namespace

// A try's own transaction shows nothing of its outcome before the try is on
// file: the same tables read and written, as often, and the same locks held,
// whether the password is right or wrong, for a login and for a password
// change, and a try rolled back leaves nothing to answer. The answer compares
// only once the try has been committed, as a refusal: an answer rolled back
// leaves it one (the operator then waits as after any refusal) and the
// password unchanged.
TEST_F(DbLoginThrottle, NothingInATrysTransactionTellsRightFromWrongAndARolledBackAnswerStillCounts)
{
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a password change" : "a login");
        QStringList seen[2];
        // Each twice, so that the first of all (its plans, its caches) stands apart.
        for (int round = 0; round < 2; ++round) {
            for (const bool right : {true, false}) {
                Transaction t(conn());
                // Every statement of the try planned within it: planning locks
                // each index of what a statement reads, and whether a plan kept
                // from before still holds is up to what other sessions change
                // meanwhile, not to the try.
                conn().execute(QStringLiteral("DISCARD PLANS"));
                const QMap<QString, QVector<long long>> before = tableCounters(conn());
                sendTry(conn(), right ? kRight : QStringLiteral("wrong"), change);
                seen[right ? 1 : 0] = ownTransaction(conn(), before);
                t.rollback();
                EXPECT_EQ(answerOf(conn()), QString()) << "a try rolled back is not answered";
            }
        }
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_TRUE(seen[0].join(u' ').contains(QStringLiteral("ly_login.password_try"))) << s(seen[0].join(u'\n'));
        EXPECT_TRUE(record().isEmpty());
    }

    // One refusal on record now makes the next try wait a minute.
    owner().execute(QStringLiteral("UPDATE ly_login.throttle SET free_tries = 1, first_delay = interval '1 minute'"));
    const QString stored = owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {kGuessed}).toString();
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a password change" : "a login");
        owner().execute(QStringLiteral("DELETE FROM ly_login.password_try"));
        sendTry(conn(), kRight, change);
        {
            Transaction t(conn());
            EXPECT_EQ(answerOf(conn()), change ? QStringLiteral("stored") : QStringLiteral("matched"));
            t.rollback();
        }
        EXPECT_EQ(record(), QStringList{QStringLiteral("H01 refused after 0 waited 0 from here")});
        EXPECT_TRUE(owner().scalar(QStringLiteral("SELECT pending FROM ly_login.password_try")).toBool());
        EXPECT_EQ(owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {kGuessed}).toString(), stored);
        const Tried next = tryPassword(*openSecond(), kGuessed, kRight);
        EXPECT_EQ(next.check, PasswordCheck::TooEarly);
        EXPECT_GE(next.wait, 50);
    }
}

// Sixty tries of one operator held in one transaction are one try in flight:
// they hold one pair of marks, another try at the same place counts one of
// them, and once the transaction ends one refusal of them is on file. A try
// of another operator in that transaction is not taken. A try held back,
// in a transaction kept open, holds no mark and counts for nobody.
TEST_F(DbLoginThrottle, SixtyTriesHeldInOneTransactionCountAsOne)
{
    plant(kGuessed, QStringLiteral("here"), 3, 120);
    const auto holder = openSecond();
    const QString pid = holder->scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    const auto marksOf = [&](const QString &session) {
        return owner()
            .scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = CAST(? AS integer)"),
                    {session})
            .toInt();
    };
    {
        Transaction held(*holder);
        for (int i = 0; i < 60; ++i)
            holdWrongTry(*holder, kGuessed);
        EXPECT_EQ(marksOf(pid), 2) << "one for the operator, one for the operator here";
        // 3 refusals and one try in flight: within the five free ones.
        EXPECT_EQ(tryPassword(*openImpatient(), kGuessed, QStringLiteral("wrong")).check, PasswordCheck::Refused);
        EXPECT_EQ(record().last(), QStringLiteral("H01 refused after 4 waited 0 from here"));
        EXPECT_EQ(failureOf([&] { holdWrongTry(*holder, kBystander); }), DbError::Other);
    }
    {
        Transaction held(*holder);
        for (int i = 0; i < 60; ++i)
            holdWrongTry(*holder, kGuessed);
        held.commit();
    }
    EXPECT_EQ(answerOf(*holder), QStringLiteral("refused"));
    EXPECT_EQ(record().filter(QStringLiteral("H01 refused")).size(), 3 + 1 + 1);

    // Refusals just now: every try here is held back.
    plant(kGuessed, QStringLiteral("here"), 12, 0);
    {
        Transaction held(*holder);
        holdWrongTry(*holder, kGuessed);
        EXPECT_EQ(marksOf(pid), 0);
        held.commit();
    }
    EXPECT_TRUE(answerOf(*holder).startsWith(QStringLiteral("wait ")));
    EXPECT_EQ(tryPassword(conn(), kBystander, kBystanderPassword).check, PasswordCheck::Matches);
}

// Ten thousand advisory locks another session holds, of other keys or of the
// marks' own shape (two keys, shared, in this database, the first the marks'
// tag itself), keep a login as quick as it is without them: the count of the
// tries in flight reads the lock table once and looks twice only at what
// carries the tag. The bound leaves a loaded machine ample room; counting the
// marks against each other, as once, took seconds here.
TEST_F(DbLoginThrottle, TenThousandAdvisoryLocksHeldElsewhereKeepALoginQuick)
{
    const auto fastest = [&] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            EXPECT_EQ(tryPassword(conn(), kBystander, kBystanderPassword).check, PasswordCheck::Matches);
            best = std::min(best, t.nsecsElapsed() / 1e9);
        }
        return best;
    };
    const double quiet = fastest();
    const QString tag = owner()
                            .scalar(QStringLiteral("SELECT ly_login.mark_key(secret, 't', '', '', '') - CASE WHEN "
                                                   "ly_login.mark_key(secret, 't', '', '', '') >= 2147483648 THEN "
                                                   "4294967296 ELSE 0 END FROM ly_login.mark_secret"))
                            .toString();
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "carrying the marks' tag" : "of other keys");
        EXPECT_EQ(owner()
                      .scalar(QStringLiteral("SELECT count(pg_advisory_lock_shared(CASE WHEN CAST(? AS integer) = 1 THEN "
                                             "CAST(? AS integer) ELSE k END, k * 7)) FROM generate_series(1, 10000) k"),
                              {tagged ? 1 : 0, tag})
                      .toInt(),
                  10000);
        const double loaded = fastest();
        EXPECT_LT(loaded, 10 * quiet + 0.5) << loaded << " s against " << quiet << " s";
        owner().scalar(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }
}
