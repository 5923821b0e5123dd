/*
 * Answers messages and dialogs from two first-in, first-out queues, recording each request before
 * looking for its answer, so that unexpected ones are on record too. An empty queue reports a test
 * failure and returns a fallback instead of blocking.
 */
#include "support/ScriptedResponder.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace ly {

// The old seam is read before the body replaces it; nested responders must therefore be destroyed
// in reverse order.
ScriptedResponder::ScriptedResponder() : previous_(MessageSeam::installed())
{
    MessageSeam::install(this);
}

ScriptedResponder::~ScriptedResponder() { MessageSeam::install(previous_); }

ScriptedResponder &ScriptedResponder::answer(int result, int times)
{
    for (int i = 0; i < times; ++i)
        answers_.push_back(result);
    return *this;
}

ScriptedResponder &ScriptedResponder::onDialog(DialogHandler handler)
{
    handlers_.push_back(std::move(handler));
    return *this;
}

QStringList ScriptedResponder::texts() const
{
    QStringList out;
    for (const auto &m : messages_)
        out << m.text;
    return out;
}

int ScriptedResponder::showMessage(const MessageRequest &request)
{
    messages_.append(request);
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected message: " << request.text.toStdString();
        return ResultOk;
    }
    const int result = answers_.front();
    answers_.pop_front();
    return result;
}

int ScriptedResponder::execDialog(QDialog &dialog)
{
    dialogs_.append({QString::fromLatin1(dialog.metaObject()->className()), dialog.objectName(),
                     dialog.windowTitle()});
    if (handlers_.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << dialog.metaObject()->className() << " \""
                      << dialog.windowTitle().toStdString() << "\"";
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a dialog opened from within the handler gets the next
    // one.
    DialogHandler handler = std::move(handlers_.front());
    handlers_.pop_front();
    dialog.setResult(0);
    dialog.show();
    const int result = handler(dialog);
    // A handler may have closed the dialog itself; done() is then not called a second time.
    if (dialog.isVisible())
        dialog.done(result);
    return result;
}

} // namespace ly
