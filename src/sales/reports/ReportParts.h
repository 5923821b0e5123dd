#pragma once
#include "core/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

namespace ly {

// Pieces the sales report statements share.

// A grid key: the column's number in three digits ("007").
inline QString reportKey(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// The day range of a run and the codes every sales report's conditions
// carry, each under the name the definitions compare it by.
template <class Conditions> void setDatesAndCodes(ReportValues &v, const Conditions &c)
{
    v.dates(c.dateFrom, c.dateTo, c.unreadableDate);
    const std::pair<const char *, const std::optional<QString> *> codes[] = {
        {"department", &c.department}, {"customer", &c.customer}, {"salesperson", &c.salesperson},
        {"warehouse", &c.warehouse},   {"sellType", &c.sellType}};
    for (const auto &[name, code] : codes)
        v.code(QString::fromLatin1(name), *code);
}

} // namespace ly
