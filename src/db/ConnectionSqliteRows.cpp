// Connection::insertRows on SQLite, bound through SQLite's own handle.
#include "Connection.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

namespace ly {

namespace {

// A few tables' column sets, each in the sizes below: what a save of any
// length comes back to. A full statement holds about 1 KB a row.
constexpr int kRowInsertCacheLimit = 24;

// The size a chunk of `rows` is prepared for: the next power of two, at
// most a full chunk. Preparing costs about five times binding and running
// (a 2,000-row statement takes some 7 ms to prepare), so that a statement
// of each document's own length would cost more than the rows; a few
// sizes, each bound with fewer rows behind its LIMIT, serve every length.
int preparedRows(int rows, int perStatement)
{
    int n = 1;
    while (n < rows && n < perStatement)
        n *= 2;
    return std::min(n, perStatement);
}

// The error as Qt's driver would report it for the same statement, so that
// Connection::classify reads it the same: its texts, error type and the
// (extended) result code.
QSqlError driverError(sqlite3 *db, const char *what, QSqlError::ErrorType type, int code)
{
    return QSqlError(QCoreApplication::translate("QSQLiteResult", what),
                     QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db))), type, QString::number(code));
}

// SQLite binds NULL for a text without characters; the empty text is ''.
const void *textOf(const QString &s)
{
    return s.isEmpty() ? static_cast<const void *>(u"") : static_cast<const void *>(s.utf16());
}

} // namespace

sqlite3 *Connection::sqliteHandle() const
{
    if (!db_.isValid() || !db_.driver())
        return nullptr;
    const QVariant h = db_.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

void Connection::finalizeSqliteRowInserts()
{
    for (const RowInsert &r : std::as_const(rowInserts_))
        sqlite3_finalize(r.stmt);
    rowInserts_.clear();
}

sqlite3_stmt *Connection::sqliteRowInsert(sqlite3 *db, const QString &table, const QStringList &columns, int rows,
                                          QString &text)
{
    const QString key = table + u'(' + columns.join(u',') + u')' + QString::number(rows);
    if (const auto it = rowInserts_.constFind(key); it != rowInserts_.cend()) {
        text = it->text;
        return it->stmt;
    }
    if (rowInserts_.size() >= kRowInsertCacheLimit)
        finalizeSqliteRowInserts();
    QString row = QStringLiteral("(?");
    for (qsizetype c = 1; c < columns.size(); ++c)
        row += QStringLiteral(", ?");
    row += u')';
    text.clear();
    text.reserve(64 + rows * (row.size() + 2));
    text += QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM (VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    for (int r = 0; r < rows; ++r) {
        if (r)
            text += QStringLiteral(", ");
        text += row;
    }
    text += QStringLiteral(") LIMIT ?");
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare16_v3(db, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_PREPARE_PERSISTENT, &stmt,
                             nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    rowInserts_.insert(key, RowInsert{stmt, text});
    return stmt;
}

long long Connection::insertSqliteRows(const QString &table, const QStringList &columns, const QVariantList &bound)
{
    refuseWhileStreaming();
    ensureOpen();
    sqlite3 *db = sqliteHandle();
    if (!db)
        throw DbError(DbError::Other, QStringLiteral("the SQLite driver gives no handle"));
    const int width = int(columns.size());
    // Within SQLite's limit and the program's: a statement of the 250,000
    // values some builds allow would hold some 20 MB while it is kept.
    const int limit = std::min(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), dialect_.maxBoundValues());
    const int perStatement = std::max(1, (limit - 1) / width);
    const qsizetype rows = bound.size() / width;
    const auto write = [&](qsizetype from) -> long long {
        const int n = int(std::min<qsizetype>(perStatement, rows - from));
        QString text;
        sqlite3_stmt *stmt = sqliteRowInsert(db, table, columns, preparedRows(n, perStatement), text);
        if (!stmt) {
            ++statements_;
            ++total_;
            // The code as the prepare returned it, as the driver reports it.
            fail(driverError(db, "Unable to execute statement", QSqlError::StatementError, sqlite3_errcode(db)));
        }
        const qsizetype first = from * width, count = qsizetype(n) * width;
        // Traced before anything is bound: nothing may throw between the
        // binding of texts left in place and the reset that lets go of them.
        if (trace_) {
            QVariantList traced = bound.mid(first, count);
            traced << n;
            trace_(TracedStatement{text, traced});
        }
        int rc = SQLITE_OK;
        for (qsizetype i = 0; i < count && rc == SQLITE_OK; ++i) {
            const QVariant &v = bound.at(first + i);
            const int at = int(i) + 1;
            switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                rc = sqlite3_bind_null(stmt, at);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            case QMetaType::QString: {
                // The text stays in `bound` until the statement has run.
                const QString *s = static_cast<const QString *>(v.constData());
                rc = sqlite3_bind_text16(stmt, at, textOf(*s), int(s->size() * sizeof(char16_t)), SQLITE_STATIC);
                break;
            }
            default:
                // As the many-row insert wrote them as one text before: by
                // their text (a QByteArray too), as the column's affinity
                // then takes it.
                if (v.isNull()) {
                    rc = sqlite3_bind_null(stmt, at);
                } else {
                    const QString s = v.toString();
                    rc = sqlite3_bind_text16(stmt, at, textOf(s), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                }
            }
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(stmt, sqlite3_bind_parameter_count(stmt), n);
        if (rc != SQLITE_OK) {
            const QSqlError e = driverError(db, "Unable to bind parameters", QSqlError::StatementError, rc);
            sqlite3_clear_bindings(stmt);
            ++statements_;
            ++total_;
            fail(e);
        }
        ++statements_;
        ++total_;
        rc = sqlite3_step(stmt);
        const long long changed = sqlite3_changes64(db);
        if (rc == SQLITE_ERROR)
            rc = sqlite3_reset(stmt); // the specific error, as the driver reads it
        const QSqlError e = rc == SQLITE_DONE ? QSqlError()
                                              : driverError(db, "Unable to fetch row", QSqlError::ConnectionError, rc);
        // Reset before a refusal is thrown: a lost connection finalizes it.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE)
            fail(e);
        return changed;
    };
    if (rows <= perStatement)
        return write(0);

    // Rows that take several statements are written as one: a refusal of a
    // later statement takes the earlier ones' rows with it, as their one
    // statement's refusal did, inside the caller's transaction or without one.
    beginTrans();
    const int level = depth_;
    long long inserted = 0;
    try {
        for (qsizetype from = 0; from < rows; from += perStatement)
            inserted += write(from);
        commitTrans();
    } catch (...) {
        if (depth_ == level) {
            try {
                rollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
    return inserted;
}

} // namespace ly
