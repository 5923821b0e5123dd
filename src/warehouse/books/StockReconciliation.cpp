/*
 * Compares two sets of stock figures for one period, Chhs_Mate and KF_MateLedger, and returns the
 * materials whose closing quantities differ. The work sits in bothSides, which builds one SQL text
 * with an optional warehouse term; keys wraps it to list warehouses and section wraps it to list
 * the materials of one warehouse. The period is taken from the end of the condition's range, c.to.
 * Nothing is kept between calls, so a section reads the tables afresh and may differ from what
 * keys saw.
 */
#include "warehouse/books/StockReconciliation.h"

#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// Both sides of one period in one grouped pass: each side's rows with the
// other side's quantities as 0, summed per warehouse and material. An outer
// join of the two summaries would say the same; the union needs no FULL
// JOIN, which not every engine the program runs on has. The closings are
// compared as decimals: two that both show 0.3 agree.
QString bothSides(const Dialect &d, const QString &warehouseTerm)
{
    const auto sum = [&d](const char *column) { return d.sum(QLatin1String(column), Dialect::kQuantityScale); };
    // The warehouse term goes into both halves of the union, so a caller that passes one binds
    // year, period and warehouse twice, in that order. The closings alone decide in HAVING: 10 + 5
    // - 3 against 12 + 0 - 0 gives 12 on each side, so such a material is left out although its
    // openings differ.
    return QStringLiteral("SELECT x.WhCode, x.MNumber, %1 AS S1, %2 AS I1, %3 AS O1, %4 AS S2, %5 AS I2, %6 AS O2 FROM (")
               .arg(sum("x.S1"), sum("x.I1"), sum("x.O1"), sum("x.S2"), sum("x.I2"), sum("x.O2")) +
           QStringLiteral(
               "SELECT WhCode, MNumber, COALESCE(StartQuan, 0) AS S1, COALESCE(InQuan, 0) AS I1, "
               "COALESCE(OutQuan, 0) AS O1, 0 AS S2, 0 AS I2, 0 AS O2 FROM Chhs_Mate "
               "WHERE KjYear = ? AND Period = ?%1 "
               "UNION ALL SELECT WhCode, MNumber, 0, 0, 0, COALESCE(StartQuan, 0), COALESCE(ReceiptQuan, 0), "
               "COALESCE(IssueQuan, 0) FROM KF_MateLedger WHERE KjYear = ? AND Period = ?%1"
               ") x GROUP BY x.WhCode, x.MNumber HAVING ")
               .arg(warehouseTerm) +
           d.compare(sum("x.S1") + QStringLiteral(" + ") + sum("x.I1") + QStringLiteral(" - ") + sum("x.O1"), u"<>",
                     sum("x.S2") + QStringLiteral(" + ") + sum("x.I2") + QStringLiteral(" - ") + sum("x.O2"),
                     Dialect::kQuantityScale);
}

} // namespace

QVector<SummaryKey> StockReconciliation::keys(Connection &conn, const SummaryConditions &c) const
{
    // No comparison runs for a chosen warehouse, so its section may come back with columns and no
    // rows.
    if (!c.whCode.isEmpty()) {
        const RecordSet rs =
            conn.query(QStringLiteral("SELECT WhName FROM gy_warehouse WHERE WhCode = ?"), {c.whCode});
        return {{c.whCode, rs.recordCount() > 0 ? rs.trimmed(u"WhName") : c.whName}};
    }
    // MAX picks one name per code, since the groups are by code alone; the LEFT JOIN keeps a
    // warehouse that gy_warehouse does not list.
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT d.WhCode, MAX(w.WhName) AS WhName FROM (") + bothSides(conn.dialect(), QString()) +
            QStringLiteral(") d LEFT JOIN gy_warehouse w ON w.WhCode = d.WhCode GROUP BY d.WhCode ORDER BY d.WhCode"),
        {c.to.year, c.to.period, c.to.year, c.to.period});
    QVector<SummaryKey> keys;
    keys.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        keys.append({rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed()});
    return keys;
}

SummaryTable StockReconciliation::section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const
{
    SummaryColumns cols;
    const auto quantity = [&cols](const char *k) {
        cols.add({.key = QLatin1String(k), .quantity = true, .layoutKey = QLatin1String(k)});
    };
    cols.add({.key = QStringLiteral("001"), .layoutKey = QStringLiteral("001")});
    for (const char *k : {"002", "003", "004", "005", "007", "008", "009", "010"})
        quantity(k);
    SummaryTable t(cols);

    const QString term = QStringLiteral(" AND WhCode = ?");
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT d.MNumber, g.MName, d.S1, d.I1, d.O1, d.S2, d.I2, d.O2 FROM (") + bothSides(conn.dialect(), term) +
            QStringLiteral(") d LEFT JOIN gy_material g ON g.MNumber = d.MNumber ORDER BY d.MNumber"),
        {c.to.year, c.to.period, key.code, c.to.year, c.to.period, key.code});
    for (int r = 0; r < rs.recordCount(); ++r) {
        const int row = t.addRow();
        t.setText(row, u"001", rs.text(r, 0).trimmed() + u'-' + rs.text(r, 1).trimmed());
        const Decimal s1 = rs.dec(r, 2), i1 = rs.dec(r, 3), o1 = rs.dec(r, 4);
        const Decimal s2 = rs.dec(r, 5), i2 = rs.dec(r, 6), o2 = rs.dec(r, 7);
        t.setValue(row, u"002", s1);
        t.setValue(row, u"003", i1);
        t.setValue(row, u"004", o1);
        // The closing repeats the formula of the HAVING clause: 10 + 5 - 3 shows 12 here beside,
        // say, 11 in column 010.
        t.setValue(row, u"005", s1 + i1 - o1);
        t.setValue(row, u"007", s2);
        t.setValue(row, u"008", i2);
        t.setValue(row, u"009", o2);
        t.setValue(row, u"010", s2 + i2 - o2);
    }
    return t;
}

} // namespace ly
