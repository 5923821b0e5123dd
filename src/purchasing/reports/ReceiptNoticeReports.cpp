/*
 * Builds and runs the receipt notice reports on Cg_V_PurRecipt: a list of receipt lines, and
 * totals per supplier and material. The detail's condition and its rows come from one definition
 * filled by valuesOf. The totals go in two steps, receiptTotalCondition making the WHERE clause
 * and receiptTotalStatement setting it into the grouped statement that queryReceiptTotal runs. The
 * last functions lay out heading text in padded pieces.
 */
#include "purchasing/reports/ReceiptNoticeReports.h"

#include "core/FieldChecks.h"
#include "core/ReportDefinition.h"
#include "purchasing/reports/PurchaseReportParts.h"
#include "db/Connection.h"
#include "print/TextWidth.h"

namespace ly {

namespace {

// A Checker that is NULL, empty or only spaces counts as not audited.
const QString kAudited = QStringLiteral("TRIM(COALESCE(a.Checker, '')) <> ''");
// The line's money in the standard currency at its order's stored rate.
const QString kMoneyBb = QStringLiteral("COALESCE(a.MoneyBb, a.PurReciptMoney)");
// Falls back only on NULL, as the money above does; a stored price of 0 stays 0.
const QString kPriceBb = QStringLiteral("COALESCE(a.PriceBb, a.Price)");

ReportCondition equal(const char *name, const char *column)
{
    return {QString::fromLatin1(name), QString::fromLatin1(column)};
}
// Shared by both reports; reportCodeValues supplies the range under the name "date".
ReportCondition receiptDates()
{
    return {QStringLiteral("date"), QStringLiteral("a.PurReciptDate"), ReportCompare::Range};
}

// One row per receipt line. PriceShown and MoneyShown name computed expressions, and
// queryReceiptDetail reads them by these names.
ReportDefinition receiptDetail()
{
    ReportDefinition d;
    d.columns = {{.expression = QStringLiteral("a.PurReciptMainID")},
                 {.expression = QStringLiteral("a.PurReciptDate")},
                 {.expression = QStringLiteral("a.PurReciptNum")},
                 {.expression = QStringLiteral("a.SupplierName")},
                 {.expression = QStringLiteral("a.MNumber")},
                 {.expression = QStringLiteral("a.MName")},
                 {.expression = QStringLiteral("a.Quantity"), .figure = ReportFigure::Quantity},
                 {.field = QStringLiteral("PriceShown"), .expression = kPriceBb},
                 {.field = QStringLiteral("MoneyShown"), .expression = kMoneyBb, .figure = ReportFigure::Money}};
    d.from = {ReportPart{QStringLiteral("Cg_V_PurRecipt a")}};
    d.conditions = {{{}, kAudited, ReportCompare::Always},
                    equal("number", "a.PurReciptNum"),
                    equal("plan", "a.PurPlanNum")};
    d.conditions += reportCodes({"supplier", "purSort", "material"});
    // The money range tests the same expression that MoneyShown displays, so the bounds apply to
    // the figure the user sees, fallback included.
    d.conditions += {receiptDates(),
                     {QStringLiteral("quantity"), QStringLiteral("a.Quantity"), ReportCompare::DecimalRange},
                     {QStringLiteral("money"), kMoneyBb, ReportCompare::DecimalRange},
                     equal("order", "a.OrderFormNum")};
    // Newest receipts come first; the two IDs keep the lines of one receipt together and in a
    // fixed order within a date.
    d.orderBy = QStringList{QStringLiteral("a.PurReciptDate DESC"), QStringLiteral("a.PurReciptMainID"),
                            QStringLiteral("a.PurReciptSubID")};
    return d;
}

// The names set here must match those of the conditions in receiptDetail, which is where each
// value finds its column.
ReportValues valuesOf(const ReceiptDetailConditions &c)
{
    ReportValues v = reportCodeValues(c);
    v.texts({{"number", c.number}, {"plan", c.planNumber}});
    v.range(QStringLiteral("quantity"), c.quantityFrom, c.quantityTo);
    v.range(QStringLiteral("money"), c.moneyFrom, c.moneyTo);
    v.set(QStringLiteral("order"), c.orderNumber);
    return v;
}

// The sums are the decimals they stand for before they are compared or
// divided (the money, a product of money and rate, is rounded once it is
// summed, on both engines): a quantity that comes to nothing is 0, never a
// tiny divisor.
// Both sums show as they come, 0 included (returns that cancel the
// receipts); only the average is blank, for no quantity or a negative
// quotient. The factor 1.0 keeps SQLite from dividing whole numbers as
// integers.
ReportDefinition receiptTotal(const Dialect &dialect)
{
    const QString quantity = dialect.sum(QStringLiteral("a.Quantity"), Dialect::kQuantityScale);
    const QString money = dialect.roundedSum(kMoneyBb, Dialect::kAmountScale, Dialect::kPriceScale);
    const auto plain = [](const char *column) { return ReportColumn{.expression = QString::fromLatin1(column)}; };
    ReportDefinition d;
    // Money 100 over quantity 8 gives an AveragePrice of 12.5; over -8 or 0 no branch applies and
    // the CASE yields NULL. queryReceiptTotal does not read this column but works the average out
    // through averagePrice(), so the two rules have to agree.
    d.columns = {plain("a.SupplierCode"),
                 plain("a.SupplierName"),
                 plain("a.MNumber"),
                 plain("a.MName"),
                 plain("a.Model"),
                 plain("a.PurUnitName"),
                 {.field = QStringLiteral("SumQuantity"), .expression = quantity, .figure = ReportFigure::Quantity},
                 {.field = QStringLiteral("SumMoney"), .expression = money, .figure = ReportFigure::Money},
                 {.field = QStringLiteral("AveragePrice"),
                  .expression = QStringLiteral("CASE WHEN %2 <> 0 AND %1 * 1.0 / %2 >= 0 THEN %1 * 1.0 / %2 END")
                                    .arg(money, quantity)}};
    d.from = {ReportPart{QStringLiteral("Cg_V_PurRecipt a")}};
    d.conditions = {{{}, kAudited, ReportCompare::Always}, receiptDates()};
    d.conditions +=
        reportCodes({"supplier", "purSort", "material", "inOutClass", "transferWay", "department", "person"});
    // Every column that is not a sum has to be listed here. As the names are part of the key, one
    // code appearing under two names makes two rows.
    d.groupBy = QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.SupplierName"),
                            QStringLiteral("a.MNumber"),      QStringLiteral("a.MName"),
                            QStringLiteral("a.Model"),        QStringLiteral("a.PurUnitName")};
    d.orderBy = QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.MNumber")};
    return d;
}

} // namespace

