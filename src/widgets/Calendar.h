#pragma once
#include <QDate>
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QPushButton;

namespace ly {

// The date a calendar opens on for a field's text: the text read as a date
// (year, month and day separated by "-", "/" or "."), else the business date;
// dates outside 1753-01-01..9999-12-31 count as no date.
QDate calendarStartDate(const QString &fieldText, const QDate &businessDate);

// The modal date picker "日历". OK (a press of any mouse button on it, Enter,
// Space, Alt+O) or a double click on a date takes the date shown; Cancel
// (press, Space, Alt+C) closes without one. Esc does nothing.
class XT_calendar : public QDialog {
    Q_OBJECT
public:
    XT_calendar(const QString &callParam, const QDate &businessDate, QWidget *parent = nullptr);

    // The chosen date as "yyyy-mm-dd"; empty until a date is taken.
    QString returnValue() const { return returnValue_; }
    QDate shownDate() const;

    QCalendarWidget *MonthView1 = nullptr;
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeDate();
    void cancel();

    QString returnValue_;
};

// Opens the calendar through the message seam on a field's text; returns the
// chosen date as "yyyy-mm-dd", or an empty text when the operator cancelled.
QString pickDate(const QString &fieldText, const QDate &businessDate, QWidget *parent = nullptr);

} // namespace ly
