#pragma once
#include "purchasing/plans/PlanFeedback.h"
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

class WindowRegistry;

// 采购情况反馈单: the buyers' feedback notes on the code table window, used as
// a register of numbered notes. A note's number comes from bill code "1110"
// when it is saved (the panel shows a preview); plan date, department and
// buyer come from the chosen plan and cannot be typed. Saves and deletes go
// through PlanFeedbackStore, by the note's id.
class Cg_PlanFeedback : public CodeTableWindow {
    Q_OBJECT
public:
    enum Field { Number, Plan, PlanDate, Department, Buyer, FinishCircs, ExistIssue, SettleWay, FeedbackDate, Remark };

    Cg_PlanFeedback();
    static CodeTableDescription description();

    void AddRecord() override;
    bool ShowRecord(int mode) override;
    void EditRecord() override;
    bool SaveRecord() override;
    void DeleteRecord() override;
    bool CheckHeaderField(int index) override;
    // Copies plan date, department and buyer from the plan of the plan field
    // (or empties them with it); only the plan field does anything.
    void FillFromPlan(int index);

protected:
    QString listQuery() const override;
    bool checkOwnRules() override;

private:
    PlanFeedbackNote noteFromPanel() const;
    void lockPlanFacts();

    qint64 editedId_ = 0; // of the note last read for editing
};

inline constexpr WindowKind<> Cg_PlanFeedbackKind{"Cg_PlanFeedback"};

void registerPlanFeedbackWindows(WindowRegistry &registry);

} // namespace ly
