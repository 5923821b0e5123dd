/*
 * Builds the purchase reports as ReportDefinition objects, lets the database group and sum, and
 * works out shares, average prices and price differences afterwards in Decimal. A report query
 * fills a definition, hands it to run with the filter's values and walks the record set into plain
 * rows; the integrated statistics take one step more, through a procedure called by name.
 * Conditions and values meet by name, so a name such as "close" must be the same text on both
 * sides. Shares need a total over finished rows, so they are filled in by a second pass.
 */
#include "purchasing/reports/PurchaseAnalyses.h"

#include "core/ReportDefinition.h"
#include "purchasing/reports/PurchaseReportParts.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Procedures.h"

#include <QHash>
#include <QStringList>

namespace ly {

namespace {

// NULL, empty and all-space Checker values count alike as not audited. The term names the alias a,
// so a statement that uses it must give its view that alias.
const QString kAudited = QStringLiteral("TRIM(COALESCE(a.Checker, '')) <> ''");

// The condition has no name because no filter value switches it on or off: the term goes in as it
// stands.
ReportCondition always(const QString &term) { return {{}, term, ReportCompare::Always}; }
// The reports share the one name "date" for their period and differ in the column it limits, such
// as a.InvoiceDate or a.OrderFormDate.
ReportCondition dates(const QString &column) { return {QStringLiteral("date"), column, ReportCompare::Range}; }
// Without a field name the result is read under the column's own name: a.MNumber comes back as
// MNumber. A computed expression needs a field, or the reading loop has no name to ask for.
ReportColumn plain(const QString &expr, const QString &field = {}) { return {.field = field, .expression = expr}; }
// The expression is passed bare, without SUM around it; the kind tells the builder to add it up.
ReportColumn sumOf(const QString &expr, const QString &field)
{
    return {.field = field, .expression = expr, .kind = ReportColumnKind::Sum};
}
// A source of one part, for a statement that reads straight from a view or a join and has no
// statement nested in it.
std::vector<ReportPart> view(const QString &from) { return {ReportPart{from}}; }

// The currency an invoice of alias `invoice` is in: its own, or the standard
// one when it names none.
QString invoiceCurrency(const QString &invoice)
{
    // A blank code becomes NULL and so falls through to the subselect. MIN keeps that subselect to
    // one value even when several currencies carry the flag, where a bare column could return
    // several rows and fail.
    return QStringLiteral("COALESCE(NULLIF(TRIM(%1.ForeignCurrCode), ''), (SELECT MIN(sc.ForeignCurrCode) "
                          "FROM Gy_ForeignCurrency sc WHERE sc.StandardFlag = 1))")
        .arg(invoice);
}
// A sum of amounts in each invoice's own currency: blank for a group of two.
ReportColumn sumInCurrency(const QString &expr, const QString &field, const QString &currency)
{
    ReportColumn c = sumOf(expr, field);
    // The currency expression travels beside the sum, so that the builder can tell a group in one
    // currency from a group in two.
    c.currency = currency;
    return c;
}

// The builder writes the SQL for the connection's dialect and returns the values apart from the
// text, so filter values reach the engine as arguments.
RecordSet run(Connection &conn, const ReportDefinition &d, const ReportValues &v)
{
    const QueryCondition q = ReportBuilder(conn.dialect()).build(d, v).query;
    return conn.query(q.sql, q.args);
}

std::optional<Decimal> decOrNull(const RecordSet &rs, QStringView field)
{
    // Keeps "no figure" apart from a figure of 0, which the rows show as different things.
    if (rs.isNull(field))
        return std::nullopt;
    return rs.dec(field);
}

// A sum read as the decimal it stands for: SQLite adds in binary floating
// point, where 0.1 + 0.2 - 0.3 leaves a hair that is no quantity (and no
// divisor) at all.
std::optional<Decimal> sumOrNull(const RecordSet &rs, QStringView field, int scale)
{
    // Rounding here matters to the callers that divide: a leftover of about 0.00000000000000005
    // becomes 0, so priceQuotient returns nothing instead of a huge price.
    const std::optional<Decimal> v = decOrNull(rs, field);
    return v ? std::optional<Decimal>(v->rounded(scale)) : std::nullopt;
}

} // namespace

QString sharePercent(const Decimal &part, const Decimal &whole)
{
    // A whole of 0 arises with no amounts at all, or when red documents cancel the others; the
    // division below must not be reached then.
    if (whole.isZero())
        return QStringLiteral("0.0000");
    // Multiplying before dividing keeps the precision: 25 of 200 is 2500 / 200, shown as 12.5000.
    // A negative part gives a negative share.
    return (part * Decimal(100) / whole).toString(4);
}

std::optional<Decimal> priceQuotient(const Decimal &money, const Decimal &quantity, bool positiveOnly)
{
    if (quantity.isZero())
        return std::nullopt;
    const Decimal q = money / quantity;
    // Looks at the sign of the quotient, not of the money: -30 over 10 is dropped, while -30 over
    // -10 gives 3 and stays.
    if (positiveOnly && q.sign() <= 0)
        return std::nullopt;
    return q;
}

// ---------------------------------------------------------------- integrated statistics

QVariantList IntegrationFilter::toArgs() const
{
    // An invalid date goes out as a null value, which fromArgs turns back into an invalid date, so
    // an open end of the period survives the round trip.
    const auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    // The order is the contract with fromArgs, which reads the same values by position 0 to 8. A
    // new argument has to be added in both.
    return {date(dateFrom), date(dateTo), supplier, purSort, material, department, person, transferWay,
            int(grouping)};
}

IntegrationFilter IntegrationFilter::fromArgs(const QVariantList &args)
{
    // A list that is too short reads as null values, so omitted trailing arguments mean no
    // condition.
    const auto at = [&args](int i) { return i < args.size() ? args.at(i) : QVariant(); };
    IntegrationFilter f;
    f.dateFrom = at(0).toDate();
    f.dateTo = at(1).toDate();
    f.supplier = at(2).toString();
    f.purSort = at(3).toString();
    f.material = at(4).toString();
    f.department = at(5).toString();
    f.person = at(6).toString();
    f.transferWay = at(7).toString();
    // A missing grouping means 1, by supplier. Text that is no number converts to 0 and is refused
    // by the check below.
    const int g = at(8).isNull() ? 1 : at(8).toInt();
    // This range check also guards the group table in CG_SP_Integration, which is indexed with the
    // grouping less 1.
    if (g < 1 || g > 4)
        throw std::invalid_argument("CG_SP_Integration: grouping must be 1 to 4");
    f.grouping = IntegrationGrouping(g);
    return f;
}

QString integrationGridCode(IntegrationGrouping g)
{
    // The enum numbers are part of the grid codes: grouping 2 gives Cg_Integration2. Renumbering
    // the enum would point a grouping at another layout.
    return QStringLiteral("Cg_Integration%1").arg(int(g));
}

// Nests three statements: the innermost lists receipt and invoice lines in one common shape, the
// middle one sums them by group key and material, and the outer one looks up names. Joining the
// names after the sums means the lookups run on grouped rows and not on every line.
RecordSet CG_SP_Integration(Connection &conn, const QVariantList &args)
{
    const IntegrationFilter f = IntegrationFilter::fromArgs(args);
    const Dialect &d = conn.dialect();

    // The group key of a line, and how the outer statement names it.
    struct Group {
        // The key is the column on the document, codeAs and nameAs are the result columns, and the
        // last three say where the name is looked up. These texts go into the SQL as they are, so
        // they must stay fixed literals.
        const char *key, *codeAs, *nameAs, *table, *tableKey, *tableName;
    };
    // The order follows IntegrationGrouping 1 to 3, and the arrays in queryIntegration follow the
    // same order.
    static const Group kGroups[] = {
        {"a.SupplierCode", "SupplierCode", "SupplierName", "Gy_Supplier", "SupplierCode", "SupplierName"},
        {"a.DeptCode", "DeptCode", "DeptName", "Gy_Department", "DeptCode", "DeptName"},
        {"a.PersonCode", "PersonCode", "PersonName", "Gy_Person", "PersonCode", "PersonName"},
    };
    // Grouping by material has no entry in the table, so a null pointer stands for "no group
    // columns" in the rest of the function.
    const Group *group = f.grouping == IntegrationGrouping::Material ? nullptr : &kGroups[int(f.grouping) - 1];
    // NULL and empty codes fall into one group. When grouping by material the key is a constant,
    // so the middle statement in effect groups by material alone.
    const QString key = group ? QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(group->key)) : QStringLiteral("''");
    // The cast gives the NULL a decimal type, so that the placeholder columns of one branch match
    // the figures of the other in the UNION ALL.
    const QString none = d.castDecimal(QStringLiteral("NULL"));

