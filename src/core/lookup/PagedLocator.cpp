#include "core/lookup/PagedLocator.h"

#include "core/lookup/KeptList.h"
#include "core/lookup/KeptPages.h"
#include "core/lookup/KeyedPageReader.h"
#include "core/lookup/ListSort.h"
#include "core/lookup/PagedQuery.h"
#include "core/lookup/SearchSource.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Pinyin.h"

#include <algorithm>
#include <cmath>

namespace ly::lookup {

PagedLocator::PagedLocator(PagedQuery &q, ListLength &len, ListSort &sorting, KeptPages &run, FoundRows &found,
                           SearchSource &search, KeyedPageReader &reader)
    : reader_(reader), terms_(q.pg), q_(q), search_(search), sorting_(sorting), len_(len), run_(run), found_(found)
{
}

int PagedLocator::locate(const QString &text, bool fuzzy, LocatePasses passes, bool probe)
{
    const int rows = len_.length;
    if (rows == 0)
        return -1;
    if (text.isEmpty())
        return 0;
    const QString upper = text.toUpper();
    // A text typed on from the last one searched in code order fits no
    // code, name or initials that the last one did not fit: the passes
    // that found nothing then are skipped, and the one that found a row
    // looks from that row on.
    Pass from = Pass::Code;
    found_.base.reset();
    // The row found last counts only where it is still held as it was found.
    if (found_.last && fuzzy && sorting_.byKey() && found_.last->passes == passes && text.startsWith(found_.last->text) &&
        (found_.last->pass == Pass::None || reader_.holds(found_.last->row, found_.last->key))) {
        from = found_.last->pass;
        if (from != Pass::None)
            found_.base = std::pair{found_.last->row, found_.last->key};
    }
    if (from == Pass::None)
        return remember(text, fuzzy, passes, Pass::None, -1);
    if (found_.base)
        if (const std::optional<int> held = firstHeldFromBase(from, text, upper))
            return remember(text, fuzzy, passes, from, *held);
    // A whole code typed, as a field hands over its text: one probe.
    if (probe && from == Pass::Code && sorting_.estimates())
        if (const int row = probeCode(text); row >= 0)
            return remember(text, fuzzy, passes, Pass::Code, row);
    search_.prepare();
    const bool withName = !q_.name.isEmpty() && q_.nameCol >= 0;
    const bool withInitials = passes == LocatePasses::CodeNameInitials && withName;
    if (q_.pg && fuzzy && sorting_.byKey() && rows > q_.headRows() && (!withInitials || !search_.initials().isEmpty()))
        return locateAtOnce(text, upper, withName, withInitials, from, passes);

    // Codes: a range of the key index, then the case of each character.
    int found = -1;
    if (from == Pass::Code) {
        found = first(terms_.prefixRange(q_.key), terms_.prefixArgs(text));
        if (found >= 0)
            return remember(text, fuzzy, passes, Pass::Code, found);
    }
    if (withName && from == Pass::Name) {
        found = nearBase(q_.name, text, rows);
        if (found >= 0)
            return remember(text, fuzzy, passes, Pass::Name, found);
    }
    if (withName && from <= Pass::Name) {
        found = contains(search_.nameFts(), q_.name, fuzzy, text, rows);
        if (found >= 0)
            return remember(text, fuzzy, passes, Pass::Name, found);
    }
    if (!withInitials)
        return remember(text, fuzzy, passes, Pass::None, -1);
    if (!search_.initials().isEmpty() && from == Pass::Initials) {
        found = nearBase(search_.initials(), upper, rows);
        if (found >= 0)
            return remember(text, fuzzy, passes, Pass::Initials, found);
    }
    if (!search_.initials().isEmpty()) {
        found = contains(search_.initialsFts(), search_.initials(), fuzzy, upper, rows);
        return remember(text, fuzzy, passes, Pass::Initials, found);
    }
    // No stored initials: worked out page by page, in the order shown.
    found_.last.reset();
    for (int row = 0; row < len_.length; ++row) {
        const QString i = PinyinInitial(reader_.cell(row, q_.nameCol));
        if (fuzzy ? i.contains(upper) : i.startsWith(upper))
            return row;
    }
    return -1;
}

// Keeps what a search in code order (contains) found for the next one.
int PagedLocator::remember(const QString &text, bool fuzzy, LocatePasses passes, Pass pass, int row)
{
    found_.last.reset();
    if (!fuzzy || !sorting_.byKey() || !q_.unique)
        return row;
    const QVariant key = row >= 0 ? reader_.keyOf(row) : QVariant();
    if (row >= 0 && key.isNull())
        return row;
    found_.last = Narrowing{text, passes, row >= 0 ? pass : Pass::None, row, key};
    return row;
}

// The first row whose column contains (fuzzy) or begins with the text. On
// SQLite a full-text table (`fts`, a condition on the keys) names the rows
// that hold three characters of it or more, its short-text table those
// holding one or two; the column checks them.
int PagedLocator::contains(const Trigram &fts, const QString &column, bool fuzzy, const QString &text, int rows)
{
    const qsizetype length = text.toUcs4().size();
    if (fuzzy && length <= 2 && !fts.shortCondition.isEmpty()) {
        const QVariantList shortArgs = q_.pg ? QVariantList{text} : QVariantList{text, text + SearchTerms::kHighest};
        const auto search = [&] {
            return throughIndex(fts.shortCondition + terms_.textHas(column, true, text, false),
                                shortArgs + terms_.textArgs(text, true, false), column, text, rows, [&](int many) {
                                    return q_.countOf(QStringLiteral("SELECT DISTINCT doc FROM %1 WHERE term >= ? AND term < ?")
                                                          .arg(fts.shortVocab),
                                                      shortArgs, many);
                                });
        };
        return q_.pg ? search() : search_.withVocabularies(search);
    }
    if (fuzzy && !fts.condition.isEmpty() && length >= 3)
        return throughIndex(fts.condition + terms_.textHas(column, fuzzy, text),
                            QVariantList{terms_.ftsPhrase(text)} + terms_.textArgs(text, fuzzy), column, text, rows, [&](int many) {
                                return q_.countOf(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(fts.table),
                                                  {terms_.ftsPhrase(text)}, many);
                            });
    if (terms_.trigramAnswers(fuzzy, text))
        return throughIndex(terms_.textHas(column, fuzzy, text), terms_.textArgs(text, fuzzy), column, text, rows, {});
    return first(terms_.textHas(column, fuzzy, text), terms_.textArgs(text, fuzzy));
}

// A text typed on in code order mostly fits a row close to the one the
// text before it found (the base), where a walk along the key index
// meets it before any index hands over its rows: the first rows from
// the base are read first (SQLite; PostgreSQL does the same in
// locateAtOnce). -1 when none of them fits.
int PagedLocator::nearBase(const QString &column, const QString &text, int rows)
{
    if (q_.pg || !found_.base || rows <= q_.headRows())
        return -1;
    // The rows held from the base were looked at first (firstHeldFromBase);
    // a short walk that stops at the first fit answers the rows beyond
    // without reading as far as the bound of the long walk.
    if (const int near = firstFromBase(column, text, std::min(kShortWalk, q_.pageRows)); near >= 0)
        return near;
    return firstInHead(terms_.textHas(column, true, text, false), terms_.textArgs(text, true, false), true);
}

// A text typed on from the row the last text found (the base), by the
// pass that found it: no row before the base fits it (none fitted the
// shorter text), so the first row from the base on that fits is the
// answer, and the page that holds the base holds one run of rows in key
// order. Answers that row when one of them fits, with no statement sent;
// nothing when none does or the page cannot tell (the base not held, a
// column shown otherwise than it is stored, a text with blanks at its
// ends, which a shown cell has lost). Codes are compared as the key is
// stored, names as shown (their blanks trimmed), initials as stored;
// all of them case-sensitively, as the engine's search compares.
std::optional<int> PagedLocator::firstHeldFromBase(Pass pass, const QString &text, const QString &upper)
{
    const int baseRow = found_.base->first;
    if (!run_.holds(baseRow) || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    int from = 0;
    const Page &p = run_.pageOf(baseRow, from);
    if (from >= p.keys.size() || p.keys.at(from) != found_.base->second)
        return std::nullopt;
    const auto shownAsStored = [&](int col) {
        return col >= 0 && col < q_.columns.size() && !q_.columns.at(col).boolean && !q_.columns.at(col).date;
    };
    if ((pass == Pass::Name && !shownAsStored(q_.nameCol)) ||
        (pass == Pass::Initials && p.initials.size() != p.rows) ||
        (pass == Pass::Code && found_.base->second.typeId() != QMetaType::QString))
        return std::nullopt;
    for (int i = from; i < p.rows; ++i) {
        bool fits = false;
        if (pass == Pass::Code)
            fits = p.keys.at(i).toString().startsWith(text);
        else if (pass == Pass::Name)
            fits = p.cells.at(qsizetype(i) * q_.columns.size() + q_.nameCol).contains(text);
        else
            fits = p.initials.at(i).contains(upper);
        if (fits)
            return baseRow + (i - from);
    }
    return std::nullopt;
}

// The row number of the first of `count` rows from the base whose column
// contains the text, -1 when none does: the rows come from a subquery in
// key order that SQLite reads as it goes, so the walk ends at the first
// fit. Per row it costs more than the long walk, which is bounded instead.
int PagedLocator::firstFromBase(const QString &column, const QString &text, int count)
{
    const QString walk = QStringLiteral("SELECT ly_k FROM (SELECT %1 AS ly_k, %2 AS ly_v FROM %3 WHERE %1 >= %4 ORDER BY %1%5) ly_w "
                                        "WHERE %6%7")
                             .arg(q_.key, column, search_.from(), q_.keyBound, Dialect::limit(count),
                                  terms_.textHas(QStringLiteral("ly_v"), true, text, false), Dialect::limit(1));
    return firstWithRow(QStringLiteral("ly_first AS (%1)").arg(walk),
                        QVariantList{found_.base->second} + terms_.textArgs(text, true, false));
}

// The first row that an index question (`condition`: the index, then
// the column's own check) finds. Each row the index hands over costs a
// lookup of its key, about as much as reading ten rows along the key
// index: on SQLite, which counts what its full-text tables hold without
// reading the rows (`holders`, up to a bound), a text that few rows hold
// is answered by the index alone, one that many hold lies, spread over
// the list, among its first rows, found sooner by reading them in the
// order shown (`column` contains `text`). Only when none of them holds
// it does the index hand over every row. PostgreSQL, in code order,
// locates in one statement instead (locateAtOnce).
int PagedLocator::throughIndex(const QString &condition, const QVariantList &args, const QString &column, const QString &text,
                               int rows, const std::function<int(int)> &holders)
{
    if (!q_.pg && sorting_.byKey() && rows > q_.headRows()) {
        const int many = manyHolders(rows);
        if (const int held = holders(many); held < many)
            return held == 0 ? -1 : first(condition, args, true);
        const int found = firstInHead(terms_.textHas(column, true, text, false), terms_.textArgs(text, true, false));
        if (found >= 0)
            return found;
    }
    return first(condition, args, true);
}

// How many rows holding a text make it common. Held by h rows spread
// evenly, it is met after about rows / h rows of a walk; the index
// answers for the cost of kWalkPerLookup * h of them: the walk is the
// quicker from h * h > rows / kWalkPerLookup on.
int PagedLocator::manyHolders(int rows) const
{
    return std::max(q_.pageRows, int(std::ceil(std::sqrt(double(rows) / kWalkPerLookup))));
}

// The row number of the first row in the order shown that fits a condition.
// A search that an index answers (`scan`) asks for the least key that
// fits: one pass over what the index finds, never a walk along the key
// index that runs to its end when little or nothing fits.
int PagedLocator::first(const QString &condition, const QVariantList &args, bool scan)
{
    if (sorting_.byKey()) {
        // In code order the key found and the number of keys before it
        // come back together. A search for part of a text is materialized
        // first: PostgreSQL would otherwise answer MIN by that very walk
        // along the key index.
        const QString found = scan ? QStringLiteral("ly_hits AS MATERIALIZED (SELECT %1 FROM %2 WHERE %3), "
                                                    "ly_first AS (SELECT MIN(%1) AS ly_k FROM ly_hits)")
                                         .arg(q_.key, search_.from(), condition)
                                   : QStringLiteral("ly_first AS (SELECT %1 AS ly_k FROM %2 WHERE %3%4%5)")
                                         .arg(q_.key, search_.from(), condition, sorting_.orderBy(), Dialect::limit(1));
        return firstWithRow(found, args);
    }
    const RecordSet hit = q_.rows(QStringLiteral("SELECT %1, %2 AS ly_sort FROM %3 WHERE %4%5%6")
                                      .arg(q_.key, sorting_.sort(), search_.from(), condition, sorting_.orderBy(), Dialect::limit(1)),
                                  args);
    if (hit.recordCount() == 0)
        return -1;
    const RowKey at{hit.at(0, 1), hit.at(0, 0)};
    const auto [before, beforeArgs] = sorting_.before(at);
    const int row = int(q_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(search_.from(), before), beforeArgs).toLongLong());
    return reader_.anchor(at, row, false, nullptr);
}

// The key that common table expressions (`with`, ending in ly_first
// and its ly_k) find, and in the same statement its row number; -1 when
// they find none.
int PagedLocator::firstWithRow(const QString &with, const QVariantList &args)
{
    QVariantList countArgs;
    const QString before = rowsBefore(QStringLiteral("ly_first.ly_k"), countArgs);
    const RecordSet hit = q_.rows(QStringLiteral("WITH %1 SELECT ly_k, %2 FROM ly_first").arg(with, before), args + countArgs);
    if (hit.recordCount() == 0 || hit.isNull(0, 0))
        return -1;
    return placed(hit.at(0, 1), hit.at(0, 0));
}

// The row of a key the database found, with the rows from it on when the
// statement brought them: where the rows kept hold it, there; else they
// begin anew at it, at the place the statement counted (`row`; from the row
// the search started from, when it had one) or, null, an estimated one.
int PagedLocator::placed(const QVariant &row, const QVariant &key, const RecordSet *page)
{
    std::optional<int> counted;
    if (!row.isNull())
        counted = int(row.toLongLong());
    return reader_.anchor(RowKey{QVariant(), key}, counted, found_.base.has_value(), page);
}

// A whole code typed: its row from one probe of the key's index, kept as
// a page of its own (-1: no code is the text).
int PagedLocator::probeCode(const QString &text)
{
    QVariantList countArgs;
    const QString before = rowsBefore(QStringLiteral("ly_p.%1").arg(q_.key), countArgs);
    // The key's index (codes compare without case), then the case.
    const QString exact = q_.pg ? QStringLiteral("%1 = %2 AND CAST(%1 AS text) = CAST(? AS text)").arg(q_.key, q_.keyBound)
                                : QStringLiteral("%1 = ? AND %1 = ? COLLATE BINARY").arg(q_.key);
    const QVariantList exactArgs{text, text};
    RecordSet rs;
    {
        PagedQuery::Busy busy(q_);
        q_.conn.ensureRowHashKey();
        rs = q_.conn.query(QStringLiteral("SELECT ly_p.*, %1 AS ly_row FROM (SELECT *, %5 FROM %2 WHERE %3%4) ly_p")
                               .arg(before, q_.pageFrom, exact, Dialect::limit(1), reader_.rowHashField()),
                           countArgs + q_.args + exactArgs);
    }
    if (rs.recordCount() == 0)
        return -1;
    return placed(rs.at(0, rs.fieldCount() - 1), rs.at(0, rs.fieldIndex(q_.key)), &rs);
}

// The number of rows before a key (an expression): counted from the row
// the last search found when the key lies at or after it, as it does for
// a text typed on, else from the top. Adds its bound values to `args`.
QString PagedLocator::rowsBefore(const QString &key, QVariantList &args)
{
    if (sorting_.estimates())
        return placeOf(key, args);
    if (!found_.base) {
        args << q_.args;
        return QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 < %3)").arg(search_.from(), q_.key, key);
    }
    args << found_.base->second << found_.base->first << q_.args << found_.base->second << q_.args;
    return QStringLiteral("(CASE WHEN %3 >= %4 THEN ? + (SELECT COUNT(*) FROM %1 WHERE %2 >= %4 AND %2 < %3) "
                          "ELSE (SELECT COUNT(*) FROM %1 WHERE %2 < %3) END)")
        .arg(search_.from(), q_.key, key, q_.keyBound);
}

