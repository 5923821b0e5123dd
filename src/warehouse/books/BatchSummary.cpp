/*
 * Builds one SQL statement that merges ledger start quantities with batch movement lines, and
 * turns its rows into a report table. section() does the work and ignores its key, so keys() hands
 * out a single blank one. The blocks_ choice sets both the row order and which field sits under
 * the keys 001 to 005. columns() and section() each hold that mapping and must change together.
 */
#include "warehouse/books/BatchSummary.h"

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

} // namespace

// The keys 001 to 005 are positions, not fields: 001 holds the block's own code, so the material
// code stands under 001 by material but under 002 by batch.
SummaryColumns BatchSummary::columns() const
{
    SummaryColumns cols;
    const auto text = [&](const char *key, const char *heading) {
        cols.text(QString::fromLatin1(key), QString::fromUtf8(heading), QString::fromLatin1(key));
    };
    if (blocks_ == Blocks::ByMaterial) {
        text("001", "物料编码");
        text("002", "物料名称");
        text("003", "规格型号");
        text("004", "单位");
        text("005", "批号");
    } else {
        text("001", "批号");
        text("002", "物料编码");
        text("003", "物料名称");
        text("004", "规格型号");
        text("005", "单位");
    }
    text("006", "仓库");
    for (const auto &[key, heading] : {std::pair{"007", "期初数量"}, std::pair{"008", "入库数量"},
                                       std::pair{"009", "出库数量"}, std::pair{"010", "结存数量"}}) {
        SummaryColumn c{.key = QString::fromLatin1(key), .heading = QString::fromUtf8(heading), .quantity = true};
        c.layoutKey = c.key;
        cols.add(c);
    }
    return cols;
}

QVector<SummaryKey> BatchSummary::keys(Connection &, const SummaryConditions &) const
{
    return {SummaryKey{}};
}

