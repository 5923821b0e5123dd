/*
 * Works out from a list query's SQL text and the catalog whether the list can be read by pages and
 * what is known about its rows. pageableShape cuts the statement into parts, and the FROM part is
 * what sourceName, joinsIn and keyIsUnique then take. The text is matched with regular
 * expressions, not parsed, so a form they do not recognise yields nullopt, null, an empty name or
 * false. Only sqliteTableExists asks the database, and it keeps its answers for the life of the
 * process.
 */
#include "core/lookup/ListSource.h"

#include "db/Catalog.h"
#include "db/Connection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace ly::lookup {

std::optional<PageableShape> pageableShape(const QString &sql)
{
    // The end is anchored, so DESC or a second sort column does not match. `SELECT a.Code, a.Name
    // FROM Item a ORDER BY a.Code` gives the list `a.Code, a.Name`, the FROM part `Item a` and the
    // key `Code`.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+(.+?)\s+ORDER\s+BY\s+(?:[A-Za-z_][A-Za-z0-9_]*\.)?([A-Za-z_][A-Za-z0-9_]*)(?:\s+ASC)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression changesRows(
        QStringLiteral(R"(\b(DISTINCT|GROUP|UNION|EXCEPT|INTERSECT|LIMIT|OFFSET|ORDER|HAVING|FETCH)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression select(QStringLiteral(R"(\bSELECT\b)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    PageableShape out{m.captured(1).trimmed(), m.captured(2).trimmed(), m.captured(3)};
    // The words count wherever they stand, even in a subquery or a quoted text. A SELECT in the
    // list is refused because the lazy match would have ended the list at that subquery's FROM.
    if (changesRows.match(out.list).hasMatch() || changesRows.match(out.from).hasMatch() ||
        select.match(out.list).hasMatch())
        return std::nullopt;
    return out;
}

QString unqualified(const QString &field)
{
    // Asked for every column of every page read: a name without a table
    // before it and without blanks is handed back as it is, not copied.
    const qsizetype dot = field.lastIndexOf(u'.');
    const QStringView name = (dot < 0 ? QStringView(field) : QStringView(field).mid(dot + 1)).trimmed();
    return name.size() == field.size() ? field : name.toString();
}

QString sourceName(const QString &from)
{
    // `Item a` gives `Item`; a subquery in brackets or a name followed by a dot gives an empty
    // string.
    static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*)(\s|$))"));
    const auto m = re.match(from);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString storedInitialsOf(const Catalog &catalog, const QString &source, const QString &nameField)
{
    if (source.isEmpty() || nameField.isEmpty())
        return {};
    // A catalog table settles the answer even without an initials column; only a view is looked
    // into further.
    if (const TableDef *t = catalog.table(source)) {
        const ColumnDef *c = t->initialsOf(nameField);
        return c ? c->name : QString();
    }
    const ViewDef *v = catalog.view(source);
    if (!v)
        return {};
    for (const TableDef &t : catalog.tables()) {
        const ColumnDef *c = t.initialsOf(nameField);
        if (!c)
            continue;
        static const QRegularExpression allOf(QStringLiteral(R"(SELECT\s+([A-Za-z_][A-Za-z0-9_]*)\.\*)"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto m = allOf.match(v->sqlite);
        // Ties the table to the alias whose columns are all shown: with `SELECT i.* FROM Item i
        // JOIN Unit u`, Item passes and Unit does not, though both may have initials for a field
        // of that name.
        const QRegularExpression fromT(QStringLiteral(R"(\bFROM\s+%1\s+%2\b)")
                                           .arg(QRegularExpression::escape(t.name),
                                                m.hasMatch() ? QRegularExpression::escape(m.captured(1)) : QStringLiteral("\\b")),
                                       QRegularExpression::CaseInsensitiveOption);
        if (m.hasMatch() && fromT.match(v->sqlite).hasMatch())
            return c->name;
    }
    return {};
}

bool sqliteTableExists(Connection &conn, const QString &name)
{
    static QHash<QString, bool> known;
    // The last three values go in by one arg() call, so a percent sign in a path or name is not
    // taken for a placeholder.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(quintptr(&conn)).arg(conn.params().server, conn.params().database, name);
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    const bool exists =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).toInt() > 0;
    // A missing table is remembered too, so one created later under the same key goes unnoticed.
    known.insert(key, exists);
    return exists;
}

const TableDef *sourceTableOf(const Catalog &catalog, const QString &source)
{
    if (source.isEmpty())
        return nullptr;
    if (const TableDef *t = catalog.table(source))
        return t;
    const ViewDef *v = catalog.view(source);
    if (!v)
        return nullptr;
    static const QRegularExpression allOf(QStringLiteral(R"(SELECT\s+([A-Za-z_][A-Za-z0-9_]*)\.\*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = allOf.match(v->sqlite);
    if (!m.hasMatch())
        return nullptr;
    // The names the view reads under that alias, found by one expression:
    // one a table would cost milliseconds for every list opened.
    const QRegularExpression fromAlias(QStringLiteral(R"(\bFROM\s+(\S+)\s+%1\b)").arg(QRegularExpression::escape(m.captured(1))),
                                       QRegularExpression::CaseInsensitiveOption);
    // A view may use the alias in several FROM parts; the first match in catalog order wins,
    // whatever its case.
    QSet<QString> named;
    for (auto it = fromAlias.globalMatch(v->sqlite); it.hasNext();)
        named.insert(it.next().captured(1).toLower());
    for (const TableDef &t : catalog.tables())
        if (named.contains(t.name.toLower()))
            return &t;
    return nullptr;
}

bool joinsIn(const QString &from)
{
    // A comma inside a function call counts as well, which errs towards reporting a join.
    static const QRegularExpression joins(QStringLiteral(R"(\bJOIN\b|,)"), QRegularExpression::CaseInsensitiveOption);
    return joins.match(from).hasMatch();
}

bool keyIsUnique(const Catalog &catalog, const QString &from, const QString &key)
{
    const TableDef *t = catalog.table(sourceName(from));
    if (!t || joinsIn(from))
        return false;
    // A column of a compound key may repeat by itself, so only a key of exactly one column counts.
    auto single = [&](const QStringList &cols) {
        return cols.size() == 1 && cols.first().compare(key, Qt::CaseInsensitive) == 0;
    };
    if (single(t->primaryKey))
        return true;
    for (const QStringList &u : t->uniques)
        if (single(u))
            return true;
    return false;
}

} // namespace ly::lookup