// The place of a key (an expression) in code order as the statement
// counts it, bounded: from the row the last search found when the key
// lies at or after it (a text typed on), else from the top; NULL when
// more rows than are counted lie before it, or when the key lies so far
// down (countedBelow) that counting is not even begun. Adds its bound
// values to `args`.
QString PagedLocator::placeOf(const QString &key, QVariantList &args)
{
    const QString counted = QStringLiteral("(SELECT CASE WHEN COUNT(*) < %1 THEN %2COUNT(*) END FROM "
                                           "(SELECT 1 FROM %3 WHERE %4%5 < %6 ORDER BY %5%7) ly_b)");
    const QString limit = Dialect::limit(kCountedRows);
    const QString bound = QString::number(kCountedRows);
    QString fromTop = counted.arg(bound, QString(), q_.pageFrom, QString(), q_.key, key, limit);
    QVariantList topArgs = q_.args;
    if (const QVariant below = len_.countedBelow(); !below.isNull()) {
        fromTop = QStringLiteral("(CASE WHEN %1 < %2 THEN %3 END)").arg(key, q_.keyBound, fromTop);
        topArgs.prepend(below);
    }
    if (!found_.base) {
        args << topArgs;
        return fromTop;
    }
    args << found_.base->second << found_.base->first << q_.args << found_.base->second << topArgs;
    return QStringLiteral("(CASE WHEN %1 >= %2 THEN %3 ELSE %4 END)")
        .arg(key, q_.keyBound,
             counted.arg(bound, QStringLiteral("? + "), q_.pageFrom, QStringLiteral("%1 >= %2 AND ").arg(q_.key, q_.keyBound), q_.key,
                         key, limit),
             fromTop);
}

// The row number of the first of the rows at the top of the list (in
// code order, SQLite), or of those from the base on (`fromBase`), whose
// column fits a condition, -1 when none does: a walk along the key index
// that stops at the first fit or at the last key among those rows
// (SQLite would sort the rows of a subquery that holds them).
int PagedLocator::firstInHead(const QString &condition, const QVariantList &args, bool fromBase)
{
    const QString after = fromBase ? QStringLiteral("%1 >= %2").arg(q_.key, q_.keyBound) : QString();
    const QVariantList base = fromBase ? QVariantList{found_.base->second} : QVariantList{};
    const QString last = QStringLiteral("(SELECT %1 FROM %2%3 ORDER BY %1%4 OFFSET %5)")
                             .arg(q_.key, search_.from(), fromBase ? QStringLiteral(" WHERE ") + after : QString(), Dialect::limit(1),
                                  QString::number(q_.headRows() - 1));
    return first(QStringLiteral("%1%2 AND %3 <= %4").arg(fromBase ? after + QStringLiteral(" AND ") : QString(), condition, q_.key, last),
                 base + args + q_.args + base);
}

} // namespace ly::lookup
