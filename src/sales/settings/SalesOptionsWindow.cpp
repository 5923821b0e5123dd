/*
 * Builds the dialog for the two sales options and saves them. The boxes start from the session's
 * copy; OK writes both values through SalesOptionsStore, then rereads the parameters and replaces
 * the session's copy. A failed save leaves the dialog open with the boxes as the user set them,
 * while a failed reload still closes it, because the values are already stored.
 */
#include "sales/settings/SalesOptionsWindow.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "sales/settings/SalesOptions.h"
#include "widgets/ActionGuard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ly {

Xs_SysControl::Xs_SysControl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Xs_SysControl"));
    setWindowTitle(QStringLiteral("系统帐套参数设置"));
    auto *outer = new QVBoxLayout(this);
    Frame1 = new QGroupBox(QStringLiteral("参数设置"), this);
    auto *boxes = new QVBoxLayout(Frame1);
    const QStringList captions{QStringLiteral("是否根据发货单退货"), QStringLiteral("现销是否根据应收回款开发票")};
    // The index ties caption to option: box 0 is Xs_IfConsign and box 1 is Xs_IfInvoice, here, in
    // the initial state below and in the save.
    for (int i = 0; i < 2; ++i) {
        Chk_IfConsign[i] = new QCheckBox(captions[i], Frame1);
        Chk_IfConsign[i]->setObjectName(QStringLiteral("Chk_IfConsign_%1").arg(i));
        boxes->addWidget(Chk_IfConsign[i]);
    }
    outer->addWidget(Frame1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK[0] = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK[1] = new QPushButton(QStringLiteral("取消(&C)"), this);
    for (QPushButton *b : cmdOK)
        buttons->addWidget(b);
    outer->addLayout(buttons);

    // The login loaded the options; the boxes show that copy.
    const SalesOptionValues &now = Session::current().params.SalesOptions;
    Chk_IfConsign[0]->setChecked(now.Xs_IfConsign);
    Chk_IfConsign[1]->setChecked(now.Xs_IfInvoice);
    connect(cmdOK[0], &QPushButton::clicked, this, &Xs_SysControl::SaveSalesParams);
    connect(cmdOK[1], &QPushButton::clicked, this, &QDialog::reject);
}

// The options are on file; only the login's copy of them could not follow.
const QString kSalesOptionsUnread = QStringLiteral("参数信息已保存,但未能重新读取!");

void Xs_SysControl::SaveSalesParams()
{
    Session &s = Session::current();
    try {
        // The values go in by position, so the order of the boxes must agree with the order
        // SalesOptionValues takes them in.
        SalesOptionsStore(s.DataConnect()).save({Chk_IfConsign[0]->isChecked(), Chk_IfConsign[1]->isChecked()});
    } catch (const std::exception &e) {
        ShowMsg(documentFailureMessage(e, kSalesOptionsFailed), MsgOk, IconStop);
        return;
    }
    ShowMsg(kSalesOptionsSaved, MsgOk, IconInformation);
    // The options are stored; the login's copy follows. A reload that fails
    // says why and leaves the copy as it was.
    try {
        // Both loaders work on a copy, which is assigned back only after the second one returns;
        // an exception from either skips the assignment.
        AccountSetParams fresh = s.params;
        LoadSessionParams(s.DataConnect(), fresh);
        LoadSalesOptions(s.DataConnect(), fresh);
        s.params = fresh;
    } catch (const AccountSetDataMissing &e) {
        // Has its own handler so that the exception's own message is shown instead of the general
        // reload text.
        ShowMsg(e.message(), MsgOk, IconStop);
    } catch (const std::exception &e) {
        ShowMsg(caughtFailureMessage(QStringLiteral("sales options: reload"), e, kSalesOptionsUnread), MsgOk, IconStop);
    }
    accept();
}

void registerSalesOptionsWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_SysControlKind, [] { return new Xs_SysControl; });
}

} // namespace ly
