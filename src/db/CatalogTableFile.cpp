// Reading one table file: its lines, their words, the table's name, its
// columns with their kinds and options, and its keys, indexes and rights.
#include "CatalogLoader.h"

#include "Decimal.h"
#include "SchemaFile.h"

#include <QRegularExpression>

namespace ly {

using schemafile::fail;

namespace {
// Turns the text of one table file into a Parsed record. parseTable cuts the text into lines,
// tokenize splits each into words, and the first word decides whether parseTableName,
// parseDirective or parseColumn takes the line. Words serve columns and simple options, while
// lines with lists are matched by pattern against the body, the line without its comment.
// Definitions collect in Parsed::t, with line numbers kept beside them in Parsed. The table line
// must come first, and columns must stand above the lines that look them up. Errors go to fail,
// and the code after such a call relies on it not returning.
const QRegularExpression &identifierRe()
{
    // Built on the first call and shared after that. "_x1" matches; "1x" and an empty name do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}
} // namespace

// Words are returned in order, and commentAt receives the index of the '#' that starts a comment,
// or the line's length if there is none. parseTable cuts the line there, so that the patterns
// don't see comments.
QVector<CatalogLoader::Token> CatalogLoader::tokenize(const QString &file, int lineNo, const QString &line,
                                                      qsizetype *commentAt)
{
    QVector<Token> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    *commentAt = n;
    while (i < n) {
        const QChar ch = line.at(i);
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        // Reached only between words or where a bare word stopped, so a '#' inside quotes or
        // inside a parenthesised list is text and starts no comment.
        if (ch == u'#') {
            *commentAt = i;
            break;
        }
        Token t;
        t.pos = i;
        if (ch == u'\'') {
            // The flag outlives the quotes themselves: later code uses it to tell the text 'null'
            // from the word null. A pair of quotes with nothing between still yields a token, with
            // empty text.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line.at(i) == u'\'') {
                    // A doubled quote stands for one quote character and does not end the text:
                    // 'it''s' becomes it's.
                    if (i + 1 < n && line.at(i + 1) == u'\'') {
                        t.text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += line.at(i++);
            }
            if (!closed)
                fail(file, lineNo, QStringLiteral("unclosed quote"));
            out << t;
            continue;
        }
        // A bare word; a parenthesised list written against it belongs to it,
        // so "decimal(18, 2)" reads as one token.
        while (i < n && !line.at(i).isSpace() && line.at(i) != u'#') {
            if (line.at(i) == u'(') {
                // The list runs to the first closing parenthesis, so lists do not nest. Spaces and
                // '#' up to there are taken into the word.
                const qsizetype close = line.indexOf(u')', i);
                if (close < 0)
                    fail(file, lineNo, QStringLiteral("unclosed parenthesis"));
                t.text += line.mid(i, close - i + 1);
                i = close + 1;
                continue;
            }
            t.text += line.at(i++);
        }
        out << t;
    }
    return out;
}

void CatalogLoader::checkName(const QString &file, int line, const QString &name, const char *what)
{
    // Runs before the other two checks, so the length below counts plain ASCII characters.
    if (!identifierRe().match(name).hasMatch())
        fail(file, line, QStringLiteral("%1 name \"%2\" must be letters, digits and '_'").arg(QLatin1String(what), name));
    // 63 characters pass, 64 are refused.
    if (name.size() > 63)
        fail(file, line, QStringLiteral("%1 name %2 is longer than 63 characters").arg(QLatin1String(what), name));
    if (Catalog::isReservedWord(name))
        fail(file, line, QStringLiteral("%1 name %2 is an SQL keyword").arg(QLatin1String(what), name));
}

// Takes the list with its parentheses and gives the names in written order. It checks form and
// repeats but does not look the columns up in the table, so a key line may stand above the columns
// it names.
QStringList CatalogLoader::nameList(const QString &file, int line, QString text)
{
    text = text.trimmed();
    if (!text.startsWith(u'(') || !text.endsWith(u')'))
        fail(file, line, QStringLiteral("expected a list of columns in parentheses, e.g. (A, B)"));
    QStringList out;
    // "(A, B)" loses its first and last character and splits into "A" and " B"; trimming follows.
    // "()" gives one empty part and is refused below, so a returned list holds at least one name.
    for (const QString &part : text.mid(1, text.size() - 2).split(u',')) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            fail(file, line, QStringLiteral("empty name in column list"));
        checkName(file, line, name, "column");
        // Names differing only in case count as the same column: (Code, CODE) is refused.
        if (out.contains(name, Qt::CaseInsensitive))
            fail(file, line, QStringLiteral("column %1 listed twice").arg(name));
        out << name;
    }
    return out;
}

// Fills in the kind and the size fields that belong to it: length for texts, precision and scale
// for numbers. Fields that a kind does not use stay as the caller left them.
void CatalogLoader::parseKind(const QString &file, int line, const QString &token, ColumnDef &c)
{
    // Gives the word, a first number and a second: "decimal(18, 2)" yields "decimal", "18" and
    // "2". Empty parentheses do not match, so "text()" ends as an unknown kind.
    static const QRegularExpression re(QStringLiteral("^([a-z]+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = re.match(token.toLower());
    if (!m.hasMatch())
        fail(file, line, QStringLiteral("unknown column kind \"%1\"").arg(token));
    const QString kind = m.captured(1);
    // The pattern asks for at least one digit, so an empty capture means the number was not
    // written. Testing the converted value instead would confuse a missing scale with a scale of
    // 0.
    const bool hasLen = !m.captured(2).isEmpty();
    const bool hasScale = !m.captured(3).isEmpty();
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();

    // Kinds whose size is fixed by their name. The two numbers are precision and scale, so amount
    // is stored as 19 digits with 4 decimals.
    struct Simple { const char *name; ColKind kind; int precision; int scale; };
    static const Simple simple[] = {
        {"id", ColKind::Id, 0, 0},           {"int", ColKind::Int, 0, 0},
        {"memo", ColKind::Memo, 0, 0},       {"amount", ColKind::Amount, 19, 4},
        {"quantity", ColKind::Quantity, 19, 6}, {"price", ColKind::Price, 19, 8},
        {"rate", ColKind::Rate, 19, 8},      {"date", ColKind::Date, 0, 0},
        {"datetime", ColKind::DateTime, 0, 0},
    };
    for (const Simple &s : simple) {
        if (kind == QLatin1String(s.name)) {
            // The size belongs to the kind: "amount(10,2)" is refused, not taken as an override.
            if (hasLen)
                fail(file, line, QStringLiteral("kind %1 takes no size").arg(kind));
            c.kind = s.kind;
            c.precision = s.precision;
            c.scale = s.scale;
            return;
        }
    }
    if (kind == u"code" || kind == u"name" || kind == u"text") {
        if (!hasLen || hasScale)
            fail(file, line, QStringLiteral("kind %1 needs a length, e.g. %1(20)").arg(kind));
        // A number too large for an int converts to 0 and so fails the lower bound here.
        if (a < 1 || a > 4000)
            fail(file, line, QStringLiteral("length %1 out of 1..4000 (use memo for longer texts)").arg(a));
        c.kind = kind == u"code" ? ColKind::Code : (kind == u"name" ? ColKind::Name : ColKind::Text);
        c.length = a;
        return;
    }
    if (kind == u"decimal") {
        if (!hasLen || !hasScale)
            fail(file, line, QStringLiteral("kind decimal needs precision and scale, e.g. decimal(18,2)"));
        // The scale counts within the precision: decimal(4,4) passes, decimal(4,5) does not.
        if (a < 1 || a > 38 || b > a || b > Decimal::kMaxScale)
            fail(file, line, QStringLiteral("decimal(%1,%2): precision 1..38, scale 0..18 and not above the precision").arg(a).arg(b));
        c.kind = ColKind::Decimal;
        c.precision = a;
        c.scale = b;
        return;
    }
    // Words of the right shape that name no kind end here, such as "varchar(20)".
    fail(file, line, QStringLiteral("unknown column kind \"%1\"").arg(token));
}

// One pass over the lines, followed by the checks that need the whole file. Columns and directives
// may be mixed freely after the table line, apart from those that refer to a column declared
// above.
CatalogLoader::Parsed CatalogLoader::parseTable(const QString &file, const QString &text)
{
    Parsed out;
    out.file = file;
    TableDef &t = out.t;
    bool haveTable = false;
    int lineNo = 0;
    for (const QString &raw : text.split(u'\n')) {
        // Counted before blank and comment lines are skipped, so messages give the line as an
        // editor shows it. Counting from 1 also leaves 0 free to mean "not seen" in pkLine and
        // accessLine.
        ++lineNo;
        qsizetype commentAt = 0;
        const QVector<Token> toks = tokenize(file, lineNo, raw, &commentAt);
        if (toks.isEmpty())
            continue;
        // A quoted first word gets an empty keyword, so it matches no directive and reaches
        // parseColumn, which refuses it. Trimming the body lets the patterns anchor at both ends,
        // and removes the carriage return of a Windows line end.
        const Line line{file, lineNo, toks, toks.at(0).quoted ? QString() : toks.at(0).text.toLower(),
                        raw.left(commentAt).trimmed()};
        if (line.first == u"table") {
            parseTableName(line, haveTable, t);
            haveTable = true;
            continue;
        }
        if (!haveTable)
            fail(file, lineNo, QStringLiteral("the file must start with: table <Name> <caption>"));
        // Directives are tried first, so a word such as index or primary at the start of a line is
        // not read as a column name.
        if (!parseDirective(line, out))
            parseColumn(line, out);
    }
    // These faults belong to no single line, hence line number 0.
    if (!haveTable)
        fail(file, 0, QStringLiteral("no table declared"));
    if (t.columns.isEmpty())
        fail(file, 0, QStringLiteral("table %1 has no columns").arg(t.name));
    if (out.pkLine == 0)
        fail(file, 0, QStringLiteral("table %1 has no primary key").arg(t.name));
    return out;
}

// haveTable tells whether an earlier line already named the table; a second one is refused before
// t is changed.
void CatalogLoader::parseTableName(const Line &l, bool haveTable, TableDef &t)
{
    // The first word after "table" is the name and the rest is the caption, which may be empty.
    // The caption comes from the body, not from the tokens, so its inner spacing and quotes are
    // kept.
    static const QRegularExpression re(QStringLiteral("^table\\s+(\\S+)\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(l.body);
    if (haveTable)
        fail(l.file, l.no, QStringLiteral("one table per file"));
    if (!m.hasMatch())
        fail(l.file, l.no, QStringLiteral("expected: table <Name> <caption>"));
    t.name = m.captured(1);
    checkName(l.file, l.no, t.name, "table");
    t.caption = m.captured(2).trimmed();
}

// The table's lines other than its columns; false for a line that is none
// of them.
bool CatalogLoader::parseDirective(const Line &l, Parsed &out)
{
    TableDef &t = out.t;
    const QString &file = l.file;
    const int lineNo = l.no;
    const QString &first = l.first;
    // Only the word standing alone is the directive. "versioned int" goes on to parseColumn as a
    // column of that name.
    if (first == u"versioned" && l.toks.size() == 1) {
        t.versioned = true;
        return true;
    }
    if (first == u"fillfactor") {
        bool ok = false;
        // With a missing or an extra word, ok stays false and the test below refuses the line.
        // Both 10 and 100 are allowed.
        const int f = l.toks.size() == 2 ? l.toks.at(1).text.toInt(&ok) : 0;
        if (!ok || f < 10 || f > 100)
            fail(file, lineNo, QStringLiteral("expected: fillfactor <10..100>"));
        t.fillFactor = f;
        return true;
    }
    if (first == u"access") {
        parseAccess(l, out);
        return true;
    }
    if (first == u"primary") {
        // The pattern checks the frame of the line; nameList then checks what stands between the
        // parentheses.
        static const QRegularExpression re(QStringLiteral("^primary\\s+key\\s*(\\(.*\\))$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(l.body);
        if (!m.hasMatch())
            fail(file, lineNo, QStringLiteral("expected: primary key (A, B)"));
        if (out.pkLine != 0)
            fail(file, lineNo, QStringLiteral("a second primary key"));
        t.primaryKey = nameList(file, lineNo, m.captured(1));
        out.pkLine = lineNo;
        return true;
    }
    if (first == u"trigram" || first == u"pieces" || first == u"shorttext") {
        // "trigram (Column)", "pieces (Column)" or "shorttext (Column)": one text column declared above.
        static const QRegularExpression re(QStringLiteral("^(?:trigram|pieces|shorttext)\\s*\\(\\s*([A-Za-z0-9_]+)\\s*\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(l.body);
        // A line of the wrong form, an unknown column and a column that is not text all end in the
        // same message. The lookup sees the columns read so far, so the column must stand above
        // this line.
        const ColumnDef *col = m.hasMatch() ? t.column(m.captured(1)) : nullptr;
        if (!col || !col->isText())
            fail(file, lineNo, QStringLiteral("expected: %1 (Column), a text column declared above").arg(first));
        (first == u"trigram" ? t.trigrams : first == u"pieces" ? t.pieces : t.shortTexts) << col->name;
        return true;
    }
    if (first == u"unique") {
        // "unique (A, B)", or "unique (A, B) where not empty" for a key among
        // the rows whose key texts are all filled.
        static const QRegularExpression re(QStringLiteral("^unique\\s*(\\([^)]*\\))(\\s+where\\s+not\\s+empty)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(l.body);
        if (!m.hasMatch())
            fail(file, lineNo, QStringLiteral("expected: unique (A, B) [where not empty]"));
        // The suffix chooses the pair of lists. Key and line number are appended together, so
        // entry i of one list belongs to entry i of the other.
        const bool filled = m.hasCaptured(2);
        (filled ? t.filledUniques : t.uniques).append(nameList(file, lineNo, m.captured(1)));
        (filled ? out.filledUniqueLines : out.uniqueLines).append(lineNo);
        return true;
    }
    if (first == u"index") {
        static const QRegularExpression re(QStringLiteral("^index\\s*(\\([^)]*\\))(?:\\s*include\\s*(\\([^)]*\\)))?$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(l.body);
        if (!m.hasMatch())
            fail(file, lineNo, QStringLiteral("expected: index (A, B) [include (C, D)]"));
        t.indexes.append(nameList(file, lineNo, m.captured(1)));
        out.indexLines.append(lineNo);
        // An index without include still adds an empty list. Without it, indexIncludes would fall
        // out of step with indexes, and later include columns would land on the wrong index.
        t.indexIncludes.append(m.hasCaptured(2) ? nameList(file, lineNo, m.captured(2)) : QStringList());
        return true;
    }
    if (first == u"foreign") {
        static const QRegularExpression re(
            QStringLiteral("^foreign\\s+key\\s*(\\([^)]*\\))\\s*references\\s+([A-Za-z0-9_]+)\\s*(\\([^)]*\\))$"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(l.body);
        if (!m.hasMatch())
            fail(file, lineNo, QStringLiteral("expected: foreign key (A, B) references Other (C, D)"));
        ForeignKeyDef fk;
        fk.columns = nameList(file, lineNo, m.captured(1));
        fk.refTable = m.captured(2);
        // Checked as a name only. Whether that table exists can't be told here, where a single
        // file is read.
        checkName(file, lineNo, fk.refTable, "table");
        fk.refColumns = nameList(file, lineNo, m.captured(3));
        // (A, B) references Other (C) is refused, since each column needs its counterpart.
        if (fk.columns.size() != fk.refColumns.size())
            fail(file, lineNo, QStringLiteral("foreign key: %1 columns refer to %2").arg(fk.columns.size()).arg(fk.refColumns.size()));
        t.foreignKeys << fk;
        out.fkLines << lineNo;
        return true;
    }
    return false;
}

// "access select (A, B), insert, update (C)": the rights of the workstations'
// login on the table, each right once, DELETE always on whole rows.
void CatalogLoader::parseAccess(const Line &l, Parsed &out)
{
    const QString usage = QStringLiteral("expected: access select [(A, B)], insert [(C)], update [(D)], delete");
    if (out.accessLine != 0)
        fail(l.file, l.no, QStringLiteral("a second access line"));
    // Skips the six letters of "access"; the body is trimmed, so the word starts at 0.
    QString rest = l.body.mid(6).trimmed();
    if (rest.isEmpty())
        fail(l.file, l.no, usage);
    // Items are split at the commas outside the column lists.
    QStringList items;
    // Stays at 0 outside a list and 1 inside. "select (A, B), insert" thus splits into "select (A,
    // B)" and "insert", the comma between A and B being passed over.
    int depth = 0;
    QString item;
    for (const QChar ch : std::as_const(rest)) {
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        // Refuses a closing parenthesis without an opening one, and a list within a list.
        if (depth < 0 || depth > 1)
            fail(l.file, l.no, usage);
        if (ch == u',' && depth == 0) {
            items << item.trimmed();
            item.clear();
        } else {
            item += ch;
        }
    }
    if (depth != 0)
        fail(l.file, l.no, usage);
    // No comma follows the last item, so it is added here. A trailing comma leaves an empty item,
    // which the pattern below refuses.
    items << item.trimmed();
    static const QRegularExpression re(QStringLiteral("^(select|insert|update|delete)\\s*(\\([^)]*\\))?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QVector<TableGrant> grants;
    for (const QString &it : std::as_const(items)) {
        const auto m = re.match(it);
        if (!m.hasMatch())
            fail(l.file, l.no, usage);
        // Upper case makes the comparison for repeats independent of how the file writes the word.
        // The column list stays empty when none is given.
        TableGrant g{m.captured(1).toUpper(), {}};
        for (const TableGrant &other : std::as_const(grants))
            if (other.privilege == g.privilege)
                fail(l.file, l.no, QStringLiteral("access: %1 named twice").arg(g.privilege.toLower()));
        if (m.hasCaptured(2)) {
            if (g.privilege == u"DELETE")
                fail(l.file, l.no, QStringLiteral("access: delete takes whole rows, not columns"));
            g.columns = nameList(l.file, l.no, m.captured(2));
        }
        grants << g;
    }
    out.t.access = grants;
    out.accessLine = l.no;
}

// A column: Name kind [null | not null] [default <literal>] [ref Table.Column]
void CatalogLoader::parseColumn(const Line &l, Parsed &out)
{
    const TableDef &t = out.t;
    const QString &file = l.file;
    const int lineNo = l.no;
    const QVector<Token> &toks = l.toks;
    ColumnDef c;
    PendingColumn p;
    p.line = lineNo;
    c.name = toks.at(0).text;
    if (toks.at(0).quoted)
        fail(file, lineNo, QStringLiteral("a column name is not quoted"));
    checkName(file, lineNo, c.name, "column");
    // Refused in any case of letters.
    if (c.name.compare(u"RowVer", Qt::CaseInsensitive) == 0)
        fail(file, lineNo, QStringLiteral("RowVer comes from 'versioned'; do not declare it"));
    if (t.column(c.name))
        fail(file, lineNo, QStringLiteral("column %1 declared twice").arg(c.name));
    if (toks.size() < 2 || toks.at(1).quoted)
        fail(file, lineNo, QStringLiteral("column %1 needs a kind").arg(c.name));
    // Index of the first word after the kind, where the options begin.
    int next = 2;
    QString kind = toks.at(1).text;
    // A space before the size makes it a word of its own, so it is joined on again: Price,
    // decimal, (18,2) gives the kind "decimal(18,2)" and options from index 3.
    if (toks.size() > 2 && !toks.at(2).quoted && toks.at(2).text.startsWith(u'('))
        kind += toks.at(next++).text; // "decimal (18,2)"
    static const QRegularExpression initialsRe(QStringLiteral("^initials\\s*\\(\\s*([A-Za-z0-9_]+)\\s*\\)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Tried before parseKind, whose pattern takes only digits in parentheses and would report
    // initials(Name) as an unknown kind.
    if (const auto m = initialsRe.match(kind); m.hasMatch()) {
        // One letter per character of the name: as long as the name.
        const ColumnDef *source = t.column(m.captured(1));
        if (!source || !(source->kind == ColKind::Name || source->kind == ColKind::Text))
            fail(file, lineNo, QStringLiteral("initials(%1): a name or text column declared above").arg(m.captured(1)));
        c.kind = ColKind::Name;
        c.length = source->length;
        // Keeps the source's name as its own line spells it, whatever the spelling here.
        c.initialsOf = source->name;
    } else {
        parseKind(file, lineNo, kind, c);
    }
    parseColumnOptions(l, next, c, p);
    // Appended together, so pending holds the entry for each column at the same index.
    out.t.columns << c;
    out.pending << p;
}

// Options may come in any order, each at most once: every branch also tests that its option is
// still unset, so a repeat falls through to the error at the end.
void CatalogLoader::parseColumnOptions(const Line &l, int from, ColumnDef &c, PendingColumn &p)
{
    const QString &file = l.file;
    const int lineNo = l.no;
    const QVector<Token> &toks = l.toks;
    for (int i = from; i < toks.size(); ++i) {
        // A quoted word becomes empty here and so can't act as an option.
        const QString w = toks.at(i).quoted ? QString() : toks.at(i).text.toLower();
        if (w == u"null" && p.nullState == 0) {
            // 0 means nothing was written, 1 null and 2 not null. Keeping 0 apart records that the
            // file left the choice open.
            p.nullState = 1;
        } else if (w == u"not" && p.nullState == 0 && i + 1 < toks.size() &&
                   toks.at(i + 1).text.toLower() == u"null" && !toks.at(i + 1).quoted) {
            p.nullState = 2;
            // Steps over the second word of "not null"; otherwise the next round would meet "null"
            // with the state already set and refuse it.
            ++i;
        } else if (w == u"default" && !p.hasDefault && i + 1 < toks.size()) {
            p.hasDefault = true;
            // Tells default 'null', a text, from default null. The literal is kept as written and
            // is not checked against the kind here.
            p.defaultQuoted = toks.at(i + 1).quoted;
            p.defaultText = toks.at(i + 1).text;
            ++i;
        } else if (w == u"generated" && !c.generated) {
            c.generated = true;
        } else if (w == u"ref" && c.refTable.isEmpty() && i + 1 < toks.size()) {
            // "Customer.Id" gives two parts; "Customer" alone or a name with two dots is refused.
            const QStringList parts = toks.at(i + 1).text.split(u'.');
            if (parts.size() != 2)
                fail(file, lineNo, QStringLiteral("expected: ref Table.Column"));
            checkName(file, lineNo, parts.at(0), "table");
            checkName(file, lineNo, parts.at(1), "column");
            c.refTable = parts.at(0);
            c.refColumn = parts.at(1);
            ++i;
        } else {
            // Also reached by "default" or "ref" as the last word, where the value is missing.
            fail(file, lineNo, QStringLiteral("unexpected \"%1\" in column %2 (expected null, not null, default <value>, generated or ref Table.Column)")
                                   .arg(toks.at(i).text, c.name));
        }
    }
}

} // namespace ly
