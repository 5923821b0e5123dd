#pragma once
// How the stock posting compares and reads codes, shared by its parts.
#include "db/RecordSet.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <initializer_list>
#include <map>

namespace ly::stockcodes {

inline constexpr int kQuantityScale = 6; // quantity columns: decimal(19,6)

inline QString text(const QVariant &v) { return RecordSet::variantText(v).trimmed(); }

inline QString folded(const QString &code) { return code.trimmed().toLower(); }

// A place or a batch as codes compare: its folded parts in order (the
// separator sorts before every character of a code).
inline QString keyOf(std::initializer_list<QString> parts)
{
    // Folded once as a whole: the separator folds to itself.
    QString key;
    bool first = true;
    for (const QString &p : parts) {
        if (!first)
            key += QChar(0x1f);
        first = false;
        key += QStringView(p).trimmed();
    }
    return std::move(key).toLower();
}

// The distinct values of one part of the lines, folded as codes compare.
template <class Line>
QVariantList distinct(const QVector<Line> &lines, QString Line::*part)
{
    std::map<QString, QString> seen;
    for (const Line &l : lines)
        seen.emplace(folded(l.*part), (l.*part).trimmed());
    QVariantList values;
    for (const auto &[key, value] : seen)
        values << value;
    return values;
}

} // namespace ly::stockcodes
