#include "purchasing/reports/PurchaseInvoiceReports.h"

#include "purchasing/reports/PurchaseAnalyses.h"
#include "purchasing/WhereTerms.h"

#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

const QString kAudited = QStringLiteral("a.Checker <> ''");

} // namespace

// ---------------------------------------------------------------- detail

QueryCondition invoiceDetailCondition(const Dialect &dialect, const InvoiceDetailFilter &f)
{
    WhereTerms t(dialect);
    t.add(kAudited);
    t.equal(QStringLiteral("a.InvoiceNum"), f.number);
    t.equal(QStringLiteral("a.InvoiceNumZs"), f.numberAsIssued);
    t.equal(QStringLiteral("a.SupplierCode"), f.supplier);
    t.prefix(QStringLiteral("a.PurSortCode"), f.purSort);
    t.equal(QStringLiteral("a.MNumber"), f.material);
    t.from(QStringLiteral("a.InvoiceDate"), f.dateFrom);
    t.to(QStringLiteral("a.InvoiceDate"), f.dateTo);
    if (f.sort == 1 || f.sort == 2)
        t.add(QStringLiteral("a.InvoiceSort = ?"), {f.sort == 1 ? 1 : 0});
    if (f.kind == 1 || f.kind == 2)
        t.add(QStringLiteral("a.InvoiceKind = ?"), {f.kind == 1 ? 0 : 1});
    if (f.settled == 1)
        t.add(QStringLiteral("a.BanlanceDate IS NOT NULL"));
    else if (f.settled == 2)
        t.add(QStringLiteral("a.BanlanceDate IS NULL"));
    t.equal(QStringLiteral("a.DeptCode"), f.department);
    t.equal(QStringLiteral("a.PersonCode"), f.person);
    t.number(QStringLiteral("a.Quantity"), ">=", f.quantityFrom);
    t.number(QStringLiteral("a.Quantity"), "<=", f.quantityTo);
    t.number(QStringLiteral("a.MoneyBb"), ">=", f.moneyFrom);
    t.number(QStringLiteral("a.MoneyBb"), "<=", f.moneyTo);
    return t.condition();
}

// ---------------------------------------------------------------- totals

QueryCondition invoiceTotalCondition(const Dialect &dialect, const InvoiceTotalFilter &f)
{
    WhereTerms t(dialect);
    t.add(kAudited);
    t.from(QStringLiteral("a.InvoiceDate"), f.dateFrom);
    t.to(QStringLiteral("a.InvoiceDate"), f.dateTo);
    t.equal(QStringLiteral("a.SupplierCode"), f.supplier);
    t.prefix(QStringLiteral("a.PurSortCode"), f.purSort);
    t.equal(QStringLiteral("a.MNumber"), f.material);
    t.equal(QStringLiteral("a.DeptCode"), f.department);
    t.equal(QStringLiteral("a.PersonCode"), f.person);
    t.equal(QStringLiteral("a.PayCode"), f.payment);
    t.equal(QStringLiteral("a.TransferWayCode"), f.transferWay);
    t.equal(QStringLiteral("a.ForeignCurrCode"), f.currency);
    return t.condition();
}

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
    const QueryCondition where = invoiceTotalCondition(conn.dialect(), f);
    RecordSet rs = conn.query(
        QStringLiteral("SELECT COALESCE(fc.ForeignCurrName, '') AS ForeignCurrName, t.ForeignCurrCode, t.AccRate, "
                       "t.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName, t.MNumber, g.MName, "
                       "g.model AS Model, g.purunitname AS PurUnitName, t.SumQuantity, t.SumMoneyBb, t.SumTaxMoneyBb, "
                       "t.SumTotalMoneyBb FROM (SELECT a.ForeignCurrCode, a.AccRate, a.SupplierCode, a.MNumber, "
                       "SUM(a.Quantity) AS SumQuantity, SUM(a.MoneyBb) AS SumMoneyBb, SUM(a.TaxMoneyBb) AS SumTaxMoneyBb, "
                       "SUM(a.TotalMoneyBb) AS SumTotalMoneyBb FROM Cg_V_InvoiceBill a") +
            where.sql +
            QStringLiteral(" GROUP BY a.ForeignCurrCode, a.AccRate, a.SupplierCode, a.MNumber) t "
                           "LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = t.ForeignCurrCode "
                           "LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.SupplierCode "
                           "LEFT JOIN gy_material g ON g.MNumber = t.MNumber "
                           "ORDER BY t.SupplierCode, t.MNumber, t.ForeignCurrCode, t.AccRate"),
        where.args);
    QVector<InvoiceTotalRow> out;
    out.reserve(rs.recordCount());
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
    WhereTerms t(dialect);
    t.add(kAudited);
    t.add(QStringLiteral("a.IsCharge = 1"));
    t.from(QStringLiteral("a.InvoiceDate"), f.dateFrom);
    t.to(QStringLiteral("a.InvoiceDate"), f.dateTo);
    t.equal(QStringLiteral("a.SupplierCode"), f.supplier);
    t.prefix(QStringLiteral("a.PurSortCode"), f.purSort);
    t.equal(QStringLiteral("a.MNumber"), f.material);
    t.equal(QStringLiteral("a.DeptCode"), f.department);
    t.equal(QStringLiteral("a.PersonCode"), f.person);
    t.equal(QStringLiteral("a.TransferWayCode"), f.transferWay);
    return t.condition();
}

