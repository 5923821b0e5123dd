/*
 * Checks the discount steps of a payment term and builds the notation that its name carries, and
 * takes that notation off a stored name again. Both directions work on the field texts and compare
 * them by value.
 */
#include "basedata/PayconRules.h"

#include "basedata/TextValue.h"

namespace ly {

namespace {

// Steps count from 1 and the arrays from 0. A step counts as set by its days alone, whatever its
// rate.
bool isSet(const PayconSteps &s, int step) { return !textValue(s.days.at(step - 1)).isZero(); }
Decimal daysOf(const PayconSteps &s, int step) { return textValue(s.days.at(step - 1)); }
Decimal rateOf(const PayconSteps &s, int step) { return textValue(s.rates.at(step - 1)); }

PayconVerdict refuse(const QString &message, int field)
{
    return {false, message, field, {}};
}

} // namespace

PayconVerdict checkPayconSteps(const PayconSteps &s)
{
    const Decimal credit = textValue(s.creditDays);
    if (daysOf(s, 1) > credit)
        return refuse(QStringLiteral("优惠天数1不在信用天数范围内!"), PayconField::days(1));
    PayconVerdict out;
    for (int k = 2; k <= 4; ++k) {
        const QString n = QString::number(k);
        const QString p = QString::number(k - 1);
        if (isSet(s, k)) {
            if (s.rates.at(k - 1).trimmed().isEmpty())
                return refuse(QStringLiteral("请填入优惠率%1!").arg(n), PayconField::rate(k));
            // Step 2 at rate 2 allows step 3 at 1 but not at 2. After an unset step, whose rate
            // must be zero to get this far, a rate of zero or more is refused.
            if (!(rateOf(s, k - 1) > rateOf(s, k)))
                return refuse(QStringLiteral("输入优惠率%1应小于优惠率%2!").arg(n, p), PayconField::rate(k));
            if (daysOf(s, k) > credit)
                return refuse(QStringLiteral("优惠天数%1不在信用天数范围内!").arg(n), PayconField::days(k));
            if (!(daysOf(s, k) > daysOf(s, k - 1)))
                return refuse(QStringLiteral("优惠天数%1应大于优惠天数%2!").arg(n, p), PayconField::days(k));
            // Rates 2 and 1 with days 20 and 30 in steps 2 and 3 give ",2/20,1/30".
            out.notation += u',' + s.rates.at(k - 1).trimmed() + u'/' + s.days.at(k - 1).trimmed();
        }
        if (!rateOf(s, k).isZero() && daysOf(s, k).isZero())
            return refuse(QStringLiteral("输入优惠率必填优惠天数"), PayconField::days(k));
    }
    return out;
}

QString nameWithoutNotation(const QString &name, const PayconSteps &stored)
{
    QString rest = name.trimmed();
    // Parts are peeled from the end, so the last step goes first: "N,2/20,1/30" loses "1/30", then
    // "2/20", and leaves "N". One mismatch returns the whole name, including parts already peeled.
    for (int k = 4; k >= 2; --k) {
        if (!isSet(stored, k))
            continue;
        const qsizetype comma = rest.lastIndexOf(u',');
        if (comma < 0)
            return name.trimmed();
        const QString part = rest.mid(comma + 1);
        const qsizetype slash = part.indexOf(u'/');
        // Without a slash both calls yield the whole part; the slash test below then rejects it.
        const auto rate = Decimal::parse(part.left(slash));
        const auto days = Decimal::parse(part.mid(slash + 1));
        if (slash < 0 || !rate || !days || *rate != rateOf(stored, k) || *days != daysOf(stored, k))
            return name.trimmed();
        rest.truncate(comma);
    }
    return rest;
}

} // namespace ly
