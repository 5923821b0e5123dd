#pragma once
#include "core/MessageSeam.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QDialog;

namespace ly {

// Test stand-in for the message seam. While it lives it is the installed seam
// (the one it replaced comes back when it is destroyed). It records every
// message and every modal dialog, answers messages from a queue of results and
// dialogs from a queue of handlers. Nothing is ever shown modally, so no test
// can hang on a window.
//
//   ScriptedResponder ui;
//   ui.answer(ResultOk);                                   // next message: OK
//   ui.onDialog([](QDialog &d) { ...; return QDialog::Accepted; });
//   ... run the action ...
//   EXPECT_EQ(ui.texts(), QStringList{"删除成功!"});
//
// A message or dialog with no answer queued is a test failure (ADD_FAILURE
// with its text); it is answered OK (messages) or Rejected (dialogs).
class ScriptedResponder final : public MessageSeam {
public:
    // A dialog handler may poke the dialog's widgets (the dialog is shown,
    // non-modally, while it runs) and returns the dialog's result. A dialog the
    // handler leaves open is closed with that result, as exec would end.
    using DialogHandler = std::function<int(QDialog &)>;

    struct DialogRecord {
        QString className;
        QString objectName;
        QString title;
    };

    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    // Queues the answer (MsgResult) to the next message, `times` times.
    ScriptedResponder &answer(int result, int times = 1);
    // Queues the handler of the next modal dialog.
    ScriptedResponder &onDialog(DialogHandler handler);

    const QList<MessageRequest> &messages() const { return messages_; }
    QStringList texts() const;
    const QList<DialogRecord> &dialogs() const { return dialogs_; }
    // Answers and handlers queued but not used yet.
    int pendingAnswers() const { return int(answers_.size()); }
    int pendingDialogs() const { return int(handlers_.size()); }

    int showMessage(const MessageRequest &request) override;
    int execDialog(QDialog &dialog) override;

private:
    MessageSeam *previous_ = nullptr;
    std::deque<int> answers_;
    std::deque<DialogHandler> handlers_;
    QList<MessageRequest> messages_;
    QList<DialogRecord> dialogs_;
};

} // namespace ly