    // One branch per kind of document, on its own tables, a row per line:
    // its audit, dates and supplier, then the line terms both share. A class
    // is matched through the material file, so no branch joins it.
    const auto branch = [&](const QString &from, const QString &dateColumn, const QString &materialColumn,
                            const QVector<ReportColumn> &sums) {
        auto b = std::make_shared<ReportDefinition>();
        // UNION ALL pairs columns by position, so both branches must list their sums in the same
        // order: RQ, RM, IQ, IY, IB, IC.
        b->columns = QVector<ReportColumn>{plain(key, QStringLiteral("GroupCode")),
                                           plain(materialColumn, QStringLiteral("MNumber"))} +
                     sums;
        b->from = view(from);
        // A NULL Checker fails this comparison too, since NULL <> '' is not true in SQL.
        b->conditions = {always(QStringLiteral("a.Checker <> ''")),
                         dates(dateColumn),
                         {QStringLiteral("supplier"), QStringLiteral("a.SupplierCode")},
                         {QStringLiteral("purSort"), QStringLiteral("pursortcode"), ReportCompare::Prefix,
                          materialColumn + QStringLiteral(" IN (SELECT MNumber FROM gy_material WHERE %1)")},
                         {QStringLiteral("material"), materialColumn},
                         {QStringLiteral("department"), QStringLiteral("a.DeptCode")},
                         {QStringLiteral("person"), QStringLiteral("a.PersonCode")},
                         {QStringLiteral("transferWay"), QStringLiteral("a.TransferWayCode")}};
        return b;
    };
    // Receipt money in the standard currency at the rate stored on the
    // notice's order; a notice without an order (or whose order has no rate)
    // is in the standard currency already.
    const auto receipts = branch(
        QStringLiteral("Cg_PurReciptSub s JOIN Cg_PurReciptMain a ON a.PurReciptMainID = s.PurReciptMainID "
                       "LEFT JOIN Cg_OrderFormMain o ON o.OrderFormMainID = a.OrderFormMainID "
                       "LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = o.ForeignCurrCode"),
        QStringLiteral("a.PurReciptDate"), QStringLiteral("s.MNumber"),
        {plain(QStringLiteral("s.Quantity"), QStringLiteral("RQ")),
         plain(QStringLiteral("(COALESCE(CASE WHEN o.OrderFormMainID IS NULL THEN NULL "
                              "WHEN COALESCE(fc.ConvertFlag, 0) = 1 THEN s.PurReciptMoney * 1.0 / NULLIF(o.AccRate, 0) "
                              "ELSE s.PurReciptMoney * o.AccRate END, s.PurReciptMoney))"),
               QStringLiteral("RM")),
         plain(none, QStringLiteral("IQ")), plain(none, QStringLiteral("IY")), plain(none, QStringLiteral("IB")),
         plain(QStringLiteral("CAST(NULL AS VARCHAR(10))"), QStringLiteral("IC"))});
    // Mirrors the receipts branch with the first two figures empty. Invoice lines carry their own
    // standard-currency amount, so no rate is applied here.
    const auto invoices =
        branch(QStringLiteral("Cg_InvoiceSub s JOIN Cg_InvoiceMain a ON a.InvoiceMainID = s.InvoiceMainID"),
               QStringLiteral("a.InvoiceDate"), QStringLiteral("s.Mnumber"),
               {plain(none, QStringLiteral("RQ")), plain(none, QStringLiteral("RM")),
                plain(QStringLiteral("s.Quantity"), QStringLiteral("IQ")),
                plain(QStringLiteral("s.MoneyYb"), QStringLiteral("IY")),
                plain(QStringLiteral("s.MoneyBb"), QStringLiteral("IB")),
                plain(invoiceCurrency(QStringLiteral("a")), QStringLiteral("IC"))});

