/*
 * Checks one edited cell of a delivery line and carries its consequences through the rest of the
 * line. checkCell looks up a typed material, converts its reference price into the delivery's
 * currency and lets recalcDeliveryLine rework prices and amounts. Quantities and prices skip the
 * lookup and go from the number check to the same recalculation. The edit is made on a copy of the
 * line and written back once nothing refuses it.
 */
#include "sales/deliveries/DeliveryLineRules.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "sales/deliveries/ConsignLineRules.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

// The codes are positional: a code's place in LinePriceColumns decides its part in the
// calculation.
const LinePriceColumns kDeliveryPriced{"005", "007", "008", "009", "010", "011", "013", "015", true};

// The negative-value message of the columns whose values must read as numbers.
QString negativeMessage(QStringView code)
{
    // An empty message tells checkCell that the column is not one of the checked numbers, and the
    // cell is then accepted without a recalculation.
    if (code == u"005")
        return kDeliveryQuantityNegative;
    if (code == u"007")
        return kDeliveryReceivedNegative;
    return negativePriceMessage(kDeliveryPriced, code);
}

} // namespace

void recalcDeliveryLine(DeliveryLine &l, QStringView code, int priceDecimals, int amountDecimals)
{
    // Nothing received is nothing to pay.
    if (code == u"007" && num(l.cell(u"007")).isZero()) {
        // The prices in 008 and 015 stay, so a quantity received later can be priced from them
        // again.
        for (const char *c : {"010", "011", "009"})
            l.setCell(QString::fromLatin1(c), QStringLiteral("0"));
        return;
    }
    recalcLinePrices(l, kDeliveryPriced, code, priceDecimals, amountDecimals);
}

std::optional<Decimal> referencePrice(const Decimal &consultprice, const QString &rateText, const QString &flag,
                                      int priceDecimals)
{
    if (rateText.trimmed().isEmpty())
        return consultprice;
    const Decimal rate = num(rateText);
    if (rate.sign() <= 0)
        return std::nullopt;
    // With a price of 100 and a rate of 8, flag "0" gives 12.5 and another flag gives 800.
    return (flag.trimmed() == u"0" ? consultprice / rate : consultprice * rate).rounded(priceDecimals);
}

DeliveryLineRules::DeliveryLineRules(Connection &conn, const DeliveryContext &ctx) : conn_(conn), ctx_(ctx) {}

std::optional<DeliveryMaterial> DeliveryLineRules::findMaterial(const QString &text)
{
    // Text that is the code of one material and the name of another finds the one with that code,
    // because code matches sort first and the first row is taken.
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Xs_V_material WHERE MNumber = ? OR MName = ? "
                                              "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                               {text, text, text});
    if (rs.recordCount() == 0)
        return std::nullopt;
    DeliveryMaterial m;
    m.MNumber = rs.trimmed(u"MNumber");
    m.MName = rs.trimmed(u"MName");
    m.Model = rs.trimmed(u"Model");
    m.PrimaryUnitName = rs.trimmed(u"PrimaryUnitName");
    // A missing tax rate stays apart from a rate of 0: it leaves cell 013 empty, where 0 writes
    // "0".
    if (!rs.isNull(u"cess"))
        m.cess = rs.dec(u"cess");
    m.consultprice = rs.dec(u"consultprice");
    m.consultcost = rs.isNull(u"consultcost") ? QString() : rs.dec(u"consultcost").toString();
    m.fengzhuang = rs.trimmed(u"fengzhuang");
    m.baozhuang = rs.trimmed(u"baozhuang");
    m.forSale = rs.toInt(u"issale") != 0 && rs.toInt(u"StopFlag") != 1;
    m.isfew = rs.toInt(u"isfew") != 0;
    return m;
}

