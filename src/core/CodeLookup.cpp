#include "core/CodeLookup.h"

#include "core/InputFilters.h"
#include "core/OperatorDept.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Pinyin.h"
#include "db/Procedures.h"
#include "db/SchemaDdl.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ly {


std::optional<LookupDefinition> LoadHelpDefinition(Connection &conn, const QString &helpCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Xt_tyhelp WHERE help_code = ?"), {helpCode.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    LookupDefinition d;
    d.helpCode = rs.trimmed(u"help_code");
    d.gridCode = rs.trimmed(u"grid_code");
    d.sqlString = rs.trimmed(u"sql_string");
    d.codeField = rs.trimmed(u"code_field");
    d.nameField = rs.trimmed(u"name_field");
    d.editEnable = rs.toBool(u"edit_enable");
    d.helpName = rs.trimmed(u"help_name");
    return d;
}

StoredQuery lookupQueryFor(Connection &conn, const QString &helpCode, const LookupDefinition &definition,
                           const StoredQuery &oneUseQuery, const QString &operatorCode)
{
    StoredQuery query = oneUseQuery.isEmpty() ? StoredQuery{definition.sqlString, {}} : oneUseQuery;
    if (helpCode.trimmed() == kSalespersonScopeHelpCode) {
        const QString op = operatorCode.trimmed();
        if (operatorStanding(conn, op) == OperatorStanding::Other)
            query = StoredQuery{QStringLiteral("SELECT CusCode, CusName FROM Gy_V_Customer "
                                               "WHERE StopFlag = 0 AND PersonCode = ?"),
                                {op}};
    }
    return query;
}

