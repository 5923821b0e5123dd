/*
 * Computes stock movement reports from the ledger's start rows and the movement views.
 * StockCalendar holds accounting periods in calendar order and decides, in openingBase, which
 * period's start rows an opening is built on. PeriodSummary lists warehouses in keys and pivots
 * one warehouse's movements in section: readSection fetches grouped rows, gatherSection adds them
 * up per material, sectionColumns and fillSection turn them into the table. DailyStockReport does
 * the like for a single day with fixed columns. In both, an opening is the start quantity of the
 * base period plus the net movements from there to the start of the report.
 */
#include "warehouse/books/StockSummaries.h"

#include "core/PeriodRange.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "warehouse/posting/StockBillCodes.h"

#include <QMap>
#include <algorithm>
#include <numeric>

namespace ly {

namespace {

// Sums read back from SQLite come as doubles: stored quantities carry no
// more than this many decimals.
constexpr int kQuantityScale = 6;

// Rounding on reading means that later additions work on plain decimals: a sum read as
// 0.30000000000000004 becomes 0.3, and an opening of that size less 0.3 is exactly zero.
Decimal quantity(const RecordSet &rs, int row, int col) { return rs.dec(row, col).rounded(kQuantityScale); }

// The material filters of a branch (class prefix, one material), without
// the periods and the warehouse, which each branch states itself.
QueryCondition materialTerms(const Dialect &d, const SummaryConditions &c)
{
    // An empty result is meaningful to PeriodSummary::keys, which then lists warehouses from the
    // document headers.
    return summaryFilter(d, c, QString(), SummaryTerms{.periods = false, .warehouse = false});
}

// Text and values grow together because the placeholders are positional: a part appended without
// its values, or in another order, would shift each binding after it.
void append(QString &sql, QVariantList &args, const QString &part, const QVariantList &values = {})
{
    sql += part;
    args += values;
}

void append(QString &sql, QVariantList &args, const QueryCondition &c) { append(sql, args, c.sql, c.args); }

} // namespace

// --- the calendar -------------------------------------------------------------------------

namespace {

// fromRows looks up these six columns by name, so both readers share the one list.
const QString kCalendarColumns = QStringLiteral("SELECT KjYear, Period, qsrq, zzrq, kfjzbz, BeginFlag FROM gy_kjrlb");

} // namespace

// The ORDER BY matters: firstOpen and beginPeriod take the first match in the list, not the
// smallest period.
StockCalendar StockCalendar::read(Connection &conn)
{
    return fromRows(conn.query(kCalendarColumns + QStringLiteral(" ORDER BY KjYear, Period")));
}

// Yields at most two rows, enough for openingBase but not for find or holding, which need the
// whole calendar. UNION drops the duplicate when the start period is also the first open one.
StockCalendar StockCalendar::readOpeningBounds(Connection &conn)
{
    // Each the first of its kind in calendar order, as beginPeriod and
    // firstOpen take them from the whole calendar. The flags are bound so
    // that the statement is prepared and a reader keeps its plan.
    return fromRows(conn.query(
        QStringLiteral("SELECT * FROM (%1 WHERE BeginFlag = ? ORDER BY KjYear, Period LIMIT 1) b "
                       "UNION SELECT * FROM (%1 WHERE kfjzbz <> ? ORDER BY KjYear, Period LIMIT 1) o "
                       "ORDER BY KjYear, Period")
            .arg(kCalendarColumns),
        {1, 1}));
}

// Rebuilds a calendar of up to two periods from bounds already known. The periods carry no dates,
// so holding cannot be used on it; openingBase gives the same answer as on the whole calendar.
StockCalendar StockCalendar::fromOpeningBounds(const LedgerOpeningBounds &bounds)
{
    StockCalendar cal;
    // The start period counts as closed unless it is itself the first open one. With start 2023/1
    // and first open 2023/4, the list is 2023/1 closed, then 2023/4 open.
    if (bounds.begin)
        cal.periods_ << Period{.yp = *bounds.begin, .closed = bounds.firstOpen != bounds.begin, .begin = true};
    // An open period before the start goes in front, to keep the calendar order that firstOpen
    // relies on.
    if (bounds.firstOpen && bounds.firstOpen != bounds.begin) {
        const Period open{.yp = *bounds.firstOpen};
        if (bounds.begin && *bounds.firstOpen < *bounds.begin)
            cal.periods_.prepend(open);
        else
            cal.periods_ << open;
    }
    return cal;
}

StockCalendar StockCalendar::fromRows(const RecordSet &rs)
{
    StockCalendar cal;
    const int y = rs.fieldIndex(u"KjYear"), p = rs.fieldIndex(u"Period"), f = rs.fieldIndex(u"qsrq"),
              l = rs.fieldIndex(u"zzrq"), k = rs.fieldIndex(u"kfjzbz"), b = rs.fieldIndex(u"BeginFlag");
    for (int r = 0; r < rs.recordCount(); ++r)
        cal.periods_ << Period{YearPeriod{int(rs.toInt64(r, y)), int(rs.toInt64(r, p))}, rs.date(r, f), rs.date(r, l),
                               rs.toInt64(r, k) == 1, rs.toInt64(r, b) == 1};
    return cal;
}

// The pointer refers into this calendar's own list and is good only while the calendar lives
// unchanged; the same holds for holding.
const StockCalendar::Period *StockCalendar::find(YearPeriod yp) const
{
    for (const Period &p : periods_)
        if (p.yp == yp)
            return &p;
    return nullptr;
}

// Both end days belong to the period. Null means that the day lies in none of the periods read.
const StockCalendar::Period *StockCalendar::holding(const QDate &day) const
{
    for (const Period &p : periods_)
        if (p.first <= day && day <= p.last)
            return &p;
    return nullptr;
}

std::optional<YearPeriod> StockCalendar::firstOpen() const
{
    for (const Period &p : periods_)
        if (!p.closed)
            return p.yp;
    return std::nullopt;
}

std::optional<YearPeriod> StockCalendar::beginPeriod() const
{
    for (const Period &p : periods_)
        if (p.begin)
            return p.yp;
    return std::nullopt;
}

// Gives the period whose start rows an opening for `from` is built on. With start 2023/1 and first
// open 2023/4, a range from 2023/6 takes 2023/4, one from 2023/2 takes 2023/2 itself, and one from
// 2022/11 takes 2023/1. With no open period the result is `from`, or the start if that is later.
YearPeriod StockCalendar::openingBase(YearPeriod from) const
{
    const std::optional<YearPeriod> begin = beginPeriod();
    YearPeriod base = from;
    if (begin && base < *begin)
        base = *begin;
    // Only the periods from the start up to the first open one have start
    // rows. Periods before the start may still be open: the start period
    // then holds the latest ones.
    if (const auto open = firstOpen(); open && *open < base)
        base = begin ? std::max(*open, *begin) : *open;
    return base;
}

// --- the period summaries -------------------------------------------------------------------

PeriodSummary::PeriodSummary(SummaryPivot pivot, Opening opening) : pivot_(pivot), opening_(opening) {}

namespace {

// Where a range's opening comes from: the ledger's start rows of `base` and
// the movements from `base` up to the range's first period. Nothing when the
// range lies wholly before the account set's start.
struct OpeningSource {
    // The period whose StartQuan is read, never earlier than the account set's start.
    YearPeriod base{};
    // True when the range begins after the base, so that the periods between must be added to the
    // start rows.
    bool movementsBefore = false;
};

std::optional<OpeningSource> openingSource(const StockCalendar &cal, const SummaryConditions &c)
{
    const YearPeriod base = cal.openingBase(c.from);
    // A range of periods 1 to 3 with the start in period 2 still passes: the base is 2, its start
    // rows are the opening, and no earlier movements are added.
    if (c.to < base)
        return std::nullopt;
    return OpeningSource{base, base < c.from};
}

} // namespace

// Collects the warehouses that can have a section: those with movements in the range and, when the
// opening is shown, those with a start quantity or with movements between the base period and the
// range. The range lies within one year, that of c.to; from gives its period number only.
QVector<SummaryKey> PeriodSummary::keys(Connection &conn, const SummaryConditions &c) const
{
    const Dialect &d = conn.dialect();
    const QueryCondition materials = materialTerms(d, c);
    // The counterpart of materialTerms: the warehouse condition alone, added to each branch of the
    // union.
    const QueryCondition warehouse =
        summaryFilter(d, c, QString(), SummaryTerms{.periods = false, .materialClass = false, .material = false});
    // Without a material condition the documents' headers tell which
    // warehouses moved: no line needs reading to list them.
    QString moved = QStringLiteral("KF_V_InOutClass WHERE 1 = 1");
    // `moved` and its values are used again for the movements before the range. Either source ends
    // inside a WHERE, so that further terms can follow with AND.
    QVariantList movedArgs;
    // The headers carry no material in this query, so the shortcut is open only when no material
    // term has to be applied.
    if (materials.isEmpty()) {
        const QStringList codes = stockMovingBillCodes();
        moved = QStringLiteral("Gy_InOutMain WHERE BillCode IN %1").arg(Dialect::inList(int(codes.size())));
        for (const QString &code : codes)
            movedArgs << code;
    }
    QString sql = QStringLiteral("SELECT k.WhCode, MAX(w.WhName) AS WhName FROM (");
    QVariantList args;
    append(sql, args, QStringLiteral("SELECT WhCode FROM %1 AND KjYear = ? AND Period BETWEEN ? AND ?").arg(moved),
           movedArgs + QVariantList{c.to.year, c.from.period, c.to.period});
    append(sql, args, warehouse);
    append(sql, args, materials);
    // Two bounds are enough here, as openingSource asks the calendar for nothing but openingBase.
    if (opening_ == Opening::Shown)
        if (const auto src = openingSource(StockCalendar::readOpeningBounds(conn), c)) {
            // A warehouse that only holds an opening has a section too.
            append(sql, args,
                   QStringLiteral(" UNION SELECT WhCode FROM KF_V_Ledger WHERE KjYear = ? AND Period = ? AND StartQuan <> 0"),
                   {src->base.year, src->base.period});
            append(sql, args, warehouse);
            append(sql, args, materials);
            if (src->movementsBefore) {
                // Covers the periods from the base up to the range, so a warehouse whose stock
                // arrived after the base period is listed although its start quantity there is 0.
                const QueryCondition before = periodsFromUntil(QStringLiteral("KjYear"), QStringLiteral("Period"),
                                                               src->base, c.from);
                append(sql, args, QStringLiteral(" UNION SELECT WhCode FROM %1 AND %2").arg(moved, before.sql),
                       movedArgs + before.args);
                append(sql, args, warehouse);
                append(sql, args, materials);
            }
        }
    // The same code may come from several branches; grouping leaves one key for each.
    sql += QStringLiteral(") k LEFT JOIN gy_warehouse w ON w.WhCode = k.WhCode GROUP BY k.WhCode");
    const RecordSet rs = conn.query(sql, args);
    QVector<SummaryKey> keys;
    for (int r = 0; r < rs.recordCount(); ++r)
        keys << SummaryKey{rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed()};
    // Codes in code-point order on both engines, whatever their collation.
    std::sort(keys.begin(), keys.end(), [](const SummaryKey &a, const SummaryKey &b) { return a.code < b.code; });
    return keys;
}

namespace {

// The field-3 condition restricts which lines count, not which columns the
// section has: a line of another category still names its column.
struct LineMatch {
    QString sql;
    QVariantList args;

