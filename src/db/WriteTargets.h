#pragma once
#include <QString>
#include <QStringList>

namespace ly {

// Which column each '?' of a writing statement fills, so that the connection
// can apply a column's rules to the value bound there. Only plain column
// values count:
//   INSERT INTO T (a, b, c) VALUES (?, ?, now())       -> a, b
//   INSERT INTO T (a, b) SELECT ?, MAX(x) + 1 FROM ...  -> a (select list items)
//   UPDATE T SET a = ?, b = b + ?, c = ? WHERE k = ?    -> a, -, c, -
//   INSERT ... ON CONFLICT (k) DO UPDATE SET a = ?      -> a
// A '?' inside an expression, in a condition, a RETURNING list or any other
// statement fills no column and is bound as given.
struct WriteTargets {
    QString table;       // the table written; empty for anything but INSERT and UPDATE
    QStringList columns; // one entry per '?', in order; empty where no column is filled
    bool any() const;

    // Where one more column could be written with a value of its own: a
    // single-row INSERT ... VALUES (column and value right after their
    // opening brackets) or an UPDATE (an assignment right after SET).
    struct ExtraPlace {
        qsizetype columnAt = -1; // -1 for an UPDATE
        qsizetype valueAt = -1;  // -1: no place
        int param = -1;          // the ordinal the new '?' gets
    } extra;
};

WriteTargets analyzeWrite(const QString &sql);

// The statement writing `column` too, from a new '?' at ordinal
// targets.extra.param (the later ones move up by one); empty when the
// statement has no place for it.
QString withExtraColumn(const QString &sql, const WriteTargets &targets, const QString &column);

} // namespace ly
