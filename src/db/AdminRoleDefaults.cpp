// PostgreSQL: the reset of the defaults the workstation login set on its own
// role, past sessions of the login that hold a row of them changed and
// uncommitted, or take it again as soon as it is free, and what stands once
// the login may log in again.
#include "Admin.h"

#include "AdminFailure.h"
#include "RoleDefaults.h"

#include <QElapsedTimer>
#include <QSet>

#include <chrono>
#include <exception>
#include <future>
#include <thread>
#include <tuple>
#include <utility>

namespace ly {

// The sessions of the login ended, each counted once: those that held a
// change to the rows, and those that waited to change them.
struct Admin::EndedSessions {
    QSet<qint64> holding;
    QSet<qint64> queued;
    QSet<qint64> idle;
};

// The login's sessions there once LOGIN was taken away, each known by its
// process and when it started (a process number the server gives again
// later is another session), and the processes of those the run ended or
// opened itself.
struct Admin::LoginTaken {
    QSet<QString> there;
    QSet<qint64> gone;
    // The transaction of the reset that stood: a row of the defaults
    // written by any other was written since.
    QString resetId;
};

namespace {

// The reset as the owner runs it, for the role named in the session's
// lanyue.role_name (a bound value): the role's name goes in as that
// setting, the databases' names as the catalog holds them.
const char *const kReset = R"sql(DO $$ DECLARE d record; BEGIN
FOR d IN SELECT x.setdatabase AS db, n.datname AS name FROM pg_catalog.pg_db_role_setting x
    JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) x.setrole
    LEFT JOIN pg_catalog.pg_database n ON n.oid OPERATOR(pg_catalog.=) x.setdatabase
    WHERE r.rolname OPERATOR(pg_catalog.=) pg_catalog.current_setting('lanyue.role_name') LOOP
  IF d.db OPERATOR(pg_catalog.=) CAST(0 AS pg_catalog.oid) THEN
    EXECUTE pg_catalog.format('ALTER ROLE %I RESET ALL', pg_catalog.current_setting('lanyue.role_name'));
  ELSIF d.name IS NOT NULL THEN
    EXECUTE pg_catalog.format('ALTER ROLE %I IN DATABASE %I RESET ALL',
                              pg_catalog.current_setting('lanyue.role_name'), d.name);
  END IF;
END LOOP; END $$)sql";

// The login's sessions that hold or wait for a row of its defaults, ended,
// those that wait first, so that none takes a row its holder lets go. The
// holder of a change is found through its waiters: a session changing a row
// that is being changed takes the row's tuple lock, then waits for the
// transaction of the change (the top one where the change was made in a
// savepoint since released: the server resolves it), whose holder the lock
// table names; waiters behind it wait for the tuple lock. Nothing else of
// the login is ended: a transaction that never touched the rows goes on,
// whatever its age. Two bound values: the role, and how long the server
// waits for each session to go. What every role may read, with the sessions
// as the server lists them (pg_stat_activity's joins lock catalogs).
const char *const kEndHolders = R"sql(WITH me AS (
    SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) CAST(? AS pg_catalog.name)),
tuples AS (
    SELECT l.pid, l.granted FROM pg_catalog.pg_locks l
    WHERE l.locktype OPERATOR(pg_catalog.=) 'tuple' AND l.database OPERATOR(pg_catalog.=) CAST(0 AS pg_catalog.oid)
      AND l.relation OPERATOR(pg_catalog.=) CAST('pg_catalog.pg_db_role_setting' AS pg_catalog.regclass)
      AND pg_catalog.format('(%s,%s)', l.page, l.tuple) OPERATOR(pg_catalog.=) ANY (
          SELECT CAST(s.ctid AS pg_catalog.text) FROM pg_catalog.pg_db_role_setting s, me
          WHERE s.setrole OPERATOR(pg_catalog.=) me.oid)),
waiting AS (
    SELECT t.pid FROM tuples t WHERE NOT t.granted
    UNION
    SELECT t.pid FROM tuples t WHERE t.granted AND EXISTS (
        SELECT 1 FROM pg_catalog.pg_locks x
        WHERE x.pid OPERATOR(pg_catalog.=) t.pid AND x.locktype OPERATOR(pg_catalog.=) 'transactionid' AND NOT x.granted)),
