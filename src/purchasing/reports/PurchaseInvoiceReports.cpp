/*
 * Builds the conditions and statements behind the purchase invoice reports, all reading
 * Cg_V_InvoiceBill under the alias a. Each report has one ReportDefinition that names its
 * conditions, and the filter's values travel beside it as ReportValues, matched to the conditions
 * by name. The condition functions and the queries start from the same definition and values, so a
 * condition added to a definition reaches both. The detail report gets only its condition here,
 * while the totals and the charge analysis also run their statement and unpack the rows.
 */
#include "purchasing/reports/PurchaseInvoiceReports.h"

#include "purchasing/reports/PurchaseAnalyses.h"

#include "core/ReportDefinition.h"
#include "purchasing/reports/PurchaseReportParts.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// A NULL Checker fails this test as well, since NULL <> '' is not true in SQL, so such lines stay
// out like those with an empty one.
const QString kAudited = QStringLiteral("a.Checker <> ''");

// The name is the key the filter's value is set under and must match it exactly; the column is SQL
// text and carries the alias a.
ReportCondition equal(const char *name, const char *column)
{
    return {QString::fromLatin1(name), QString::fromLatin1(column)};
}
// The condition has no name because it takes no value from the filter.
ReportCondition audited() { return {{}, kAudited, ReportCompare::Always}; }
// The name "date" is the one reportCodeValues fills from dateFrom and dateTo.
ReportCondition invoiceDates()
{
    return {QStringLiteral("date"), QStringLiteral("a.InvoiceDate"), ReportCompare::Range};
}
// The alias a is fixed: the conditions here and the columns of reportCodes are all written against
// it.
std::vector<ReportPart> invoiceLines() { return {ReportPart{QStringLiteral("Cg_V_InvoiceBill a")}}; }


// Names conditions only, with no columns or order, because this file takes nothing but the WHERE
// clause from it.
ReportDefinition invoiceDetail()
{
    ReportDefinition d;
    d.from = invoiceLines();
    d.conditions = {audited(),
                    equal("number", "a.InvoiceNum"),
                    equal("numberAsIssued", "a.InvoiceNumZs")};
    d.conditions += reportCodes({"supplier", "purSort", "material"});
    // Settled and unsettled are opposite tests of one column, kept as two flags so that raising
    // neither leaves both kinds of line in.
    d.conditions += {invoiceDates(),
                     equal("sort", "a.InvoiceSort"),
                     equal("kind", "a.InvoiceKind"),
                     {QStringLiteral("settled"), QStringLiteral("a.BanlanceDate IS NOT NULL"), ReportCompare::Flag},
                     {QStringLiteral("unsettled"), QStringLiteral("a.BanlanceDate IS NULL"), ReportCompare::Flag}};
    d.conditions += reportCodes({"department", "person"});
    d.conditions += {{QStringLiteral("quantity"), QStringLiteral("a.Quantity"), ReportCompare::DecimalRange},
                     {QStringLiteral("money"), QStringLiteral("a.MoneyBb"), ReportCompare::DecimalRange}};
    return d;
}

// Serves twice: as the source of the condition and, with columns and grouping added, as the inner
// query of queryInvoiceTotals. A code added here also needs a member of the same name in
// InvoiceTotalFilter, or setReportCodes never sets its value.
ReportDefinition invoiceTotals()
{
    ReportDefinition d;
    d.from = invoiceLines();
    d.conditions = {audited(), invoiceDates()};
    d.conditions += reportCodes(
        {"supplier", "purSort", "material", "department", "person", "payment", "transferWay", "currency"});
    return d;
}

// Narrows to the charge lines only. The goods lines of the same invoices are fetched separately in
// queryChargeAnalysis, from Cg_InvoiceSub.
ReportDefinition chargeLines()
{
    ReportDefinition d;
    d.from = invoiceLines();
    d.conditions = {audited(), {{}, QStringLiteral("a.IsCharge = 1"), ReportCompare::Always}, invoiceDates()};
    d.conditions += reportCodes({"supplier", "purSort", "material", "department", "person", "transferWay"});
    return d;
}

} // namespace

// ---------------------------------------------------------------- detail

