#pragma once
#include "core/BillOutcome.h"
#include "templates/QueryDialog.h"

#include <functional>

class QLabel;
class QProgressBar;

namespace ly {

// A query dialog whose OK runs an action on its conditions: the fields are
// checked as in every query dialog, then the window shows its progress face
// (the condition frame Frame1 hidden, Frame2 with ProgressBar and the caption
// Label2 shown, 1785 twips high) while the copy's job runs, and returns to
// its conditions, unchanged, when the job has ended; the job's outcome is
// shown then. The job is widget-free: it gets the dialog to read the fields
// and a progress callback (done of total), and tells its outcome.
class ActionDialog : public QueryDialog {
    Q_OBJECT
public:
    using Progress = std::function<void(int done, int total)>;
    using Job = std::function<BillOutcome(ActionDialog &dialog, const Progress &progress)>;

    ActionDialog(QueryDialogDesign design, Job job, QWidget *parent = nullptr);

    bool isRunning() const { return running_; }

    QFrame *Frame2 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *Label2 = nullptr;

protected:
    bool actOnConditions() override;

private:
    void showProgressFace(bool on);

    Job job_;
    bool running_ = false;
    int savedHeight_ = 0;
};

} // namespace ly
