/*
 * Keeps the cells of an invoice line consistent while they are edited. The arithmetic has no state
 * but the line's cell texts: a number cell is checked first, and an accepted figure becomes the
 * driver from which the dependent cells are recomputed. The material check reads gy_material,
 * fills the descriptive cells and, on VAT lines, runs the same recalculation because the tax rate
 * may have changed. Refusals travel back as a BillOutcome.
 */
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"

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

void recalcPurchaseInvoiceLine(PurchaseInvoiceLine &line, int invoiceType, QStringView driver, int priceDecimals,
                               int amountDecimals)
{
    const InvoiceLineKeys k = invoiceLineKeys(invoiceType);
    const auto get = [&](const QString &key) { return num(line.cell(key)); };
    const auto clear = [&](const QString &key) { line.setCell(key, QString()); };
    const auto setA = [&](const QString &key, const Decimal &v) { line.setCell(key, fixedText(v, amountDecimals)); };
    const auto setP = [&](const QString &key, const Decimal &v) { line.setCell(key, fixedText(v, priceDecimals)); };
    const bool vat = isVatInvoice(invoiceType);

    // Price from amount and quantity; the quantity is not zero here.
    const auto priceFromAmount = [&] {
        // The amount stays as entered and the price alone is rounded: amount 100 over quantity 3
        // gives 33.3333 with four decimals, and the amount is not recomputed from it.
        const Decimal p = get(k.amount) / get(k.quantity);
        if (p.isZero())
            clear(k.price);
        else
            setP(k.price, p);
    };

    if (driver == k.quantity) {
        const Decimal m = get(k.quantity) * get(k.price);
        if (!m.isZero())
            setA(k.amount, m);
        else
            clear(k.amount);
    } else if (driver == k.price) {
        // A zero price empties the amount too. A VAT line then runs on to the tax step below,
        // which empties tax and total from that amount.
        if (get(k.price).isZero()) {
            clear(k.amount);
            clear(k.price);
        } else if (get(k.quantity).isZero()) {
            clear(k.amount);
            // A VAT line keeps its price, so a quantity entered later can still use it: price 2.50
            // now and quantity 4 afterwards give 10.00.
            if (!vat) { // the ordinary layout drops the price too
                clear(k.price);
                clear(k.quantity);
            }
        } else {
            setA(k.amount, get(k.quantity) * get(k.price));
        }
    } else if (driver == k.amount) {
        // Without a quantity no price can be derived, and this test keeps priceFromAmount from
        // dividing by zero.
        if (get(k.quantity).isZero()) {
            clear(k.quantity);
            clear(k.price);
            clear(k.amount);
        } else {
            priceFromAmount();
        }
    } else if (vat && driver == k.total) {
        // The zero quantity is caught before priceFromAmount divides by it.
        if (get(k.quantity).isZero()) {
            // As every other driver leaves a line without quantity.
            clear(k.quantity);
            clear(k.price);
            clear(k.amount);
            clear(k.tax);
            clear(k.total);
            return;
        }
        const Decimal g = get(k.total);
        // Takes the tax out of the total: rate 13 gives 1.13, so a total of 113 becomes an amount
        // of 100.00, and with quantity 4 a price of 25.
        const Decimal divisor = get(k.rate) / Decimal(100) + Decimal(1);
        if (!g.isZero() && !divisor.isZero()) {
            setA(k.amount, g / divisor);
        } else {
            clear(k.total);
            clear(k.amount);
        }
        // When the total was zero the amount has just been cleared, and this clears the price as
        // well.
        priceFromAmount();
    } else {
        // Any other driver, the tax rate among them, changes nothing. A caller that has changed
        // the rate must pass another driver, as checkMaterial does with the quantity.
        return;
    }
    if (!vat)
        return;

    // Reads the amount back from its cell, already rounded, so the tax agrees with what the line
    // shows.
    const Decimal t = get(k.rate) / Decimal(100) * get(k.amount);
    if (!t.isZero())
        setA(k.tax, t);
    else
        clear(k.tax);
    if (driver != k.total) {
        const Decimal g = get(k.amount) + get(k.tax);
        if (!g.isZero())
            setA(k.total, g);
        else
            clear(k.total);
    } else {
        // The tax becomes the remainder, so that amount and tax add up to the typed total. Total
        // 1.00 at rate 13 gives amount 0.88; the rate would yield 0.11, which sums to 0.99, so
        // 0.12 is stored.
        const Decimal d = get(k.total) - get(k.amount);
        if (!d.isZero())
            setA(k.tax, d);
        else
            clear(k.tax);
    }
}

