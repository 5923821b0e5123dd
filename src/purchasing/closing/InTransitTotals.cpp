#include "purchasing/closing/InTransitTotals.h"

#include "purchasing/WhereTerms.h"
#include "db/Connection.h"

namespace ly {

namespace {

// Audited and not settled: the settlement relation is looked up by the
// invoice (Kf_BalanceRelation is indexed on InvoiceMainID).
const QString kInTransit = QStringLiteral(
    "TRIM(a.Checker) <> '' AND a.BanlanceDate IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = a.InvoiceMainID)");

// One row per currency, rate, supplier and material: the keys are codes, and
// each name is the one its code's row gives (MAX over equal values).
const QString kStatement = QStringLiteral(
    "SELECT a.ForeignCurrCode, MAX(a.ForeignCurrName) AS ForeignCurrName, a.AccRate, a.SupplierCode, "
    "MAX(a.SupplierName) AS SupplierName, a.MNumber, MAX(a.MName) AS MName, MAX(a.Model) AS Model, "
    "MAX(a.PurUnitName) AS PurUnitName, SUM(COALESCE(a.Quantity, 0)) AS SumQuantity, "
    "SUM(COALESCE(a.MoneyBb, 0)) AS SumMoneyBb, SUM(COALESCE(a.TaxMoneyBb, 0)) AS SumTaxMoneyBb, "
    "SUM(COALESCE(a.TotalMoneyBb, 0)) AS SumTotalMoneyBb FROM Cg_V_InvoiceBill a");
const QString kGrouping = QStringLiteral(
    " GROUP BY a.ForeignCurrCode, a.AccRate, a.SupplierCode, a.MNumber "
    "ORDER BY a.SupplierCode, a.ForeignCurrCode, a.AccRate, a.MNumber");

} // namespace

QueryCondition inTransitTotalCondition(const Dialect &dialect, const InTransitTotalConditions &c)
{
    WhereTerms t(dialect);
    t.add(kInTransit);
    t.from(QStringLiteral("a.InvoiceDate"), c.dateFrom);
    t.to(QStringLiteral("a.InvoiceDate"), c.dateTo);
    t.equal(QStringLiteral("a.SupplierCode"), c.supplier);
    t.prefix(QStringLiteral("a.PurSortCode"), c.purSort);
    t.equal(QStringLiteral("a.MNumber"), c.material);
    t.equal(QStringLiteral("a.DeptCode"), c.department);
    t.equal(QStringLiteral("a.PersonCode"), c.person);
    t.equal(QStringLiteral("a.PayCode"), c.payment);
    t.equal(QStringLiteral("a.TransferWayCode"), c.transferWay);
    t.equal(QStringLiteral("a.ForeignCurrCode"), c.currency);
    return t.condition();
}

QVector<InTransitTotalRow> queryInTransitTotals(Connection &conn, const QueryCondition &where)
{
    RecordSet rs = conn.query(kStatement + where.sql + kGrouping, where.args);
    QVector<InTransitTotalRow> out;
    out.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        InTransitTotalRow r;
        r.currencyCode = rs.trimmed(u"ForeignCurrCode");
        r.currencyName = rs.trimmed(u"ForeignCurrName");
        r.rate = rs.dec(u"AccRate");
        r.supplier = rs.trimmed(u"SupplierCode");
        r.supplierName = rs.trimmed(u"SupplierName");
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.model = rs.trimmed(u"Model");
        r.unit = rs.trimmed(u"PurUnitName");
        // Sums as the decimals they stand for (SQLite adds binary floating
        // point): a quantity that comes to nothing divides nothing.
        r.quantity = rs.dec(u"SumQuantity").rounded(Dialect::kQuantityScale);
        r.money = rs.dec(u"SumMoneyBb").rounded(Dialect::kAmountScale);
        r.tax = rs.dec(u"SumTaxMoneyBb").rounded(Dialect::kAmountScale);
        r.total = rs.dec(u"SumTotalMoneyBb").rounded(Dialect::kAmountScale);
        out.append(r);
    }
    return out;
}

QVector<InTransitTotalRow> queryInTransitTotals(Connection &conn, const InTransitTotalConditions &c)
{
    return queryInTransitTotals(conn, inTransitTotalCondition(conn.dialect(), c));
}

std::optional<Decimal> InTransitTotalRow::averagePrice() const
{
    if (quantity.isZero())
        return std::nullopt;
    const Decimal v = money / quantity;
    if (v.sign() < 0)
        return std::nullopt;
    return v;
}

QString InTransitTotalRow::rateText() const { return rate.toString(4); }

} // namespace ly
