#pragma once
#include <QString>
#include <optional>

namespace ly {

class Connection;

namespace lookup {

// The full-text table that finds which rows of the list's table contain a
// text of the name column (SQLite), with the table and its column of the
// list's key. A view counts when it shows every column of one table.
struct TrigramSource {
    QString table;
    QString key;
    QString fts;
};

std::optional<TrigramSource> trigramSourceOf(Connection &conn, const QString &source, const QString &key,
                                              const QString &nameField);

// A full-text table (SQLite) and the condition on the list's rows that
// keeps those holding a phrase (one "?").
struct Trigram {
    QString table;
    QString condition;
    // Texts of one or two characters: the condition that keeps the rows
    // holding one (SQLite: two "?", the range of terms that begin with
    // it; PostgreSQL: one "?", the text), and on SQLite the vocabulary
    // table of the marked trigram table.
    QString shortCondition = {};
    QString shortVocab = {};
};

} // namespace lookup
} // namespace ly
