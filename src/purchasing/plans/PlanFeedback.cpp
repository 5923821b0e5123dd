/*
 * Reads the plan a feedback note refers to and inserts, updates or deletes notes in
 * Cg_PlanFeedback, each write inside one inOneTransaction call. Insert and update both begin with
 * lockPlan, which overwrites the note's plan number, date, department and buyer with what the
 * locked plan holds, and build the row from the note after that. Exceptions come back as refused
 * outcomes, while expected cases such as a vanished row are returned as outcomes directly.
 */
#include "purchasing/plans/PlanFeedback.h"

#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "purchasing/PurchaseStateAction.h"

namespace ly {

namespace {

// A blank code is stored as NULL and any other is trimmed: " 01 " becomes "01", "  " becomes NULL.
QVariant codeOrNull(const QString &code) { return code.trimmed().isEmpty() ? QVariant() : QVariant(code.trimmed()); }
// An invalid date stands for none and is bound as NULL.
QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// The handler turns an exception thrown in `body` into a refusal worded by documentFailureMessage,
// with `failed` as the text of this operation.
template <class Body> BillOutcome inOneTransaction(Connection &conn, const QString &failed, Body body)
{
    return inPurchaseTransaction(conn, body, [&](const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, failed));
    });
}

} // namespace

std::optional<FeedbackPlanFacts> PlanFeedbackStore::planFacts(qint64 planId)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT m.PurPlanNum, m.PurPlanDate, m.DeptCode, COALESCE(d.DeptName, '') AS DeptName "
                                              "FROM Cg_PurPlanMain m LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode "
                                              "WHERE m.PurPlanMainID = ?"),
                               {planId});
    if (rs.eof())
        return std::nullopt;
    FeedbackPlanFacts f;
    f.number = rs.trimmed(u"PurPlanNum");
    f.date = rs.date(u"PurPlanDate");
    f.department = rs.trimmed(u"DeptCode");
    f.departmentName = rs.trimmed(u"DeptName");
    // Buyers are kept per plan line, so the line with the lowest PurPlanSubID speaks for the plan.
    // A plan without lines still returns its facts, with buyer and buyerName left empty.
    RecordSet b = conn_.query(QStringLiteral("SELECT s.Buyer, COALESCE(p.PersonName, '') AS BuyerName FROM Cg_PurPlanSub s "
                                             "LEFT JOIN Gy_Person p ON p.PersonCode = s.Buyer "
                                             "WHERE s.PurPlanMainID = ? ORDER BY s.PurPlanSubID LIMIT 1"),
                              {planId});
    if (!b.eof()) {
        f.buyer = b.trimmed(u"Buyer");
        f.buyerName = b.trimmed(u"BuyerName");
    }
    return f;
}

QString PlanFeedbackStore::previewNumber()
{
    return NextBillNumber(conn_, kFeedbackBillCode, NumberTake::Preview).number;
}