QString lookupCellText(const RecordSet &rs, int row, int field, const LookupColumn &column)
{
    if (field < 0)
        return QString();
    if (column.boolean)
        return rs.toBool(row, field) ? column.trueText : QString();
    if (column.date) {
        const QDate d = rs.date(row, field);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return rs.text(row, field).trimmed();
}

// ---------------------------------------------------------------------------
// The paged reading of a long list.

namespace {

// A query that can be read by pages: one ORDER BY on one column, nothing that
// changes which rows there are (DISTINCT, GROUP BY, UNION, LIMIT).
struct PageableShape {
    QString list;  // the select list
    QString from;  // FROM ... up to ORDER BY
    QString key;   // the ORDER BY column, unqualified
};

std::optional<PageableShape> pageableShape(const QString &sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+(.+?)\s+ORDER\s+BY\s+(?:[A-Za-z_][A-Za-z0-9_]*\.)?([A-Za-z_][A-Za-z0-9_]*)(?:\s+ASC)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression changesRows(
        QStringLiteral(R"(\b(DISTINCT|GROUP|UNION|EXCEPT|INTERSECT|LIMIT|OFFSET|ORDER|HAVING|FETCH)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression select(QStringLiteral(R"(\bSELECT\b)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    PageableShape out{m.captured(1).trimmed(), m.captured(2).trimmed(), m.captured(3)};
    if (changesRows.match(out.list).hasMatch() || changesRows.match(out.from).hasMatch() ||
        select.match(out.list).hasMatch())
        return std::nullopt;
    return out;
}

QString unqualified(const QString &field)
{
    return field.section(u'.', -1).trimmed();
}

// The first word after FROM: the table or view the rows come from.
QString sourceName(const QString &from)
{
    static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*)(\s|$))"));
    const auto m = re.match(from);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The stored initials of a name field where the source keeps them: a catalog
// table with an initials column, or one of our views that shows all the
// columns of such a table.
QString storedInitialsOf(const Catalog &catalog, const QString &source, const QString &nameField)
{
    if (source.isEmpty() || nameField.isEmpty())
        return {};
    if (const TableDef *t = catalog.table(source)) {
        const ColumnDef *c = t->initialsOf(nameField);
        return c ? c->name : QString();
    }
    const ViewDef *v = catalog.view(source);
    if (!v)
        return {};
    for (const TableDef &t : catalog.tables()) {
        const ColumnDef *c = t.initialsOf(nameField);
        if (!c)
            continue;
        static const QRegularExpression allOf(QStringLiteral(R"(SELECT\s+([A-Za-z_][A-Za-z0-9_]*)\.\*)"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto m = allOf.match(v->sqlite);
        const QRegularExpression fromT(QStringLiteral(R"(\bFROM\s+%1\s+%2\b)")
                                           .arg(QRegularExpression::escape(t.name),
                                                m.hasMatch() ? QRegularExpression::escape(m.captured(1)) : QStringLiteral("\\b")),
                                       QRegularExpression::CaseInsensitiveOption);
        if (m.hasMatch() && fromT.match(v->sqlite).hasMatch())
            return c->name;
    }
    return {};
}

const TableDef *sourceTableOf(const Catalog &catalog, const QString &source);

// Whether the database holds a table (SQLite), asked once per connection:
// an account set gains its search tables only by an upgrade, which opens it
// anew.
bool sqliteTableExists(Connection &conn, const QString &name)
{
    static QHash<QString, bool> known;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(quintptr(&conn)).arg(conn.params().server, conn.params().database, name);
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    const bool exists =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).toInt() > 0;
    known.insert(key, exists);
    return exists;
}

// The full-text table that finds which rows of the list's table contain a
// text of the name column (SQLite), with the table and its column of the
// list's key. A view counts when it shows every column of one table.
struct TrigramSource {
    QString table;
    QString key;
    QString fts;
};

std::optional<TrigramSource> trigramSourceOf(Connection &conn, const QString &source, const QString &key,
                                              const QString &nameField)
{
    if (source.isEmpty() || nameField.isEmpty() || conn.dialect().isPostgres())
        return std::nullopt;
    const Catalog &catalog = conn.catalog();
    auto fits = [&](const TableDef &t) -> std::optional<TrigramSource> {
        const QString fts = SchemaDdl::trigramTable(t, nameField);
        // An account set not yet upgraded to hold the index reads the names.
        if (fts.isEmpty() || !sqliteTableExists(conn, fts))
            return std::nullopt;
        for (const ColumnDef &c : t.columns)
            if (c.name.compare(key, Qt::CaseInsensitive) == 0)
                return TrigramSource{t.name, c.name, fts};
        return std::nullopt;
    };
    const TableDef *t = sourceTableOf(catalog, source);
    return t ? fits(*t) : std::nullopt;
}

// The catalog table whose rows a list's source shows: the table itself, or
// the one table a view shows every column of.
const TableDef *sourceTableOf(const Catalog &catalog, const QString &source)
{
    if (source.isEmpty())
        return nullptr;
    if (const TableDef *t = catalog.table(source))
        return t;
    const ViewDef *v = catalog.view(source);
    if (!v)
        return nullptr;
    static const QRegularExpression allOf(QStringLiteral(R"(SELECT\s+([A-Za-z_][A-Za-z0-9_]*)\.\*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = allOf.match(v->sqlite);
    if (!m.hasMatch())
        return nullptr;
    // The names the view reads under that alias, found by one expression:
    // one a table would cost milliseconds for every list opened.
    const QRegularExpression fromAlias(QStringLiteral(R"(\bFROM\s+(\S+)\s+%1\b)").arg(QRegularExpression::escape(m.captured(1))),
                                       QRegularExpression::CaseInsensitiveOption);
    QSet<QString> named;
    for (auto it = fromAlias.globalMatch(v->sqlite); it.hasNext();)
        named.insert(it.next().captured(1).toLower());
    for (const TableDef &t : catalog.tables())
        if (named.contains(t.name.toLower()))
            return &t;
    return nullptr;
}

// Whether the FROM part joins other rows to its first table.
bool joinsIn(const QString &from)
{
    static const QRegularExpression joins(QStringLiteral(R"(\bJOIN\b|,)"), QRegularExpression::CaseInsensitiveOption);
    return joins.match(from).hasMatch();
}

// Whether no two rows of the list share a key: the rows of one catalog table
// (no join, which could repeat them) keyed by the column.
bool keyIsUnique(const Catalog &catalog, const QString &from, const QString &key)
{
    const TableDef *t = catalog.table(sourceName(from));
    if (!t || joinsIn(from))
        return false;
    auto single = [&](const QStringList &cols) {
        return cols.size() == 1 && cols.first().compare(key, Qt::CaseInsensitive) == 0;
    };
    if (single(t->primaryKey))
        return true;
    for (const QStringList &u : t->uniques)
        if (single(u))
            return true;
    return false;
}

// Above every character a text holds: the end of a prefix range.
const QString kHighest = QString::fromUcs4(U"\U0010FFFF", 1);

const QString kInitialsAlias = QStringLiteral("ly_initials");
const QString kRowidAlias = QStringLiteral("ly_rowid");

// What a connection keeps of a list it has opened: its length (counted, or
// the planner's estimate) and its first and last keys, so that the next
// opening of the same list neither counts nor asks again. By the
// connection, the database and the list's query with its values.
struct KeptList {
    qint64 rows = -1;
    bool counted = false;
    bool longer = false; // found longer than a bounded count once: not counted again
    qint64 at = 0; // when the length was taken (ms since the epoch)
    QVariant first, last;
    qint64 endsAt = 0;
    QStringList fields; // the names of the list's fields, lower-case
};

QHash<QString, KeptList> &keptLists()
{
    static QHash<QString, KeptList> kept;
    return kept;
}

// An estimate of the planner, or ends read, serve this long.
constexpr qint64 kKeptForMs = 60 * 1000;

// Keys read as numbers, a digit a character after the prefix the first and
// the last key share: the end of a text, the ten digits, the letters without
// case, then every other character by its code (64 digits at most). Codes that
// count up lie evenly between the first and the last one, which is all an
// estimated place needs; the order itself always comes from the database.
constexpr int kScaleBase = 64;
constexpr int kScaleDigits = 8;

int scaleDigit(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= u'0' && u <= u'9')
        return 1 + (u - u'0');
    if (u >= u'A' && u <= u'Z')
        return 11 + (u - u'A');
    return 37 + int(qint64(u) * (kScaleBase - 38) / 0x10000);
}

QChar scaleChar(int digit)
{
    if (digit <= 10)
        return QChar(u'0' + (digit - 1));
    if (digit <= 36)
        return QChar(u'A' + (digit - 11));
    return QChar(char16_t(qint64(digit - 37) * 0x10000 / (kScaleBase - 38) + 1));
}

bool numericKey(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

qsizetype sharedPrefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n).toUpper() == b.at(n).toUpper())
        ++n;
    return n;
}

// The base the keys between two others count in: past the highest digit
// either holds, so that codes of digits alone spread as numbers do.
int scaleBase(const QString &a, const QString &b, qsizetype from)
{
    int top = 10;
    for (const QString *s : {&a, &b})
        for (qsizetype i = from; i < std::min(s->size(), from + kScaleDigits); ++i)
            top = std::max(top, scaleDigit(s->at(i)));
    return top + 1;
}

double scaleValue(const QString &s, qsizetype from, int base)
{
    double v = 0, unit = 1;
    for (int i = 0; i < kScaleDigits; ++i) {
        unit /= base;
        v += unit * (from + i < s.size() ? std::min(scaleDigit(s.at(from + i)), base - 1) : 0);
    }
    return v;
}

// Where a key lies between two others, from 0 to 1.
double keyFraction(const QVariant &lo, const QVariant &hi, const QVariant &key)
{
    if (numericKey(lo) && numericKey(hi) && numericKey(key)) {
        const double a = lo.toDouble(), b = hi.toDouble();
        return b > a ? std::clamp((key.toDouble() - a) / (b - a), 0.0, 1.0) : 0.0;
    }
    const QString a = lo.toString(), b = hi.toString(), k = key.toString();
    const qsizetype prefix = sharedPrefix(a, b);
    if (sharedPrefix(a, k) < prefix)
        return QString::compare(k, a, Qt::CaseInsensitive) < 0 ? 0.0 : 1.0;
    const int base = scaleBase(a, b, prefix);
    const double va = scaleValue(a, prefix, base), vb = scaleValue(b, prefix, base);
    return vb > va ? std::clamp((scaleValue(k, prefix, base) - va) / (vb - va), 0.0, 1.0) : 0.0;
}

// A key about a fraction of the way from one key to another.
QVariant keyAt(const QVariant &lo, const QVariant &hi, double fraction)
{
    if (numericKey(lo) && numericKey(hi))
        return QVariant(qint64(std::floor(lo.toDouble() + fraction * (hi.toDouble() - lo.toDouble()))));
    const QString a = lo.toString(), b = hi.toString();
    const qsizetype prefix = sharedPrefix(a, b);
    const int base = scaleBase(a, b, prefix);
    double v = scaleValue(a, prefix, base) + fraction * (scaleValue(b, prefix, base) - scaleValue(a, prefix, base));
    QString out = a.left(prefix);
    for (int i = 0; i < kScaleDigits; ++i) {
        v *= base;
        const int digit = int(std::floor(v));
        v -= digit;
        if (digit <= 0)
            break;
        out += scaleChar(std::min(digit, base - 1));
    }
    return out;
}

} // namespace

class LookupList::Pager {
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

public:
    Pager(Connection &conn, const PageableShape &shape, const QVariantList &args, const QString &nameField, bool unique)
        : conn_(conn), args_(args), shape_(shape), key_(shape.key), name_(unqualified(nameField)), unique_(unique),
          pg_(conn.dialect().isPostgres())
    {
        pageFrom_ = QStringLiteral("(SELECT %1 FROM %2) ly_q").arg(shape.list, shape.from);
        // A key bound for an index range on PostgreSQL: as the key's own type
        // through a subquery (one plan, see textHas); untyped when the
        // catalog does not tell the type.
        const TableDef *table = sourceTableOf(conn.catalog(), sourceName(shape.from));
        const ColumnDef *k = pg_ && table ? table->column(key_) : nullptr;
        keyBound_ = k ? QStringLiteral("(SELECT CAST(? AS %1))").arg(SchemaDdl(Engine::PostgreSQL).columnType(*k)) : QStringLiteral("?");
    }
    std::function<void()> before;
    std::function<void()> after;
    QVector<LookupColumn> columns;
    int codeCol = -1;
    int nameCol = -1;
    int reads = 0;
    int pageRows = kPageRows;

    int length = 0;                // the rows the list shows (an estimate until lengthKnown)
    bool lengthKnown = false;
    std::function<void(int, int)> moved;

    // The list's length as it opens, and whether it holds more than
    // `wholeLimit` rows. A count bounded just past the limit (or past the
    // rows whose places are counted) tells a short list exactly; a list the
    // estimate finds far longer is not counted at all.
    bool openLength(int wholeLimit, int knownCount)
    {
        if (knownCount >= 0) {
            length = knownCount;
            lengthKnown = true;
            return knownCount > wholeLimit;
        }
        const int bound = std::max(wholeLimit, kCountedRows) + 1;
        bool filtered = false;
        const qint64 estimate = estimatedLength(filtered);
        // An estimate blind to the list's condition (the table's size) tells
        // only that the list may be long: a count bounded past the limit
        // settles it, once; the connection keeps what it found.
        if (estimate < 0 || !filtered || estimate <= 4LL * bound) {
            const int counted = int(scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1%2) ly_b")
                                               .arg(pageFrom_, Dialect::limit(bound)),
                                           {})
                                        .toLongLong());
            if (counted < bound) {
                length = counted;
                lengthKnown = true;
                keepLength(counted, true);
                return counted > wholeLimit;
            }
            KeptList &k = keptLists()[keptKey()];
            k.rows = std::max<qint64>(estimate, bound);
            k.counted = false;
            k.longer = true;
            k.at = QDateTime::currentMSecsSinceEpoch();
        }
        length = int(std::clamp<qint64>(estimate, bound, std::numeric_limits<int>::max() / 2));
        return true;
    }

    // The names of the list's fields (lower-case), asked once a connection.
    QStringList fields()
    {
        KeptList &k = keptLists()[keptKey()];
        if (k.fields.isEmpty()) {
            const RecordSet probe = conn_.query(QStringLiteral("SELECT * FROM %1%2").arg(pageFrom_, Dialect::limit(0)), args_);
            for (int f = 0; f < probe.fieldCount(); ++f)
                k.fields << probe.fieldName(f).toLower();
        }
        return k.fields;
    }

    // Counts the list where the engine keeps counts (SQLite): for idle time.
    bool refineLength()
    {
        if (pg_ || lengthKnown)
            return false;
        // Counted lately by another opening: that count stands.
        const auto kept = keptLists().constFind(keptKey());
        if (kept != keptLists().constEnd() && kept->counted && QDateTime::currentMSecsSinceEpoch() - kept->at < kKeptForMs)
            return false;
        const qint64 n = scalar(QStringLiteral("SELECT COUNT(*) FROM ") + pageFrom_, {}).toLongLong();
        keepLength(n, true);
        setLength(int(std::min<qint64>(n, std::numeric_limits<int>::max() / 2)));
        lengthKnown = true;
        return true;
    }

    // Orders by a column's field (empty: by the key again). A text column of
    // the list's own table with an index of its own is ordered by that index,
    // page by page; any other field sorts the whole list for each page read.
    void sortBy(const QString &field)
    {
        const QString f = unqualified(field);
        sortIndexed_ = !f.isEmpty() && orderedByIndex(f);
        sortField_ = sortIndexed_ ? f : QString();
        sort_ = f.isEmpty() ? QString() : sortIndexed_ ? f : textOf(f);
        pages_.clear();
        lastPage_ = nullptr;
        order_.clear();
        located_.clear();
        last_.reset();
        estimatedPlaces_ = false;
    }

    const QString &cell(int row, int column)
    {
        static const QString none;
        if (row < 0 || row >= length || column < 0 || column >= columns.size())
            return none;
        const Page *p = keptPage(row);
        if (p) {
            touch(p->start);
        } else {
            // Reading may mend estimated places: the row is looked for again.
            page(row);
            p = keptPage(row);
            if (!p)
                return none;
        }
        return p->cells.at(qsizetype(row - p->start) * columns.size() + column);
    }

    int pagesKept() const { return int(pages_.size()); }

    int locate(const QString &text, bool fuzzy, LocatePasses passes, bool probe = false)
    {
        const int rows = length;
        if (rows == 0)
            return -1;
        if (text.isEmpty())
            return 0;
        const QString upper = text.toUpper();
        // A text typed on from the last one searched in code order fits no
        // code, name or initials that the last one did not fit: the passes
        // that found nothing then are skipped, and the one that found a row
        // looks from that row on.
        Pass from = Pass::Code;
        base_.reset();
        if (last_ && fuzzy && sort_.isEmpty() && last_->passes == passes && text.startsWith(last_->text)) {
            from = last_->pass;
            if (from != Pass::None)
                base_ = std::pair{last_->row, last_->key};
        }
        if (from == Pass::None)
            return remember(text, fuzzy, passes, Pass::None, -1);
        if (base_)
            if (const std::optional<int> held = firstHeldFromBase(from, text, upper))
                return remember(text, fuzzy, passes, from, *held);
        // A whole code typed, as a field hands over its text: one probe.
        if (probe && from == Pass::Code && estimates())
            if (const int row = probeCode(text); row >= 0)
                return remember(text, fuzzy, passes, Pass::Code, row);
        prepareSearch();
        const bool withName = !name_.isEmpty() && nameCol >= 0;
        const bool withInitials = passes == LocatePasses::CodeNameInitials && withName;
        if (pg_ && fuzzy && sort_.isEmpty() && rows > headRows() && (!withInitials || !initials_.isEmpty()))
            return locateAtOnce(text, upper, withName, withInitials, from, passes);

        // Codes: a range of the key index, then the case of each character.
        int found = -1;
        if (from == Pass::Code) {
            found = first(prefixRange(key_), prefixArgs(text));
            if (found >= 0)
                return remember(text, fuzzy, passes, Pass::Code, found);
        }
        if (withName && from == Pass::Name) {
            found = nearBase(name_, text, rows);
            if (found >= 0)
                return remember(text, fuzzy, passes, Pass::Name, found);
        }
        if (withName && from <= Pass::Name) {
            found = contains(nameFts_, name_, fuzzy, text, rows);
            if (found >= 0)
                return remember(text, fuzzy, passes, Pass::Name, found);
        }
        if (!withInitials)
            return remember(text, fuzzy, passes, Pass::None, -1);
        if (!initials_.isEmpty() && from == Pass::Initials) {
            found = nearBase(initials_, upper, rows);
            if (found >= 0)
                return remember(text, fuzzy, passes, Pass::Initials, found);
        }
        if (!initials_.isEmpty()) {
            found = contains(initialsFts_, initials_, fuzzy, upper, rows);
            return remember(text, fuzzy, passes, Pass::Initials, found);
        }
        // No stored initials: worked out page by page, in the order shown.
        last_.reset();
        for (int row = 0; row < length; ++row) {
            const QString i = PinyinInitial(cell(row, nameCol));
            if (fuzzy ? i.contains(upper) : i.startsWith(upper))
                return row;
        }
        return -1;
    }

private:
    QString keptKey() const
    {
        QStringList values;
        for (const QVariant &v : args_)
            values << v.toString();
        const ConnectionParams &p = conn_.params();
        return QStringLiteral("%1|%2|%3|%4|%5").arg(quintptr(&conn_)).arg(p.server, p.database, pageFrom_, values.join(QChar(0)));
    }

    void keepLength(qint64 n, bool counted)
    {
        KeptList &k = keptLists()[keptKey()];
        k.rows = n;
        k.counted = counted;
        k.longer = false;
        k.at = QDateTime::currentMSecsSinceEpoch();
    }

    // The length the connection keeps for the list, else the engine's
    // estimate: the planner's on PostgreSQL (its statistics, the filter's
    // selectivity included), the analyzed size of the list's table on
    // SQLite; -1 when there is none.
    qint64 estimatedLength(bool &filtered)
    {
        const auto kept = keptLists().constFind(keptKey());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        filtered = true;
        if (kept != keptLists().constEnd() && kept->rows >= 0 && (kept->counted || kept->longer || now - kept->at < kKeptForMs))
            return kept->rows;
        // The table's size is the list's when it shows the table's rows.
        static const QRegularExpression condition(QStringLiteral(R"(\bWHERE\b)"), QRegularExpression::CaseInsensitiveOption);
        filtered = !condition.match(shape_.from).hasMatch() && !joinsIn(shape_.from);
        qint64 estimate = -1;
        if (pg_ && !args_.isEmpty()) {
            // A statement with values cannot be explained through the driver:
            // the size of the list's table.
            if (const TableDef *t = sourceTableOf(conn_.catalog(), sourceName(shape_.from))) {
                Busy busy(*this);
                const double n = conn_.scalar(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"), {t->name.toLower()})
                                     .toDouble();
                if (n >= 0)
                    estimate = qint64(n);
            }
        } else if (pg_) {
            const RecordSet plan = rows(QStringLiteral("EXPLAIN (FORMAT JSON) SELECT 1 FROM ") + pageFrom_, {});
            const QJsonDocument doc = QJsonDocument::fromJson(plan.recordCount() > 0 ? plan.at(0, 0).toString().toUtf8() : QByteArray());
            const QJsonValue rowsPlanned = doc.array().at(0).toObject().value(u"Plan").toObject().value(u"Plan Rows");
            if (rowsPlanned.isDouble())
                estimate = qint64(rowsPlanned.toDouble());
            filtered = true;
        } else if (const TableDef *t = sourceTableOf(conn_.catalog(), sourceName(shape_.from))) {
            Busy busy(*this);
            if (conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt() > 0) {
                const RecordSet st = conn_.query(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"), {t->name});
                for (int r = 0; r < st.recordCount() && estimate < 0; ++r) {
                    bool ok = false;
                    const qint64 n = st.text(r, 0).section(u' ', 0, 0).toLongLong(&ok);
                    if (ok)
                        estimate = n;
                }
            }
        }
        if (estimate >= 0 && filtered) {
            KeptList &k = keptLists()[keptKey()];
            k.rows = estimate;
            k.counted = false;
            k.at = now;
        }
        return estimate;
    }

    // The first and the last key of the list (code order), kept by the
    // connection a while: what estimated places are measured against.
    bool ends()
    {
        if (!first_.isNull())
            return true;
        KeptList &k = keptLists()[keptKey()];
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (k.first.isNull() || now - k.endsAt >= kKeptForMs) {
            const RecordSet rs = rows(QStringLiteral("SELECT (SELECT %1 FROM %2 ORDER BY %1%3), (SELECT %1 FROM %2 ORDER BY %1 DESC%3)")
                                          .arg(key_, pageFrom_, Dialect::limit(1)),
                                      args_);
            if (rs.recordCount() == 0 || rs.isNull(0, 0))
                return false;
            k.first = rs.at(0, 0);
            k.last = rs.at(0, 1);
            k.endsAt = now;
        }
        first_ = k.first;
        last_key_ = k.last;
        return true;
    }

    // Below this key (code order) a place is counted, bounded; at or above
    // it, it lies so far down that its place is estimated without counting.
    // Null: every place is counted (a short list).
    QVariant countedBelow()
    {
        if (length <= 2 * kCountedRows || !ends())
            return {};
        return keyAt(first_, last_key_, double(2 * kCountedRows) / double(length - 1));
    }

    // The estimated place of a key far down: where it lies between the first
    // and the last key, never among the rows counted.
    int estimatedRow(const QVariant &key)
    {
        const double f = ends() ? keyFraction(first_, last_key_, key) : 0.5;
        return std::max(kCountedRows, int(std::llround(f * double(length - 1))));
    }

    void setLength(int n)
    {
        if (n == length)
            return;
        const int old = length;
        length = n;
        if (moved)
            moved(old, n - old);
    }

    // The pass of a search that found its row (None: it found nothing).
    enum class Pass { Code, Name, Initials, None };
    struct Narrowing {
        QString text;
        LocatePasses passes = LocatePasses::CodeNameInitials;
        Pass pass = Pass::None;
        int row = -1;
        QVariant key; // of the row found
    };

    // Keeps what a search in code order (contains) found for the next one.
    int remember(const QString &text, bool fuzzy, LocatePasses passes, Pass pass, int row)
    {
        last_.reset();
        if (!fuzzy || !sort_.isEmpty() || !unique_)
            return row;
        QVariant key;
        for (const auto &[at, k] : std::as_const(located_))
            if (at == row)
                key = k;
        if (row >= 0 && key.isNull())
            return row;
        last_ = Narrowing{text, passes, row >= 0 ? pass : Pass::None, row, key};
        return row;
    }

    struct Page {
        QVector<QString> cells;
        int start = 0; // the row number of the first row
        int rows = 0;
        bool more = false; // rows follow (as many came as were asked)
        QVariant firstKey;
        QVariant lastKey;
        QVariant firstSort; // the sorted field's values there (sorted by an index)
        QVariant lastSort;
        QVector<QVariant> keys; // of each row
        QVector<QString> initials; // the stored initials of each row, when the page was read with them
    };

    // Whether a field's own order is its text's, case-sensitively, and an
    // index of the list's table gives it: a text column (codes compare
    // without case) that is never null, shown as it is stored, the first
    // column of an index, in a database that compares texts by code point.
    bool orderedByIndex(const QString &field)
    {
        const TableDef *t = joinsIn(shape_.from) ? nullptr : conn_.catalog().table(sourceName(shape_.from));
        const ColumnDef *c = t ? t->column(field) : nullptr;
        if (!c || c->nullable || c->kind == ColKind::Code || !c->isText())
            return false;
        static const QRegularExpression item(QStringLiteral(R"(^\s*(?:[A-Za-z_][A-Za-z0-9_]*\.)?([A-Za-z_][A-Za-z0-9_]*)\s*$)"));
        bool shown = shape_.list.trimmed() == u'*';
        for (const QString &part : shape_.list.split(u','))
            if (const auto m = item.match(part); m.hasMatch() && m.captured(1).compare(field, Qt::CaseInsensitive) == 0)
                shown = true;
        bool indexed = false;
        for (const QStringList &ix : t->indexes + t->uniques)
            indexed = indexed || (!ix.isEmpty() && ix.first().compare(field, Qt::CaseInsensitive) == 0);
        if (!shown || !indexed)
            return false;
        if (!pg_)
            return true; // texts compare by their bytes unless a column says otherwise
        const QString collate = conn_.scalar(QStringLiteral("SELECT datcollate FROM pg_database WHERE datname = current_database()"))
                                    .toString();
        return collate == u"C" || collate == u"POSIX";
    }

    // A column's value as the text it sorts by, case-sensitively.
    QString textOf(const QString &field) const
    {
        return pg_ ? QStringLiteral("COALESCE(CAST(%1 AS text), '') COLLATE \"C\"").arg(field)
                   : QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') COLLATE BINARY").arg(field);
    }

    QString orderBy(bool descending = false) const
    {
        const QString dir = descending ? QStringLiteral(" DESC") : QString();
        if (sort_.isEmpty())
            return QStringLiteral(" ORDER BY %1%2").arg(key_, dir);
        return QStringLiteral(" ORDER BY %1%3, %2%3").arg(sort_, key_, dir);
    }

    // An expression begins with a bound text, case included (the text is
    // bound twice: for its length and to compare).
    QString prefixExact(const QString &expr) const
    {
        return pg_ ? QStringLiteral("substr(CAST(%1 AS text), 1, char_length(CAST(? AS text))) = CAST(? AS text)").arg(expr)
                   : QStringLiteral("substr(%1, 1, length(?)) = ? COLLATE BINARY").arg(expr);
    }

    // A range of the expression's index that holds every text beginning with
    // `text` (codes: in any case), then the exact test.
    QString prefixRange(const QString &expr) const
    {
        return QStringLiteral("%1 >= ? AND %1 < ? AND %2").arg(expr, prefixExact(expr));
    }

    static QVariantList prefixArgs(const QString &text) { return {text, text + kHighest, text, text}; }

    // A text column contains (fuzzy) or begins with a bound text, case
    // included: a trigram index answers LIKE on PostgreSQL.
    // A text shorter than a trigram gives the index nothing to look up: it
    // would hand over every row to be checked again, slower than reading the
    // table once.
    // A walk along the key index asks without the trigram index (`byIndex`
    // false), which the planner would otherwise read whole first.
    // The pattern is bound through a subquery: PostgreSQL would otherwise
    // plan the statement anew for every text, its plan for a known pattern
    // always looking cheaper than the one it keeps, and planning costs more
    // than the search.
    QString textHas(const QString &column, bool fuzzy, const QString &text, bool byIndex = true) const
    {
        if (!fuzzy)
            return prefixRange(column);
        if (byIndex && trigramAnswers(fuzzy, text))
            return QStringLiteral("%1 LIKE (SELECT CAST(? AS text)) ESCAPE '\\'").arg(column);
        return pg_ ? QStringLiteral("strpos(%1, CAST(? AS text)) > 0").arg(column) : QStringLiteral("instr(%1, ?) > 0").arg(column);
    }

    // Whether a trigram index finds what contains the text (PostgreSQL).
    bool trigramAnswers(bool fuzzy, const QString &text) const { return fuzzy && pg_ && text.size() >= 3; }

    // The first row whose column contains (fuzzy) or begins with the text. On
    // SQLite a full-text table (`fts`, a condition on the keys) names the rows
    // that hold three characters of it or more, its short-text table those
    // holding one or two; the column checks them.
    int contains(const Trigram &fts, const QString &column, bool fuzzy, const QString &text, int rows)
    {
        const qsizetype length = text.toUcs4().size();
        if (fuzzy && length <= 2 && !fts.shortCondition.isEmpty()) {
            const QVariantList shortArgs = pg_ ? QVariantList{text} : QVariantList{text, text + kHighest};
            const auto search = [&] {
                return throughIndex(fts.shortCondition + textHas(column, true, text, false),
                                    shortArgs + textArgs(text, true, false), column, text, rows, [&](int many) {
                                        return countOf(QStringLiteral("SELECT DISTINCT doc FROM %1 WHERE term >= ? AND term < ?")
                                                           .arg(fts.shortVocab),
                                                       shortArgs, many);
                                    });
            };
            return pg_ ? search() : withVocabularies(search);
        }
        if (fuzzy && !fts.condition.isEmpty() && length >= 3)
            return throughIndex(fts.condition + textHas(column, fuzzy, text), QVariantList{ftsPhrase(text)} + textArgs(text, fuzzy),
                                column, text, rows, [&](int many) {
                                    return countOf(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(fts.table),
                                                   {ftsPhrase(text)}, many);
                                });
        if (trigramAnswers(fuzzy, text))
            return throughIndex(textHas(column, fuzzy, text), textArgs(text, fuzzy), column, text, rows, {});
        return first(textHas(column, fuzzy, text), textArgs(text, fuzzy));
    }

    // A text typed on in code order mostly fits a row close to the one the
    // text before it found (the base), where a walk along the key index
    // meets it before any index hands over its rows: the first rows from
    // the base are read first (SQLite; PostgreSQL does the same in
    // locateAtOnce). -1 when none of them fits.
    int nearBase(const QString &column, const QString &text, int rows)
    {
        if (pg_ || !base_ || rows <= headRows())
            return -1;
        // The rows held from the base were looked at first (firstHeldFromBase);
        // a short walk that stops at the first fit answers the rows beyond
        // without reading as far as the bound of the long walk.
        if (const int near = firstFromBase(column, text, std::min(kShortWalk, pageRows)); near >= 0)
            return near;
        return firstInHead(textHas(column, true, text, false), textArgs(text, true, false), true);
    }

    // A text typed on from the row the last text found (the base), by the
    // pass that found it: no row before the base fits it (none fitted the
    // shorter text), so the first row from the base on that fits is the
    // answer, and the page that holds the base holds one run of rows in key
    // order. Answers that row when one of them fits, with no statement sent;
    // nothing when none does or the page cannot tell (the base not held, a
    // column shown otherwise than it is stored, a text with blanks at its
    // ends, which a shown cell has lost). Codes are compared as the key is
    // stored, names as shown (their blanks trimmed), initials as stored;
    // all of them case-sensitively, as the engine's search compares.
    std::optional<int> firstHeldFromBase(Pass pass, const QString &text, const QString &upper)
    {
        const int baseRow = base_->first;
        Page *p = keptPage(baseRow);
        if (!p || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return std::nullopt;
        const int from = baseRow - p->start;
        if (from >= p->keys.size() || p->keys.at(from) != base_->second)
            return std::nullopt;
        const auto shownAsStored = [&](int col) {
            return col >= 0 && col < columns.size() && !columns.at(col).boolean && !columns.at(col).date;
        };
        if ((pass == Pass::Name && !shownAsStored(nameCol)) ||
            (pass == Pass::Initials && p->initials.size() != p->rows) ||
            (pass == Pass::Code && base_->second.typeId() != QMetaType::QString))
            return std::nullopt;
        for (int i = from; i < p->rows; ++i) {
            bool fits = false;
            if (pass == Pass::Code)
                fits = p->keys.at(i).toString().startsWith(text);
            else if (pass == Pass::Name)
                fits = p->cells.at(qsizetype(i) * columns.size() + nameCol).contains(text);
            else
                fits = p->initials.at(i).contains(upper);
            if (fits) {
                touch(p->start);
                return located(p->start + i, p->keys.at(i));
            }
        }
        return std::nullopt;
    }

    // At most this many rows are read from the base before the long walk
    // (SQLite); at most a page.
    static constexpr int kShortWalk = 32;

    // The row number of the first of `count` rows from the base whose column
    // contains the text, -1 when none does: the rows come from a subquery in
    // key order that SQLite reads as it goes, so the walk ends at the first
    // fit. Per row it costs more than the long walk, which is bounded instead.
    int firstFromBase(const QString &column, const QString &text, int count)
    {
        const QString walk = QStringLiteral("SELECT ly_k FROM (SELECT %1 AS ly_k, %2 AS ly_v FROM %3 WHERE %1 >= %4 ORDER BY %1%5) ly_w "
                                            "WHERE %6%7")
                                 .arg(key_, column, from_, keyBound_, Dialect::limit(count),
                                      textHas(QStringLiteral("ly_v"), true, text, false), Dialect::limit(1));
        return firstWithRow(QStringLiteral("ly_first AS (%1)").arg(walk), QVariantList{base_->second} + textArgs(text, true, false));
    }

    // The first row that an index question (`condition`: the index, then
    // the column's own check) finds. Each row the index hands over costs a
    // lookup of its key, about as much as reading ten rows along the key
    // index: on SQLite, which counts what its full-text tables hold without
    // reading the rows (`holders`, up to a bound), a text that few rows hold
    // is answered by the index alone, one that many hold lies, spread over
    // the list, among its first rows, found sooner by reading them in the
    // order shown (`column` contains `text`). Only when none of them holds
    // it does the index hand over every row. PostgreSQL, in code order,
    // locates in one statement instead (locateAtOnce).
    int throughIndex(const QString &condition, const QVariantList &args, const QString &column, const QString &text, int rows,
                     const std::function<int(int)> &holders)
    {
        if (!pg_ && sort_.isEmpty() && rows > headRows()) {
            const int many = manyHolders(rows);
            if (const int held = holders(many); held < many)
                return held == 0 ? -1 : first(condition, args, true);
            const int found = firstInHead(textHas(column, true, text, false), textArgs(text, true, false));
            if (found >= 0)
                return found;
        }
        return first(condition, args, true);
    }

    // About how many rows a walk along the key index reads for the cost of
    // one row an index question hands over.
    static constexpr int kWalkPerLookup = 10;

    // How many rows holding a text make it common. Held by h rows spread
    // evenly, it is met after about rows / h rows of a walk; the index
    // answers for the cost of kWalkPerLookup * h of them: the walk is the
    // quicker from h * h > rows / kWalkPerLookup on.
    int manyHolders(int rows) const
    {
        return std::max(pageRows, int(std::ceil(std::sqrt(double(rows) / kWalkPerLookup))));
    }

    // How many rows a query gives, counted up to `bound`.
    int countOf(const QString &sql, const QVariantList &args, int bound)
    {
        Busy busy(*this);
        return conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1%2) ly_t").arg(sql, Dialect::limit(bound)), args).toInt();
    }

    // The vocabulary tables over the short-text tables (SQLite) are temporary
    // tables of the connection: made at the first search that needs them,
    // and again once they are gone with a connection that was opened anew.
    void ensureVocabularies()
    {
        if (vocabulariesMade_)
            return;
        for (const auto &[vocab, table] : vocabularies_)
            conn_.executeDirect(
                QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5vocab(main, %2, 'instance')").arg(vocab, table));
        vocabulariesMade_ = true;
    }

    // Runs a search that reads the vocabulary tables; one that fails because
    // they are gone makes them again and runs once more.
    int withVocabularies(const std::function<int()> &search)
    {
        ensureVocabularies();
        try {
            return search();
        } catch (const DbError &e) {
            if (e.kind() != DbError::NotFound || vocabulariesPresent())
                throw;
        }
        vocabulariesMade_ = false;
        ensureVocabularies();
        return search();
    }

    bool vocabulariesPresent()
    {
        for (const auto &[vocab, table] : vocabularies_)
            if (conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = ?"), {vocab.section(u'.', -1)})
                    .toInt() == 0)
                return false;
        return true;
    }

    // The text as one FTS phrase: every character as typed, no query syntax.
    static QString ftsPhrase(QString text)
    {
        return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }

    QVariantList textArgs(const QString &text, bool fuzzy, bool byIndex = true) const
    {
        if (fuzzy)
            return {byIndex && trigramAnswers(fuzzy, text) ? Dialect::likeContains(text) : text};
        return prefixArgs(text);
    }

    QVariant scalar(const QString &sql, const QVariantList &more)
    {
        Busy busy(*this);
        return conn_.scalar(sql, args_ + more);
    }

    RecordSet rows(const QString &sql, const QVariantList &more)
    {
        Busy busy(*this);
        return conn_.query(sql, args_ + more);
    }

    // The row number of the first row in the order shown that fits a condition.
    // A search that an index answers (`scan`) asks for the least key that
    // fits: one pass over what the index finds, never a walk along the key
    // index that runs to its end when little or nothing fits.
    int first(const QString &condition, const QVariantList &args, bool scan = false)
    {
        if (sort_.isEmpty()) {
            // In code order the key found and the number of keys before it
            // come back together. A search for part of a text is materialized
            // first: PostgreSQL would otherwise answer MIN by that very walk
            // along the key index.
            const QString found = scan ? QStringLiteral("ly_hits AS MATERIALIZED (SELECT %1 FROM %2 WHERE %3), "
                                                        "ly_first AS (SELECT MIN(%1) AS ly_k FROM ly_hits)")
                                             .arg(key_, from_, condition)
                                       : QStringLiteral("ly_first AS (SELECT %1 AS ly_k FROM %2 WHERE %3%4%5)")
                                             .arg(key_, from_, condition, orderBy(), Dialect::limit(1));
            return firstWithRow(found, args);
        }
        const RecordSet hit = rows(QStringLiteral("SELECT %1, %2 AS ly_sort FROM %3 WHERE %4%5%6")
                                       .arg(key_, sort_, from_, condition, orderBy(), Dialect::limit(1)),
                                   args);
        if (hit.recordCount() == 0)
            return -1;
        const QVariant key = hit.at(0, 0);
        const QVariant value = hit.at(0, 1);
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <= ? AND (%2 < ? OR %3 < ?)").arg(from_, sort_, key_),
                          {value, value, key})
                       .toLongLong());
    }

    // The key that common table expressions (`with`, ending in ly_first
    // and its ly_k) find, and in the same statement its row number; -1 when
    // they find none.
    int firstWithRow(const QString &with, const QVariantList &args)
    {
        QVariantList countArgs;
        const QString before = rowsBefore(QStringLiteral("ly_first.ly_k"), countArgs);
        const RecordSet hit = rows(QStringLiteral("WITH %1 SELECT ly_k, %2 FROM ly_first").arg(with, before), args + countArgs);
        if (hit.recordCount() == 0 || hit.isNull(0, 0))
            return -1;
        return placed(hit.at(0, 1), hit.at(0, 0));
    }

    // Whether places are estimated far down (code order, one row a key);
    // otherwise they are counted.
    bool estimates() const { return unique_ && sort_.isEmpty(); }

    // The row of a key the database placed: counted (`row`), or, null, far
    // down. A kept page that holds the key tells its place; else it is
    // estimated, and the kept pages, placed by another reckoning, go.
    int placed(const QVariant &row, const QVariant &key)
    {
        if (!row.isNull())
            return located(int(row.toLongLong()), key);
        for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
            if (const qsizetype at = it->keys.indexOf(key); at >= 0)
                return located(it->start + int(at), key);
        const int at = estimatedRow(key);
        pages_.clear();
        lastPage_ = nullptr;
        order_.clear();
        located_.clear();
        estimatedPlaces_ = true;
        lengthKnown = false;
        if (at >= length)
            setLength(at + pageRows);
        return located(at, key);
    }

    // A whole code typed: its row from one probe of the key's index, kept as
    // a page of its own (-1: no code is the text).
    int probeCode(const QString &text)
    {
        QVariantList countArgs;
        const QString before = rowsBefore(QStringLiteral("ly_p.%1").arg(key_), countArgs);
        // The key's index (codes compare without case), then the case.
        const QString exact = pg_ ? QStringLiteral("%1 = %2 AND CAST(%1 AS text) = CAST(? AS text)").arg(key_, keyBound_)
                                  : QStringLiteral("%1 = ? AND %1 = ? COLLATE BINARY").arg(key_);
        const QVariantList exactArgs{text, text};
        RecordSet rs;
        {
            Busy busy(*this);
            rs = conn_.query(QStringLiteral("SELECT ly_p.*, %1 AS ly_row FROM (SELECT * FROM %2 WHERE %3%4) ly_p")
                                 .arg(before, pageFrom_, exact, Dialect::limit(1)),
                             countArgs + args_ + exactArgs);
        }
        if (rs.recordCount() == 0)
            return -1;
        const QVariant key = rs.at(0, rs.fieldIndex(key_));
        const int row = placed(rs.at(0, rs.fieldCount() - 1), key);
        if (!keptPage(row)) {
            Page p = pageOf(rs, false);
            p.start = row;
            p.more = true;
            keep(std::move(p));
        }
        return row;
    }

    int headRows() const { return pageRows * kHeadPages; }

    // What locating asks besides the rows shown: the stored initials and the
    // full-text tables (SQLite) of the list's table. Worked out at the first
    // search: a list that is only scrolled never needs them.
    void prepareSearch()
    {
        if (!from_.isEmpty())
            return;
        const QString source = sourceName(shape_.from);
        const QString initials = storedInitialsOf(conn_.catalog(), source, name_);
        const auto nameTrigram = trigramSourceOf(conn_, source, key_, name_);
        const auto initialsTrigram = trigramSourceOf(conn_, source, key_, initials);
        // Hits in the list's own table are taken by their rowid, one lookup
        // each; hits behind a view through the key of each.
        const auto own = [&](const std::optional<TrigramSource> &t) {
            return t && !pg_ && !joinsIn(shape_.from) && source.compare(t->table, Qt::CaseInsensitive) == 0;
        };
        auto keysMatching = [&](const std::optional<TrigramSource> &t) {
            if (!t || pg_)
                return Trigram{};
            if (own(t))
                return Trigram{t->fts, QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?) AND ").arg(kRowidAlias, t->fts)};
            return Trigram{t->fts, QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE rowid IN (SELECT rowid FROM %4 WHERE %4 MATCH ?)) AND ")
                                       .arg(key_, t->key, t->table, t->fts)};
        };
        nameFts_ = keysMatching(nameTrigram);
        initialsFts_ = keysMatching(initialsTrigram);
        const TableDef *table = sourceTableOf(conn_.catalog(), source);
        const bool ownTable = table && !joinsIn(shape_.from) && source.compare(table->name, Qt::CaseInsensitive) == 0;
        bool shortByRowid = false;
        auto shortText = [&](Trigram &fts, const QString &column, const QString &shown) {
            const QString st = table && !column.isEmpty() ? SchemaDdl::shortTextTable(*table, column) : QString();
            if (st.isEmpty())
                return;
            if (pg_) {
                fts.shortCondition = QStringLiteral("%1(%2) @> ARRAY[(SELECT CAST(? AS text))] AND ")
                                         .arg(QLatin1String(SchemaDdl::kShortPiecesFunction), shown);
                return;
            }
            // An account set not yet upgraded to hold the index reads the names.
            if (!sqliteTableExists(conn_, st))
                return;
            fts.shortVocab = QStringLiteral("temp.%1_v").arg(st);
            vocabularies_.append({fts.shortVocab, st});
            const QString docs = QStringLiteral("SELECT doc FROM %1 WHERE term >= ? AND term < ?").arg(fts.shortVocab);
            if (ownTable) {
                fts.shortCondition = QStringLiteral("%1 IN (%2) AND ").arg(kRowidAlias, docs);
                shortByRowid = true;
            } else {
                const ColumnDef *k = table->column(key_);
                if (!k)
                    return;
                fts.shortCondition = QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE rowid IN (%4)) AND ").arg(key_, k->name, table->name, docs);
            }
        };
        shortText(nameFts_, name_, name_);
        QString list = shape_.list;
        if (!initials.isEmpty()) {
            list += QStringLiteral(", %1 AS %2").arg(initials, kInitialsAlias);
            initials_ = kInitialsAlias;
        }
        if (!initials.isEmpty())
            shortText(initialsFts_, initials, kInitialsAlias);
        if (own(nameTrigram) || own(initialsTrigram) || shortByRowid)
            list += QStringLiteral(", rowid AS %1").arg(kRowidAlias);
        from_ = QStringLiteral("(SELECT %1 FROM %2) ly_q").arg(list, shape_.from);
    }

    // Locating in code order on PostgreSQL, in one statement that also
    // brings the page shown from the row found: every round trip to the
    // server costs about as much as reading a page. The passes are the arms
    // of one COALESCE, which asks an arm only while those before it found
    // nothing: the code range; the names among the first rows, read along
    // the key index (a common text is met there sooner than the index hands
    // over its rows); the names through their index; then the same two for
    // the initials. The pass that found the last search's row starts at that
    // row (`from`, the base). A text an index looks up is bound through a
    // subquery (see textHas), so the server keeps one plan instead of
    // planning every keystroke anew.
    int locateAtOnce(const QString &text, const QString &upper, bool withName, bool withInitials, Pass from, LocatePasses passes)
    {
        AtOnce q;
        if (from == Pass::Code) {
            // The code's bounds are bound as the key's own type, for its index.
            q.arms << QStringLiteral("(SELECT %1 FROM %2 WHERE %3 ORDER BY %1%4)").arg(key_, from_, prefixRange(key_), Dialect::limit(1));
            q.armArgs << args_ << prefixArgs(text);
        }
        if (withName && from <= Pass::Name) {
            headArms(q, name_, text, from == Pass::Name);
            indexArm(q, nameFts_, name_, text);
        }
        if (withInitials && from <= Pass::Initials) {
            headArms(q, initials_, upper, from == Pass::Initials);
            indexArm(q, initialsFts_, initials_, upper);
        }
        if (q.arms.isEmpty())
            return remember(text, true, passes, Pass::None, -1);
        foundRow(q);
        // The page from the key found, along the key's index.
        Busy busy(*this);
        const RecordSet rs = conn_.query(QStringLiteral("WITH %1 SELECT ly_q.*, (SELECT ly_row FROM ly_c) AS ly_row FROM %2 "
                                                        "WHERE %3 >= (SELECT ly_k FROM ly_c)%4%5")
                                             .arg(q.with.join(QStringLiteral(", ")), shownFrom(), key_, orderBy(), Dialect::limit(pageRows)),
                                         q.withArgs + args_);
        if (rs.recordCount() == 0)
            return remember(text, true, passes, Pass::None, -1);
        const int keyField = rs.fieldIndex(key_);
        const QVariant key = rs.at(0, keyField);
        const int row = placed(rs.at(0, rs.fieldCount() - 1), key);
        if (!keptPage(row)) {
            Page p = pageOf(rs, false);
            p.start = row;
            p.more = p.rows == pageRows;
            keep(std::move(p));
        }
        // Which pass found it: only the code pass finds a code that begins
        // with the text, and only a name pass a name that holds it.
        Pass pass = Pass::Initials;
        if (from == Pass::Code && key.toString().startsWith(text))
            pass = Pass::Code;
        else if (const int nameField = rs.fieldIndex(name_); withName && nameField >= 0 && rs.at(0, nameField).toString().contains(text))
            pass = Pass::Name;
        return remember(text, true, passes, pass, row);
    }

    // The statement locateAtOnce builds: its common tables, the arms of its
    // COALESCE, their bound values, and the walks from the base.
    struct AtOnce {
        QStringList with;
        QStringList arms;
        QVariantList withArgs;
        QVariantList armArgs;
        QStringList walks; // the walks from the base, nearest first
    };

    // The first rows, from the row the last search found when this pass
    // found it (the base). From the base the walk also tells where the row
    // lies, which spares counting the same keys again: it reads all its
    // rows, each marked whether it fits, and the first mark is the row's
    // place after the base (`ly_at`). A text typed on mostly fits a row close
    // by: one page of rows is walked so first, and the long walk only when
    // nothing there fits.
    void headArms(AtOnce &q, const QString &column, const QString &t, bool fromBase)
    {
        if (!fromBase) {
            q.arms << QStringLiteral("(SELECT ly_k FROM (SELECT %1 AS ly_k, %2 AS ly_v FROM %3 ORDER BY %1%4) ly_h "
                                     "WHERE %5 ORDER BY ly_k%6)")
                          .arg(key_, column, from_, Dialect::limit(headRows()), textHas(QStringLiteral("ly_v"), true, t, false),
                               Dialect::limit(1));
            q.armArgs << args_ << textArgs(t, true, false);
            return;
        }
        for (const int rows : {pageRows, headRows()}) {
            const QString name = QStringLiteral("ly_w%1").arg(q.walks.size());
            // The subquery hands its rows to the aggregates in its order.
            q.with << QStringLiteral("%1 AS MATERIALIZED (SELECT MIN(ly_k) FILTER (WHERE ly_fits) AS ly_k, "
                                     "array_position(array_agg(ly_fits), true) AS ly_at FROM "
                                     "(SELECT %2 AS ly_k, %3 AS ly_fits FROM %4 WHERE %2 >= %5 ORDER BY %2%6) ly_h)")
                          .arg(name, key_, textHas(column, true, t, false), from_, keyBound_, Dialect::limit(rows));
            q.withArgs << textArgs(t, true, false) << args_ << base_->second;
            q.arms << QStringLiteral("(SELECT ly_k FROM %1)").arg(name);
            q.walks << name;
        }
    }

    // The rows whose column holds the text, by the column's index (as
    // contains asks it), kept apart so that their least key is not sought
    // along the key index.
    void indexArm(AtOnce &q, const Trigram &index, const QString &column, const QString &t)
    {
        const QString name = QStringLiteral("ly_x%1").arg(q.with.size());
        QString condition;
        if (t.toUcs4().size() <= 2 && !index.shortCondition.isEmpty()) {
            condition = index.shortCondition + textHas(column, true, t, false);
            q.withArgs << args_ << t << textArgs(t, true, false);
        } else if (trigramAnswers(true, t)) {
            condition = textHas(column, true, t);
            q.withArgs << args_ << textArgs(t, true);
        } else {
            // Nothing indexes the text: the walk along the key index.
            q.arms << QStringLiteral("(SELECT %1 FROM %2 WHERE %3 ORDER BY %1%4)")
                          .arg(key_, from_, textHas(column, true, t, false), Dialect::limit(1));
            q.armArgs << args_ << textArgs(t, true, false);
            return;
        }
        q.with << QStringLiteral("%1 AS MATERIALIZED (SELECT %2 AS ly_k FROM %3 WHERE %4)").arg(name, key_, from_, condition);
        q.arms << QStringLiteral("(SELECT MIN(ly_k) FROM %1)").arg(name);
    }

    // The key found and its row number are kept apart: drawn into the count
    // or the page, the arms would be asked again for each.
    void foundRow(AtOnce &q)
    {
        q.with << QStringLiteral("ly_f AS MATERIALIZED (SELECT COALESCE(%1) AS ly_k)").arg(q.arms.join(QStringLiteral(", ")));
        q.withArgs << q.armArgs;
        QVariantList countArgs;
        QString rowOf = rowsBefore(QStringLiteral("ly_f.ly_k"), countArgs);
        if (!q.walks.isEmpty()) {
            // A walk is read only when the nearer one found nothing, so the
            // row is asked of the walks nearest first.
            QString whens;
            QVariantList walkArgs;
            for (const QString &w : std::as_const(q.walks)) {
                whens += QStringLiteral("WHEN ly_f.ly_k = (SELECT ly_k FROM %1) THEN ? + (SELECT ly_at FROM %1) - 1 ").arg(w);
                walkArgs << base_->first;
            }
            rowOf = QStringLiteral("(CASE %1ELSE %2 END)").arg(whens, rowOf);
            countArgs = walkArgs + countArgs;
        }
        q.with << QStringLiteral("ly_c AS MATERIALIZED (SELECT ly_k, %1 AS ly_row FROM ly_f WHERE ly_k IS NOT NULL)").arg(rowOf);
        q.withArgs << countArgs;
    }

    // The number of rows before a key (an expression): counted from the row
    // the last search found when the key lies at or after it, as it does for
    // a text typed on, else from the top. Adds its bound values to `args`.
    QString rowsBefore(const QString &key, QVariantList &args)
    {
        if (estimates())
            return placeOf(key, args);
        if (!base_) {
            args << args_;
            return QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 < %3)").arg(from_, key_, key);
        }
        args << base_->second << base_->first << args_ << base_->second << args_;
        return QStringLiteral("(CASE WHEN %3 >= %4 THEN ? + (SELECT COUNT(*) FROM %1 WHERE %2 >= %4 AND %2 < %3) "
                              "ELSE (SELECT COUNT(*) FROM %1 WHERE %2 < %3) END)")
            .arg(from_, key_, key, keyBound_);
    }

    // The place of a key (an expression) in code order as the statement
    // counts it, bounded: from the row the last search found when the key
    // lies at or after it (a text typed on), else from the top; NULL when
    // more rows than are counted lie before it, or when the key lies so far
    // down (countedBelow) that counting is not even begun. Adds its bound
    // values to `args`.
    QString placeOf(const QString &key, QVariantList &args)
    {
        const QString counted = QStringLiteral("(SELECT CASE WHEN COUNT(*) < %1 THEN %2COUNT(*) END FROM "
                                               "(SELECT 1 FROM %3 WHERE %4%5 < %6 ORDER BY %5%7) ly_b)");
        const QString limit = Dialect::limit(kCountedRows);
        const QString bound = QString::number(kCountedRows);
        QString fromTop = counted.arg(bound, QString(), pageFrom_, QString(), key_, key, limit);
        QVariantList topArgs = args_;
        if (const QVariant below = countedBelow(); !below.isNull()) {
            fromTop = QStringLiteral("(CASE WHEN %1 < %2 THEN %3 END)").arg(key, keyBound_, fromTop);
            topArgs.prepend(below);
        }
        if (!base_) {
            args << topArgs;
            return fromTop;
        }
        args << base_->second << base_->first << args_ << base_->second << topArgs;
        return QStringLiteral("(CASE WHEN %1 >= %2 THEN %3 ELSE %4 END)")
            .arg(key, keyBound_,
                 counted.arg(bound, QStringLiteral("? + "), pageFrom_, QStringLiteral("%1 >= %2 AND ").arg(key_, keyBound_), key_, key, limit),
                 fromTop);
    }

    // The row number of the first of the rows at the top of the list (in
    // code order, SQLite), or of those from the base on (`fromBase`), whose
    // column fits a condition, -1 when none does: a walk along the key index
    // that stops at the first fit or at the last key among those rows
    // (SQLite would sort the rows of a subquery that holds them).
    int firstInHead(const QString &condition, const QVariantList &args, bool fromBase = false)
    {
        const QString after = fromBase ? QStringLiteral("%1 >= %2").arg(key_, keyBound_) : QString();
        const QVariantList base = fromBase ? QVariantList{base_->second} : QVariantList{};
        const QString last = QStringLiteral("(SELECT %1 FROM %2%3 ORDER BY %1%4 OFFSET %5)")
                                 .arg(key_, from_, fromBase ? QStringLiteral(" WHERE ") + after : QString(), Dialect::limit(1),
                                      QString::number(headRows() - 1));
        return first(QStringLiteral("%1%2 AND %3 <= %4").arg(fromBase ? after + QStringLiteral(" AND ") : QString(), condition, key_, last),
                     base + args + args_ + base);
    }

    class Busy {
    public:
        explicit Busy(Pager &p) : p_(p)
        {
            ++p_.reads;
            if (p_.before)
                p_.before();
        }
        ~Busy()
        {
            if (p_.after)
                p_.after();
        }

    private:
        Pager &p_;
    };

    // Reads a page for a row: after or before a kept page it adjoins, from a
    // row located lately, by an estimated key far down (code order), else the
    // rows counted from the top.
    void page(int row)
    {
        if ((sort_.isEmpty() || sortIndexed_) && unique_ && pageByKey(row))
            return;
        if (estimates() && row >= kCountedRows) {
            jump(row);
            return;
        }
        const Page *next = nextPage(row);
        if (estimates() && next) {
            // The rows above a page placed by estimate: from the top, up to it.
            forward(row, QString(), {}, row);
            return;
        }
        const int start = row - row % pageRows;
        Page p = read(QStringLiteral("SELECT * FROM %1%2%3").arg(shownFrom(), orderBy(), Dialect::limit(pageRows)) +
                          QStringLiteral(" OFFSET ") + QString::number(start),
                      {}, false);
        p.start = start;
        p.more = p.rows == pageRows;
        if (!p.more && (sort_.isEmpty() || !lengthKnown))
            setLength(start + p.rows);
        keep(std::move(p));
    }

    // The page that begins at `start` is the one used last.
    void touch(int start)
    {
        if (order_.isEmpty() || order_.constLast() != start) {
            order_.removeOne(start);
            order_.append(start);
        }
    }

    const Page &keep(Page p)
    {
        lastPage_ = nullptr;
        order_.removeOne(p.start);
        while (pages_.size() >= kKeptPages && !order_.isEmpty())
            pages_.remove(order_.takeFirst());
        order_.append(p.start);
        return *pages_.insert(p.start, std::move(p));
    }

    // The kept page that holds a row, or nullptr. A screen's cells mostly
    // lie on the page the last one lay on.
    Page *keptPage(int row)
    {
        if (lastPage_ && row >= lastPage_->start && row < lastPage_->start + lastPage_->rows)
            return lastPage_;
        auto it = pages_.upperBound(row);
        if (it == pages_.begin())
            return nullptr;
        --it;
        if (row >= it.key() + it->rows)
            return nullptr;
        lastPage_ = &*it;
        return lastPage_;
    }

    // The kept page that begins after a row, and the one that begins at or
    // before it.
    const Page *nextPage(int row) const
    {
        const auto it = pages_.upperBound(row);
        return it == pages_.cend() ? nullptr : &*it;
    }
    const Page *prevPage(int row) const
    {
        auto it = pages_.upperBound(row);
        return it == pages_.cbegin() ? nullptr : &*std::prev(it);
    }

    // The condition that keeps the rows after a page's last (before its
    // first) in the order shown: by the key, or by the sorted field and then
    // the key.
    std::pair<QString, QVariantList> afterPage(const Page &p) const
    {
        if (sortIndexed_)
            return {QStringLiteral("%1 >= ? AND (%1 > ? OR %2 > ?)").arg(sort_, key_), {p.lastSort, p.lastSort, p.lastKey}};
        return {QStringLiteral("%1 > ?").arg(key_), {p.lastKey}};
    }
    std::pair<QString, QVariantList> beforePage(const Page &p) const
    {
        if (sortIndexed_)
            return {QStringLiteral("%1 <= ? AND (%1 < ? OR %2 < ?)").arg(sort_, key_), {p.firstSort, p.firstSort, p.firstKey}};
        return {QStringLiteral("%1 < ?").arg(key_), {p.firstKey}};
    }

    static QString where(const QStringList &conditions)
    {
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }

    // Moves the kept pages from a row on by `delta` rows, and the length
    // with them: a place estimated before is mended where two runs of pages
    // meet, or at the top.
    void shift(int from, int delta)
    {
        if (delta == 0)
            return;
        QMap<int, Page> moved;
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            Page p = std::move(*it);
            if (p.start >= from)
                p.start += delta;
            moved.insert(p.start, std::move(p));
        }
        // Pages the move runs over go.
        int end = std::numeric_limits<int>::min();
        for (auto it = moved.begin(); it != moved.end();) {
            if (it->start < end) {
                it = moved.erase(it);
                continue;
            }
            end = it->start + it->rows;
            ++it;
        }
        QList<int> order;
        for (int start : std::as_const(order_)) {
            const int s = start >= from ? start + delta : start;
            if (moved.contains(s) && !order.contains(s))
                order << s;
        }
        pages_ = std::move(moved);
        lastPage_ = nullptr;
        order_ = std::move(order);
        for (auto &[at, key] : located_)
            if (at >= from)
                at += delta;
        if (last_ && last_->row >= from)
            last_->row += delta;
        if (base_ && base_->first >= from)
            base_->first += delta;
        length += delta;
        if (this->moved)
            this->moved(from, delta);
    }

    // Reads the rows from `row` on that fit the conditions given (none:
    // the rows from the top, skipping `offset`), up to the next kept page,
    // and keeps them. Rows left over before the next page, or none left,
    // move it (and those after) to where it now begins; without a next page,
    // the end is found.
    void forward(int row, const QString &condition, const QVariantList &args, int offset = 0)
    {
        QStringList conditions;
        QVariantList more;
        if (!condition.isEmpty()) {
            conditions << condition;
            more << args;
        }
        const Page *next = nextPage(row);
        const int nextStart = next ? next->start : -1;
        if (next) {
            const auto [c, a] = beforePage(*next);
            conditions << c;
            more << a;
        }
        const QString sql = QStringLiteral("SELECT * FROM %1%2%3%4").arg(shownFrom(), where(conditions), orderBy(), Dialect::limit(pageRows + 1)) +
                            (offset > 0 ? QStringLiteral(" OFFSET ") + QString::number(offset) : QString());
        Page p = pageOf(rows(sql, more), false, pageRows);
        const bool beyond = p.more; // a row past the page came too
        p.start = row;
        p.more = beyond || next;
        const int end = row + p.rows;
        if (p.rows > 0)
            keep(std::move(p));
        if (next) {
            if (!beyond)
                shift(nextStart, end - nextStart);
            else if (end >= nextStart)
                shift(nextStart, end + 1 - nextStart);
        } else if (!beyond) {
            setLength(end);
            lengthKnown = lengthKnown || !estimatedPlaces_;
        } else if (end >= length) {
            setLength(end + 1);
        }
    }

    // Reads the rows that end where a kept page begins (`end`), back to the
    // page before it or the top, and keeps them; where they are all there
    // are, the pages from them on move up to close the gap, and where more
    // are left than room, down to make it.
    void backward(int end)
    {
        const Page *next = nextPage(end - 1);
        if (!next || next->start != end)
            return;
        const Page *prev = prevPage(end - 1);
        const int floor = prev ? prev->start + prev->rows : 0;
        const int limit = std::clamp(end - floor, 1, pageRows);
        QStringList conditions;
        QVariantList more;
        const auto [c, a] = beforePage(*next);
        conditions << c;
        more << a;
        if (prev) {
            const auto [pc, pa] = afterPage(*prev);
            conditions << pc;
            more << pa;
        }
        Page p = pageOf(rows(QStringLiteral("SELECT * FROM %1%2%3%4").arg(shownFrom(), where(conditions), orderBy(true), Dialect::limit(limit + 1)),
                             more),
                        true, limit);
        const bool beyond = p.more;
        if (p.rows == 0) {
            shift(end, floor - end);
            return;
        }
        const int start = end - p.rows;
        if (start < floor) // no room at all: the page and those after move down
            shift(end, floor - start);
        const int placedAt = std::max(start, floor);
        p.start = placedAt;
        p.more = true;
        keep(std::move(p));
        if (!beyond)
            shift(placedAt, floor - placedAt);
        else if (placedAt == floor)
            shift(placedAt, pageRows);
    }

    // A row far down that no kept page adjoins (code order): the page from a
    // key estimated between the pages (or the ends) around it; near the end
    // of the list its last rows, read backwards.
    void jump(int row)
    {
        const Page *prev = prevPage(row);
        const Page *next = nextPage(row);
        if (!ends())
            return;
        estimatedPlaces_ = true;
        lengthKnown = false;
        if (!next && row >= length - pageRows) {
            tail();
            return;
        }
        const QVariant lo = prev ? prev->lastKey : first_;
        const QVariant hi = next ? next->firstKey : last_key_;
        const int loRow = prev ? prev->start + prev->rows - 1 : 0;
        const int hiRow = next ? next->start : length - 1;
        const double f = hiRow > loRow ? double(row - loRow) / double(hiRow - loRow) : 0.0;
        QString condition = QStringLiteral("%1 >= ?").arg(key_);
        QVariantList args{keyAt(lo, hi, std::clamp(f, 0.0, 1.0))};
        if (prev) {
            const auto [c, a] = afterPage(*prev);
            condition += QStringLiteral(" AND ") + c;
            args << a;
        }
        const bool last = !next;
        forward(row, condition, args);
        if (!keptPage(row) && last)
            tail();
    }

    // The last rows of the list, read backwards from its end: they end the
    // list as it is numbered, after the last kept page.
    void tail()
    {
        const Page *prev = pages_.isEmpty() ? nullptr : &*std::prev(pages_.cend());
        QString condition;
        QVariantList args;
        if (prev) {
            const auto [c, a] = afterPage(*prev);
            condition = QStringLiteral(" WHERE ") + c;
            args = a;
        }
        Page p = pageOf(rows(QStringLiteral("SELECT * FROM %1%2%3%4").arg(shownFrom(), condition, orderBy(true), Dialect::limit(pageRows + 1)), args),
                        true, pageRows);
        const bool beyond = p.more;
        const int floor = prev ? prev->start + prev->rows : 0;
        const int n = p.rows;
        if (n == 0) {
            setLength(floor);
            return;
        }
        p.more = false;
        if (!beyond) {
            // These are all the rows after the last kept page.
            p.start = floor;
            keep(std::move(p));
            setLength(floor + n);
            lengthKnown = !estimatedPlaces_;
            return;
        }
        p.start = std::max(floor + 1, length - n);
        const int start = p.start;
        keep(std::move(p));
        setLength(start + n);
    }

    // A page that begins right after (or ends right before) the keys of a
    // kept page, or at a row whose key a search found: an index range
    // instead of counting rows from the top. False when none is.
    bool pageByKey(int row)
    {
        const Page *prev = prevPage(row);
        const Page *next = nextPage(row);
        if (prev && (!prev->more || prev->start + prev->rows != row))
            prev = nullptr;
        if (next && (next->rows == 0 || next->start - row > pageRows))
            next = nullptr;
        if (!sortIndexed_) {
            for (const auto &[at, key] : std::as_const(located_))
                if (at == row) {
                    forward(row, QStringLiteral("%1 >= ?").arg(key_), {key});
                    return true;
                }
        }
        if (prev) {
            const auto [c, a] = afterPage(*prev);
            forward(row, c, a);
            return true;
        }
        if (next) {
            backward(next->start);
            return true;
        }
        return false;
    }

    // A row that a search found in code order, with its key: the page shown
    // next begins there.
    int located(int row, const QVariant &key)
    {
        if (row >= 0 && unique_ && sort_.isEmpty() && !key.isNull()) {
            located_.append({row, key});
            if (located_.size() > kLocatedKept)
                located_.removeFirst();
        }
        return row;
    }

    Page read(const QString &sql, const QVariantList &more, bool reversed) { return pageOf(rows(sql, more), reversed); }

    // What a page is read from: the rows shown, and once locating has asked
    // for them the stored initials too, so that a text typed on can be
    // sought in the rows held.
    const QString &shownFrom() const { return from_.isEmpty() ? pageFrom_ : from_; }

    // The rows of a result as a page, at most `limit` of them (-1: all);
    // `more` tells whether the result held more. Reversed: the result came
    // in the opposite order, the first rows nearest the page's end.
    Page pageOf(const RecordSet &rs, bool reversed, int limit = -1)
    {
        Page p;
        p.rows = rs.recordCount();
        if (limit >= 0 && p.rows > limit) {
            p.rows = limit;
            p.more = true;
        }
        const qsizetype width = columns.size();
        QVector<int> fieldOf;
        for (const LookupColumn &c : columns)
            fieldOf << (c.field.isEmpty() ? -1 : rs.fieldIndex(unqualified(c.field)));
        const int keyField = rs.fieldIndex(key_);
        p.cells.resize(qsizetype(p.rows) * width);
        if (keyField >= 0)
            p.keys.resize(p.rows);
        const int initialsField = initials_.isEmpty() ? -1 : rs.fieldIndex(initials_);
        if (initialsField >= 0)
            p.initials.resize(p.rows);
        for (int i = 0; i < p.rows; ++i) {
            const int r = reversed ? p.rows - 1 - i : i;
            for (qsizetype c = 0; c < width; ++c)
                p.cells[qsizetype(i) * width + c] = lookupCellText(rs, r, fieldOf.at(c), columns.at(c));
            if (keyField >= 0)
                p.keys[i] = rs.at(r, keyField);
            if (initialsField >= 0)
                p.initials[i] = rs.text(r, initialsField);
        }
        if (p.rows > 0 && keyField >= 0) {
            p.firstKey = rs.at(reversed ? p.rows - 1 : 0, keyField);
            p.lastKey = rs.at(reversed ? 0 : p.rows - 1, keyField);
        }
        if (const int sortField = sortField_.isEmpty() ? -1 : rs.fieldIndex(sortField_); p.rows > 0 && sortField >= 0) {
            p.firstSort = rs.at(reversed ? p.rows - 1 : 0, sortField);
            p.lastSort = rs.at(reversed ? 0 : p.rows - 1, sortField);
        }
        return p;
    }

    Connection &conn_;
    QVariantList args_;
    PageableShape shape_;
    QString key_;
    QString name_;
    QString initials_;
    QString pageFrom_; // the rows shown
    QString from_;     // the same with what locating reads besides (empty until the first search)
    QString sort_;
    QString sortField_;        // the field sorted by its index, else empty
    bool sortIndexed_ = false; // pages follow each other along that index
    bool unique_ = false;
    bool pg_ = false;
    QMap<int, Page> pages_; // by the row number of their first row
    Page *lastPage_ = nullptr; // the page keptPage found last; reset whenever pages_ changes
    QList<int> order_;      // their first rows, least recently used first
    static constexpr int kLocatedKept = 4;
    QList<std::pair<int, QVariant>> located_; // rows found lately and their keys
    std::optional<Narrowing> last_;           // the last search in code order
    std::optional<std::pair<int, QVariant>> base_; // while locating: a row and key known before the one sought
    QString keyBound_;
    QVariant first_, last_key_; // the first and the last key (code order), once asked
    bool estimatedPlaces_ = false; // some rows were placed by estimate
    Trigram nameFts_;     // SQLite: the keys whose name holds a phrase
    Trigram initialsFts_; // the same for the stored initials
    QList<std::pair<QString, QString>> vocabularies_; // SQLite: each vocabulary table and its short-text table
    bool vocabulariesMade_ = false;
};

