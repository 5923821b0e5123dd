/*
 * Builds the condition as a list of SQL terms and a matching list of values, the terms joined with
 * AND at the end. Placeholders are positional, so a term and its values are appended together, in
 * the same order.
 */
#include "core/PeriodRange.h"

#include <QStringList>

namespace ly {

QueryCondition periodRange(const QString &yearColumn, const QString &periodColumn, std::optional<PeriodBound> from,
                           std::optional<PeriodBound> to)
{
    QStringList terms;
    QVariantList args;
    // Writes one '?' but binds nothing: the caller appends the period to args itself.
    const auto periodTerm = [&](const PeriodBound &b, bool lower) {
        return QStringLiteral("%1 %2 ?").arg(periodColumn, lower ? (b.included ? u">=" : u">")
                                                                 : (b.included ? u"<=" : u"<"));
    };
    if (from && to && from->at.year == to->at.year) {
        terms << yearColumn + QStringLiteral(" = ?") << periodTerm(*from, true) << periodTerm(*to, false);
        args << from->at.year << from->at.period << to->at.period;
    } else {
        // The year range is what an index seeks; its end years are cut at
        // their periods by the terms after it.
        if (from && to) {
            terms << yearColumn + QStringLiteral(" BETWEEN ? AND ?");
            args << from->at.year << to->at.year;
        } else if (from) {
            terms << yearColumn + QStringLiteral(" >= ?");
            args << from->at.year;
        } else if (to) {
            terms << yearColumn + QStringLiteral(" <= ?");
            args << to->at.year;
        }
        if (from) {
            // For 2023/11 to 2024/2 the values run 2023, 2024, 2023, 11, 2024, 2. A 2024/1 row
            // passes here by its year alone; 2023/10 fails both halves. The parentheses keep the
            // OR from splitting the AND chain.
            terms << QStringLiteral("(%1 > ? OR %2)").arg(yearColumn, periodTerm(*from, true));
            args << from->at.year << from->at.period;
        }
        if (to) {
            terms << QStringLiteral("(%1 < ? OR %2)").arg(yearColumn, periodTerm(*to, false));
            args << to->at.year << to->at.period;
        }
    }
    if (terms.isEmpty())
        return {QStringLiteral("1 = 1"), {}};
    return {terms.join(QStringLiteral(" AND ")), args};
}

} // namespace ly
