/*
 * Supplies the wording, design and query pieces that sales lists share; the functions hold no
 * state and do not depend on each other.
 */
#include "sales/SalesListDesigns.h"

#include "core/DocumentFailure.h"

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

ListDeleteOutcome storeDeleteRefusal(const BillOutcome &o, const StoreDeleteWords &words)
{
    switch (o.refusal) {
    case BillOutcome::Refusal::Gone: return {ListDeleteOutcome::Gone, words.vanished, IconInformation};
    case BillOutcome::Refusal::Audited:
    case BillOutcome::Refusal::Posted: return {ListDeleteOutcome::Refused, words.audited, IconInformation};
    case BillOutcome::Refusal::Failed: return {ListDeleteOutcome::Refused, words.deleteFailed, IconStop};
    case BillOutcome::Refusal::Rule: break;
    }
    // Only a Rule refusal leaves the switch, and it keeps the store's own message and icon.
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

QueryCondition scopedCondition(const QString &scope, const QueryCondition &dialogCondition)
{
    // Seven characters are cut off unchecked, so the dialog's SQL must start with exactly " WHERE
    // ". Scope "a = 1" and " WHERE b = ?" give " WHERE a = 1 AND b = ?". The arguments are the
    // dialog's alone, so the scope can bring no placeholder.
    return {QStringLiteral(" WHERE ") + scope + QStringLiteral(" AND ") +
                dialogCondition.sql.mid(QStringLiteral(" WHERE ").size()),
            dialogCondition.args};
}

} // namespace ly