BillOutcome checkPurchaseInvoiceNumberCell(PurchaseInvoiceLine &line, int invoiceType, QStringView key,
                                           int priceDecimals, int amountDecimals)
{
    const InvoiceLineKeys k = invoiceLineKeys(invoiceType);
    const QString text = line.cell(key).trimmed();
    const auto recalc = [&] {
        recalcPurchaseInvoiceLine(line, invoiceType, key, priceDecimals, amountDecimals);
        return BillOutcome::done();
    };
    if (key == k.quantity) {
        const std::optional<Decimal> q = storedNumber(text);
        if (!q)
            return BillOutcome::refused(kIvNotANumber);
        line.setCell(key, plainNumberText(*q));
        if (q->sign() < 0)
            return BillOutcome::refused(kIvNegativeQuantity);
        return recalc();
    }
    // Price, amount and amount with tax keep what was typed or pasted: a text
    // that is no number is refused as it stands rather than read as 0, which
    // would clear the line's figures.
    const auto figure = [&](const QString &negative) {
        // The typed text is not rewritten here, unlike the quantity's. Both tests come before the
        // recalculation, so a refusal leaves the dependent cells alone.
        const std::optional<Decimal> v = storedNumber(text);
        if (!v)
            return BillOutcome::refused(kIvNotANumber);
        if (v->sign() < 0)
            return BillOutcome::refused(negative);
        return recalc();
    };
    if (key == k.price)
        return figure(kIvNegativePrice);
    if (key == k.amount)
        return figure(kIvNegativeAmount);
    // The test for an empty key keeps a layout without this column from matching an empty `key`.
    // The rate below is guarded in the same way.
    if (!k.total.isEmpty() && key == k.total && key != k.amount)
        return figure(kIvNegativeTotal);
    if (!k.rate.isEmpty() && key == k.rate) {
        if (text.isEmpty())
            return BillOutcome::done();
        const std::optional<Decimal> r = storedNumber(text);
        if (!r)
            return BillOutcome::refused(kIvNotANumber);
        // 0 and 99.99 pass, 100 does not. Within this range the divisor used for a typed total
        // runs from 1 to below 2 and cannot become zero.
        if (r->sign() < 0 || *r >= Decimal(100))
            return BillOutcome::refused(kIvBadTaxRate);
        return BillOutcome::done(); // the rate alone recomputes nothing
    }
    return BillOutcome::done();
}

PurchaseInvoiceLineRules::PurchaseInvoiceLineRules(Connection &conn, PurchaseInvoiceContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

std::optional<InvoiceMaterial> PurchaseInvoiceLineRules::findMaterial(const QString &text)
{
    // A material found by its code wins over one found by its name.
    RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, model, purunitname, cess, ischarge "
                                              "FROM gy_material WHERE ispurchase = 1 AND (MNumber = ? OR MName = ?) "
                                              "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                               {text, text, text});
    // No match covers both an unknown text and a material that is not marked for purchase; the
    // caller tells them with one message.
    if (rs.eof())
        return std::nullopt;
    rs.moveFirst();
    InvoiceMaterial m;
    m.MNumber = rs.trimmed(u"MNumber");
    m.MName = rs.trimmed(u"MName");
    m.Model = rs.trimmed(u"model");
    m.PurUnitName = rs.trimmed(u"purunitname");
    const Decimal cess = rs.dec(u"cess");
    // A null or zero rate becomes an empty text, the form a zero takes in the line's computed
    // cells.
    m.Cess = rs.isNull(u"cess") || cess.isZero() ? QString() : plainNumberText(cess);
    m.IsCharge = rs.toInt(u"ischarge") != 0;
    return m;
}

void PurchaseInvoiceLineRules::keepOrderLinkOnlyForItsMaterial(PurchaseInvoiceLine &line, const QString &material)
{
    if (line.orderSubId <= 0)
        return;
    // The stored order line decides, not the cell's former content. If that order line no longer
    // exists the text is empty, differs from the material's code, and the link is dropped.
    const QString source = RecordSet::variantText(
                               conn_.scalar(QStringLiteral("SELECT MNumber FROM Cg_OrderFormSub "
                                                           "WHERE OrderFormMainID = ? AND OrderFormSubID = ?"),
                                            {line.orderMainId, line.orderSubId}))
                               .trimmed();
    if (source.compare(material, Qt::CaseInsensitive) != 0) {
        line.orderMainId = 0;
        line.orderSubId = 0;
    }
}

BillOutcome PurchaseInvoiceLineRules::checkMaterial(QVector<PurchaseInvoiceLine> &lines, int index, int invoiceType)
{
    PurchaseInvoiceLine &line = lines[index];
    const bool vat = isVatInvoice(invoiceType);
    const QString text = line.cell(u"001").trimmed();
    if (text.isEmpty()) {
        line.orderMainId = 0;
        line.orderSubId = 0;
        line.IsCharge = false;
        for (const char16_t *c : {u"002", u"003", u"004"})
            line.setCell(QStringView(c), QString());
        if (vat) {
            line.setCell(u"005", QString());
            // The quantity is the driver because the rate as driver would do nothing. Quantity 4
            // at price 25 keeps its amount of 100.00, the tax empties and the total falls to
            // 100.00.
            recalcPurchaseInvoiceLine(line, invoiceType, u"006", ctx_.priceDecimals, ctx_.amountDecimals);
        }
        return BillOutcome::done();
    }
    const std::optional<InvoiceMaterial> m = findMaterial(text);
    if (!m)
        return BillOutcome::refused(kIvMaterialNotPurchasable);
    // Compares the code that was found, not the typed text, so a material entered by its name is
    // also recognised as a duplicate. Both refusals come before the first change to the line.
    for (int i = 0; i < lines.size(); ++i)
        if (i != index && lines[i].material() == m->MNumber)
            return BillOutcome::refused(kIvMaterialTwice);
    keepOrderLinkOnlyForItsMaterial(line, m->MNumber);
    line.IsCharge = m->IsCharge;
    line.setCell(u"001", m->MNumber);
    line.setCell(u"002", m->MName);
    line.setCell(u"003", m->Model);
    line.setCell(u"004", m->PurUnitName);
    if (vat) {
        line.setCell(u"005", m->Cess);
        // Carries the new material's rate into tax and total while quantity and price stay: an
        // amount of 100.00 at rate 13 gives 13.00 and 113.00.
        recalcPurchaseInvoiceLine(line, invoiceType, u"006", ctx_.priceDecimals, ctx_.amountDecimals);
    }
    return BillOutcome::done();
}

} // namespace ly
