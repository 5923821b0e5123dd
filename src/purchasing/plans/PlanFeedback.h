#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"

#include <QDate>
#include <QString>
#include <optional>

namespace ly {

class Connection;

// Buyers' feedback notes on purchase plans (采购情况反馈单, table
// Cg_PlanFeedback), written without a window. A note names its plan by id;
// the plan's date, department and buyer are copied from the plan under its
// row lock, so a recall of the plan (which takes the same lock and then
// looks for notes) either sees the note or comes first.

inline const QString kFeedbackPlanVanishedMessage = QStringLiteral("此采购计划已被其他用户删除!");
inline const QString kFeedbackVanishedMessage = QStringLiteral("该记录已经被其他人删除,请刷新当前数据!");
inline const QString kFeedbackSaveFailedMessage = QStringLiteral("存盘过程中出现错误,程序自动恢复保存前状态!");
inline const QString kFeedbackDeleteFailedMessage = QStringLiteral("出现未知情况,该反馈单不能被删除!");
inline const QString kFeedbackBeforePlanMessage = QStringLiteral("反馈日期不能小于计划日期!");
inline const QString kRightFeedbackEdit = QStringLiteral("Cg_qkfk_edit");
inline const QString kFeedbackBillCode = QStringLiteral("1110");

struct PlanFeedbackNote {
    qint64 id = 0;      // 0 for a new note; the save sets it
    QString number;     // the save of a new note sets it
    qint64 planId = 0;
    // Copied from the plan by the save (what a window shows is only a preview).
    QString planNumber;
    QDate planDate;
    QString department; // code; empty: none
    QString buyer;      // code; empty: none
    QString finishCircs, existIssue, settleWay, remark;
    QDate feedbackDate; // invalid: none
    // The rows the panel's fields keep (the plan picked), as their checks
    // confirmed them: the save confirms them under the plan's lock.
    KeptRows kept{};
};

// What the window shows of a plan when it is chosen for a note.
struct FeedbackPlanFacts {
    QString number;
    QDate date;
    QString department, departmentName, buyer, buyerName;
};

class PlanFeedbackStore {
public:
    explicit PlanFeedbackStore(Connection &conn) : conn_(conn) {}

    // The plan's number, date, department and the buyer of its first line;
    // nothing when the plan does not exist.
    std::optional<FeedbackPlanFacts> planFacts(qint64 planId);
    // The number the next new note would take (nothing is reserved).
    QString previewNumber();

    // One transaction each: lock the plan, confirm the kept rows (a plan
    // picked and deleted since is refused in its field's words), check,
    // write. A new note takes its number and id inside it (note.number and
    // note.id are set).
    BillOutcome insert(PlanFeedbackNote &note);
    // By id, conditional: a note deleted meanwhile writes nothing.
    BillOutcome update(PlanFeedbackNote &note);
    BillOutcome remove(qint64 id);

private:
    BillOutcome lockPlan(PlanFeedbackNote &note);
    Connection &conn_;
};

} // namespace ly
