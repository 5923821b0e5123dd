// What proves a workstation's commit after a restart (Xt_CommitProof): the
// owner's function writes each session's row, naming the session by its
// own key; the shared login reads the rows and can neither write nor lock
// them, and the old ones are swept after a commit, never inside one.
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/CommitProof.h"
#include "support/DbTest.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

using ly::Connection;
using ly::DbError;
using ly::Transaction;

namespace {

// A save as the stores make one: a transaction that writes, committed. Its id.
QString save(Connection &c, const QString &code)
{
    Transaction t(c);
    const QString xid = c.scalar(QStringLiteral("SELECT CAST(pg_current_xact_id() AS text)")).toString();
    c.execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES (?, ?)"), {code, QStringLiteral("单位") + code});
    t.commit();
    return xid;
}

// The server's start and the process of `session`, as its rows name them.
struct SessionName {
    QString serverStart;
    qint64 pid = 0;
};
SessionName nameOf(Connection &session)
{
    const ly::RecordSet rs = session.query(
        QStringLiteral("SELECT CAST(extract(epoch FROM pg_postmaster_start_time()) AS text) AS s, pg_backend_pid() AS p"));
    return {rs.text(0, 0), rs.at(0, 1).toLongLong()};
}

// The transaction id on file for `session` (its server start, process and
// key), read on `reader`; "" when none.
QString provedFor(Connection &reader, Connection &session)
{
    const SessionName name = nameOf(session);
    const QString key = session.scalar(QStringLiteral("SELECT current_setting(?)"),
                                       {QLatin1String(Connection::kCommitKeySetting)})
                            .toString();
    return reader
        .scalar(QStringLiteral("SELECT CAST(Xid AS text) FROM Xt_CommitProof WHERE ServerStart = CAST(? AS numeric) "
                               "AND Pid = ? AND KeyHash = encode(sha256(convert_to(?, 'UTF8')), 'hex')"),
                {name.serverStart, name.pid, key})
        .toString();
}

// Rows that sessions long gone left, two days old.
void leaveOldRows(Connection &owner, int count)
{
    owner.execute(QStringLiteral("INSERT INTO Xt_CommitProof (ServerStart, Pid, KeyHash, Xid, Written) "
                                 "SELECT 1, g, 'gone', g, CAST(now() AT TIME ZONE 'UTC' AS timestamp(0)) - interval '2 days' "
                                 "FROM generate_series(1, CAST(? AS integer)) g"),
                  {count});
}

int oldRows(Connection &reader)
{
    return reader.scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_CommitProof WHERE KeyHash = 'gone'")).toInt();
}

} // namespace

class DbCommitProof : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "SQLite commits in the process: no reply to lose, nothing to prove";
    }
};

// The login reads the rows; the server refuses it every write and every
// lock above a read's, on the table and on its rows, and the row on file
// stays as its save wrote it.
TEST_F(DbCommitProof, TheLoginReadsTheProofsAndCanNeitherWriteNorLockThem)
{
    const QString xid = save(conn(), QStringLiteral("U1"));
    ASSERT_FALSE(xid.isEmpty());
    EXPECT_EQ(provedFor(conn(), conn()), xid);

    const char *const statements[] = {
        "INSERT INTO Xt_CommitProof (ServerStart, Pid, KeyHash, Xid) VALUES (1, 1, 'forged', 1)",
        "INSERT INTO Xt_CommitProof (ServerStart, Pid, KeyHash, Xid) SELECT ServerStart, Pid, 'forged', Xid FROM Xt_CommitProof",
        "UPDATE Xt_CommitProof SET Xid = Xid + 1",
        "DELETE FROM Xt_CommitProof",
        "TRUNCATE Xt_CommitProof",
        "DROP TABLE Xt_CommitProof",
        "ALTER TABLE Xt_CommitProof DROP CONSTRAINT xt_commitproof_pkey",
        "LOCK TABLE Xt_CommitProof IN ROW SHARE MODE",
        "LOCK TABLE Xt_CommitProof IN ROW EXCLUSIVE MODE",
        "LOCK TABLE Xt_CommitProof IN SHARE UPDATE EXCLUSIVE MODE",
        "LOCK TABLE Xt_CommitProof IN SHARE MODE",
        "LOCK TABLE Xt_CommitProof IN SHARE ROW EXCLUSIVE MODE",
        "LOCK TABLE Xt_CommitProof IN EXCLUSIVE MODE",
        "LOCK TABLE Xt_CommitProof IN ACCESS EXCLUSIVE MODE",
        "SELECT Xid FROM Xt_CommitProof FOR UPDATE",
        "SELECT Xid FROM Xt_CommitProof FOR NO KEY UPDATE",
        "SELECT Xid FROM Xt_CommitProof FOR SHARE",
        "SELECT Xid FROM Xt_CommitProof FOR KEY SHARE",
    };
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        Transaction t(conn());
        try {
            conn().executeDirect(QString::fromLatin1(sql));
            ADD_FAILURE() << "the login was let through";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("permission denied")) ||
                        e.message().contains(QStringLiteral("must be owner")))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(provedFor(owner(), conn()), xid);
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_CommitProof")).toInt(), 1);
}

