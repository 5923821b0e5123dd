/*
 * Turns a report described as data, with the values of one run, into a single SQL text and the
 * list of values bound to its '?' marks. ReportValues holds the run's values by name;
 * ReportBuilder looks them up, turns each condition into terms through ReportTerms, and writes the
 * text from the lead to the ORDER BY. The marks are positional, so text and values have to grow in
 * the same order throughout, nested statements included. A value that is blank or was not given
 * mostly drops its term, while a date range marked unreadable becomes a term that is never true.
 */
#include "core/ReportDefinition.h"

#include "core/FieldChecks.h"

#include <stdexcept>

namespace ly {

// ----------------------------------------------------------------------------- terms

void ReportTerms::add(const QString &sql, const QVariantList &args)
{
    // Terms are joined by AND without brackets, so a term with an OR in it must bring its own, as
    // codeOrNone() does. `args` must hold one value for each '?' in `sql`, in order.
    parts_ << sql;
    args_ << args;
}

void ReportTerms::equal(const QString &column, const QString &value)
{
    if (const QString v = value.trimmed(); !v.isEmpty())
        add(column + QStringLiteral(" = ?"), {v});
}

void ReportTerms::equalValue(const QString &column, const QVariant &value)
{
    if (!value.isValid())
        return;
    // Only a text can be blank: it goes through equal(), which trims it and may drop it, while a
    // number 0 or a false is compared like any other value.
    if (value.metaType().id() == QMetaType::QString)
        equal(column, value.toString());
    else
        add(column + QStringLiteral(" = ?"), {value});
}

void ReportTerms::code(const QString &column, const std::optional<QString> &value)
{
    if (value)
        add(column + QStringLiteral(" = ?"), {value->trimmed()});
}

void ReportTerms::codeOrNone(const QString &column, const std::optional<QString> &value)
{
    if (!value)
        return;
    // The data layer stores an empty code as NULL.
    if (const QString v = value->trimmed(); v.isEmpty())
        add(QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column));
    else
        add(column + QStringLiteral(" = ?"), {v});
}

void ReportTerms::prefix(const QString &column, const QString &value)
{
    if (const QString v = value.trimmed(); !v.isEmpty())
        add(dialect_.likeClause(column), {Dialect::likePrefix(v)});
}

void ReportTerms::state(const QString &column, ReportState s)
{
    // All matches neither branch and so leaves the column unrestricted.
    if (s == ReportState::Open)
        add(column + QStringLiteral(" = ''"));
    else if (s == ReportState::Done)
        add(column + QStringLiteral(" <> ''"));
}

void ReportTerms::date(const QString &column, const char *op, const QDate &d)
{
    // An invalid date is an open end and adds no term.
    if (d.isValid())
        add(column + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {d});
}

void ReportTerms::days(const QString &column, const QDate &from, const QDate &to, bool unreadable)
{
    // Tested first, because an unreadable date arrives as an invalid one and would otherwise pass
    // for an open end, listing every day.
    if (unreadable) {
        add(QStringLiteral("1=2"));
        return;
    }
    date(column, ">=", from);
    // The end is exclusive at the next day: for 1 to 5 March the terms are >= 1 March and < 6
    // March, so a row stamped 5 March 17:30 is still listed. An open end stays invalid and date()
    // skips it.
    date(column, "<", to.isValid() ? to.addDays(1) : QDate());
}

void ReportTerms::number(const QString &expr, const char *op, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // A bound cut to what the decimal type holds would list what was not
    // asked for: the dialogs refuse such a text before it comes here.
    const std::optional<Decimal> bound = leadingExactDecimal(text.trimmed());
    // Thrown before any term is added; it passes out through where() and build(), so no statement
    // comes back with the bound left out.
    if (!bound)
        throw std::out_of_range(outOfRangeMessage().toStdString());
    add(expr + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') + dialect_.castDecimal(QStringLiteral("?")),
        {bound->toVariant()});
}

QString ReportTerms::sql() const
{
    return parts_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts_.join(QStringLiteral(" AND "));
}

// ----------------------------------------------------------------------------- values

namespace {

QVariant dateOrNone(const QVariant &v)
{
    // A QVariant holding an invalid QDate still reports isValid(). Made empty here, it is seen as
    // "no value" by the isValid() tests in equalValue() and in the Range case of terms().
    if (v.metaType().id() == QMetaType::QDate && !v.toDate().isValid())
        return {};
    return v;
}

} // namespace

ReportValues &ReportValues::set(const QString &name, const QVariant &value)
{
    values_.insert(name, {dateOrNone(value), {}, true, false});
    return *this;
}

ReportValues &ReportValues::texts(std::initializer_list<std::pair<const char *, QString>> values)
{
    for (const auto &[name, value] : values)
        set(QString::fromLatin1(name), value);
    return *this;
}

ReportValues &ReportValues::code(const QString &name, const std::optional<QString> &code)
{
    // No code removes the name, even one set earlier, so that `given` is false and the condition
    // adds nothing. An empty code stays as a given value, which Code and CodeOrNone do compare.
    if (code)
        values_.insert(name, {*code, {}, true, false});
    else
        values_.remove(name);
    return *this;
}

