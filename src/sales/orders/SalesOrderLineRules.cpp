/*
 * Checks one edited cell of an order line and brings the values that depend on it up to date.
 * checkCell picks the rule by column code: a material is looked up and copied into the line,
 * prices and amounts go to recalcSalesOrderLine, dates are normalized and a supplier name must
 * exist. Numbers are kept in the line as text, and each result is written back rounded, so later
 * steps calculate from rounded values.
 */
#include "sales/orders/SalesOrderLineRules.h"

#include "templates/DocumentEntryGrid.h"
#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"

namespace ly {

// No value returned means accepted. `cell` is rewritten in normalized form only then; a refused or
// blank one stays as typed. The document's own day passes: with document date 2024-05-10,
// 2024-05-09 is refused and 2024-05-10 accepted. If the document date can't be parsed, the
// comparison is skipped.
std::optional<QString> plannedDateRefusal(QString &cell, const QString &documentDate, const QString &beforeDocument,
                                          const QDate &businessDate)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QString> normal = normalizedDateText(text);
    if (!normal)
        return invalidDateMessage(businessDate);
    const QDate document = parseDocumentDate(documentDate.trimmed());
    if (document.isValid() && parseDocumentDate(*normal) < document)
        return beforeDocument;
    cell = *normal;
    return std::nullopt;
}

namespace {

const QString kSupplierMissing = QStringLiteral("此供应商不存在!");

Decimal num(const QString &text)
{
    return leadingDecimal(text);
}

} // namespace

// The isSale condition matches the one in findMaterial; keep the two alike, or entry and this rule
// would accept different materials.
KeptCellRule saleMaterialRule()
{
    return {QStringLiteral("gy_material"), QStringLiteral("MNumber"), QStringLiteral("isSale = '1'"), {},
            kMaterialMissing, {}};
}

KeptCellRule orderSupplierRule()
{
    return {QStringLiteral("Gy_Supplier"), QStringLiteral("SupplierName"), {}, {}, kSupplierMissing, {}};
}

const QStringList &salesArithmeticCodes()
{
    static const QStringList codes = {QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007"),
                                      QStringLiteral("008"), QStringLiteral("009"), QStringLiteral("010"),
                                      QStringLiteral("011")};
    return codes;
}

// `code` names the edited column, which decides the values that are kept and those derived from
// them. TaxRate is a fraction. With code 005, quantity 10, price with tax 11.30, rate 0.13 and two
// decimals, the line gets WholeMoney 113.00, UnitPrice 10.00, OrderMoney 100.00 and TaxMoney
// 13.00.
void recalcSalesOrderLine(SalesOrderLine &line, QStringView code, int priceDecimals, int amountDecimals)
{
    const auto price = [priceDecimals](const Decimal &d) { return fixedText(d, priceDecimals); };
    const auto amount = [amountDecimals](const Decimal &d) { return fixedText(d, amountDecimals); };
    const Decimal q = num(line.Quantity);
    const Decimal t = num(line.TaxRate);
    const Decimal onePlusT = t + Decimal(1);

    // From the price with tax: amount with tax, price and amount without tax, tax.
    const auto fromTaxPrice = [&] {
        line.WholeMoney = amount(num(line.TaxUnitPrice) * q);
        // A rate of -1 would make the divisor zero; UnitPrice then keeps its old value.
        if (!onePlusT.isZero())
            line.UnitPrice = price(num(line.TaxUnitPrice) / onePlusT);
        line.OrderMoney = amount(num(line.UnitPrice) * q);
        // Tax is the difference, not rate times net, so net plus tax always equals WholeMoney.
        // Quantity 3 at 10.00 with rate 0.13 gives 30.00, unit price 8.85, net 26.55 and tax 3.45.
        line.TaxMoney = amount(num(line.WholeMoney) - num(line.OrderMoney));
    };
    // From the amount and price without tax: tax, price and amount with tax.
    const auto fromNetAmount = [&] {
        // TaxMoney must come first because WholeMoney adds it to the net amount.
        line.TaxMoney = amount(t * num(line.OrderMoney));
        line.TaxUnitPrice = price(onePlusT * num(line.UnitPrice));
        line.WholeMoney = amount(num(line.OrderMoney) + num(line.TaxMoney));
    };

    // Stands before the zero quantity check, so a quantity of zero still gives a zero Cgje, while
    // a zero Cgdj empties it.
    if (code == u"018") {
        const Decimal cgdj = num(line.Cgdj);
        line.Cgje = cgdj.isZero() ? QString() : amount(cgdj * q);
        return;
    }
    // Leaves the line unchanged and protects the divisions by quantity for codes 009 and 011.
    if (q.isZero())
        return;
    if (code == u"005" || code == u"006") {
        fromTaxPrice();
    } else if (code == u"009") {
        // The entered WholeMoney is kept, not recomputed from the rounded price: 100.00 for 3
        // pieces gives 33.33, which would multiply back to 99.99.
        line.TaxUnitPrice = price(num(line.WholeMoney) / q);
        if (!onePlusT.isZero())
            line.UnitPrice = price(num(line.TaxUnitPrice) / onePlusT);
        line.OrderMoney = amount(num(line.UnitPrice) * q);
        line.TaxMoney = amount(num(line.WholeMoney) - num(line.OrderMoney));
    } else if (code == u"011") {
        // OrderMoney stays as entered; fromNetAmount needs the new UnitPrice for the price with
        // tax.
        line.UnitPrice = price(num(line.OrderMoney) / q);
        fromNetAmount();
    } else if (code == u"010") {
        line.OrderMoney = amount(num(line.UnitPrice) * q);
        fromNetAmount();
    }
}