holding AS (
    SELECT h.pid FROM pg_catalog.pg_locks w JOIN pg_catalog.pg_locks h
        ON h.locktype OPERATOR(pg_catalog.=) 'transactionid' AND h.granted
       AND h.mode OPERATOR(pg_catalog.=) 'ExclusiveLock' AND h.transactionid OPERATOR(pg_catalog.=) w.transactionid
    WHERE w.locktype OPERATOR(pg_catalog.=) 'transactionid' AND NOT w.granted
      AND w.pid OPERATOR(pg_catalog.=) ANY (SELECT waiting.pid FROM waiting)),
targets AS (
    SELECT p.pid, pg_catalog.bool_or(p.holds) AS holds
    FROM (SELECT holding.pid, true AS holds FROM holding UNION ALL SELECT waiting.pid, false FROM waiting) p
    JOIN pg_catalog.pg_stat_get_activity(NULL) a ON a.pid OPERATOR(pg_catalog.=) p.pid
    WHERE a.usesysid OPERATOR(pg_catalog.=) (SELECT me.oid FROM me)
      AND p.pid OPERATOR(pg_catalog.<>) pg_catalog.pg_backend_pid()
    GROUP BY p.pid),
ordered AS (
    SELECT pg_catalog.array_agg(t.pid ORDER BY t.holds, t.pid) AS pids,
           pg_catalog.array_agg(t.holds ORDER BY t.holds, t.pid) AS holds FROM targets t)
SELECT v.pid, v.holds, pg_catalog.pg_terminate_backend(v.pid, CAST(? AS bigint)) AS ended
FROM ordered o CROSS JOIN LATERAL ROWS FROM (pg_catalog.unnest(o.pids), pg_catalog.unnest(o.holds)) v (pid, holds))sql";

// The login's sessions that are idle, outside a transaction or in one that
// failed (nothing of theirs to commit), told to end, all at once: the
// server's own wait for each takes a tenth of a second, one after another,
// with LOGIN away. One bound value, the role. Their states show to a member of
// the role or of pg_read_all_stats only.
const char *const kEndIdle = R"sql(WITH me AS (
    SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) CAST(? AS pg_catalog.name))
SELECT a.pid, pg_catalog.pg_terminate_backend(a.pid) AS told
FROM pg_catalog.pg_stat_get_activity(NULL) a
WHERE a.usesysid OPERATOR(pg_catalog.=) (SELECT me.oid FROM me)
  AND a.pid OPERATOR(pg_catalog.<>) pg_catalog.pg_backend_pid()
  AND a.state OPERATOR(pg_catalog.=) ANY (ARRAY['idle', 'idle in transaction (aborted)']))sql";

// The server processes of the login's sessions, other than the one asking,
// with when each started and its client address as the server shows it to
// the one asking: what every role may read (the address only a superuser or
// a member of the login's role or of pg_read_all_stats). One bound value,
// the role.
const char *const kLoginSessions = R"sql(SELECT a.pid, CAST(a.backend_start AS pg_catalog.text) AS started,
       pg_catalog.host(a.client_addr) AS client_addr, a.client_port
FROM pg_catalog.pg_stat_get_activity(NULL) a
JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) a.usesysid
WHERE r.rolname OPERATOR(pg_catalog.=) CAST(? AS pg_catalog.name) AND a.pid OPERATOR(pg_catalog.<>) pg_catalog.pg_backend_pid())sql";

// A session of the login as kLoginSessions lists it: its process and when
// it started.
QString sessionKey(const RecordSet &rs, int i)
{
    return rs.at(i, u"pid").toString() + u'@' + rs.at(i, u"started").toString();
}

// Of the server processes listed (bound as one array), those still there.
const char *const kStillThere = R"sql(SELECT a.pid FROM pg_catalog.pg_stat_get_activity(NULL) a
WHERE a.pid OPERATOR(pg_catalog.=) ANY (CAST(? AS integer[])))sql";

