/*
 * Copies a stored query's text from left to right into a new statement and builds the list of
 * bound values alongside it. Quoted parts and comments are copied whole, so a placeholder
 * character inside them stays plain text. Outside them, "?" takes the next of the query's own
 * values, and "@" (or "#" when a hash text is given) takes the operator's text. The scan remembers
 * the last word written, because a placeholder after LIKE needs an escaped pattern and an ESCAPE
 * clause. Unbalanced input ends in a DbError, so no half-bound statement is returned.
 */
#include "StoredQuery.h"

#include "DbError.h"

namespace ly {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

[[noreturn]] void refuse(const char *why)
{
    throw DbError(DbError::Other, QStringLiteral("stored query: ") + QLatin1String(why));
}

} // namespace

BoundQuery bindStoredQuery(const Dialect &dialect, const StoredQuery &query, const QString &text,
                           AtPlaceholder meaning, const std::optional<QString> &hashText)
{
    const QString &sql = query.sql;
    BoundQuery out;
    out.sql.reserve(sql.size() + 16);
    // Counts only the query's own values. out.args also receives the operator's text, in the order
    // of the text: "A = ? AND B = @" with args {5} gives {5, text}.
    qsizetype nextArg = 0;
    // The word just written (upper case) and where it starts in the output,
    // so that a LIKE before a placeholder can be recognised and replaced.
    QString lastWord;
    qsizetype lastWordAt = -1;

    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A literal or a quoted name, with its quote doubled inside.
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    refuse("unterminated quote");
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        // A doubled quote is part of the content, so the scan goes on: 'a''@' is
                        // one literal and its @ is not bound.
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.sql += QStringView(sql).mid(i, j + 1 - i);
            i = j + 1;
            lastWord.clear();
            continue;
        }
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            // A line comment may end with the text. Otherwise the newline is left for the next
            // round, which copies it.
            if (j < 0)
                j = n;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            if (j < 0)
                refuse("unterminated comment");
            out.sql += QStringView(sql).mid(i, j + 2 - i);
            i = j + 2;
            continue;
        }
        if (c == u'?') {
            if (nextArg >= query.args.size())
                refuse("more placeholders than values");
            out.sql += u'?';
            out.args << query.args.at(nextArg++);
            ++i;
            lastWord.clear();
            continue;
        }
        if (c == u'@' || (c == u'#' && hashText)) {
            const QString &value = c == u'@' ? text : *hashText;
            const bool afterLike = lastWord == QLatin1String("LIKE") || lastWord == QLatin1String("ILIKE");
            if (afterLike) {
                if (dialect.isPostgres()) {
                    // Keeps whatever stood between LIKE and the placeholder, spaces or a comment.
                    // "Name LIKE @" is cut at offset 5 and becomes "Name ILIKE ? ESCAPE '\'"; a
                    // NOT before it is untouched.
                    const QString between = out.sql.mid(lastWordAt + lastWord.size());
                    out.sql.truncate(lastWordAt);
                    out.sql += QStringLiteral("ILIKE") + between;
                }
                out.sql += u'?';
                out.args << (meaning == AtPlaceholder::Prefix ? Dialect::likePrefix(value) : Dialect::escapeLike(value));
                out.sql += QStringLiteral(" ESCAPE '\\'");
            } else {
                out.sql += u'?';
                out.args << value;
            }
            ++i;
            lastWord.clear();
            continue;
        }
        if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            lastWordAt = out.sql.size();
            lastWord = sql.mid(i, j - i).toUpper();
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        out.sql += c;
        // Spaces and comments leave the remembered word alone, but another character, such as "(",
        // ends it: in "LIKE (@" the text is bound unescaped.
        if (!c.isSpace())
            lastWord.clear();
        ++i;
    }
    if (nextArg != query.args.size())
        refuse("more values than placeholders");
    return out;
}

} // namespace ly
