#include "core/SummaryReport.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <QLocale>
#include <stdexcept>

namespace ly {

// --- periods ------------------------------------------------------------------------

QString periodItem(int year, int period)
{
    return QStringLiteral("%1.%2").arg(year, 4, 10, QLatin1Char('0')).arg(period, 2, 10, QLatin1Char('0'));
}

std::optional<YearPeriod> parsePeriodItem(QStringView item)
{
    const QStringView t = item.trimmed();
    if (t.size() < 6 || t.at(4) != u'.')
        return std::nullopt;
    bool okYear = false, okPeriod = false;
    const int year = t.left(4).toInt(&okYear);
    const int period = t.mid(5).toInt(&okPeriod);
    if (!okYear || !okPeriod || period < 1 || period > 12)
        return std::nullopt;
    return YearPeriod{year, period};
}

PeriodChoices firstPeriodChoices(Connection &conn, int year)
{
    PeriodChoices c;
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT kjyear, period FROM gy_kjrlb WHERE kfjzbz = 1 AND kjyear = ? ORDER BY period"),
                   {year});
    int last = 0;
    for (int r = 0; r < rs.recordCount(); ++r) {
        last = int(rs.toInt64(r, rs.fieldIndex(u"period")));
        c.items << periodItem(year, last);
    }
    if (c.items.isEmpty())
        c.items << periodItem(year, 1);
    else if (last < 12)
        c.items << periodItem(year, last + 1);
    c.selected = 0;
    return c;
}

PeriodChoices lastPeriodChoices(int year, int loginPeriod)
{
    PeriodChoices c;
    for (int p = 1; p <= 12; ++p)
        c.items << periodItem(year, p);
    c.selected = std::clamp(loginPeriod, 1, 12) - 1;
    return c;
}

std::optional<QString> periodRangeRefusal(const QString &firstItem, const QString &lastItem)
{
    const QString a = firstItem.trimmed(), b = lastItem.trimmed();
    if (!b.isEmpty() && a > b)
        return kPeriodRangeMessage;
    return std::nullopt;
}

// --- conditions -----------------------------------------------------------------------

QueryCondition summaryFilter(const Dialect &dialect, const SummaryConditions &c, const QString &alias,
                             SummaryTerms terms)
{
    QueryCondition q;
    const auto term = [&](const QString &sql, const QVariantList &args) {
        q.sql += QStringLiteral(" AND ") + sql;
        q.args += args;
    };
    if (terms.periods && c.to.year > 0)
        term(QStringLiteral("%1kjyear = ? AND %1period BETWEEN ? AND ?").arg(alias),
             {c.to.year, c.from.period, c.to.period});
    if (terms.warehouse) {
        if (!c.whCode.isEmpty())
            term(QStringLiteral("%1whcode = ?").arg(alias), {c.whCode});
        else if (!c.whCodes.isEmpty()) {
            QVariantList codes;
            for (const QString &w : c.whCodes)
                codes << w;
            term(QStringLiteral("%1whcode IN %2").arg(alias, Dialect::inList(int(codes.size()))), codes);
        }
    }
    if (terms.materialClass && !c.invSortCode.isEmpty())
        term(dialect.likeClause(alias + QStringLiteral("invsortcode")), {Dialect::likePrefix(c.invSortCode)});
    if (terms.material && !c.mnumber.isEmpty())
        term(QStringLiteral("%1mnumber = ?").arg(alias), {c.mnumber});
    return q;
}

// --- the key set ----------------------------------------------------------------------

void SummaryPager::reset(QVector<SummaryKey> keys)
{
    keys_ = std::move(keys);
    pos_ = keys_.isEmpty() ? -1 : 0;
}

std::optional<SummaryKey> SummaryPager::current() const
{
    if (pos_ < 0 || pos_ >= size())
        return std::nullopt;
    return keys_.at(pos_);
}

std::optional<SummaryKey> SummaryPager::first()
{
    if (isEmpty())
        return std::nullopt;
    pos_ = 0;
    return current();
}

std::optional<SummaryKey> SummaryPager::last()
{
    if (isEmpty())
        return std::nullopt;
    pos_ = size() - 1;
    return current();
}

std::optional<SummaryKey> SummaryPager::previous()
{
    if (isEmpty())
        return std::nullopt;
    if (pos_ >= size())
        pos_ = size() - 1;
    if (pos_ < 0)
        return std::nullopt;
    --pos_;
    return current(); // before the first: the section on screen stays
}

std::optional<SummaryKey> SummaryPager::next()
{
    if (isEmpty())
        return std::nullopt;
    if (pos_ < 0)
        pos_ = 0;
    if (pos_ >= size())
        return std::nullopt;
    ++pos_;
    return current();
}

std::optional<SummaryKey> SummaryPager::settle()
{
    if (isEmpty())
        return std::nullopt;
    pos_ = std::clamp(pos_, 0, size() - 1);
    return current();
}

// --- columns ----------------------------------------------------------------------------

