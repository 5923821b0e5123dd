#pragma once
#include <QString>
#include <QList>
#include <QPair>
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

    // Every column the statement writes, whatever the value (a '?', a
    // literal, an expression, a select list item): the INSERT's column list
    // or the UPDATE's assignments, and apart from them the assignments of an
    // INSERT's ON CONFLICT ... DO UPDATE. `writes` names the table written
    // even where no '?' fills a column.
    QString writes;
    QStringList written;
    QStringList writtenOnConflict;
    QStringList conflictTakesInserted; // DO UPDATE SET c = excluded.c
    qsizetype conflictSetEnd = -1;     // where one more DO UPDATE assignment could follow; -1: none
    int valueRows = 0;
    // The columns given a lone text literal, with its text: one row's values
    // or an UPDATE's assignments.
    QList<QPair<QString, QString>> texts; // the rows of an INSERT ... VALUES; -1 for INSERT ... SELECT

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
// targets.extra.param (the later ones move up by one), or from a value of
// the text's own; empty when the statement has no place for it.
QString withExtraColumn(const QString &sql, const WriteTargets &targets, const QString &column,
                        const QString &value = QStringLiteral("?"));

} // namespace ly
