#include "sales/SalesListDesigns.h"

#include "core/DocumentFailure.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

ListWindowDesign salesListDesign(const QString &name, const QString &caption)
{
    ListWindowDesign d;
    d.name = d.gridCode = d.reportCode = name;
    d.caption = d.printTitle = caption;
    return d;
}

QVector<ListColumn> numberedListColumns(std::initializer_list<SalesListField> fields, int first)
{
    QVector<ListColumn> columns;
    int n = first;
    for (const SalesListField &f : fields)
        columns.append({QStringLiteral("%1").arg(n++, 3, 10, QLatin1Char('0')), QString::fromLatin1(f.field), f.cell});
    return columns;
}

ListMessages billListMessages(const QString &bill)
{
    return {.vanished = QStringLiteral("此%1已被其他用户删除!").arg(bill),
            .refresh = QStringLiteral("%1发生变化,是否刷新%1列表?").arg(bill),
            .confirmDelete = QStringLiteral("请确认是否删除当前%1?").arg(bill),
            .audited = QStringLiteral("该%1已审核确认,不能删除!").arg(bill),
            .deleteFailed = QStringLiteral("删除%1过程中出现未知错误,程序自动恢复删除前状态!").arg(bill)};
}

ListDeleteOutcome storeDeleteRefusal(const BillOutcome &o, const QString &deleteFailed)
{
    if (isSalesPeriodRefusal(o) || o.message == kDocumentBusyMessage || o.message == kConnectionFailedMessage)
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
