// The installation rows of one table, read from its tab-separated file and
// checked against the table's columns and key.
#include "CatalogLoader.h"

#include "SchemaFile.h"

#include <QFileInfo>
#include <QSet>

namespace ly {

using schemafile::fail;

namespace {
QString unescapeField(const QString &field, bool *bad)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar ch = field.at(i);
        if (ch != u'\\' || i + 1 == field.size()) {
            out += ch;
            continue;
        }
        const QChar n = field.at(++i);
        if (n == u't')
            out += u'\t';
        else if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else
            *bad = true;
    }
    return out;
}
} // namespace

RowsDef CatalogLoader::parseRows(const QString &file, const QString &text, const Catalog &cat)
{
    const QString tableName = QFileInfo(file).completeBaseName();
    const TableDef *t = cat.table(tableName);
    if (!t)
        fail(file, 0, QStringLiteral("no table %1 for these rows").arg(tableName));
    RowsDef r;
    r.table = t->name;
    QStringList lines = text.split(u'\n');
    // A file that ends in a newline splits into one empty piece too many.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        fail(file, 1, QStringLiteral("the first line must name the columns"));
    QVector<const ColumnDef *> cols;
    // The header decides the order of the fields: cols and r.columns grow together, and field i of
    // a row belongs to entry i of both.
    for (const QString &name : lines.first().split(u'\t')) {
        const ColumnDef *c = t->column(name.trimmed());
        if (!c)
            fail(file, 1, QStringLiteral("table %1 has no column \"%2\"").arg(t->name, name));
        if (cols.contains(c))
            fail(file, 1, QStringLiteral("column %1 named twice").arg(c->name));
        cols << c;
        r.columns << c->name;
    }
    QVector<int> keyAt;
    for (const QString &k : t->primaryKey) {
        // indexOf minds letter case, which works because the key and r.columns both carry the
        // declared spelling.
        const int at = int(r.columns.indexOf(k));
        if (at < 0)
            fail(file, 1, QStringLiteral("the primary key column %1 is missing").arg(k));
        keyAt << at;
    }
    QSet<QString> keys;
    for (int li = 1; li < lines.size(); ++li) {
        const int lineNo = li + 1;
        // A line of white space alone, tabs included, is passed over before its fields are
        // counted.
        if (lines.at(li).trimmed().isEmpty())
            continue;
        const QStringList fields = lines.at(li).split(u'\t');
        if (fields.size() != cols.size())
            fail(file, lineNo, QStringLiteral("%1 fields where the header names %2").arg(fields.size()).arg(cols.size()));
        QStringList values;
        for (int i = 0; i < fields.size(); ++i) {
            const ColumnDef &c = *cols.at(i);
            // NULL is recognised in the raw field, before unescaping, and stays in the row as \N.
            if (fields.at(i) == QLatin1String("\\N")) {
                if (!c.nullable)
                    fail(file, lineNo, QStringLiteral("%1 cannot be NULL").arg(c.name));
                values << fields.at(i);
                continue;
            }
            bool bad = false;
            const QString v = unescapeField(fields.at(i), &bad);
            // The field \\N would unescape to the text \N, which a reader of the finished row
            // could not tell from NULL, so it is refused.
            if (bad || v == QLatin1String("\\N"))
                fail(file, lineNo, QStringLiteral("%1: unknown escape (use \\t \\n \\r \\\\ or \\N alone for NULL)").arg(c.name));
            if (c.isText()) {
                if (c.length > 0 && characters(v) > c.length)
                    fail(file, lineNo, QStringLiteral("%1: value longer than %2").arg(c.name).arg(c.length));
            } else if (c.kind == ColKind::Date || c.kind == ColKind::DateTime) {
                // Called for its checks only; the literal it returns is dropped and the row keeps
                // the unescaped text.
                checkLiteral(file, lineNo, c, v, true);
            } else {
                checkLiteral(file, lineNo, c, v.trimmed(), false);
            }
            values << v;
        }
        QStringList key;
        // Codes compare without regard to case or outer blanks, so "A1 " and "a1" count as the
        // same key. Other kinds are compared as written.
        for (int at : std::as_const(keyAt))
            key << (cols.at(at)->kind == ColKind::Code ? values.at(at).trimmed().toLower() : values.at(at));
        // The zero character keeps the parts apart: ("a", "bc") and ("ab", "c") give different
        // keys.
        const QString joined = key.join(QChar(0));
        if (keys.contains(joined))
            fail(file, lineNo, QStringLiteral("a second row with the primary key (%1)").arg(key.join(u", ")));
        keys.insert(joined);
        r.rows << values;
    }
    return r;
}

} // namespace ly
