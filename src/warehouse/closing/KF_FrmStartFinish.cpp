/*
 * Shows a question with two buttons and, on confirmation, runs the stock initialisation within the
 * click handler, so the window stays up until the outcome has been reported.
 */
#include "warehouse/closing/KF_FrmStartFinish.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "warehouse/closing/StockInitialisation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ly {

KF_FrmStartFinish::KF_FrmStartFinish(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KF_FrmStartFinish"));
    setWindowTitle(QStringLiteral("初始化完成"));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Label1 = new QLabel(QStringLiteral("请确认要进行初始化完成设置？"), this);
    row->addWidget(Image1);
    row->addWidget(Label1, 1);
    outer->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QdCommand0 = new QPushButton(QStringLiteral("确定(&O)"), this);
    QdCommand1 = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(QdCommand0);
    buttons->addWidget(QdCommand1);
    outer->addLayout(buttons);
    connect(QdCommand0, &QPushButton::clicked, this, &KF_FrmStartFinish::confirm);
    connect(QdCommand1, &QPushButton::clicked, this, &QWidget::close);
}

void KF_FrmStartFinish::confirm()
{
    // The connection is taken from the session at the click, not at construction, because one
    // instance can serve several showings.
    const BillOutcome outcome = StockInitialisation(Session::current().DataConnect()).complete();
    // The outcome's truth value picks the icon only; its message is shown either way.
    ShowMsg(outcome.message, MsgOk, outcome ? IconInformation : IconStop);
    // Reached after a refusal too, so another attempt means opening the window again.
    hide();
}

} // namespace ly