    auto sums = std::make_shared<ReportDefinition>();
    // SUM skips NULL, so each branch's placeholders leave the other's figures alone. Receipt lines
    // of 5 and 7 and an invoice line of 10 give received 12 and invoiced 10 in a single row.
    sums->columns = {plain(QStringLiteral("u.GroupCode")),
                     plain(QStringLiteral("u.MNumber")),
                     sumOf(QStringLiteral("u.RQ"), QStringLiteral("SumReciptQuan")),
                     sumOf(QStringLiteral("u.RM"), QStringLiteral("TotalReciptMoney")),
                     sumOf(QStringLiteral("u.IQ"), QStringLiteral("SumInvoiceQuan")),
                     sumInCurrency(QStringLiteral("u.IY"), QStringLiteral("TotalInvoiceMoneyYb"), QStringLiteral("u.IC")),
                     sumOf(QStringLiteral("u.IB"), QStringLiteral("TotalInvoiceMoneyBb"))};
    // The parts are written out in turn, text first and then the nested statement: "(" receipts "
    // UNION ALL " invoices ") u".
    sums->from = {ReportPart{QStringLiteral("("), receipts}, ReportPart{QStringLiteral(" UNION ALL "), invoices},
                  ReportPart{QStringLiteral(") u")}};
    sums->groupBy = QStringList{QStringLiteral("u.GroupCode"), QStringLiteral("u.MNumber")};

