/*
 * Turns typed conditions into one grouped SQL statement per analysis and works the fetched sums
 * into finished grid cells. The conditions are collected as terms whose text and bound values grow
 * in step, and a grouping says which code and name columns split the rows. The market, goods-flow
 * and sales-structure analyses share one table builder, while the goods-age and growth analyses
 * build conditional sums of their own. Placeholders are positional, so arguments are appended in
 * the order their marks stand in the final text. Nothing is kept between calls.
 */
#include "sales/reports/SalesAnalyses.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <QVariantList>

namespace ly {

namespace {

// Goes into the name cells of the totals row, the hidden ones too, so it shows whichever item was
// chosen.
const QString kTotal = QStringLiteral("合计");

// The terms of one WHERE clause with their bound values.
class Terms {
public:
    // Only a reference is kept, so the dialect must outlive the terms.
    explicit Terms(const Dialect &d) : dialect_(d) {}
    // The column name goes into the text as it stands, so it has to be a literal of the program;
    // the value is bound. A value of blanks alone adds no term, which makes an empty field mean no
    // restriction.
    void equal(const char *column, const QString &value)
    {
        if (!value.trimmed().isEmpty())
            add(QLatin1String(column) + QStringLiteral(" = ?"), value.trimmed());
    }
    void prefix(const char *column, const QString &value)
    {
        if (!value.trimmed().isEmpty())
            add(dialect_.likeClause(QLatin1String(column)), Dialect::likePrefix(value.trimmed()));
    }
    void from(const QDate &d)
    {
        if (d.isValid())
            add(QStringLiteral("AnalysisDate >= ?"), d);
    }
    // The last day counts whatever the time of a row: below the next day.
    void through(const QDate &d)
    {
        // For a last day of 31 March the term reads below 1 April, so a row stamped 18:45 on the
        // 31st still counts. An invalid date adds no term.
        if (d.isValid())
            add(QStringLiteral("AnalysisDate < ?"), d.addDays(1));
    }
    // Brings its own leading blank and WHERE, so it can follow the view's name directly; without
    // terms it is empty and the statement reads every row.
    QString sql() const { return parts_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts_.join(u" AND "); }
    const QVariantList &args() const { return args_; }

private:
    // Both lists grow here and nowhere else: the n-th question mark of sql() takes the n-th value
    // of args(). Each piece of text must therefore hold exactly one mark, or all later values
    // shift.
    void add(const QString &sql, const QVariant &value)
    {
        parts_ << sql;
        args_ << value;
    }
    const Dialect &dialect_;
    QStringList parts_;
    QVariantList args_;
};

// What the rows are grouped by: the code columns, the name columns and the
// grid columns the names go to (one per name column).
struct Grouping {
    // names and keys run in parallel, the i-th name column filling the i-th grid column. They need
    // the same length, because the loops index one by the size of the other.
    QStringList codes, names, keys;
    // Serves both SELECT and GROUP BY, since a name that is read must be grouped by as well. Two
    // codes with the same name stay separate rows.
    QString select() const { return (codes + names).join(u", "); }
    QString order() const { return (names + codes).join(u", "); }
};

// With goodsWithModel the goods bring three name columns, and keys must then hold three entries;
// every other case needs one.
Grouping groupingOf(SalesItem item, bool goodsWithModel, const QStringList &keys)
{
    switch (item) {
    case SalesItem::Department: return {{QStringLiteral("DeptCode")}, {QStringLiteral("DeptName")}, keys};
    case SalesItem::Customer: return {{QStringLiteral("CusCode")}, {QStringLiteral("CusName")}, keys};
    case SalesItem::Person: return {{QStringLiteral("PersonCode")}, {QStringLiteral("PersonName")}, keys};
    case SalesItem::Goods:
        if (goodsWithModel)
            return {{QStringLiteral("WareCode")},
                    {QStringLiteral("MName"), QStringLiteral("Model"), QStringLiteral("SaleUnitName")},
                    keys};
        return {{QStringLiteral("WareCode")}, {QStringLiteral("MName")}, keys};
    case SalesItem::Area: return {{QStringLiteral("AreaCode")}, {QStringLiteral("AreaName")}, keys};
    case SalesItem::Trade: return {{QStringLiteral("TradeCode")}, {QStringLiteral("TradeName")}, keys};
    }
    return {};
}

QString key(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }
// Both ends are included: 1 to 3 gives "001", "002" and "003".
QStringList keys(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << key(i);
    return out;
}

// An empty text adds no cell at all, so a row holds only its filled cells and has to be read by
// key, not by position.
void put(SalesAnalysisRow &row, const QString &k, const QString &text)
{
    if (!text.isEmpty())
        row.append({k, text});
}

// The name columns of a run: only those of the chosen item are shown.
void showNames(SalesAnalysisResult &r, const QStringList &allNameKeys, const QStringList &shown)
{
    // Each name key lands in exactly one of the two lists, so the result states the visibility of
    // every name column, not just of the one shown.
    for (const QString &k : allNameKeys)
        (shown.contains(k) ? r.shownKeys : r.hiddenKeys) << k;
}

SalesAnalysisRow totalsRow(const QStringList &nameKeys)
{
    SalesAnalysisRow row;
    for (const QString &k : nameKeys)
        row.append({k, kTotal});
    return row;
}

// The views' figures are money and quantities, and products of them: each
// sum is exact at the most decimals a stored figure carries.
QString sumOf(const Dialect &d, const QString &expr) { return d.sum(expr, Dialect::kPriceScale); }

// Each sum is returned under the name of its own column, which is how the reading loops fetch it.
QString sumsOf(const Dialect &d, const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        out << sumOf(d, c) + QStringLiteral(" AS ") + c;
    return out.join(u", ");
}

// A figure of the share table: a view column summed, or the difference of
// two figures before it.
struct Figure {
    QString column{}; // empty: figures[minuend] - figures[subtrahend]
    QString valueKey{}, shareKey{};
    // Positions in the list of figures, not grid columns. They may only point at earlier entries,
    // because the group's values are appended in list order and the difference reads them back.
    int minuend = -1, subtrahend = -1;
};

// The market, goods-flow and sales-structure analyses: per group each figure
// and its share of the figure's total, the totals row with the sums and
// "100.00" in every share column whose total is not 0, once there are rows.
SalesAnalysisResult shareTable(Connection &conn, const QString &view, const Terms &terms, const Grouping &g,
                               const QVector<Figure> &figures, bool skipAllZero, const QStringList &allNameKeys)
{
    QStringList summed;
    for (const Figure &f : figures)
        if (!f.column.isEmpty())
            summed << f.column;
    // The view's name is one of the program's own, never from data.
    RecordSet rs = conn.query(QStringLiteral("SELECT %1, %2 FROM %3%4 GROUP BY %1 ORDER BY %5")
                                  .arg(g.select(), sumsOf(conn.dialect(), summed), view, terms.sql(), g.order()),
                              terms.args());
    struct Group {
        QStringList names;
        QVector<Decimal> values;
    };
    // The groups are held until all are read, because a share needs the complete total of its
    // figure.
    QVector<Group> groups;
    QVector<Decimal> totals(figures.size());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Group grp;
        for (const QString &n : g.names)
            grp.names << rs.trimmed(n);
        bool allZero = true;
        for (const Figure &f : figures) {
            // In the market analysis the fifth figure has minuend 1 and subtrahend 3: 1170
            // delivered with tax less 500 invoiced with tax gives 670.
            const Decimal v = f.column.isEmpty() ? grp.values.at(f.minuend) - grp.values.at(f.subtrahend) : rs.dec(f.column);
            grp.values << v;
            // Only summed columns decide; a difference of zeros is zero anyway.
            if (!f.column.isEmpty() && !v.isZero())
                allZero = false;
        }
        if (skipAllZero && allZero)
            continue;
        for (int i = 0; i < figures.size(); ++i)
            totals[i] += grp.values.at(i);
        groups.append(grp);
    }