LookupList::LookupList() = default;
LookupList::~LookupList() = default;
LookupList::LookupList(LookupList &&) noexcept = default;
LookupList &LookupList::operator=(LookupList &&) noexcept = default;

void LookupList::fill(const RecordSet &rs, const QVector<LookupColumn> &columns, const QString &codeKey,
                      const QString &nameKey)
{
    pager_.reset();
    columns_ = columns;
    // A key that names no column gives the first one, as grids find columns.
    codeCol_ = columns.isEmpty() ? -1 : std::max(0, columnOf(codeKey));
    nameCol_ = columns.isEmpty() ? -1 : std::max(0, columnOf(nameKey));
    QVector<int> fieldOf;
    fieldOf.reserve(columns.size());
    for (const LookupColumn &c : columns) {
        const int f = c.field.isEmpty() ? -1 : rs.fieldIndex(c.field);
        if (f < 0 && !c.field.isEmpty())
            throw LookupOpenError("lookup column " + c.key.toStdString() + " names no field of the query");
        fieldOf << f;
    }
    rows_ = rs.recordCount();
    const qsizetype width = columns.size();
    cells_ = QVector<QString>(qsizetype(rows_) * width);
    initials_ = QVector<QString>(rows_);
    for (int r = 0; r < rows_; ++r) {
        for (qsizetype c = 0; c < width; ++c)
            cells_[r * width + c] = lookupCellText(rs, r, fieldOf.at(c), columns.at(c));
        initials_[r] = PinyinInitial(name(r));
    }
    buildSearchTexts();
}

