/*
 * Checks the message functions and execModal with a ScriptedResponder standing in for the user,
 * and then the real message box that is built when no script is in place. Answers and dialog
 * handlers are queued first and used up in order. A message or dialog with nothing queued is
 * reported as a test failure and given a default result. The responder is installed for as long as
 * it lives, so the scopes in these tests matter.
 */
#include "core/MessageSeam.h"
#include "widgets/MessageBoxes.h"
#include "support/ScriptedResponder.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace ly;

TEST(MessageSeam, ShowMsgCarriesProductTitleButtonsAndIcon)
{
    ScriptedResponder ui;
    // The first answer goes to the first message and the second to the next; the check for no
    // pending answers at the end shows that both were used.
    ui.answer(ResultCancel).answer(ResultYes);
    EXPECT_EQ(ShowMsg(QStringLiteral("是否删除?"), MsgOkCancel, IconQuestion), ResultCancel);
    EXPECT_EQ(ShowMsgTitled(QStringLiteral("系统提示"), QStringLiteral("继续吗?"), MsgYesNo, IconInformation),
              ResultYes);

    ASSERT_EQ(ui.messages().size(), 2);
    const MessageRequest &first = ui.messages().at(0);
    EXPECT_EQ(first.title, QStringLiteral("澜岳IC企业销售管理系统"));
    EXPECT_EQ(first.text, QStringLiteral("是否删除?"));
    EXPECT_EQ(first.buttons, MsgOkCancel);
    EXPECT_EQ(first.icon, IconQuestion);
    EXPECT_EQ(ui.messages().at(1).title, QStringLiteral("系统提示"));
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

// A button kind of 3 must not reach the screen. Its result has to differ from OK and Yes, so that
// a caller asking for consent does not take it as given.
TEST(MessageSeam, UnknownButtonKindShowsNothingAndAnswersNoButton)
{
    ScriptedResponder ui;
    const int result = ShowMsg(QStringLiteral("x"), 3, IconStop);
    EXPECT_EQ(result, ResultNotShown);
    EXPECT_NE(result, ResultOk);
    EXPECT_NE(result, ResultYes);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST(MessageSeam, UnexpectedMessageIsFlaggedAndAnsweredOk)
{
    // The macro passes only if the block produces exactly one non-fatal failure containing the
    // given text. A wrong result inside the block would add a second failure and so be noticed
    // too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedResponder ui;
            EXPECT_EQ(ShowMsg(QStringLiteral("意外的提示"), MsgOkCancel), ResultOk);
        },
        "unexpected message: 意外的提示");
}

TEST(MessageSeam, UnexpectedDialogIsFlaggedAndRejectedWithoutShowing)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedResponder ui;
            QDialog d;
            d.setWindowTitle(QStringLiteral("日历"));
            EXPECT_EQ(execModal(d), int(QDialog::Rejected));
            EXPECT_FALSE(d.isVisible());
        },
        "unexpected dialog: QDialog \"日历\"");
}

TEST(MessageSeam, DialogHandlerPokesWidgetsAndItsResultEndsTheDialog)
{
    ScriptedResponder ui;
    QDialog d;
    d.setObjectName(QStringLiteral("Gy_Test"));
    auto *edit = new QLineEdit(&d);
    edit->setObjectName(QStringLiteral("LrText"));
    auto *ok = new QPushButton(QStringLiteral("确定"), &d);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);

    bool shownWhileHandled = false;
    ui.onDialog([&](QDialog &dialog) {
        shownWhileHandled = dialog.isVisible();
        dialog.findChild<QLineEdit *>(QStringLiteral("LrText"))->setText(QStringLiteral("001"));
        // Any number will do as long as it is neither Accepted nor Rejected, so it can only have
        // come from this return value.
        return 5; // left open: the responder ends it with this result
    });
    ui.onDialog([](QDialog &dialog) {
        dialog.findChild<QPushButton *>()->click();
        return dialog.result();
    });

    EXPECT_EQ(execModal(d), 5);
    EXPECT_TRUE(shownWhileHandled);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 5);
    EXPECT_EQ(edit->text(), QStringLiteral("001"));

    // The same dialog runs a second time. Now the button click closes it through accept, and the
    // handler merely passes that result on.
    EXPECT_EQ(execModal(d), int(QDialog::Accepted));
    ASSERT_EQ(ui.dialogs().size(), 2);
    EXPECT_EQ(ui.dialogs().at(0).objectName, QStringLiteral("Gy_Test"));
    EXPECT_EQ(ui.dialogs().at(0).className, QStringLiteral("QDialog"));
    EXPECT_EQ(ui.pendingDialogs(), 0);
}

TEST(MessageSeam, NestedResponderPutsBackTheOneItReplaced)
{
    // Starts from no installed responder; one left over would make the last check of this test
    // meaningless.
    ASSERT_EQ(MessageSeam::installed(), nullptr);
    {
        ScriptedResponder outer;
        outer.answer(ResultOk);
        {
            ScriptedResponder inner;
            inner.answer(ResultNo);
            EXPECT_EQ(ShowMsg(QStringLiteral("a"), MsgYesNo), ResultNo);
            EXPECT_EQ(MessageSeam::installed(), &inner);
        }
        // The inner responder has gone out of scope, and the outer one is back with its own answer
        // still queued and no trace of the inner message.
        EXPECT_EQ(MessageSeam::installed(), &outer);
        EXPECT_EQ(ShowMsg(QStringLiteral("b")), ResultOk);
        EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("b")});
    }
    EXPECT_EQ(MessageSeam::installed(), nullptr);
}

// The real box of the default seam: its make-up, and what Esc answers (the
// close box does the same).
TEST(MessageSeam, DefaultBoxButtonsIconsAndEscape)
{
    struct Case {
        int buttons;
        int icon;
        QMessageBox::StandardButtons expectButtons;
        QMessageBox::Icon expectIcon;
        int escapeResult;
        int defaultResult;
    };
    // Esc gives the declining button where there is one, Cancel or No, and OK on a box with OK
    // alone. Return gives OK or Yes.
    const Case cases[] = {
        {MsgOk, IconNone, QMessageBox::Ok, QMessageBox::NoIcon, ResultOk, ResultOk},
        {MsgOk, IconStop, QMessageBox::Ok, QMessageBox::Critical, ResultOk, ResultOk},
        {MsgOkCancel, IconQuestion, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question, ResultCancel,
         ResultOk},
        {MsgYesNo, IconExclamation, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, ResultNo, ResultYes},
        {MsgYesNo, IconInformation, QMessageBox::Yes | QMessageBox::No, QMessageBox::Information, ResultNo,
         ResultYes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttons * 10 + c.icon);
        // The text looks like markup on purpose: the plain text format makes the box show the tags
        // and the ampersand as typed.
        MessageRequest req{productTitle(), QStringLiteral("<b>A&B</b>"), c.buttons, c.icon};

        auto box = makeMessageBox(req);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("澜岳IC企业销售管理系统"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->standardButtons(), c.expectButtons);
        EXPECT_EQ(box->icon(), c.expectIcon);
        box->show();
        QTest::keyClick(box.get(), Qt::Key_Escape);
        EXPECT_EQ(messageBoxResult(*box), c.escapeResult);

        // A new box is needed because Esc has already closed and answered the first one.
        auto second = makeMessageBox(req);
        second->show();
        QTest::keyClick(second.get(), Qt::Key_Return);
        EXPECT_EQ(messageBoxResult(*second), c.defaultResult);
    }
}
