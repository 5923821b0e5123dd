#include "core/lookup/SearchTerms.h"

#include "db/Dialect.h"

namespace ly::lookup {

const QString SearchTerms::kHighest = QString::fromUcs4(U"\U0010FFFF", 1);

// An expression begins with a bound text, case included (the text is
// bound twice: for its length and to compare).
QString SearchTerms::prefixExact(const QString &expr) const
{
    return pg_ ? QStringLiteral("substr(CAST(%1 AS text), 1, char_length(CAST(? AS text))) = CAST(? AS text)").arg(expr)
               : QStringLiteral("substr(%1, 1, length(?)) = ? COLLATE BINARY").arg(expr);
}

// A range of the expression's index that holds every text beginning with
// `text` (codes: in any case), then the exact test.
QString SearchTerms::prefixRange(const QString &expr) const
{
    return QStringLiteral("%1 >= ? AND %1 < ? AND %2").arg(expr, prefixExact(expr));
}

QVariantList SearchTerms::prefixArgs(const QString &text) { return {text, text + kHighest, text, text}; }

// A text column contains (fuzzy) or begins with a bound text, case
// included: a trigram index answers LIKE on PostgreSQL.
// A text shorter than a trigram gives the index nothing to look up: it
// would hand over every row to be checked again, slower than reading the
// table once.
// A walk along the key index asks without the trigram index (`byIndex`
// false), which the planner would otherwise read whole first.
// The pattern is bound through a subquery: PostgreSQL would otherwise
// plan the statement anew for every text, its plan for a known pattern
// always looking cheaper than the one it keeps, and planning costs more
// than the search.
QString SearchTerms::textHas(const QString &column, bool fuzzy, const QString &text, bool byIndex) const
{
    if (!fuzzy)
        return prefixRange(column);
    if (byIndex && trigramAnswers(fuzzy, text))
        return QStringLiteral("%1 LIKE (SELECT CAST(? AS text)) ESCAPE '\\'").arg(column);
    return pg_ ? QStringLiteral("strpos(%1, CAST(? AS text)) > 0").arg(column) : QStringLiteral("instr(%1, ?) > 0").arg(column);
}

// Whether a trigram index finds what contains the text (PostgreSQL).
bool SearchTerms::trigramAnswers(bool fuzzy, const QString &text) const { return fuzzy && pg_ && text.size() >= 3; }

// The text as one FTS phrase: every character as typed, no query syntax.
QString SearchTerms::ftsPhrase(QString text)
{
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QVariantList SearchTerms::textArgs(const QString &text, bool fuzzy, bool byIndex) const
{
    if (fuzzy)
        return {byIndex && trigramAnswers(fuzzy, text) ? Dialect::likeContains(text) : text};
    return prefixArgs(text);
}

} // namespace ly::lookup