BillOutcome applySalesMaterial(SalesOrderLine &line, const SalesMaterial &m, const SalesOrderHeader &header,
                               const SalesOrderContext &ctx)
{
    // Worked out before the line is written, so a zero rate refuses without leaving a half-filled
    // line. With no currency name the line keeps its TaxUnitPrice.
    std::optional<QString> taxPrice;
    if (!header.ForeignCurrName.trimmed().isEmpty()) {
        const Decimal rate = num(header.ExchRate);
        if (rate.isZero())
            return BillOutcome::refused(kZeroRateMessage, IconStop);
        // For a ConsultPrice of 70 and a rate of 7, flag 1 gives 490 and any other flag 10.
        taxPrice = fixedText(header.ConVertFlag.trimmed() == u"1" ? rate * m.ConsultPrice : m.ConsultPrice / rate,
                             ctx.priceDecimals);
    }
    line.WareCode = m.MNumber.trimmed();
    line.MName = m.MName.trimmed();
    line.Model = m.Model.trimmed();
    line.SaleUnitName = m.SaleUnitName;
    line.Miaoshu = m.fengzhuang;
    line.Pinpai = m.baozhuang;
    if (taxPrice)
        line.TaxUnitPrice = *taxPrice;
    // Cess is a percentage and TaxRate a fraction: 13 becomes 0.13. A null Cess empties the rate.
    line.TaxRate = m.Cess ? (*m.Cess / Decimal(100)).toString() : QString();
    // Replaces any earlier quantity; being nonzero, it also lets the recalculation below run.
    line.Quantity = QStringLiteral("1");
    recalcSalesOrderLine(line, u"005", ctx.priceDecimals, ctx.amountDecimals);
    return BillOutcome::done();
}

SalesOrderLineRules::SalesOrderLineRules(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// The text may be a number or a name. An exact number sorts first, so it wins over another
// material whose name is the same text; among equal names the lowest MNumber is taken.
std::optional<SalesMaterial> SalesOrderLineRules::findMaterial(const QString &text)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, Model, SaleUnitName, fengzhuang, baozhuang, "
                                              "ConsultPrice, Cess FROM gy_material "
                                              "WHERE (MNumber = ? OR MName = ?) AND isSale = '1' "
                                              "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                               {text, text, text});
    if (rs.recordCount() == 0)
        return std::nullopt;
    SalesMaterial m;
    m.MNumber = rs.trimmed(u"MNumber");
    m.MName = rs.trimmed(u"MName");
    m.Model = rs.trimmed(u"Model");
    m.SaleUnitName = rs.text(u"SaleUnitName");
    m.fengzhuang = rs.text(u"fengzhuang");
    m.baozhuang = rs.text(u"baozhuang");
    m.ConsultPrice = rs.dec(u"ConsultPrice");
    if (!rs.isNull(u"Cess"))
        m.Cess = rs.dec(u"Cess");
    return m;
}

// Expects the entered text to be in `line` already. A refusal carries the line number and column
// code, so the window can point to the cell.
BillOutcome SalesOrderLineRules::checkCell(SalesOrderLine &line, QStringView code, const SalesOrderHeader &header,
                                           int lineNumber)
{
    const QString text = line.cell(code).trimmed();
    const auto refuse = [&](const QString &message) {
        return BillOutcome::refused(message, IconStop).atCell(lineNumber, code.toString());
    };
    if (code == u"001") {
        // Emptying the material clears its descriptive cells but leaves quantity, prices and
        // amounts.
        if (text.isEmpty()) {
            line.MName.clear();
            line.Model.clear();
            line.SaleUnitName.clear();
            line.Miaoshu.clear();
            line.Pinpai.clear();
            return BillOutcome::done();
        }
        const std::optional<SalesMaterial> m = findMaterial(text);
        if (!m)
            return refuse(kMaterialMissing);
        BillOutcome o = applySalesMaterial(line, *m, header, ctx_);
        // The only refusal from applySalesMaterial is the zero rate, so it points to the header
        // field and not to the material cell.
        if (!o)
            return o.atField(FieldExchangeRate);
        return o;
    }
    if (code == u"005" || code == u"006" || code == u"009" || code == u"010" || code == u"011" || code == u"018") {
        recalcSalesOrderLine(line, code, ctx_.priceDecimals, ctx_.amountDecimals);
        return BillOutcome::done();
    }
    if (code == u"012") {
        QString date = text;
        if (const std::optional<QString> refusal =
                plannedDateRefusal(date, header.OrderDate, kPrepareBeforeOrder, ctx_.businessDate))
            return refuse(*refusal);
        line.PrepareDate = date;
        return BillOutcome::done();
    }
    if (code == u"024") {
        // The buyer's shipping date: empty, or a date as the planned date is.
        if (text.isEmpty())
            return BillOutcome::done();
        const std::optional<QString> date = normalizedDateText(text);
        if (!date)
            return refuse(invalidDateMessage(ctx_.businessDate));
        // Unlike 012, this date is not compared with the order date.
        line.G_chrq = *date;
        return BillOutcome::done();
    }
    if (code == u"020") {
        // A supplier is optional: only a name that is given must exist.
        if (text.isEmpty())
            return BillOutcome::done();
        if (!conn_.scalar(QStringLiteral("SELECT SupplierName FROM Gy_Supplier WHERE SupplierName = ?"), {text}).isValid())
            return refuse(kSupplierMissing);
        return BillOutcome::done();
    }
    // Columns without a rule above are accepted as entered.
    return BillOutcome::done();
}

} // namespace ly
