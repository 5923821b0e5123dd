#include "Catalog.h"

#include "Decimal.h"
#include "SchemaFile.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <stdexcept>

// The schema lives in a static library: its resources are registered by hand
// (Q_INIT_RESOURCE must be used outside any namespace).
static void initSchemaResources()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(lanyue_schema);
        return true;
    }();
    (void)once;
}

namespace ly {

using schemafile::fail;
using schemafile::readText;

const ColumnDef *TableDef::column(QStringView name) const
{
    for (const ColumnDef &c : columns)
        if (QStringView(c.name).compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const ColumnDef *TableDef::initialsOf(QStringView source) const
{
    for (const ColumnDef &c : columns)
        if (!c.initialsOf.isEmpty() && QStringView(c.initialsOf).compare(source, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TableDef *Catalog::table(QStringView name) const
{
    const auto it = index_.constFind(name.toString().toLower());
    return it == index_.constEnd() ? nullptr : &tables_.at(*it);
}

const ViewDef *Catalog::view(QStringView name) const
{
    for (const ViewDef &v : views_)
        if (QStringView(v.name).compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

bool Catalog::isReservedWord(QStringView word)
{
    // Words that one of the two engines refuses as a bare table or column name.
    static const QSet<QString> words = [] {
        const char *list[] = {
            "add", "all", "alter", "analyse", "analyze", "and", "any", "array", "as", "asc",
            "asymmetric", "authorization", "autoincrement", "between", "binary", "both", "case",
            "cast", "check", "collate", "collation", "column", "commit", "concurrently",
            "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
            "current_schema", "current_time", "current_timestamp", "current_user", "default",
            "deferrable", "delete", "desc", "distinct", "do", "drop", "else", "end", "escape",
            "except", "exists", "false", "fetch", "for", "foreign", "freeze", "from", "full",
            "grant", "group", "having", "if", "ilike", "in", "index", "initially", "inner",
            "insert", "intersect", "into", "is", "isnull", "join", "lateral", "leading", "left",
            "like", "limit", "localtime", "localtimestamp", "natural", "not", "nothing", "notnull",
            "null", "offset", "on", "only", "or", "order", "outer", "overlaps", "placing",
            "primary", "raise", "references", "returning", "right", "select", "session_user",
            "set", "similar", "some", "symmetric", "table", "tablesample", "then", "to",
            "trailing", "transaction", "true", "union", "unique", "update", "user", "using",
            "values", "variadic", "verbose", "when", "where", "window", "with",
        };
        QSet<QString> s;
        for (const char *w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(word.toString().toLower());
}

// Reads one schema folder. Every message names the file and the line so that
// whoever adds a table finds the mistake at once.
class CatalogLoader {
public:
    static Catalog load(const QString &root);

private:
    struct Token {
        QString text;
        bool quoted = false;
        qsizetype pos = 0;
    };
    // Per-column facts known only after the whole table is read.
    struct PendingColumn {
        int line = 0;
        int nullState = 0; // 0 unset, 1 null, 2 not null
        bool hasDefault = false;
        bool defaultQuoted = false;
        QString defaultText;
    };

    static QVector<Token> tokenize(const QString &file, int lineNo, const QString &line, qsizetype *commentAt);
    static QStringList nameList(const QString &file, int line, QString text);
    static void checkName(const QString &file, int line, const QString &name, const char *what);
    static void parseKind(const QString &file, int line, const QString &token, ColumnDef &c);
    struct Parsed {
        QString file;
        TableDef t;
        QVector<PendingColumn> pending; // one per declared column
        int pkLine = 0;
        QVector<int> uniqueLines, indexLines, fkLines;
        int accessLine = 0;
    };

    static Parsed parseTable(const QString &file, const QString &text);
    // One non-empty line of a table file: its tokens, its first word (lower
    // case) and its text without the comment.
    struct Line {
        const QString &file;
        int no;
        const QVector<Token> &toks;
        QString first;
        QString body;
    };
    static void parseTableName(const Line &l, bool haveTable, TableDef &t);
    static bool parseDirective(const Line &l, Parsed &out);
    static void parseColumn(const Line &l, Parsed &out);
    static void parseAccess(const Line &l, Parsed &out);
    static void parseColumnOptions(const Line &l, int from, ColumnDef &c, PendingColumn &p);
    static void finishTable(Parsed &p);
    static QVector<Parsed> parseTables(const QString &tableDir);
    static void placeTables(const QVector<Parsed> &parsed, const QString &tableDir, Catalog &cat);
    static void resolveReferenceNames(Catalog &cat);
    static QByteArray fingerprint(const QString &root, const QString &name);
    static QString checkLiteral(const QString &file, int line, const ColumnDef &c, const QString &value,
                                bool quoted);
    static void checkReferences(const Parsed &p, const QHash<QString, const Parsed *> &byName);
    static QVector<ViewDef> loadViews(const QString &dir, const Catalog &cat);
    static RowsDef parseRows(const QString &file, const QString &text, const Catalog &cat);
};

namespace {
const QRegularExpression &identifierRe()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

QString defaultFor(ColKind kind)
{
    switch (kind) {
    case ColKind::Code:
    case ColKind::Name:
    case ColKind::Text:
    case ColKind::Memo:
        return QStringLiteral("''");
    case ColKind::Date:
    case ColKind::DateTime:
        return {};
    default:
        return QStringLiteral("0");
    }
}

int characters(const QString &s)
{
    return int(s.toUcs4().size());
}

QString unescapeField(const QString &field, bool *bad)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar ch = field.at(i);
        if (ch != u'\\' || i + 1 == field.size()) {
            out += ch;
            continue;
        }
        const QChar n = field.at(++i);
        if (n == u't')
            out += u'\t';
        else if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else
            *bad = true;
    }
    return out;
}
} // namespace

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
        if (ch == u'#') {
            *commentAt = i;
            break;
        }
        Token t;
        t.pos = i;
        if (ch == u'\'') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line.at(i) == u'\'') {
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
    if (!identifierRe().match(name).hasMatch())
        fail(file, line, QStringLiteral("%1 name \"%2\" must be letters, digits and '_'").arg(QLatin1String(what), name));
    if (name.size() > 63)
        fail(file, line, QStringLiteral("%1 name %2 is longer than 63 characters").arg(QLatin1String(what), name));
    if (Catalog::isReservedWord(name))
        fail(file, line, QStringLiteral("%1 name %2 is an SQL keyword").arg(QLatin1String(what), name));
}

QStringList CatalogLoader::nameList(const QString &file, int line, QString text)
{
    text = text.trimmed();
    if (!text.startsWith(u'(') || !text.endsWith(u')'))
        fail(file, line, QStringLiteral("expected a list of columns in parentheses, e.g. (A, B)"));
    QStringList out;
    for (const QString &part : text.mid(1, text.size() - 2).split(u',')) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            fail(file, line, QStringLiteral("empty name in column list"));
        checkName(file, line, name, "column");
        if (out.contains(name, Qt::CaseInsensitive))
            fail(file, line, QStringLiteral("column %1 listed twice").arg(name));
        out << name;
    }
    return out;
}

void CatalogLoader::parseKind(const QString &file, int line, const QString &token, ColumnDef &c)
{
    static const QRegularExpression re(QStringLiteral("^([a-z]+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = re.match(token.toLower());
    if (!m.hasMatch())
        fail(file, line, QStringLiteral("unknown column kind \"%1\"").arg(token));
    const QString kind = m.captured(1);
    const bool hasLen = !m.captured(2).isEmpty();
    const bool hasScale = !m.captured(3).isEmpty();
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();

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
        if (a < 1 || a > 4000)
            fail(file, line, QStringLiteral("length %1 out of 1..4000 (use memo for longer texts)").arg(a));
        c.kind = kind == u"code" ? ColKind::Code : (kind == u"name" ? ColKind::Name : ColKind::Text);
        c.length = a;
        return;
    }
    if (kind == u"decimal") {
        if (!hasLen || !hasScale)
            fail(file, line, QStringLiteral("kind decimal needs precision and scale, e.g. decimal(18,2)"));
        if (a < 1 || a > 38 || b > a || b > Decimal::kMaxScale)
            fail(file, line, QStringLiteral("decimal(%1,%2): precision 1..38, scale 0..18 and not above the precision").arg(a).arg(b));
        c.kind = ColKind::Decimal;
        c.precision = a;
        c.scale = b;
        return;
    }
    fail(file, line, QStringLiteral("unknown column kind \"%1\"").arg(token));
}

QString CatalogLoader::checkLiteral(const QString &file, int line, const ColumnDef &c, const QString &value,
                                    bool quoted)
{
    // Returns the value as an SQL literal that both engines read the same way.
    if (c.kind == ColKind::Id || c.kind == ColKind::Int) {
        bool ok = false;
        const long long v = value.toLongLong(&ok);
        if (quoted || !ok || (c.kind == ColKind::Int && (v < INT32_MIN || v > INT32_MAX)))
            fail(file, line, QStringLiteral("%1: \"%2\" is not a whole number for this column").arg(c.name, value));
        return QString::number(v);
    }
    if (c.isDecimal()) {
        const auto d = quoted ? std::nullopt : Decimal::parse(value);
        if (!d)
            fail(file, line, QStringLiteral("%1: \"%2\" is not a number").arg(c.name, value));
        if (d->rounded(c.scale) != *d)
            fail(file, line, QStringLiteral("%1: %2 has more than %3 decimals").arg(c.name, value).arg(c.scale));
        Decimal limit = 1;
        for (int i = 0; i < c.precision - c.scale; ++i)
            limit *= 10;
        if (d->abs() >= limit)
            fail(file, line, QStringLiteral("%1: %2 is too large for the column").arg(c.name, value));
        return d->toString();
    }
    if (!quoted)
        fail(file, line, QStringLiteral("%1: text default must be quoted, e.g. ''").arg(c.name));
    if (c.kind == ColKind::Date && !QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
        fail(file, line, QStringLiteral("%1: '%2' is not a date yyyy-MM-dd").arg(c.name, value));
    if (c.kind == ColKind::DateTime &&
        !QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        fail(file, line, QStringLiteral("%1: '%2' is not a time yyyy-MM-dd HH:mm:ss").arg(c.name, value));
    if (c.length > 0 && characters(value) > c.length)
        fail(file, line, QStringLiteral("%1: '%2' is longer than %3").arg(c.name, value).arg(c.length));
    QString lit = value;
    lit.replace(u'\'', QStringLiteral("''"));
    return u'\'' + lit + u'\'';
}

CatalogLoader::Parsed CatalogLoader::parseTable(const QString &file, const QString &text)
{
    Parsed out;
    out.file = file;
    TableDef &t = out.t;
    bool haveTable = false;
    int lineNo = 0;
    for (const QString &raw : text.split(u'\n')) {
        ++lineNo;
        qsizetype commentAt = 0;
        const QVector<Token> toks = tokenize(file, lineNo, raw, &commentAt);
        if (toks.isEmpty())
            continue;
        const Line line{file, lineNo, toks, toks.at(0).quoted ? QString() : toks.at(0).text.toLower(),
                        raw.left(commentAt).trimmed()};
        if (line.first == u"table") {
            parseTableName(line, haveTable, t);
            haveTable = true;
            continue;
        }
        if (!haveTable)
            fail(file, lineNo, QStringLiteral("the file must start with: table <Name> <caption>"));
        if (!parseDirective(line, out))
            parseColumn(line, out);
    }
    if (!haveTable)
        fail(file, 0, QStringLiteral("no table declared"));
    if (t.columns.isEmpty())
        fail(file, 0, QStringLiteral("table %1 has no columns").arg(t.name));
    if (out.pkLine == 0)
        fail(file, 0, QStringLiteral("table %1 has no primary key").arg(t.name));
    return out;
}

void CatalogLoader::parseTableName(const Line &l, bool haveTable, TableDef &t)
{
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
    if (first == u"versioned" && l.toks.size() == 1) {
        t.versioned = true;
        return true;
    }
    if (first == u"fillfactor") {
        bool ok = false;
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
        const ColumnDef *col = m.hasMatch() ? t.column(m.captured(1)) : nullptr;
        if (!col || !col->isText())
            fail(file, lineNo, QStringLiteral("expected: %1 (Column), a text column declared above").arg(first));
        (first == u"trigram" ? t.trigrams : first == u"pieces" ? t.pieces : t.shortTexts) << col->name;
        return true;
    }
    if (first == u"unique" || first == u"index") {
        static const QRegularExpression re(QStringLiteral("^(?:unique|index)\\s*(\\([^)]*\\))(?:\\s*include\\s*(\\([^)]*\\)))?$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(l.body);
        if (!m.hasMatch() || (first == u"unique" && m.hasCaptured(2)))
            fail(file, lineNo, QStringLiteral("expected: %1 (A, B)%2").arg(first, first == u"index" ? QStringLiteral(" [include (C, D)]") : QString()));
        (first == u"unique" ? t.uniques : t.indexes).append(nameList(file, lineNo, m.captured(1)));
        (first == u"unique" ? out.uniqueLines : out.indexLines).append(lineNo);
        if (first == u"index")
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
        checkName(file, lineNo, fk.refTable, "table");
        fk.refColumns = nameList(file, lineNo, m.captured(3));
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
    QString rest = l.body.mid(6).trimmed();
    if (rest.isEmpty())
        fail(l.file, l.no, usage);
    // Items are split at the commas outside the column lists.
    QStringList items;
    int depth = 0;
    QString item;
    for (const QChar ch : std::as_const(rest)) {
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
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
    items << item.trimmed();
    static const QRegularExpression re(QStringLiteral("^(select|insert|update|delete)\\s*(\\([^)]*\\))?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QVector<TableGrant> grants;
    for (const QString &it : std::as_const(items)) {
        const auto m = re.match(it);
        if (!m.hasMatch())
            fail(l.file, l.no, usage);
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
    if (c.name.compare(u"RowVer", Qt::CaseInsensitive) == 0)
        fail(file, lineNo, QStringLiteral("RowVer comes from 'versioned'; do not declare it"));
    if (t.column(c.name))
        fail(file, lineNo, QStringLiteral("column %1 declared twice").arg(c.name));
    if (toks.size() < 2 || toks.at(1).quoted)
        fail(file, lineNo, QStringLiteral("column %1 needs a kind").arg(c.name));
    int next = 2;
    QString kind = toks.at(1).text;
    if (toks.size() > 2 && !toks.at(2).quoted && toks.at(2).text.startsWith(u'('))
        kind += toks.at(next++).text; // "decimal (18,2)"
    static const QRegularExpression initialsRe(QStringLiteral("^initials\\s*\\(\\s*([A-Za-z0-9_]+)\\s*\\)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (const auto m = initialsRe.match(kind); m.hasMatch()) {
        // One letter per character of the name: as long as the name.
        const ColumnDef *source = t.column(m.captured(1));
        if (!source || !(source->kind == ColKind::Name || source->kind == ColKind::Text))
            fail(file, lineNo, QStringLiteral("initials(%1): a name or text column declared above").arg(m.captured(1)));
        c.kind = ColKind::Name;
        c.length = source->length;
        c.initialsOf = source->name;
    } else {
        parseKind(file, lineNo, kind, c);
    }
    parseColumnOptions(l, next, c, p);
    out.t.columns << c;
    out.pending << p;
}

void CatalogLoader::parseColumnOptions(const Line &l, int from, ColumnDef &c, PendingColumn &p)
{
    const QString &file = l.file;
    const int lineNo = l.no;
    const QVector<Token> &toks = l.toks;
    for (int i = from; i < toks.size(); ++i) {
        const QString w = toks.at(i).quoted ? QString() : toks.at(i).text.toLower();
        if (w == u"null" && p.nullState == 0) {
            p.nullState = 1;
        } else if (w == u"not" && p.nullState == 0 && i + 1 < toks.size() &&
                   toks.at(i + 1).text.toLower() == u"null" && !toks.at(i + 1).quoted) {
            p.nullState = 2;
            ++i;
        } else if (w == u"default" && !p.hasDefault && i + 1 < toks.size()) {
            p.hasDefault = true;
            p.defaultQuoted = toks.at(i + 1).quoted;
            p.defaultText = toks.at(i + 1).text;
            ++i;
        } else if (w == u"generated" && !c.generated) {
            c.generated = true;
        } else if (w == u"ref" && c.refTable.isEmpty() && i + 1 < toks.size()) {
            const QStringList parts = toks.at(i + 1).text.split(u'.');
            if (parts.size() != 2)
                fail(file, lineNo, QStringLiteral("expected: ref Table.Column"));
            checkName(file, lineNo, parts.at(0), "table");
            checkName(file, lineNo, parts.at(1), "column");
            c.refTable = parts.at(0);
            c.refColumn = parts.at(1);
            ++i;
        } else {
            fail(file, lineNo, QStringLiteral("unexpected \"%1\" in column %2 (expected null, not null, default <value>, generated or ref Table.Column)")
                                   .arg(toks.at(i).text, c.name));
        }
    }
}

void CatalogLoader::finishTable(Parsed &p)
{
    TableDef &t = p.t;
    const QString &file = p.file;
    auto canonical = [&](QStringList &cols, int line) {
        for (QString &c : cols) {
            const ColumnDef *def = t.column(c);
            if (!def)
                fail(file, line, QStringLiteral("table %1 has no column %2").arg(t.name, c));
            c = def->name;
        }
    };
    canonical(t.primaryKey, p.pkLine);
    for (int i = 0; i < t.uniques.size(); ++i) {
        canonical(t.uniques[i], p.uniqueLines.at(i));
        if (t.uniques.at(i) == t.primaryKey)
            fail(file, p.uniqueLines.at(i), QStringLiteral("unique (%1) repeats the primary key").arg(t.primaryKey.join(u", ")));
    }
    for (int i = 0; i < t.indexes.size(); ++i) {
        canonical(t.indexes[i], p.indexLines.at(i));
        canonical(t.indexIncludes[i], p.indexLines.at(i));
    }
    for (int i = 0; i < t.foreignKeys.size(); ++i)
        canonical(t.foreignKeys[i].columns, p.fkLines.at(i));

    // Single-column references become foreign keys like the declared ones;
    // they come first so that their lines can be found from the column.
    QVector<ForeignKeyDef> refs;
    QVector<int> refLines;
    for (int i = 0; i < t.columns.size(); ++i) {
        const ColumnDef &c = t.columns.at(i);
        if (c.refTable.isEmpty())
            continue;
        refs << ForeignKeyDef{QStringList{c.name}, c.refTable, QStringList{c.refColumn}};
        refLines << p.pending.at(i).line;
    }
    t.foreignKeys = refs + t.foreignKeys;
    p.fkLines = refLines + p.fkLines;

    QSet<QString> pk, inForeignKey;
    for (const QString &c : std::as_const(t.primaryKey))
        pk.insert(c.toLower());
    for (const ForeignKeyDef &fk : std::as_const(t.foreignKeys))
        for (const QString &c : fk.columns)
            inForeignKey.insert(c.toLower());

    for (int i = 0; i < t.columns.size(); ++i) {
        ColumnDef &c = t.columns[i];
        const PendingColumn &pc = p.pending.at(i);
        const bool inPk = pk.contains(c.name.toLower());
        const bool refers = inForeignKey.contains(c.name.toLower());
        if (inPk && pc.nullState == 1)
            fail(file, pc.line, QStringLiteral("primary key column %1 cannot be null").arg(c.name));
        // SQLite numbers only its row id, which an INTEGER column that is the
        // whole primary key stands for; a default would never be taken.
        if (c.generated && (c.kind != ColKind::Id || t.primaryKey != QStringList{c.name} || refers || pc.hasDefault))
            fail(file, pc.line, QStringLiteral("generated: %1 must be an id column that is the whole primary key, "
                                               "without default or reference").arg(c.name));
        // A reference names "none" by NULL: an empty code or a zero id would
        // break the foreign key. Dates have no sensible value to stand for "none".
        bool nullableByDefault = !inPk && (refers || c.kind == ColKind::Date || c.kind == ColKind::DateTime);
        c.nullable = pc.nullState == 0 ? nullableByDefault : pc.nullState == 1;
        if (pc.hasDefault) {
            if (!pc.defaultQuoted && pc.defaultText.compare(u"null", Qt::CaseInsensitive) == 0) {
                if (!c.nullable)
                    fail(file, pc.line, QStringLiteral("%1: default null on a column that is not null").arg(c.name));
                c.defaultSql.clear();
            } else {
                c.defaultSql = checkLiteral(file, pc.line, c, pc.defaultText, pc.defaultQuoted);
            }
        } else if (!c.nullable && !inPk && !refers) {
            c.defaultSql = defaultFor(c.kind);
        }
    }
    if (t.versioned) {
        ColumnDef rv;
        rv.name = QStringLiteral("RowVer");
        rv.kind = ColKind::Id;
        rv.nullable = false;
        rv.defaultSql = QString::number(kInsertedRowVersion);
        t.columns << rv;
    }
    if (p.accessLine == 0) {
        for (const char *privilege : {"SELECT", "INSERT", "UPDATE", "DELETE"})
            t.access << TableGrant{QString::fromLatin1(privilege), {}};
    }
    for (TableGrant &g : t.access)
        canonical(g.columns, p.accessLine);
}

void CatalogLoader::checkReferences(const Parsed &p, const QHash<QString, const Parsed *> &byName)
{
    auto category = [](ColKind k) {
        switch (k) {
        case ColKind::Id:
        case ColKind::Int:
            return 1;
        case ColKind::Code:
            return 2;
        case ColKind::Name:
        case ColKind::Text:
        case ColKind::Memo:
            return 3;
        case ColKind::Date:
            return 5;
        case ColKind::DateTime:
            return 6;
        default:
            return 4;
        }
    };
    auto asSet = [](const QStringList &cols) {
        QStringList l;
        for (const QString &c : cols)
            l << c.toLower();
        l.sort();
        return l;
    };
    const TableDef &t = p.t;
    for (int i = 0; i < t.foreignKeys.size(); ++i) {
        const ForeignKeyDef &fk = t.foreignKeys.at(i);
        const int line = p.fkLines.at(i);
        const Parsed *target = byName.value(fk.refTable.toLower());
        if (!target)
            fail(p.file, line, QStringLiteral("%1 refers to table %2, which no table file declares").arg(t.name, fk.refTable));
        const TableDef &rt = target->t;
        const QStringList wanted = asSet(fk.refColumns);
        bool keyed = asSet(rt.primaryKey) == wanted;
        for (const QStringList &u : rt.uniques)
            keyed = keyed || asSet(u) == wanted;
        if (!keyed)
            fail(p.file, line, QStringLiteral("%1 (%2) is neither the primary key nor a unique key of %1")
                                   .arg(rt.name, fk.refColumns.join(u", ")));
        for (int k = 0; k < fk.columns.size(); ++k) {
            const ColumnDef *from = t.column(fk.columns.at(k));
            const ColumnDef *to = rt.column(fk.refColumns.at(k));
            if (!to)
                fail(p.file, line, QStringLiteral("table %1 has no column %2").arg(rt.name, fk.refColumns.at(k)));
            if (category(from->kind) != category(to->kind) ||
                (from->isDecimal() && (from->precision != to->precision || from->scale != to->scale)))
                fail(p.file, line, QStringLiteral("%1.%2 and %3.%4 are not of the same kind")
                                       .arg(t.name, from->name, rt.name, to->name));
        }
    }
}

QVector<ViewDef> CatalogLoader::loadViews(const QString &dir, const Catalog &cat)
{
    struct Pending {
        QString common, sqlite, postgresql;
        QStringList depends;
        QString file;
    };
    QMap<QString, Pending> byName; // lower-case name, sorted
    QHash<QString, QString> declared;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    static const QRegularExpression dependsRe(QStringLiteral("^\\s*--\\s*depends\\s*:(.*)$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::MultilineOption);
    for (const QString &f : files) {
        const QString path = dir + u'/' + f;
        QString base = f.chopped(4);
        QString *slot = nullptr;
        QString variant;
        if (base.endsWith(u".sqlite", Qt::CaseInsensitive)) {
            base.chop(7);
            variant = QStringLiteral("sqlite");
        } else if (base.endsWith(u".pg", Qt::CaseInsensitive)) {
            base.chop(3);
            variant = QStringLiteral("pg");
        }
        checkName(path, 0, base, "view");
        if (cat.table(base))
            fail(path, 0, QStringLiteral("view %1 has the name of a table").arg(base));
        Pending &pv = byName[base.toLower()];
        if (declared.contains(base.toLower()) && declared.value(base.toLower()) != base)
            fail(path, 0, QStringLiteral("view files differ in the case of the name %1").arg(base));
        declared.insert(base.toLower(), base);
        pv.file = path;
        slot = variant == u"sqlite" ? &pv.sqlite : (variant == u"pg" ? &pv.postgresql : &pv.common);
        QString body = readText(path).trimmed();
        while (body.endsWith(u';'))
            body = body.chopped(1).trimmed();
        if (body.isEmpty())
            fail(path, 0, QStringLiteral("empty view"));
        auto it = dependsRe.globalMatch(body);
        while (it.hasNext()) {
            for (const QString &d : it.next().captured(1).split(u',', Qt::SkipEmptyParts)) {
                const QString name = d.trimmed();
                if (!name.isEmpty() && !pv.depends.contains(name, Qt::CaseInsensitive))
                    pv.depends << name;
            }
        }
        *slot = body;
    }

    QVector<ViewDef> out;
    QSet<QString> done;
    QStringList order = byName.keys();
    for (const QString &key : std::as_const(order)) {
        const Pending &pv = byName[key];
        if (pv.common.isEmpty() && (pv.sqlite.isEmpty() || pv.postgresql.isEmpty()))
            fail(pv.file, 0, QStringLiteral("view %1 needs %1.sql, or both %1.sqlite.sql and %1.pg.sql").arg(declared.value(key)));
        for (const QString &d : pv.depends)
            if (!byName.contains(d.toLower()))
                fail(pv.file, 0, QStringLiteral("view %1 depends on %2, which is not a view").arg(declared.value(key), d));
    }
    // Dependencies first; otherwise by name.
    while (out.size() < order.size()) {
        bool progressed = false;
        for (const QString &key : std::as_const(order)) {
            if (done.contains(key))
                continue;
            const Pending &pv = byName[key];
            bool ready = true;
            for (const QString &d : pv.depends)
                ready = ready && (done.contains(d.toLower()) || d.toLower() == key);
            if (!ready)
                continue;
            ViewDef v;
            v.name = declared.value(key);
            v.sqlite = pv.sqlite.isEmpty() ? pv.common : pv.sqlite;
            v.postgresql = pv.postgresql.isEmpty() ? pv.common : pv.postgresql;
            out << v;
            done.insert(key);
            progressed = true;
        }
        if (!progressed) {
            QStringList left;
            for (const QString &key : std::as_const(order))
                if (!done.contains(key))
                    left << declared.value(key);
            fail(dir, 0, QStringLiteral("views depend on each other in a circle: %1").arg(left.join(u", ")));
        }
    }
    return out;
}

RowsDef CatalogLoader::parseRows(const QString &file, const QString &text, const Catalog &cat)
{
    const QString tableName = QFileInfo(file).completeBaseName();
    const TableDef *t = cat.table(tableName);
    if (!t)
        fail(file, 0, QStringLiteral("no table %1 for these rows").arg(tableName));
    RowsDef r;
    r.table = t->name;
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        fail(file, 1, QStringLiteral("the first line must name the columns"));
    QVector<const ColumnDef *> cols;
    for (const QString &name : lines.first().split(u'\t')) {
        const ColumnDef *c = t->column(name.trimmed());
        if (!c)
            fail(file, 1, QStringLiteral("table %1 has no column \"%2\"").arg(t->name, name));
        if (cols.contains(c))
            fail(file, 1, QStringLiteral("column %1 named twice").arg(c->name));
        cols << c;
        r.columns << c->name;
    }
    QVector<int> keyAt;
    for (const QString &k : t->primaryKey) {
        const int at = int(r.columns.indexOf(k));
        if (at < 0)
            fail(file, 1, QStringLiteral("the primary key column %1 is missing").arg(k));
        keyAt << at;
    }
    QSet<QString> keys;
    for (int li = 1; li < lines.size(); ++li) {
        const int lineNo = li + 1;
        if (lines.at(li).trimmed().isEmpty())
            continue;
        const QStringList fields = lines.at(li).split(u'\t');
        if (fields.size() != cols.size())
            fail(file, lineNo, QStringLiteral("%1 fields where the header names %2").arg(fields.size()).arg(cols.size()));
        QStringList values;
        for (int i = 0; i < fields.size(); ++i) {
            const ColumnDef &c = *cols.at(i);
            if (fields.at(i) == QLatin1String("\\N")) {
                if (!c.nullable)
                    fail(file, lineNo, QStringLiteral("%1 cannot be NULL").arg(c.name));
                values << fields.at(i);
                continue;
            }
            bool bad = false;
            const QString v = unescapeField(fields.at(i), &bad);
            if (bad || v == QLatin1String("\\N"))
                fail(file, lineNo, QStringLiteral("%1: unknown escape (use \\t \\n \\r \\\\ or \\N alone for NULL)").arg(c.name));
            if (c.isText()) {
                if (c.length > 0 && characters(v) > c.length)
                    fail(file, lineNo, QStringLiteral("%1: value longer than %2").arg(c.name).arg(c.length));
            } else if (c.kind == ColKind::Date || c.kind == ColKind::DateTime) {
                checkLiteral(file, lineNo, c, v, true);
            } else {
                checkLiteral(file, lineNo, c, v.trimmed(), false);
            }
            values << v;
        }
        QStringList key;
        for (int at : std::as_const(keyAt))
            key << (cols.at(at)->kind == ColKind::Code ? values.at(at).trimmed().toLower() : values.at(at));
        const QString joined = key.join(QChar(0));
        if (keys.contains(joined))
            fail(file, lineNo, QStringLiteral("a second row with the primary key (%1)").arg(key.join(u", ")));
        keys.insert(joined);
        r.rows << values;
    }
    return r;
}

Catalog CatalogLoader::load(const QString &rootIn)
{
    QString root = rootIn;
    while (root.size() > 2 && root.endsWith(u'/'))
        root.chop(1);
    if (!QFileInfo(root).isDir())
        fail(root, 0, QStringLiteral("schema folder not found"));
    Catalog cat;
    cat.root_ = root;
    cat.name_ = QFileInfo(root).fileName();

    const QString versionFile = root + QStringLiteral("/VERSION");
    bool ok = false;
    cat.version_ = readText(versionFile).trimmed().toInt(&ok);
    if (!ok || cat.version_ < 1)
        fail(versionFile, 1, QStringLiteral("expected a whole number of at least 1"));

    const QString tableDir = root + QStringLiteral("/tables");
    placeTables(parseTables(tableDir), tableDir, cat);
    resolveReferenceNames(cat);

    cat.views_ = loadViews(root + QStringLiteral("/views"), cat);

    const QString rowDir = root + QStringLiteral("/rows");
    for (const QString &f : QDir(rowDir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        const QString path = rowDir + u'/' + f;
        cat.rows_ << parseRows(path, readText(path), cat);
    }

    // Rows of referenced tables go in first.
    std::stable_sort(cat.rows_.begin(), cat.rows_.end(), [&](const RowsDef &a, const RowsDef &b) {
        return cat.index_.value(a.table.toLower()) < cat.index_.value(b.table.toLower());
    });

    cat.fingerprint_ = fingerprint(root, cat.name_);
    return cat;
}

// Every table file read and finished, each table declared once and its
// references checked against the others.
QVector<CatalogLoader::Parsed> CatalogLoader::parseTables(const QString &tableDir)
{
    const QStringList tableFiles = QDir(tableDir).entryList({QStringLiteral("*.tbl")}, QDir::Files, QDir::Name);
    QVector<Parsed> parsed;
    QHash<QString, const Parsed *> byName;
    parsed.reserve(tableFiles.size());
    for (const QString &f : tableFiles) {
        const QString path = tableDir + u'/' + f;
        Parsed p = parseTable(path, readText(path));
        if (p.t.name.compare(f.chopped(4), Qt::CaseInsensitive) != 0)
            fail(path, 0, QStringLiteral("the file of table %1 must be named %1.tbl").arg(p.t.name));
        finishTable(p);
        parsed << std::move(p);
    }
    for (const Parsed &p : std::as_const(parsed)) {
        if (byName.contains(p.t.name.toLower()))
            fail(p.file, 0, QStringLiteral("table %1 is declared twice").arg(p.t.name));
        byName.insert(p.t.name.toLower(), &p);
    }
    for (const Parsed &p : std::as_const(parsed))
        checkReferences(p, byName);
    return parsed;
}

// Referenced tables before the tables that refer to them; otherwise by
// file name, so that the order never depends on the file system.
void CatalogLoader::placeTables(const QVector<Parsed> &parsed, const QString &tableDir, Catalog &cat)
{
    QSet<QString> placed;
    while (cat.tables_.size() < parsed.size()) {
        bool progressed = false;
        for (const Parsed &p : parsed) {
            const QString key = p.t.name.toLower();
            if (placed.contains(key))
                continue;
            bool ready = true;
            for (const ForeignKeyDef &fk : p.t.foreignKeys) {
                const QString to = fk.refTable.toLower();
                ready = ready && (to == key || placed.contains(to));
            }
            if (!ready)
                continue;
            cat.index_.insert(key, int(cat.tables_.size()));
            cat.tables_ << p.t;
            placed.insert(key);
            progressed = true;
        }
        if (!progressed) {
            QStringList left;
            for (const Parsed &p : parsed)
                if (!placed.contains(p.t.name.toLower()))
                    left << p.t.name;
            fail(tableDir, 0, QStringLiteral("tables refer to each other in a circle: %1").arg(left.join(u", ")));
        }
    }
}

// The referenced names in their declared spelling.
void CatalogLoader::resolveReferenceNames(Catalog &cat)
{
    for (TableDef &t : cat.tables_)
        for (ForeignKeyDef &fk : t.foreignKeys) {
            const TableDef *rt = cat.table(fk.refTable);
            fk.refTable = rt->name;
            for (QString &c : fk.refColumns)
                c = rt->column(c)->name;
        }
    for (TableDef &t : cat.tables_)
        for (ColumnDef &c : t.columns)
            if (!c.refTable.isEmpty()) {
                const TableDef *rt = cat.table(c.refTable);
                c.refTable = rt->name;
                c.refColumn = rt->column(c.refColumn)->name;
            }
}

// The fingerprint covers every file, so any change of the schema gives a new
// one (the test fixture names its template after it).
QByteArray CatalogLoader::fingerprint(const QString &root, const QString &name)
{
    QStringList all;
    std::function<void(const QString &, const QString &)> walk = [&](const QString &dir, const QString &rel) {
        const QDir d(dir);
        for (const QString &f : d.entryList(QDir::Files, QDir::Name))
            all << rel + f;
        for (const QString &sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            walk(dir + u'/' + sub, rel + sub + u'/');
    };
    walk(root, QString());
    all.sort();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(name.toUtf8());
    for (const QString &rel : std::as_const(all)) {
        QFile f(root + u'/' + rel);
        if (!f.open(QIODevice::ReadOnly))
            fail(root + u'/' + rel, 0, QStringLiteral("cannot be read"));
        hash.addData(QByteArray(1, '\0') + rel.toUtf8() + QByteArray(1, '\0'));
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

Catalog Catalog::load(const QString &root)
{
    return CatalogLoader::load(root);
}

const Catalog &Catalog::accountSet()
{
    static const Catalog c = [] {
        initSchemaResources();
        return load(QStringLiteral(":/schema/account"));
    }();
    return c;
}

const Catalog &Catalog::master()
{
    static const Catalog c = [] {
        initSchemaResources();
        return load(QStringLiteral(":/schema/master"));
    }();
    return c;
}

} // namespace ly
