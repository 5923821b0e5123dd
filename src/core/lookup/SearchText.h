#pragma once
#include <QString>
#include <QVector>

namespace ly::lookup {

// The texts of one column of a whole list in one string, each after a
// NUL: one search over it finds the first row that holds a text.
struct SearchText {
    QString text;
    QVector<qsizetype> starts; // where each row's text begins
    void build(const QVector<QString> &texts, qsizetype first, qsizetype step, int rows);
    int firstRow(const QString &needle, bool prefix) const;
};

} // namespace ly::lookup
