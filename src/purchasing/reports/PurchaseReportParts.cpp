/*
 * Holds what the purchase reports share: the table that turns code names into conditions on the
 * alias a, and the rule for an average price.
 */
#include "purchasing/reports/PurchaseReportParts.h"

namespace ly {

// A name missing from the table stops a debug build at the assert; a new code needs its entry here
// and its line in setReportCodes.
QVector<ReportCondition> reportCodes(std::initializer_list<const char *> names)
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("supplier"), QStringLiteral("a.SupplierCode")},
        {QStringLiteral("purSort"), QStringLiteral("a.PurSortCode")},
        {QStringLiteral("material"), QStringLiteral("a.MNumber")},
        {QStringLiteral("department"), QStringLiteral("a.DeptCode")},
        {QStringLiteral("person"), QStringLiteral("a.PersonCode")},
        {QStringLiteral("payment"), QStringLiteral("a.PayCode")},
        {QStringLiteral("transferWay"), QStringLiteral("a.TransferWayCode")},
        {QStringLiteral("currency"), QStringLiteral("a.ForeignCurrCode")},
        {QStringLiteral("inOutClass"), QStringLiteral("a.InOutClassCode")},
        {QStringLiteral("orderType"), QStringLiteral("a.OrderTypeCode")},
    };
    QVector<ReportCondition> out;
    for (const char *n : names) {
        const QString name = QString::fromLatin1(n);
        Q_ASSERT(columns.contains(name));
        out.append({name, columns.value(name),
                    name == QLatin1String("purSort") ? ReportCompare::Prefix : ReportCompare::Equal});
    }
    return out;
}

// The zero test must come before the division. Money -50 over quantity -10 gives 5 and is kept;
// -50 over 10 is negative and gives none.
std::optional<Decimal> averagePriceOf(const Decimal &money, const Decimal &quantity)
{
    if (quantity.isZero())
        return std::nullopt;
    const Decimal v = money / quantity;
    if (v.sign() < 0)
        return std::nullopt;
    return v;
}

} // namespace ly
