/*
 * Checks one edited cell of an order line and brings the values that depend on it into step.
 * checkCell picks the rule by column code: a material is looked up, copied into the line and
 * recalculated; a number is normalised and recalculated; an arrival date is normalised and
 * compared with the order date. The recalculation reads the tax rate from the line, so the
 * material has to be applied before it runs. Codes without a rule are accepted as they are.
 */
#include "purchasing/orders/PurchaseOrderLineRules.h"

#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

namespace {

Decimal num(const QString &text)
{
    return leadingDecimal(text);
}

} // namespace

BillOutcome recalcPurchaseOrderLine(PurchaseOrderLine &line, QStringView code, int priceDecimals, int amountDecimals)
{
    // Cells count from zero, so codes 005, 006 and 007 are cells 4, 5 and 6. These are references:
    // an assignment changes the line, and a later num(total) reads the newly formatted text.
    QString &qty = line.cells[4], &taxPrice = line.cells[5], &total = line.cells[6];
    const Decimal divisor = Decimal(1) + num(line.Cess) / Decimal(100);
    // Other codes match no branch below and never use the divisor, so a bad rate does not hold
    // them up.
    const bool touchesRate = code == u"001" || code == u"005" || code == u"006" || code == u"007";
    if (touchesRate && divisor.isZero())
        return BillOutcome::refused(kPoBadTaxRate);

    const auto price = [&](const Decimal &d) { return fixedText(d, priceDecimals); };
    const auto amount = [&](const Decimal &d) { return fixedText(d, amountDecimals); };
    // The amount with tax split into the amount without tax and the tax.
    const auto taxSplit = [&] {
        line.MoneyYb = amount(num(total) / divisor);
        // The tax is the difference from the formatted net amount, not rate times net, so both
        // parts add up to the total: 113.00 at 13 % gives 100.00 and 13.
        line.TaxMoneyYb = plainNumberText(num(total) - num(line.MoneyYb));
    };
    const auto clearNet = [&] {
        line.PriceYb.clear();
        line.MoneyYb.clear();
        line.TaxMoneyYb.clear();
    };

    // A new quantity changes the amounts, not the price with tax: 10 at 11.30 gives 113.00. A zero
    // quantity or price blanks the amount instead of showing a zero.
    if (code == u"005") {
        if (!(num(qty) * num(taxPrice)).isZero()) {
            total = amount(num(taxPrice) * num(qty));
            taxSplit();
        } else {
            total.clear();
            clearNet();
        }
    } else if (code == u"006") {
        if (num(taxPrice).isZero()) {
            taxPrice.clear();
            total.clear();
            clearNet();
        } else if (num(qty).isZero()) {
            qty.clear();
            taxPrice.clear();
            total.clear();
        } else {
            // The total must be written before taxSplit, which reads it back.
            total = amount(num(taxPrice) * num(qty));
            line.PriceYb = price(num(taxPrice) / divisor);
            taxSplit();
        }
    } else if (code == u"007") {
        // This test also protects the division by the quantity in the next condition.
        if (num(qty).isZero()) {
            qty.clear();
            taxPrice.clear();
            total.clear();
            clearNet();
        } else if ((num(total) / num(qty)).isZero()) {
            taxPrice.clear();
        } else {
            // The typed amount leads and is not recomputed from the price. With two price
            // decimals, 100.00 for 3 pieces gives 33.33, and the total stays 100.00 although 3 ×
            // 33.33 is 99.99.
            taxPrice = price(num(total) / num(qty));
            line.PriceYb = price(num(taxPrice) / divisor);
            taxSplit();
        }
    } else if (code == u"001") {
        // A new material may bring another tax rate. The price and amount with tax stay as entered
        // and only the values without tax are derived again, each only if its source is not zero.
        if (!num(taxPrice).isZero())
            line.PriceYb = price(num(taxPrice) / divisor);
        if (!num(total).isZero())
            taxSplit();
    }
    return BillOutcome::done();
}

void applyPurchaseMaterial(PurchaseOrderLine &line, const std::optional<PurchaseMaterial> &m)
{
    // Without a material the code cell keeps its text; checkCell passes none only when that cell
    // is blank.
    line.cells[0] = m ? m->MNumber : line.cells[0];
    line.cells[1] = m ? m->MName : QString();
    line.cells[2] = m ? m->Model : QString();
    line.cells[3] = m ? m->PurUnitName : QString();
    line.cells[13] = m ? m->fengzhuang : QString(); // the material's description
    line.cells[9] = m ? m->baozhuang : QString();   // the material's brand
    line.Cess = m ? m->Cess : QString();
}

