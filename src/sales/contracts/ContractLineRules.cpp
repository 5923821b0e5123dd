/*
 * Checks an edited contract cell and fills in the cells that depend on it. checkCell picks the
 * rule by column code: a material is looked up in the database and priced through
 * contractCurrencyPrice, which gets its divisor or factor from contractRate, while number cells go
 * straight to the arithmetic shared with the sales order. The header is only read, and results go
 * into the caller's line, not to the database. Every refusal returns before a cell is written, so
 * the line then still holds what the operator typed.
 */
#include "sales/contracts/ContractLineRules.h"

#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderLineRules.h"

namespace ly {

void recalcContractLine(ContractLine &line, QStringView code, int priceDecimals, int amountDecimals)
{
    recalcAsSalesOrderLine(line, code, priceDecimals, amountDecimals);
}

// The missing currency is tested first, so the refusal points at the field to fill in first. A
// rate text of "0" or one that is no number is refused at the rate field, and `rate` is then left
// untouched.
BillOutcome contractRate(const ContractHeader &header, Decimal &rate)
{
    if (!header.hasCurrency())
        return BillOutcome::refused(kContractCurrencyMessage).atField(CFieldCurrency);
    const std::optional<Decimal> r = storedNumber(header.fieldText(CFieldExchangeRate).trimmed());
    if (!r || *r <= Decimal())
        return BillOutcome::refused(kContractRateMessage).atField(CFieldExchangeRate);
    rate = *r;
    return BillOutcome::done();
}

BillOutcome contractCurrencyPrice(const Decimal &standardPrice, const ContractHeader &header, int priceDecimals,
                                  std::optional<QString> &price)
{
    // Cleared first so that no early return leaves an older price in the caller's variable.
    price.reset();
    // Tested before contractRate, which would refuse a missing currency; here it is a success
    // without a price.
    if (!header.hasCurrency())
        return BillOutcome::done();
    Decimal rate;
    if (BillOutcome o = contractRate(header, rate); !o)
        return o;
    // With rate 7.1 and two decimals, a standard price of 10 becomes 71.00 under flag "1" and 1.41
    // under any other. The division cannot meet a zero, as contractRate has refused it.
    const bool multiply = normalizedConvertFlag(header.fieldTag(CFieldExchangeRate).trimmed()) == u"1";
    price = fixedText(multiply ? standardPrice * rate : standardPrice / rate, priceDecimals);
    return BillOutcome::done();
}

// The connection is held by reference and must outlive this object; the context is a copy of its
// own.
ContractLineRules::ContractLineRules(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome ContractLineRules::checkMaterial(ContractLine &line, const ContractHeader &header,
                                             const QStringList &otherCodes)
{
    const QString text = line.cell(u"001").trimmed();
    if (text.isEmpty()) {
        // Only name and model are emptied; unit, quantity, prices and tax rate keep their values.
        line.setCell(u"002", QString());
        line.setCell(u"003", QString());
        return BillOutcome::done();
    }
    SalesOrderLineRules orderRules(conn_, ctx_);
    const std::optional<SalesMaterial> m = orderRules.findMaterial(text);
    if (!m)
        return BillOutcome::refused(kMaterialMissing);
    // By the code the text resolved to: a material typed by its name is the
    // same material as the line that holds its code.
    for (const QString &other : otherCodes)
        if (other.trimmed().compare(m->MNumber.trimmed(), Qt::CaseInsensitive) == 0)
            return BillOutcome::refused(kDuplicateWareMessage);

    // The price is worked out before anything is written, so that a refusal
    // (an unusable rate) leaves the line as it was.
    std::optional<QString> consult;
    if (BillOutcome o = contractCurrencyPrice(m->ConsultPrice, header, ctx_.priceDecimals, consult); !o)
        return o;
    line.setCell(u"001", m->MNumber.trimmed());
    line.setCell(u"002", m->MName.trimmed());
    line.setCell(u"003", m->Model.trimmed());
    line.setCell(u"004", m->SaleUnitName);
    // Without a currency the price already in the cell stays, and the recalculation below works
    // from it.
    if (consult)
        line.setCell(u"006", *consult);
    // The material keeps its tax rate as a percentage and the line as a fraction: 13 becomes 0.13,
    // and none becomes 0.
    line.setCell(u"008", m->Cess ? (*m->Cess / Decimal(100)).toString() : QStringLiteral("0"));
    // Replaces any earlier quantity, and must precede the recalculation, which leaves a line
    // without quantity as it is.
    line.setCell(u"005", QStringLiteral("1"));
    recalcContractLine(line, u"005", ctx_.priceDecimals, ctx_.amountDecimals);
    return BillOutcome::done();
}

BillOutcome ContractLineRules::checkCell(ContractLine &line, QStringView code, const ContractHeader &header,
                                         const QStringList &otherCodes)
{
    if (code == u"001")
        return checkMaterial(line, header, otherCodes);
    if (code == u"005" || code == u"006" || code == u"009" || code == u"010" || code == u"011") {
        recalcContractLine(line, code, ctx_.priceDecimals, ctx_.amountDecimals);
        return BillOutcome::done();
    }
    if (code == u"008") {
        // 1 + rate divides the price with tax: -100% would divide by zero.
        if (leadingDecimal(line.cell(u"008").trimmed()) == Decimal(-1))
            return BillOutcome::refused(kContractTaxRateMessage);
        return BillOutcome::done();
    }
    if (code == u"012") {
        // The check works on a copy, so the rewritten date reaches the cell only once it is
        // accepted.
        QString date = line.cell(u"012");
        if (const std::optional<QString> refusal =
                plannedDateRefusal(date, header.fieldText(CFieldDate), kPrepareBeforeContract, ctx_.businessDate))
            return BillOutcome::refused(*refusal);
        line.setCell(u"012", date);
    }
    // Columns without a rule, such as the remark, are accepted as typed.
    return BillOutcome::done();
}

} // namespace ly
