#pragma once
#include <optional>
#include "Dialect.h"

#include <QString>
#include <QVariantList>

namespace ly {

// SQL text the program trusts: installation data (the checks and lookups of
// the layout tables), the answer of a registered procedure, or the program's
// own text. It is never built from what an operator typed. Its '?'
// placeholders take `args` in order; every "@" outside quoted literals, quoted
// names and comments stands for the operator's text, which is bound as a
// parameter and never spliced into the text.
struct StoredQuery {
    QString sql;
    QVariantList args;
    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

// What an "@" stands for.
enum class AtPlaceholder {
    // The text itself: a check's "CusCode = @" finds that code. After LIKE the
    // text is a pattern that matches only itself (its % and _ are escaped).
    Text,
    // A lookup's start text: after LIKE, every value that begins with the text
    // (its % and _ escaped, then %); an empty text matches everything.
    // Elsewhere the text itself.
    Prefix,
};

// A statement ready for Connection::query: '?' placeholders only.
struct BoundQuery {
    QString sql;
    QVariantList args;
};

// Turns the "@" placeholders of a stored query into bound parameters. After
// LIKE (or NOT LIKE) the pattern is escaped with the dialect's escaping and its
// escape clause follows the placeholder (a stored text must not give its own),
// and PostgreSQL compares with ILIKE, so that both engines ignore case as the
// lookups always did. Throws DbError(Other) when the
// query's '?' placeholders and `args` do not pair up, or a literal, name or
// comment is left open.
//
// With `hashText`, a check that names a second value binds every "#" outside
// quotes to it the same way (a contact checked by its supplier: "@" the
// supplier's code, "#" the contact typed); without it "#" stays as written.
BoundQuery bindStoredQuery(const Dialect &dialect, const StoredQuery &query, const QString &text,
                           AtPlaceholder meaning, const std::optional<QString> &hashText = std::nullopt);

} // namespace ly
