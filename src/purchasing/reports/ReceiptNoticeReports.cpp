#include "purchasing/reports/ReceiptNoticeReports.h"

#include "core/FieldChecks.h"
#include "core/ReportDefinition.h"
#include "db/Connection.h"
#include "print/TextWidth.h"

namespace ly {

namespace {

const QString kAudited = QStringLiteral("TRIM(COALESCE(a.Checker, '')) <> ''");
// The line's money in the standard currency at its order's stored rate.
const QString kMoneyBb = QStringLiteral("COALESCE(a.MoneyBb, a.PurReciptMoney)");
const QString kPriceBb = QStringLiteral("COALESCE(a.PriceBb, a.Price)");

ReportCondition equal(const char *name, const char *column)
{
    return {QString::fromLatin1(name), QString::fromLatin1(column)};
}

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
                    equal("plan", "a.PurPlanNum"),
                    equal("supplier", "a.SupplierCode"),
                    {QStringLiteral("purSort"), QStringLiteral("a.PurSortCode"), ReportCompare::Prefix},
                    equal("material", "a.MNumber"),
                    {QStringLiteral("date"), QStringLiteral("a.PurReciptDate"), ReportCompare::Range},
                    {QStringLiteral("quantity"), QStringLiteral("a.Quantity"), ReportCompare::DecimalRange},
                    {QStringLiteral("money"), kMoneyBb, ReportCompare::DecimalRange},
                    equal("order", "a.OrderFormNum")};
    d.orderBy = QStringList{QStringLiteral("a.PurReciptDate DESC"), QStringLiteral("a.PurReciptMainID"),
                            QStringLiteral("a.PurReciptSubID")};
    return d;
}

ReportValues valuesOf(const ReceiptDetailConditions &c)
{
    ReportValues v;
    v.texts({{"number", c.number},
             {"plan", c.planNumber},
             {"supplier", c.supplier},
             {"purSort", c.purSort},
             {"material", c.material}});
    v.dates(c.dateFrom, c.dateTo);
    v.range(QStringLiteral("quantity"), c.quantityFrom, c.quantityTo);
    v.range(QStringLiteral("money"), c.moneyFrom, c.moneyTo);
    v.set(QStringLiteral("order"), c.orderNumber);
    return v;
}

ReportDefinition receiptTotal()
{
    ReportDefinition d;
    d.columns = {{.expression = QStringLiteral("a.SupplierCode")},
                 {.expression = QStringLiteral("a.SupplierName")},
                 {.expression = QStringLiteral("a.MNumber")},
                 {.expression = QStringLiteral("a.MName")},
                 {.expression = QStringLiteral("a.Model")},
                 {.expression = QStringLiteral("a.PurUnitName")},
                 {.field = QStringLiteral("SumQuantity"),
                  .expression = QStringLiteral("a.Quantity"),
                  .kind = ReportColumnKind::Sum,
                  .figure = ReportFigure::Quantity},
                 {.field = QStringLiteral("SumMoney"),
                  .expression = kMoneyBb,
                  .kind = ReportColumnKind::Sum,
                  .figure = ReportFigure::Money}};
    d.from = {ReportPart{QStringLiteral("Cg_V_PurRecipt a")}};
    d.conditions = {{{}, kAudited, ReportCompare::Always},
                    {QStringLiteral("date"), QStringLiteral("a.PurReciptDate"), ReportCompare::Range},
                    equal("supplier", "a.SupplierCode"),
                    {QStringLiteral("purSort"), QStringLiteral("a.PurSortCode"), ReportCompare::Prefix},
                    equal("material", "a.MNumber"),
                    equal("inOutClass", "a.InOutClassCode"),
                    equal("transferWay", "a.TransferWayCode"),
                    equal("department", "a.DeptCode"),
                    equal("person", "a.PersonCode")};
    d.groupBy = QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.SupplierName"),
                            QStringLiteral("a.MNumber"),      QStringLiteral("a.MName"),
                            QStringLiteral("a.Model"),        QStringLiteral("a.PurUnitName")};
    d.orderBy = QStringList{QStringLiteral("a.SupplierCode"), QStringLiteral("a.MNumber")};
    return d;
}

ReportValues valuesOf(const ReceiptTotalConditions &c)
{
    ReportValues v;
    v.dates(c.dateFrom, c.dateTo);
    v.texts({{"supplier", c.supplier},
             {"purSort", c.purSort},
             {"material", c.material},
             {"inOutClass", c.inOutClass},
             {"transferWay", c.transferWay},
             {"department", c.department},
             {"person", c.person}});
    return v;
}

} // namespace

QueryCondition receiptDetailCondition(const Dialect &dialect, const ReceiptDetailConditions &c)
{
    return ReportBuilder(dialect).where(receiptDetail(), valuesOf(c));
}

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

QueryCondition receiptTotalCondition(const Dialect &dialect, const ReceiptTotalConditions &c)
{
    return ReportBuilder(dialect).where(receiptTotal(), valuesOf(c));
}

QVector<ReceiptTotalRow> queryReceiptTotal(Connection &conn, const ReceiptTotalConditions &c)
{
    const QueryCondition st = ReportBuilder(conn.dialect()).build(receiptTotal(), valuesOf(c)).query;
    RecordSet rs = conn.query(st.sql, st.args);
    QVector<ReceiptTotalRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ReceiptTotalRow r;
        r.supplier = rs.trimmed(u"SupplierCode");
        r.supplierName = rs.trimmed(u"SupplierName");
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.model = rs.trimmed(u"Model");
        r.unit = rs.trimmed(u"PurUnitName");
        // Sums as the decimals they stand for (SQLite adds binary floating
        // point): a quantity that comes to nothing divides nothing.
        r.quantity = rs.dec(u"SumQuantity").rounded(Dialect::kQuantityScale);
        r.money = rs.dec(u"SumMoney").rounded(Dialect::kAmountScale);
        out.append(r);
    }
    return out;
}

std::optional<Decimal> ReceiptTotalRow::averagePrice() const
{
    if (quantity.isZero())
        return std::nullopt;
    const Decimal v = money / quantity;
    if (v.sign() < 0)
        return std::nullopt;
    return v;
}

QString padWholeToWidth(const QString &text, int width) { return PadWholeToWidth(text, width); }

QString reportHeadingLine(const QVector<HeadingPiece> &pieces)
{
    QString line = QStringLiteral("    ");
    for (const HeadingPiece &p : pieces)
        line += padWholeToWidth(p.caption + p.value, p.width);
    return line;
}

} // namespace ly
