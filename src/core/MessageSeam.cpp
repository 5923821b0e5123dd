#include "core/MessageSeam.h"

#include <QDebug>

namespace ly {

namespace {

// Used only when the widget layer has not registered its message boxes (a
// program without a screen): it shows nothing, so no caller takes a message
// for a confirmation.
class SilentSeam final : public MessageSeam {
public:
    int showMessage(const MessageRequest &request) override
    {
        qWarning().noquote() << request.title << request.text;
        return ResultNotShown;
    }
    int execDialog(QDialog &) override { return 0; }
};

MessageSeam *g_default = nullptr;
MessageSeam *g_installed = nullptr;

bool knownButtons(int buttons)
{
    return buttons == MsgOk || buttons == MsgYesNo || buttons == MsgOkCancel;
}

} // namespace

MessageSeam &MessageSeam::current()
{
    static SilentSeam silent;
    if (g_installed)
        return *g_installed;
    return g_default ? *g_default : static_cast<MessageSeam &>(silent);
}

void MessageSeam::install(MessageSeam *seam) { g_installed = seam; }

void MessageSeam::setDefault(MessageSeam *seam) { g_default = seam; }

MessageSeam *MessageSeam::installed() { return g_installed; }

QString productTitle() { return QStringLiteral("澜岳IC企业销售管理系统"); }

int ShowMsg(const QString &prompt, int buttons, int icon)
{
    return ShowMsgTitled(productTitle(), prompt, buttons, icon);
}

int ShowMsgTitled(const QString &title, const QString &prompt, int buttons, int icon)
{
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

} // namespace ly
