#include "basedata/BaseRecords.h"

#include "basedata/SimilarNames.h"
#include "core/DatabaseMemo.h"
#include "core/FieldChecks.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"
#include "db/StoredQuery.h"

#include <optional>

namespace ly {

QVariant dateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

bool partnerCodeExists(Connection &conn, const PartnerTable &t, const QString &code)
{
    return !conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(t.codeColumn, t.table), {code.trimmed()})
                .eof();
}

RecordSet partnerRowByCode(Connection &conn, const PartnerTable &t, const QString &code)
{
    return conn.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(t.view, t.codeColumn), {code.trimmed()});
}

RecordSet partnerRowByName(Connection &conn, const PartnerTable &t, const QString &name)
{
    return conn.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3").arg(t.view, t.nameColumn, t.codeColumn)
                          + Dialect::limit(1),
                      {name.trimmed()});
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

// The full-text tables found in each account set. An upgrade only ever adds
// one, so a table once found is used without looking again; a statement that
// finds it gone after all (an older copy of the file put back) fails, and the
// caller forgets it and asks again (see similarPartnerNames).
DatabaseMemo<bool> &fullTextMemo()
{
    static DatabaseMemo<bool> memo;
    return memo;
}

// The rows' own full-text table of a column (SQLite), empty where the table
// has none or the account set is not yet upgraded to hold it.
QString fullTextOf(Connection &conn, const QString &table, const QString &column)
{
    const TableDef *def = conn.catalog().table(table);
    const QString fts = def ? SchemaDdl::trigramTable(*def, column) : QString();
    if (fts.isEmpty())
        return {};
    if (fullTextMemo().find(conn, fts))
        return fts;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {fts}).toInt() == 0)
        return {};
    fullTextMemo().keep(conn, fts, true);
    return fts;
}

} // namespace

