// A table read from its file made whole and checked: its keys against its
// columns, its defaults against their kinds, its references against the
// tables they name.
#include "CatalogLoader.h"

#include "Decimal.h"
#include "SchemaFile.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

namespace ly {

using schemafile::fail;

namespace {
// The default of a column that must be filled but declares none. Dates get an empty string, which
// means no default at all, so an insert has to supply the value.
QString defaultFor(ColKind kind)
{
    switch (kind) {
    case ColKind::Code:
    case ColKind::Name:
    case ColKind::Text:
    case ColKind::Memo:
        return QStringLiteral("''");
    case ColKind::Date:
    case ColKind::DateTime:
        return {};
    default:
        return QStringLiteral("0");
    }
}
} // namespace

QString CatalogLoader::checkLiteral(const QString &file, int line, const ColumnDef &c, const QString &value,
                                    bool quoted)
{
    // Returns the value as an SQL literal that both engines read the same way.
    if (c.kind == ColKind::Id || c.kind == ColKind::Int) {
        // A number must stand without quotes. Id takes the full 64-bit range, Int only 32 bits:
        // 3000000000 passes for an Id and fails for an Int.
        bool ok = false;
        const long long v = value.toLongLong(&ok);
        if (quoted || !ok || (c.kind == ColKind::Int && (v < INT32_MIN || v > INT32_MAX)))
            fail(file, line, QStringLiteral("%1: \"%2\" is not a whole number for this column").arg(c.name, value));
        // Written anew from the parsed number, so 007 becomes 7.
        return QString::number(v);
    }
    if (c.isDecimal()) {
        const auto d = quoted ? std::nullopt : Decimal::parse(value);
        if (!d)
            fail(file, line, QStringLiteral("%1: \"%2\" is not a number").arg(c.name, value));
        // A value that rounding to the scale would change has too many digits: with scale 2, 1.239
        // would become 1.24 and is refused.
        if (d->rounded(c.scale) != *d)
            fail(file, line, QStringLiteral("%1: %2 has more than %3 decimals").arg(c.name, value).arg(c.scale));
        // The first value that no longer fits is ten to the power of the digits before the point.
        // Precision 5 and scale 2 give 1000, so 999.99 passes and 1000 does not; abs() holds
        // negative values to the same bound.
        Decimal limit = 1;
        for (int i = 0; i < c.precision - c.scale; ++i)
            limit *= 10;
        if (d->abs() >= limit)
            fail(file, line, QStringLiteral("%1: %2 is too large for the column").arg(c.name, value));
        return d->toString();
    }
    // From here on the column holds text or a date, and its literal is a quoted string.
    if (!quoted)
        fail(file, line, QStringLiteral("%1: text default must be quoted, e.g. ''").arg(c.name));
    if (c.kind == ColKind::Date && !QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
        fail(file, line, QStringLiteral("%1: '%2' is not a date yyyy-MM-dd").arg(c.name, value));
    if (c.kind == ColKind::DateTime &&
        !QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        fail(file, line, QStringLiteral("%1: '%2' is not a time yyyy-MM-dd HH:mm:ss").arg(c.name, value));
    if (c.length > 0 && characters(value) > c.length)
        fail(file, line, QStringLiteral("%1: '%2' is longer than %3").arg(c.name, value).arg(c.length));
    QString lit = value;
    // A quote inside the text is doubled, as SQL wants it: O'Neil becomes 'O''Neil'.
    lit.replace(u'\'', QStringLiteral("''"));
    return u'\'' + lit + u'\'';
}

// Completes a parsed table in place. The key columns take their declared spelling first, because
// the comparisons further down and in parseRows are exact; then nullability and defaults are
// settled, which needs the primary key and all foreign keys to be known. checkReferences relies on
// the result, so it must run afterwards.
void CatalogLoader::finishTable(Parsed &p)
{
    TableDef &t = p.t;
    const QString &file = p.file;
    // Replaces each name by the spelling of its column and fails at the given line when the table
    // has no such column.
    auto canonical = [&](QStringList &cols, int line) {
        for (QString &c : cols) {
            const ColumnDef *def = t.column(c);
            if (!def)
                fail(file, line, QStringLiteral("table %1 has no column %2").arg(t.name, c));
            c = def->name;
        }
    };
    canonical(t.primaryKey, p.pkLine);
    for (int i = 0; i < t.uniques.size(); ++i) {
        canonical(t.uniques[i], p.uniqueLines.at(i));
        // Both lists are in declared spelling by now, so a plain comparison will do. It minds the
        // order: for the key (A, B), unique (A, B) is a repeat and unique (B, A) is not.
        if (t.uniques.at(i) == t.primaryKey)
            fail(file, p.uniqueLines.at(i), QStringLiteral("unique (%1) repeats the primary key").arg(t.primaryKey.join(u", ")));
    }
    for (int i = 0; i < t.filledUniques.size(); ++i)
        canonical(t.filledUniques[i], p.filledUniqueLines.at(i));
    for (int i = 0; i < t.indexes.size(); ++i) {
        canonical(t.indexes[i], p.indexLines.at(i));
        // indexIncludes runs parallel to indexes, so entry i exists for both and shares the line
        // number.
        canonical(t.indexIncludes[i], p.indexLines.at(i));
    }
    for (int i = 0; i < t.foreignKeys.size(); ++i)
        canonical(t.foreignKeys[i].columns, p.fkLines.at(i));

    // Single-column references become foreign keys like the declared ones;
    // they come first so that their lines can be found from the column.
    QVector<ForeignKeyDef> refs;
    QVector<int> refLines;
    for (int i = 0; i < t.columns.size(); ++i) {
        const ColumnDef &c = t.columns.at(i);
        if (c.refTable.isEmpty())
            continue;
        refs << ForeignKeyDef{QStringList{c.name}, c.refTable, QStringList{c.refColumn}};
        refLines << p.pending.at(i).line;
    }
    // Foreign keys and their lines are joined in the same order, since checkReferences reads both
    // with one index. Two column references and one declared key end up at 0, 1 and 2.
    t.foreignKeys = refs + t.foreignKeys;
    p.fkLines = refLines + p.fkLines;

    QSet<QString> pk, inForeignKey;
    for (const QString &c : std::as_const(t.primaryKey))
        pk.insert(c.toLower());
    for (const ForeignKeyDef &fk : std::as_const(t.foreignKeys))
        for (const QString &c : fk.columns)
            inForeignKey.insert(c.toLower());

    for (int i = 0; i < t.columns.size(); ++i) {
        ColumnDef &c = t.columns[i];
        const PendingColumn &pc = p.pending.at(i);
        const bool inPk = pk.contains(c.name.toLower());
        const bool refers = inForeignKey.contains(c.name.toLower());
        if (inPk && pc.nullState == 1)
            fail(file, pc.line, QStringLiteral("primary key column %1 cannot be null").arg(c.name));
        // SQLite numbers only its row id, which an INTEGER column that is the
        // whole primary key stands for; a default would never be taken.
        if (c.generated && (c.kind != ColKind::Id || t.primaryKey != QStringList{c.name} || refers || pc.hasDefault))
            fail(file, pc.line, QStringLiteral("generated: %1 must be an id column that is the whole primary key, "
                                               "without default or reference").arg(c.name));
        // A reference names "none" by NULL: an empty code or a zero id would
        // break the foreign key. Dates have no sensible value to stand for "none".
        bool nullableByDefault = !inPk && (refers || c.kind == ColKind::Date || c.kind == ColKind::DateTime);
        // A written null or not null decides; otherwise the default above does. A date column that
        // says nothing is nullable, a quantity is not, and a primary key column never is, since an
        // explicit null on it has failed already.
        c.nullable = pc.nullState == 0 ? nullableByDefault : pc.nullState == 1;
        if (pc.hasDefault) {
            // Only the bare word means NULL; a quoted 'null' is an ordinary text and goes through
            // checkLiteral.
            if (!pc.defaultQuoted && pc.defaultText.compare(u"null", Qt::CaseInsensitive) == 0) {
                if (!c.nullable)
                    fail(file, pc.line, QStringLiteral("%1: default null on a column that is not null").arg(c.name));
                c.defaultSql.clear();
            } else {
                c.defaultSql = checkLiteral(file, pc.line, c, pc.defaultText, pc.defaultQuoted);
            }
        } else if (!c.nullable && !inPk && !refers) {
            // Key and reference columns that must be filled get no made-up default, and a nullable
            // column without one is simply left NULL.
            c.defaultSql = defaultFor(c.kind);
        }
    }
    // A key over the filled rows: only a text has an empty value to leave
    // out, and one that can be NULL would have two.
    for (int i = 0; i < t.filledUniques.size(); ++i)
        for (const QString &c : std::as_const(t.filledUniques.at(i))) {
            // Found for certain, because canonical has already resolved these names. Nullability
            // is settled only by the loop above, so this check cannot move before it.
            const ColumnDef *def = t.column(c);
            if (!def->isText() || def->nullable)
                fail(file, p.filledUniqueLines.at(i),
                     QStringLiteral("unique ... where not empty: %1 must be a text column that is not null").arg(c));
        }
    // RowVer is added after the column loop because pending has no entry for it; inside the loop,
    // pending.at(i) would run past the end.
    if (t.versioned) {
        ColumnDef rv;
        rv.name = QStringLiteral("RowVer");
        rv.kind = ColKind::Id;
        rv.nullable = false;
        rv.defaultSql = QString::number(kInsertedRowVersion);
        t.columns << rv;
    }
    if (p.accessLine == 0) {
        for (const char *privilege : {"SELECT", "INSERT", "UPDATE", "DELETE"})
            t.access << TableGrant{QString::fromLatin1(privilege), {}};
    }
    // Done after RowVer is added, so that a grant limited to certain columns can name it.
    for (TableGrant &g : t.access)
        canonical(g.columns, p.accessLine);
}

// Checks each foreign key of one table against its target: the table must exist, the named columns
// must form a key of it, and the paired columns must be of matching kinds. It expects all tables
// to be finished and byName to be keyed in lower case.
void CatalogLoader::checkReferences(const Parsed &p, const QHash<QString, const Parsed *> &byName)
{
    // Kinds with the same number may refer to each other: an Int to an Id, or a Name to a Text. A
    // Code matches only a Code. The default case takes the decimal kinds, whose digits are
    // compared separately below.
    auto category = [](ColKind k) {
        switch (k) {
        case ColKind::Id:
        case ColKind::Int:
            return 1;
        case ColKind::Code:
            return 2;
        case ColKind::Name:
        case ColKind::Text:
        case ColKind::Memo:
            return 3;
        case ColKind::Date:
            return 5;
        case ColKind::DateTime:
            return 6;
        default:
            return 4;
        }
    };
    // Keys are compared as sets, so a reference to (B, A) finds the key (A, B); the columns are
    // still paired by position afterwards.
    auto asSet = [](const QStringList &cols) {
        QStringList l;
        for (const QString &c : cols)
            l << c.toLower();
        l.sort();
        return l;
    };
    const TableDef &t = p.t;
    for (int i = 0; i < t.foreignKeys.size(); ++i) {
        const ForeignKeyDef &fk = t.foreignKeys.at(i);
        const int line = p.fkLines.at(i);
        const Parsed *target = byName.value(fk.refTable.toLower());
        if (!target)
            fail(p.file, line, QStringLiteral("%1 refers to table %2, which no table file declares").arg(t.name, fk.refTable));
        const TableDef &rt = target->t;
        const QStringList wanted = asSet(fk.refColumns);
        bool keyed = asSet(rt.primaryKey) == wanted;
        // Only full unique keys count; filledUniques are left out because a partial index cannot
        // back a foreign key.
        for (const QStringList &u : rt.uniques)
            keyed = keyed || asSet(u) == wanted;
        if (!keyed)
            fail(p.file, line, QStringLiteral("%1 (%2) is neither the primary key nor a unique key of %1")
                                   .arg(rt.name, fk.refColumns.join(u", ")));
        for (int k = 0; k < fk.columns.size(); ++k) {
            const ColumnDef *from = t.column(fk.columns.at(k));
            const ColumnDef *to = rt.column(fk.refColumns.at(k));
            if (!to)
                fail(p.file, line, QStringLiteral("table %1 has no column %2").arg(rt.name, fk.refColumns.at(k)));
            // Decimals must also agree in precision and scale: decimal(10,2) cannot refer to
            // decimal(12,2), while an Amount and a Price with the same digits can be paired.
            if (category(from->kind) != category(to->kind) ||
                (from->isDecimal() && (from->precision != to->precision || from->scale != to->scale)))
                fail(p.file, line, QStringLiteral("%1.%2 and %3.%4 are not of the same kind")
                                       .arg(t.name, from->name, rt.name, to->name));
        }
    }
}

} // namespace ly
