/*
 * Finds out which columns an INSERT or UPDATE writes, and which '?' or text literal gives each its
 * value, without a full SQL parser. The text is cut into tokens, and one pass over them by index
 * fills a WriteTargets; a form the pass does not know ends it early with what was found so far.
 * The result also holds offsets into the text, at which a further column can be put in. Those
 * offsets fit only the very text that was analyzed, so a changed statement needs a new analysis.
 */
#include "WriteTargets.h"

#include <QScopeGuard>
#include <QVector>

#include <optional>

namespace ly {

// True once at least one '?' is matched to a column; text literals do not count.
bool WriteTargets::any() const
{
    for (const QString &c : columns)
        if (!c.isEmpty())
            return true;
    return false;
}

namespace {

enum class T { Word, Param, Text, Open, Close, Comma, Eq, Dot, Semi, Other };

// The one-character marks the write-target reading cares about.
std::optional<T> punctuation(QChar c)
{
    switch (c.unicode()) {
    case u'(': return T::Open;
    case u')': return T::Close;
    case u',': return T::Comma;
    case u'.': return T::Dot;
    case u';': return T::Semi;
    default: return std::nullopt;
    }
}

// The end offset is what lets a later insertion go back from a token to its place in the text.
struct Tok {
    T kind;
    QString text; // words only
    int param = -1; // ordinal of a '?'
    qsizetype end = 0; // offset just past the token in the text
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Splits the text into the tokens the analysis needs; literals, comments and
// operators other than '=' are kept apart only as far as they hide a '?'.
QVector<Tok> tokenize(const QString &sql)
{
    QVector<Tok> out;
    int params = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype before = out.size();
        // Runs at the end of each round, when i is already past the token, so the branches that
        // add a token before they move i get the right end too. A round that adds none, for spaces
        // or a comment, changes nothing.
        const auto mark = qScopeGuard([&] {
            if (out.size() > before)
                out.back().end = i;
        });
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') { // text literal, '' inside
            // The text is kept without its outer quotes and with inner ones made single: 'it''s'
            // becomes it's. If the closing quote is absent, the rest of the statement is the
            // literal.
            const qsizetype start = ++i;
            while (i < n) {
                if (sql.at(i) == u'\'') {
                    if (i + 1 < n && sql.at(i + 1) == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            out.push_back({T::Text, sql.mid(start, i - 1 - start).replace(QStringLiteral("''"), QStringLiteral("'"))});
        } else if (c == u'"') { // quoted name
            const qsizetype start = ++i;
            while (i < n && sql.at(i) != u'"')
                ++i;
            out.push_back({T::Word, sql.mid(start, i - start)});
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'?') {
            // Parameters are numbered from 0 in the order of the text. A '?' inside a literal, a
            // quoted name or a comment never gets here, so it does not shift the numbers.
            out.push_back({T::Param, {}, params++});
            ++i;
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            out.push_back({T::Word, sql.mid(start, i - start)});
        } else if (c.isDigit()) {
            // Takes "1.5e3" whole, so that its point does not become a Dot.
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'.'))
                ++i;
            out.push_back({T::Other, {}});
        } else if (const std::optional<T> mark = punctuation(c)) {
            out.push_back({*mark, {}});
            ++i;
        } else {
            // An operator: a lone '=' assigns, anything longer ("<=", "==") does not.
            static const QString ops = QStringLiteral("+-*/<>=~!@#%^&|:");
            // The run stops before "--", so a comment right after an operator is still seen as
            // one. '?' is no operator character, so "=?" gives Eq and Param.
            const qsizetype start = i;
            while (i < n && ops.contains(sql.at(i)) &&
                   !(sql.at(i) == u'-' && i + 1 < n && sql.at(i + 1) == u'-'))
                ++i;
            // A character that fits nowhere is stepped over as Other; without this the loop would
            // stand still on it.
            if (i == start)
                ++i;
            const QString op = sql.mid(start, i - start);
            out.push_back({op == u"=" ? T::Eq : T::Other, {}});
        }
    }
    return out;
}

// Serves for one run over one statement: the methods pass a token index along and gather what they
// find in result_.
class Analyzer {
public:
    explicit Analyzer(const QString &sql) : toks_(tokenize(sql))
    {
        int params = 0;
        for (const Tok &t : toks_)
            params += t.kind == T::Param;
        // One entry for each '?', empty until fill() finds its column.
        result_.columns = QStringList(params, QString());
    }