ReportValues &ReportValues::state(const QString &name, ReportState s) { return set(name, int(s)); }

ReportValues &ReportValues::range(const QString &name, const QVariant &from, const QVariant &to, bool unreadable)
{
    values_.insert(name, {dateOrNone(from), dateOrNone(to), true, unreadable});
    return *this;
}

// The name is fixed: terms() reads the range of a definition's dateColumn under "date", in nested
// statements too.
ReportValues &ReportValues::dates(QDate from, QDate to, bool unreadable)
{
    return range(QStringLiteral("date"), from, to, unreadable);
}

// ----------------------------------------------------------------------------- builder

namespace {
// The most decimals a stored figure carries (prices and rates; quantities
// and money carry fewer): a sum over them is exact at these, a product or a
// quotient rounded there term by term.
constexpr int kSumTermScale = Dialect::kPriceScale;
} // namespace

int ReportBuilder::scale(ReportFigure f) const
{
    switch (f) {
    case ReportFigure::Quantity:
        return scales_.quantity;
    case ReportFigure::Money:
        return scales_.amount;
    case ReportFigure::None:
        break;
    }
    // A Rounded or RoundedSum column without a figure is therefore rounded to whole numbers.
    return 0;
}

QString ReportBuilder::value(const ReportColumn &c) const
{
    QString v;
    switch (c.kind) {
    case ReportColumnKind::Plain:
        v = c.expression;
        break;
    case ReportColumnKind::Date:
        v = dialect_.dateText(c.expression);
        break;
    case ReportColumnKind::Max:
        v = QStringLiteral("MAX(%1)").arg(c.expression);
        break;
    case ReportColumnKind::Sum:
        v = dialect_.sum(c.expression, kSumTermScale);
        break;
    case ReportColumnKind::Rounded:
        v = dialect_.round(QStringLiteral("COALESCE(%1, 0)").arg(c.expression), scale(c.figure));
        break;
    case ReportColumnKind::RoundedSum:
        // The sum is taken first and rounded once. Three terms of 0.004 give 0.012 and so 0.01 at
        // two decimals; rounding each term first would give 0.
        v = dialect_.round(QStringLiteral("COALESCE(%1, 0)").arg(dialect_.sum(c.expression, kSumTermScale)),
                           scale(c.figure));
        break;
    }
    // MIN and MAX skip NULL, so rows without a currency do not break a group: CNY, CNY, NULL keeps
    // its sum, CNY, USD gives NULL, and so does a group with no currency at all. Both texts go in
    // by one arg() call, so a "%1" inside them is not replaced again.
    if (!c.currency.isEmpty() && (c.kind == ReportColumnKind::Sum || c.kind == ReportColumnKind::RoundedSum))
        v = QStringLiteral("CASE WHEN MIN(%1) = MAX(%1) THEN %2 END").arg(c.currency, v);
    // Outermost, so it sees the rounded figure: 0.004 rounded to two decimals is 0 and comes back
    // as NULL.
    return c.blankZero ? QStringLiteral("NULLIF(%1, 0)").arg(v) : v;
}

void ReportBuilder::terms(const ReportDefinition &def, const ReportValues &values, ReportTerms &t) const
{
    if (!def.dateColumn.isEmpty()) {
        const ReportValues::Value d = values.value(QStringLiteral("date"));
        // DayRange is for a column that may carry a time; otherwise the last day is compared with
        // <= as it stands. A date value never set has two invalid ends and adds nothing.
        if (def.dateCompare == ReportCompare::DayRange) {
            t.days(def.dateColumn, d.value.toDate(), d.to.toDate(), d.unreadable);
        } else if (d.unreadable) {
            t.add(QStringLiteral("1=2"));
        } else {
            t.from(def.dateColumn, d.value.toDate());
            t.to(def.dateColumn, d.to.toDate());
        }
    }
    for (const ReportCondition &c : def.conditions) {
        const ReportValues::Value v = values.value(c.name);
        // Each condition collects its terms apart, so that both ends of a range can go together
        // into the fixed text of `within`.
        ReportTerms one(dialect_);
        switch (c.compare) {
        case ReportCompare::Always:
            one.add(c.column);
            break;
        case ReportCompare::Flag:
            if (v.given && v.value.toBool())
                one.add(c.column);
            break;
        case ReportCompare::Equal:
            if (v.given)
                one.equalValue(c.column, v.value);
            break;
        case ReportCompare::Code:
            one.code(c.column, v.given ? std::optional(v.value.toString()) : std::nullopt);
            break;
        case ReportCompare::CodeOrNone:
            one.codeOrNone(c.column, v.given ? std::optional(v.value.toString()) : std::nullopt);
            break;
        case ReportCompare::Prefix:
            if (v.given)
                one.prefix(c.column, v.value.toString());
            break;
        case ReportCompare::State:
            if (v.given)
                one.state(c.column, ReportState(v.value.toInt()));
            break;
        case ReportCompare::Range:
            if (!v.given)
                break;
            if (v.unreadable) {
                one.add(QStringLiteral("1=2"));
                break;
            }
            // The ends are bound as they were given, not turned into dates, so this case serves
            // numbers as well.
            if (v.value.isValid())
                one.add(c.column + QStringLiteral(" >= ?"), {v.value});
            if (v.to.isValid())
                one.add(c.column + QStringLiteral(" <= ?"), {v.to});
            break;
        case ReportCompare::DayRange:
            if (v.given)
                one.days(c.column, v.value.toDate(), v.to.toDate(), v.unreadable);
            break;
        case ReportCompare::DecimalRange:
            if (!v.given)
                break;
            one.number(c.column, ">=", v.value.toString());
            one.number(c.column, "<=", v.to.toString());
            break;
        }
        // Skipped with its `within` text: an EXISTS around an absent comparison would still narrow
        // the report.
        if (one.isEmpty())
            continue;
        if (c.within.isEmpty()) {
            const QString sql = one.sql().mid(7); // past " WHERE "
            t.add(sql, one.args());
        } else {
            // "%1" takes all the condition's terms, such as "a >= ? AND a <= ?". Their values are
            // added once, so `within` has none to offer for a '?' of its own.
            t.add(c.within.arg(one.sql().mid(7)), one.args());
        }
    }
}