namespace {

// The query of the names that can be similar under a filter: only names
// holding one of the filter's pieces can be, and an index names them
// (SQLite's trigram table; on PostgreSQL an index of each name's pieces, as
// pg_trgm skips Chinese characters in a C-typed database), or else the
// server leaves out the rest. Every one is then compared exactly, as when
// all are read. The query's "FROM ... WHERE ..." part and its values.
BoundQuery candidateNames(Connection &conn, const PartnerTable &t, const SimilarNameFilter &filter,
                          const QString &exceptCode, int pieceLength)
{
    const bool pg = conn.dialect().isPostgres();
    BoundQuery q{QStringLiteral("FROM %1").arg(t.table), {}};
    QStringList where;
    if (!filter.everyName) {
        const TableDef *def = conn.catalog().table(t.table);
        const bool pieceIndex = def && pieceLength == 3 && def->pieces.contains(t.nameColumn, Qt::CaseInsensitive);
        if (pg && pieceIndex) {
            QStringList any;
            for (const QString &p : filter.pieces) {
                any.append(QStringLiteral("CAST(? AS text)"));
                q.args.append(p);
            }
            // The pieces as a subquery's value, which the planner does not
            // look into: PostgreSQL then keeps one plan of the statement
            // however the pieces change, where planning it anew for each
            // name's pieces costs more than the index lookup itself.
            where.append(QStringLiteral("%1(%2) && (SELECT ARRAY[%3])")
                             .arg(QLatin1String(SchemaDdl::kPiecesFunction), t.nameColumn, any.join(QStringLiteral(", "))));
        } else if (pg) {
            QStringList any;
            for (const QString &p : filter.pieces) {
                any.append(QStringLiteral("strpos(%1, CAST(? AS text)) > 0").arg(t.nameColumn));
                q.args.append(p);
            }
            where.append(u'(' + any.join(QStringLiteral(" OR ")) + u')');
        } else if (const QString fts = pieceLength >= 3 ? fullTextOf(conn, t.table, t.nameColumn) : QString();
                   !fts.isEmpty()) {
            // Each piece one quoted phrase: its characters as typed, no query syntax.
            QStringList phrases;
            for (QString p : filter.pieces)
                phrases.append(u'"' + p.replace(u'"', QStringLiteral("\"\"")) + u'"');
            where.append(QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(fts));
            q.args.append(phrases.join(QStringLiteral(" OR ")));
        }
    }
    if (!exceptCode.trimmed().isEmpty()) {
        where.append(QStringLiteral("%1 <> ?").arg(t.codeColumn));
        q.args.append(exceptCode.trimmed());
    }
    if (!where.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return q;
}

// The share each similar-name option had when last read. The names are
// asked under it together with the option itself, in one statement; an
// option found changed is read again and the names asked anew.
DatabaseMemo<double> &shareMemo()
{
    static DatabaseMemo<double> memo;
    return memo;
}

} // namespace

namespace {

QStringList askSimilarNames(Connection &conn, const PartnerTable &t, const QString &name, const QString &exceptCode,
                            const QString &optionCode, int pieceLength)
{
    const bool pg = conn.dialect().isPostgres();
    // Under the share last read: the option's row first, then the names.
    if (const std::optional<double> guess = shareMemo().find(conn, optionCode)) {
        const SimilarNameFilter filter = similarNameFilter(name, pieceLength, *guess);
        if (!filter.none) {
            const BoundQuery names = candidateNames(conn, t, filter, exceptCode, pieceLength);
            // SQLite: the names in the order the table holds them, after the option.
            const RecordSet rs = conn.query(
                QStringLiteral("SELECT * FROM (SELECT 0 AS ly_part, CAST(ItemValue AS text) AS ly_text%1 "
                               "FROM Gy_AccInformation WHERE ItemCode = ? ORDER BY SystemCode%2) ly_option "
                               "UNION ALL SELECT 1, CAST(%3 AS text)%4 %5%6")
                    .arg(pg ? QString() : QStringLiteral(", 0 AS ly_row"), Dialect::limit(1), t.nameColumn,
                         pg ? QString() : QStringLiteral(", rowid"), names.sql,
                         pg ? QString() : QStringLiteral(" ORDER BY 1, 3")),
                QVariantList{optionCode} + names.args);
            int option = -1;
            for (int i = 0; i < rs.recordCount() && option < 0; ++i)
                if (rs.at(i, 0).toInt() == 0)
                    option = i;
            const double share = similarShareOf(option >= 0 ? rs.text(option, 1) : QString(), option >= 0);
            if (share == *guess) {
                QStringList found;
                found.reserve(rs.recordCount());
                for (int i = 0; i < rs.recordCount(); ++i)
                    if (i != option)
                        found.append(rs.text(i, 1));
                return similarNames(name, found, pieceLength, share);
            }
        }
    }
    const double share = similarShareOption(conn, optionCode);
    shareMemo().keep(conn, optionCode, share);
    const SimilarNameFilter filter = similarNameFilter(name, pieceLength, share);
    if (filter.none)
        return {};
    const BoundQuery names = candidateNames(conn, t, filter, exceptCode, pieceLength);
    // The names in the order the table holds them, however they were found.
    const RecordSet rs = conn.query(QStringLiteral("SELECT %1 %2%3").arg(t.nameColumn, names.sql,
                                                                           pg ? QString() : QStringLiteral(" ORDER BY rowid")),
                                    names.args);
    QStringList found;
    found.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i)
        found.append(rs.text(i, 0));
    return similarNames(name, found, pieceLength, share);
}

} // namespace

QStringList similarPartnerNames(Connection &conn, const PartnerTable &t, const QString &name,
                                const QString &exceptCode, const QString &optionCode, int pieceLength)
{
    if (name.trimmed().isEmpty())
        return {};
    try {
        return askSimilarNames(conn, t, name, exceptCode, optionCode, pieceLength);
    } catch (const DbError &e) {
        // A full-text table remembered but no longer there: looked for again.
        const TableDef *def = conn.catalog().table(t.table);
        const QString fts = def && !conn.dialect().isPostgres() ? SchemaDdl::trigramTable(*def, t.nameColumn) : QString();
        if (e.kind() == DbError::ConnectionLost || e.kind() == DbError::Busy || fts.isEmpty()
            || !fullTextMemo().find(conn, fts))
            throw;
        fullTextMemo().keep(conn, fts, std::nullopt);
        return askSimilarNames(conn, t, name, exceptCode, optionCode, pieceLength);
    }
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
