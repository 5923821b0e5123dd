#include "core/lookup/ListSort.h"

#include "core/lookup/KeptPages.h"
#include "core/lookup/PagedQuery.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QRegularExpression>

namespace ly::lookup {

void ListSort::sortBy(const QString &field)
{
    const QString f = unqualified(field);
    field_ = f;
    sort_ = f.isEmpty() ? QString() : orderedByIndex(f) ? f : textOf(f);
}

bool ListSort::estimates() const
{
    return q_.unique && sort_.isEmpty();
}

// Whether a field's own order is its text's, case-sensitively, and an
// index of the list's table gives it: a text column (codes compare
// without case) that is never null, shown as it is stored, the first
// column of an index, in a database that compares texts by code point.
bool ListSort::orderedByIndex(const QString &field)
{
    const TableDef *t = joinsIn(q_.shape.from) ? nullptr : q_.conn.catalog().table(sourceName(q_.shape.from));
    const ColumnDef *c = t ? t->column(field) : nullptr;
    if (!c || c->nullable || c->kind == ColKind::Code || !c->isText())
        return false;
    static const QRegularExpression item(QStringLiteral(R"(^\s*(?:[A-Za-z_][A-Za-z0-9_]*\.)?([A-Za-z_][A-Za-z0-9_]*)\s*$)"));
    bool shown = q_.shape.list.trimmed() == u'*';
    for (const QString &part : q_.shape.list.split(u','))
        if (const auto m = item.match(part); m.hasMatch() && m.captured(1).compare(field, Qt::CaseInsensitive) == 0)
            shown = true;
    bool indexed = false;
    for (const QStringList &ix : t->indexes + t->uniques)
        indexed = indexed || (!ix.isEmpty() && ix.first().compare(field, Qt::CaseInsensitive) == 0);
    if (!shown || !indexed)
        return false;
    if (!q_.pg)
        return true; // texts compare by their bytes unless a column says otherwise
    const QString collate = q_.conn.scalar(QStringLiteral("SELECT datcollate FROM pg_database WHERE datname = current_database()"))
                                .toString();
    return collate == u"C" || collate == u"POSIX";
}

// A column's value as the text it sorts by, case-sensitively.
QString ListSort::textOf(const QString &field) const
{
    return q_.pg ? QStringLiteral("COALESCE(CAST(%1 AS text), '') COLLATE \"C\"").arg(field)
                 : QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') COLLATE BINARY").arg(field);
}

QString ListSort::orderBy(bool descending) const
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    if (sort_.isEmpty())
        return QStringLiteral(" ORDER BY %1%2").arg(q_.key, dir);
    return QStringLiteral(" ORDER BY %1%3, %2%3").arg(sort_, q_.key, dir);
}

const QString ListSort::kSortAlias = QStringLiteral("ly_sort");

QString ListSort::sortedValue() const
{
    return sort_.isEmpty() ? QString() : QStringLiteral(", %1 AS %2").arg(sort_, kSortAlias);
}

// In code order by the key; sorted, by the sorted value and then the key,
// written so that an index of the sorted field finds the range.
std::pair<QString, QVariantList> ListSort::after(const RowKey &k, bool inclusive) const
{
    const QString op = inclusive ? QStringLiteral(">=") : QStringLiteral(">");
    if (sort_.isEmpty())
        return {QStringLiteral("%1 %2 ?").arg(q_.key, op), {k.key}};
    return {QStringLiteral("%1 >= ? AND (%1 > ? OR %2 %3 ?)").arg(sort_, q_.key, op), {k.sort, k.sort, k.key}};
}

std::pair<QString, QVariantList> ListSort::before(const RowKey &k) const
{
    if (sort_.isEmpty())
        return {QStringLiteral("%1 < ?").arg(q_.key), {k.key}};
    return {QStringLiteral("%1 <= ? AND (%1 < ? OR %2 < ?)").arg(sort_, q_.key), {k.sort, k.sort, k.key}};
}

std::pair<QString, QVariantList> ListSort::through(const RowKey &k) const
{
    if (sort_.isEmpty())
        return {QStringLiteral("%1 <= ?").arg(q_.key), {k.key}};
    return {QStringLiteral("%1 <= ? AND (%1 < ? OR %2 <= ?)").arg(sort_, q_.key), {k.sort, k.sort, k.key}};
}

std::pair<QString, QVariantList> ListSort::same(const RowKey &k) const
{
    if (sort_.isEmpty())
        return {QStringLiteral("%1 = ?").arg(q_.key), {k.key}};
    return {QStringLiteral("%1 = ? AND %2 = ?").arg(sort_, q_.key), {k.sort, k.key}};
}

} // namespace ly::lookup