QueryCondition receiptDetailCondition(const Dialect &dialect, const ReceiptDetailConditions &c)
{
    return ReportBuilder(dialect).where(receiptDetail(), valuesOf(c));
}

// Reads the lines in the order of the statement, with the text fields trimmed; no match gives an
// empty list.
QVector<ReceiptDetailRow> queryReceiptDetail(Connection &conn, const ReceiptDetailConditions &c)
{
    const QueryCondition st = ReportBuilder(conn.dialect()).build(receiptDetail(), valuesOf(c)).query;
    RecordSet rs = conn.query(st.sql, st.args);
    QVector<ReceiptDetailRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ReceiptDetailRow r;
        r.id = rs.toInt64(u"PurReciptMainID");
        r.date = rs.date(u"PurReciptDate");
        r.number = rs.trimmed(u"PurReciptNum");
        r.supplierName = rs.trimmed(u"SupplierName");
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.quantity = rs.dec(u"Quantity");
        r.price = rs.dec(u"PriceShown");
        r.money = rs.dec(u"MoneyShown");
        out.append(r);
    }
    return out;
}

// The definition needs the dialect even for its condition, because its sums are written
// differently per engine.
QueryCondition receiptTotalCondition(const Dialect &dialect, const ReceiptTotalConditions &c)
{
    return ReportBuilder(dialect).where(receiptTotal(dialect), reportCodeValues(c));
}

// The values argument is empty because the caller's condition already brings its own; the
// condition is expected to come from receiptTotalCondition.
QueryCondition receiptTotalStatement(const Dialect &dialect, const QueryCondition &where)
{
    return ReportBuilder(dialect).build(receiptTotal(dialect), {}, where).query;
}

QVector<ReceiptTotalRow> queryReceiptTotal(Connection &conn, const ReceiptTotalConditions &c)
{
    const QueryCondition st = receiptTotalStatement(conn.dialect(), receiptTotalCondition(conn.dialect(), c));
    RecordSet rs = conn.query(st.sql, st.args);
    QVector<ReceiptTotalRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ReceiptTotalRow r;
        readSupplierMaterial(rs, r);
        // Rounded like the quantity in readSupplierMaterial, so that averagePrice() divides two
        // clean decimals and not the remains of binary addition.
        r.money = rs.dec(u"SumMoney").rounded(Dialect::kAmountScale);
        out.append(r);
    }
    return out;
}

// Divides the summed money by the summed quantity, which weights each price by its quantity: 10
// pieces at 1 and 30 at 2 average 1.75, not 1.5.
std::optional<Decimal> ReceiptTotalRow::averagePrice() const { return averagePriceOf(money, quantity); }

QString padWholeToWidth(const QString &text, int width) { return PadWholeToWidth(text, width); }

// Caption and value are padded as one text to the width of their piece, which sets where the next
// piece starts. Without pieces the line is just its four leading spaces.
QString reportHeadingLine(const QVector<HeadingPiece> &pieces)
{
    QString line = QStringLiteral("    ");
    for (const HeadingPiece &p : pieces)
        line += padWholeToWidth(p.caption + p.value, p.width);
    return line;
}

} // namespace ly