    ReportDefinition top;
    QString joins;
    if (group) {
        // The lookup is a left join, so a code that is missing from its table keeps its row and
        // shows an empty name.
        top.columns << plain(QStringLiteral("t.GroupCode"), QLatin1String(group->codeAs))
                    << plain(QStringLiteral("COALESCE(n.%1, '')").arg(QLatin1String(group->tableName)),
                             QLatin1String(group->nameAs));
        joins = QStringLiteral(" LEFT JOIN %1 n ON n.%2 = t.GroupCode")
                    .arg(QLatin1String(group->table), QLatin1String(group->tableKey));
    }
    top.columns << plain(QStringLiteral("t.MNumber")) << plain(QStringLiteral("g.MName"))
                << plain(QStringLiteral("g.model"), QStringLiteral("Model"))
                << plain(QStringLiteral("g.purunitname"), QStringLiteral("PurUnitName"));
    // The sums are already made in the middle statement; here they are passed on by name and must
    // not be summed again.
    for (const char *sum :
         {"SumReciptQuan", "TotalReciptMoney", "SumInvoiceQuan", "TotalInvoiceMoneyYb", "TotalInvoiceMoneyBb"})
        top.columns << plain(QStringLiteral("t.") + QLatin1String(sum));
    top.from = {ReportPart{QStringLiteral("("), sums},
                ReportPart{QStringLiteral(") t LEFT JOIN gy_material g ON g.MNumber = t.MNumber") + joins}};
    top.orderBy = QStringList{QStringLiteral("t.GroupCode"), QStringLiteral("t.MNumber")};

    return run(conn, top, reportCodeValues(f));
}

void registerPurchaseAnalysisProcedures()
{
    // queryIntegration asks for the procedure by this same text, so the two must change together.
    ProcedureRegistry::instance().add(QStringLiteral("CG_SP_Integration"), &CG_SP_Integration);
}

QVector<IntegrationRow> queryIntegration(Connection &conn, const IntegrationFilter &f)
{
    RecordSet rs = conn.callProc(QStringLiteral("CG_SP_Integration"), f.toArgs());
    static const char16_t *const kCode[] = {u"SupplierCode", u"DeptCode", u"PersonCode"};
    static const char16_t *const kName[] = {u"SupplierName", u"DeptName", u"PersonName"};
    // Turns the grouping into an index: 0 to 2 pick the code and name columns, 3 stands for
    // material.
    const int g = int(f.grouping) - 1;
    QVector<IntegrationRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        IntegrationRow r;
        // The result has no group columns when grouping by material, so they must not be read
        // then.
        if (g < 3) {
            r.groupCode = rs.trimmed(kCode[g]);
            r.groupName = rs.trimmed(kName[g]);
        }
        readMaterial(rs, r);
        // Quantities and amounts are rounded to different scales; a missing sum stays empty and
        // does not become 0.
        r.receivedQuantity = sumOrNull(rs, u"SumReciptQuan", Dialect::kQuantityScale);
        r.receivedMoney = sumOrNull(rs, u"TotalReciptMoney", Dialect::kAmountScale);
        r.invoicedQuantity = sumOrNull(rs, u"SumInvoiceQuan", Dialect::kQuantityScale);
        r.invoicedMoneyYb = sumOrNull(rs, u"TotalInvoiceMoneyYb", Dialect::kAmountScale);
        r.invoicedMoneyBb = sumOrNull(rs, u"TotalInvoiceMoneyBb", Dialect::kAmountScale);
        out.append(r);
    }
    return out;
}