void LookupList::SearchText::build(const QVector<QString> &texts, qsizetype first, qsizetype step, int rows)
{
    text.clear();
    starts.clear();
    if (first < 0)
        return;
    qsizetype size = 0;
    for (int r = 0; r < rows; ++r)
        size += 1 + texts.at(first + r * step).size();
    text.reserve(size);
    starts.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        text += QChar(0);
        starts << text.size();
        text += texts.at(first + r * step);
    }
}

int LookupList::SearchText::firstRow(const QString &needle, bool prefix) const
{
    if (starts.isEmpty())
        return -1;
    const qsizetype at = QStringMatcher(prefix ? QChar(0) + needle : needle).indexIn(text) + (prefix ? 1 : 0);
    if (at < (prefix ? 1 : 0))
        return -1;
    return int(std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin()) - 1;
}

void LookupList::buildSearchTexts()
{
    const qsizetype width = columns_.size();
    codeText_.build(cells_, codeCol_, width, rows_);
    nameText_.build(cells_, nameCol_, width, rows_);
    initialsText_.build(initials_, 0, 1, rows_);
}

void LookupList::open(Connection &conn, const BoundQuery &query, const QVector<LookupColumn> &columns,
                      const QString &codeKey, const QString &nameKey, int wholeLimit, int pageRows)
{
    if (!openPaged(conn, query, columns, codeKey, nameKey, wholeLimit, pageRows))
        fill(conn.query(query.sql, query.args), columns, codeKey, nameKey);
}

