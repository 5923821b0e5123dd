/*
 * Tells whether a stored transfer may still be edited, deletes it together with its generated
 * issue and receipt, and sets or clears its audit mark. The edit check only reads, while the other
 * actions read their guards first and then take the transfer's row. Audit and unaudit share one
 * path and differ in their update text. A refusal returns before the commit, so whatever the
 * action had already written is rolled back.
 */
#include "warehouse/transfer/Transfer.h"

#include "core/OperatorRange.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferParts.h"
#include "warehouse/transfer/TransferPlaces.h"

namespace ly {

using namespace transfer;

namespace {

const QString kAuditedAlready = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kUnauditedAlready = QStringLiteral("该单据已经弃审,不能再弃审!");

} // namespace

// ---------------------------------------------------------------- editable, delete

BillOutcome TransferStore::editable(long long id)
{
    const QueryCondition range =
        operatorWarehousesFlag({QStringLiteral("WhCode1"), QStringLiteral("WhCode2")}, ctx_.operatorCode);
    // The range flag stands in the select list, so its arguments are bound before the id.
    const RecordSet head = conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan, InMainId, OutMainId, %1 AS InRange "
                                                      "FROM KF_MoveMain WHERE MoveMainID = ?")
                                           .arg(range.sql),
                                       range.args + QVariantList{id});
    if (head.eof())
        return BillOutcome::told(kTransferVanishedMessage).as(BillOutcome::Refusal::Gone);
    if (head.toInt(u"InRange") == 0)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (!head.trimmed(u"Checker").isEmpty() || !head.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kTransferFrozenMessage);
    // The receipt's id comes first; the onward-issue check below picks it by that position.
    const QVariantList ids{head.toInt64(u"InMainId"), head.toInt64(u"OutMainId")};
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain WHERE InOutMainID IN (?, ?) AND "
                                    "(COALESCE(TRIM(KFChecker), '') <> '' OR CheckFlag <> 0 OR "
                                    "COALESCE(TRIM(ChalkitupMan), '') <> '')"),
                     ids)
            .isValid())
        return BillOutcome::told(kTransferGeneratedFrozenMessage);
    // Only the receipt is asked, because its lines carry what was issued onward from the receiving
    // warehouse. A line with AddupIssueQuan 3 refuses the edit; one with 0 does not.
    if (conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InoutSub WHERE InOutMainID = ? AND AddupIssueQuan <> 0"),
                     {ids.at(0)})
            .isValid())
        return BillOutcome::told(kTransferBatchIssuedMessage);
    return BillOutcome::done();
}

BillOutcome TransferStore::remove(long long id)
{
    try {
        // Transaction, guards and stored lines are all declared inside the lambda, so each run
        // starts from fresh reads and carries nothing over.
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            Stored stored;
            // Without a next draft only the stored period and warehouses are guarded; a delete has
            // no new date to judge.
            Guards g = readGuards(id, nullptr);
            if (BillOutcome o = lockStored(id, stored, g); !o)
                return o;
            // The warehouses come from the generated documents, not from the transfer's header.
            // One that the guards did not read makes refuseFrozen query them all instead.
            if (BillOutcome o = refuseFrozen(conn_, g.rows, {stored.issue.warehouse, stored.receipt.warehouse}); !o)
                return o;
            PlacesByWarehouse issuePlaces, receiptPlaces;
            addPlaces(issuePlaces, stored.issue.warehouse, stored.issue.lines);
            addPlaces(receiptPlaces, stored.receipt.warehouse, stored.receipt.lines);
            StockPosting issue(conn_, issueRule());
            StockPosting receipt(conn_, receiptRule());
            // Stock places are locked for both sides first, then the batch sources, then the
            // receipt's lines, the same order a save follows. Changing it here could let two
            // actions wait on each other.
            lockSides(conn_, issue, issuePlaces, receipt, receiptPlaces);
            lockSideBatches(issue, issuePlaces, receipt, receiptPlaces);
            // Judged after the locks and before any reversal, so a batch issued onward refuses the
            // delete while stock is still untouched.
            if (stored.receipt.found)
                if (BillOutcome o = guardAllReceiptLines(stored); !o)
                    return o;
            // Both reversals run before the deletes, while the documents they name still have
            // their rows. A document that was not found has nothing to take back and is skipped.
            if (stored.issue.found)
                issue.reverse(stored.outId, stored.issue, StockPosting::Write::Now);
            if (stored.receipt.found)
                receipt.reverse(stored.inId, stored.receipt, StockPosting::Write::Now);
            conn_.execute(QStringLiteral("DELETE FROM KF_MoveSub WHERE MoveMainID = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM KF_MoveMain WHERE MoveMainID = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (?, ?)"),
                          {stored.inId, stored.outId});
            conn_.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID IN (?, ?)"),
                          {stored.inId, stored.outId});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        // The transaction has already gone out of scope here, so the failure is reported after its
        // rollback.
        return warehouseActionFailure(e, kWarehouseDeleteFailed);
    }
}