// ---------------------------------------------------------------- money share

QVector<FundShareRow> queryFundShare(Connection &conn, const FundShareFilter &f)
{
    ReportDefinition d;
    d.columns = {plain(QStringLiteral("a.MNumber")),
                 plain(QStringLiteral("a.MName")),
                 plain(QStringLiteral("a.Model")),
                 plain(QStringLiteral("a.PurUnitName")),
                 sumOf(QStringLiteral("a.Quantity"), QStringLiteral("SumQuantity")),
                 sumInCurrency(QStringLiteral("a.MoneyYb"), QStringLiteral("SumMoneyYb"), invoiceCurrency(QStringLiteral("a"))),
                 sumOf(QStringLiteral("a.MoneyBb"), QStringLiteral("SumMoneyBb"))};
    d.from = view(QStringLiteral("Cg_V_InvoiceBill a"));
    d.conditions = {always(kAudited), dates(QStringLiteral("a.InvoiceDate"))};
    d.conditions += reportCodes(
        {"supplier", "purSort", "material", "department", "person", "payment", "transferWay", "currency"});
    // The descriptive columns are part of the key, so a material that the view shows under two
    // names comes out as two rows, each with its own share.
    d.groupBy = QStringList{QStringLiteral("a.MNumber"), QStringLiteral("a.MName"), QStringLiteral("a.Model"),
                            QStringLiteral("a.PurUnitName")};
    // Groups come in the order of their keys, whatever plan the engine takes.
    d.orderBy = d.groupBy;
    RecordSet rs = run(conn, d, reportCodeValues(f));
    QVector<FundShareRow> out;
    // Adds up while reading, so no share can be known before the last row. Amounts of 150 and 50
    // make 200 and then shares of 75.0000 and 25.0000.
    Decimal total;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        FundShareRow r;
        readMaterial(rs, r);
        r.quantity = sumOrNull(rs, u"SumQuantity", Dialect::kQuantityScale);
        r.moneyYb = sumOrNull(rs, u"SumMoneyYb", Dialect::kAmountScale);
        r.moneyBb = sumOrNull(rs, u"SumMoneyBb", Dialect::kAmountScale);
        // A row without an amount adds 0 to the total; it stays in the result with the share
        // 0.0000.
        total += r.moneyBb.value_or(Decimal());
        out.append(r);
    }
    // The total is the sum of the rows' amounts: every line that meets the
    // conditions falls in exactly one row.
    for (FundShareRow &r : out)
        r.share = sharePercent(r.moneyBb.value_or(Decimal()), total);
    return out;
}

// ---------------------------------------------------------------- supplier by material