    // Wraps an expression so that lines failing the condition add 0 instead of dropping out, for
    // example CASE WHEN OperType = ? THEN FactReceiptQuan ELSE 0 END. Each wrapped expression
    // brings its own placeholder, so args must be bound once per use.
    QString counted(const QString &expr) const
    {
        return sql.isEmpty() ? expr : QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(sql, expr);
    }
};

LineMatch lineMatch(const SummaryConditions &c, bool classes)
{
    if (c.classOrType.isEmpty() && c.classOrTypeCode.isEmpty())
        return {};
    // For categories a code takes precedence over a name; types are matched by their text.
    if (classes && !c.classOrTypeCode.isEmpty())
        return {QStringLiteral("InOutClassCode = ?"), {c.classOrTypeCode}};
    return {classes ? QStringLiteral("InOutClassName = ?") : QStringLiteral("OperType = ?"), {c.classOrType}};
}

// Each branch groups its own rows, so that the material file is joined to
// the groups rather than to every line; a material may come back in several
// rows (its opening in two), which the reading adds up.
RecordSet readSection(Connection &conn, const SummaryConditions &c, const SummaryKey &key, bool classes,
                      bool withOpening)
{
    const QueryCondition materials = materialTerms(conn.dialect(), c);
    const LineMatch match = lineMatch(c, classes);
    const auto summed = [&conn](const QString &expr) { return conn.dialect().sum(expr, Dialect::kQuantityScale); };
    QVariantList selectArgs;
    // The condition appears three times in the select list, in InQ, OutQ and Hits, so its value is
    // bound three times, ahead of the values of the WHERE clause.
    for (int i = 0; i < 3 && !match.sql.isEmpty(); ++i)
        selectArgs += match.args;

    // A null type and an empty one fall into the same group, which gatherSection treats as
    // unnamed. For types the text serves as both code and heading.
    const QString code = classes ? QStringLiteral("InOutClassCode") : QStringLiteral("COALESCE(OperType, '')");
    const QString name = classes ? QStringLiteral("InOutClassName") : QStringLiteral("COALESCE(OperType, '')");
    const QString side = classes ? QStringLiteral("InOutFlag") : QStringLiteral("OperFlag");

    QString sql = QStringLiteral("SELECT x.MNumber, g.MName, g.model AS Model, g.primaryunitname AS Unit, x.Part, "
                                 "x.Code, x.Name, x.Side, x.Opening, x.InQ, x.OutQ, x.Hits FROM (");
    QVariantList args;
    // Part tells the rows apart for gatherSection: 1 for movements of the range, 0 for parts of
    // the opening. Hits counts the lines that met the condition, which a quantity of 0 could not
    // show. The names given here hold for the whole union, so later branches must keep the same
    // nine columns in the same order.
    append(sql, args,
           QStringLiteral("SELECT MNumber, 1 AS Part, %1 AS Code, %2 AS Name, %3 AS Side, 0 AS Opening, %4 AS InQ, "
                          "%5 AS OutQ, SUM(%6) AS Hits FROM KF_V_InOutClass WHERE WhCode = ? AND KjYear = ? "
                          "AND Period BETWEEN ? AND ?")
               .arg(code, name, side, summed(match.counted(QStringLiteral("FactReceiptQuan"))),
                    summed(match.counted(QStringLiteral("FactIssueQuan"))), match.counted(QStringLiteral("1"))),
           selectArgs + QVariantList{key.code, c.to.year, c.from.period, c.to.period});
    // The material terms extend the WHERE clause, so they have to come before the GROUP BY; the
    // opening branches keep the same order.
    append(sql, args, materials);
    sql += QStringLiteral(" GROUP BY MNumber, %1, %2, %3").arg(code, name, side);
    if (withOpening)
        if (const auto src = openingSource(StockCalendar::readOpeningBounds(conn), c)) {
            // The opening is not narrowed by the field-3 condition: it is the material's whole
            // stock at the start of the range.
            append(sql, args,
                   QStringLiteral(" UNION ALL SELECT MNumber, 0, '', '', 0, %1, 0, 0, 0 FROM KF_V_Ledger "
                                  "WHERE WhCode = ? AND KjYear = ? AND Period = ?")
                       .arg(summed(QStringLiteral("StartQuan"))),
                   {key.code, src->base.year, src->base.period});
            append(sql, args, materials);
            sql += QStringLiteral(" GROUP BY MNumber");
            // If the base period 4 starts with 100 and periods 4 and 5 receive 20 and issue 5, a
            // range from period 6 gets one row of 100 and one of 15, which add up to an opening of
            // 115.
            if (src->movementsBefore) {
                const QueryCondition before = periodsFromUntil(QStringLiteral("KjYear"), QStringLiteral("Period"),
                                                               src->base, c.from);
                append(sql, args,
                       QStringLiteral(" UNION ALL SELECT MNumber, 0, '', '', 0, %1, "
                                      "0, 0, 0 FROM KF_V_InOutClass WHERE WhCode = ? AND ")
                               .arg(summed(QStringLiteral("FactReceiptQuan - FactIssueQuan"))) +
                           before.sql,
                       QVariantList{key.code} + before.args);
                append(sql, args, materials);
                sql += QStringLiteral(" GROUP BY MNumber");
            }
        }
    sql += QStringLiteral(") x LEFT JOIN gy_material g ON g.MNumber = x.MNumber");
    return conn.query(sql, args);
}

// The running sums of one material. `in` equals its "in:" cells plus inNone, and `out` its "out:"
// cells plus outNone, because gatherSection puts each quantity into one of the two.
struct SectionMaterial {
    QString name, model, unit;
    Decimal opening, in, out, inNone, outNone;
    QHash<QString, Decimal> cells;
    long long hits = 0;
};

// Collected before the table is built, since the columns depend on the categories or types found
// in the rows.
struct SectionRows {
    QMap<QString, SectionMaterial> materials; // by material code, in code-point order
    QMap<QString, QString> inCols, outCols;   // column code → heading name
};

SectionRows gatherSection(const RecordSet &rs)
{
    SectionRows rows;
    const int fM = rs.fieldIndex(u"MNumber"), fN = rs.fieldIndex(u"MName"), fMo = rs.fieldIndex(u"Model"),
              fU = rs.fieldIndex(u"Unit"), fP = rs.fieldIndex(u"Part"), fC = rs.fieldIndex(u"Code"),
              fNa = rs.fieldIndex(u"Name"), fS = rs.fieldIndex(u"Side"), fO = rs.fieldIndex(u"Opening"),
              fI = rs.fieldIndex(u"InQ"), fOu = rs.fieldIndex(u"OutQ"), fH = rs.fieldIndex(u"Hits");
    for (int r = 0; r < rs.recordCount(); ++r) {
        // The first row of a material creates its entry; later rows add to it and set the same
        // names again.
        SectionMaterial &m = rows.materials[rs.text(r, fM).trimmed()];
        m.name = rs.text(r, fN).trimmed();
        m.model = rs.text(r, fMo).trimmed();
        m.unit = rs.text(r, fU).trimmed();
        // Opening rows end here, so they neither name a column nor count as hits.
        if (rs.toInt64(r, fP) == 0) {
            m.opening = m.opening + quantity(rs, r, fO);
            continue;
        }
        const QString colCode = rs.text(r, fC).trimmed();
        const QString heading = rs.text(r, fNa).trimmed();
        const bool receiveSide = rs.toInt64(r, fS) == 1;
        const bool named = !heading.isEmpty();
        const Decimal in = quantity(rs, r, fI), out = quantity(rs, r, fOu);
        // Done whatever the quantities are, so a category whose lines the condition turned into 0
        // still gets its column.
        if (named)
            (receiveSide ? rows.inCols : rows.outCols).insert(colCode, heading);
        // A category's or type's own column takes the quantities of its
        // direction; what a line moved the other way counts without one.
        if (named && receiveSide)
            m.cells[QStringLiteral("in:") + colCode] = m.cells.value(QStringLiteral("in:") + colCode) + in;
        else
            m.inNone = m.inNone + in;
        if (named && !receiveSide)
            m.cells[QStringLiteral("out:") + colCode] = m.cells.value(QStringLiteral("out:") + colCode) + out;
        else
            m.outNone = m.outNone + out;
        m.in = m.in + in;
        m.out = m.out + out;
        m.hits += rs.toInt64(r, fH);
    }
    return rows;
}

// Builds the columns from the categories or types found, in code order on each side. The keys
// "in:" and "out:" plus the code must match those gatherSection gives its cells, as fillSection
// writes the cells by key.
SummaryColumns sectionColumns(const SectionRows &rows, bool classes, PeriodSummary::Opening opening)
{
    using Opening = PeriodSummary::Opening;
    const QString noneHeading = classes ? QString() : QStringLiteral("无业务类型数量");
    SummaryColumns cols;
    cols.text(QStringLiteral("mnumber"), QStringLiteral("物料编码"))
        .text(QStringLiteral("mname"), QStringLiteral("物料名称"))
        .text(QStringLiteral("model"), QStringLiteral("规格型号"))
        .text(QStringLiteral("unit"), QStringLiteral("计量单位"));
    // Modes other than None have the opening and closing columns, but only Shown displays them. In
    // the rest no opening is read, so the closing comes to receipts less issues.
    if (opening != Opening::None)
        cols.quantity(QStringLiteral("opening"), QStringLiteral("期初数量"),
                      opening == Opening::Shown ? SummaryView::Always : SummaryView::Never);
    for (auto it = rows.inCols.cbegin(); it != rows.inCols.cend(); ++it)
        cols.quantity(QStringLiteral("in:") + it.key(), it.value() + QStringLiteral("数量"), SummaryView::DetailOnly, true);
    // The no-category column of a side without categories stays in the summary view.
    cols.add(SummaryColumn{.key = QStringLiteral("in-none"),
                           .heading = classes ? QStringLiteral("无入库类别数量") : noneHeading,
                           .quantity = true,
                           .view = rows.inCols.isEmpty() ? SummaryView::Always : SummaryView::DetailOnly,
                           .shownWhenFilled = !classes});
    cols.quantity(QStringLiteral("in_total"), QStringLiteral("合计入库数量"), SummaryView::Always, true);
    for (auto it = rows.outCols.cbegin(); it != rows.outCols.cend(); ++it)
        cols.quantity(QStringLiteral("out:") + it.key(), it.value() + QStringLiteral("数量"), SummaryView::DetailOnly,
                      true);
    cols.add(SummaryColumn{.key = QStringLiteral("out-none"),
                           .heading = classes ? QStringLiteral("无出库类别数量") : noneHeading,
                           .quantity = true,
                           .view = rows.outCols.isEmpty() ? SummaryView::Always : SummaryView::DetailOnly,
                           .wide = true,
                           .shownWhenFilled = !classes});
    cols.quantity(QStringLiteral("out_total"), QStringLiteral("合计出库数量"), SummaryView::Always, true);
    // Follows the same test as the opening column, because fillSection writes both or neither.
    if (opening != Opening::None)
        cols.quantity(QStringLiteral("closing"), QStringLiteral("结存数量"),
                      opening == Opening::Shown ? SummaryView::Always : SummaryView::Never, true);
    return cols;
}

void fillSection(SummaryTable &t, const SectionRows &rows, PeriodSummary::Opening opening)
{
    using Opening = PeriodSummary::Opening;
    for (auto it = rows.materials.cbegin(); it != rows.materials.cend(); ++it) {
        const SectionMaterial &m = it.value();
        // A material shows when a line of the range counted for it, or when
        // it opens the range with stock.
        if (m.hits == 0 && (opening != Opening::Shown || m.opening.isZero()))
            continue;
        const int r = t.addRow();
        t.setText(r, u"mnumber", it.key());
        t.setText(r, u"mname", m.name);
        t.setText(r, u"model", m.model);
        t.setText(r, u"unit", m.unit);
        // Cells exist just for the categories this material moved in; its other category columns
        // are not written.
        for (auto c = m.cells.cbegin(); c != m.cells.cend(); ++c)
            t.setValue(r, c.key(), c.value());
        t.setValue(r, u"in-none", m.inNone);
        t.setValue(r, u"out-none", m.outNone);
        t.setValue(r, u"in_total", m.in);
        t.setValue(r, u"out_total", m.out);
        if (opening != Opening::None) {
            t.setValue(r, u"opening", m.opening);
            // Uses the totals, not the cells, so quantities without a category count too: 115 + 10
            // - 2 gives 123.
            t.setValue(r, u"closing", m.opening + m.in - m.out);
        }
    }
}

} // namespace

// The rows are gathered before the table exists, and the same rows then give both its columns and
// its contents, so a cell cannot lack its column.
SummaryTable PeriodSummary::section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const
{
    const bool classes = pivot_ == SummaryPivot::ReceiveIssueClass;
    const SectionRows rows = gatherSection(readSection(conn, c, key, classes, opening_ == Opening::Shown));
    SummaryTable t(sectionColumns(rows, classes, opening_));
    fillSection(t, rows, opening_);
    return t;
}

// --- the daily report ---------------------------------------------------------------------

std::optional<StockCalendar::Period> DailyStockReport::basePeriod(const StockCalendar &cal, const QDate &day)
{
    // Needs the dates of the periods, hence a calendar from StockCalendar::read and not one of
    // opening bounds.
    const StockCalendar::Period *holding = cal.holding(day);
    if (!holding)
        return std::nullopt;
    // A day before the start opens with no start rows: the stock began later.
    const YearPeriod yp = cal.openingBase(holding->yp);
    // The holding period itself is then returned, and its first day is where the movements before
    // the day are counted from.
    if (holding->yp < yp)
        return *holding;
    const StockCalendar::Period *base = cal.find(yp);
    // Returned as a copy, so the result does not depend on the calendar's list.
    return base ? std::optional(*base) : std::nullopt;
}

// One table for the whole day: the key is not used, and a warehouse condition comes from c.
// Movements are picked by bill date, not by period.
SummaryTable DailyStockReport::section(Connection &conn, const SummaryConditions &c, const SummaryKey &) const
{
    SummaryColumns cols;
    cols.text(QStringLiteral("mnumber"), QStringLiteral("物料编码"), QStringLiteral("001"))
        .text(QStringLiteral("mname"), QStringLiteral("物料名称"), QStringLiteral("002"))
        .text(QStringLiteral("model"), QStringLiteral("规格型号"), QStringLiteral("003"))
        .text(QStringLiteral("unit"), QStringLiteral("计量单位"), QStringLiteral("004"));
    const struct {
        const char *key, *heading, *layout;
    } quantities[] = {{"opening", "期初数量", "005"}, {"in", "入库数量", "006"}, {"out", "出库数量", "007"},
                      {"closing", "结存数量", "008"}};
    for (const auto &q : quantities)
        cols.add(SummaryColumn{.key = QString::fromLatin1(q.key), .heading = QString::fromUtf8(q.heading),
                               .quantity = true, .layoutKey = QString::fromLatin1(q.layout)});
    SummaryTable t(std::move(cols));

    const StockCalendar cal = StockCalendar::read(conn);
    const std::optional<StockCalendar::Period> base = basePeriod(cal, c.date);
    // The table already has its columns, so a day outside the calendar gives an empty report and
    // not one without headings.
    if (!base || !c.date.isValid())
        return t;

    const Dialect &d = conn.dialect();
    // Appended to each branch and also placed inside `moved`, so a material that moved only in
    // another warehouse is not picked.
    QueryCondition branch; // the warehouse and material of every branch
    if (!c.whCode.isEmpty()) {
        branch.sql += QStringLiteral(" AND WhCode = ?");
        branch.args << c.whCode;
    }
    if (!c.mnumber.isEmpty()) {
        branch.sql += QStringLiteral(" AND MNumber = ?");
        branch.args << c.mnumber;
    }
    // Only the materials that moved that day need an opening.
    QueryCondition moved{QStringLiteral(" AND MNumber IN (SELECT MNumber FROM kf_v_inout WHERE MovesStock = 1 "
                                        "AND BillDate = ?") + branch.sql + u')',
                         QVariantList{c.date} + branch.args};
    const auto summed = [&d](const char *expr) { return d.sum(QLatin1String(expr), Dialect::kQuantityScale); };
    QString sql = QStringLiteral("SELECT x.MNumber, g.MName, g.model AS Model, g.primaryunitname AS Unit, "
                                 "%1 AS Opening, %2 AS InQ, %3 AS OutQ FROM (")
                      .arg(summed("x.Opening"), summed("x.InQ"), summed("x.OutQ"));
    QVariantList args;
    // Hits is 1 in the rows of the day itself and 0 in those that make up the opening; the HAVING
    // clause below keeps materials with at least one row of the day.
    append(sql, args,
           QStringLiteral("SELECT MNumber, StartQuan AS Opening, 0 AS InQ, 0 AS OutQ, 0 AS Hits FROM KF_V_Ledger "
                          "WHERE KjYear = ? AND Period = ?"),
           {base->yp.year, base->yp.period});
    append(sql, args, branch);
    append(sql, args, moved);
    // With a base from 1 April and a report for 10 May, this adds the movements of 1 April to 9
    // May. On 1 April itself the start rows are the whole opening, and the branch is left out.
    if (base->first < c.date) {
        append(sql, args,
               QStringLiteral(" UNION ALL SELECT MNumber, FactReceiptQuan - FactIssueQuan, 0, 0, 0 FROM kf_v_inout "
                              "WHERE MovesStock = 1 AND BillDate >= ? AND BillDate < ?"),
               {base->first, c.date});
        append(sql, args, branch);
        append(sql, args, moved);
    }
    append(sql, args,
           QStringLiteral(" UNION ALL SELECT MNumber, 0, FactReceiptQuan, FactIssueQuan, 1 FROM kf_v_inout "
                          "WHERE MovesStock = 1 AND BillDate = ?"),
           {c.date});
    append(sql, args, branch);
    sql += QStringLiteral(") x LEFT JOIN gy_material g ON g.MNumber = x.MNumber");
    // The class is a column of gy_material, so it can be tested only after the join. With a class
    // set, a material that has no row there drops out.
    if (!c.invSortCode.isEmpty())
        append(sql, args, QStringLiteral(" WHERE ") + d.likeClause(QStringLiteral("g.invsortcode")),
               {Dialect::likePrefix(c.invSortCode)});
    sql += QStringLiteral(" GROUP BY x.MNumber, g.MName, g.model, g.primaryunitname HAVING SUM(x.Hits) > 0");
    const RecordSet rs = conn.query(sql, args);

    // Sorts row numbers instead of the records, by code in code-point order as in PeriodSummary,
    // independent of the engine's collation.
    QVector<int> order(rs.recordCount());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return rs.text(a, 0) < rs.text(b, 0); });
    for (const int rec : std::as_const(order)) {
        const int r = t.addRow();
        t.setText(r, u"mnumber", rs.text(rec, 0).trimmed());
        t.setText(r, u"mname", rs.text(rec, 1).trimmed());
        t.setText(r, u"model", rs.text(rec, 2).trimmed());
        t.setText(r, u"unit", rs.text(rec, 3).trimmed());
        const Decimal opening = quantity(rs, rec, 4), in = quantity(rs, rec, 5), out = quantity(rs, rec, 6);
        t.setValue(r, u"opening", opening);
        t.setValue(r, u"in", in);
        t.setValue(r, u"out", out);
        // An opening of 115 with 10 in and 2 out closes at 123; the three figures are rounded
        // before they are added.
        t.setValue(r, u"closing", opening + in - out);
    }
    return t;
}

} // namespace ly
