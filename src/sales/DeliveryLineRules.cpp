/*
 * Checks one edited cell of a delivery line and works out the amounts that depend on it. checkCell
 * takes a material through findMaterial and referencePrice, or tests a number's sign and form,
 * then has recalcDeliveryLine rewrite the dependent cells. It works on a copy of the line and
 * stores it back only when the check passes, so a refusal leaves the caller's lines as they were.
 */
#include "sales/DeliveryLineRules.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "sales/SalesOrderLineRules.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

namespace {

Decimal num(const QString &text) { return leadingDecimal(text); }

// The negative-value message of the columns whose values must read as numbers.
QString negativeMessage(QStringView code)
{
    if (code == u"005")
        return kDeliveryQuantityNegative;
    if (code == u"007")
        return kDeliveryReceivedNegative;
    if (code == u"008")
        return QStringLiteral("含税单价必须大于等于0!");
    if (code == u"010")
        return QStringLiteral("总金额必须大于等于0!");
    if (code == u"011")
        return QStringLiteral("无税金额必须大于等于0!");
    if (code == u"015")
        return QStringLiteral("不含税单价必须大于等于0!");
    return {};
}

} // namespace

// Rewrites the cells that follow from the edited column `code`; other codes change nothing. Each
// step writes rounded text that later steps read back, so their order matters. With quantity 10,
// tax rate 0.13 and price with tax 11.30, editing 008 gives total 113, net price 10, net amount
// 100 and tax 13.
void recalcDeliveryLine(DeliveryLine &l, QStringView code, int priceDecimals, int amountDecimals)
{
    const auto cell = [&l](const char *c) { return num(l.cell(QString::fromLatin1(c))); };
    const auto setAmount = [&l, amountDecimals](const char *c, const Decimal &v) {
        l.setCell(QString::fromLatin1(c), fixedText(v, amountDecimals));
    };
    const auto setPrice = [&l, priceDecimals](const char *c, const Decimal &v) {
        l.setCell(QString::fromLatin1(c), fixedText(v, priceDecimals));
    };
    const Decimal q = cell("005");
    const Decimal onePlusX = cell("013") + Decimal(1);
    // Tax from the two totals; the net price from the price with tax.
    const auto taxFromTotals = [&] { setAmount("009", cell("010") - cell("011")); };
    // A tax rate of -1 would divide by zero; the net price then keeps its old value.
    const auto netPrice = [&] {
        if (!onePlusX.isZero())
            setPrice("015", cell("008") / onePlusX);
    };
    // From the net amount: tax, price with tax, total.
    const auto fromNet = [&] {
        // Tax comes before the total, which adds it. Net price 10 and net amount 100 at 0.13 give
        // tax 13, price with tax 11.30 and total 113.
        setAmount("009", cell("011") * cell("013"));
        setPrice("008", onePlusX * cell("015"));
        setAmount("010", cell("009") + cell("011"));
    };

    // The received quantity scales the amounts and leaves both prices alone: 8 received at 11.30
    // with tax and 10 net gives total 90.40, net 80 and tax 10.40.
    if (code == u"007") {
        const Decimal r = cell("007");
        if (r.isZero()) {
            for (const char *c : {"010", "011", "009"})
                l.setCell(QString::fromLatin1(c), QStringLiteral("0"));
            return;
        }
        setAmount("010", cell("008") * r);
        setAmount("011", cell("015") * r);
        taxFromTotals();
    } else if (code == u"008") {
        setAmount("010", cell("008") * q);
        netPrice();
        setAmount("011", cell("015") * q);
        taxFromTotals();
    } else if (code == u"010") {
        // Without a quantity no price can be derived, so the typed total stands and the other
        // cells stay.
        if (q.isZero())
            return;
        setPrice("008", cell("010") / q);
        netPrice();
        setAmount("011", cell("015") * q);
        taxFromTotals();
    } else if (code == u"011") {
        if (q.isZero())
            return;
        setPrice("015", cell("011") / q);
        fromNet();
    } else if (code == u"015") {
        setAmount("011", cell("015") * q);
        fromNet();
    }
}

// Converts a reference price by the header's rate. A blank rate leaves it unchanged; a rate of
// zero or less gives no price. Flag "0" divides, so 720 at 7.2 becomes 100; other flags multiply,
// so 100 at 7.2 becomes 720.
std::optional<Decimal> referencePrice(const Decimal &consultprice, const QString &rateText, const QString &flag)
{
    if (rateText.trimmed().isEmpty())
        return consultprice;
    const Decimal rate = num(rateText);
    if (rate.sign() <= 0)
        return std::nullopt;
    return flag.trimmed() == u"0" ? consultprice / rate : consultprice * rate;
}