namespace {

// Sums by supplier and material, each row with its share of its material's
// amount. The money column and the view are fixed names from the callers.
template <class Row>
QVector<Row> supplierMaterialShares(Connection &conn, ReportDefinition d, const ReportValues &v,
                                    const QString &moneyColumn, const QString &view, bool positivePriceOnly)
{
    // The caller's definition is a copy that brings only conditions; columns, source, grouping and
    // order are set here. The conditions must use the alias a, which is given to the view below.
    d.columns = {plain(QStringLiteral("a.SupplierCode")), plain(QStringLiteral("a.SupplierName")),
                 plain(QStringLiteral("a.MNumber")), sumOf(QStringLiteral("a.Quantity"), QStringLiteral("SumQuantity")),
                 sumOf(QStringLiteral("a.") + moneyColumn, QStringLiteral("TotalMoney"))};
    d.from = {ReportPart{view + QStringLiteral(" a")}};
    d.groupBy =
        QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.SupplierName"), QStringLiteral("a.MNumber")};
    d.orderBy = d.groupBy;
    RecordSet rs = run(conn, d, v);
    QVector<Row> out;
    // Totals cover just the rows that pass the conditions. Two suppliers with 300 and 100 of one
    // material get 75.0000 and 25.0000; leave the second out by a filter and the first gets
    // 100.0000.
    QHash<QString, Decimal> materialTotal;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Row r;
        r.supplier = rs.trimmed(u"SupplierCode");
        r.supplierName = rs.trimmed(u"SupplierName");
        r.material = rs.trimmed(u"MNumber");
        r.quantity = sumOrNull(rs, u"SumQuantity", Dialect::kQuantityScale);
        r.money = sumOrNull(rs, u"TotalMoney", Dialect::kAmountScale);
        // A missing quantity counts as 0 and gives no price. Missing money counts as 0 as well,
        // which gives a price of 0 or, with positivePriceOnly, none.
        r.averagePrice = priceQuotient(r.money.value_or(Decimal()), r.quantity.value_or(Decimal()), positivePriceOnly);
        // The key is in upper case so that spellings of a code that differ only in case share one
        // total; the second pass must look it up the same way.
        materialTotal[r.material.toUpper()] += r.money.value_or(Decimal());
        out.append(r);
    }
    for (Row &r : out)
        r.share = sharePercent(r.money.value_or(Decimal()), materialTotal.value(r.material.toUpper()));
    return out;
}

} // namespace

// ---------------------------------------------------------------- order material

QVector<OrderMaterialRow> queryOrderMaterial(Connection &conn, const OrderMaterialFilter &f)
{
    ReportDefinition d;
    d.conditions = {always(kAudited), dates(QStringLiteral("a.OrderFormDate"))};
    d.conditions += reportCodes({"orderType", "material"});
    // Trimming and COALESCE make NULL and spaces equal to empty, so an order counts as open until
    // CloseMan holds real text.
    d.conditions.append(
        {QStringLiteral("close"), QStringLiteral("TRIM(COALESCE(a.CloseMan, ''))"), ReportCompare::State});
    ReportValues v = reportCodeValues(f);
    // The window's own enum is translated into the builder's, and whatever is neither open nor
    // closed means no restriction.
    v.state(QStringLiteral("close"), f.close == OrderCloseState::Open     ? ReportState::Open
                                     : f.close == OrderCloseState::Closed ? ReportState::Done
                                                                          : ReportState::All);
    // With false, a quotient of 0 or below is still shown as an average price; only a quantity of
    // 0 leaves it empty.
    return supplierMaterialShares<OrderMaterialRow>(conn, d, v, QStringLiteral("MoneyTotalBb"),
                                                    QStringLiteral("Cg_V_OrderForm"), false);
}

// ---------------------------------------------------------------- supplier prices

QVector<SupplierPriceRow> querySupplierPrices(Connection &conn, const SupplierPriceFilter &f)
{
    ReportDefinition d;
    d.conditions = {always(kAudited), dates(QStringLiteral("a.InvoiceDate"))};
    d.conditions += reportCodes({"supplier", "material"});
    // With true, a supplier whose red invoices outweigh the others in money but not in quantity
    // gets no average price, while the row and its share remain.
    return supplierMaterialShares<SupplierPriceRow>(conn, d, reportCodeValues(f), QStringLiteral("MoneyBb"),
                                                    QStringLiteral("Cg_V_InvoiceBill"), true);
}

// ---------------------------------------------------------------- material prices

Decimal MaterialPriceRow::costWithCharges() const { return money.value_or(Decimal()) + charges.value_or(Decimal()); }
Decimal MaterialPriceRow::costAtReference() const { return consultCost * quantity; }
// Above 0 when the goods cost more than the reference. Money 950, charges 50, reference cost 9 and
// quantity 100 give 1000 - 900 = 100.
Decimal MaterialPriceRow::difference() const { return costWithCharges() - costAtReference(); }