    SalesAnalysisResult out;
    showNames(out, allNameKeys, g.keys);
    for (const Group &grp : std::as_const(groups)) {
        SalesAnalysisRow row;
        for (int i = 0; i < g.keys.size(); ++i)
            put(row, g.keys.at(i), grp.names.at(i));
        for (int i = 0; i < figures.size(); ++i) {
            put(row, figures.at(i).valueKey, salesFigure(grp.values.at(i)));
            // Each share is written at two decimals by itself, so three equal groups show 33.33
            // each. The totals row therefore writes 100.00 outright instead of adding the shares
            // up.
            put(row, figures.at(i).shareKey, salesShare(grp.values.at(i), totals.at(i)));
        }
        out.rows.append(row);
    }
    out.dataRows = int(groups.size());
    SalesAnalysisRow total = totalsRow(allNameKeys);
    for (int i = 0; i < figures.size(); ++i) {
        put(total, figures.at(i).valueKey, salesFigure(totals.at(i)));
        if (out.dataRows > 0 && !totals.at(i).isZero())
            put(total, figures.at(i).shareKey, QStringLiteral("100.00"));
    }
    out.rows.append(total);
    return out;
}

// The code conditions of the dialogs: the market, goods-flow and
// sales-structure ones after their dates, with the trade by prefix; the
// goods-age and growth ones with the customer by prefix in its place, their
// dates left to the caller.
Terms codeTerms(const Dialect &d, const SalesAnalysisFilter &f, bool period)
{
    Terms t(d);
    if (period) {
        t.from(f.dateFrom);
        t.through(f.dateTo);
    }
    t.equal("DeptCode", f.department);
    // Picks the one condition in which the two families differ. The other field of the filter is
    // ignored here even when it is filled.
    if (period)
        t.prefix("TradeCode", f.trade);
    else
        t.prefix("CusCode", f.customer);
    t.equal("WareCode", f.ware);
    t.equal("PersonCode", f.person);
    t.equal("SellTypeCode", f.sellType);
    t.prefix("AreaCode", f.area);
    return t;
}
Terms periodTerms(const Dialect &d, const SalesAnalysisFilter &f) { return codeTerms(d, f, true); }
Terms customerTerms(const Dialect &d, const SalesAnalysisFilter &f) { return codeTerms(d, f, false); }

// The name columns of the goods-age and growth grids by item.
QStringList ageNameKeys(SalesItem item)
{
    // The goods take three columns, matching the three names groupingOf returns with
    // goodsWithModel set. No column is assigned to the trade, so it shares the department's; both
    // callers turn a trade into the department beforehand.
    switch (item) {
    case SalesItem::Department: return {key(1)};
    case SalesItem::Customer: return {key(2)};
    case SalesItem::Person: return {key(3)};
    case SalesItem::Area: return {key(4)};
    case SalesItem::Goods: return {key(5), key(6), key(7)};
    case SalesItem::Trade: break;
    }
    return {key(1)};
}

} // namespace