// A role's LOGIN and connection limit, the name and the number going in
// as bound values of the session's settings.
void setLogin(Connection &server, const QString &role, bool login, int limit)
{
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false), "
                                "pg_catalog.set_config('lanyue.role_limit', ?, false)"),
                 {role, QString::number(limit)});
    // The word is one of two fixed ones; the name and the number are bound.
    server.executeDirect(QStringLiteral("DO $$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I %1 CONNECTION LIMIT %s', "
                                        "pg_catalog.current_setting('lanyue.role_name'), "
                                        "CAST(pg_catalog.current_setting('lanyue.role_limit') AS integer)); END $$")
                             .arg(login ? QStringLiteral("LOGIN") : QStringLiteral("NOLOGIN")));
}

// The reset, on a session of its own as the owner, in a transaction, so
// that the session asking may meanwhile end what it waits for, and after
// it those that wait to change the rows again before it commits. Each step
// a future: the session opened (its process), the reset run, the commit
// (told by commit()). Left without commit(), the reset is rolled back.
class ResetBeside {
public:
    ResetBeside(const ConnectionParams &owner, const QString &role)
    {
        opened_ = openedPromise_.get_future();
        reset_ = resetPromise_.get_future();
        done_ = donePromise_.get_future();
        thread_ = std::thread([this, owner, role, go = goPromise_.get_future()]() mutable { run(owner, role, go); });
    }
    ~ResetBeside()
    {
        if (!told_)
            goPromise_.set_value(false);
        thread_.join();
    }
    ResetBeside(const ResetBeside &) = delete;
    ResetBeside &operator=(const ResetBeside &) = delete;

    // The session's process and the id of its transaction, as the rows it
    // writes hold it; throws what its open threw.
    std::pair<qint64, QString> opened() { return opened_.get(); }
    bool resetRunning() { return reset_.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; }
    // Throws what the reset threw.
    void reset() { reset_.get(); }
    // Throws what the commit threw.
    void commit()
    {
        told_ = true;
        goPromise_.set_value(true);
        done_.get();
    }

private:
    void run(const ConnectionParams &owner, const QString &role, std::future<bool> &go)
    {
        int step = 0;
        try {
            Connection c;
            c.open(owner);
            c.executeDirect(QStringLiteral("SET client_min_messages TO warning"));
            c.executeDirect(QStringLiteral("SET search_path = pg_catalog, pg_temp"));
            c.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false)"), {role});
            Transaction t(c);
            const RecordSet me = c.query(QStringLiteral(
                "SELECT pg_catalog.pg_backend_pid() AS pid, "
                "CAST(CAST(pg_catalog.pg_current_xact_id() AS pg_catalog.xid) AS pg_catalog.text) AS id"));
            openedPromise_.set_value({me.at(0, u"pid").toLongLong(), me.at(0, u"id").toString()});
            step = 1;
            c.executeDirect(QString::fromLatin1(kReset));
            resetPromise_.set_value();
            step = 2;
            if (go.get())
                t.commit();
            donePromise_.set_value();
        } catch (...) {
            const std::exception_ptr e = std::current_exception();
            if (step < 1)
                openedPromise_.set_exception(e);
            if (step < 2)
                resetPromise_.set_exception(e);
            donePromise_.set_exception(e);
        }
    }

    std::promise<std::pair<qint64, QString>> openedPromise_;
    std::promise<void> resetPromise_;
    std::promise<void> donePromise_;
    std::promise<bool> goPromise_;
    std::future<std::pair<qint64, QString>> opened_;
    std::future<void> reset_;
    std::future<void> done_;
    bool told_ = false;
    std::thread thread_;
};

// Ends, on `ends`, the login's sessions that hold or wait for a row of its
// defaults, adding each to those that held or those that waited; true when
// it ended one.
bool endHolders(Connection &ends, const QString &role, QSet<qint64> &holding, QSet<qint64> &queued, int waitMs)
{
    const RecordSet rs = ends.query(QString::fromLatin1(kEndHolders), {role, qlonglong(waitMs)});
    bool any = false;
    for (int i = 0; i < rs.recordCount(); ++i) {
        if (!rs.at(i, u"ended").toBool())
            continue;
        const qint64 pid = rs.at(i, u"pid").toLongLong();
        if (holding.contains(pid) || queued.contains(pid))
            continue;
        (rs.at(i, u"holds").toBool() ? holding : queued).insert(pid);
        any = true;
    }
    return any;
}

