#include "core/Rights.h"

#include "core/MessageSeam.h"
#include "db/BesideSession.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Platform.h"

#include <QSysInfo>
#include <QtGlobal>

#include <tuple>
#include <utility>


namespace ly {

namespace {

std::optional<QString> g_hostOverride;
std::optional<QString> g_userOverride;

struct FunctionRow {
    bool found = false;
    int id = 0;
    QString description;
};

// The function row of a right code; a code on several rows counts by the one
// with the lowest function code, so the answer never depends on row order.
FunctionRow readFunction(Connection &conn, const QString &rightCode)
{
    FunctionRow f;
    const QString code = rightCode.trimmed();
    if (code.isEmpty())
        return f; // folders without a dispatch code must not lend a blank code their right
    RecordSet rs = conn.query(QStringLiteral("SELECT ID, gnms FROM xt_xtgnb WHERE gnsy = ? ORDER BY gnbm") +
                                  Dialect::limit(1),
                              {code});
    if (rs.eof())
        return f;
    f.found = true;
    f.id = rs.isNull(u"ID") ? 0 : rs.toInt(u"ID");
    f.description = rs.trimmed(u"gnms");
    return f;
}

bool grants(const QString &rights, int id)
{
    return id >= 1 && id <= rights.size() && rights.at(id - 1) == u'1';
}

bool checkGranted(Connection &conn, const FunctionRow &f, const QString &operatorCode)
{
    if (!f.found || f.id < 1)
        return false;
    const QString op = operatorCode.trimmed();
    RecordSet own = conn.query(QStringLiteral("SELECT AuthorityID FROM Gy_Czygl WHERE czybm = ?"), {op});
    if (!own.eof() && grants(own.text(u"AuthorityID"), f.id))
        return true;
    RecordSet groups = conn.query(QStringLiteral("SELECT b.AuthorityID FROM System_UserGroupInfo a "
                                                 "JOIN System_UserGroup b ON a.groupid = b.groupid "
                                                 "WHERE a.userid = ?"),
                                  {op});
    for (; !groups.eof(); groups.moveNext())
        if (grants(groups.text(u"AuthorityID"), f.id))
            return true;
    return false;
}

// A text as a value for a NOT NULL column: a null QString would be bound as NULL.
QString nonNull(const QString &value)
{
    return value.isNull() ? QString::fromLatin1("") : value;
}

// Cuts a value to what its column holds, so that a long computer name or
// description does not cost the whole log row.
QString fitted(const Connection &conn, const char *column, const QString &value)
{
    const TableDef *t = conn.catalog().table(u"System_Log");
    const ColumnDef *c = t ? t->column(QString::fromLatin1(column)) : nullptr;
    if (!c || c->length <= 0 || value.size() <= c->length)
        return nonNull(value);
    QString cut = value.left(c->length);
    if (cut.size() > 0 && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

void writeLog(Connection &conn, const QString &operatorCode, const QString &description, bool entry)
{
    // The engine numbers the row, inside the insert: a row written by hand
    // at the top of the range stops no later one. A row written by hand at
    // the number the engine gives next collides on the key, and the next try
    // takes another.
    // Outside a transaction no BEGIN checked the set's version: the row is
    // written only on a set of the program's own.
    const bool checked = conn.inTransaction();
    const Connection::SchemaVersionTerm version =
        checked ? Connection::SchemaVersionTerm{QStringLiteral("1 = 1"), {}} : conn.schemaVersionTerm();
    const QString sql = QStringLiteral("INSERT INTO System_Log (GeginDate, userid, WorkstationName, WorkList, "
                                       "SystemName, NetUserName, State) SELECT %1, ?, ?, ?, ?, ?, ? WHERE %2")
                            .arg(conn.dialect().now(), version.sql);
    const QVariantList args = QVariantList{fitted(conn, "userid", operatorCode),
                                           fitted(conn, "WorkstationName", GetWorkstationName()),
                                           fitted(conn, "WorkList", description),
                                           QStringLiteral("rozidu"),
                                           fitted(conn, "NetUserName", GetNetUserName()),
                                           entry ? QStringLiteral("进入") : QStringLiteral("完成")} +
                              version.args;
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The log is written beside the caller's work, not as part of it:
        // inside a caller's transaction a failed insert must not spoil it.
        bool savepoint = false;
        bool duplicate = false;
        try {
            if (conn.inTransaction()) {
                conn.beginTrans();
                savepoint = true;
            }
            const long long written = conn.execute(sql, args);
            if (savepoint)
                conn.commitTrans();
            if (written == 0 && !checked)
                conn.refuseIfOtherSchemaVersion();
            return;
        } catch (const DbError &e) {
            if (e.isSchemaVersion())
                throw;
            duplicate = e.kind() == DbError::Duplicate;
        } catch (...) {
        }
        if (savepoint) {
            try {
                conn.rollbackTrans();
            } catch (...) {
            }
        }
        if (!duplicate)
            return; // the function opens all the same
    }
}

// The usage-log row of the function `rightCode` written by one statement
// that finds the function row as readFunction finds it and, when
// `checkGrant`, writes only when the operator's own string or a group's
// grants its position (as checkGranted decides): the row written is the
// answer, so the common case of an action costs one round trip. Outside a
// transaction the statement spoils nothing when it fails; inside a caller's
// it runs in a savepoint of its own, as the log rows always have. True when
// the row was written; false when it was not (refused, no function row, or
// a failure other than a lost connection, which throws): the caller then
// finds out why by the reads. `beside`: see CheckRightBeforeAction.
bool logInOneStatement(Connection &conn, const QString &rightCode, const QString &operatorCode, bool entry,
                       bool checkGrant, bool beside)
{
    const QString code = rightCode.trimmed();
    if (code.isEmpty())
        return false;
    QString description = QStringLiteral("TRIM(f.gnms)");
    // Cut to the log's column as fitted() cuts what it writes, where the
    // function's description could hold more.
    const TableDef *logTable = conn.catalog().table(u"System_Log");
    const TableDef *functions = conn.catalog().table(u"xt_xtgnb");
    const ColumnDef *into = logTable ? logTable->column(QStringLiteral("WorkList")) : nullptr;
    const ColumnDef *from = functions ? functions->column(QStringLiteral("gnms")) : nullptr;
    if (into && into->length > 0 && (!from || from->length <= 0 || from->length > into->length))
        description = QStringLiteral("SUBSTR(%1, 1, %2)").arg(description).arg(into->length);
    QString sql = QStringLiteral("INSERT INTO System_Log (GeginDate, userid, WorkstationName, WorkList, SystemName, "
                                 "NetUserName, State) SELECT %1, ?, ?, %2, ?, ?, ? FROM (SELECT ID, gnms FROM xt_xtgnb "
                                 "WHERE gnsy = ? ORDER BY gnbm%3) f")
                      .arg(conn.dialect().now(), description, Dialect::limit(1));
    QVariantList args{fitted(conn, "userid", operatorCode),
                      fitted(conn, "WorkstationName", GetWorkstationName()),
                      QStringLiteral("rozidu"),
                      fitted(conn, "NetUserName", GetNetUserName()),
                      entry ? QStringLiteral("进入") : QStringLiteral("完成"),
                      code};
    if (checkGrant) {
        const QString op = operatorCode.trimmed();
        sql += QStringLiteral(" WHERE f.ID >= 1 AND (EXISTS (SELECT 1 FROM Gy_Czygl o WHERE o.czybm = ? AND "
                              "SUBSTR(o.AuthorityID, f.ID, 1) = '1') OR EXISTS (SELECT 1 FROM System_UserGroupInfo a "
                              "JOIN System_UserGroup b ON a.groupid = b.groupid WHERE a.userid = ? AND "
                              "SUBSTR(b.AuthorityID, f.ID, 1) = '1'))");
        args << op << op;
    }
    const bool savepoint = conn.inTransaction();
    // Outside a transaction no BEGIN checked the set's version: the row is
    // written only on a set of the program's own, and a row not written
    // asks why before the reads do.
    if (!savepoint) {
        const Connection::SchemaVersionTerm version = conn.schemaVersionTerm();
        sql += (checkGrant ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + version.sql;
        args += version.args;
    }
    if (beside && !savepoint && conn.dialect().isPostgres()) {
        // When that session cannot be had (the server's connection limit, a
        // second loss) the row goes on the connection itself, committing on
        // its own as before.
        try {
            if (onBesideSession(conn, [&](Connection &c) { return c.execute(sql, args) == 1; }))
                return true;
            conn.refuseIfOtherSchemaVersion();
            return false;
        } catch (const DbError &e) {
            if (e.isSchemaVersion())
                throw;
            if (e.kind() != DbError::ConnectionLost)
                return false;
            conn.closeAutonomous();
        }
    }
    try {
        if (savepoint)
            conn.beginTrans();
        const long long written = conn.execute(sql, args);
        if (savepoint)
            conn.commitTrans();
        if (written != 1 && !savepoint)
            conn.refuseIfOtherSchemaVersion();
        return written == 1;
    } catch (const DbError &e) {
        if (savepoint) {
            try {
                conn.rollbackTrans();
            } catch (...) {
            }
        }
        if (e.kind() == DbError::ConnectionLost)
            throw;
    } catch (...) {
        if (savepoint) {
            try {
                conn.rollbackTrans();
            } catch (...) {
            }
        }
    }
    return false;
}

} // namespace

QString rightRefusedMessage()
{
    return QStringLiteral("没有权限,请与管理员联系！   ");
}

namespace {

// Reads made inside a caller's transaction run in a savepoint of their own:
// on PostgreSQL a failed statement would otherwise end the caller's work.
template <typename Fn>
auto guardedReads(Connection &conn, Fn fn) -> decltype(fn())
{
    if (!conn.inTransaction())
        return fn();
    conn.beginTrans();
    try {
        auto result = fn();
        conn.commitTrans();
        return result;
    } catch (...) {
        try {
            conn.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

namespace {

bool checkRight(const QString &rightCode, const QString &operatorCode, int mode, bool entry, bool msg,
                Connection &conn, bool beside)
{
    if (mode != RightCheckAndLog && mode != RightLogOnly && mode != RightCheckOnly)
        return false;

    // Granted, and its row written, in one statement; otherwise the reads
    // below tell a refusal from a row that could not be written.
    if (mode != RightCheckOnly) {
        try {
            if (logInOneStatement(conn, rightCode, operatorCode, entry, mode == RightCheckAndLog, beside))
                return mode == RightCheckAndLog;
        } catch (const DbError &) {
            if (mode != RightLogOnly)
                throw; // a lost connection is no refusal: the caller tells the operator so
            return false;
        }
    }

    FunctionRow f;
    bool granted = false;
    try {
        std::tie(f, granted) = guardedReads(conn, [&] {
            const FunctionRow row = readFunction(conn, rightCode);
            return std::make_pair(row, mode != RightLogOnly && checkGranted(conn, row, operatorCode));
        });
    } catch (const DbError &e) {
        // A lost connection is no refusal: the caller tells the operator so.
        // (Logging alone stays silent.)
        if (e.kind() == DbError::ConnectionLost && mode != RightLogOnly)
            throw;
        granted = false; // any other failed lookup refuses
    } catch (...) {
        granted = false;
    }

    if (mode == RightLogOnly) {
        if (f.found)
            writeLog(conn, operatorCode, f.description, entry);
        return false;
    }
    if (granted) {
        if (mode == RightCheckAndLog)
            writeLog(conn, operatorCode, f.description, entry);
        return true;
    }
    if (msg)
        ShowMsg(rightRefusedMessage(), MsgOk, IconInformation);
    return false;
}

} // namespace

bool CheckRight(const QString &rightCode, const QString &operatorCode, int mode, bool entry, bool msg,
                Connection &conn)
{
    return checkRight(rightCode, operatorCode, mode, entry, msg, conn, false);
}

bool CheckRightBeforeAction(const QString &rightCode, const QString &operatorCode, Connection &conn)
{
    return checkRight(rightCode, operatorCode, RightCheckAndLog, true, true, conn, true);
}

BillOutcome rightBeforeAction(const QString &rightCode, const QString &operatorCode, Connection &conn)
{
    try {
        return CheckRightBeforeAction(rightCode, operatorCode, conn) ? BillOutcome::done() : BillOutcome::silent();
    } catch (const DbError &e) {
        if (e.kind() != DbError::ConnectionLost)
            throw;
        return BillOutcome::refused(connectionFailureMessage(e));
    }
}

bool CheckRightNoLog(const QString &rightCode, const QString &operatorCode, int mode, bool entry, bool msg,
                     Connection &conn)
{
    Q_UNUSED(entry);
    Q_UNUSED(msg);
    if (mode != RightCheckAndLog && mode != RightCheckOnly)
        return false;
    try {
        return guardedReads(conn, [&] { return checkGranted(conn, readFunction(conn, rightCode), operatorCode); });
    } catch (...) {
        return false;
    }
}

QString GetWorkstationName()
{
    const QString name = g_hostOverride ? *g_hostOverride : QSysInfo::machineHostName();
    return name.trimmed().isEmpty() ? QStringLiteral("(未知)") : name;
}

QString GetNetUserName()
{
    if (g_userOverride)
        return g_userOverride->toUpper();
    QString name;
    for (const char *var : {"USER", "LOGNAME", "USERNAME"}) {
        name = qEnvironmentVariable(var);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        name = platform::systemUserName();
    return name.toUpper();
}

WorkstationIdentityOverride::WorkstationIdentityOverride(std::optional<QString> hostName,
                                                         std::optional<QString> userName)
    : prevHost_(g_hostOverride), prevUser_(g_userOverride)
{
    g_hostOverride = std::move(hostName);
    g_userOverride = std::move(userName);
}

WorkstationIdentityOverride::~WorkstationIdentityOverride()
{
    g_hostOverride = prevHost_;
    g_userOverride = prevUser_;
}

RightsSnapshot RightsSnapshot::load(Connection &conn, const QString &operatorCode, bool withFunctionPositions)
{
    RightsSnapshot s;
    s.operator_ = operatorCode.trimmed();
    try {
        auto [strings, positions] = guardedReads(conn, [&] {
            // The operator's own string comes first (source 0), then his groups'.
            RecordSet rs = conn.query(QStringLiteral("SELECT 0 AS src, AuthorityID FROM Gy_Czygl WHERE czybm = ? "
                                                     "UNION ALL "
                                                     "SELECT 1 AS src, b.AuthorityID FROM System_UserGroupInfo a "
                                                     "JOIN System_UserGroup b ON a.groupid = b.groupid "
                                                     "WHERE a.userid = ? ORDER BY 1"),
                                      {s.operator_, s.operator_});
            QStringList strings;
            bool haveOwn = false;
            for (; !rs.eof(); rs.moveNext()) {
                if (rs.toInt(u"src") == 0)
                    haveOwn = true;
                strings << rs.text(u"AuthorityID");
            }
            if (!haveOwn)
                strings.prepend(QString());
            QHash<QString, int> positions;
            if (withFunctionPositions) {
                RecordSet f = conn.query(QStringLiteral("SELECT gnsy, ID FROM xt_xtgnb ORDER BY gnbm"));
                positions.reserve(f.recordCount());
                for (; !f.eof(); f.moveNext()) {
                    const QString code = f.trimmed(u"gnsy").toLower();
                    if (!code.isEmpty() && !positions.contains(code))
                        positions.insert(code, f.isNull(u"ID") ? 0 : f.toInt(u"ID"));
                }
            }
            return std::make_pair(strings, positions);
        });
        s.strings_ = std::move(strings);
        s.positions_ = std::move(positions);
    } catch (...) {
        s.strings_.clear();
        s.positions_.clear();
        return s;
    }
    for (const QString &str : std::as_const(s.strings_)) {
        if (s.merged_.size() < size_t(str.size()))
            s.merged_.resize(size_t(str.size()), false);
        for (qsizetype i = 0; i < str.size(); ++i)
            if (str.at(i) == u'1')
                s.merged_[size_t(i)] = true;
    }
    return s;
}

bool RightsSnapshot::granted(int id) const
{
    return id >= 1 && size_t(id) <= merged_.size() && merged_[size_t(id - 1)];
}

int RightsSnapshot::positionOf(const QString &rightCode) const
{
    return positions_.value(rightCode.trimmed().toLower(), 0);
}

bool RightsSnapshot::granted(const QString &rightCode) const
{
    return granted(positionOf(rightCode));
}

} // namespace ly