// ---------------------------------------------------------------- audit, unaudit

// Why an audit or unaudit changed no row, read after its update (a
// transfer outside the operator's range is told so first, as its guards'
// rows read it).
BillOutcome TransferStore::refusedState(long long id, bool auditing)
{
    const RecordSet rs =
        conn_.query(QStringLiteral("SELECT Checker, ChalkitupMan FROM KF_MoveMain WHERE MoveMainID = ?"), {id});
    if (rs.eof())
        return BillOutcome::told(kTransferVanishedMessage).as(BillOutcome::Refusal::Gone);
    // The audit's update asks only for the id and an empty Checker, so a row that exists but was
    // not changed must have been audited.
    if (auditing)
        return BillOutcome::told(kAuditedAlready);
    if (rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(kUnauditedAlready);
    // Unaudit needs a Checker and no ChalkitupMan. With the Checker still set, the posting mark is
    // what held the update back.
    return BillOutcome::told(kTransferPostedUnauditMessage);
}

// An audit or unaudit: its stored period guarded first, then its update
// (`update`, of this store's fixed texts), which takes the transfer's row;
// one that changed no row is told why, else the period's verdict.
BillOutcome TransferStore::changeState(long long id, bool auditing, const QString &update, const QVariantList &args)
{
    const Guards g = readGuards(id, nullptr);
    // The verdict is kept, not returned yet, so that a transfer that is gone, out of range or
    // already in the wanted state is told that before a closed period.
    const BillOutcome periods = guardPeriods(g);
    // On SQLite the writing transaction has held the whole file since the
    // booking was read.
    if (!conn_.dialect().isPostgres()) {
        if (BillOutcome o = g.storedRange(); !o)
            return o;
        if (conn_.execute(update, args) != 1)
            return refusedState(id, auditing);
        // The update has run by now even if the period is closed; the callers commit only on
        // success, so a refusal here undoes it.
        return periods;
    }
    // The booking as the update found the row it took.
    const BookingColumns &c = kTransferBooking;
    // The clause is appended to the update, whose text must therefore end with its WHERE condition
    // and have no RETURNING of its own.
    const RecordSet taken = conn_.query(update + QStringLiteral(" RETURNING %1, %2, %3, %4, %5")
                                                     .arg(c.yearColumn, c.periodColumn, c.dateColumn,
                                                          c.warehouseColumn, c.otherWarehouseColumn),
                                        args);
    if (taken.eof()) {
        if (BillOutcome o = g.storedRange(); !o)
            return o;
        return refusedState(id, auditing);
    }
    // The guards judged the booking read before this row was taken. If another session moved the
    // transfer from period 3 to period 4 in between, the verdict would be about period 3, so the
    // two bookings must agree.
    requireSameBooking(g.booking, bookingOfRow(taken, c));
    // Refused, the update rolls back with the transaction.
    if (BillOutcome o = g.storedRange(); !o)
        return o;
    return periods;
}

BillOutcome TransferStore::audit(long long id)
{
    return warehouseStateAction(conn_, kTransferRightCheck, ctx_.operatorCode,
                                QStringLiteral("审核时出错，数据被恢复！"), [&](Transaction &t) -> BillOutcome {
        // The empty Checker condition makes a second audit change no row instead of replacing the
        // first checker's name. Raising RowVer lets a draft loaded earlier be recognised as
        // outdated.
        if (BillOutcome o = changeState(id, true,
                                        QStringLiteral("UPDATE KF_MoveMain SET Checker = ?, RowVer = RowVer + 1 "
                                                       "WHERE MoveMainID = ? AND Checker = ''"),
                                        {ctx_.operatorName, id});
            !o)
            return o;
        t.commit();
        return BillOutcome::done();
    });
}

BillOutcome TransferStore::unaudit(long long id)
{
    return warehouseStateAction(conn_, kTransferRightCheck, ctx_.operatorCode,
                                QStringLiteral("弃审时出错，数据被恢复!"), [&](Transaction &t) -> BillOutcome {
        // Both marks are tested within the update itself, so a posting that lands just before it
        // leaves the row unchanged and is then told by refusedState.
        if (BillOutcome o = changeState(id, false,
                                        QStringLiteral("UPDATE KF_MoveMain SET Checker = '', RowVer = RowVer + 1 "
                                                       "WHERE MoveMainID = ? AND Checker <> '' AND ChalkitupMan = ''"),
                                        {id});
            !o)
            return o;
        // Reached only when the row changed and the range and period verdicts passed.
        t.commit();
        return BillOutcome::done();
    });
}

} // namespace ly