void ReportBuilder::parts(const std::vector<ReportPart> &parts, const ReportValues &values, QString &sql,
                          QVariantList &args) const
{
    for (const ReportPart &p : parts) {
        sql += p.text;
        if (p.statement) {
            // The nested statement reads the same values by the same names as the outer one. Just
            // its text and bound values are used; its cells and totals are dropped.
            const BuiltReport inner = build(*p.statement, values);
            sql += inner.query.sql;
            args << inner.query.args;
        }
    }
}

QueryCondition ReportBuilder::where(const ReportDefinition &def, const ReportValues &values) const
{
    ReportTerms t(dialect_);
    terms(def, values, t);
    return t.condition();
}

BuiltReport ReportBuilder::build(const ReportDefinition &def, const ReportValues &values) const
{
    return build(def, values, where(def, values));
}

// Values are gathered in the order of the text: lead, select list, FROM, then the condition. `w`
// must be made from the same values; dateColumn and conditions of `def` itself are not read here.
BuiltReport ReportBuilder::build(const ReportDefinition &def, const ReportValues &values, const QueryCondition &w) const
{
    BuiltReport out;
    QString &sql = out.query.sql;
    QVariantList &args = out.query.args;
    parts(def.lead, values, sql, args);

    QStringList items;
    for (const ReportColumn &c : def.columns) {
        // Recorded before the test for an empty expression, so that a column which is only a
        // further grid key still gets its cell.
        if (!c.key.isEmpty())
            out.cells.append({c.key, c.field});
        if (c.expression.isEmpty())
            continue;
        items << (c.field.isEmpty() ? value(c) : value(c) + QStringLiteral(" AS ") + c.field);
        // Binds take the `value` half of an entry, never the `to` end of a range.
        for (const QString &name : c.binds)
            args << values.value(name).value;
        if (c.figure != ReportFigure::None)
            out.totals.append({c.field, scale(c.figure)});
    }
    sql += QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ");
    parts(def.from, values, sql, args);

    sql += w.sql;
    args << w.args;
    if (!def.groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + def.groupBy.join(QStringLiteral(", "));
    if (!def.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + def.orderBy.join(QStringLiteral(", "));
    return out;
}

NoneLastReport ReportBuilder::buildNoneLast(const ReportDefinition &def, const ReportValues &values,
                                            bool walkCode) const
{
    const QueryCondition w = where(def, values);
    NoneLastReport out;
    // With no order there is no code to split by, and the whole statement is the one piece.
    if (def.orderBy.isEmpty()) {
        out.whole = build(def, values, w);
        out.pieces << out.whole.query;
        return out;
    }
    const QString code = def.orderBy.first();
    ReportDefinition whole = def;
    whole.orderBy.first() += QStringLiteral(" NULLS LAST");
    out.whole = build(whole, values, w);
    // Takes the condition by copy, since `w` serves the whole statement and the second piece. The
    // added term binds nothing, so the values keep their places.
    const auto narrowed = [&](QueryCondition c, const char *term) {
        c.sql += (c.sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + code +
                 QLatin1String(term);
        return c;
    };
    ReportDefinition first = def;
    // Changes only the condition: `first` goes to where(), while the piece is built from `def`.
    if (walkCode && !first.dateColumn.isEmpty())
        first.dateColumn = dialect_.notIndexed(first.dateColumn);
    // Every code is at least '' and NULL is not: a range of the code's index
    // that SQLite walks, where it takes no IS NOT NULL as one.
    out.pieces << build(def, values, narrowed(where(first, values), " >= ''")).query;
    ReportDefinition rest = def;
    // The code is NULL on every row of this piece, so ordering by it would do nothing. An order of
    // code, id gives "ORDER BY code, id" in the first piece and "ORDER BY id" here.
    rest.orderBy.removeFirst();
    out.pieces << build(rest, values, narrowed(w, " IS NULL")).query;
    return out;
}

} // namespace ly
