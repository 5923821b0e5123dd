/*
 * Routes message boxes and modal dialogs through one replaceable object, so an installed seam can
 * answer them without a window. ShowMsg() adds the product title, ShowMsgTitled() checks the
 * buttons and fills the request, and the current seam produces the answer. The default seam builds
 * a Qt box, runs it and translates the clicked button into a result code.
 */
#include "common/MessageSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace ly {

namespace {

class DefaultSeam final : public MessageSeam {
public:
    int showMessage(const MessageRequest &request) override
    {
        // With no active window the parent is null and the box stands on its own.
        auto box = makeMessageBox(request, QApplication::activeWindow());
        box->exec();
        return messageBoxResult(*box);
    }

    int execDialog(QDialog &dialog) override { return dialog.exec(); }
};

// Nothing here deletes the installed seam, so whoever installs one keeps it alive until it is
// replaced. Installing null brings the default back.
MessageSeam *g_installed = nullptr;

bool knownButtons(int buttons)
{
    return buttons == MsgOk || buttons == MsgYesNo || buttons == MsgOkCancel;
}

QMessageBox::Icon boxIcon(int icon)
{
    switch (icon) {
    case IconStop: return QMessageBox::Critical;
    case IconQuestion: return QMessageBox::Question;
    case IconExclamation: return QMessageBox::Warning;
    case IconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

MessageSeam &MessageSeam::current()
{
    static DefaultSeam fallback;
    return g_installed ? *g_installed : static_cast<MessageSeam &>(fallback);
}

void MessageSeam::install(MessageSeam *seam) { g_installed = seam; }

MessageSeam *MessageSeam::installed() { return g_installed; }

QString productTitle() { return QStringLiteral("澜岳IC企业销售管理系统"); }

int ShowMsg(const QString &prompt, int buttons, int icon)
{
    return ShowMsgTitled(productTitle(), prompt, buttons, icon);
}

int ShowMsgTitled(const QString &title, const QString &prompt, int buttons, int icon)
{
    // An unknown button set is turned away before a seam sees it. ResultNotShown is therefore not
    // an answer from the operator, and callers must not take it for one.
    if (!knownButtons(buttons))
        return ResultNotShown;
    MessageRequest request;
    request.title = title;
    request.text = prompt;
    request.buttons = buttons;
    request.icon = icon;
    return MessageSeam::current().showMessage(request);
}

int execModal(QDialog &dialog) { return MessageSeam::current().execDialog(dialog); }

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.title);
    // Messages quote operator data (names, codes); a '<' in them must not turn
    // the text into markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    box->setIcon(boxIcon(request.icon));
    switch (request.buttons) {
    // No escape button is named here: Qt picks the single button with the No role, so Esc answers
    // ResultNo.
    case MsgYesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        break;
    case MsgOkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    // MsgOk arrives here, as does any unknown set given by a direct caller, so the box can't end
    // up without a button.
    default:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        break;
    }
    return box;
}

int messageBoxResult(const QMessageBox &box)
{
    // A box that was closed with no button clicked has no standard button to report and reads as
    // ResultCancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return ResultOk;
    case QMessageBox::Yes: return ResultYes;
    case QMessageBox::No: return ResultNo;
    default: return ResultCancel;
    }
}

} // namespace ly