// Ends, on `ends`, the login's idle sessions, and adds to `idle` each that
// has gone within `waitMs`.
void endIdle(Connection &ends, const QString &role, QSet<qint64> &idle, int waitMs)
{
    const RecordSet told = ends.query(QString::fromLatin1(kEndIdle), {role});
    QSet<qint64> going;
    for (int i = 0; i < told.recordCount(); ++i)
        if (told.at(i, u"told").toBool())
            going.insert(told.at(i, u"pid").toLongLong());
    QElapsedTimer since;
    since.start();
    while (!going.isEmpty()) {
        QStringList pids;
        for (const qint64 pid : std::as_const(going))
            pids << QString::number(pid);
        const RecordSet there = ends.query(QString::fromLatin1(kStillThere),
                                           {QStringLiteral("{%1}").arg(pids.join(u','))});
        QSet<qint64> left;
        for (int i = 0; i < there.recordCount(); ++i)
            left.insert(there.at(i, u"pid").toLongLong());
        for (const qint64 pid : std::as_const(going))
            if (!left.contains(pid))
                idle.insert(pid);
        going = left;
        if (going.isEmpty() || since.elapsed() > waitMs)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A session of the login as the last look found it holding a change to
// the rows: its process and where it connected from.
struct Holder {
    qint64 pid = 0;
    QString address; // the client's address; empty: a local socket, or not shown
    bool shown = false;
};

// The holders of a change to the rows as `server` shows them.
QVector<Holder> holdersOf(Connection &server, const QString &role)
{
    const RecordSet rs = server.query(RoleDefaults::heldByStatement(), {role});
    QVector<Holder> out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out.append({rs.at(i, u"pid").toLongLong(), rs.at(i, u"client_addr").toString().trimmed(),
                    !rs.at(i, u"client_port").isNull()});
    return out;
}

// Where the server shows the owner no client address of the login's
// sessions (he is neither a superuser nor a member of the login's role or of
// pg_read_all_stats), a session of the login's own, which LOGIN lets in
// again by now, reads them: every role sees its own sessions whole. Where
// that session does not open either, they stay unknown.
void showAddresses(QVector<Holder> &holders, const ConnectionParams &asLogin)
{
    QStringList hidden;
    for (const Holder &h : std::as_const(holders))
        if (!h.shown)
            hidden << QString::number(h.pid);
    if (hidden.isEmpty())
        return;
    try {
        Connection c;
        c.open(asLogin);
        const RecordSet rs = c.query(QStringLiteral("SELECT a.pid, pg_catalog.host(a.client_addr) AS client_addr, "
                                                    "a.client_port FROM pg_catalog.pg_stat_activity a "
                                                    "WHERE a.pid OPERATOR(pg_catalog.=) ANY (CAST(? AS integer[]))"),
                                     {QStringLiteral("{%1}").arg(hidden.join(u','))});
        for (int i = 0; i < rs.recordCount(); ++i)
            for (Holder &h : holders)
                if (h.pid == rs.at(i, u"pid").toLongLong() && !rs.at(i, u"client_port").isNull()) {
                    h.address = rs.at(i, u"client_addr").toString().trimmed();
                    h.shown = true;
                }
    } catch (const DbError &) {
    }
}

// Where a session shows in what the run says: its process and the client
// address it connected from.
QString namedSessions(const QVector<Holder> &sessions)
{
    QStringList pids;
    for (const Holder &h : sessions)
        pids << QStringLiteral("%1（客户端 %2）")
                    .arg(h.pid)
                    .arg(!h.shown ? QStringLiteral("不明") : h.address.isEmpty() ? QStringLiteral("本机 Unix 套接字") : h.address);
    return pids.join(QStringLiteral("、"));
}

// What stands when a session of the login holds a change to the rows once
// the reset is done and LOGIN is back, or has set a default again since the
// reset (`left`: where, as the clear's line names them): the processes among
// which the change's transaction is, those that connected since LOGIN is
// back (one of which may have set it), each with where it connected from,
// and what the administrator can do.
QString stillHeldText(const QString &role, const QVector<Holder> &holders, const QStringList &left,
                      const QVector<Holder> &late, bool idleEnded)
{
    QString what;
    if (!holders.isEmpty())
        what = QStringLiteral("数据库用户 %1 的会话默认值清除后又被该用户的会话改动而未提交（持有这一改动的事务在进程 %2之中），"
                              "工作站登录时清除不了，会等到锁超时而被拒绝。")
                   .arg(role, namedSessions(holders));
    // A holder's session may have set them too: told of, it is what stands.
    if (holders.isEmpty() && !left.isEmpty())
        what += QStringLiteral("数据库用户 %1 的会话默认值清除后又被该用户的会话设了（%2），设它的会话随时可能再改动而不提交。")
                    .arg(role, left.join(QStringLiteral("，")));
    if (!late.isEmpty())
        what += (what.isEmpty() ? QStringLiteral("数据库用户 %1 有 %2 个会话").arg(role).arg(late.size())
                                : QStringLiteral("该用户另有 %1 个会话").arg(late.size())) +
                QStringLiteral("在恢复登录权限后才连上（进程 %1），随时可能改动该用户的会话默认值而不提交，"
                               "本次运行看不出它们会不会这样做；若改动了，工作站登录时清除不了，会等到锁超时而被拒绝。")
                    .arg(namedSessions(late));
    if (!idleEnded)
        return what + QStringLiteral("请再运行 lanyue-admin upgrade --all --end-idle-sessions：它在取消登录权限期间也结束该用户的空闲会话，"
                                     "使它们不能在恢复登录权限后再改动。");
    return what + QStringLiteral("这些会话在取消登录权限期间不是空闲的，或是恢复登录权限后才连上的：请以数据库所有者或超级用户结束它们"
                                 "（SELECT pg_terminate_backend(进程号)），查明它们来自哪台机器，再运行 lanyue-admin upgrade --all。");
}

// Where sessions of the login connected once LOGIN was back and neither
// hold a change to the rows nor set a default by the last look: most are
// the workstations' own, opened again for their next action after the run
// ended their idle ones. The clear stands; they are named, since one of
// them may still take a row later, which no run can see.
QString lateNote(const QString &role, const QVector<Holder> &late)
{
    return QStringLiteral("注意：数据库用户 %1 有 %2 个会话在恢复登录权限后才连上（进程 %3），到最后一次查看时没有改动该用户的会话默认值，"
                          "多半是工作站为下一个操作重新连上的会话；若其中哪个以后改动而不提交，工作站登录时会被告知会话默认值正被改动，"
                          "那时请再运行 lanyue-admin upgrade --all --end-idle-sessions。")
        .arg(role)
        .arg(late.size())
        .arg(namedSessions(late));
}

// Where sessions of the login that were there when LOGIN went are there
// still, once the clear stands: they may take a row again at any time.
QString survivorsNote(const QString &role, int survivors, bool idleEnded)
{
    const QString what = QStringLiteral("注意：数据库用户 %1 另有 %2 个会话在取消登录权限之前就已连上，没有结束，仍可能再改动该用户的会话默认值")
                             .arg(role)
                             .arg(survivors);
    if (idleEnded)
        return what + QStringLiteral("（它们当时不是空闲的）。");
    return what + QStringLiteral("；工作站登录时若又被告知会话默认值正被改动，请运行 lanyue-admin upgrade --all --end-idle-sessions。");
}

} // namespace

QStringList Admin::resetWorkstationDefaults(Connection &server, const QString &role, const QString &database)
{
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false)"), {role});
    // In the common case nothing holds the rows: they are reset at once,
    // and the login keeps its LOGIN throughout. A session of the login that
    // may hold one (RoleDefaults::heldByStatement) would make the reset wait
    // until its lock timeout, every time.
    const auto heldByLogin = [&] { return !server.query(RoleDefaults::heldByStatement(), {role}).eof(); };
    if (!heldByLogin()) {
        try {
            server.executeDirect(QString::fromLatin1(kReset));
            // Taken again the moment the reset committed, by a session that
            // was there all along: as if found before.
            if (!heldByLogin())
                return {};
        } catch (const DbError &e) {
            // Taken meanwhile, by the login or by another role.
            if (e.kind() != DbError::Busy || !heldByLogin())
                throw;
        }
    }
    const LoginTaken taken = resetWithLoginTaken(server, role, database);
    // A session of the login left alone (idle, or in a transaction of its
    // own) may take a row again as soon as the reset committed or LOGIN is
    // back: then every workstation is refused at its lock timeout, and the
    // run must not end as if the defaults were cleared. So may a client that
    // lost its session to this run and logs in again the moment LOGIN is
    // back, in a loop: the last look comes once it has had the time a login
    // takes. What fails the run is what it finds then: a change held, or a
    // default set again since the reset. A session that connected since
    // LOGIN is back and did neither is named only: the workstations' own
    // sessions, ended idle by the run and opened again for their next save,
    // are such sessions, and no run could finish while the office works.
    std::this_thread::sleep_for(std::chrono::milliseconds(kLastLookAfterMs));
    QVector<Holder> still = holdersOf(server, role);
    const RecordSet set = server.query(
        QStringLiteral("SELECT d.datname AS name FROM pg_catalog.pg_db_role_setting x "
                       "JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) x.setrole "
                       "LEFT JOIN pg_catalog.pg_database d ON d.oid OPERATOR(pg_catalog.=) x.setdatabase "
                       "WHERE r.rolname OPERATOR(pg_catalog.=) ? "
                       "AND NOT x.xmin OPERATOR(pg_catalog.=) CAST(CAST(? AS pg_catalog.text) AS pg_catalog.xid) "
                       "ORDER BY x.setdatabase"),
        {role, taken.resetId});
    QStringList left;
    for (int i = 0; i < set.recordCount(); ++i)
        left << (set.isNull(i, 0) ? QStringLiteral("所有数据库") : set.text(i, 0));
    const RecordSet now = server.query(QString::fromLatin1(kLoginSessions), {role});
    QSet<qint64> held;
    for (const Holder &h : std::as_const(still))
        held.insert(h.pid);
    QVector<Holder> late;
    int survivors = 0;
    for (int i = 0; i < now.recordCount(); ++i) {
        const qint64 pid = now.at(i, u"pid").toLongLong();
        if (taken.there.contains(sessionKey(now, i)))
            survivors += taken.gone.contains(pid) ? 0 : 1;
        else if (!held.contains(pid))
            late.append({pid, now.at(i, u"client_addr").toString().trimmed(), !now.at(i, u"client_port").isNull()});
    }
    ConnectionParams asLogin = params(database, false);
    asLogin.skipRoleDefaults = true;
    if (!still.isEmpty() || !left.isEmpty()) {
        showAddresses(still, asLogin);
        showAddresses(late, asLogin);
        throw SchemaError(stillHeldText(role, still, left, late, endIdleSessions_));
    }
    QStringList notes;
    if (!late.isEmpty()) {
        showAddresses(late, asLogin);
        notes << lateNote(role, late);
    }
    if (survivors > 0)
        notes << survivorsNote(role, survivors, endIdleSessions_);
    return notes;
}

