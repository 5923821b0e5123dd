/*
 * Decides whether a stored warehouse document may still be changed, and sets or clears its audit
 * stamp KFChecker. Auditing and unauditing both check the operator's right, then open a
 * transaction and change the header with one conditional update whose row count tells whether the
 * document was in the expected state. Each successful change raises RowVer, and exceptions inside
 * the transaction become refusals with a readable message.
 */
#include "warehouse/WarehouseDocumentState.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "db/Connection.h"

namespace ly {

namespace {

const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNotAudited = QStringLiteral("该单据已经弃审,不能再弃审!");

} // namespace

BillOutcome warehouseDocumentFrozen(const RecordSet &header)
{
    // The order fixes the message: a document both audited and closed is reported as audited.
    if (!header.trimmed(u"KFChecker").isEmpty())
        return BillOutcome::told(kWarehouseDocumentAudited);
    if (header.toInt(u"CheckFlag") != 0)
        return BillOutcome::told(kWarehouseDocumentClosed);
    if (!header.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kWarehouseDocumentCosted);
    return BillOutcome::done();
}

BillOutcome auditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id)
{
    // Checked before the transaction opens, so its log row does not depend on whether the audit
    // commits.
    if (!CheckRight(rules.right, rules.operatorCode, RightCheckAndLog, true, true, conn))
        return BillOutcome::silent();
    try {
        Transaction t(conn);
        if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                        "WHERE InOutMainID = ? AND BillCode = ? AND KFChecker = ''"),
                         {rules.operatorName, id, rules.billCode}) != 1) {
            // No updated row has two possible causes. If the header can still be read, someone
            // else audited it first; if the scalar is invalid, the document is gone.
            const QVariant checker = conn.scalar(
                QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = ?"),
                {id, rules.billCode});
            return BillOutcome::told(checker.isValid() ? kAlreadyAudited : kWarehouseDocumentVanished);
        }
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, rules.auditFailed));
    }
    return BillOutcome::done();
}

BillOutcome unauditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id,
                                     const std::function<BillOutcome()> &guard)
{
    if (!CheckRight(rules.right, rules.operatorCode, RightCheckAndLog, true, true, conn))
        return BillOutcome::silent();
    try {
        Transaction t(conn);
        // The lock holds the header still while the guard and the checks below run, so their
        // answers remain true for the update.
        const RecordSet rs = conn.query(QStringLiteral("SELECT KFChecker, CheckFlag, ChalkitupMan FROM Gy_InOutMain "
                                                       "WHERE InOutMainID = ? AND BillCode = ?") +
                                            conn.dialect().forUpdate(),
                                        {id, rules.billCode});
        if (rs.eof())
            return BillOutcome::told(kWarehouseDocumentVanished);
        // The guard's refusal comes before the closed and costed messages, and an exception it
        // throws is reported as a failed unaudit.
        if (guard)
            if (BillOutcome o = guard(); !o)
                return o;
        if (rs.toInt(u"CheckFlag") != 0)
            return BillOutcome::told(kWarehouseDocumentClosed);
        if (!rs.trimmed(u"ChalkitupMan").isEmpty())
            return BillOutcome::told(kWarehouseDocumentCosted);
        // A missing, closed or costed document has already returned above, so zero updated rows
        // here means that the audit stamp was empty.
        if (conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                        "WHERE InOutMainID = ? AND BillCode = ? AND KFChecker <> '' "
                                        "AND CheckFlag = 0 AND ChalkitupMan = ''"),
                         {id, rules.billCode}) != 1)
            return BillOutcome::told(kNotAudited);
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, rules.unauditFailed));
    }
    return BillOutcome::done();
}

} // namespace ly