QString normalizedArrivalDate(const QString &text)
{
    const std::optional<QDate> d = readTypedDate(text.trimmed());
    if (!d)
        return {};
    // The fixed form with year first lets checkCell compare dates as text.
    return d->toString(QStringLiteral("yyyy-MM-dd"));
}

PurchaseOrderLineRules::PurchaseOrderLineRules(Connection &conn, PurchaseOrderContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

std::optional<PurchaseMaterial> PurchaseOrderLineRules::findMaterial(const QString &text)
{
    // The text may be one material's code and another's name. The code match sorts first, and
    // MNumber settles the choice among equal names, since only the first row is read.
    RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, model, purunitname, cess, fengzhuang, baozhuang "
                                              "FROM gy_material WHERE (MNumber = ? OR MName = ?) AND ispurchase = 1 "
                                              "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                               {text, text, text});
    if (rs.eof())
        return std::nullopt;
    PurchaseMaterial m;
    m.MNumber = rs.trimmed(u"MNumber");
    m.MName = rs.trimmed(u"MName");
    m.Model = rs.trimmed(u"model");
    m.PurUnitName = rs.trimmed(u"purunitname");
    m.Cess = plainNumberText(rs.dec(u"cess"));
    m.fengzhuang = rs.trimmed(u"fengzhuang");
    m.baozhuang = rs.trimmed(u"baozhuang");
    return m;
}

// index must be a row of lines. The whole vector is passed because a material is also compared
// with the other rows.
BillOutcome PurchaseOrderLineRules::checkCell(QVector<PurchaseOrderLine> &lines, int index, QStringView code,
                                              const PurchaseOrderHeader &header)
{
    PurchaseOrderLine &line = lines[index];
    const QString text = line.cell(code).trimmed();
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;

    if (code == u"001") {
        std::optional<PurchaseMaterial> m;
        if (!text.isEmpty()) {
            m = findMaterial(text);
            if (!m)
                return BillOutcome::refused(kPoMaterialNotPurchasable);
            // The code found is compared, not the typed text, so a material entered by name is
            // recognised as well. The row itself is skipped, so its own material can be entered
            // again.
            for (int i = 0; i < lines.size(); ++i)
                if (i != index && lines[i].material() == m->MNumber)
                    return BillOutcome::refused(kPoMaterialTwice);
        }
        // The recalculation can still refuse the new material's tax rate, so the changes go to a
        // copy and the line keeps its former name, unit and rate on a refusal.
        PurchaseOrderLine changed = line;
        applyPurchaseMaterial(changed, m);
        if (BillOutcome o = recalcPurchaseOrderLine(changed, code, pd, ad); !o)
            return o;
        line = changed;
        return BillOutcome::done();
    }
    if (code == u"005" || code == u"006" || code == u"007") {
        if (!text.isEmpty() && !Decimal::parse(text))
            return BillOutcome::refused(QStringLiteral("请输入数字!"));
        // An emptied cell counts as zero and takes the same path as a typed zero.
        const Decimal n = text.isEmpty() ? Decimal() : *Decimal::parse(text);
        // The normalised number stays in the cell even if the sign test below refuses it; the
        // values derived from it have not been touched by then.
        line.setCell(code, plainNumberText(n));
        if (n.sign() < 0)
            return BillOutcome::refused(code == u"005"   ? QStringLiteral("数量不能小于零!")
                                        : code == u"006" ? QStringLiteral("单价不能小于零!")
                                                         : QStringLiteral("金额不能小于零!"));
        return recalcPurchaseOrderLine(line, code, pd, ad);
    }
    if (code == u"008" && !text.isEmpty()) {
        const QString date = normalizedArrivalDate(text);
        if (date.isEmpty())
            return BillOutcome::refused(invalidDateMessage(QDate::currentDate()));
        // Written before the comparison, so a date refused as too early still stands in its
        // normalised form.
        line.setCell(code, date);
        const QString orderDate = header.t(PoFieldDate);
        // Comparing text gives date order only while the header date has the same yyyy-MM-dd form.
        // A blank order date skips the test.
        if (!orderDate.isEmpty() && date < orderDate)
            return BillOutcome::refused(kPoArrivalBeforeOrder);
    }
    return BillOutcome::done();
}

} // namespace ly
