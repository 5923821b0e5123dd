/*
 * Keeps one return line consistent while its cells are typed. checkCell works on a copy of the
 * line: a material code in 001 fills it from the source delivery or from the material, other cells
 * are checked for sign, bound and format, and recalcReturnLine then works out the prices and
 * amounts that follow. The copy goes back into the caller's lines after the last check, so a
 * refusal changes nothing there. Quantity is 006, gross and net price 007 and 013, tax 008, gross
 * and net amount 009 and 010, tax rate 012.
 */
#include "sales/ReturnLineRules.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "sales/DeliveryLineRules.h"
#include "sales/ReturnSourceReader.h"
#include "sales/SalesOrderLineRules.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

// Also decides which cells checkCell recalculates: a code without a message, such as the tax 008,
// is accepted as typed.
QString negativeMessage(QStringView code)
{
    if (code == u"006")
        return kReturnQuantityNegative;
    if (code == u"007")
        return QStringLiteral("含税单价必须大于等于0!");
    if (code == u"009")
        return QStringLiteral("总金额必须大于等于0!");
    if (code == u"010")
        return QStringLiteral("无税金额必须大于等于0!");
    if (code == u"013")
        return QStringLiteral("不含税单价必须大于等于0!");
    return {};
}

} // namespace

// Setters round and store, and later steps read the cells back, so amounts follow from the rounded
// price shown. With quantity 3, rate 0.13 and two decimals, typing 11.30 into 007 gives 009 =
// 33.90, 013 = 10.00, 010 = 30.00 and 008 = 3.90.
void recalcReturnLine(ReturnLine &l, QStringView code, int priceDecimals, int amountDecimals)
{
    const auto cell = [&l](const char *c) { return num(l.cell(QString::fromLatin1(c))); };
    const auto setAmount = [&l, amountDecimals](const char *c, const Decimal &v) {
        l.setCell(QString::fromLatin1(c), fixedText(v, amountDecimals));
    };
    const auto setPrice = [&l, priceDecimals](const char *c, const Decimal &v) {
        l.setCell(QString::fromLatin1(c), fixedText(v, priceDecimals));
    };
    const Decimal q = cell("006");
    const Decimal onePlusR = cell("012") + Decimal(1);
    // A rate of -1 or below would divide by zero or turn the sign, so the net price then stays as
    // it was.
    const auto netPriceFromGross = [&] {
        if (onePlusR.sign() > 0)
            setPrice("013", cell("007") / onePlusR);
    };
    // Tax taken as the difference keeps net plus tax equal to gross after rounding.
    const auto taxFromTotals = [&] { setAmount("008", cell("009") - cell("010")); };
    const auto fromNet = [&] {
        setAmount("008", cell("010") * cell("012"));
        setPrice("007", onePlusR * cell("013"));
        setAmount("009", cell("010") + cell("008"));
    };

    if (code == u"006") {
        setAmount("009", cell("007") * q);
        setAmount("010", cell("013") * q);
        taxFromTotals();
    } else if (code == u"007") {
        setAmount("009", cell("007") * q);
        netPriceFromGross();
        setAmount("010", cell("013") * q);
        taxFromTotals();
    } else if (code == u"009") {
        // No unit price follows from a zero quantity; the typed total stays and the rest is left
        // alone.
        if (q.isZero())
            return;
        // A total of 100 over 3 pieces gives 33.33 at two decimals; 009 keeps the typed 100.
        setPrice("007", cell("009") / q);
        netPriceFromGross();
        setAmount("010", cell("013") * q);
        taxFromTotals();
    } else if (code == u"010") {
        if (q.isZero())
            return;
        setPrice("013", cell("010") / q);
        fromNet();
    } else if (code == u"013") {
        setAmount("010", cell("013") * q);
        fromNet();
    }
}

ReturnLineRules::ReturnLineRules(Connection &conn, const ReturnContext &ctx) : conn_(conn), ctx_(ctx) {}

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

BillOutcome ReturnLineRules::fillFromMaterial(ReturnLine &line, const QString &text, const ReturnHeader &header)
{
    const std::optional<DeliveryMaterial> m = DeliveryLineRules(conn_, ctx_).findMaterial(text);
    if (!m)
        return BillOutcome::refused(QStringLiteral("此货物不存在!"));
    if (!m->forSale)
        return BillOutcome::refused(QStringLiteral("此货物不具销售属性或被停用!"));
    const std::optional<Decimal> price =
        referencePrice(m->consultprice, header.fieldText(RetRate), header.fieldTag(RetRate));
    if (!price)
        return BillOutcome::refused(kReturnRateNotPositive);
    line.setCell(u"001", m->MNumber);
    line.setCell(u"002", m->MName);
    line.setCell(u"003", m->Model);
    line.setCell(u"004", m->PrimaryUnitName);
    // A percentage becomes a fraction, 13 to 0.13, as recalcReturnLine adds 1 to it.
    line.setCell(u"012", m->cess ? (*m->cess / Decimal(100)).toString() : QString());
    line.setCell(u"007", price->toString());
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
        // Quantity, prices and amounts stay when the code is emptied.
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
        // Runs after the fill, when the code in the line is known: the typed text may differ from
        // it, so both are compared.
        for (int i = 0; i < lines.size(); ++i) {
            const QString other = lines.at(i).cell(u"001").trimmed();
            if (i != index && !other.isEmpty() &&
                (other == text || other.compare(line.cell(u"001"), Qt::CaseInsensitive) == 0))
                return at(BillOutcome::refused(QStringLiteral("不能重复录入货物!")));
        }
        // The material fill sets 007 but no amounts, so the rest is derived from it.
        recalcReturnLine(line, u"007", pd, ad);
        lines[index] = line;
        return BillOutcome::done();
    }

    const QString negative = negativeMessage(code);
    if (negative.isEmpty())
        return BillOutcome::done();
    if (!text.isEmpty()) {
        const Decimal value = num(text);
        if (value.sign() < 0)
            return at(BillOutcome::refused(negative));
        if (code == u"006") {
            // The bound is what is left of the source line when it is known,
            // else the received quantity shown; 0 or none bounds nothing.
            const Decimal received = line.remaining ? *line.remaining : num(line.cell(u"005"));
            // A known remainder of 0 refuses a quantity of 1, while a shown 0 lets it pass.
            if ((line.remaining || received.sign() > 0) && received < value)
                return at(BillOutcome::refused(kReturnOverReceived));
        }
        if (!Decimal::parse(text))
            return at(BillOutcome::refused(QStringLiteral("数据格式有误!")));
    }
    // An emptied cell skips the checks but still recalculates.
    recalcReturnLine(line, code, pd, ad);
    lines[index] = line;
    return BillOutcome::done();
}

} // namespace ly
