/*
 * Checks Enter acting as Tab, first by calling EnterToTab directly and then through the handler
 * installEnterToTab puts on a window. Both compare the focused control's tab index, counted from
 * 0, with a limit: below it the focus moves on, from it onwards Enter is left to the control.
 * EntryWindow supplies the controls and counts what reaches the last field and the OK button.
 */
#include "widgets/EnterToTab.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A small entry window: a caption, three fields and a default OK button.
struct EntryWindow {
    // Declared first because the widgets below are created as its children; it owns and deletes
    // them.
    QDialog window;
    QLabel *caption = new QLabel(QStringLiteral("编码"), &window);
    // Qt's default tab order follows creation, so e1, e2, e3 and ok get the indexes 0 to 3.
    QLineEdit *e1 = new QLineEdit(&window);
    QLineEdit *e2 = new QLineEdit(&window);
    QLineEdit *e3 = new QLineEdit(&window);
    QPushButton *ok = new QPushButton(QStringLiteral("确定"), &window);
    int okClicks = 0;
    int e3Returns = 0;

    EntryWindow()
    {
        // In a QDialog an Enter that reaches the dialog clicks the default button, so okClicks
        // reveals any Enter that was not turned into Tab.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        QObject::connect(e3, &QLineEdit::returnPressed, [this] { ++e3Returns; });
        window.show();
    }
};

// Delivers the press synchronously, so the focus can be checked right after the call. No release
// follows.
void sendKey(QWidget *to, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &down);
}

} // namespace

TEST(EnterToTab, TabIndexIsThePlaceAmongTheWindowsTabStops)
{
    EntryWindow w;
    EXPECT_EQ(tabIndexOf(&w.window, w.e1), 0);
    EXPECT_EQ(tabIndexOf(&w.window, w.e2), 1);
    EXPECT_EQ(tabIndexOf(&w.window, w.e3), 2);
    EXPECT_EQ(tabIndexOf(&w.window, w.ok), 3);
    // A label is no tab stop, hence -1.
    EXPECT_EQ(tabIndexOf(&w.window, w.caption), -1);
    w.e2->setEnabled(false);
    // The disabled e2 still counts, so e3 keeps index 2 and a limit means the same place whichever
    // fields are enabled.
    EXPECT_EQ(tabIndexOf(&w.window, w.e3), 2);
}

TEST(EnterToTab, MovesOnBelowTheLimitOnly)
{
    EntryWindow w;
    const int limit = 2;
    w.e1->setFocus();
    EXPECT_TRUE(EnterToTab(&w.window, limit));
    EXPECT_EQ(w.window.focusWidget(), w.e2);
    EXPECT_TRUE(EnterToTab(&w.window, limit)); // index 1 = limit - 1
    EXPECT_EQ(w.window.focusWidget(), w.e3);
    EXPECT_FALSE(EnterToTab(&w.window, limit)); // index 2 = limit
    EXPECT_EQ(w.window.focusWidget(), w.e3);

    // Tab skips the disabled e2 and lands on e3. The move is allowed because the limit is compared
    // with the index left, 0, not the one reached.
    w.e2->setEnabled(false);
    w.e1->setFocus();
    EXPECT_TRUE(EnterToTab(&w.window, limit));
    EXPECT_EQ(w.window.focusWidget(), w.e3);
}

TEST(EnterToTab, WithoutAFocusedControlTabIsSentAllTheSame)
{
    QDialog window;
    auto *e1 = new QLineEdit(&window);
    new QLineEdit(&window);
    window.show();
    // The window itself takes the focus, so there is no control whose index could be held against
    // the limit. Even a limit of 0 then lets Tab through to the first field.
    window.setFocus();
    EXPECT_TRUE(EnterToTab(&window, 0));
    EXPECT_EQ(window.focusWidget(), e1);
}

TEST(EnterToTab, WindowHandlerTurnsEnterIntoTabAndDropsTheApostrophe)
{
    EntryWindow w;
    installEnterToTab(&w.window, 2);

    w.e1->setFocus();
    sendKey(w.e1, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(w.window.focusWidget(), w.e2);
    sendKey(w.e2, Qt::Key_Enter, QStringLiteral("\r"));
    EXPECT_EQ(w.window.focusWidget(), w.e3);
    // Both Enters were used up by the move; had either reached the dialog, OK would have been
    // clicked.
    EXPECT_EQ(w.okClicks, 0);
    EXPECT_TRUE(w.window.isVisible());

    // Past the limit Enter does the control's own work: the field sees it and
    // the default button answers.
    sendKey(w.e3, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(w.e3Returns, 1);
    EXPECT_EQ(w.okClicks, 1);

    // The three characters arrive as separate key presses, and only the apostrophe is swallowed.
    QTest::keyClicks(w.e1, QStringLiteral("O'K"));
    EXPECT_EQ(w.e1->text(), QStringLiteral("OK"));
}