Admin::LoginTaken Admin::resetWithLoginTaken(Connection &server, const QString &role, const QString &database)
{
    // A role's sessions may be ended by a superuser, a member of the role or
    // of pg_signal_backend (which the README's superuser step gives the
    // owner), or by another session of the role itself: an owner without
    // those rights ends them from a session of the login's own, opened with
    // the settings' password before LOGIN goes, since no new one opens then.
    // Which sessions are idle shows likewise to a member of the role or of
    // pg_read_all_stats only, and to the role's own sessions.
    const RecordSet may = server.query(
        QStringLiteral("SELECT pg_catalog.pg_has_role(CAST(? AS pg_catalog.name), 'USAGE') AS member, "
                       "pg_catalog.pg_has_role('pg_signal_backend', 'USAGE') AS signals, "
                       "pg_catalog.pg_has_role('pg_read_all_stats', 'USAGE') AS reads"),
        {role});
    const bool member = may.at(0, u"member").toBool();
    const bool ownerMay = member || may.at(0, u"signals").toBool();
    const bool ownerSees = member || may.at(0, u"reads").toBool();
    std::unique_ptr<Connection> asLogin;
    if (!ownerMay || (endIdleSessions_ && !ownerSees)) {
        ConnectionParams p = params(database, false);
        p.skipRoleDefaults = true;
        try {
            asLogin = std::make_unique<Connection>();
            asLogin->open(p);
        } catch (const DbError &e) {
            if (!ownerMay)
                throw SchemaError(QStringLiteral("数据库用户 %1 的另一个会话改动了它的会话默认值而一直未提交，数据库所有者 %2 无权结束该会话"
                                                 "（他不是 pg_signal_backend 的成员），以 %1 连接数据库 %3 结束它也没有成功：%4。"
                                                 "请由超级用户执行 GRANT pg_signal_backend TO %2 后再升级。")
                                      .arg(role, settings_.ownerUser.trimmed(), database, firstLine(e.message())));
            throw SchemaError(QStringLiteral("数据库用户 %1 的另一个会话改动了它的会话默认值而一直未提交；数据库所有者 %2 看不到该用户哪些会话空闲"
                                             "（他不是 pg_read_all_stats 的成员），以 %1 连接数据库 %3 结束它们也没有成功：%4。"
                                             "请由超级用户执行 GRANT pg_read_all_stats TO %2 后再升级。")
                                  .arg(role, settings_.ownerUser.trimmed(), database, firstLine(e.message())));
        }
    }
    Connection &ends = asLogin ? *asLogin : server;
    const int limit =
        server.scalar(QStringLiteral("SELECT r.rolconnlimit FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) ?"),
                      {role})
            .toInt();
    // A change to the role's own row, not to those of its defaults: it
    // waits for none of them. The limit 0 beside it marks it as this
    // command's, for a later run to find if this one ends before it gives
    // LOGIN back.
    setLogin(server, role, false, 0);
    LoginTaken taken;
    EndedSessions ended;
    const auto sayEnded = [&] {
        if (!ended.holding.isEmpty())
            say(QStringLiteral("已结束数据库用户 %1 的 %2 个会话：它们改动了该用户的会话默认值而一直未提交。")
                    .arg(role)
                    .arg(ended.holding.size()));
        if (!ended.queued.isEmpty())
            say(QStringLiteral("已结束数据库用户 %1 的 %2 个会话：它们正等着改动该用户的会话默认值。").arg(role).arg(ended.queued.size()));
        if (!ended.idle.isEmpty())
            say(QStringLiteral("已结束数据库用户 %1 的 %2 个空闲会话，以免它们在恢复登录权限后又改动该用户的会话默认值。")
                    .arg(role)
                    .arg(ended.idle.size()));
    };
    try {
        // Who is there once no new session can come: all that may be left.
        const RecordSet rs = server.query(QString::fromLatin1(kLoginSessions), {role});
        for (int i = 0; i < rs.recordCount(); ++i)
            taken.there.insert(sessionKey(rs, i));
        if (asLogin)
            taken.gone.insert(asLogin->scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong());
        // Those idle now, and once the reset committed those whose
        // transaction ended meanwhile, none of which can come back before
        // LOGIN does.
        if (endIdleSessions_)
            endIdle(ends, role, ended.idle, kHolderEndWaitMs);
        taken.resetId = resetPastHolders(server, ends, role, ended);
        if (endIdleSessions_)
            endIdle(ends, role, ended.idle, kHolderEndWaitMs);
    } catch (...) {
        sayEnded();
        giveLoginBack(role, limit, false);
        throw;
    }
    sayEnded();
    giveLoginBack(role, limit, true);
    say(QStringLiteral("为清除会话默认值，已暂时取消数据库用户 %1 的登录权限（LOGIN），清除后已恢复。").arg(role));
    taken.gone += ended.holding + ended.queued + ended.idle;
    return taken;
}