// A zero becomes empty text, which put() then drops, so the grid cell stays blank.
QString salesFigure(const Decimal &d) { return d.isZero() ? QString() : d.toString(); }

QString salesShare(const Decimal &part, const Decimal &whole)
{
    if (part.isZero() || whole.isZero())
        return QString();
    // Multiplied before it is divided: 1 of 3 becomes 100 / 3 and is written 33.33.
    return (part * Decimal(100) / whole).toString(2);
}

QString salesGrowth(const Decimal &current, const Decimal &previous)
{
    // 150 against 120 gives 30 * 100 / 120 = 25.00, and 90 against 120 gives -25.00. riseAnalysis
    // tests previous for 0 before either of its calls.
    return ((current - previous) * Decimal(100) / previous).toString(2);
}

SalesAnalysisResult marketAnalysis(Connection &conn, const SalesAnalysisFilter &f)
{
    const Terms t = periodTerms(conn.dialect(), f);
    const Grouping g{{QStringLiteral("CusCode")}, {QStringLiteral("CusName")}, {key(1)}};
    // The order matters: the last figure subtracts position 3, InvWholeMoney, from position 1,
    // ConWholeMoney. A figure inserted before them means renumbering both.
    const QVector<Figure> figures{
        {.column = QStringLiteral("ConMoney"), .valueKey = key(2), .shareKey = key(3)},
        {.column = QStringLiteral("ConWholeMoney"), .valueKey = key(4), .shareKey = key(5)},
        {.column = QStringLiteral("InvMoney"), .valueKey = key(6), .shareKey = key(7)},
        {.column = QStringLiteral("InvWholeMoney"), .valueKey = key(8), .shareKey = key(9)},
        {.valueKey = key(10), .shareKey = key(11), .minuend = 1, .subtrahend = 3},
    };
    return shareTable(conn, QStringLiteral("Xs_V_MarketAnalysis"), t, g, figures, false, {key(1)});
}