bool DeliveryLineRules::sourceLineHolds(const DeliveryHeader &header, long long orderSubId, const QString &wareCode)
{
    // Without a source order in the header no order line can match, so the caller cuts the line's
    // link to it.
    const std::optional<Decimal> order = storedNumber(header.fieldTag(DlvOrder));
    if (!order || order->isZero())
        return false;
    const QVariant stored = conn_.scalar(QStringLiteral("SELECT WareCode FROM XS_OrderBillSub "
                                                        "WHERE OrderBillMainId = ? AND OrderBillSubId = ?"),
                                         {order->toInt64(), orderSubId});
    return stored.isValid() && stored.toString().trimmed().compare(wareCode.trimmed(), Qt::CaseInsensitive) == 0;
}

BillOutcome DeliveryLineRules::checkCell(QVector<DeliveryLine> &lines, int index, QStringView code,
                                         const DeliveryHeader &header, bool receiptMode)
{
    // Every refusal below returns before this copy is stored back, which leaves the caller's line
    // unchanged.
    DeliveryLine line = lines.at(index);
    const QString text = line.cell(code).trimmed();
    const auto refuse = [&](const QString &message) {
        return BillOutcome::refused(message, IconStop).atCell(index + 1, code.toString());
    };
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;

    if (code == u"001") {
        if (text.isEmpty()) {
            // Emptying the material also drops its price, tax rate, cost and order link, while the
            // quantities and amounts already in the line stay.
            for (const char *c : {"001", "002", "003", "004", "008", "013"})
                line.setCell(QString::fromLatin1(c), QString());
            line.consultcost.clear();
            line.orderSubId = 0;
            lines[index] = line;
            return BillOutcome::done();
        }
        const std::optional<DeliveryMaterial> m = findMaterial(text);
        if (!m)
            return refuse(kDeliveryMaterialMissing);
        if (!m->forSale)
            return refuse(kDeliveryMaterialNotForSale);
        if (materialTypedTwice(lines, index, text, m->MNumber))
            return refuse(kDeliveryMaterialTwice);
        // The rate is tested before the cells are filled, so a bad rate cannot leave a line with a
        // new material and an old price.
        const std::optional<Decimal> price =
            referencePrice(m->consultprice, header.fieldText(DlvRate), header.fieldTag(DlvRate), pd);
        if (!price)
            return refuse(kDeliveryRateNotPositive);
        // Another material typed over a line filled from the order makes it a
        // line typed by hand: it no longer counts against that order line.
        if (line.orderSubId != 0 && !sourceLineHolds(header, line.orderSubId, m->MNumber))
            line.orderSubId = 0;
        line.setCell(u"001", m->MNumber);
        line.setCell(u"002", m->MName);
        line.setCell(u"003", m->Model);
        line.setCell(u"004", m->PrimaryUnitName);
        // The material holds per cent and the cell a fraction: 13 becomes 0.13. It has to be
        // written before the recalculation below, which reads it.
        line.setCell(u"013", m->cess ? (*m->cess / Decimal(100)).toString() : QString());
        line.setCell(u"021", m->fengzhuang);
        line.setCell(u"017", m->baozhuang);
        line.setCell(u"008", price->toString());
        line.consultcost = m->consultcost;
        // A quantity already in the line is priced at the new material's price at once.
        recalcDeliveryLine(line, u"008", pd, ad);
        lines[index] = line;
        return BillOutcome::done();
    }

    const QString negative = negativeMessage(code);
    if (negative.isEmpty())
        return BillOutcome::done();
    if (BillOutcome o = checkNumberCell(text, negative); !o)
        return o.atCell(index + 1, code.toString());
    if (code == u"005") {
        // On a receipt the received quantity is its own entry, so a change of 005 must not
        // overwrite it.
        if (receiptMode)
            return BillOutcome::done();
        // The customer is expected to receive what is delivered.
        line.setCell(u"007", text);
        // The recalculation is started from 007, not 005, since the received quantity is what is
        // paid for: 50 typed in 005 puts 50 in 007 and prices the line on 50.
        recalcDeliveryLine(line, u"007", pd, ad);
    } else {
        recalcDeliveryLine(line, code, pd, ad);
    }
    lines[index] = line;
    return BillOutcome::done();
}

} // namespace ly
