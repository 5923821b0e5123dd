/*
 * Wraps a list's SELECT as the subquery ly_q and runs statements over it on one connection. Each
 * read holds a Busy for its scope, so the after hook runs even when the query throws.
 */
#include "core/lookup/PagedQuery.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"

namespace ly::lookup {

PagedQuery::PagedQuery(Connection &conn, const PageableShape &shape, const QVariantList &args, const QString &nameField,
                       bool unique)
    : conn(conn), args(args), shape(shape), key(shape.key), name(unqualified(nameField)), unique(unique),
      pg(conn.dialect().isPostgres())
{
    pageFrom = QStringLiteral("(SELECT %1 FROM %2) ly_q").arg(shape.list, shape.from);
    const TableDef *table = sourceTableOf(conn.catalog(), sourceName(shape.from));
    const ColumnDef *k = pg && table ? table->column(key) : nullptr;
    keyBound = k ? QStringLiteral("(SELECT CAST(? AS %1))").arg(SchemaDdl(Engine::PostgreSQL).columnType(*k)) : QStringLiteral("?");
    readingMark = conn.dialect().readingMark();
}

const QString &PagedQuery::keptKey() const
{
    if (!keptKey_.isEmpty())
        return keptKey_;
    QStringList values;
    for (const QVariant &v : args)
        values << v.toString();
    const ConnectionParams &p = conn.params();
    // The NUL between values keeps ("ab", "c") apart from ("a", "bc"). The texts go in through one
    // arg call, so a %1 inside the query or a value is not replaced in turn.
    keptKey_ = QStringLiteral("%1|%2|%3|%4|%5").arg(quintptr(&conn)).arg(p.server, p.database, pageFrom, values.join(QChar(0)));
    return keptKey_;
}

QVariant PagedQuery::scalar(const QString &sql, const QVariantList &more)
{
    Busy busy(*this);
    return conn.scalar(sql, args + more);
}

RecordSet PagedQuery::rows(const QString &sql, const QVariantList &more)
{
    Busy busy(*this);
    return conn.query(sql, args + more);
}

RecordSet PagedQuery::rowsBinding(const QString &sql, const QVariantList &values)
{
    Busy busy(*this);
    return conn.query(sql, values);
}

// The parameter hides the member args: the list's own values are not put in front, so the caller
// passes every value the statement binds.
int PagedQuery::countOf(const QString &sql, const QVariantList &args, int bound)
{
    Busy busy(*this);
    // The limit sits inside the counted subquery, so with bound 33 a query matching 1000 rows
    // gives 33.
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1%2) ly_t").arg(sql, Dialect::limit(bound)), args).toInt();
}

} // namespace ly::lookup