ChargeAnalysis queryChargeAnalysis(Connection &conn, const ChargeAnalysisFilter &f)
{
    // Per charge item: its selected charge lines counted and summed, and the
    // money of every line (goods and charges alike) of the invoices that
    // carry one of them, each invoice once however many such lines it has;
    // beside every row the two wholes the shares are taken of: all selected
    // charges, and the money of every invoice that carries any of them.
    const QueryCondition where = chargeAnalysisCondition(conn.dialect(), f);
    RecordSet rs = conn.query(
        QStringLiteral("WITH sel AS (SELECT a.InvoiceMainID, a.MNumber, a.MName, a.MoneyBb FROM Cg_V_InvoiceBill a") +
            where.sql +
            QStringLiteral("), items AS (SELECT MNumber, MAX(MName) AS MName, COUNT(*) AS LineCount, "
                           "SUM(MoneyBb) AS ChargeMoney FROM sel GROUP BY MNumber), "
                           "inv AS (SELECT s.InvoiceMainID, SUM(s.MoneyBb) AS Money FROM Cg_InvoiceSub s "
                           "WHERE s.InvoiceMainID IN (SELECT InvoiceMainID FROM sel) GROUP BY s.InvoiceMainID), "
                           "itemMoney AS (SELECT x.MNumber, SUM(v.Money) AS InvoiceMoney FROM "
                           "(SELECT DISTINCT MNumber, InvoiceMainID FROM sel) x "
                           "JOIN inv v ON v.InvoiceMainID = x.InvoiceMainID GROUP BY x.MNumber) "
                           "SELECT i.MNumber, i.MName, i.LineCount, i.ChargeMoney, m.InvoiceMoney, "
                           "(SELECT SUM(ChargeMoney) FROM items) AS SumChargeMoney, "
                           "(SELECT SUM(Money) FROM inv) AS InvoiceTotalMoney "
                           "FROM items i LEFT JOIN itemMoney m ON m.MNumber = i.MNumber ORDER BY i.MNumber"),
        where.args);
    ChargeAnalysis out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ChargeAnalysisRow r;
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.lines = rs.toInt64(u"LineCount");
        r.chargeMoney = rs.dec(u"ChargeMoney");
        r.invoiceMoney = rs.dec(u"InvoiceMoney");
        out.chargeTotal = rs.dec(u"SumChargeMoney");
        out.invoiceTotal = rs.dec(u"InvoiceTotalMoney");
        out.rows.append(std::move(r));
    }
    for (ChargeAnalysisRow &r : out.rows) {
        r.shareOfCharges = sharePercent(r.chargeMoney, out.chargeTotal);
        r.shareOfInvoices = sharePercent(r.chargeMoney, out.invoiceTotal);
    }
    return out;
}

} // namespace ly
