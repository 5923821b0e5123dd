#pragma once
#include <QString>
#include <QVariantList>

namespace ly {

// A query condition handed from a list to the window it opens: an SQL
// fragment with '?' placeholders and the values that go with them.
struct QueryCondition {
    QString sql{};
    QVariantList args{};
    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

// A slice of a long list read a screen at a time: `limit` rows (0: all of
// them) from `offset`.
struct RowSlice {
    int offset = 0;
    int limit = 0;
};

} // namespace ly
