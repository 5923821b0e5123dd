/*
 * Builds and runs the grouped statement behind the goods-in-transit totals. One report definition
 * serves both steps: inTransitTotalCondition turns the filter values into a condition, and
 * queryInTransitTotals builds the statement around it, so both use the same alias and column
 * names. The overload that takes the plain values chains the two. The rows are read back by field
 * name, so a renamed column has to change in the definition and in the reading loop.
 */
#include "purchasing/closing/InTransitTotals.h"

#include "core/ReportDefinition.h"
#include "purchasing/reports/PurchaseReportParts.h"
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
    // Skipping two characters drops the alias prefix: "a.MName" comes back as MName. The
    // expression therefore has to start with a one-letter alias and a dot.
    const auto max = [&](const char *c) { return column(c, ReportColumnKind::Max, c + 2); };
    // The summed expressions carry their own COALESCE because SQL's SUM over nothing but NULLs is
    // NULL; with it such a group gives 0.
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
    d.conditions = {{{}, kInTransit, ReportCompare::Always},
                    {QStringLiteral("date"), QStringLiteral("a.InvoiceDate"), ReportCompare::Range}};
    d.conditions += reportCodes(
        {"supplier", "purSort", "material", "department", "person", "payment", "transferWay", "currency"});
    // These are the plain columns of the list above; a further plain column has to be added here
    // too. As the rate is a key, one supplier's purchases of a material at 6.83 and at 6.90 give
    // two rows.
    d.groupBy = QStringList{QStringLiteral("a.ForeignCurrCode"), QStringLiteral("a.AccRate"),
                            QStringLiteral("a.SupplierCode"), QStringLiteral("a.MNumber")};
    d.orderBy = QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.ForeignCurrCode"),
                            QStringLiteral("a.AccRate"), QStringLiteral("a.MNumber")};
    return d;
}

} // namespace

QueryCondition inTransitTotalCondition(const Dialect &dialect, const InTransitTotalConditions &c)
{
    return ReportBuilder(dialect).where(inTransitTotals(), reportCodeValues(c));
}

QVector<InTransitTotalRow> queryInTransitTotals(Connection &conn, const QueryCondition &where)
{
    // The values are left empty because the filter arrives ready-made in the condition.
    const QueryCondition st = ReportBuilder(conn.dialect()).build(inTransitTotals(), {}, where).query;
    RecordSet rs = conn.query(st.sql, st.args);
    QVector<InTransitTotalRow> out;
    out.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        InTransitTotalRow r;
        r.currencyCode = rs.trimmed(u"ForeignCurrCode");
        r.currencyName = rs.trimmed(u"ForeignCurrName");
        r.rate = rs.dec(u"AccRate");
        readSupplierMaterial(rs, r);
        // Rounding comes after the summing, so small fractions of single lines are not lost: at
        // two decimals, 0.004 and 0.004 sum to 0.008 and give 0.01, where rounding each line first
        // would give 0. The average price later divides this rounded money.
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

std::optional<Decimal> InTransitTotalRow::averagePrice() const { return averagePriceOf(money, quantity); }

QString InTransitTotalRow::rateText() const { return rate.toString(4); }

} // namespace ly
