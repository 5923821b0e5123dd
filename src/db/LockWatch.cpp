// PostgreSQL: lanyue-admin watch, which bounds from outside what PostgreSQL
// cannot bound inside the workstation login: the locks its sessions hold
// through savepoints kept open.
#include "LockWatch.h"

#include "Admin.h"
#include "AdminFailure.h"
#include "RoleName.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ly {

namespace {

// The server's own database: the lock table and the sessions are the
// server's, whatever database each session is on, and this one is there
// whatever the project's databases become.
const QString kWatchDatabase = QStringLiteral("postgres");

// The longest pause between two tries to reach a server that is gone.
constexpr int kLongestRetryMs = 1000;

// The login's role by name (to_regrole, through the session's catalog
// cache) and by oid (pg_get_userbyid): ending a session reads the role it
// runs as by oid, and with both in the cache that needs no lock once the
// table is full. Both come back from the catalog, with a lock, only after the
// role changed.
const char *const kLoginRole =
    "SELECT r.oid AS login, pg_catalog.pg_get_userbyid(r.oid) AS name "
    "FROM (SELECT CAST(pg_catalog.to_regrole(?) AS pg_catalog.oid) AS oid) r";

// Each session of the role (second placeholder) holding more locks on a
// transaction id than the first says, ended in the same statement as it
// is found: the pid read and signalled from one reading of the server's
// sessions. backend_start tells a session still going from another that
// took its pid since.
const char *const kEndHolders =
    "SELECT a.pid, a.datid AS db, pg_catalog.host(a.client_addr) AS client, a.client_port AS port, "
    "CAST(a.backend_start AS pg_catalog.text) AS started, x.locks, "
    "pg_catalog.pg_terminate_backend(a.pid) AS ended "
    "FROM (SELECT l.pid, pg_catalog.count(*) AS locks FROM pg_catalog.pg_locks l "
    "WHERE l.locktype OPERATOR(pg_catalog.=) 'transactionid' GROUP BY l.pid "
    "HAVING pg_catalog.count(*) OPERATOR(pg_catalog.>) CAST(? AS bigint)) x "
    "JOIN pg_catalog.pg_stat_get_activity(CAST(NULL AS integer)) a ON a.pid OPERATOR(pg_catalog.=) x.pid "
    "WHERE a.usesysid OPERATOR(pg_catalog.=) CAST(? AS pg_catalog.oid) "
    "AND a.pid OPERATOR(pg_catalog.<>) pg_catalog.pg_backend_pid()";

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}

} // namespace

QList<LockWatch::ServerRole> LockWatch::serverRoles()
{
    return {{QStringLiteral("pg_signal_backend"), QStringLiteral("lanyue-admin watch 无法结束工作站用户占满服务器锁表的会话")},
            {QStringLiteral("pg_read_all_stats"), QStringLiteral("lanyue-admin watch 说不出它结束的会话来自哪台机器")}};
}

QString LockWatch::missingRoleText(const QString &owner, const ServerRole &role)
{
    return QStringLiteral("数据库所有者 %1 不是服务器角色 %2 的成员，%3：请由超级用户执行 GRANT %2 TO %1。")
        .arg(owner, role.role, role.without);
}

LockWatch::LockWatch(ConnectionParams server, QString login, WatchOptions options,
                     std::function<void(const QString &)> say)
    : server_(std::move(server)), login_(std::move(login)), options_(options), say_(std::move(say))
{
    server_.database = kWatchDatabase;
}

LockWatch::~LockWatch() = default;

void LockWatch::say(const QString &line) const
{
    if (say_)
        say_(line);
}

void LockWatch::connect()
{
    auto c = std::make_unique<Connection>();
    c->open(server_);
    // Ending a session that is already gone is only the server's warning.
    c->executeDirect(QStringLiteral("SET client_min_messages TO error"));
    c->executeDirect(QStringLiteral("SET search_path = pg_catalog, pg_temp"));
    conn_ = std::move(c);
    databases_.clear();
    endedLastTime_.clear();
    try {
        readDatabaseNames();
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
    }
}

void LockWatch::checkRights()
{
    const QList<ServerRole> roles = serverRoles();
    for (int i = 0; i < roles.size(); ++i) {
        if (conn_->scalar(QStringLiteral("SELECT pg_catalog.pg_has_role(CAST(? AS pg_catalog.name), 'USAGE')"),
                          {roles.at(i).role})
                .toBool())
            continue;
        const QString text = missingRoleText(server_.user.trimmed(), roles.at(i));
        if (i == 0)
            throw SchemaError(text);
        say(QStringLiteral("注意：") + text);
    }
    lookUpLogin();
    if (!loginRole_)
        say(QStringLiteral("注意：数据服务器 %1 上还没有数据库用户 %2，它建立后才有它的会话可以监视。").arg(server_.server, login_));
}

void LockWatch::run(const std::atomic_bool &stop)
{
    connect();
    checkRights();
    say(QStringLiteral("开始监视数据服务器 %1（数据库 %2）：每 %3 秒查看一次锁表，结束工作站用户 %4 持有超过 %5 个事务号锁的会话。")
            .arg(server_.server, kWatchDatabase, seconds(options_.intervalMs), login_)
            .arg(options_.mostLocks));
    while (!stop.load()) {
        try {
            look();
            lastFailure_.clear();
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost) {
                reconnect(firstLine(e.message()), stop);
                continue;
            }
            // Said once, not every interval, until a look goes through.
            const QString why = firstLine(e.message());
            if (why != lastFailure_)
                say(QStringLiteral("%1 没能查看锁表：%2").arg(now(), why));
            lastFailure_ = why;
        }
        pause(options_.intervalMs, stop);
    }
    conn_.reset();
    say(QStringLiteral("已停止监视数据服务器 %1。").arg(server_.server));
}

