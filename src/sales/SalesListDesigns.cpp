#include "sales/SalesListDesigns.h"

#include "core/DocumentFailure.h"
#include "core/OperatorRange.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

ListWindowDesign salesListDesign(const QString &name, const QString &caption)
{
    ListWindowDesign d;
    d.name = d.gridCode = d.reportCode = name;
    d.caption = d.printTitle = caption;
    return d;
}


ListMessages billListMessages(const QString &bill)
{
    return documentListMessages(bill, QStringLiteral("此%1已被其他用户删除!").arg(bill),
                                QStringLiteral("该%1已审核确认,不能删除!").arg(bill));
}

ListDeleteOutcome storeDeleteRefusal(const BillOutcome &o, const QString &deleteFailed)
{
    if (isSalesPeriodRefusal(o) || o.message == kCustomerOutOfRangeMessage || o.message == kDocumentBusyMessage ||
        o.message == kConnectionFailedMessage || isConnectionLimitMessage(o.message))
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    return {ListDeleteOutcome::Refused, deleteFailed, IconStop};
}

QueryCondition scopedCondition(const QString &scope, const QueryCondition &dialogCondition)
{
    return {QStringLiteral(" WHERE ") + scope + QStringLiteral(" AND ") +
                dialogCondition.sql.mid(QStringLiteral(" WHERE ").size()),
            dialogCondition.args};
}

} // namespace ly
