#include "core/CodeLookup.h"

#include "core/InputFilters.h"
#include "core/OperatorDept.h"
#include "core/Pinyin.h"
#include "db/Connection.h"
#include "db/Procedures.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace ly {

namespace {


const QString kEmpty;

} // namespace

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

void LookupList::fill(const RecordSet &rs, const QVector<LookupColumn> &columns, const QString &codeKey,
                      const QString &nameKey)
{
    columns_ = columns;
    codeCol_ = columnOf(codeKey);
    nameCol_ = columnOf(nameKey);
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
}

int LookupList::columnOf(const QString &key) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).key == key)
            return i;
    return -1;
}

const QString &LookupList::code(int row) const
{
    return codeCol_ < 0 ? kEmpty : cell(row, codeCol_);
}

const QString &LookupList::name(int row) const
{
    return nameCol_ < 0 ? kEmpty : cell(row, nameCol_);
}

int LookupList::locate(const QString &searchText, bool fuzzy, LocatePasses passes) const
{
    const QString text = trimBlanks(searchText);
    const qsizetype width = columns_.size();
    if (codeCol_ >= 0) {
        for (int r = 0; r < rows_; ++r)
            if (cells_.at(r * width + codeCol_).startsWith(text))
                return r;
    } else if (text.isEmpty() && rows_ > 0) {
        return 0;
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
    if (column < 0 || column >= columns_.size() || rows_ < 2)
        return;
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
    if (row < 0 || row >= rows_)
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