void LockWatch::lookUpLogin()
{
    try {
        const RecordSet rs = conn_->query(QString::fromLatin1(kLoginRole), {login_});
        if (rs.isNull(u"login"))
            loginRole_.reset();
        else
            loginRole_ = rs.toInt64(u"login");
    } catch (const DbError &e) {
        // A role changed since the last look, with the table full: its row
        // cannot be read, and the sessions are those of the role last found.
        if (e.kind() == DbError::ConnectionLost)
            throw;
    }
}

void LockWatch::look()
{
    lookUpLogin();
    if (!loginRole_)
        return;
    const RecordSet rs =
        conn_->query(QString::fromLatin1(kEndHolders), {qlonglong(options_.mostLocks), qlonglong(*loginRole_)});
    QSet<QString> ended;
    for (int i = 0; i < rs.recordCount(); ++i) {
        if (!rs.at(i, u"ended").toBool())
            continue; // gone by itself
        const qint64 pid = rs.at(i, u"pid").toLongLong();
        const QString key = QString::number(pid) + u'|' + RecordSet::variantText(rs.at(i, u"started"));
        ended.insert(key);
        // One that was still going out at the last look was said then.
        if (endedLastTime_.contains(key))
            continue;
        QString client = RecordSet::variantText(rs.at(i, u"client"));
        if (client.isEmpty())
            client = rs.at(i, u"port").isValid() && !rs.at(i, u"port").isNull() && rs.at(i, u"port").toInt() == -1
                         ? QStringLiteral("本机（Unix 套接字）")
                         : QStringLiteral("不明");
        say(QStringLiteral("%1 已结束工作站用户 %2 的会话：数据库 %3，客户端 %4，进程 %5，持有 %6 个事务号锁（上限 %7）。")
                .arg(now(), login_, databaseName(rs.at(i, u"db")), client)
                .arg(pid)
                .arg(rs.at(i, u"locks").toLongLong())
                .arg(options_.mostLocks));
    }
    endedLastTime_ = ended;
}

void LockWatch::readDatabaseNames()
{
    const RecordSet rs = conn_->query(QStringLiteral("SELECT d.oid AS id, d.datname AS name FROM pg_catalog.pg_database d"));
    for (int i = 0; i < rs.recordCount(); ++i)
        databases_.insert(rs.at(i, u"id").toLongLong(), RecordSet::variantText(rs.at(i, u"name")));
}

QString LockWatch::databaseName(const QVariant &oid)
{
    if (!oid.isValid() || oid.isNull())
        return QStringLiteral("（无）");
    const long long id = oid.toLongLong();
    if (!databases_.contains(id)) {
        // pg_database is one of the shared catalogs: read with a lock, which
        // a full table may not have room for; then the oid stands for it.
        try {
            readDatabaseNames();
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost)
                throw;
        }
    }
    return databases_.value(id, QStringLiteral("oid %1").arg(id));
}

void LockWatch::reconnect(const QString &why, const std::atomic_bool &stop)
{
    conn_.reset();
    say(QStringLiteral("%1 与数据服务器 %2 的连接断了（%3），正在重新连接。").arg(now(), server_.server, why));
    int wait = options_.intervalMs;
    while (!stop.load()) {
        pause(wait, stop);
        if (stop.load())
            return;
        try {
            connect();
            say(QStringLiteral("%1 已重新连上数据服务器 %2，继续监视。").arg(now(), server_.server));
            return;
        } catch (const DbError &) {
            conn_.reset();
            wait = std::min(2 * wait, kLongestRetryMs);
        }
    }
}

void LockWatch::pause(int ms, const std::atomic_bool &stop) const
{
    // In slices, so that a stop is seen soon.
    constexpr int kSliceMs = 50;
    for (int left = ms; left > 0 && !stop.load(); left -= kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
}

void Admin::watch(const WatchOptions &options, const std::atomic_bool &stop)
{
    if (settings_.engine != Engine::PostgreSQL)
        throw SchemaError(QStringLiteral("watch 只用于 PostgreSQL：SQLite 的数据库没有各会话共用的锁表。"));
    requireOwner();
    const QString login = settings_.user.trimmed();
    if (login.isEmpty())
        throw SchemaError(QStringLiteral("设置文件 %1 中没有工作站的数据库用户（user），请先执行 init-settings。")
                              .arg(InstallSettings::path()));
    if (!isValidRoleName(login))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(login));
    if (login == settings_.ownerUser.trimmed().toLower())
        throw SchemaError(QStringLiteral("工作站用户就是数据库所有者 %1：watch 只结束工作站用户的会话，不结束它自己所用的数据库用户的。")
                              .arg(login));
    LockWatch w(params(kWatchDatabase, true), login, options, progress_);
    try {
        w.run(stop);
    } catch (const DbError &e) {
        failDb(e, server_, kWatchDatabase);
    }
}

} // namespace ly