    WriteTargets run()
    {
        if (word(0, "INSERT"))
            insert();
        else if (word(0, "UPDATE"))
            update();
        // This name stays even when the table is cleared below: "UPDATE t SET n = 1" has writes
        // "t" and no table.
        result_.writes = result_.table;
        if (!result_.any()) {
            result_.table.clear();
            // With text literals noted, the place for an extra column is still of use, as their
            // initials can be added there.
            if (result_.texts.isEmpty())
                result_.extra = {};
        }
        return result_;
    }

private:
    // False past the last token, so callers may look ahead freely. A negative index is not caught,
    // which is why the -1 of name() is tested before use.
    bool at(int i, T k) const { return i < toks_.size() && toks_[i].kind == k; }
    bool word(int i, const char *w) const
    {
        return at(i, T::Word) && toks_[i].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool wordIn(int i, std::initializer_list<const char *> words) const
    {
        for (const char *w : words)
            if (word(i, w))
                return true;
        return false;
    }

    // Gives the number that a '?' put in just before token i would have.
    int paramsBefore(int i) const
    {
        int n = 0;
        for (int k = 0; k < i && k < toks_.size(); ++k)
            n += toks_[k].kind == T::Param;
        return n;
    }

    // A name, possibly qualified (schema.table, alias.column): the last part.
    int name(int i, QString &out) const
    {
        // "main.t" gives "t" and the index after it; -1 means that no name starts here.
        if (!at(i, T::Word))
            return -1;
        out = toks_[i].text;
        while (at(i + 1, T::Dot) && at(i + 2, T::Word)) {
            i += 2;
            out = toks_[i].text;
        }
        return i + 1;
    }

    // The end of an item that starts at i: the first comma, closing bracket or
    // one of `stops` outside brackets.
    int itemEnd(int i, std::initializer_list<const char *> stops = {}) const
    {
        // In "coalesce(?, 0), ?" the first comma lies at depth 1 and is passed over, so the item
        // ends at the second. A stop word in a bracketed subquery is passed over likewise.
        int depth = 0;
        for (; i < toks_.size(); ++i) {
            const T k = toks_[i].kind;
            if (k == T::Open) {
                ++depth;
            } else if (k == T::Close) {
                if (depth == 0)
                    return i;
                --depth;
            } else if (depth == 0 && (k == T::Comma || k == T::Semi || wordIn(i, stops))) {
                return i;
            }
        }
        return int(toks_.size());
    }

    void fill(int from, int to, const QString &column)
    {
        // Only a value that is the '?' alone is matched. For "upper(?)" or "b + ?" the argument is
        // not what the column stores, so its entry stays empty.
        if (to == from + 1 && toks_[from].kind == T::Param)
            result_.columns[toks_[from].param] = column;
        if (literals_ && to == from + 1 && toks_[from].kind == T::Text)
            result_.texts.append({column, toks_[from].text});
    }

    // The items of a list from i, each filled as the column of its place
    // (items past the last column fill none); the index at the list's end.
    int fillItems(int i, const QStringList &cols, std::initializer_list<const char *> stops = {})
    {
        // Values and columns are paired by place, so k counts on even for items that fill nothing.
        for (int k = 0;; ++k) {
            const int end = itemEnd(i, stops);
            if (k < cols.size())
                fill(i, end, cols.at(k));
            i = end;
            if (!at(i, T::Comma))
                break;
            ++i;
        }
        return i;
    }

    // "a = ?, b = b + ?, ..." from i.
    void assignments(int i, QStringList &written, bool onConflict = false)
    {
        // "a = ?, b = b + ?" notes both a and b as written but matches only the first '?'.
        // Anything other than a name and '=', such as "(a, b) = ...", ends the reading.
        while (true) {
            QString column;
            const int next = name(i, column);
            if (next < 0 || !at(next, T::Eq))
                return;
            written << column;
            const int end = itemEnd(next + 1, {"WHERE", "FROM", "RETURNING"});
            fill(next + 1, end, column);
            // Holds for "a = excluded.a", four tokens after the name, but not for "a = excluded.b"
            // or a longer expression: the update must take over the same column's inserted value
            // unchanged.
            if (onConflict && end == next + 4 && word(next + 1, "excluded") && at(next + 2, T::Dot) &&
                at(next + 3, T::Word) && toks_[next + 3].text.compare(column, Qt::CaseInsensitive) == 0)
                result_.conflictTakesInserted << column;
            // Set only where the SET list closes the statement. With a WHERE or RETURNING behind
            // it, the field is left as it was.
            if (onConflict && (end == toks_.size() || at(end, T::Semi)))
                result_.conflictSetEnd = toks_[end - 1].end;
            if (!at(end, T::Comma))
                return;
            i = end + 1;
        }
    }

    void update()
    {
        int i = 1;
        // "OR" and the word after it, as in "UPDATE OR IGNORE t".
        if (word(i, "OR"))
            i += 2;
        if (word(i, "ONLY"))
            ++i;
        i = name(i, result_.table);
        if (i < 0)
            return;
        // The alias may come with or without AS; SET itself must not be taken for one.
        if (word(i, "AS"))
            i += 2;
        else if (at(i, T::Word) && !word(i, "SET"))
            ++i;
        if (!word(i, "SET"))
            return;
        // The -1 tells withExtraColumn() that there is no column list, so column and value go in
        // together right after SET.
        result_.extra = {-1, toks_[i].end, paramsBefore(i + 1)};
        literals_ = true;
        assignments(i + 1, result_.written);
        literals_ = false;
    }

    void insert()
    {
        int i = 1;
        if (word(i, "OR"))
            i += 2;
        if (!word(i, "INTO"))
            return;
        i = name(i + 1, result_.table);
        if (i < 0)
            return;
        if (word(i, "AS"))
            i += 2;
        // Without a column list the values' order is the table's, which the
        // catalog does not promise: nothing is matched.
        if (!at(i, T::Open))
            return;
        QStringList cols;
        const qsizetype columnsAt = toks_[i].end;
        // Names and commas must alternate up to the closing bracket. With any other token the
        // method leaves before `written` is set, so a half-read list is never reported.
        for (++i; !at(i, T::Close); ++i) {
            if (!at(i, T::Word))
                return;
            cols << toks_[i].text;
            ++i;
            if (at(i, T::Close))
                break;
            if (!at(i, T::Comma))
                return;
        }
        ++i;
        result_.written = cols;
        if (word(i, "VALUES")) {
            ++i;
            // Both offsets lie just behind an opening bracket, so an added column and its value
            // come first in their lists and stay paired.
            if (at(i, T::Open))
                result_.extra = {columnsAt, toks_[i].end, paramsBefore(i + 1)};
            int tuples = 0;
            literals_ = true;
            // Covers the return on a malformed row as well as the normal end, so literals in a
            // later conflict update are not noted.
            const auto noMore = qScopeGuard([&] { literals_ = false; });
            while (at(i, T::Open)) {
                ++tuples;
                ++i;
                i = fillItems(i, cols);
                if (!at(i, T::Close))
                    return;
                ++i;
                if (!at(i, T::Comma))
                    break;
                ++i;
            }
            result_.valueRows = tuples;
            // One added value could serve only a single row. The '?' of several rows stay matched:
            // "(a, b) VALUES (?, ?), (?, ?)" fills four entries.
            if (tuples != 1) {
                result_.extra = {};
                result_.texts.clear();
            }
        } else if (word(i, "SELECT")) {
            // Marks rows that come from a query, whose number the text does not tell.
            result_.valueRows = -1;
            ++i;
            if (wordIn(i, {"DISTINCT", "ALL"}))
                ++i;
            static const std::initializer_list<const char *> stops{
                "FROM", "WHERE", "GROUP", "ORDER", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "ON"};
            i = fillItems(i, cols, stops);
        } else {
            return;
        }
        // ON CONFLICT (...) DO UPDATE SET a = ?, ...
        for (int depth = 0; i < toks_.size(); ++i) {
            // Follows the brackets, so that only a DO UPDATE SET outside of them is taken, past
            // any conflict target or condition.
            depth += at(i, T::Open) - at(i, T::Close);
            if (depth == 0 && word(i, "DO") && word(i + 1, "UPDATE") && word(i + 2, "SET")) {
                // These columns go into a list of their own, since they are written only when the
                // row meets a conflict.
                assignments(i + 3, result_.writtenOnConflict, true);
                return;
            }
        }
    }

    QVector<Tok> toks_;
    WriteTargets result_;
    bool literals_ = false; // text literals are noted (one row's values, an UPDATE's assignments)
};

} // namespace

WriteTargets analyzeWrite(const QString &sql)
{
    return Analyzer(sql).run();
}

// Adding b with 'x' to "INSERT INTO t (a) VALUES (?)" gives "INSERT INTO t (b, a) VALUES ('x',
// ?)". `targets` must come from this same text, and the value goes in as it is, so the caller
// quotes it.
QString withExtraColumn(const QString &sql, const WriteTargets &targets, const QString &column, const QString &value)
{
    const WriteTargets::ExtraPlace &x = targets.extra;
    // An empty result means that the statement has no place for another column.
    if (x.valueAt < 0)
        return {};
    QString out = sql;
    if (x.columnAt < 0) {
        // "UPDATE t SET a = ?" becomes "UPDATE t SET b = 'x', a = ?"; the comma joins it to the
        // assignment already there.
        out.insert(x.valueAt, u' ' + column + QStringLiteral(" = ") + value + u',');
        return out;
    }
    // The value first: it comes later in the text, so the column's offset holds.
    out.insert(x.valueAt, value + QStringLiteral(", "));
    out.insert(x.columnAt, column + QStringLiteral(", "));
    return out;
}

} // namespace ly
