// PostgreSQL: the workstations' role, its password and connection limit, and
// who may connect to a database.
#include "Admin.h"

#include "AdminFailure.h"
#include "DataEnvironment.h"
#include "RoleName.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>

namespace ly {

void Admin::ensureWorkstationRole(bool resetPassword)
{
    if (settings_.engine != Engine::PostgreSQL)
        return;
    const QString role = settings_.user.trimmed();
    if (role.isEmpty())
        throw SchemaError(QStringLiteral("设置文件 %1 中没有工作站的数据库用户（user），请先执行 init-settings。")
                              .arg(InstallSettings::path()));
    if (!isValidRoleName(role))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
    if (role == settings_.ownerUser.trimmed().toLower())
        return;
    if (roleChecked_ && !resetPassword)
        return;
    try {
        Connection &s = serverConnection();
        const bool exists =
            s.scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname OPERATOR(pg_catalog.=) ?"), {role})
                .isValid();
        const bool leftTaken = exists && loginLeftTaken(s, role);
        if (!exists || resetPassword)
            giveWorkstationPassword(s, role, exists);
        limitWorkstationConnections(s, role);
        if (leftTaken)
            giveBackLoginLeftTaken(s, role);
        roleChecked_ = true;
    } catch (const DbError &e) {
        failDb(e, server_, QStringLiteral("postgres"));
    }
}

void Admin::giveWorkstationPassword(Connection &server, const QString &role, bool exists)
{
    if (settings_.password.isEmpty())
        throw SchemaError(QStringLiteral("工作站用户 %1 的密码为空，请先执行 init-settings。").arg(role));
    // Neither the name nor the password can be bound in CREATE ROLE:
    // both travel as bound values into settings of this session and the
    // server quotes them itself. Only the verifier is sent, never the password.
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false), "
                                "pg_catalog.set_config('lanyue.role_secret', ?, false)"),
                 {role, scramVerifier(settings_.password)});
    server.executeDirect(exists
                             ? QStringLiteral("DO $$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I LOGIN PASSWORD %L', "
                                              "pg_catalog.current_setting('lanyue.role_name'), "
                                              "pg_catalog.current_setting('lanyue.role_secret')); END $$")
                             : QStringLiteral("DO $$ BEGIN EXECUTE pg_catalog.format('CREATE ROLE %I LOGIN PASSWORD %L', "
                                              "pg_catalog.current_setting('lanyue.role_name'), "
                                              "pg_catalog.current_setting('lanyue.role_secret')); END $$"));
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_secret', '', false)"));
    say(exists ? QStringLiteral("已重设数据库用户 %1 的密码。").arg(role) : QStringLiteral("已建立数据库用户 %1。").arg(role));
}

void Admin::restoreWorkstationRole(const QString &database)
{
    const QString role = settings_.user.trimmed();
    if (settings_.engine != Engine::PostgreSQL || roleRestored_ || role == settings_.ownerUser.trimmed().toLower())
        return;
    if (!isValidRoleName(role))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
    try {
        Connection &s = serverConnection();
        // The login may also give its role another password, which keeps
        // every workstation out: the settings' one is set again whenever it
        // no longer lets the login in (only then, so that admin runs on two
        // machines at once do not both rewrite the role's row). Before the
        // defaults, whose reset may need a session of the login's own.
        bool letIn = false;
        try {
            Connection probe;
            ConnectionParams p = params(database, false);
            p.skipRoleDefaults = true;
            probe.open(p);
            letIn = true;
        } catch (const DbError &) {
        }
        if (!letIn)
            giveWorkstationPassword(s, role, true);
        // The login may set defaults on its own role, for every database or
        // for one (ALTER ROLE ... SET): the program names what it relies on
        // as it connects, but what else they change is undone here, all of
        // them, wherever they stand.
        const RecordSet set = s.query(
            QStringLiteral("SELECT d.datname AS name FROM pg_catalog.pg_db_role_setting x "
                           "JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) x.setrole "
                           "LEFT JOIN pg_catalog.pg_database d ON d.oid OPERATOR(pg_catalog.=) x.setdatabase "
                           "WHERE r.rolname OPERATOR(pg_catalog.=) ? ORDER BY x.setdatabase"),
            {role});
        if (!set.eof()) {
            QStringList where;
            for (int i = 0; i < set.recordCount(); ++i)
                where << (set.isNull(i, 0) ? QStringLiteral("所有数据库") : set.text(i, 0));
            const QStringList notes = resetWorkstationDefaults(s, role, database);
            say(QStringLiteral("已清除数据库用户 %1 自设的会话默认值（%2）。").arg(role, where.join(QStringLiteral("，"))));
            for (const QString &note : notes)
                say(note);
        }
        roleRestored_ = true;
    } catch (const DbError &e) {
        failDb(e, server_, QStringLiteral("postgres"));
    }
}