QString Admin::resetPastHolders(Connection &server, Connection &ends, const QString &role, EndedSessions &ended)
{
    const ConnectionParams owner = params(QStringLiteral("postgres"), true);
    QElapsedTimer since;
    since.start();
    for (;;) {
        bool endedAny = false;
        std::exception_ptr failure;
        QString id;
        {
            ResetBeside beside(owner, role);
            qint64 pid = 0;
            std::tie(pid, id) = beside.opened();
            while (beside.resetRunning()) {
                const QVariant waits = server.scalar(
                    QStringLiteral("SELECT a.wait_event_type FROM pg_catalog.pg_stat_get_activity(CAST(? AS integer)) a"),
                    {pid});
                if (waits.toString() == u"Lock")
                    endedAny = endHolders(ends, role, ended.holding, ended.queued, kHolderEndWaitMs) || endedAny;
            }
            try {
                beside.reset();
                // Whoever queued to change the rows meanwhile would do so
                // the moment the reset commits.
                endedAny = endHolders(ends, role, ended.holding, ended.queued, kHolderEndWaitMs) || endedAny;
                beside.commit();
            } catch (const DbError &) {
                failure = std::current_exception();
            }
        }
        if (!failure) {
            // Done when no row of the defaults was written since (a row
            // left by the reset holds only what the owner may not reset).
            if (!server
                     .scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_db_role_setting x JOIN pg_catalog.pg_roles r "
                                            "ON r.oid OPERATOR(pg_catalog.=) x.setrole WHERE r.rolname OPERATOR(pg_catalog.=) ? "
                                            "AND NOT x.xmin OPERATOR(pg_catalog.=) CAST(CAST(? AS pg_catalog.text) AS pg_catalog.xid)"),
                             {role, id})
                     .isValid())
                return id;
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const DbError &e) {
                // A lock timeout with nothing of the login's ended: the rows
                // are held by another role. XX000: a row changed and
                // committed by another session while the reset waited for
                // it ("tuple concurrently updated"), which a new round takes.
                if (e.kind() == DbError::ConnectionLost || (!endedAny && e.nativeCode().trimmed() != u"XX000"))
                    throw;
            }
        }
        if (since.elapsed() > kDefaultsResetWithinMs) {
            if (failure)
                std::rethrow_exception(failure);
            throw SchemaError(QStringLiteral("数据库用户 %1 的会话默认值在 %2 秒内一再被该用户的会话改动，没能清除。")
                                  .arg(role)
                                  .arg(kDefaultsResetWithinMs / 1000));
        }
    }
}