SalesAnalysisResult flowAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item)
{
    const Terms t = periodTerms(conn.dialect(), f);
    // The name column is chosen before the item is narrowed, and the two steps agree: whatever is
    // neither trade nor customer is grouped by area in column 001.
    const QString nameKey = item == SalesItem::Trade ? key(2) : item == SalesItem::Customer ? key(3) : key(1);
    if (item != SalesItem::Trade && item != SalesItem::Customer)
        item = SalesItem::Area;
    const Grouping g = groupingOf(item, false, {nameKey});
    const QVector<Figure> figures{
        {.column = QStringLiteral("ConQuantity"), .valueKey = key(4), .shareKey = key(5)},
        {.column = QStringLiteral("ConMoney"), .valueKey = key(6), .shareKey = key(7)},
        {.column = QStringLiteral("InvQuantity"), .valueKey = key(8), .shareKey = key(9)},
        {.column = QStringLiteral("InvMoney"), .valueKey = key(10), .shareKey = key(11)},
    };
    return shareTable(conn, QStringLiteral("Xs_V_FlowAnalysis"), t, g, figures, true, keys(1, 3));
}

SalesAnalysisResult frameAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item)
{
    const Terms t = periodTerms(conn.dialect(), f);
    // The name column follows the order of the enumeration: the department, 0, goes to 001 and the
    // trade, 5, to 006. Reordering SalesItem would move the names to other columns.
    const Grouping g = groupingOf(item, false, {key(int(item) + 1)});
    QVector<Figure> figures;
    int n = 7;
    // Each figure takes two columns, value and then share, so the eight fill 007 to 022, ending
    // with Cost in 021 and 022.
    for (const char *c : {"ConMoney", "ConDiscount", "TConMoney", "InvWholeMoney", "InvDiscount", "InvMoney", "InvTax", "Cost"}) {
        figures.append({.column = QString::fromLatin1(c), .valueKey = key(n), .shareKey = key(n + 1)});
        n += 2;
    }
    // Positions 5 and 7 are InvMoney and Cost, so this is the gross profit on invoiced money.
    figures.append({.valueKey = key(23), .shareKey = key(24), .minuend = 5, .subtrahend = 7});
    return shareTable(conn, QStringLiteral("Xs_V_FrameAnalysis"), t, g, figures, false, keys(1, 6));
}