BillOutcome PlanFeedbackStore::lockPlan(PlanFeedbackNote &note)
{
    // The plan's lock first: its recall takes the same lock before it looks
    // for notes, so it sees this one or has finished before it is written.
    const bool planHeld = !conn_.query(QStringLiteral("SELECT PurPlanMainID FROM Cg_PurPlanMain WHERE PurPlanMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       {note.planId})
                               .eof();
    // A plan the operator picked, gone: told as its field tells it.
    if (BillOutcome o = confirmKeptRows(conn_, note.kept); !o)
        return o;
    // Catches a note whose kept rows raised no objection, such as the demo note, which carries
    // none.
    if (!planHeld)
        return BillOutcome::told(kFeedbackPlanVanishedMessage);
    // Read after the lock, so the copied values are the plan's own at the time of writing and not
    // what the panel showed.
    const std::optional<FeedbackPlanFacts> facts = planFacts(note.planId);
    if (!facts)
        return BillOutcome::told(kFeedbackPlanVanishedMessage);
    note.planNumber = facts->number;
    note.planDate = facts->date;
    note.department = facts->department;
    note.buyer = facts->buyer;
    // Feedback on the plan's own day passes, one day earlier is refused, and a missing date on
    // either side skips the check. Field 8 is FeedbackDate in Cg_PlanFeedback::Field, so this
    // number has to follow that enum.
    if (note.feedbackDate.isValid() && note.planDate.isValid() && note.feedbackDate < note.planDate)
        return BillOutcome::refused(kFeedbackBeforePlanMessage).atField(8);
    return BillOutcome::done();
}

BillOutcome PlanFeedbackStore::insert(PlanFeedbackNote &note)
{
    // The body writes number and id into `note` before the insert has succeeded, so the caller's
    // values are kept here to be put back on failure.
    const PlanFeedbackNote typed = note;
    BillOutcome o = inOneTransaction(conn_, kFeedbackSaveFailedMessage, [&]() -> BillOutcome {
        if (BillOutcome locked = lockPlan(note); !locked)
            return locked;
        QVariantMap row{
            {QStringLiteral("PurPlanMainID"), note.planId},
            {QStringLiteral("PurPlanNum"), note.planNumber},
            {QStringLiteral("PlanDate"), dateOrNull(note.planDate)},
            {QStringLiteral("PlanDept"), codeOrNull(note.department)},
            {QStringLiteral("Buyer"), codeOrNull(note.buyer)},
            {QStringLiteral("FinishCircs"), note.finishCircs.trimmed()},
            {QStringLiteral("ExistIssue"), note.existIssue.trimmed()},
            {QStringLiteral("SettleWay"), note.settleWay.trimmed()},
            {QStringLiteral("PlanFeedbackDate"), dateOrNull(note.feedbackDate)},
            {QStringLiteral("Remark"), note.remark.trimmed()},
        };
        // A typed value the row cannot hold fails before the counters.
        requireRowFits(conn_, QStringLiteral("Cg_PlanFeedback"), row);
        const BillNumber number = NextBillNumber(conn_, kFeedbackBillCode, NumberTake::Take);
        // Throwing, rather than returning an outcome, sends the lack of numbering settings through
        // the failure handler of inOneTransaction.
        if (number.isEmpty())
            throw NumberingError(noBillSettingsMessage(kFeedbackBillCode));
        note.number = number.number;
        // Notes draw their ids from the plans' id family, as they always have.
        note.id = NextBillId(conn_, QStringLiteral("1101"));
        // The two keys join the row only now because they are taken after requireRowFits has
        // passed the other values.
        row.insert(QStringLiteral("PlanFeedbackID"), note.id);
        row.insert(QStringLiteral("PlanFeedbackNum"), note.number);
        conn_.insertRow(QStringLiteral("Cg_PlanFeedback"), row);
        return BillOutcome::done();
    });
    if (!o) {
        // A rolled-back save gave its number back; the note shows neither.
        note.id = typed.id;
        note.number = typed.number;
    }
    return o;
}

// The SET list leaves PlanFeedbackNum out, so a note keeps its number even when the edit moves it
// to another plan.
BillOutcome PlanFeedbackStore::update(PlanFeedbackNote &note)
{
    return inOneTransaction(conn_, kFeedbackSaveFailedMessage, [&]() -> BillOutcome {
        if (BillOutcome locked = lockPlan(note); !locked)
            return locked;
        // The values are bound in placeholder order with the id last. A count other than 1 means
        // that no row has this id any more.
        if (conn_.execute(QStringLiteral("UPDATE Cg_PlanFeedback SET PurPlanMainID = ?, PurPlanNum = ?, PlanDate = ?, "
                                         "PlanDept = ?, Buyer = ?, FinishCircs = ?, ExistIssue = ?, SettleWay = ?, "
                                         "PlanFeedbackDate = ?, Remark = ? WHERE PlanFeedbackID = ?"),
                          {note.planId, note.planNumber, dateOrNull(note.planDate), codeOrNull(note.department),
                           codeOrNull(note.buyer), note.finishCircs.trimmed(), note.existIssue.trimmed(),
                           note.settleWay.trimmed(), dateOrNull(note.feedbackDate), note.remark.trimmed(), note.id}) != 1)
            return BillOutcome::told(kFeedbackVanishedMessage);
        return BillOutcome::done();
    });
}

// Takes no plan lock, since no plan facts are copied; the row count alone tells whether the note
// was still there.
BillOutcome PlanFeedbackStore::remove(qint64 id)
{
    return inOneTransaction(conn_, kFeedbackDeleteFailedMessage, [&]() -> BillOutcome {
        if (conn_.execute(QStringLiteral("DELETE FROM Cg_PlanFeedback WHERE PlanFeedbackID = ?"), {id}) != 1)
            return BillOutcome::told(kFeedbackVanishedMessage);
        return BillOutcome::done();
    });
}

} // namespace ly