QString Admin::workstationLimitText(const QString &role, int limit)
{
    const int workstations = limit / kWorkstationSessions;
    if (workstations < 1)
        return QStringLiteral("工作站用户 %1 的连接数上限设为 %2（CONNECTION LIMIT），不够一个工作站使用（每个工作站最多 %3 个连接），"
                              "请加大数据服务器的 max_connections。")
            .arg(role)
            .arg(limit)
            .arg(kWorkstationSessions);
    return QStringLiteral("工作站用户 %1 的连接数上限设为 %2（CONNECTION LIMIT），可供 %3 个工作站同时使用（每个工作站最多 %4 个连接）。")
        .arg(role)
        .arg(limit)
        .arg(workstations)
        .arg(kWorkstationSessions);
}

int Admin::workstationConnectionLimit(int maxConnections, int superuserReserved, int ownerConnections)
{
    return std::max(0, maxConnections - superuserReserved - std::max(0, ownerConnections));
}

void Admin::limitWorkstationConnections(Connection &server, const QString &role)
{
    const RecordSet rs = server.query(
        QStringLiteral("SELECT CAST(pg_catalog.current_setting('max_connections') AS integer) AS most, "
                       "CAST(pg_catalog.current_setting('superuser_reserved_connections') AS integer) AS reserved, "
                       "(SELECT r.rolconnlimit FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) ?) AS now"),
        {role});
    const int most = rs.toInt(u"most");
    const int reserved = rs.toInt(u"reserved");
    const int limit = workstationConnectionLimit(most, reserved, settings_.ownerConnections);
    if (limit < 1)
        throw SchemaError(QStringLiteral("数据服务器最多 %1 个连接（max_connections），减去超级用户保留的 %2 个和留给数据库所有者的 "
                                         "%3 个（设置 owner_connections）后，工作站用户 %4 没有连接可用。")
                              .arg(most)
                              .arg(reserved)
                              .arg(settings_.ownerConnections)
                              .arg(role));
    // Changed only when it differs: every admin run of every machine would
    // otherwise rewrite the role's row, and two at once fail on each other.
    if (rs.toInt(u"now") == limit)
        return;
    // As in CREATE ROLE, neither the name nor the number goes into the text.
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false), "
                                "pg_catalog.set_config('lanyue.role_limit', ?, false)"),
                 {role, QString::number(limit)});
    server.executeDirect(QStringLiteral(
        "DO $$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I CONNECTION LIMIT %s', "
        "pg_catalog.current_setting('lanyue.role_name'), "
        "CAST(pg_catalog.current_setting('lanyue.role_limit') AS integer)); END $$"));
    say(workstationLimitText(role, limit));
}

void Admin::narrowDatabaseRights(const QString &database, const QString &grantee)
{
    Connection &s = serverConnection();
    // A database name and a checked role name cannot be bound.
    s.executeDirect(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(database));
    if (!grantee.isEmpty()) {
        s.executeDirect(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, grantee));
        s.executeDirect(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, grantee));
    }
    // Only the database's owner can revoke what PUBLIC was given; for anyone
    // else the server revokes nothing and says no more than a warning.
    const bool open = s.scalar(QStringLiteral("SELECT pg_catalog.has_database_privilege('public', CAST(? AS pg_catalog.text), "
                                              "'CONNECT') OR pg_catalog.has_database_privilege('public', "
                                              "CAST(? AS pg_catalog.text), 'TEMPORARY')"),
                               {database, database})
                          .toBool();
    if (open)
        throw SchemaError(QStringLiteral("数据库 %1 仍允许所有用户连接和建立临时表（它不属于 %2）：请由它的所有者或超级用户执行 "
                                         "REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC 后再升级。")
                              .arg(database, settings_.ownerUser.trimmed()));
}

QString Admin::scramVerifier(const QString &password)
{
    constexpr int kIterations = 4096;
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QByteArray pw = password.normalized(QString::NormalizationForm_KC).toUtf8();

    // PBKDF2-HMAC-SHA-256 with one block, as RFC 7677 asks.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, pw);
    mac.addData(salt + QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray salted = u;
    for (int i = 1; i < kIterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < salted.size(); ++k)
            salted[k] = char(salted.at(k) ^ u.at(k));
    }
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = QMessageAuthenticationCode::hash("Server Key", salted, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

} // namespace ly
