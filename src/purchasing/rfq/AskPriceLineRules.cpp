/*
 * Checks request line cells one at a time and rewrites the accepted ones in the form the line
 * keeps. checkCell picks the rule by column code; for the material it goes through findMaterial,
 * whose single query settles whether a typed text is a code, a unique name or a shared name. The
 * line is changed in place and the outcome comes back separately, so a refused number or date can
 * still leave its rewritten text in the line. Nothing is written to the database.
 */
#include "purchasing/rfq/AskPriceLineRules.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"

namespace ly {

namespace {

AskPriceMaterial materialOf(const RecordSet &rs)
{
    return {rs.trimmed(u"MNumber"), rs.trimmed(u"MName"), rs.trimmed(u"Model"), rs.text(u"PurUnitName")};
}

const QString kNegative005 = QStringLiteral("需求数量不能小于零!");
const QString kNegative006 = QStringLiteral("税额不能小于零!");
const QString kNegative007 = QStringLiteral("单价不能小于零!");

} // namespace

std::optional<QString> askPriceLineDate(const QString &text)
{
    const std::optional<QDate> d = readTypedDate(text.trimmed());
    if (!d || !d->isValid())
        return std::nullopt;
    return d->toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> askPriceNumberText(const QString &text)
{
    const std::optional<Decimal> n = storedNumber(text);
    if (!n)
        return std::nullopt;
    return n->toString();
}

AskPriceLineRules::AskPriceLineRules(Connection &conn, QDate today) : conn_(conn), today_(today) {}

AskPriceMaterialMatch AskPriceLineRules::findMaterial(const QString &text)
{
    AskPriceMaterialMatch m;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return m;
    // One read: the exact code wins over any name, a name counts only when
    // one purchasable material has it.
    RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, model AS Model, purunitname AS PurUnitName, "
                                              "CASE WHEN MNumber = ? THEN 0 ELSE 1 END AS byName "
                                              "FROM gy_material WHERE ispurchase = 1 AND (MNumber = ? OR MName = ?) "
                                              "ORDER BY byName, MNumber"),
                               {t, t, t});
    if (rs.recordCount() == 0)
        return m;
    rs.moveFirst();
    // The rows come sorted with a code match first, so the first row alone tells whether the code
    // was hit. A text that is the code of one material and the name of two others gives three
    // rows, the first with byName 0, and is Found; without the code match the two names give
    // Several.
    if (rs.toInt(u"byName") == 0 || rs.recordCount() == 1) {
        m.kind = AskPriceMaterialMatch::Found;
        m.material = materialOf(rs);
        return m;
    }
    m.kind = AskPriceMaterialMatch::Several;
    return m;
}

AskPriceCellCheck AskPriceLineRules::checkCell(AskPriceLine &line, QStringView code, const AskPriceHeader &header)
{
    AskPriceCellCheck out;
    const QString text = line.cell(code).trimmed();
    if (code == u"001") {
        if (text.isEmpty()) {
            // The three descriptive cells go with the code, or the line would show the name of a
            // material it no longer has.
            for (const char16_t *c : {u"002", u"003", u"004"})
                line.setCell(c, QString());
            return out;
        }
        const AskPriceMaterialMatch m = findMaterial(text);
        if (m.kind != AskPriceMaterialMatch::Found) {
            out.outcome = BillOutcome::refused(kAskPriceMaterialMissing);
            // The refusal is set for Several too, so it stands when the lookup is closed without a
            // choice.
            out.openLookup = m.kind == AskPriceMaterialMatch::Several;
            return out;
        }
        // The stored code replaces the typed text, which may have been a name.
        line.setCell(u"001", m.material.MNumber);
        line.setCell(u"002", m.material.MName);
        line.setCell(u"003", m.material.Model);
        line.setCell(u"004", m.material.PurUnitName);
        return out;
    }
    if (code == u"005" || code == u"006" || code == u"007") {
        // An emptied cell is a zero: it passes, and the totals follow.
        if (text.isEmpty())
            return out;
        const std::optional<Decimal> n = storedNumber(text);
        if (!n) {
            out.outcome = BillOutcome::refused(kAskPriceNumberMessage);
            return out;
        }
        // Rewritten before the sign test, so a refused negative number stays in the cell as plain
        // text for the operator to correct.
        line.setCell(code, n->toString());
        if (n->sign() < 0)
            out.outcome = BillOutcome::refused(code == u"005" ? kNegative005 : code == u"006" ? kNegative006 : kNegative007);
        return out;
    }
    if (code == u"008" || code == u"009") {
        if (text.isEmpty())
            return out;
        const std::optional<QString> d = askPriceLineDate(text);
        if (!d) {
            out.outcome = BillOutcome::refused(invalidDateMessage(today_));
            return out;
        }
        line.setCell(code, *d);
        const QDate asked = header.date();
        // The request date itself passes, only an earlier day is refused; without a valid request
        // date there is nothing to compare with.
        if (asked.isValid() && QDate::fromString(*d, QStringLiteral("yyyy-MM-dd")) < asked)
            out.outcome = BillOutcome::refused(code == u"008" ? kAskPriceGiveBeforeAsk : kAskPriceValidBeforeAsk);
        return out;
    }
    // Any other column passes with its text untouched.
    return out;
}

} // namespace ly
