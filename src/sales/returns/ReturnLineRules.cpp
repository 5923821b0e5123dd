/*
 * Checks one edited cell of a return line and fills or recomputes the rest of that line from it. A
 * material cell is filled from the source delivery or from the material file, depending on whether
 * the header names a delivery; a number cell is tested for sign and, for the quantity, against
 * what may still come back. A filled or accepted line then goes through recalcReturnLine as a
 * copy, which replaces the caller's line only when nothing was refused.
 */
#include "sales/returns/ReturnLineRules.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "sales/deliveries/ConsignLineRules.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/orders/SalesOrderLineRules.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

// Empty for a cell that has no such message; checkCell takes that as a cell with nothing to check.
QString negativeMessage(QStringView code)
{
    return code == u"006" ? kReturnQuantityNegative : negativePriceMessage(returnPriceColumns(), code);
}

} // namespace

ReturnLineRules::ReturnLineRules(Connection &conn, const ReturnContext &ctx) : conn_(conn), ctx_(ctx) {}

// Replaces the whole line, so a quantity or remark typed before gives way to the delivery line's.
BillOutcome ReturnLineRules::fillFromSourceLine(ReturnLine &line, const QString &deliveryCode, const QString &text,
                                                long long returnId)
{
    const std::optional<ReturnFillLine> found =
        ReturnSourceReader(conn_, ctx_).findLine(deliveryCode, text, returnId);
    if (!found)
        return BillOutcome::refused(QStringLiteral("当前发货单中不存在此货物!"));
    // The line as the fill offers it: what is left of the delivery line.
    line = found->line;
    return BillOutcome::done();
}

// Overwrites only the cells set below; a quantity already typed stays and is priced by the
// caller's recalculation.
BillOutcome ReturnLineRules::fillFromMaterial(ReturnLine &line, const QString &text, const ReturnHeader &header)
{
    const std::optional<DeliveryMaterial> m = DeliveryLineRules(conn_, ctx_).findMaterial(text);
    if (!m)
        return BillOutcome::refused(kDeliveryMaterialMissing);
    if (!m->forSale)
        return BillOutcome::refused(kDeliveryMaterialNotForSale);
    const std::optional<Decimal> price =
        referencePrice(m->consultprice, header.fieldText(RetRate), header.fieldTag(RetRate), ctx_.priceDecimals);
    if (!price)
        return BillOutcome::refused(kReturnRateNotPositive);
    line.setCell(u"001", m->MNumber);
    line.setCell(u"002", m->MName);
    line.setCell(u"003", m->Model);
    line.setCell(u"004", m->PrimaryUnitName);
    // The material file holds a percentage and the cell a fraction: 13 becomes 0.13. No rate
    // leaves the cell empty, not 0.
    line.setCell(u"012", m->cess ? (*m->cess / Decimal(100)).toString() : QString());
    line.setCell(u"007", price->toString());
    // Without key and remainder the line counts as typed, even if it came from a delivery before.
    line.source = {};
    line.remaining.reset();
    return BillOutcome::done();
}

BillOutcome ReturnLineRules::checkCell(QVector<ReturnLine> &lines, int index, QStringView code,
                                       const ReturnHeader &header, long long returnId)
{
    ReturnLine line = lines.at(index);
    const QString text = line.cell(code).trimmed();
    const auto at = [&](BillOutcome o) { return o.atCell(index + 1, code.toString()); };
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;

    if (code == u"001") {
        if (text.isEmpty()) {
            for (const char *c : {"001", "002", "003", "004", "005", "012"})
                line.setCell(QString::fromLatin1(c), QString());
            line.source = {};
            line.remaining.reset();
            lines[index] = line;
            return BillOutcome::done();
        }
        const QString delivery = header.fieldText(RetSource).trimmed();
        BillOutcome o = delivery.isEmpty() ? fillFromMaterial(line, text, header)
                                           : fillFromSourceLine(line, delivery, text, returnId);
        if (!o)
            return at(o);
        // Tested after the fill because the text may be a name, while the filled cell holds the
        // material's code.
        if (materialTypedTwice(lines, index, text, line.cell(u"001")))
            return at(BillOutcome::refused(kConsignMaterialTwice));
        recalcReturnLine(line, u"007", pd, ad);
        lines[index] = line;
        return BillOutcome::done();
    }

    const QString negative = negativeMessage(code);
    if (negative.isEmpty())
        return BillOutcome::done();
    // With 3 left, 4 is refused and 3 passes; a known remainder of 0 refuses every positive
    // quantity.
    const std::function<BillOutcome(const Decimal &)> notOverReceived = [&line](const Decimal &value) {
        // The bound is what is left of the source line when it is known,
        // else the received quantity shown; 0 or none bounds nothing.
        const Decimal received = line.remaining ? *line.remaining : num(line.cell(u"005"));
        if ((line.remaining || received.sign() > 0) && received < value)
            return BillOutcome::refused(kReturnOverReceived);
        return BillOutcome::done();
    };
    if (BillOutcome o = checkNumberCell(text, negative, code == u"006" ? notOverReceived : nullptr); !o)
        return at(o);
    recalcReturnLine(line, code, pd, ad);
    lines[index] = line;
    return BillOutcome::done();
}

} // namespace ly
