#include "purchasing/closing/InTransitBalance.h"

#include "core/PeriodRange.h"
#include "db/Connection.h"
#include "purchasing/PurchaseDocumentChecks.h"

#include <QHash>
#include <algorithm>

namespace ly {

namespace {

// The periods of an invoice and of its settlement, from `from` (none: from
// the first) up to `key`, not counted, or to `last`, counted.
QueryCondition invoicedIn(int from, int key)
{
    return periodRange(QStringLiteral("v.KjYear"), QStringLiteral("v.Period"),
                       from > 0 ? std::optional(PeriodBound{periodOfKey(from)}) : std::nullopt,
                       PeriodBound{periodOfKey(key), false});
}
QueryCondition settledIn(int from, int key)
{
    return periodRange(QStringLiteral("v.BanlanKjYear"), QStringLiteral("v.BanlanPeriod"),
                       from > 0 ? std::optional(PeriodBound{periodOfKey(from)}) : std::nullopt,
                       PeriodBound{periodOfKey(key), false});
}
// The invoice lines with their invoice's columns the balance reads, under
// the view's names: the view would look up a dozen names for every line of
// the range that nothing here shows.
const QString kInvoiceLines = QStringLiteral(
    "(SELECT m.InvoiceMainID, m.SupplierCode, s.Mnumber AS MNumber, m.Checker, m.KjYear, m.Period, m.BanlanKjYear, "
    "m.BanlanPeriod, s.Quantity, s.TotalMoneyBb, s.DistributeCharge, s.InreasonWasteQuan, s.NotinreasonWasteQuan, "
    "s.NotinreasonWasteMoney FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID) v");
// A line counts as settled only when a settlement names its invoice: the
// period columns alone may outlive a settlement deleted by an older program.
const QString kSettledBy = QStringLiteral(
    "EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = v.InvoiceMainID)");
// What a settled line takes out of transit, quantity and money.
const QString kSettledQuantity =
    QStringLiteral("-(v.Quantity + COALESCE(v.InreasonWasteQuan, 0) + COALESCE(v.NotinreasonWasteQuan, 0))");
const QString kSettledMoney =
    QStringLiteral("-(v.TotalMoneyBb + COALESCE(v.NotinreasonWasteMoney, 0) + COALESCE(v.DistributeCharge, 0))");

// The supplier and material conditions, bound, for a source aliased `alias`.
QString keyConditions(const InTransitConditions &c, const QString &alias, QVariantList &args)
{
    QString sql;
    if (!c.supplierCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1.SupplierCode = ?").arg(alias);
        args << c.supplierCode.trimmed();
    }
    if (!c.materialCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1.MNumber = ?").arg(alias);
        args << c.materialCode.trimmed();
    }
    return sql;
}

// The in-transit movements at the opening of `key` as a union of signed
// rows (SupplierCode, MNumber, q, m): the latest snapshot not after it and
// the lines invoiced and settled from that snapshot on.
QString openingRows(Connection &conn, const InTransitConditions &c, int key, QVariantList &args)
{
    const SnapshotPeriod snap = latestSnapshotNotAfter(conn, key);
    const int since = snap.found() ? snap.key() : 0;
    QString sql = QStringLiteral("SELECT a.SupplierCode, a.MNumber, a.StartWayQuan AS q, a.StartWayMoney AS m "
                                 "FROM Cg_V_AccountList a WHERE a.Kjyear = ? AND a.Period = ?");
    args << snap.year << snap.period;
    sql += keyConditions(c, QStringLiteral("a"), args);
    const QueryCondition invoiced = invoicedIn(since, key), settled = settledIn(since, key);
    sql += QStringLiteral(" UNION ALL SELECT v.SupplierCode, v.MNumber, v.Quantity, v.TotalMoneyBb FROM ") + kInvoiceLines +
           QStringLiteral(" WHERE v.Checker <> '' AND ") + invoiced.sql;
    args << invoiced.args;
    sql += keyConditions(c, QStringLiteral("v"), args);
    sql += (QStringLiteral(" UNION ALL SELECT v.SupplierCode, v.MNumber, %1, %2 FROM ") + kInvoiceLines +
            QStringLiteral(" WHERE v.Checker <> '' AND %3 AND %4"))
               .arg(kSettledQuantity, kSettledMoney, settled.sql, kSettledBy);
    args << settled.args;
    sql += keyConditions(c, QStringLiteral("v"), args);
    return sql;
}

// A grouped set `grouped` (SupplierCode, MNumber, then its sums s1, s2, ...)
// with the names of its supplier and material, joined once per group rather
// than once per line.
QString named(const QString &grouped, int sums)
{
    QStringList columns;
    for (int i = 1; i <= sums; ++i)
        columns << QStringLiteral("t.s%1").arg(i);
    return QStringLiteral("SELECT t.SupplierCode, t.MNumber, COALESCE(sp.SupplierName, ''), COALESCE(g.MName, ''), "
                          "COALESCE(g.model, ''), COALESCE(g.purunitname, ''), %1 FROM (%2) t "
                          "LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.SupplierCode "
                          "LEFT JOIN gy_material g ON g.MNumber = t.MNumber")
        .arg(columns.join(QStringLiteral(", ")), grouped);
}

QString pairKey(const QString &supplier, const QString &material)
{
    return supplier.trimmed().toCaseFolded() + QChar(0x1f) + material.trimmed().toCaseFolded();
}

} // namespace

SnapshotPeriod latestSnapshotNotAfter(Connection &conn, int key)
{
    const QueryCondition notAfter = periodRange(QStringLiteral("Kjyear"), QStringLiteral("Period"), std::nullopt,
                                                PeriodBound{periodOfKey(key)});
    const RecordSet rs = conn.query(QStringLiteral("SELECT Kjyear, Period FROM Cg_Account WHERE %1 "
                                                   "ORDER BY Kjyear DESC, Period DESC")
                                            .arg(notAfter.sql) +
                                        Dialect::limit(1),
                                    notAfter.args);
    if (rs.eof())
        return {};
    return {rs.toInt(u"Kjyear"), rs.toInt(u"Period")};
}

QVector<InTransitBalanceRow> queryInTransitBalance(Connection &conn, const InTransitConditions &c)
{
    QVariantList openingArgs;
    const QString opening = named(QStringLiteral("SELECT u.SupplierCode, u.MNumber, SUM(u.q) AS s1, SUM(u.m) AS s2 "
                                                 "FROM (%1) u GROUP BY u.SupplierCode, u.MNumber")
                                      .arg(openingRows(conn, c, c.fromKey(), openingArgs)),
                                  2);

    const YearPeriod first = periodOfKey(c.fromKey()), last = periodOfKey(c.toKey());
    const QueryCondition invoicedSpan = periodsBetween(QStringLiteral("v.KjYear"), QStringLiteral("v.Period"), first, last);
    QVariantList invoicedArgs = invoicedSpan.args;
    const QString invoiced = named(
        QStringLiteral("SELECT v.SupplierCode, v.MNumber, SUM(v.Quantity) AS s1, SUM(v.TotalMoneyBb) AS s2 FROM ") +
            kInvoiceLines + QStringLiteral(" WHERE v.Checker <> '' AND ") +
            invoicedSpan.sql +
            keyConditions(c, QStringLiteral("v"), invoicedArgs) + QStringLiteral(" GROUP BY v.SupplierCode, v.MNumber"),
        2);

    const QueryCondition settledSpan =
        periodsBetween(QStringLiteral("v.BanlanKjYear"), QStringLiteral("v.BanlanPeriod"), first, last);
    QVariantList settledArgs = settledSpan.args;
    const QString settled = named(
        (QStringLiteral("SELECT v.SupplierCode, v.MNumber, SUM(v.Quantity) AS s1, SUM(v.TotalMoneyBb) AS s2, "
                       "SUM(v.DistributeCharge) AS s3, "
                       "COALESCE(SUM(v.InreasonWasteQuan), 0) + COALESCE(SUM(v.NotinreasonWasteQuan), 0) AS s4, "
                       "COALESCE(SUM(v.NotinreasonWasteMoney), 0) AS s5 FROM ") +
         kInvoiceLines + QStringLiteral(" WHERE v.Checker <> '' AND %1 AND %2"))
                .arg(settledSpan.sql, kSettledBy) +
            keyConditions(c, QStringLiteral("v"), settledArgs) + QStringLiteral(" GROUP BY v.SupplierCode, v.MNumber"),
        5);

    QVector<InTransitBalanceRow> rows;
    QHash<QString, int> index;
    // Every set adds its keys; the names come from whichever set names them.
    const auto rowOf = [&](const RecordSet &rs, int r) -> InTransitBalanceRow & {
        const QString supplier = rs.text(r, 0).trimmed();
        const QString material = rs.text(r, 1).trimmed();
        const QString k = pairKey(supplier, material);
        auto it = index.constFind(k);
        if (it == index.constEnd()) {
            it = index.insert(k, int(rows.size()));
            InTransitBalanceRow row;
            row.supplierCode = supplier;
            row.materialCode = material;
            rows.append(row);
        }
        InTransitBalanceRow &row = rows[*it];
        if (row.supplierName.isEmpty())
            row.supplierName = rs.text(r, 2).trimmed();
        if (row.materialName.isEmpty()) {
            row.materialName = rs.text(r, 3).trimmed();
            row.model = rs.text(r, 4).trimmed();
            row.unit = rs.text(r, 5).trimmed();
        }
        return row;
    };

    const RecordSet open = conn.query(opening, openingArgs);
    const RecordSet inv = conn.query(invoiced, invoicedArgs);
    const RecordSet set = conn.query(settled, settledArgs);
    rows.reserve(inv.recordCount() + open.recordCount());
    index.reserve(inv.recordCount() + open.recordCount());
    // The opening adds and takes away: compared with nothing as decimals.
    for (int r = 0; r < open.recordCount(); ++r) {
        const Decimal q = open.dec(r, 6).rounded(Dialect::kQuantityScale), m = open.dec(r, 7).rounded(Dialect::kAmountScale);
        if (q == Decimal() && m == Decimal())
            continue; // nothing in transit: the key makes no row of its own
        InTransitBalanceRow &row = rowOf(open, r);
        row.hasOpening = true;
        row.openingQuantity = q;
        row.openingMoney = m;
    }
    for (int r = 0; r < inv.recordCount(); ++r) {
        InTransitBalanceRow &row = rowOf(inv, r);
        row.hasInvoiced = true;
        row.invoicedQuantity = inv.dec(r, 6);
        row.invoicedMoney = inv.dec(r, 7);
    }
    for (int r = 0; r < set.recordCount(); ++r) {
        InTransitBalanceRow &row = rowOf(set, r);
        row.hasSettled = true;
        row.settledQuantity = set.dec(r, 6);
        row.settledMoney = set.dec(r, 7);
        row.settledCharge = set.dec(r, 8);
        row.settledWastageQuantity = set.dec(r, 9);
        row.settledWastageMoney = set.dec(r, 10);
    }
    std::sort(rows.begin(), rows.end(), [](const InTransitBalanceRow &a, const InTransitBalanceRow &b) {
        if (const int s = a.supplierCode.compare(b.supplierCode, Qt::CaseInsensitive); s != 0)
            return s < 0;
        return a.materialCode.compare(b.materialCode, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

void writeInTransitSnapshot(Connection &conn, int year, int period)
{
    dropInTransitSnapshot(conn, year, period);
    QVariantList args{year, period};
    const QString rows = openingRows(conn, InTransitConditions{}, year * 100 + period, args);
    // Lines without a supplier keep it empty here: the snapshot's key has no
    // "none". A key whose quantity and money both come to nothing (as
    // decimals) keeps no row.
    const Dialect &d = conn.dialect();
    const QString q = QStringLiteral("SUM(t.q)"), m = QStringLiteral("SUM(t.m)");
    conn.execute(QStringLiteral("INSERT INTO Cg_Account (Kjyear, Period, SupplierCode, MNumber, StartWayQuan, "
                                "StartWayMoney) SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), COALESCE(t.SupplierCode, ''), t.MNumber, %2, %3 "
                                "FROM (%1) t GROUP BY COALESCE(t.SupplierCode, ''), t.MNumber "
                                "HAVING %4 OR %5")
                     .arg(rows, d.round(q, Dialect::kQuantityScale), d.round(m, Dialect::kAmountScale),
                          d.compare(q, u"<>", QStringLiteral("0"), Dialect::kQuantityScale),
                          d.compare(m, u"<>", QStringLiteral("0"), Dialect::kAmountScale)),
                 args);
}

void dropInTransitSnapshot(Connection &conn, int year, int period)
{
    conn.execute(QStringLiteral("DELETE FROM Cg_Account WHERE Kjyear = ? AND Period = ?"), {year, period});
}

} // namespace ly