QueryCondition invoiceDetailCondition(const Dialect &dialect, const InvoiceDetailFilter &f)
{
    ReportValues v = reportCodeValues(f);
    v.texts({{"number", f.number}, {"numberAsIssued", f.numberAsIssued}});
    // Choice 1 looks for InvoiceSort 1 and choice 2 for InvoiceSort 0. Any other choice sets no
    // value, which leaves the sort open.
    if (f.sort == 1 || f.sort == 2)
        v.set(QStringLiteral("sort"), f.sort == 1 ? 1 : 0);
    // The mapping runs the other way from the sort: choice 1 (blue) looks for InvoiceKind 0 and
    // choice 2 (red) for 1.
    if (f.kind == 1 || f.kind == 2)
        v.set(QStringLiteral("kind"), f.kind == 1 ? 0 : 1);
    // At most one of the two flags is true; for choice 0 both are false.
    v.set(QStringLiteral("settled"), f.settled == 1);
    v.set(QStringLiteral("unsettled"), f.settled == 2);
    v.range(QStringLiteral("quantity"), f.quantityFrom, f.quantityTo);
    v.range(QStringLiteral("money"), f.moneyFrom, f.moneyTo);
    return ReportBuilder(dialect).where(invoiceDetail(), v);
}

// ---------------------------------------------------------------- totals

QueryCondition invoiceTotalCondition(const Dialect &dialect, const InvoiceTotalFilter &f)
{
    return ReportBuilder(dialect).where(invoiceTotals(), reportCodeValues(f));
}

// A negative sum alone does not blank the price, only a negative quotient does: money -50 over
// quantity -10 gives 5, while -50 over 10 gives none.
std::optional<Decimal> InvoiceTotalRow::unitPrice() const
{
    std::optional<Decimal> p = priceQuotient(money, quantity, false);
    if (p && p->sign() < 0)
        return std::nullopt;
    return p;
}

