#include "core/lookup/SearchSource.h"

#include "core/lookup/ListSource.h"
#include "core/lookup/PagedQuery.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SchemaDdl.h"

namespace ly::lookup {

namespace {

const QString kInitialsAlias = QStringLiteral("ly_initials");
const QString kRowidAlias = QStringLiteral("ly_rowid");

} // namespace

// What locating asks besides the rows shown: the stored initials and the
// full-text tables (SQLite) of the list's table. Worked out at the first
// search: a list that is only scrolled never needs them.
void SearchSource::prepare()
{
    if (!from_.isEmpty())
        return;
    const QString source = sourceName(q_.shape.from);
    const QString initials = storedInitialsOf(q_.conn.catalog(), source, q_.name);
    const auto nameTrigram = trigramSourceOf(q_.conn, source, q_.key, q_.name);
    const auto initialsTrigram = trigramSourceOf(q_.conn, source, q_.key, initials);
    // Hits in the list's own table are taken by their rowid, one lookup
    // each; hits behind a view through the key of each.
    const auto own = [&](const std::optional<TrigramSource> &t) {
        return t && !q_.pg && !joinsIn(q_.shape.from) && source.compare(t->table, Qt::CaseInsensitive) == 0;
    };
    auto keysMatching = [&](const std::optional<TrigramSource> &t) {
        if (!t || q_.pg)
            return Trigram{};
        if (own(t))
            return Trigram{t->fts, QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?) AND ").arg(kRowidAlias, t->fts)};
        return Trigram{t->fts, QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE rowid IN (SELECT rowid FROM %4 WHERE %4 MATCH ?)) AND ")
                                   .arg(q_.key, t->key, t->table, t->fts)};
    };
    nameFts_ = keysMatching(nameTrigram);
    initialsFts_ = keysMatching(initialsTrigram);
    const TableDef *table = sourceTableOf(q_.conn.catalog(), source);
    const bool ownTable = table && !joinsIn(q_.shape.from) && source.compare(table->name, Qt::CaseInsensitive) == 0;
    bool shortByRowid = false;
    auto shortText = [&](Trigram &fts, const QString &column, const QString &shown) {
        const QString st = table && !column.isEmpty() ? SchemaDdl::shortTextTable(*table, column) : QString();
        if (st.isEmpty())
            return;
        if (q_.pg) {
            fts.shortCondition = QStringLiteral("%1(%2) @> ARRAY[(SELECT CAST(? AS text))] AND ")
                                     .arg(QLatin1String(SchemaDdl::kShortPiecesFunction), shown);
            return;
        }
        // An account set not yet upgraded to hold the index reads the names.
        if (!sqliteTableExists(q_.conn, st))
            return;
        fts.shortVocab = QStringLiteral("temp.%1_v").arg(st);
        vocabularies_.append({fts.shortVocab, st});
        const QString docs = QStringLiteral("SELECT doc FROM %1 WHERE term >= ? AND term < ?").arg(fts.shortVocab);
        if (ownTable) {
            fts.shortCondition = QStringLiteral("%1 IN (%2) AND ").arg(kRowidAlias, docs);
            shortByRowid = true;
        } else {
            const ColumnDef *k = table->column(q_.key);
            if (!k)
                return;
            fts.shortCondition = QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE rowid IN (%4)) AND ").arg(q_.key, k->name, table->name, docs);
        }
    };
    shortText(nameFts_, q_.name, q_.name);
    QString list = q_.shape.list;
    if (!initials.isEmpty()) {
        list += QStringLiteral(", %1 AS %2").arg(initials, kInitialsAlias);
        initials_ = kInitialsAlias;
    }
    if (!initials.isEmpty())
        shortText(initialsFts_, initials, kInitialsAlias);
    if (own(nameTrigram) || own(initialsTrigram) || shortByRowid)
        list += QStringLiteral(", rowid AS %1").arg(kRowidAlias);
    from_ = QStringLiteral("(SELECT %1 FROM %2) ly_q").arg(list, q_.shape.from);
}

// The vocabulary tables over the short-text tables (SQLite) are temporary
// tables of the connection: made at the first search that needs them,
// and again once they are gone with a connection that was opened anew.
void SearchSource::ensureVocabularies()
{
    if (vocabulariesMade_)
        return;
    for (const auto &[vocab, table] : vocabularies_)
        q_.conn.executeDirect(
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5vocab(main, %2, 'instance')").arg(vocab, table));
    vocabulariesMade_ = true;
}

// Runs a search that reads the vocabulary tables; one that fails because
// they are gone makes them again and runs once more.
int SearchSource::withVocabularies(const std::function<int()> &search)
{
    ensureVocabularies();
    try {
        return search();
    } catch (const DbError &e) {
        if (e.kind() != DbError::NotFound || vocabulariesPresent())
            throw;
    }
    vocabulariesMade_ = false;
    ensureVocabularies();
    return search();
}

bool SearchSource::vocabulariesPresent()
{
    for (const auto &[vocab, table] : vocabularies_)
        if (q_.conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = ?"), {vocab.section(u'.', -1)})
                .toInt() == 0)
            return false;
    return true;
}

const QString &SearchSource::shownFrom() const
{
    return from_.isEmpty() ? q_.pageFrom : from_;
}

} // namespace ly::lookup