QVector<MaterialPriceRow> queryMaterialPrices(Connection &conn, const MaterialPriceFilter &f)
{
    ReportDefinition d;
    d.columns = {plain(QStringLiteral("a.ConsultCost")),
                 plain(QStringLiteral("a.MName")),
                 plain(QStringLiteral("a.MNumber")),
                 sumOf(QStringLiteral("a.Quantity"), QStringLiteral("SumQuantity")),
                 sumOf(QStringLiteral("a.MoneyBb"), QStringLiteral("SumMoneyBb")),
                 sumOf(QStringLiteral("a.DistributeCharge"), QStringLiteral("ChargeMoney"))};
    d.from = view(QStringLiteral("Cg_V_InvoiceBill a"));
    d.conditions = {always(kAudited), dates(QStringLiteral("a.InvoiceDate"))};
    d.conditions += reportCodes({"supplier", "purSort", "material"});
    // The reference cost is part of the key, so each row has exactly one to multiply by; a
    // material shown with two reference costs gives two rows.
    d.groupBy = QStringList{QStringLiteral("a.ConsultCost"), QStringLiteral("a.MName"), QStringLiteral("a.MNumber")};
    d.orderBy = d.groupBy;
    RecordSet rs = run(conn, d, reportCodeValues(f));
    QVector<MaterialPriceRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        MaterialPriceRow r;
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.consultCost = rs.dec(u"ConsultCost");
        r.quantity = rs.dec(u"SumQuantity").rounded(Dialect::kQuantityScale);
        r.money = sumOrNull(rs, u"SumMoneyBb", Dialect::kAmountScale);
        r.charges = sumOrNull(rs, u"ChargeMoney", Dialect::kAmountScale);
        out.append(r);
    }
    return out;
}

// ---------------------------------------------------------------- quotation comparison

QuotationMode quotationModeOf(const QString &itemText)
{
    const QString t = itemText.trimmed();
    if (t == u"全部")
        return QuotationMode::All;
    if (t == u"与参考报价比")
        return QuotationMode::Reference;
    if (t == u"与平均报价比")
        return QuotationMode::Average;
    return QuotationMode::Lowest;
}

// The reverse of quotationModeOf: the texts must match there character for character, or a mode
// turned into text and back ends up as the lowest-price mode.
QString quotationModeText(QuotationMode mode)
{
    switch (mode) {
    case QuotationMode::All:
        return QStringLiteral("全部");
    case QuotationMode::Reference:
        return QStringLiteral("与参考报价比");
    case QuotationMode::Average:
        return QStringLiteral("与平均报价比");
    // Leaves the switch for the return below, so a value outside the enum still gets a text.
    // Without a default label, compilers can warn when a new mode is not handled.
    case QuotationMode::Lowest:
        break;
    }
    return QStringLiteral("与最小报价比");
}

// Each single mode shows two keys that lie three apart, such as 006 and 009; All shows the three
// pairs together.
QStringList quotationShownKeys(QuotationMode mode)
{
    switch (mode) {
    case QuotationMode::All:
        return {QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007"),
                QStringLiteral("008"), QStringLiteral("009"), QStringLiteral("010")};
    case QuotationMode::Reference:
        return {QStringLiteral("005"), QStringLiteral("008")};
    case QuotationMode::Average:
        return {QStringLiteral("006"), QStringLiteral("009")};
    case QuotationMode::Lowest:
        break;
    }
    return {QStringLiteral("007"), QStringLiteral("010")};
}

