#pragma once
#include <QString>
#include <memory>

class QDialog;

namespace ly {

// Button kinds, icon kinds and results of ShowMsg.
enum MsgButtons { MsgOk = 0, MsgYesNo = 1, MsgOkCancel = 2 };
enum MsgIcon { IconNone = 0, IconStop = 1, IconQuestion = 2, IconExclamation = 3, IconInformation = 4 };
// ResultNotShown answers a button kind that is none of MsgButtons: nothing is
// shown and the value equals no button, so a caller waiting for OK or Yes does
// not go on.
enum MsgResult { ResultOk = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7, ResultNotShown = 9 };

struct MessageRequest {
    QString title;
    QString text;
    int buttons = MsgOk;
    int icon = IconNone;
};

// Every message box and every modal window of the program goes through the
// installed seam. The program uses the default one (real QMessageBox,
// QDialog::exec); tests install a scripted responder that records what was
// asked and answers from a queue, so no test ever waits on a window.
class MessageSeam {
public:
    virtual ~MessageSeam() = default;
    virtual int showMessage(const MessageRequest &request) = 0;
    // Runs a modal dialog and returns its result code (QDialog::Accepted / Rejected
    // or the value given to done()).
    virtual int execDialog(QDialog &dialog) = 0;

    static MessageSeam &current();
    // Installs a seam (not owned); nullptr restores the default.
    static void install(MessageSeam *seam);
    // The seam installed now, nullptr while the default one is in use (lets a
    // seam that nests put back the one it replaced).
    static MessageSeam *installed();
    // The seam used while none is installed: the widget layer's message boxes
    // (useMessageBoxes). Until one is set, messages are logged and answered
    // with ResultNotShown.
    static void setDefault(MessageSeam *seam);
};

// The product title every message carries unless a window uses its own.
QString productTitle();

// Message with the product title: buttons MsgButtons, icon MsgIcon; returns MsgResult.
// An unknown button kind shows nothing and returns ResultNotShown.
int ShowMsg(const QString &prompt, int buttons = MsgOk, int icon = IconNone);
// The few windows with a title of their own ("系统提示", "错误提示", ...).
int ShowMsgTitled(const QString &title, const QString &prompt, int buttons = MsgOk, int icon = IconNone);
// Shows a dialog modally through the seam.
int execModal(QDialog &dialog);

} // namespace ly