void Admin::giveLoginBack(const QString &role, int limit, bool orThrow)
{
    // On a session of its own: the one that took it may be the one that
    // failed. Tried twice.
    QString why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Connection c;
            openOwner(c, QStringLiteral("postgres"));
            setLogin(c, role, true, limit);
            return;
        } catch (const DbError &e) {
            why = firstLine(e.message());
        } catch (const SchemaError &e) {
            why = e.message();
        }
    }
    const QString text = QStringLiteral("没能恢复数据库用户 %1 的登录权限（LOGIN）：%2。在恢复之前工作站都无法登录，请再运行 lanyue-admin upgrade --all。")
                             .arg(role, why);
    if (orThrow)
        throw SchemaError(text);
    say(text);
}

bool Admin::loginLeftTaken(Connection &server, const QString &role)
{
    return server
        .scalar(QStringLiteral("SELECT NOT r.rolcanlogin AND r.rolconnlimit OPERATOR(pg_catalog.=) 0 "
                               "FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) ?"),
                {role})
        .toBool();
}

void Admin::giveBackLoginLeftTaken(Connection &server, const QString &role)
{
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false)"), {role});
    server.executeDirect(QStringLiteral("DO $$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I LOGIN', "
                                        "pg_catalog.current_setting('lanyue.role_name')); END $$"));
    say(QStringLiteral("已恢复数据库用户 %1 的登录权限（LOGIN）：上一次 lanyue-admin 为清除它的会话默认值暂时取消了它，没能恢复。").arg(role));
}

} // namespace ly