bool LookupList::openPaged(Connection &conn, const BoundQuery &query, const QVector<LookupColumn> &columns,
                           const QString &codeKey, const QString &nameKey, int wholeLimit, int pageRows,
                           bool uniqueKey, int knownCount)
{
    const auto shape = pageableShape(query.sql);
    int codeCol = columns.isEmpty() ? -1 : std::max(0, columnOf(codeKey, columns));
    const QString codeField = codeCol >= 0 ? unqualified(columns.at(codeCol).field) : QString();
    if (!shape || codeField.isEmpty() || codeField.compare(shape->key, Qt::CaseInsensitive) != 0)
        return false;
    const int nameCol = columns.isEmpty() ? -1 : std::max(0, columnOf(nameKey, columns));
    const QString nameField = nameCol >= 0 ? columns.at(nameCol).field : QString();
    auto pager = std::make_unique<Pager>(conn, *shape, query.args, nameField,
                                         uniqueKey || keyIsUnique(conn.catalog(), shape->from, shape->key));
    pager->columns = columns;
    pager->pageRows = std::max(1, pageRows);
    pager->codeCol = codeCol;
    pager->nameCol = nameCol;
    pager->before = hooks_.first;
    pager->after = hooks_.second;
    pager->moved = moved_;
    if (!pager->openLength(wholeLimit, knownCount))
        return false;
    // Every column must name a field of the query, as a whole list checks.
    // LIMIT 0 and not a false condition: PostgreSQL would start parallel
    // workers over a large table only to find nothing.
    const QStringList fields = pager->fields();
    for (const LookupColumn &c : columns)
        if (!c.field.isEmpty() && !fields.contains(unqualified(c.field).toLower()))
            throw LookupOpenError("lookup column " + c.key.toStdString() + " names no field of the query");
    columns_ = columns;
    codeCol_ = codeCol;
    nameCol_ = nameCol;
    cells_.clear();
    initials_.clear();
    codeText_ = nameText_ = initialsText_ = SearchText{};
    rows_ = 0;
    pager_ = std::move(pager);
    return true;
}

