#include "basedata/BaseRecords.h"

#include "basedata/SimilarNames.h"
#include "core/FieldChecks.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"

namespace ly {

QDate typedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    return readTypedDate(t).value_or(QDate());
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QVariant dateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

bool partnerCodeExists(Connection &conn, const PartnerTable &t, const QString &code)
{
    return !conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(t.codeColumn, t.table), {code.trimmed()})
                .eof();
}

bool insertPartnerUnlessTaken(Connection &conn, const PartnerTable &t, const QVariantMap &values)
{
    const TableDef *td = conn.catalog().table(t.table);
    if (!td)
        throw DbError(DbError::NotFound, QStringLiteral("table %1 is not in the catalog").arg(t.table));
    QStringList cols;
    QVariantList args;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const ColumnDef *c = td->column(it.key());
        if (!c)
            throw DbError(DbError::NotFound, QStringLiteral("column %1 is not in table %2").arg(it.key(), td->name));
        cols << c->name;
        args << it.value(); // the column rules apply where execute binds it
    }
    return conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT DO NOTHING")
                            .arg(td->name, cols.join(QStringLiteral(", ")), Dialect::inList(int(cols.size()))),
                        args) > 0;
}

namespace {

// The rows' own full-text table of a column (SQLite), empty where the table
// has none or the account set is not yet upgraded to hold it.
QString fullTextOf(Connection &conn, const QString &table, const QString &column)
{
    const TableDef *def = conn.catalog().table(table);
    const QString fts = def ? SchemaDdl::trigramTable(*def, column) : QString();
    if (fts.isEmpty()
        || conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {fts}).toInt() == 0)
        return {};
    return fts;
}

} // namespace

QStringList similarPartnerNames(Connection &conn, const PartnerTable &t, const QString &name,
                                const QString &exceptCode, const QString &optionCode, int pieceLength)
{
    if (name.trimmed().isEmpty())
        return {};
    const double share = similarShareOption(conn, optionCode);
    const SimilarNameFilter filter = similarNameFilter(name, pieceLength, share);
    if (filter.none)
        return {};
    // Only names holding one of the filter's pieces can be similar: an index
    // names them (SQLite's trigram table; on PostgreSQL an index of each
    // name's pieces, as pg_trgm skips Chinese characters in a C-typed
    // database), or else the server leaves out the rest. Every one is then
    // compared exactly, as when all are read.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(t.nameColumn, t.table);
    QVariantList args;
    QStringList where;
    if (!filter.everyName) {
        const TableDef *def = conn.catalog().table(t.table);
        const bool pieceIndex = def && pieceLength == 3 && def->pieces.contains(t.nameColumn, Qt::CaseInsensitive);
        if (conn.dialect().isPostgres() && pieceIndex) {
            QStringList any;
            for (const QString &p : filter.pieces) {
                any.append(QStringLiteral("CAST(? AS text)"));
                args.append(p);
            }
            where.append(QStringLiteral("%1(%2) && ARRAY[%3]")
                             .arg(QLatin1String(SchemaDdl::kPiecesFunction), t.nameColumn, any.join(QStringLiteral(", "))));
        } else if (conn.dialect().isPostgres()) {
            QStringList any;
            for (const QString &p : filter.pieces) {
                any.append(QStringLiteral("strpos(%1, CAST(? AS text)) > 0").arg(t.nameColumn));
                args.append(p);
            }
            where.append(u'(' + any.join(QStringLiteral(" OR ")) + u')');
        } else if (const QString fts = pieceLength >= 3 ? fullTextOf(conn, t.table, t.nameColumn) : QString();
                   !fts.isEmpty()) {
            // Each piece one quoted phrase: its characters as typed, no query syntax.
            QStringList phrases;
            for (QString p : filter.pieces)
                phrases.append(u'"' + p.replace(u'"', QStringLiteral("\"\"")) + u'"');
            where.append(QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(fts));
            args.append(phrases.join(QStringLiteral(" OR ")));
        }
    }
    if (!exceptCode.trimmed().isEmpty()) {
        where.append(QStringLiteral("%1 <> ?").arg(t.codeColumn));
        args.append(exceptCode.trimmed());
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The names in the order the table holds them, however they were found.
    if (!conn.dialect().isPostgres())
        sql += QStringLiteral(" ORDER BY rowid");
    const RecordSet rs = conn.query(sql, args);
    QStringList names;
    names.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i)
        names.append(rs.text(i, 0));
    return similarNames(name, names, pieceLength, share);
}

PartnerDeleteOutcome removePartner(Connection &conn, const PartnerTable &t, const QString &code)
{
    const QString c = code.trimmed();
    try {
        Transaction tr(conn);
        try {
            Transaction sp(conn);
            conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.table, t.codeColumn), {c});
            sp.commit();
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost)
                throw;
            return e.kind() == DbError::InUse ? PartnerDeleteOutcome::InUse : PartnerDeleteOutcome::Failed;
        }
        // Its contacts go with it, so that a later owner of this code does
        // not inherit them.
        ContactBook::removeAllOf(conn, t.owner, c);
        tr.commit();
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
        return PartnerDeleteOutcome::Failed;
    }
    return PartnerDeleteOutcome::Deleted;
}

QString partnerDeleteMessage(PartnerDeleteOutcome outcome, const QString &inUse, const QString &failed)
{
    switch (outcome) {
    case PartnerDeleteOutcome::InUse: return inUse;
    case PartnerDeleteOutcome::Failed: return failed;
    case PartnerDeleteOutcome::Deleted: break;
    }
    return {};
}

} // namespace ly