SalesAnalysisResult wareAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item, const AgeLimits &limits)
{
    const Dialect &d = conn.dialect();
    Terms t = customerTerms(d, f);
    // customerTerms adds no dates. Only the upper end is set here, so dateFrom plays no part and
    // deliveries after dateTo are left out.
    t.through(f.dateTo);
    if (item == SalesItem::Trade)
        item = SalesItem::Department;
    const QStringList nameKeys = ageNameKeys(item);
    const Grouping g = groupingOf(item, true, nameKeys);

    // The brackets' upper limits, the last one open: 1..L1, L1..L2, L2..L3, above.
    QVector<long long> bounds{limits.first};
    // One to three limits are kept; a third without a second is ignored.
    if (limits.second) {
        bounds << *limits.second;
        if (limits.third)
            bounds << *limits.third;
    }
    // Ages are whole days from the delivery's date to the analysis date,
    // counted by the engine in one grouped statement.
    const QString age = QStringLiteral("Age");
    // Taken per row of the view, since each delivery has its own age, and only then summed into
    // the brackets.
    const QString rest = QStringLiteral("(ConMoney - InvMoney)");
    QStringList brackets;
    QVariantList bracketArgs;
    // Four columns are selected whatever the limits, so the reading loop can fetch UInvMoney1 to
    // UInvMoney4. Limits 30 and 60 give age <= 30, age > 30 and <= 60, a constant 0, and age > 60,
    // with the arguments 30, 30, 60, 60.
    for (int i = 0; i < 4; ++i) {
        QString cond;
        if (i == 3) {
            cond = age + QStringLiteral(" > ?");
            bracketArgs << bounds.last();
        } else if (i < bounds.size()) {
            cond = age + QStringLiteral(" <= ?");
            bracketArgs << bounds.at(i);
            if (i > 0) {
                cond = age + QStringLiteral(" > ? AND ") + cond;
                // The mark of the lower limit stands before that of the upper one, whose value is
                // already in the list, so it is put in just ahead of it.
                bracketArgs.insert(bracketArgs.size() - 1, bounds.at(i - 1));
            }
        }
        brackets << (cond.isEmpty() ? QStringLiteral("0 AS UInvMoney%1").arg(i + 1)
                                    : QStringLiteral("%1 AS UInvMoney%2")
                                          .arg(sumOf(d, QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(cond, rest)),
                                               QString::number(i + 1)));
    }
    // The select list's limits come first in the text, then the subquery's date.
    QVariantList args;
    // Appending a list adds its elements, so args stays flat. A valid dateTo is bound twice: as
    // the day the ages run to and, one day later, as the upper bound among the terms.
    args << bracketArgs << f.dateTo << t.args();
    RecordSet rs = conn.query(QStringLiteral("SELECT %1, %2, %3 "
                                             "FROM (SELECT v.*, %4 AS Age FROM Xs_V_WareAnalysis v%5) a "
                                             "GROUP BY %1 ORDER BY %6")
                                  .arg(g.select(),
                                       sumsOf(d, {QStringLiteral("ConMoney"), QStringLiteral("InvMoney")}),
                                       brackets.join(u", "),
                                       d.daysBetween(QStringLiteral("v.AnalysisDate"), QStringLiteral("?")), t.sql(),
                                       g.order()),
                              args);

    SalesAnalysisResult out;
    showNames(out, keys(1, 7), nameKeys);
    const QString dash = QStringLiteral("—");
    // Limits 30 and 60 give 1—30天, 30—60天 and 60天以上. A delivery aged exactly 30 days counts in the
    // first, whose upper limit is included.
    const auto caption = [&](int bracket) {
        if (bracket == 3)
            return QString::number(bounds.last()) + QStringLiteral("天以上");
        if (bracket == 0)
            return QStringLiteral("1") + dash + QString::number(bounds.at(0)) + QStringLiteral("天");
        return QString::number(bounds.at(bracket - 1)) + dash + QString::number(bounds.at(bracket)) + QStringLiteral("天");
    };
    // Bracket b owns columns 11 + 2b and 12 + 2b for amount and share, so the open bracket stays
    // in 017 and 018 even when the middle ones are unused.
    for (int b = 0; b < 4; ++b) {
        const bool used = b == 3 || b < bounds.size();
        const QString amountKey = key(11 + 2 * b), shareKey = key(12 + 2 * b);
        if (used) {
            out.headings.append({amountKey, caption(b)});
            out.headings.append({shareKey, caption(b)});
        }
        // The first and the last bracket exist in every run, so only the middle two are switched
        // on and off.
        if (b == 1 || b == 2)
            (used ? out.shownKeys : out.hiddenKeys) << amountKey << shareKey;
    }

    Decimal con, inv, unInvoiced;
    Decimal bracketTotals[4];
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const Decimal c = rs.dec(u"ConMoney"), i = rs.dec(u"InvMoney");
        if (c.isZero() && i.isZero())
            continue;
        SalesAnalysisRow row;
        for (int k = 0; k < g.names.size(); ++k)
            put(row, nameKeys.at(k), rs.trimmed(g.names.at(k)));
        put(row, key(8), salesFigure(c));
        put(row, key(9), salesFigure(i));
        const Decimal u = c - i;
        put(row, key(10), salesFigure(u));
        // A group with nothing uninvoiced shows no bracket cells, and the
        // totals row adds only the cells shown.
        for (int b = 0; b < 4 && !u.isZero(); ++b) {
            const Decimal amount = rs.dec(QStringLiteral("UInvMoney%1").arg(b + 1));
            bracketTotals[b] += amount;
            put(row, key(11 + 2 * b), salesFigure(amount));
            // The share is of this group's uninvoiced money, not of the column's total: 300 of
            // 1200 gives 25.00.
            put(row, key(12 + 2 * b), salesShare(amount, u));
        }
        con += c;
        inv += i;
        unInvoiced += u;
        out.rows.append(row);
        ++out.dataRows;
    }
    // Columns 006 and 007, the goods' model and unit, stay blank in the totals row.
    SalesAnalysisRow total = totalsRow(keys(1, 5));
    put(total, key(8), salesFigure(con));
    put(total, key(9), salesFigure(inv));
    put(total, key(10), salesFigure(unInvoiced));
    for (int b = 0; b < 4; ++b) {
        put(total, key(11 + 2 * b), salesFigure(bracketTotals[b]));
        put(total, key(12 + 2 * b), salesShare(bracketTotals[b], unInvoiced));
    }
    out.rows.append(total);
    return out;
}

