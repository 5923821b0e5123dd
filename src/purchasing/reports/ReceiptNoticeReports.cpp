#include "purchasing/reports/ReceiptNoticeReports.h"

#include "purchasing/WhereTerms.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "print/TextWidth.h"

namespace ly {

namespace {

const QString kAudited = QStringLiteral("TRIM(COALESCE(a.Checker, '')) <> ''");
// The line's money in the standard currency at its order's stored rate.
const QString kMoneyBb = QStringLiteral("COALESCE(a.MoneyBb, a.PurReciptMoney)");
const QString kPriceBb = QStringLiteral("COALESCE(a.PriceBb, a.Price)");

} // namespace

QueryCondition receiptDetailCondition(const Dialect &dialect, const ReceiptDetailConditions &c)
{
    WhereTerms t(dialect);
    t.add(kAudited);
    t.equal(QStringLiteral("a.PurReciptNum"), c.number);
    t.equal(QStringLiteral("a.PurPlanNum"), c.planNumber);
    t.equal(QStringLiteral("a.SupplierCode"), c.supplier);
    t.prefix(QStringLiteral("a.PurSortCode"), c.purSort);
    t.equal(QStringLiteral("a.MNumber"), c.material);
    t.date(QStringLiteral("a.PurReciptDate"), ">=", c.dateFrom);
    t.date(QStringLiteral("a.PurReciptDate"), "<=", c.dateTo);
    t.number(QStringLiteral("a.Quantity"), ">=", c.quantityFrom);
    t.number(QStringLiteral("a.Quantity"), "<=", c.quantityTo);
    t.number(kMoneyBb, ">=", c.moneyFrom);
    t.number(kMoneyBb, "<=", c.moneyTo);
    t.equal(QStringLiteral("a.OrderFormNum"), c.orderNumber);
    return t.condition();
}

QVector<ReceiptDetailRow> queryReceiptDetail(Connection &conn, const ReceiptDetailConditions &c)
{
    const QueryCondition where = receiptDetailCondition(conn.dialect(), c);
    RecordSet rs = conn.query(QStringLiteral("SELECT a.PurReciptMainID, a.PurReciptDate, a.PurReciptNum, a.SupplierName, "
                                             "a.MNumber, a.MName, a.Quantity, %1 AS PriceShown, %2 AS MoneyShown "
                                             "FROM Cg_V_PurRecipt a")
                                      .arg(kPriceBb, kMoneyBb) +
                                  where.sql + QStringLiteral(" ORDER BY a.PurReciptDate DESC, a.PurReciptMainID, a.PurReciptSubID"),
                              where.args);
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
    WhereTerms t(dialect);
    t.add(kAudited);
    t.date(QStringLiteral("a.PurReciptDate"), ">=", c.dateFrom);
    t.date(QStringLiteral("a.PurReciptDate"), "<=", c.dateTo);
    t.equal(QStringLiteral("a.SupplierCode"), c.supplier);
    t.prefix(QStringLiteral("a.PurSortCode"), c.purSort);
    t.equal(QStringLiteral("a.MNumber"), c.material);
    t.equal(QStringLiteral("a.InOutClassCode"), c.inOutClass);
    t.equal(QStringLiteral("a.TransferWayCode"), c.transferWay);
    t.equal(QStringLiteral("a.DeptCode"), c.department);
    t.equal(QStringLiteral("a.PersonCode"), c.person);
    return t.condition();
}

QVector<ReceiptTotalRow> queryReceiptTotal(Connection &conn, const ReceiptTotalConditions &c)
{
    const QueryCondition where = receiptTotalCondition(conn.dialect(), c);
    RecordSet rs = conn.query(QStringLiteral("SELECT a.SupplierCode, a.SupplierName, a.MNumber, a.MName, a.Model, "
                                             "a.PurUnitName, SUM(a.Quantity) AS SumQuantity, SUM(%1) AS SumMoney "
                                             "FROM Cg_V_PurRecipt a")
                                      .arg(kMoneyBb) +
                                  where.sql +
                                  QStringLiteral(" GROUP BY a.SupplierCode, a.SupplierName, a.MNumber, a.MName, a.Model, "
                                                 "a.PurUnitName ORDER BY a.SupplierCode, a.MNumber"),
                              where.args);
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
