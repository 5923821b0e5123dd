// The schema version an account set's session and transactions find
// (ConnectionParams::schemaVersion).
#include "Connection.h"

#include "DriverSession.h"
#include "SchemaVersion.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ly {

// Looks up the version recorded for the session's schema and refuses to go on when it does not
// suit params_.schemaVersion. The check can run on its own through refuseIfOtherSchemaVersion, or
// as a condition inside another statement through schemaVersionTerm. A wanted version of zero or
// less turns off both.
int Connection::recordedSchemaVersion()
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    bool read = false;
    // With true as its second argument, current_setting gives NULL for an unset name, so no row
    // matches and the result is 0.
    if (params_.engine == Engine::PostgreSQL) {
        // The schema's name is the session's own setting: one round trip.
        read = q.exec(QStringLiteral("SELECT x.Version FROM public.Xt_SchemaInfo x "
                                     "WHERE x.SchemaName = pg_catalog.current_setting('%1', true)")
                          .arg(QLatin1String(kSchemaSetting)));
    } else {
        read = q.prepare(QStringLiteral("SELECT Version FROM Xt_SchemaInfo WHERE SchemaName = ?"));
        if (read) {
            q.addBindValue(params_.schemaName);
            read = q.exec();
        }
    }
    // No row for the schema counts as version 0, the same answer as for a missing table.
    if (read)
        return q.next() ? q.value(0).toInt() : 0;
    const QSqlError e = q.lastError();
    const DbError told = classify(params_.engine, e);
    // A database without the version table is no set of this program's.
    if (told.kind() == DbError::NotFound && !driverSessionLost(params_.engine, db_))
        return 0;
    // Any other failure is thrown as ConnectionLost, whatever kind classify gave it, with the
    // driver's text and code kept.
    throw DbError(DbError::ConnectionLost, e.text().trimmed(), e.nativeErrorCode().trimmed());
}

Connection::SchemaVersionTerm Connection::schemaVersionTerm() const
{
    // A condition that holds without arguments lets a caller add the term without testing for this
    // case.
    if (params_.schemaVersion <= 0)
        return {QStringLiteral("1 = 1"), {}};
    if (params_.engine == Engine::PostgreSQL)
        return {QStringLiteral("EXISTS (SELECT 1 FROM public.Xt_SchemaInfo x WHERE x.SchemaName = "
                               "pg_catalog.current_setting('%1', true) AND x.Version = ?)")
                    .arg(QLatin1String(kSchemaSetting)),
                {params_.schemaVersion}};
    // The arguments stand in placeholder order; this form takes two, the PostgreSQL one only the
    // version.
    return {QStringLiteral("EXISTS (SELECT 1 FROM Xt_SchemaInfo x WHERE x.SchemaName = ? AND x.Version = ?)"),
            {params_.schemaName, params_.schemaVersion}};
}

void Connection::refuseIfOtherSchemaVersion()
{
    if (params_.schemaVersion <= 0)
        return;
    // recordedSchemaVersion uses db_ directly, so the session has to be open before it is called.
    ensureOpen();
    refuseOtherSchemaVersion(recordedSchemaVersion(), false);
}

void Connection::refuseOtherSchemaVersion(int stored, bool inTransaction)
{
    // The text decides: when it is empty, the stored version is accepted.
    const QString refusal = schemaVersionRefusalText(params_.database, stored, params_.schemaVersion);
    if (refusal.isEmpty())
        return;
    // The rollback's own result is ignored, so the refusal is thrown even if it fails. depth_ is
    // not changed here.
    if (inTransaction) {
        QSqlQuery rollback(db_);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
    throw DbError::schemaVersion(QStringLiteral("the account set records schema version %1, this program works on %2")
                                     .arg(stored)
                                     .arg(params_.schemaVersion),
                                 refusal);
}

} // namespace ly
