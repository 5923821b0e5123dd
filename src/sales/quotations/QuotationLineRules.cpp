/*
 * Applies the rules of a quotation line as cells change: it looks up the material, converts
 * standard-currency prices into the quotation's currency and recomputes the amounts. checkCell
 * sends a changed cell to the material check, the arithmetic or the date check, and the material
 * check draws on the price list, the conversion and the recalculation in turn. A refusal is
 * returned before the line is written. Precision and business date come from the context given at
 * construction; the header is passed with each call, so a changed currency or customer counts from
 * the next check on.
 */
#include "sales/quotations/QuotationLineRules.h"

#include "core/FieldChecks.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderLineRules.h"

namespace ly {

namespace {

const QString kMaterialMissingMessage = QStringLiteral("此存货编码不存在!");
const QString kDuplicateMaterial = QStringLiteral("不能重复录入货物编码!");

} // namespace

void recalcQuotationLine(QuotationLine &line, QStringView code, int priceDecimals, int amountDecimals)
{
    recalcAsSalesOrderLine(line, code, priceDecimals, amountDecimals);
}

BillOutcome quotationCurrencyPrice(const Decimal &standardPrice, const QuotationHeader &header, int priceDecimals,
                                   std::optional<QString> &price)
{
    // Cleared first, so that a price from an earlier call can't survive a refusal or a header
    // without currency. Callers must therefore test both the outcome and the optional.
    price.reset();
    if (!header.hasCurrency())
        return BillOutcome::done();
    const Decimal rate = leadingDecimal(header.fieldText(QFieldExchangeRate));
    // This also keeps the division below from meeting a zero divisor.
    if (rate <= Decimal())
        return BillOutcome::refused(kQuotationRateMessage);
    const bool multiply = header.fieldCode(QFieldExchangeRate).trimmed() == u"1";
    // With a standard price of 100, a rate of 7.1 and two decimals, flag "1" gives 710.00 and
    // another flag gives 14.08.
    price = fixedText(multiply ? standardPrice * rate : standardPrice / rate, priceDecimals);
    return BillOutcome::done();
}

QuotationLineRules::QuotationLineRules(Connection &conn, SalesOrderContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

std::optional<PriceListProposal> QuotationLineRules::priceList(const QString &cusCode, const QString &wareCode)
{
    // Without a customer there is no list to look in, and the caller falls back to the reference
    // price.
    if (cusCode.trimmed().isEmpty())
        return std::nullopt;
    RecordSet rs = conn_.query(QStringLiteral("SELECT Quantity, CapitalUnitTaxPrice FROM Xs_PriceList "
                                              "WHERE WareCode = ? AND CusCode = ?"),
                               {wareCode.trimmed(), cusCode.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    return PriceListProposal{storedNumberText(rs, u"Quantity"), rs.dec(u"CapitalUnitTaxPrice")};
}

BillOutcome QuotationLineRules::checkMaterial(QuotationLine &line, const QuotationHeader &header,
                                              const QStringList &otherCodes)
{
    const QString text = line.cell(u"001").trimmed();
    if (text.isEmpty()) {
        // Only the descriptive cells are emptied; quantity, prices and amounts stay in the line.
        for (const char16_t *c : {u"002", u"003", u"004", u"020", u"015"})
            line.setCell(c, QString());
        return BillOutcome::done();
    }
    SalesOrderLineRules orderRules(conn_, ctx_);
    const std::optional<SalesMaterial> m = orderRules.findMaterial(text);
    if (!m)
        return BillOutcome::refused(kMaterialMissingMessage);
    // The comparison uses the code that was found, not the typed text, so a material entered by
    // its name is still recognised as a duplicate of a line that holds its code. Case is ignored:
    // "ic0001" equals "IC0001".
    for (const QString &other : otherCodes)
        if (other.trimmed().compare(m->MNumber, Qt::CaseInsensitive) == 0)
            return BillOutcome::refused(kDuplicateMaterial);

    // The prices are worked out before anything is written, so that a
    // refusal (an unusable rate) leaves the line as it was.
    std::optional<QString> consult;
    if (BillOutcome o = quotationCurrencyPrice(m->ConsultPrice, header, ctx_.priceDecimals, consult); !o)
        return o;
    const std::optional<PriceListProposal> proposal = priceList(header.fieldCode(QFieldCustomer), m->MNumber);
    std::optional<QString> listed;
    if (proposal)
        if (BillOutcome o = quotationCurrencyPrice(proposal->capitalTaxPrice, header, ctx_.priceDecimals, listed); !o)
            return o;

    line.setCell(u"001", m->MNumber.trimmed());
    line.setCell(u"002", m->MName.trimmed());
    line.setCell(u"003", m->Model.trimmed());
    line.setCell(u"004", m->SaleUnitName.trimmed());
    line.setCell(u"020", m->fengzhuang.trimmed());
    line.setCell(u"015", m->baozhuang.trimmed());
    if (consult)
        line.setCell(u"014", *consult);
    // The material holds its tax rate in percent and the line holds a fraction: 13 becomes 0.13,
    // and a material without a rate gets 0.
    line.setCell(u"008", m->Cess ? (*m->Cess / Decimal(100)).toString() : QStringLiteral("0"));
    if (!proposal) {
        line.setCell(u"005", QStringLiteral("1"));
        // Copied from the reference price cell, which therefore has to be filled before this
        // branch.
        line.setCell(u"006", line.cell(u"014"));
    } else {
        line.setCell(u"005", proposal->quantity);
        if (listed)
            line.setCell(u"006", *listed);
    }
    // Comes last because it reads the quantity, price and tax rate written above.
    recalcQuotationLine(line, u"005", ctx_.priceDecimals, ctx_.amountDecimals);
    return BillOutcome::done();
}

BillOutcome QuotationLineRules::checkCell(QuotationLine &line, QStringView code, const QuotationHeader &header,
                                          const QStringList &otherCodes)
{
    if (code == u"001")
        return checkMaterial(line, header, otherCodes);
    if (code == u"005" || code == u"006" || code == u"009" || code == u"010" || code == u"011") {
        recalcQuotationLine(line, code, ctx_.priceDecimals, ctx_.amountDecimals);
        return BillOutcome::done();
    }
    if (code == u"012") {
        // The check works on a copy, so a refused date leaves the cell as the operator typed it;
        // only an accepted one is written back.
        QString date = line.cell(u"012");
        if (const std::optional<QString> refusal =
                plannedDateRefusal(date, header.fieldText(QFieldDate), kPrepareBeforeQuotation, ctx_.businessDate))
            return BillOutcome::refused(*refusal);
        line.setCell(u"012", date);
    }
    // Cells without a rule of their own are accepted as they are.
    return BillOutcome::done();
}

std::optional<QuotationLine> QuotationLineRules::prefilledLine(const QString &materialText,
                                                               const QuotationHeader &header)
{
    const QString text = materialText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A text can be the code of one material and the name of another; the CASE puts the code match
    // first, and just the first row is used. Among materials sharing a name, the lowest code wins.
    RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, Model, SaleUnitName, fengzhuang, baozhuang, "
                                              "ConsultPrice FROM gy_material WHERE MNumber = ? OR MName = ? "
                                              "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                               {text, text, text});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    QuotationLine line;
    line.setCell(u"001", rs.trimmed(u"MNumber"));
    line.setCell(u"002", rs.trimmed(u"MName"));
    line.setCell(u"003", rs.trimmed(u"Model"));
    line.setCell(u"004", rs.trimmed(u"SaleUnitName"));
    line.setCell(u"020", rs.trimmed(u"fengzhuang"));
    line.setCell(u"015", rs.trimmed(u"baozhuang"));
    // An unusable rate leaves the reference price out; the line entry asks again.
    std::optional<QString> consult;
    // The second test covers a header without currency, where the conversion succeeds but yields
    // no price.
    if (quotationCurrencyPrice(rs.dec(u"ConsultPrice"), header, ctx_.priceDecimals, consult) && consult)
        line.setCell(u"014", *consult);
    return line;
}

} // namespace ly
