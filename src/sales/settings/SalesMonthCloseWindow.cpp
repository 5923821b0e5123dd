/*
 * Describes the sales month-end window as data for the period-close template. One design function
 * serves closing and undoing: its flag picks the caption, which of the two buttons shows and the
 * mode of the rules. The window starts out in close mode and takes a new design when the opener's
 * parameters arrive.
 */
#include "sales/settings/SalesMonthCloseWindow.h"

#include "sales/settings/SalesMonthClose.h"

#include <QLocale>

namespace ly {

PeriodCloseDesign salesMonthCloseDesign(bool closeMode)
{
    PeriodCloseDesign d;
    d.name = QStringLiteral("Xs_Z_MonthAccount");
    d.caption = closeMode ? QStringLiteral("月末结帐") : QStringLiteral("恢复结帐");
    d.gridCode = QStringLiteral("Xs_Z_MonthAccount");
    d.showClose = closeMode;
    d.showUndo = !closeMode;
    d.formatToolbar = true;
    d.gridEnabled = false;
    d.rules = std::make_shared<SalesMonthCloseRules>(closeMode);
    // The dates follow the default locale's short format, so their text differs between locales.
    const auto shortDate = [](const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); };
    d.columns = {
        {QStringLiteral("001"), [](const CalendarRow &r) { return QString::number(r.year); }},
        {QStringLiteral("002"), [](const CalendarRow &r) { return QString::number(r.period); }},
        {QStringLiteral("003"), [shortDate](const CalendarRow &r) { return shortDate(r.first); }},
        {QStringLiteral("004"), [shortDate](const CalendarRow &r) { return shortDate(r.last); }},
        {QStringLiteral("005"), [](const CalendarRow &r) { return r.closed ? QStringLiteral("True") : QStringLiteral("False"); }},
    };
    return d;
}

Xs_Z_MonthAccount::Xs_Z_MonthAccount(QWidget *parent) : PeriodCloseWindow(salesMonthCloseDesign(true), parent)
{
    // Loads under the close design given to the base, which agrees with blTemp_ starting as true.
    load();
}

void Xs_Z_MonthAccount::setWindowParams(const MonthAccountParams &params)
{
    blTemp_ = params.BlTemp;
    setDesign(salesMonthCloseDesign(blTemp_));
}

void registerSalesMonthCloseWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_Z_MonthAccountKind, [] { return freshWindow<Xs_Z_MonthAccount>(); });
}

} // namespace ly