void LookupList::setRowsMovedHook(std::function<void(int, int)> moved)
{
    moved_ = std::move(moved);
    if (pager_)
        pager_->moved = moved_;
}

bool LookupList::rowCountEstimated() const
{
    return pager_ && !pager_->lengthKnown;
}

bool LookupList::refineRowCount()
{
    return pager_ && pager_->refineLength();
}

int LookupList::rowCount() const
{
    return pager_ ? pager_->length : rows_;
}

void LookupList::setPageLoadHooks(std::function<void()> before, std::function<void()> after)
{
    hooks_ = {std::move(before), std::move(after)};
    if (pager_) {
        pager_->before = hooks_.first;
        pager_->after = hooks_.second;
    }
}

int LookupList::columnOf(const QString &key) const
{
    return columnOf(key, columns_);
}

int LookupList::columnOf(const QString &key, const QVector<LookupColumn> &columns)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).key == key)
            return i;
    return -1;
}

QString LookupList::cell(int row, int column) const
{
    if (pager_)
        return pager_->cell(row, column);
    return cells_.at(qsizetype(row) * columns_.size() + column);
}

QString LookupList::code(int row) const
{
    return codeCol_ < 0 ? QString() : cell(row, codeCol_);
}

QString LookupList::name(int row) const
{
    return nameCol_ < 0 ? QString() : cell(row, nameCol_);
}

