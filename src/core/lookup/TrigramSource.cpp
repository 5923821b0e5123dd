/*
 * Finds the SQLite trigram table that indexes a list's name field, with the table and key column
 * that lead from its hits to keys. It gives nothing on PostgreSQL, or when the source table, the
 * index or the key column is not found.
 */
#include "core/lookup/TrigramSource.h"

#include "core/lookup/ListSource.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"

namespace ly::lookup {

std::optional<TrigramSource> trigramSourceOf(Connection &conn, const QString &source, const QString &key,
                                              const QString &nameField)
{
    if (source.isEmpty() || nameField.isEmpty() || conn.dialect().isPostgres())
        return std::nullopt;
    const Catalog &catalog = conn.catalog();
    auto fits = [&](const TableDef &t) -> std::optional<TrigramSource> {
        const QString fts = SchemaDdl::trigramTable(t, nameField);
        // An account set not yet upgraded to hold the index reads the names.
        if (fts.isEmpty() || !sqliteTableExists(conn, fts))
            return std::nullopt;
        // The key is matched in any case but returned as the catalog spells it; without that
        // column, hits could not be turned into keys.
        for (const ColumnDef &c : t.columns)
            if (c.name.compare(key, Qt::CaseInsensitive) == 0)
                return TrigramSource{t.name, c.name, fts};
        return std::nullopt;
    };
    const TableDef *t = sourceTableOf(catalog, source);
    return t ? fits(*t) : std::nullopt;
}

} // namespace ly::lookup