DeliveryLineRules::DeliveryLineRules(Connection &conn, const DeliveryContext &ctx) : conn_(conn), ctx_(ctx) {}

std::optional<DeliveryMaterial> DeliveryLineRules::findMaterial(const QString &text)
{
    // Several rows can match, since the text is compared with both number and name; the lowest
    // MNumber wins.
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Xs_V_material WHERE MNumber = ? OR MName = ? "
                                              "ORDER BY MNumber"),
                               {text, text});
    if (rs.recordCount() == 0)
        return std::nullopt;
    DeliveryMaterial m;
    m.MNumber = rs.trimmed(u"MNumber");
    m.MName = rs.trimmed(u"MName");
    m.Model = rs.trimmed(u"Model");
    m.PrimaryUnitName = rs.trimmed(u"PrimaryUnitName");
    // A null tax rate stays unset, which leaves the line's rate cell blank rather than zero.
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

BillOutcome DeliveryLineRules::checkCell(QVector<DeliveryLine> &lines, int index, QStringView code,
                                         const DeliveryHeader &header, bool receiptMode)
{
    DeliveryLine line = lines.at(index);
    const QString text = line.cell(code).trimmed();
    const auto refuse = [&](const QString &message) {
        return BillOutcome::refused(message, IconStop).atCell(index + 1, code.toString());
    };
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;

    if (code == u"001") {
        if (text.isEmpty()) {
            for (const char *c : {"001", "002", "003", "004", "008", "013"})
                line.setCell(QString::fromLatin1(c), QString());
            line.consultcost.clear();
            lines[index] = line;
            return BillOutcome::done();
        }
        const std::optional<DeliveryMaterial> m = findMaterial(text);
        if (!m)
            return refuse(kDeliveryMaterialMissing);
        if (!m->forSale)
            return refuse(kDeliveryMaterialNotForSale);
        // A material occurs once per delivery, whether typed by code or by name.
        for (int i = 0; i < lines.size(); ++i) {
            // The row itself is skipped, or rechecking an unchanged material would be refused as a
            // duplicate.
            const QString other = lines.at(i).cell(u"001").trimmed();
            if (i != index && (other == text || other.compare(m->MNumber, Qt::CaseInsensitive) == 0))
                return refuse(kDeliveryMaterialTwice);
        }
        const std::optional<Decimal> price =
            referencePrice(m->consultprice, header.fieldText(DlvRate), header.fieldTag(DlvRate));
        if (!price)
            return refuse(kDeliveryRateNotPositive);
        line.setCell(u"001", m->MNumber);
        line.setCell(u"002", m->MName);
        line.setCell(u"003", m->Model);
        line.setCell(u"004", m->PrimaryUnitName);
        // cess is a percentage and the line keeps a fraction: 13 becomes 0.13. It has to be set
        // before the recalculation below, which divides the price by one plus this value.
        line.setCell(u"013", m->cess ? (*m->cess / Decimal(100)).toString() : QString());
        line.setCell(u"021", m->fengzhuang);
        line.setCell(u"017", m->baozhuang);
        line.setCell(u"008", price->toString());
        line.consultcost = m->consultcost;
        recalcDeliveryLine(line, u"008", pd, ad);
        lines[index] = line;
        return BillOutcome::done();
    }

    const QString negative = negativeMessage(code);
    if (negative.isEmpty())
        return BillOutcome::done();
    if (!text.isEmpty()) {
        // The sign is tested first, so a negative number gets its column's own message.
        if (num(text).sign() < 0)
            return refuse(negative);
        if (!Decimal::parse(text))
            return refuse(kDeliveryBadNumber);
    }
    if (code == u"005") {
        // A receipt enters 005 and 007 separately, so 005 must not overwrite the received quantity
        // here.
        if (receiptMode)
            return BillOutcome::done();
        // The customer is expected to receive what is delivered.
        line.setCell(u"007", text);
        recalcDeliveryLine(line, u"007", pd, ad);
    } else {
        recalcDeliveryLine(line, code, pd, ad);
    }
    lines[index] = line;
    return BillOutcome::done();
}

} // namespace ly