QVector<InvoiceTotalRow> queryInvoiceTotals(Connection &conn, const InvoiceTotalFilter &f)
{
    // The invoiced quantity, amount, tax and amount with tax of the audited
    // invoice lines summed per currency, exchange rate, supplier and
    // material: the same currency at two rates makes two rows. The lines are
    // grouped by their codes and the names joined to the groups after, which
    // gives the rows of grouping by codes and names at a fraction of the
    // cost (a name follows from its code).
    auto grouped = std::make_shared<ReportDefinition>(invoiceTotals());
    // The outer query reads these columns back as t.ForeignCurrCode, t.AccRate and so on, so both
    // lists and the grouping below must change together.
    grouped->columns = {{.expression = QStringLiteral("a.ForeignCurrCode")},
                        {.expression = QStringLiteral("a.AccRate")},
                        {.expression = QStringLiteral("a.SupplierCode")},
                        {.expression = QStringLiteral("a.MNumber")}};
    // Each sum is named after its column, MoneyBb becoming SumMoneyBb; the outer columns and the
    // field lookups below rely on these names.
    for (const char *c : {"Quantity", "MoneyBb", "TaxMoneyBb", "TotalMoneyBb"})
        grouped->columns << ReportColumn{.field = QStringLiteral("Sum") + QLatin1String(c),
                                         .expression = QStringLiteral("a.") + QLatin1String(c),
                                         .kind = ReportColumnKind::Sum};
    grouped->groupBy = QStringList{QStringLiteral("a.ForeignCurrCode"), QStringLiteral("a.AccRate"),
                                   QStringLiteral("a.SupplierCode"), QStringLiteral("a.MNumber")};
    ReportDefinition d;
    d.columns = {
        {.field = QStringLiteral("ForeignCurrName"), .expression = QStringLiteral("COALESCE(fc.ForeignCurrName, '')")},
        {.expression = QStringLiteral("t.ForeignCurrCode")},
        {.expression = QStringLiteral("t.AccRate")},
        {.expression = QStringLiteral("t.SupplierCode")},
        {.field = QStringLiteral("SupplierName"), .expression = QStringLiteral("COALESCE(sp.SupplierName, '')")},
        {.expression = QStringLiteral("t.MNumber")},
        {.expression = QStringLiteral("g.MName")},
        {.field = QStringLiteral("Model"), .expression = QStringLiteral("g.model")},
        {.field = QStringLiteral("PurUnitName"), .expression = QStringLiteral("g.purunitname")},
        {.expression = QStringLiteral("t.SumQuantity"), .figure = ReportFigure::Quantity},
        {.expression = QStringLiteral("t.SumMoneyBb"), .figure = ReportFigure::Money},
        {.expression = QStringLiteral("t.SumTaxMoneyBb"), .figure = ReportFigure::Money},
        {.expression = QStringLiteral("t.SumTotalMoneyBb"), .figure = ReportFigure::Money}};
    // The parts are joined in order, the grouped query standing between the brackets as t. The
    // filter's conditions belong to that inner definition, so lines are narrowed before they are
    // summed. LEFT JOIN keeps a group whose code has no master record, and a code found twice in a
    // master table would repeat its group.
    d.from = {ReportPart{QStringLiteral("("), grouped},
              ReportPart{QStringLiteral(") t LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = t.ForeignCurrCode "
                                        "LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.SupplierCode "
                                        "LEFT JOIN gy_material g ON g.MNumber = t.MNumber")}};
    // Currency and rate come last, so the rows of one supplier and material at different rates
    // stand next to each other.
    d.orderBy = QStringList{QStringLiteral("t.SupplierCode"), QStringLiteral("t.MNumber"),
                            QStringLiteral("t.ForeignCurrCode"), QStringLiteral("t.AccRate")};
    const QueryCondition st = ReportBuilder(conn.dialect()).build(d, reportCodeValues(f)).query;
    RecordSet rs = conn.query(st.sql, st.args);
    QVector<InvoiceTotalRow> out;
    out.reserve(rs.recordCount());
    // The column positions are looked up once, ahead of the loop, rather than by name for every
    // row.
    const int cName = rs.fieldIndex(u"ForeignCurrName"), cCode = rs.fieldIndex(u"ForeignCurrCode"),
              cRate = rs.fieldIndex(u"AccRate"), cSup = rs.fieldIndex(u"SupplierCode"),
              cSupName = rs.fieldIndex(u"SupplierName"), cMat = rs.fieldIndex(u"MNumber"),
              cMatName = rs.fieldIndex(u"MName"), cModel = rs.fieldIndex(u"Model"), cUnit = rs.fieldIndex(u"PurUnitName"),
              cQty = rs.fieldIndex(u"SumQuantity"), cMoney = rs.fieldIndex(u"SumMoneyBb"),
              cTax = rs.fieldIndex(u"SumTaxMoneyBb"), cTotal = rs.fieldIndex(u"SumTotalMoneyBb");
    for (int i = 0; i < rs.recordCount(); ++i) {
        InvoiceTotalRow r;
        r.currencyName = rs.text(i, cName).trimmed();
        r.currency = rs.text(i, cCode).trimmed();
        // A NULL rate leaves the optional empty, which keeps a missing rate apart from a rate of
        // 0.
        if (!rs.isNull(i, cRate))
            r.rate = rs.dec(i, cRate);
        r.supplier = rs.text(i, cSup).trimmed();
        r.supplierName = rs.text(i, cSupName).trimmed();
        r.material = rs.text(i, cMat).trimmed();
        r.materialName = rs.text(i, cMatName).trimmed();
        r.model = rs.text(i, cModel).trimmed();
        r.unit = rs.text(i, cUnit).trimmed();
        r.quantity = rs.dec(i, cQty);
        r.money = rs.dec(i, cMoney);
        r.tax = rs.dec(i, cTax);
        r.total = rs.dec(i, cTotal);
        out.append(std::move(r));
    }
    return out;
}

// ---------------------------------------------------------------- charges

QueryCondition chargeAnalysisCondition(const Dialect &dialect, const ChargeAnalysisFilter &f)
{
    // Uses the definition that also forms sel in queryChargeAnalysis, so the condition describes
    // the selected charge lines, not the other lines of their invoices.
    return ReportBuilder(dialect).where(chargeLines(), reportCodeValues(f));
}