QString LookupList::initials(int row) const
{
    return pager_ ? PinyinInitial(name(row)) : initials_.at(row);
}

int LookupList::pagesRead() const
{
    return pager_ ? pager_->reads : 0;
}

int LookupList::pagesKept() const
{
    return pager_ ? pager_->pagesKept() : 0;
}

int LookupList::locateCode(const QString &searchText, bool fuzzy, LocatePasses passes) const
{
    if (pager_)
        return pager_->locate(trimBlanks(searchText), fuzzy, passes, true);
    return locate(searchText, fuzzy, passes);
}

int LookupList::locate(const QString &searchText, bool fuzzy, LocatePasses passes) const
{
    const QString text = trimBlanks(searchText);
    if (pager_)
        return pager_->locate(text, fuzzy, passes);
    // One search over all the codes (names, initials) at once; a text that
    // holds a NUL, which separates the rows there, is compared row by row.
    if (!text.isEmpty() && !text.contains(QChar(0))) {
        int found = codeText_.firstRow(text, true);
        if (found < 0)
            found = nameText_.firstRow(text, !fuzzy);
        if (found < 0 && passes == LocatePasses::CodeNameInitials)
            found = initialsText_.firstRow(text.toUpper(), !fuzzy);
        return found;
    }
    const qsizetype width = columns_.size();
    if (codeCol_ >= 0) {
        for (int r = 0; r < rows_; ++r)
            if (cells_.at(r * width + codeCol_).startsWith(text))
                return r;
    }
    if (nameCol_ >= 0) {
        for (int r = 0; r < rows_; ++r) {
            const QString &n = cells_.at(r * width + nameCol_);
            if (fuzzy ? n.contains(text) : n.startsWith(text))
                return r;
        }
    }
    if (passes == LocatePasses::CodeName)
        return -1;
    const QString upper = text.toUpper();
    for (int r = 0; r < rows_; ++r) {
        const QString &i = initials_.at(r);
        if (fuzzy ? i.contains(upper) : i.startsWith(upper))
            return r;
    }
    return -1;
}

