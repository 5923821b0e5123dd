/*
 * Looks up tables, columns and views by name in a loaded schema, and keeps the two compiled-in
 * schemas for the life of the program. accountSet() and master() register the resources, load
 * their folder on the first call and hand out the same object from then on. The lookups return
 * pointers into the catalog they are asked of, or nullptr when no name matches, so a pointer is
 * good only while that catalog lives and its vectors stay unchanged. Letter case does not matter
 * in these lookups.
 */
#include "Catalog.h"

#include <QSet>

// The schema lives in a static library: its resources are registered by hand
// (Q_INIT_RESOURCE must be used outside any namespace).
static void initSchemaResources()
{
    // Both schemas ask for the registration; the static keeps it to one run, whichever comes
    // first.
    static const bool once = [] {
        Q_INIT_RESOURCE(lanyue_schema);
        return true;
    }();
    (void)once;
}

namespace ly {

const ColumnDef *TableDef::column(QStringView name) const
{
    for (const ColumnDef &c : columns)
        if (QStringView(c.name).compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const ColumnDef *TableDef::initialsOf(QStringView source) const
{
    // Without the isEmpty test an empty source would match the first column that keeps no
    // initials.
    for (const ColumnDef &c : columns)
        if (!c.initialsOf.isEmpty() && QStringView(c.initialsOf).compare(source, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TableDef *Catalog::table(QStringView name) const
{
    // The keys of index_ are lower case and its values are positions in tables_, so tables_ must
    // not be reordered once the index is filled.
    const auto it = index_.constFind(name.toString().toLower());
    return it == index_.constEnd() ? nullptr : &tables_.at(*it);
}

const ViewDef *Catalog::view(QStringView name) const
{
    for (const ViewDef &v : views_)
        if (QStringView(v.name).compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

bool Catalog::isReservedWord(QStringView word)
{
    // Words that one of the two engines refuses as a bare table or column name.
    static const QSet<QString> words = [] {
        const char *list[] = {
            "add", "all", "alter", "analyse", "analyze", "and", "any", "array", "as", "asc",
            "asymmetric", "authorization", "autoincrement", "between", "binary", "both", "case",
            "cast", "check", "collate", "collation", "column", "commit", "concurrently",
            "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
            "current_schema", "current_time", "current_timestamp", "current_user", "default",
            "deferrable", "delete", "desc", "distinct", "do", "drop", "else", "end", "escape",
            "except", "exists", "false", "fetch", "for", "foreign", "freeze", "from", "full",
            "grant", "group", "having", "if", "ilike", "in", "index", "initially", "inner",
            "insert", "intersect", "into", "is", "isnull", "join", "lateral", "leading", "left",
            "like", "limit", "localtime", "localtimestamp", "natural", "not", "nothing", "notnull",
            "null", "offset", "on", "only", "or", "order", "outer", "overlaps", "placing",
            "primary", "raise", "references", "returning", "right", "select", "session_user",
            "set", "similar", "some", "symmetric", "table", "tablesample", "then", "to",
            "trailing", "transaction", "true", "union", "unique", "update", "user", "using",
            "values", "variadic", "verbose", "when", "where", "window", "with",
        };
        QSet<QString> s;
        for (const char *w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    // The list is all lower case, so "Order" finds "order".
    return words.contains(word.toString().toLower());
}

const Catalog &Catalog::accountSet()
{
    // If load throws, the static stays unset and the next call tries again.
    static const Catalog c = [] {
        initSchemaResources();
        return load(QStringLiteral(":/schema/account"));
    }();
    return c;
}

const Catalog &Catalog::master()
{
    static const Catalog c = [] {
        initSchemaResources();
        return load(QStringLiteral(":/schema/master"));
    }();
    return c;
}

} // namespace ly
