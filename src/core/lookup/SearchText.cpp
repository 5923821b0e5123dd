/*
 * Joins one column's texts into a single string and maps a match position back to its row by
 * binary search over the row starts.
 */
#include "core/lookup/SearchText.h"

#include <QStringMatcher>

#include <algorithm>

namespace ly::lookup {

void SearchText::build(const QVector<QString> &texts, qsizetype first, qsizetype step, int rows)
{
    text.clear();
    starts.clear();
    if (first < 0)
        return;
    qsizetype size = 0;
    for (int r = 0; r < rows; ++r)
        size += 1 + texts.at(first + r * step).size();
    text.reserve(size);
    starts.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        text += QChar(0);
        starts << text.size();
        text += texts.at(first + r * step);
    }
}

int SearchText::firstRow(const QString &needle, bool prefix) const
{
    if (starts.isEmpty())
        return -1;
    // The leading NUL ties a prefix to a row's start. For "ab" and "cab", starts is {1, 4}: prefix
    // "ca" matches at 3, becomes 4, and gives row 1.
    const qsizetype at = QStringMatcher(prefix ? QChar(0) + needle : needle).indexIn(text) + (prefix ? 1 : 0);
    if (at < (prefix ? 1 : 0))
        return -1;
    return int(std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin()) - 1;
}

} // namespace ly::lookup