ChargeAnalysis queryChargeAnalysis(Connection &conn, const ChargeAnalysisFilter &f)
{
    // Per charge item: its selected charge lines counted and summed, and the
    // money of every line (goods and charges alike) of the invoices that
    // carry one of them, each invoice once however many such lines it has;
    // beside every row the two wholes the shares are taken of: all selected
    // charges, and the money of every invoice that carries any of them.
    auto selected = std::make_shared<ReportDefinition>(chargeLines());
    // InvoiceMainID leads from a charge line to its whole invoice; the other columns feed the
    // count, name and sum per item.
    for (const char *c : {"a.InvoiceMainID", "a.MNumber", "a.MName", "a.MoneyBb"})
        selected->columns << ReportColumn{.expression = QLatin1String(c)};
    const auto sum = [&conn](const char *money) {
        return conn.dialect().sum(QLatin1String(money), Dialect::kPriceScale);
    };
    ReportDefinition d;
    // Say invoice 7 has freight lines of 30 and 20 and goods of 950. Then items holds freight with
    // LineCount 2 and ChargeMoney 50, and inv holds 1000 for the invoice. DISTINCT reduces the two
    // freight lines to one pair of item and invoice, so itemMoney gives 1000; without it the join
    // would count the invoice twice and give 2000. MAX(MName) picks one name, as the grouping is
    // by code alone.
    d.lead = {
        ReportPart{QStringLiteral("WITH sel AS ("), selected},
        ReportPart{QStringLiteral("), items AS (SELECT MNumber, MAX(MName) AS MName, COUNT(*) AS LineCount, "
                                  "%1 AS ChargeMoney FROM sel GROUP BY MNumber), "
                                  "inv AS (SELECT s.InvoiceMainID, %2 AS Money FROM Cg_InvoiceSub s "
                                  "WHERE s.InvoiceMainID IN (SELECT InvoiceMainID FROM sel) GROUP BY s.InvoiceMainID), "
                                  "itemMoney AS (SELECT x.MNumber, %3 AS InvoiceMoney FROM "
                                  "(SELECT DISTINCT MNumber, InvoiceMainID FROM sel) x "
                                  "JOIN inv v ON v.InvoiceMainID = x.InvoiceMainID GROUP BY x.MNumber) ")
                       .arg(sum("MoneyBb"), sum("s.MoneyBb"), sum("v.Money"))}};
    // The two wholes are summed from items and inv, not from the result rows. An invoice of 1000
    // with both freight and insurance shows 1000 on each of the two rows, but counts once in
    // InvoiceTotalMoney.
    d.columns = {
        {.expression = QStringLiteral("i.MNumber")},
        {.expression = QStringLiteral("i.MName")},
        {.expression = QStringLiteral("i.LineCount")},
        {.expression = QStringLiteral("i.ChargeMoney"), .figure = ReportFigure::Money},
        {.expression = QStringLiteral("m.InvoiceMoney"), .figure = ReportFigure::Money},
        {.field = QStringLiteral("SumChargeMoney"),
         .expression = QStringLiteral("(SELECT %1 FROM items)").arg(sum("ChargeMoney"))},
        {.field = QStringLiteral("InvoiceTotalMoney"), .expression = QStringLiteral("(SELECT %1 FROM inv)").arg(sum("Money"))}};
    d.from = {ReportPart{QStringLiteral("items i LEFT JOIN itemMoney m ON m.MNumber = i.MNumber")}};
    d.orderBy = QStringList{QStringLiteral("i.MNumber")};
    const QueryCondition st = ReportBuilder(conn.dialect()).build(d, reportCodeValues(f)).query;
    RecordSet rs = conn.query(st.sql, st.args);
    ChargeAnalysis out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ChargeAnalysisRow r;
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.lines = rs.toInt64(u"LineCount");
        r.chargeMoney = rs.dec(u"ChargeMoney");
        r.invoiceMoney = rs.dec(u"InvoiceMoney");
        // Every row carries the same two wholes, so each pass stores the same values again; with
        // no rows they keep their initial values.
        out.chargeTotal = rs.dec(u"SumChargeMoney");
        out.invoiceTotal = rs.dec(u"InvoiceTotalMoney");
        out.rows.append(std::move(r));
    }
    // The second share is taken of the money of all charge-bearing invoices, not of the row's own
    // invoiceMoney. A charge of 50 with 200 of charges and 1000 of invoices in all is 25 percent
    // and 5 percent.
    for (ChargeAnalysisRow &r : out.rows) {
        r.shareOfCharges = sharePercent(r.chargeMoney, out.chargeTotal);
        r.shareOfInvoices = sharePercent(r.chargeMoney, out.invoiceTotal);
    }
    return out;
}

} // namespace ly