QStringList quotationHiddenKeys(QuotationMode mode)
{
    QStringList hidden;
    const QStringList shown = quotationShownKeys(mode);
    // Pads the number to three digits, so 5 becomes "005" and 10 becomes "010". For the average
    // mode this leaves 005, 007, 008 and 010; for All it leaves nothing.
    for (int i = 5; i <= 10; ++i)
        if (const QString k = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')); !shown.contains(k))
            hidden << k;
    return hidden;
}

// With a price of 12 and a reference cost of 10 this is 2; a line without a price gives -10.
Decimal QuotationRow::toReference() const { return price.value_or(Decimal()) - consultCost; }
Decimal QuotationRow::toAverage() const { return price.value_or(Decimal()) - average.value_or(Decimal()); }
Decimal QuotationRow::toLowest() const { return price.value_or(Decimal()) - lowest.value_or(Decimal()); }

// Runs two statements over the same view and conditions, one for the figures by material and one
// for the lines, and joins them in memory. The lowest and average prices therefore come only from
// quotations the filter lets through.
QVector<QuotationRow> queryQuotations(Connection &conn, const QuotationFilter &f)
{
    ReportDefinition d;
    d.from = view(QStringLiteral("Cg_V_AskPriceBill a"));
    d.conditions = {{QStringLiteral("request"), QStringLiteral("a.AskPriceNum")}, dates(QStringLiteral("a.AskPriceDate"))};
    d.conditions += reportCodes({"purSort", "material"});
    ReportValues v = reportCodeValues(f);
    // The value belongs to the "request" condition above and must be set under the same name.
    v.set(QStringLiteral("request"), f.requestNumber);
    // A line quoted without a price (or at 0) is no quotation of a price: it
    // counts in neither figure, so it never becomes the lowest.
    ReportDefinition byMaterialDef = d;
    // The definition was copied before the line columns and the line order were added, so it holds
    // just the source and the conditions. Prices of 0, 8 and 12 give a lowest of 8 and an average
    // of 10.
    byMaterialDef.columns = {plain(QStringLiteral("a.MNumber")),
                             plain(QStringLiteral("MIN(NULLIF(a.Price, 0))"), QStringLiteral("MinPrice")),
                             plain(QStringLiteral("AVG(NULLIF(a.Price, 0))"), QStringLiteral("AvgPrice"))};
    byMaterialDef.groupBy = QStringList{QStringLiteral("a.MNumber")};
    RecordSet figures = run(conn, byMaterialDef, v);
    for (const char *c : {"a.AskPriceMainID", "a.AskPriceSubID", "a.SupplierName", "a.MNumber", "a.Price", "a.Quantity",
                          "a.GiveDate", "a.ConsultCost", "a.Consent", "a.TransferWayName", "a.PayName"})
        d.columns << plain(QLatin1String(c));
    // Added after the copy was taken: ordering the grouped statement by these ids would fail, as
    // they are not part of its key.
    d.orderBy = QStringList{QStringLiteral("a.AskPriceMainID"), QStringLiteral("a.AskPriceSubID")};
    RecordSet rs = run(conn, d, v);
    struct Figures {
        std::optional<Decimal> lowest, average;
    };
    QHash<QString, Figures> byMaterial;
    // The figures are taken as the engine returns them, without rounding, and are stored under the
    // trimmed, upper-case code used for the lookup below.
    for (figures.moveFirst(); !figures.eof(); figures.moveNext())
        byMaterial.insert(figures.trimmed(u"MNumber").toUpper(),
                          {decOrNull(figures, u"MinPrice"), decOrNull(figures, u"AvgPrice")});
    QVector<QuotationRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QuotationRow r;
        r.requestId = rs.toInt64(u"AskPriceMainID");
        r.lineId = int(rs.toInt64(u"AskPriceSubID"));
        r.supplierName = rs.trimmed(u"SupplierName");
        r.material = rs.trimmed(u"MNumber");
        r.price = decOrNull(rs, u"Price");
        r.quantity = decOrNull(rs, u"Quantity");
        r.giveDate = rs.date(u"GiveDate");
        r.consultCost = rs.dec(u"ConsultCost");
        r.consent = rs.trimmed(u"Consent");
        r.transferWayName = rs.trimmed(u"TransferWayName");
        r.payName = rs.trimmed(u"PayName");
        // A material without an entry gets a default Figures, with both values empty.
        const Figures fig = byMaterial.value(r.material.toUpper());
        r.average = fig.average;
        r.lowest = fig.lowest;
        out.append(r);
    }
    return out;
}

std::optional<PurchaseMaterial> findPurchaseMaterial(Connection &conn, const QString &code)
{
    // A blank code is answered without asking the database.
    if (code.trimmed().isEmpty())
        return std::nullopt;
    // An exact match on the trimmed code, passed as a bound argument; unlike a class code it
    // matches no prefix.
    RecordSet rs = conn.query(QStringLiteral("SELECT MNumber, MName, Model, PurUnitName FROM Cg_V_Material WHERE MNumber = ?"),
                              {code.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    // The fields are filled by position, so this order must follow the member order of
    // PurchaseMaterial: code, name, model, unit.
    return PurchaseMaterial{rs.trimmed(u"MNumber"), rs.trimmed(u"MName"), rs.trimmed(u"Model"), rs.trimmed(u"PurUnitName")};
}

} // namespace ly
