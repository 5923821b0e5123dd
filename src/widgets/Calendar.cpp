/*
 * Works out the date a modal calendar opens on, runs the calendar and hands the date taken back as
 * text. pickDate builds the dialog on the stack, runs it through the message seam and reads the
 * result once it has closed. Mouse presses caught in eventFilter, button clicks and the month
 * view's activated signal end in takeDate or cancel. Only takeDate writes the result, so a
 * cancelled dialog leaves it empty.
 */
#include "widgets/Calendar.h"

#include "widgets/ActionGuard.h"
#include "core/MessageSeam.h"
#include "widgets/Twips.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

namespace ly {

namespace {

const QDate kFirstDate(1753, 1, 1);
const QDate kLastDate(9999, 12, 31);

bool inRange(const QDate &d) { return d.isValid() && d >= kFirstDate && d <= kLastDate; }

int px(int twips) { return twipsToPixels(twips); }

} // namespace

QDate calendarStartDate(const QString &fieldText, const QDate &businessDate)
{
    // Dots become slashes first, so the pattern needs only two separators: " 2024.4.6 " is matched
    // as "2024/4/6". The whole text must fit; a date followed by a time does not match.
    QString text = fieldText.trimmed();
    text.replace(u'.', u'/');
    static const QRegularExpression datePattern(QStringLiteral("^(\\d{1,4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
    const QRegularExpressionMatch m = datePattern.match(text);
    if (m.hasMatch()) {
        // Digits that fit the pattern may still be no date: 2024-02-30 gives an invalid QDate, and
        // 24-4-16 is the year 24, before the first date. Both fall through to the business date.
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (inRange(d))
            return d;
    }
    // Before the first login the business date is not set yet.
    return inRange(businessDate) ? businessDate : QDate::currentDate();
}

XT_calendar::XT_calendar(const QString &callParam, const QDate &businessDate, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("XT_calendar"));
    setWindowTitle(QStringLiteral("日历"));
    setFixedSize(px(4035), px(2610));

    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setDateRange(kFirstDate, kLastDate);
    // The view starts 30 twips outside the dialog and ends at -30 + 4065 = 4035, the dialog's full
    // width.
    MonthView1->setGeometry(px(-30), px(-30), px(4065), px(2220));

    QdCommand = new QPushButton(QStringLiteral("确定(&O)"), this);
    QdCommand->setObjectName(QStringLiteral("QdCommand"));
    QdCommand->setGeometry(px(1590), px(2250), px(1120), px(300));
    QdCommand->setDefault(true);

    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), this);
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    QxCommand->setGeometry(px(2760), px(2250), px(1120), px(300));

    setTabOrder(MonthView1, QdCommand);
    setTabOrder(QdCommand, QxCommand);

    // A press of any mouse button acts at once; clicks are the keyboard ways.
    QdCommand->installEventFilter(this);
    QxCommand->installEventFilter(this);
    connect(QdCommand, &QPushButton::clicked, this, guarded(this, &XT_calendar::takeDate));
    connect(QxCommand, &QPushButton::clicked, this, guarded(this, &XT_calendar::cancel));
    // Double click on a date, and Enter inside the month view.
    connect(MonthView1, &QCalendarWidget::activated, this, guarded(this, &XT_calendar::takeDate));

    MonthView1->setSelectedDate(calendarStartDate(callParam, businessDate));
    MonthView1->setFocus(Qt::OtherFocusReason);
}

QDate XT_calendar::shownDate() const { return MonthView1->selectedDate(); }

void XT_calendar::takeDate()
{
    returnValue_ = shownDate().toString(QStringLiteral("yyyy-MM-dd"));
    done(QDialog::Accepted);
}

void XT_calendar::cancel() { done(QDialog::Rejected); }

void XT_calendar::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Esc, so the key stops here. Other keys must still reach QDialog,
    // which clicks the default button on Enter.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool XT_calendar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == QdCommand) {
            takeDate();
            // The press is swallowed, so the button never goes down and its release sends no
            // clicked signal that would act a second time.
            return true;
        }
        if (watched == QxCommand) {
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString pickDate(const QString &fieldText, const QDate &businessDate, QWidget *parent)
{
    XT_calendar calendar(fieldText, businessDate, parent);
    execModal(calendar);
    return calendar.returnValue();
}

} // namespace ly
