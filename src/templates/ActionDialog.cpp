/*
 * Runs a job on the dialog's conditions in the calling thread, swapping the condition frame for a
 * progress frame while it lasts. actOnConditions raises running_, shows the progress face, calls
 * the job and undoes both before it shows a message. The job's progress callback keeps the window
 * painting, since it pumps the event queue.
 */
#include "templates/ActionDialog.h"

#include "core/MessageSeam.h"
#include "widgets/ActionGuard.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ly {

namespace {
const QString kWorking = QStringLiteral("正在进行数据处理...");
const QString kFinished = QStringLiteral("数据处理完成!");
} // namespace

ActionDialog::ActionDialog(QueryDialogDesign design, Job job, QWidget *parent)
    : QueryDialog(std::move(design), parent), job_(std::move(job))
{
    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::StyledPanel);
    auto *box = new QVBoxLayout(Frame2);
    Label2 = new QLabel(kWorking, Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar = new QProgressBar(Frame2);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    box->addWidget(Label2);
    box->addWidget(ProgressBar);
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->insertWidget(1, Frame2);
    Frame2->hide();
}

void ActionDialog::showProgressFace(bool on)
{
    if (on) {
        // The height is kept before the resize below, so calls must come in pairs, on and then
        // off.
        savedHeight_ = height();
        Frame1->hide();
        Frame2->show();
        resize(width(), twipsToPixels(1785, this));
    } else {
        Frame2->hide();
        Frame1->show();
        resize(width(), savedHeight_);
    }
    QdCommand->setEnabled(!on);
    QxCommand->setEnabled(!on);
    Cmd_Clear->setEnabled(!on);
}

bool ActionDialog::actOnConditions()
{
    // processEvents lets a second OK arrive during a run; running_ turns it away.
    if (running_ || !job_)
        return true;
    running_ = true;
    ProgressBar->setValue(0);
    ProgressBar->setMaximum(1);
    showProgressFace(true);
    QApplication::processEvents();
    BillOutcome outcome;
    try {
        outcome = job_(*this, [this](int done, int total) {
            // One step is held back for the end: with 10 of 10 done the bar stands at 10 of 11 and
            // fills after a successful outcome.
            ProgressBar->setMaximum(total + 1);
            ProgressBar->setValue(done);
            Label2->setText(Label2->text() + QStringLiteral(".."));
            QApplication::processEvents();
        });
    } catch (const std::exception &e) {
        // A std::exception becomes a refused outcome, so the conditions still come back below.
        outcome = BillOutcome::refused(caughtFailureMessage(QStringLiteral("action dialog: ") + objectName(), e));
    }
    if (outcome) {
        ProgressBar->setValue(ProgressBar->maximum());
        Label2->setText(kFinished);
    } else {
        Label2->setText(kWorking);
    }
    showProgressFace(false);
    running_ = false;
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return true;
}

} // namespace ly