// What the login may take of the table, all in one transaction it keeps
// open: a read's lock on the table, its own session's row (through the
// owner's function), the old rows a sweep of its own deletes. Another
// workstation that waits 200 ms at most for a lock saves with its proof all
// the same, and its own sweep passes over the rows held.
TEST_F(DbCommitProof, WhatTheLoginHoldsOfTheProofsHoldsUpNoSave)
{
    leaveOldRows(owner(), ly::CommitProof::kSweepRows + 10);
    const auto holder = openSecond();
    Transaction held(*holder);
    holder->executeDirect(QStringLiteral("LOCK TABLE Xt_CommitProof IN ACCESS SHARE MODE"));
    EXPECT_EQ(holder->query(QStringLiteral("SELECT * FROM Xt_CommitProof")).recordCount(), ly::CommitProof::kSweepRows + 10);
    EXPECT_TRUE(holder->scalar(QStringLiteral("SELECT public.ly_commit_mark()")).toBool());
    EXPECT_EQ(holder->scalar(QStringLiteral("SELECT public.ly_commit_mark_sweep()")).toInt(), ly::CommitProof::kSweepRows);

    const auto station = openImpatient();
    for (const char *code : {"U1", "U2"}) {
        SCOPED_TRACE(code);
        QString xid;
        EXPECT_NO_THROW(xid = save(*station, QString::fromLatin1(code)));
        EXPECT_EQ(provedFor(owner(), *station), xid);
    }
    EXPECT_EQ(oldRows(owner()), ly::CommitProof::kSweepRows);
    held.rollback();
    EXPECT_EQ(oldRows(owner()), ly::CommitProof::kSweepRows);
}

// A session's row is its own: a row of another session the server gave the
// same process number (its own key, its own id) stays as it was. The first
// commit of a session sweeps old rows, a bounded number, in a statement of
// its own after the COMMIT in the same round trip: the save sends no more
// statements than a later one, and a sweep that fails leaves it saved.
TEST_F(DbCommitProof, ASessionsRowIsItsOwnAndTheSweepAfterItsCommitCostsTheSaveNothing)
{
    constexpr int kOld = 100000;
    leaveOldRows(owner(), kOld);
    const auto station = openSecond();
    const SessionName name = nameOf(*station);
    owner().execute(QStringLiteral("INSERT INTO Xt_CommitProof (ServerStart, Pid, KeyHash, Xid, Written) VALUES "
                                   "(CAST(? AS numeric), ?, encode(sha256(convert_to('an earlier session', 'UTF8')), 'hex'), "
                                   "42, CAST(now() AT TIME ZONE 'UTC' AS timestamp(0)))"),
                    {name.serverStart, name.pid});

    unsigned long long sent[2] = {};
    QString xid;
    for (int i = 0; i < 2; ++i) {
        const unsigned long long before = station->statementCount();
        xid = save(*station, QStringLiteral("U%1").arg(i));
        sent[i] = station->statementCount() - before;
        EXPECT_EQ(oldRows(owner()), kOld - ly::CommitProof::kSweepRows) << "after save " << i;
    }
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(provedFor(owner(), *station), xid);
    EXPECT_EQ(owner()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_CommitProof WHERE ServerStart = CAST(? AS numeric) AND Pid = ? "
                                         "AND KeyHash <> 'gone' AND Xid = 42"),
                          {name.serverStart, name.pid})
                  .toInt(),
              1);

    owner().executeDirect(QStringLiteral("CREATE OR REPLACE FUNCTION public.ly_commit_mark_sweep() RETURNS integer "
                                         "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'no sweep today'; END $$"));
    const auto next = openSecond();
    EXPECT_NO_THROW(xid = save(*next, QStringLiteral("U7")));
    EXPECT_EQ(provedFor(owner(), *next), xid);
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_UnitSet WHERE UnitCode = 'U7'")).toInt(), 1);
    EXPECT_NO_THROW(save(*next, QStringLiteral("U8")));
    EXPECT_EQ(oldRows(owner()), kOld - ly::CommitProof::kSweepRows);
}

// An owner who is no superuser, as the README makes him: his function sees
// of the session calling it no more than any role's, and names it all the
// same.
TEST_F(DbCommitProof, TheProofNamesItsSessionUnderAnOwnerWhoIsNoSuperuser)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    ly::InstallSettings s = settings();
    s.ownerUser = QStringLiteral("lyt_cp_owner_%1").arg(pid);
    s.ownerPassword = QStringLiteral("cp-owner-%1").arg(pid);
    s.user = QStringLiteral("lyt_cp_user_%1").arg(pid);
    s.password = QStringLiteral("cp-user-%1").arg(pid);
    const QString db = scratchDatabase();
    const ly::Admin superuser(settings());
    {
        Connection server;
        server.open(superuser.params(QStringLiteral("postgres"), true));
        server.executeDirect(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'").arg(s.ownerUser, s.ownerPassword));
    }
    const auto dropRoles = qScopeGuard([&] {
        Connection server;
        server.open(superuser.params(QStringLiteral("postgres"), true));
        server.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.user));
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.ownerUser));
    });
    ly::Admin a(s);
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, ly::Catalog::accountSet(), false);

    Connection login;
    login.open(a.params(db, false));
    const QString xid = save(login, QStringLiteral("U1"));
    EXPECT_EQ(provedFor(login, login), xid);
}