void LookupList::sortByColumn(int column)
{
    if (column < 0 || column >= columns_.size() || rowCount() < 2)
        return;
    if (pager_) {
        if (!columns_.at(column).field.isEmpty())
            pager_->sortBy(columns_.at(column).field);
        return;
    }
    const qsizetype width = columns_.size();
    QVector<int> order(rows_);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::compare(cells_.at(a * width + column), cells_.at(b * width + column), Qt::CaseSensitive) < 0;
    });
    QVector<QString> cells(cells_.size());
    QVector<QString> initials(rows_);
    for (int r = 0; r < rows_; ++r) {
        const int from = order.at(r);
        for (qsizetype c = 0; c < width; ++c)
            cells[r * width + c] = std::move(cells_[from * width + c]);
        initials[r] = std::move(initials_[from]);
    }
    cells_ = std::move(cells);
    initials_ = std::move(initials);
    buildSearchTexts();
}

RecordSet LookupList::shownRows() const
{
    QStringList keys;
    for (const LookupColumn &c : columns_)
        keys << c.key;
    QVector<QVariant> values;
    values.reserve(cells_.size());
    for (const QString &t : cells_)
        values << t;
    return RecordSet(keys, std::move(values));
}

LookupResult LookupList::resultAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return {code(row).trimmed(), name(row).trimmed()};
}

RecordSet runLookupQuery(Connection &conn, const StoredQuery &query, const QString &startText)
{
    const BoundQuery q = bindStoredQuery(conn.dialect(), query, startText.trimmed(), AtPlaceholder::Prefix);
    return conn.query(q.sql, q.args);
}

StoredQuery GetHelpFilter(Connection &conn, const QString &helpCode, const QString &contextKind,
                          const QString &contextValue)
{
    const RecordSet rs = conn.callProc(QStringLiteral("KF_SP_Xthelp"),
                                       {helpCode.trimmed(), contextKind.trimmed(), contextValue.trimmed()});
    if (rs.recordCount() == 0)
        return {};
    StoredQuery q{rs.at(0, u"r1").toString().trimmed(), {}};
    for (int i = 1; rs.hasField(QStringLiteral("p%1").arg(i)); ++i)
        q.args.append(rs.at(0, QStringLiteral("p%1").arg(i)));
    return q;
}

const QStringList &warehouseHelpCodes()
{
    static const QStringList codes{QStringLiteral("Gy_Warehouse")};
    return codes;
}

namespace {

QHash<QString, HelpFilterContextFn> &helpFilterContexts()
{
    static QHash<QString, HelpFilterContextFn> contexts;
    return contexts;
}

} // namespace

void registerHelpFilterContext(const QString &contextKind, HelpFilterContextFn fn)
{
    helpFilterContexts().insert(contextKind.trimmed().toLower(), std::move(fn));
}

void registerLookupProcedures()
{
    // The one-use query of a lookup in a context. Only the warehouse lookups
    // are restricted, by the operator's warehouse rights; the list keeps
    // every column of Gy_V_Warehouse so that any warehouse lookup's grid
    // finds its fields. The operator code travels as an argument.
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_Xthelp"), [](Connection &, const QVariantList &args) {
        const QString help = args.value(0).toString().trimmed();
        const QString kind = args.value(1).toString().trimmed();
        const auto context = helpFilterContexts().constFind(kind.toLower());
        if (context != helpFilterContexts().constEnd()) {
            const StoredQuery q = (*context)(help, args.value(2).toString().trimmed());
            QStringList names{QStringLiteral("r1")};
            QVector<QVariant> row{q.sql};
            for (qsizetype i = 0; i < q.args.size(); ++i) {
                names << QStringLiteral("p%1").arg(i + 1);
                row << q.args.at(i);
            }
            return RecordSet(names, QVector<QVector<QVariant>>{row});
        }
        const bool warehouse = warehouseHelpCodes().contains(help, Qt::CaseInsensitive);
        if (warehouse && kind.compare(u"czybm", Qt::CaseInsensitive) == 0)
            return RecordSet(QStringList{QStringLiteral("r1"), QStringLiteral("p1")},
                             QVector<QVector<QVariant>>{
                                 {QStringLiteral("SELECT w.* FROM Gy_V_Warehouse w WHERE w.WhCode IN "
                                                 "(SELECT l.whcode FROM gy_whlimit l WHERE l.czybm = ?) "
                                                 "ORDER BY w.WhCode"),
                                  args.value(2).toString().trimmed()}});
        return RecordSet(QStringList{QStringLiteral("r1")}, QVector<QVector<QVariant>>{{QString()}});
    });
}

void EditHelpEntry(const QString &) {}

} // namespace ly
