#include "Dialect.h"
#include "Catalog.h"

#include <QRegularExpression>

namespace ly {

QString Dialect::limit(int n)
{
    return QStringLiteral(" LIMIT ") + QString::number(n < 0 ? 0 : n);
}

QString Dialect::inList(int n)
{
    if (n <= 0)
        return QStringLiteral("(NULL)");
    QString s;
    s.reserve(2 * n + 1);
    s += u'(';
    for (int i = 0; i < n; ++i) {
        if (i)
            s += u',';
        s += u'?';
    }
    s += u')';
    return s;
}

QString Dialect::escapeLike(const QString &text)
{
    QString r;
    r.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

QString Dialect::likeClause(const QString &expr) const
{
    // SQLite's LIKE ignores ASCII case; ILIKE gives PostgreSQL the same rule.
    if (isPostgres())
        return expr + QStringLiteral(" ILIKE ? ESCAPE '\\'");
    return expr + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

QString Dialect::fewRows(const QString &comparison) const
{
    if (isPostgres())
        return comparison;
    return QStringLiteral("likelihood(%1, 0.001)").arg(comparison);
}

// A subquery of its own, so that it is worked out once a statement, not for
// each row a scan passes (an OFFSET skips along the rows it computes).
QString Dialect::readingMark() const
{
    return isPostgres() ? QStringLiteral("(SELECT CAST(pg_current_snapshot() AS text))")
                        : QStringLiteral("(SELECT (SELECT data_version FROM pragma_data_version) || '.' || total_changes())");
}

QString Dialect::rowHash(const QStringList &exprs) const
{
    // SQLite has no keyed hash of its own: each connection is given one, with
    // its key, as it opens. On PostgreSQL the key stays in the session's own
    // setting (a subquery, read once a statement); the record's text quotes
    // what would run into the next value, and the key has one length.
    if (!isPostgres())
        return QStringLiteral("ly_rowhash(%1)").arg(exprs.join(QStringLiteral(", ")));
    return QStringLiteral("CAST(CAST('x' || left(encode(sha256(convert_to((SELECT current_setting('ly.rowkey', true)) || "
                          "CAST(ROW(%1) AS text), 'UTF8')), 'hex'), 15) AS bit(60)) AS bigint)")
        .arg(exprs.join(QStringLiteral(", ")));
}

QString Dialect::rowHashSum(const QString &hashExpr) const
{
    // PostgreSQL sums bigints as numeric, exactly: the remainder is a bigint.
    if (!isPostgres())
        return QStringLiteral("ly_rowhashsum(%1)").arg(hashExpr);
    return QStringLiteral("COALESCE(CAST(MOD(SUM(%1), %2) AS bigint), 0)").arg(hashExpr, QString::number(kRowHashModulus));
}

QString Dialect::rowHashKey() const
{
    // The key itself stays in the session: its hash tells it. A SQLite
    // connection's statements hash with the key it drew as it opened.
    return isPostgres() ? QStringLiteral("(SELECT left(encode(sha256(convert_to(current_setting('ly.rowkey', true), 'UTF8')), 'hex'), 32))")
                        : QString();
}

QString Dialect::drawRowHashKey() const
{
    // gen_random_uuid draws from the server's strong random source; the
    // statement's text holds no key, so nothing that shows statements
    // (pg_stat_activity, the server's log) shows one.
    return isPostgres() ? QStringLiteral("SELECT left(encode(sha256(convert_to(set_config('ly.rowkey', CAST(gen_random_uuid() AS text), "
                                         "false), 'UTF8')), 'hex'), 32)")
                        : QStringLiteral("SELECT ly_rowhashkey()");
}

QString Dialect::concat(const QStringList &exprs) const
{
    return exprs.join(QStringLiteral(" || "));
}

QString Dialect::now() const
{
    return isPostgres() ? QStringLiteral("LOCALTIMESTAMP(0)")
                        : QStringLiteral("datetime('now','localtime')");
}

QString Dialect::today() const
{
    return isPostgres() ? QStringLiteral("CURRENT_DATE") : QStringLiteral("date('now','localtime')");
}

QString Dialect::addDays(const QString &dateExpr, const QString &daysExpr) const
{
    if (isPostgres())
        return QStringLiteral("(CAST(%1 AS date) + CAST(%2 AS integer))").arg(dateExpr, daysExpr);
    return QStringLiteral("date(%1, printf('%+d days', %2))").arg(dateExpr, daysExpr);
}

QString Dialect::daysBetween(const QString &fromExpr, const QString &toExpr) const
{
    if (isPostgres())
        return QStringLiteral("(CAST(%2 AS date) - CAST(%1 AS date))").arg(fromExpr, toExpr);
    return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(fromExpr, toExpr);
}

QString Dialect::yearOf(const QString &dateExpr) const
{
    if (isPostgres())
        return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS integer)").arg(dateExpr);
    return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(dateExpr);
}

QString Dialect::monthOf(const QString &dateExpr) const
{
    if (isPostgres())
        return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS integer)").arg(dateExpr);
    return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(dateExpr);
}

QString Dialect::dateText(const QString &dateExpr) const
{
    if (isPostgres())
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(dateExpr);
    return QStringLiteral("date(%1)").arg(dateExpr);
}

QString Dialect::castText(const QString &expr) const
{
    return isPostgres() ? QStringLiteral("CAST(%1 AS text)").arg(expr)
                        : QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
}

QString Dialect::jsonRows(const QString &alias) const
{
    // The array's order is json_each's key and the ordinality of the set
    // function: a caller may number rows by it.
    return isPostgres() ? QStringLiteral("json_array_elements(CAST(? AS json)) WITH ORDINALITY AS %1(value, n)").arg(alias)
                        : QStringLiteral("json_each(?) AS %1").arg(alias);
}

QString Dialect::jsonCell(const QString &alias, int index, ColKind kind) const
{
    const QString cell = QStringLiteral("(%1.value ->> %2)").arg(alias).arg(index);
    if (!isPostgres())
        return cell; // a JSON string is TEXT, a JSON number INTEGER: the types bound values have here
    // Texts stay text, so that the column refuses one too long as it refuses a
    // bound value (a cast to varchar(n) would cut it).
    switch (kind) {
    case ColKind::Id:
        return QStringLiteral("CAST(%1 AS bigint)").arg(cell);
    case ColKind::Int:
        return QStringLiteral("CAST(%1 AS integer)").arg(cell);
    case ColKind::Code:
        return QStringLiteral("CAST(%1 AS citext)").arg(cell);
    case ColKind::Amount:
    case ColKind::Quantity:
    case ColKind::Price:
    case ColKind::Rate:
    case ColKind::Decimal:
        return QStringLiteral("CAST(%1 AS numeric)").arg(cell);
    case ColKind::Date:
        return QStringLiteral("CAST(%1 AS date)").arg(cell);
    case ColKind::DateTime:
        return QStringLiteral("CAST(%1 AS timestamp)").arg(cell);
    case ColKind::Name:
    case ColKind::Text:
    case ColKind::Memo:
        break;
    }
    return cell;
}

QString Dialect::castDecimal(const QString &expr) const
{
    return isPostgres() ? QStringLiteral("CAST(%1 AS numeric)").arg(expr)
                        : QStringLiteral("CAST(%1 AS NUMERIC)").arg(expr);
}

QString Dialect::round(const QString &expr, int scale) const
{
    if (isPostgres())
        return QStringLiteral("ROUND(CAST(%1 AS numeric), %2)").arg(expr).arg(scale);
    return QStringLiteral("ROUND(%1, %2)").arg(expr).arg(scale);
}

QString Dialect::exact(const QString &expr, int scale) const
{
    if (isPostgres())
        return u'(' + expr + u')';
    return QStringLiteral("ROUND(%1, %2)").arg(expr).arg(scale);
}

QString Dialect::sum(const QString &expr, int scale) const
{
    if (isPostgres())
        return QStringLiteral("SUM(") + expr + u')';
    return QStringLiteral("ly_sum(") + expr + QStringLiteral(", ") + QString::number(scale) + u')';
}

QString Dialect::roundedSum(const QString &expr, int scale, int termScale) const
{
    if (isPostgres())
        return QStringLiteral("ROUND(CAST(SUM(") + expr + QStringLiteral(") AS numeric), ") + QString::number(scale) + u')';
    if (termScale <= scale)
        return sum(expr, scale);
    return QStringLiteral("ly_sum(") + expr + QStringLiteral(", ") + QString::number(termScale) + QStringLiteral(", ") +
           QString::number(scale) + u')';
}

QString Dialect::compare(const QString &lhs, QStringView op, const QString &rhs, int scale) const
{
    static const QStringList ops{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                 QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=")};
    Q_ASSERT(ops.contains(op.toString()));
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]+(\\.[0-9]+)?\\s*$"));
    const auto side = [&](const QString &e) { return number.match(e).hasMatch() ? e.trimmed() : exact(e, scale); };
    return side(lhs) + u' ' + op.toString() + u' ' + side(rhs);
}

QString Dialect::relativeUpdate(const QString &column, int scale) const
{
    return column + QStringLiteral(" = ") + round(column + QStringLiteral(" + ") + castDecimal(QStringLiteral("?")), scale);
}

QString Dialect::upsert(const QString &table, const QStringList &columns, const QStringList &keys) const
{
    QStringList sets;
    for (const QString &c : columns)
        if (!keys.contains(c, Qt::CaseInsensitive))
            sets << c + QStringLiteral(" = excluded.") + c;
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT (%4) ")
                      .arg(table, columns.join(QStringLiteral(", ")), inList(int(columns.size())),
                           keys.join(QStringLiteral(", ")));
    sql += sets.isEmpty() ? QStringLiteral("DO NOTHING") : QStringLiteral("DO UPDATE SET ") + sets.join(QStringLiteral(", "));
    return sql;
}

QString Dialect::createDatabase(const QString &name)
{
    return QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'").arg(name);
}

QString Dialect::forUpdate() const
{
    return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString();
}

QString Dialect::notIndexed(const QString &column) const
{
    return isPostgres() ? column : QStringLiteral("+") + column;
}

QString Dialect::forShare() const
{
    return isPostgres() ? QStringLiteral(" FOR SHARE") : QString();
}

QString Dialect::forKeyShare() const
{
    return isPostgres() ? QStringLiteral(" FOR KEY SHARE") : QString();
}

QString Dialect::forNoKeyUpdate(const QString &alias) const
{
    if (!isPostgres())
        return {};
    return alias.isEmpty() ? QStringLiteral(" FOR NO KEY UPDATE") : QStringLiteral(" FOR NO KEY UPDATE OF ") + alias;
}

QString Dialect::actionLock() const
{
    return isPostgres() ? QStringLiteral("SELECT public.ly_action_lock(CAST(? AS BIGINT))") : QString();
}

QString Dialect::beginReadSnapshot() const
{
    // PostgreSQL takes the snapshot at the first statement and keeps it to the
    // end; SQLite's deferred read transaction does the same on a WAL file.
    return isPostgres() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                        : QStringLiteral("BEGIN DEFERRED");
}

QString Dialect::rowsAfter(int n) const
{
    const QString offset = QStringLiteral(" OFFSET ") + QString::number(n < 0 ? 0 : n);
    return isPostgres() ? offset : QStringLiteral(" LIMIT -1") + offset;
}

} // namespace ly
