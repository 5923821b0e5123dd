/*
 * Drives the date picker from call to result. pickDate opens an XT_calendar, ScriptedResponder
 * passes that dialog to the callback given to onDialog, and the callback works its controls as an
 * operator would and returns the dialog's result. The text pickDate hands back is then compared.
 * The callback has to be registered before pickDate is called, because it runs while that call is
 * still in progress.
 */
#include "widgets/Calendar.h"
#include "support/ScriptedResponder.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The fallback date. It equals none of the field dates used below, so a result of 2024-05-20 can
// only have come from it.
const QDate kBusiness(2024, 5, 20);

// QCalendarWidget shows its days in an inner table view, and that view is what must receive the
// keys and clicks.
QTableView *viewOf(XT_calendar &cal) { return cal.MonthView1->findChild<QTableView *>(); }

// The cast is unchecked, so this suits only dialogs opened by pickDate. The result is read after
// the click, once the button's handler has set it.
int pressOk(QDialog &d)
{
    QTest::mouseClick(static_cast<XT_calendar &>(d).QdCommand, Qt::LeftButton);
    return d.result();
}

} // namespace

TEST(Calendar, OpensOnTheFieldDateOrTheBusinessDateAndHandsBackIsoText)
{
    struct Case {
        QString text;
        QString expect;
    };
    // The first three differ in separator, zero padding and outer blanks and still give the
    // field's own date. The others fall back to the business date: February 30 is not rolled over
    // into March.
    const Case cases[] = {
        {QStringLiteral("2006.03.07"), QStringLiteral("2006-03-07")},
        {QStringLiteral("2006-3-7"), QStringLiteral("2006-03-07")},
        {QStringLiteral(" 2006/3/7 "), QStringLiteral("2006-03-07")},
        {QString(), QStringLiteral("2024-05-20")},
        {QStringLiteral("abc"), QStringLiteral("2024-05-20")},
        {QStringLiteral("2006-3"), QStringLiteral("2024-05-20")},
        {QStringLiteral("2006-02-30"), QStringLiteral("2024-05-20")},
        {QStringLiteral("1700-01-01"), QStringLiteral("2024-05-20")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ScriptedResponder ui;
        ui.onDialog(pressOk);
        EXPECT_EQ(pickDate(c.text, kBusiness), c.expect);
        // Stops the test here if no dialog was opened, since at(0) below needs one.
        ASSERT_EQ(ui.dialogs().size(), 1);
        EXPECT_EQ(ui.dialogs().at(0).title, QStringLiteral("日历"));
    }
}

TEST(Calendar, WaysOfTakingTheDate)
{
    // A press of the right button on OK acts at once, like the left one.
    {
        ScriptedResponder ui;
        ui.onDialog([](QDialog &d) {
            // Only a press is sent, with no release, so a handler waiting for a completed click
            // would not answer.
            QTest::mousePress(static_cast<XT_calendar &>(d).QdCommand, Qt::RightButton);
            return d.result();
        });
        EXPECT_EQ(pickDate(QStringLiteral("2006-03-07"), kBusiness), QStringLiteral("2006-03-07"));
    }
    // Enter in the month view, after moving the date with the arrow keys.
    {
        ScriptedResponder ui;
        ui.onDialog([](QDialog &d) {
            auto &cal = static_cast<XT_calendar &>(d);
            // Right moves the selection from 7 to 8 March, and Return takes it.
            QTest::keyClick(viewOf(cal), Qt::Key_Right);
            QTest::keyClick(viewOf(cal), Qt::Key_Return);
            return d.result();
        });
        EXPECT_EQ(pickDate(QStringLiteral("2006-03-07"), kBusiness), QStringLiteral("2006-03-08"));
    }
    // A double click on a date takes it.
    {
        ScriptedResponder ui;
        ui.onDialog([](QDialog &d) {
            auto &cal = static_cast<XT_calendar &>(d);
            // Selecting the 15th makes its cell the view's current index, from which the point to
            // click is worked out. The double click goes to the viewport, whose coordinates
            // visualRect uses.
            cal.MonthView1->setSelectedDate(QDate(2006, 3, 15));
            QTableView *view = viewOf(cal);
            const QPoint at = view->visualRect(view->currentIndex()).center();
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            return d.result();
        });
        EXPECT_EQ(pickDate(QStringLiteral("2006-03-07"), kBusiness), QStringLiteral("2006-03-15"));
    }
}

TEST(Calendar, EscDoesNothingAndCancelHandsBackNoDate)
{
    ScriptedResponder ui;
    bool openAfterEsc = false;
    ui.onDialog([&](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        // Has to be read before Cancel is pressed, while the dialog can still be open.
        openAfterEsc = d.isVisible();
        QTest::mousePress(static_cast<XT_calendar &>(d).QxCommand, Qt::LeftButton);
        return d.result();
    });
    // Cancelling gives an empty text, not the date the field held.
    EXPECT_EQ(pickDate(QStringLiteral("2006-03-07"), kBusiness), QString());
    EXPECT_TRUE(openAfterEsc);
}
