#include "purchasing/closing/InTransitTotals.h"

#include "core/ReportDefinition.h"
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
ReportDefinition inTransitTotals()
{
    const auto column = [](const char *expr, ReportColumnKind kind = ReportColumnKind::Plain, const char *field = "") {
        return ReportColumn{.field = QLatin1String(field), .expression = QLatin1String(expr), .kind = kind};
    };
    const auto max = [&](const char *c) { return column(c, ReportColumnKind::Max, c + 2); };
    const auto sum = [&](const char *expr, const char *field) { return column(expr, ReportColumnKind::Sum, field); };
    ReportDefinition d;
    d.columns = {column("a.ForeignCurrCode"),
                 max("a.ForeignCurrName"),
                 column("a.AccRate"),
                 column("a.SupplierCode"),
                 max("a.SupplierName"),
                 column("a.MNumber"),
                 max("a.MName"),
                 max("a.Model"),
                 max("a.PurUnitName"),
                 sum("COALESCE(a.Quantity, 0)", "SumQuantity"),
                 sum("COALESCE(a.MoneyBb, 0)", "SumMoneyBb"),
                 sum("COALESCE(a.TaxMoneyBb, 0)", "SumTaxMoneyBb"),
                 sum("COALESCE(a.TotalMoneyBb, 0)", "SumTotalMoneyBb")};
    d.from = {ReportPart{QStringLiteral("Cg_V_InvoiceBill a")}};
    const auto equal = [](const char *name, const char *col) {
        return ReportCondition{QLatin1String(name), QLatin1String(col)};
    };
    d.conditions = {{{}, kInTransit, ReportCompare::Always},
                    {QStringLiteral("date"), QStringLiteral("a.InvoiceDate"), ReportCompare::Range},
                    equal("supplier", "a.SupplierCode"),
                    {QStringLiteral("purSort"), QStringLiteral("a.PurSortCode"), ReportCompare::Prefix},
                    equal("material", "a.MNumber"),
                    equal("department", "a.DeptCode"),
                    equal("person", "a.PersonCode"),
                    equal("payment", "a.PayCode"),
                    equal("transferWay", "a.TransferWayCode"),
                    equal("currency", "a.ForeignCurrCode")};
    d.groupBy = QStringList{QStringLiteral("a.ForeignCurrCode"), QStringLiteral("a.AccRate"),
                            QStringLiteral("a.SupplierCode"), QStringLiteral("a.MNumber")};
    d.orderBy = QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.ForeignCurrCode"),
                            QStringLiteral("a.AccRate"), QStringLiteral("a.MNumber")};
    return d;
}

} // namespace

QueryCondition inTransitTotalCondition(const Dialect &dialect, const InTransitTotalConditions &c)
{
    ReportValues v;
    v.dates(c.dateFrom, c.dateTo);
    v.texts({{"supplier", c.supplier},
             {"purSort", c.purSort},
             {"material", c.material},
             {"department", c.department},
             {"person", c.person},
             {"payment", c.payment},
             {"transferWay", c.transferWay},
             {"currency", c.currency}});
    return ReportBuilder(dialect).where(inTransitTotals(), v);
}

QVector<InTransitTotalRow> queryInTransitTotals(Connection &conn, const QueryCondition &where)
{
    const QueryCondition st = ReportBuilder(conn.dialect()).build(inTransitTotals(), {}, where).query;
    RecordSet rs = conn.query(st.sql, st.args);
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