SummaryTable BatchSummary::section(Connection &conn, const SummaryConditions &c, const SummaryKey &) const
{
    // The warehouse, class, material and batch terms, the same on both branches.
    QueryCondition terms = summaryFilter(conn.dialect(), c, {}, SummaryTerms{.periods = false});
    // A missing or blank batch adds no term. Otherwise the term joins the shared filter, so it
    // applies to both halves of the union and its value is bound twice.
    const QString batch = c.own.value(kBatchConditionName).toString().trimmed();
    if (!batch.isEmpty()) {
        terms.sql += QStringLiteral(" AND BatchNum = ?");
        terms.args << batch;
    }
    // The opening's base may lie in the year before the range, or after a
    // range that ends before the start: that range has no opening.
    const YearPeriod base = StockCalendar::read(conn).openingBase(c.from);
    // Lines are read from the earlier of the two. With base 2024/1 and a range 2024/3 to 2024/5
    // they start at 2024/1, and periods 1 and 2 feed the opening. With base 2024/6 and the same
    // range they start at 2024/3, and the ledger span is empty.
    const YearPeriod low = std::min(base, c.from);
    const QString y = QStringLiteral("KjYear"), p = QStringLiteral("Period");
    const QueryCondition ledgerSpan = periodsBetween(y, p, base, c.to);
    const QueryCondition beforeRange = periodsFromUntil(y, p, base, c.from);
    // No upper bound is needed here, as lineSpan already stops the lines at the range's end.
    const QueryCondition inRange = periodRange(y, p, PeriodBound{c.from}, std::nullopt);
    const QueryCondition lineSpan = periodsBetween(y, p, low, c.to);

    // A key is any batch key with ledger rows from the base on or lines in
    // the span; the base's start rows and the lines from the base to the
    // range make its opening.
    const QString order = blocks_ == Blocks::ByMaterial ? QStringLiteral("k.MNumber, k.WhCode, k.BatchNum")
                                                        : QStringLiteral("k.BatchNum, k.MNumber, k.WhCode");
    const auto sum = [&conn](const char *column) {
        return conn.dialect().sum(QLatin1String(column), Dialect::kQuantityScale);
    };
    // Ledger rows after the base period add zeros but still bring their key into the result. The
    // left joins keep a key whose warehouse or material row is missing, and MAX picks up the names
    // without adding them to the grouping.
    const QString sql =
        QStringLiteral(
            "SELECT k.WhCode, k.BatchNum, k.MNumber, MAX(w.WhName) AS WhName, MAX(g.MName) AS MName, "
            "MAX(g.model) AS Model, MAX(g.PrimaryUnitName) AS PrimaryUnitName, "
            "%7 AS Qc, %8 AS InQuan, %9 AS OutQuan FROM ("
            "SELECT WhCode, BatchNum, MNumber, "
            "CASE WHEN KjYear = ? AND Period = ? THEN StartQuan ELSE 0 END AS Qc, 0 AS InQuan, 0 AS OutQuan "
            "FROM KF_V_Ledger WHERE BatchNum <> '' AND %3%1 "
            "UNION ALL "
            "SELECT WhCode, BatchNum, MNumber, "
            "CASE WHEN %4 THEN FactReceiptQuan - FactIssueQuan ELSE 0 END, "
            "CASE WHEN %5 THEN FactReceiptQuan ELSE 0 END, "
            "CASE WHEN %5 THEN FactIssueQuan ELSE 0 END "
            "FROM KF_V_MBatch WHERE %6%1) k "
            "LEFT JOIN gy_warehouse w ON w.WhCode = k.WhCode "
            "LEFT JOIN gy_material g ON g.MNumber = k.MNumber "
            "GROUP BY k.WhCode, k.BatchNum, k.MNumber ORDER BY %2")
            .arg(terms.sql, order, ledgerSpan.sql, beforeRange.sql, inRange.sql, lineSpan.sql, sum("k.Qc"),
                 sum("k.InQuan"), sum("k.OutQuan"));
    // Values are bound by position, so they follow the question marks through the text: the base
    // period of the first CASE, the ledger span, the filter, then the movement half. The range's
    // values go in twice because %5 stands in two CASE terms.
    QVariantList args{base.year, base.period};
    args << ledgerSpan.args << terms.args;
    args << beforeRange.args << inRange.args << inRange.args << lineSpan.args;
    args << terms.args;
    const RecordSet rs = conn.query(sql, args);

    SummaryTable t(columns());
    const bool byMaterial = blocks_ == Blocks::ByMaterial;
    const int fMnumber = rs.fieldIndex(u"MNumber"), fBatch = rs.fieldIndex(u"BatchNum"),
              fWhName = rs.fieldIndex(u"WhName"), fMName = rs.fieldIndex(u"MName"), fModel = rs.fieldIndex(u"Model"),
              fUnit = rs.fieldIndex(u"PrimaryUnitName"), fQc = rs.fieldIndex(u"Qc"), fIn = rs.fieldIndex(u"InQuan"),
              fOut = rs.fieldIndex(u"OutQuan");
    for (int r = 0; r < rs.recordCount(); ++r) {
        const int row = t.addRow();
        const auto put = [&](const char *key, int field) {
            t.setText(row, QString::fromLatin1(key), rs.text(r, field).trimmed());
        };
        put(byMaterial ? "001" : "002", fMnumber);
        put(byMaterial ? "005" : "001", fBatch);
        put(byMaterial ? "002" : "003", fMName);
        put(byMaterial ? "003" : "004", fModel);
        put(byMaterial ? "004" : "005", fUnit);
        put("006", fWhName);
        // Rounding comes before the closing is worked out, so the closing agrees with the three
        // figures shown: 10 opening, 5 in and 3 out give 12.
        const Decimal qc = quantity(rs, r, fQc), in = quantity(rs, r, fIn), out = quantity(rs, r, fOut);
        t.setValue(row, u"007", qc);
        t.setValue(row, u"008", in);
        t.setValue(row, u"009", out);
        t.setValue(row, u"010", qc + in - out);
    }
    // The subtotals rely on equal codes under 001 standing together, which holds because the ORDER
    // BY starts with the block's own code.
    t.addSubtotals(u"001", u"001", QStringLiteral("小计"));
    t.addTotal(u"001");
    return t;
}

} // namespace ly