SummaryColumns &SummaryColumns::text(const QString &key, const QString &heading, const QString &layoutKey)
{
    return add(SummaryColumn{.key = key, .heading = heading, .layoutKey = layoutKey});
}

SummaryColumns &SummaryColumns::quantity(const QString &key, const QString &heading, SummaryView view, bool wide)
{
    return add(SummaryColumn{.key = key, .heading = heading, .quantity = true, .view = view, .wide = wide});
}

SummaryColumns &SummaryColumns::add(SummaryColumn column)
{
    if (byKey_.contains(column.key))
        throw std::invalid_argument("summary column key used twice: " + column.key.toStdString());
    byKey_.insert(column.key, int(cols_.size()));
    cols_ << std::move(column);
    return *this;
}

int SummaryColumns::indexOf(QStringView key) const { return byKey_.value(key.toString(), -1); }

// --- the table --------------------------------------------------------------------------

SummaryTable::SummaryTable(SummaryColumns columns) : cols_(std::move(columns)) {}

int SummaryTable::col(QStringView key) const
{
    const int c = cols_.indexOf(key);
    if (c < 0)
        throw std::out_of_range("no summary column " + key.toString().toStdString());
    return c;
}

int SummaryTable::addRow(SummaryRowKind kind)
{
    SummaryRow r;
    r.kind = kind;
    r.texts.resize(cols_.size());
    r.values.resize(cols_.size());
    rows_ << std::move(r);
    return int(rows_.size()) - 1;
}

void SummaryTable::setText(int row, QStringView key, const QString &text) { rows_[row].texts[col(key)] = text; }

void SummaryTable::add(int row, QStringView key, const Decimal &v)
{
    Decimal &cell = rows_[row].values[col(key)];
    cell = cell + v;
}

void SummaryTable::setValue(int row, QStringView key, const Decimal &v) { rows_[row].values[col(key)] = v; }

QString SummaryTable::text(int row, QStringView key) const { return rows_.at(row).texts.at(col(key)); }

Decimal SummaryTable::value(int row, QStringView key) const { return rows_.at(row).values.at(col(key)); }

void SummaryTable::addSubtotals(QStringView groupKey, QStringView captionKey, const QString &caption)
{
    const int g = col(groupKey), cap = col(captionKey);
    QVector<SummaryRow> out;
    out.reserve(rows_.size() * 2);
    SummaryRow sub;
    bool open = false;
    const auto close = [&] {
        if (open)
            out << sub;
        open = false;
    };
    for (const SummaryRow &r : std::as_const(rows_)) {
        if (r.kind != SummaryRowKind::Data)
            continue;
        if (open && out.constLast().texts.at(g) != r.texts.at(g))
            close();
        if (!open) {
            sub = SummaryRow{SummaryRowKind::Subtotal, QVector<QString>(cols_.size()),
                             QVector<Decimal>(cols_.size())};
            sub.texts[g] = r.texts.at(g);
            sub.texts[cap] = caption;
            open = true;
        }
        for (int c = 0; c < cols_.size(); ++c)
            if (cols_.at(c).quantity)
                sub.values[c] = sub.values[c] + r.values.at(c);
        out << r;
    }
    close();
    rows_ = std::move(out);
}

void SummaryTable::addTotal(QStringView captionKey, const QString &caption)
{
    SummaryRow t{SummaryRowKind::Total, QVector<QString>(cols_.size()), QVector<Decimal>(cols_.size())};
    t.texts[col(captionKey)] = caption;
    for (const SummaryRow &r : std::as_const(rows_)) {
        if (r.kind != SummaryRowKind::Data)
            continue;
        for (int c = 0; c < cols_.size(); ++c)
            if (cols_.at(c).quantity)
                t.values[c] = t.values[c] + r.values.at(c);
    }
    rows_ << std::move(t);
}

bool SummaryTable::anyValue(QStringView key) const
{
    const int c = col(key);
    for (const SummaryRow &r : rows_)
        if (r.kind == SummaryRowKind::Data && !r.values.at(c).isZero())
            return true;
    return false;
}

QString formatSummaryQuantity(const Decimal &v, int decimals)
{
    decimals = std::clamp(decimals, 0, Decimal::kMaxScale);
    const Decimal r = v.rounded(decimals);
    if (r.isZero())
        return {};
    QString plain = r.abs().toString(decimals);
    QString whole = plain, frac;
    if (const qsizetype dot = plain.indexOf(u'.'); dot >= 0) {
        whole = plain.left(dot);
        frac = plain.mid(dot + 1);
    }
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u',';
        grouped += whole.at(i);
    }
    return (r.sign() < 0 ? QStringLiteral("-") : QString()) + grouped + u'.' + frac;
}

// --- a report -----------------------------------------------------------------------------

SummaryDefinition::~SummaryDefinition() = default;

QVector<SummaryKey> SummaryDefinition::keys(Connection &, const SummaryConditions &) const
{
    return {SummaryKey{}};
}

} // namespace ly