// Both dates must be valid. 11 to 20 March is 10 days, so the previous range is 1 to 10 March and
// the year range 1 January to 20 March.
GrowthRanges growthRanges(const QDate &from, const QDate &to)
{
    GrowthRanges r;
    r.currentFrom = from;
    r.currentTo = to;
    const qint64 days = from.daysTo(to) + 1;
    r.previousFrom = from.addDays(-days);
    r.previousTo = from.addDays(-1);
    r.yearFrom = QDate(to.year(), 1, 1);
    r.yearTo = to;
    return r;
}

SalesAnalysisResult riseAnalysis(Connection &conn, const SalesAnalysisFilter &f, SalesItem item)
{
    Terms t = customerTerms(conn.dialect(), f);
    const GrowthRanges r = growthRanges(f.dateFrom, f.dateTo);
    if (item == SalesItem::Trade)
        item = SalesItem::Department;
    const QStringList nameKeys = ageNameKeys(item);
    const Grouping g = groupingOf(item, true, nameKeys);

    // The three ranges in one grouped statement: each figure summed where
    // its row falls in the range; the rows read are those of any range.
    const QStringList figures{QStringLiteral("ConMoney"), QStringLiteral("InvWhole"), QStringLiteral("InvMoney"),
                              QStringLiteral("Cost")};
    // These three arrays, and later v and totals, share one index: 0 the previous range, 1 the
    // chosen one, 2 the year. The sums come back as PreCost, Cost and AllCost, names the reading
    // loop composes again.
    const QString prefixes[] = {QStringLiteral("Pre"), QString(), QStringLiteral("All")};
    const QDate starts[] = {r.previousFrom, r.currentFrom, r.yearFrom};
    const QDate ends[] = {r.previousTo, r.currentTo, r.yearTo};
    QStringList sums;
    QVariantList args;
    for (int range = 0; range < 3; ++range)
        for (const QString &c : figures) {
            sums << sumOf(conn.dialect(),
                          QStringLiteral("CASE WHEN AnalysisDate >= ? AND AnalysisDate < ? THEN %1 ELSE 0 END").arg(c)) +
                        QStringLiteral(" AS %1%2").arg(prefixes[range], c);
            // Every sum has two marks of its own, so the twelve sums put 24 dates ahead of the
            // values of the WHERE clause.
            args << starts[range] << ends[range].addDays(1);
        }
    QString where = t.sql();
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
             QStringLiteral("AnalysisDate >= ? AND AnalysisDate < ?");
    // The year's first day is not always the earliest: for 1 to 10 January the previous range
    // starts on 22 December. No range ends after currentTo, so one upper bound is enough.
    args << t.args() << std::min(r.previousFrom, r.yearFrom) << r.currentTo.addDays(1);
    RecordSet rs = conn.query(QStringLiteral("SELECT %1, %2 FROM Xs_V_RiseAnalysis%3 GROUP BY %1 ORDER BY %4")
                                  .arg(g.select(), sums.join(u", "), where, g.order()),
                              args);

    SalesAnalysisResult out;
    showNames(out, keys(1, 7), nameKeys);
    // Per range: ConMoney, InvWhole, InvMoney, Cost, profit.
    Decimal totals[3][5];
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Decimal v[3][5];
        bool allZero = true;
        for (int range = 0; range < 3; ++range) {
            for (int i = 0; i < 4; ++i) {
                v[range][i] = rs.dec(prefixes[range] + figures.at(i));
                allZero = allZero && v[range][i].isZero();
            }
            // Profit is invoiced money less cost. It needs no part in the zero test, being 0
            // whenever both of its parts are.
            v[range][4] = v[range][2] - v[range][3];
        }
        if (allZero)
            continue;
        SalesAnalysisRow row;
        for (int k = 0; k < g.names.size(); ++k)
            put(row, nameKeys.at(k), rs.trimmed(g.names.at(k)));
        // Five figures per block: the previous range in 008 to 012, the chosen one in 013 to 017,
        // growth in 018 to 022 and the year in 023 to 027.
        for (int i = 0; i < 5; ++i) {
            put(row, key(8 + i), salesFigure(v[0][i]));
            put(row, key(13 + i), salesFigure(v[1][i]));
            if (!v[0][i].isZero())
                put(row, key(18 + i), salesGrowth(v[1][i], v[0][i]));
            put(row, key(23 + i), salesFigure(v[2][i]));
            for (int range = 0; range < 3; ++range)
                totals[range][i] += v[range][i];
        }
        out.rows.append(row);
        ++out.dataRows;
    }
    SalesAnalysisRow total = totalsRow(keys(1, 5));
    for (int i = 0; i < 5; ++i) {
        put(total, key(8 + i), salesFigure(totals[0][i]));
        put(total, key(13 + i), salesFigure(totals[1][i]));
        // Growth is worked out from the summed figures, not from the percentages of the rows. The
        // cell stays blank when there is no previous total or both totals are equal.
        if (!totals[0][i].isZero() && totals[1][i] != totals[0][i])
            put(total, key(18 + i), salesGrowth(totals[1][i], totals[0][i]));
        put(total, key(23 + i), salesFigure(totals[2][i]));
    }
    out.rows.append(total);
    return out;
}

} // namespace ly
