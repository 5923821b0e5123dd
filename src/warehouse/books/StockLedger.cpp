/*
 * Turns ledger conditions into SQL and the result rows into page keys and page data. Both reads
 * start in ledgerRead, which settles the periods, picks the views for the ledger's kind and
 * collects the shared filter terms; an empty range ends there and no ledger query is run. keys
 * lists the pages, and pageData then reads one page for a key, reusing the calendar bounds that
 * keys stored in it. SQL text and bound values are built side by side, so each clause and its
 * arguments must be added in the same order.
 */
#include "warehouse/books/StockLedger.h"

#include "core/PeriodRange.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "warehouse/books/StockSummaries.h"

#include <algorithm>

namespace ly {

namespace {

// Sums read back from SQLite come as doubles: stored quantities carry no
// more than this many decimals.
Decimal quantity(const RecordSet &rs, int row, int col) { return rs.dec(row, col).rounded(6); }

struct Sources {
    QString balances; // the balance view
    // Already holds a WHERE, so text placed after it goes on with AND; balances is a bare view
    // name and needs a WHERE of its own.
    QString lines;    // the line view with the lines the ledger counts
    // True when a page stands for one material and one batch: keys then selects the batch number
    // and pageData filters by it.
    bool batches = false;
};

Sources sourcesOf(StockLedger::Kind kind)
{
    switch (kind) {
    case StockLedger::Kind::Material:
        // The condition that is always true filters nothing; it gives this text the same shape as
        // the others, so that AND can follow.
        return {QStringLiteral("kf_v_mledger"), QStringLiteral("kf_v_mateinout WHERE 1 = 1"), false};
    case StockLedger::Kind::Batch:
        return {QStringLiteral("KF_V_Ledger"), QStringLiteral("kf_v_inout WHERE MovesStock = 1"), true};
    case StockLedger::Kind::Stock:
        break;
    }
    // Stock differs from Batch only in the flag: it reads the same views but puts a material's
    // batches together on one page.
    return {QStringLiteral("KF_V_Ledger"), QStringLiteral("kf_v_inout WHERE MovesStock = 1"), false};
}

// The bound terms every statement of a run shares: warehouse, storage area,
// material class, batch (the batch ledger's rows need one; a chosen batch
// is matched exactly).
QueryCondition commonTerms(const Dialect &d, StockLedger::Kind kind, const LedgerConditions &c)
{
    QueryCondition t;
    // Adds a clause and its value in one step, because the placeholders are matched by position.
    const auto add = [&t](const QString &sql, const QVariant &v) {
        t.sql += sql;
        t.args << v;
    };
    if (!c.whCode.isEmpty())
        add(QStringLiteral(" AND WhCode = ?"), c.whCode);
    if (!c.area.isEmpty())
        add(QStringLiteral(" AND MArea = ?"), c.area);
    // The class is matched by a LIKE pattern made from the code, where warehouse, area and batch
    // are compared for equality.
    if (!c.invSortCode.isEmpty())
        add(QStringLiteral(" AND ") + d.likeClause(QStringLiteral("InvSortCode")), Dialect::likePrefix(c.invSortCode));
    // In SQL a comparison with NULL is not true, so this drops rows with a NULL batch as well as
    // those with an empty one.
    if (kind == StockLedger::Kind::Batch)
        t.sql += QStringLiteral(" AND BatchNum <> ''");
    // A batch in the conditions has no effect on the material ledger.
    if (kind != StockLedger::Kind::Material && !c.batch.isEmpty())
        add(QStringLiteral(" AND BatchNum = ?"), c.batch);
    return t;
}

// Calls must follow the order in which the clauses stand in the finished statement, since the
// values carry no names.
void append(QString &sql, QVariantList &args, const QueryCondition &c)
{
    sql += c.sql;
    args << c.args;
}

// The periods a page reads: the balance rows' period, the first period of the
// year (for 本年累计), the range.
struct PageSpan {
    YearPeriod base{};
    YearPeriod yearFirst{};
    YearPeriod start{};
    YearPeriod to{};
};

// Fixes the periods of a read, or returns nothing for an empty range. The year's first period is 1
// unless the account set began in that same year: with a beginning of 2023/4, a range ending in
// 2023/8 counts from 2023/4, and one ending in 2024/8 from 2024/1.
std::optional<PageSpan> pageSpan(const StockCalendar &cal, const LedgerConditions &c)
{
    const std::optional<YearPeriod> start = StockLedger::rangeStart(cal, c);
    if (!start)
        return std::nullopt;
    PageSpan s{.base = cal.openingBase(*start), .yearFirst = YearPeriod{c.to.year, 1}, .start = *start, .to = c.to};
    if (const auto begin = cal.beginPeriod(); begin && begin->year == c.to.year)
        s.yearFirst = *begin;
    return s;
}

// What every read of a ledger starts from: the conditions' periods (none:
// nothing to read), the kind's tables and the conditions' common terms.
struct LedgerRead {
    PageSpan span;
    Sources src;
    QueryCondition terms;
};

std::optional<LedgerRead> ledgerRead(const StockCalendar &cal, const Dialect &d, StockLedger::Kind kind,
                                     const LedgerConditions &c)
{
    const std::optional<PageSpan> span = pageSpan(cal, c);
    if (!span)
        return std::nullopt;
    return LedgerRead{*span, sourcesOf(kind), commonTerms(d, kind, c)};
}

} // namespace

std::optional<YearPeriod> StockLedger::rangeStart(const StockCalendar &cal, const LedgerConditions &c)
{
    // Only the period number of the from condition is used; the year is that of the to condition.
    // From period 3 to 2024/6 gives 2024/3, or 2024/5 when the account set begins in 2024/5. With
    // that beginning, a range ending in 2024/4 gives nothing.
    YearPeriod start{c.to.year, c.from.period};
    if (const auto begin = cal.beginPeriod(); begin && start < *begin)
        start = *begin;
    if (c.to < start || c.from.period > c.to.period)
        return std::nullopt;
    return start;
}

// A page exists for whatever has a balance row or a counted line in the span, so a material with
// stock but no movement is listed, and so is one with movement but no balance.
QVector<LedgerKey> StockLedger::keys(Connection &conn, const LedgerConditions &c) const
{
    const StockCalendar cal = StockCalendar::readOpeningBounds(conn);
    std::optional<LedgerRead> ledger = ledgerRead(cal, conn.dialect(), kind_, c);
    if (!ledger)
        return {};
    // These names refer into ledger, so the material term added below becomes part of the terms
    // used in both halves of the union.
    auto &[span, src, terms] = *ledger;
    if (!c.mnumber.isEmpty()) {
        terms.sql += QStringLiteral(" AND MNumber = ?");
        terms.args << c.mnumber;
    }
    // Without batches a constant stands in for the number, so the grouping leaves one row per
    // material.
    const QString batch = src.batches ? QStringLiteral("BatchNum") : QStringLiteral("''");
    // The end is kept from falling before the base period, so the span of the balance rows cannot
    // run backwards.
    const QueryCondition balanceSpan =
        periodsBetween(QStringLiteral("KjYear"), QStringLiteral("Period"), span.base, std::max(span.base, span.to));
    const QueryCondition lineSpan = periodsBetween(QStringLiteral("KjYear"), QStringLiteral("Period"), span.base, span.to);
    QString sql = QStringLiteral("SELECT k.MNumber, k.BatchNum, MAX(g.MName), MAX(g.model), MAX(g.primaryunitname), "
                                 "MAX(s.InvSortName) FROM (SELECT MNumber, %1 AS BatchNum FROM %2 WHERE %3")
                      .arg(batch, src.balances, balanceSpan.sql);
    // Values follow the text: the balance span, the terms, then the line span and the same terms
    // again, because their placeholders occur in both halves.
    QVariantList args = balanceSpan.args;
    append(sql, args, terms);
    sql += QStringLiteral(" UNION SELECT MNumber, %1 FROM %2 AND %3").arg(batch, src.lines, lineSpan.sql);
    args << lineSpan.args;
    append(sql, args, terms);
    // The class name through the keys' own material rows: joined to the
    // class view, SQLite would first build that view for every material.
    sql += QStringLiteral(") k LEFT JOIN gy_material g ON g.MNumber = k.MNumber "
                          "LEFT JOIN Kf_InvSort s ON s.InvSortCode = g.invsortcode "
                          "GROUP BY k.MNumber, k.BatchNum ORDER BY k.MNumber, k.BatchNum");
    const RecordSet rs = conn.query(sql, args);
    QVector<LedgerKey> keys;
    keys.reserve(rs.recordCount());
    // Each key carries the calendar bounds, which spares pageData a calendar read for every page.
    const LedgerOpeningBounds bounds = cal.openingBounds();
    for (int r = 0; r < rs.recordCount(); ++r)
        keys << LedgerKey{.mnumber = rs.text(r, 0).trimmed(),
                          .mname = rs.text(r, 2).trimmed(),
                          .model = rs.text(r, 3).trimmed(),
                          .unit = rs.text(r, 4).trimmed(),
                          .invSortName = rs.text(r, 5).trimmed(),
                          .batch = src.batches ? rs.text(r, 1).trimmed() : QString(),
                          .bounds = bounds};
    return keys;
}

LedgerPageData StockLedger::pageData(Connection &conn, const LedgerConditions &c, const LedgerKey &key,
                                     const QStringList &summaryFields) const
{
    // Keys made by keys bring their bounds along; for a key without them the calendar is read from
    // the database.
    const StockCalendar cal = key.bounds ? StockCalendar::fromOpeningBounds(*key.bounds)
                                         : StockCalendar::readOpeningBounds(conn);
    std::optional<LedgerRead> ledger = ledgerRead(cal, conn.dialect(), kind_, c);
    if (!ledger)
        return {};
    auto &[span, src, terms] = *ledger;
    terms.sql += QStringLiteral(" AND MNumber = ?");
    terms.args << key.mnumber;
    if (src.batches) {
        terms.sql += QStringLiteral(" AND BatchNum = ?");
        terms.args << key.batch;
    }

    // The chosen summary fields come from a fixed list, never from the caller's text.
    QStringList chosen;
    // The names become column names in the SQL text, where no value can be bound. Unlisted names
    // are dropped, and the list that is left goes back with the page, in the order of each line's
    // summary values.
    for (const QString &f : summaryFields)
        if (ledgerSummaryFields().contains(f))
            chosen << f;

    // One statement: first a row of the opening (the base period's start
    // rows and the lines from there to the range) and what the year moved
    // before the range, then the range's lines in order. The sums have
    // columns of their own, so that each column keeps one type.
    const QString y = QStringLiteral("KjYear"), p = QStringLiteral("Period");
    const QueryCondition fromBase = periodRange(y, p, PeriodBound{span.base}, std::nullopt);
    const QueryCondition inYear = periodRange(y, p, PeriodBound{span.yearFirst}, std::nullopt);
    // Reaches back to the earlier of the two starting points; the CASE terms then decide which sum
    // a line enters. If base is 2024/3, the year's first period 2024/1 and the range starts in
    // 2024/5, lines of periods 1 and 2 count only for the year, those of 3 and 4 for both year and
    // opening.
    const QueryCondition read = periodsFromUntil(y, p, std::min(span.base, span.yearFirst), span.start);
    // Both halves of a UNION ALL need the same number of columns, so the sum row gets one NULL for
    // each chosen field.
    QString noFields;
    for (qsizetype f = 0; f < chosen.size(); ++f)
        noFields += QStringLiteral(", NULL");
    QString sql = QStringLiteral("SELECT 0 AS Part, NULL AS Period, NULL AS InOutMainID, NULL AS BillCode, "
                                 "NULL AS BillDate, NULL AS BillNum, NULL AS WhName, NULL AS MAreaName, "
                                 "NULL AS FactReceiptQuan, NULL AS FactIssueQuan, NULL AS InOutSubID, "
                                 "%1 AS Qc, %2 AS YIn, %3 AS YOut")
                      .arg(conn.dialect().sum(QStringLiteral("x.Qc"), Dialect::kQuantityScale),
                           conn.dialect().sum(QStringLiteral("x.YIn"), Dialect::kQuantityScale),
                           conn.dialect().sum(QStringLiteral("x.YOut"), Dialect::kQuantityScale)) +
                  noFields +
                  QStringLiteral(" FROM (SELECT StartQuan AS Qc, 0 AS YIn, 0 AS YOut FROM %1 WHERE KjYear = ? AND Period = ?")
                      .arg(src.balances);
    QVariantList args{span.base.year, span.base.period};
    append(sql, args, terms);
    sql += QStringLiteral(" UNION ALL SELECT "
                          "CASE WHEN %2 THEN FactReceiptQuan - FactIssueQuan ELSE 0 END, "
                          "CASE WHEN %3 THEN FactReceiptQuan ELSE 0 END, "
                          "CASE WHEN %3 THEN FactIssueQuan ELSE 0 END "
                          "FROM %1 AND %4")
               .arg(src.lines, fromBase.sql, inYear.sql, read.sql);
    // The year condition stands in two CASE terms, so its values are bound twice; the values of
    // the WHERE come after them.
    args << fromBase.args << inYear.args << inYear.args << read.args;
    append(sql, args, terms);
    sql += QStringLiteral(") x UNION ALL SELECT 1, Period, InOutMainID, BillCode, BillDate, BillNum, WhName, MAreaName, "
                          "FactReceiptQuan, FactIssueQuan, InOutSubID, NULL, NULL, NULL");
    for (const QString &f : std::as_const(chosen))
        sql += QStringLiteral(", ") + f;
    sql += QStringLiteral(" FROM %1 AND KjYear = ? AND Period BETWEEN ? AND ?").arg(src.lines);
    // One year is enough: rangeStart returns only a start that lies in the year of the to period.
    args << span.to.year << span.start.period << span.to.period;
    append(sql, args, terms);
    // Part puts the sum row first; the document and line ids give lines of the same date a fixed
    // order.
    sql += QStringLiteral(" ORDER BY Part, Period, BillDate, InOutMainID, InOutSubID");
    const RecordSet rs = conn.query(sql, args);
    // Part 0 marks the sum row. Were it absent, the sums would be zero and the first row would be
    // read as a line.
    const bool summed = rs.recordCount() > 0 && rs.toInt64(0, 0) == 0;
    const Decimal opening = summed ? quantity(rs, 0, 11) : Decimal();
    const Decimal yearIn = summed ? quantity(rs, 0, 12) : Decimal();
    const Decimal yearOut = summed ? quantity(rs, 0, 13) : Decimal();

    QVector<LedgerMove> moves;
    moves.reserve(rs.recordCount());
    for (int r = summed ? 1 : 0; r < rs.recordCount(); ++r) {
        LedgerMove m{.period = int(rs.toInt64(r, 1)),
                     .billId = rs.toInt64(r, 2),
                     .billCode = rs.text(r, 3).trimmed(),
                     .billDate = rs.date(r, 4),
                     .billNum = rs.text(r, 5),
                     .whName = rs.text(r, 6),
                     .areaName = rs.text(r, 7),
                     .receipt = quantity(rs, r, 8),
                     .issue = quantity(rs, r, 9)};
        // The fixed columns take positions 0 to 13, so the chosen fields begin at 14.
        for (int f = 0; f < chosen.size(); ++f)
            m.summaryValues << rs.text(r, 14 + f);
        moves << std::move(m);
    }
    return {opening, yearIn, yearOut, std::move(moves), chosen};
}

QString StockLedger::billCodeOf(Connection &conn, qint64 billId) const
{
    // MAX reduces the lines of a document to one value, and to NULL if this ledger counts no line
    // of it.
    const QString sql = QStringLiteral("SELECT MAX(BillCode) FROM %1 AND InOutMainID = ?").arg(sourcesOf(kind_).lines);
    return conn.scalar(sql, {billId}).toString().trimmed();
}

QStringList StockLedger::openedBillCodes() const
{
    // Codes 1204 to 1206 are common to all three ledgers; 1212 belongs to the material ledger
    // alone, 1201 to 1203 to the other two.
    if (kind_ == Kind::Material)
        return {QStringLiteral("1212"), QStringLiteral("1204"), QStringLiteral("1205"), QStringLiteral("1206")};
    return {QStringLiteral("1201"), QStringLiteral("1202"), QStringLiteral("1203"),
            QStringLiteral("1204"), QStringLiteral("1205"), QStringLiteral("1206")};
}

} // namespace ly
