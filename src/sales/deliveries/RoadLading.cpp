/*
 * Saves, audits, unaudits and removes road ladings in Tr_roadlading, where an empty Checker marks
 * a lading that may still be changed. A save reads the dates, then write() checks the quantity and
 * does the locking, numbering and writing in one transaction. The other three actions put the
 * state they need into the statement's WHERE clause and judge by the number of rows changed.
 * Database errors in save, audit and unaudit become refusals, while remove lets them pass to its
 * caller.
 */
#include "sales/deliveries/RoadLading.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/KeptRows.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "db/RowVersion.h"

namespace ly {

namespace {

const QString kTable = QStringLiteral("Tr_roadlading");
const QString kId = QStringLiteral("roadladingId");

const QString kSaved = QStringLiteral("单据存盘完毕! 单据号:");
const QString kAuditDone = QStringLiteral("审核完毕!");
const QString kAuditAgain = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
const QString kUnauditDone = QStringLiteral("弃审完毕!");
const QString kUnauditAgain = QStringLiteral("该单据已弃审,不能再弃审!");
const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");

// Field indexes of the lading window, where a refusal puts the focus.
enum { FSendDate = 0, FQuantity = 5, FReturnDate = 6 };

QVariant orNull(const QString &text)
{
    // Blank codes are stored as NULL, unlike the truck, driver and remark, which write() stores as
    // empty text.
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

bool exists(Connection &conn, long long id)
{
    // Asked after a conditional statement has changed no row, to tell a lading in the wrong state
    // from one that is gone.
    return conn.scalar(QStringLiteral("SELECT 1 FROM Tr_roadlading WHERE roadladingId = ?"), {id}).isValid();
}

} // namespace

RoadLadingStore::RoadLadingStore(Connection &conn, RoadLadingContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome RoadLadingStore::save(RoadLadingDraft &d)
{
    // The dates are read before anything is written: a text that is no date
    // never reaches the table as some other day.
    const QDate send = parseDocumentDate(d.sendDate.trimmed());
    if (!send.isValid())
        return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(FSendDate);
    // Stays an invalid date when the field is blank, which write() turns into NULL.
    QDate back;
    if (!d.returnDate.trimmed().isEmpty()) {
        back = parseDocumentDate(d.returnDate.trimmed());
        if (!back.isValid())
            return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(FReturnDate);
        // The same day is accepted: sent on the 10th and returned on the 10th passes, returned on
        // the 9th is refused.
        if (send > back)
            return BillOutcome::refused(d.returnDateName + QStringLiteral("不能小于") + d.sendDateName)
                .atField(FReturnDate);
    }
    try {
        return write(d, send, back);
    } catch (const std::exception &e) {
        // By now write() has been left without a commit. A value out of range gets its own
        // message; other errors get the general one.
        if (std::optional<BillOutcome> o = outOfRangeRefusal(e, 0))
            return *o;
        return BillOutcome::refused(documentFailureMessage(e, kRoadLadingSaveFailed));
    }
}

BillOutcome RoadLadingStore::write(RoadLadingDraft &d, const QDate &send, const QDate &back)
{
    const std::optional<Decimal> quantity = storedNumber(d.quantity);
    if (!quantity)
        return BillOutcome::refused(notANumberMessage(d.quantityName)).atField(FQuantity);
    // Stored as typed: a quantity its field would not take is refused, never rounded.
    NumberPrecisions digits;
    // With quantityDecimals at 2, for example, a typed 1.234 is turned down here.
    digits.quantity = {ctx_.quantityWidth, ctx_.quantityDecimals};
    if (!typedFigureTaken(*quantity, {TypeSignedQuantity}, digits))
        return BillOutcome::refused(outOfRangeMessage()).atField(FQuantity);

    const bool isNew = d.id == 0;
    // Id, number and row version are collected in a copy. If the insert or the commit throws, d
    // still has id 0 and the next attempt is again a new lading.
    RoadLadingDraft saved = d;
    Transaction t(conn_);
    if (!isNew) {
        // Lock, then re-read the state the edit began from: an audit or a
        // delete that came first wins.
        if (!claimRowVersion(conn_, kTable, kId, d.id, d.rowVersion))
            return BillOutcome::told(kRoadLadingGone);
        // The version claim catches changes made since loading; this test also stops a lading that
        // was already audited when it was loaded.
        const RecordSet rs = conn_.query(QStringLiteral("SELECT Checker FROM Tr_roadlading WHERE roadladingId = ?"), {d.id});
        if (!rs.trimmed(u"Checker").isEmpty())
            return BillOutcome::told(kRoadLadingAuditedNoEdit);
    }
    if (BillOutcome o = confirmKeptRows(conn_, d.kept); !o)
        return o;
    // The auditor is the audit's alone: a save never writes it.
    QVariantMap row{
        {QStringLiteral("sendDate"), send},
        {QStringLiteral("sourceCode"), orNull(d.sourceCode)},
        {QStringLiteral("mnumber"), orNull(d.materialCode)},
        {QStringLiteral("quantity"), quantity->toVariant()},
        {QStringLiteral("returndate"), back.isValid() ? QVariant(back) : QVariant()},
        {QStringLiteral("receivecode"), orNull(d.carrierCode)},
        {QStringLiteral("Trucksign"), d.truck.trimmed()},
        {QStringLiteral("driver"), d.driver.trimmed()},
        {QStringLiteral("remark"), d.remark.trimmed()},
        {QStringLiteral("Maker"), ctx_.operatorName.trimmed()},
    };
    if (isNew) {
        // A typed value the row cannot hold fails before the counters.
        requireRowFits(conn_, kTable, row);
        const NewBill bill = takeNewBill(conn_, kRoadLadingBillCode);
        saved.number = bill.number;
        saved.id = bill.id;
        // Key and number are added for the insert alone; an update finds its row by d.id and
        // leaves the stored number as it is.
        row.insert(kId, saved.id);
        row.insert(QStringLiteral("roadladingnum"), saved.number.trimmed());
        conn_.insertRow(kTable, row);
    } else {
        conn_.updateRow(kTable, {{kId, d.id}}, row);
    }
    // Read after the write and before the commit, so the draft gets the version this save produced
    // and its next save can claim it.
    saved.rowVersion = readRowVersion(conn_, kTable, kId, saved.id);
    t.commit();
    // Must precede the message, because until here a new lading's number is held only in the copy.
    d = saved;
    return BillOutcome::done(kSaved + d.number.trimmed());
}

BillOutcome RoadLadingStore::audit(long long id)
{
    try {
        // A transaction of its own, so that a commit whose reply is lost is
        // asked of the server rather than told as a failure.
        Transaction t(conn_);
        // Test and change are one statement, so of two audits at the same time only one gets a
        // count of 1. The other is told that the lading is already audited.
        if (conn_.execute(QStringLiteral("UPDATE Tr_roadlading SET Checker = ? WHERE roadladingId = ? AND Checker = ''"),
                          {ctx_.operatorName.trimmed(), id}) != 1)
            return BillOutcome::told(exists(conn_, id) ? kAuditAgain : kRoadLadingMaybeGone);
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kAuditFailed));
    }
    return BillOutcome::done(kAuditDone);
}

BillOutcome RoadLadingStore::unaudit(long long id)
{
    try {
        Transaction t(conn_);
        // The mirror of the audit: only a row with a Checker matches, so repeating it changes
        // nothing and is told as such.
        if (conn_.execute(QStringLiteral("UPDATE Tr_roadlading SET Checker = '' WHERE roadladingId = ? AND Checker <> ''"),
                          {id}) != 1)
            return BillOutcome::told(exists(conn_, id) ? kUnauditAgain : kRoadLadingMaybeGone);
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kUnauditFailed));
    }
    return BillOutcome::done(kUnauditDone);
}

RoadLadingRemoval RoadLadingStore::remove(long long id)
{
    Transaction t(conn_);
    if (conn_.execute(QStringLiteral("DELETE FROM Tr_roadlading WHERE roadladingId = ? AND Checker = ''"), {id}) == 1) {
        t.commit();
        return RoadLadingRemoval::Deleted;
    }
    // Nothing was deleted, which leaves two cases: a row still there was kept by its Checker, and
    // no row means the lading had already gone.
    return exists(conn_, id) ? RoadLadingRemoval::Audited : RoadLadingRemoval::Gone;
}

} // namespace ly
