/*
 * Describes the purchase month-end window to the shared period-close window: its grid columns, its
 * help topic and the rules object that decides which period is closed or reopened. The window
 * itself only passes this design on and loads.
 */
#include "purchasing/closing/PurchaseMonthCloseWindow.h"

#include "purchasing/closing/PurchaseMonthClose.h"

namespace ly {

PeriodCloseDesign purchaseMonthCloseDesign()
{
    PeriodCloseDesign d;
    d.name = QStringLiteral("Cg_account");
    d.gridCode = QStringLiteral("Cg_Account");
    d.helpContext = 1110001;
    d.rules = std::make_shared<PurchaseMonthCloseRules>();
    // Period 3 of 2024 shows as "2024.03", padded to two digits. An open period leaves the fourth
    // column empty.
    d.columns = {
        {QStringLiteral("001"),
         [](const CalendarRow &r) { return QStringLiteral("%1.%2").arg(r.year).arg(r.period, 2, 10, QLatin1Char('0')); },
         true},
        {QStringLiteral("002"), [](const CalendarRow &r) { return r.first.toString(QStringLiteral("yyyy-MM-dd")); }},
        {QStringLiteral("003"), [](const CalendarRow &r) { return r.last.toString(QStringLiteral("yyyy-MM-dd")); }},
        {QStringLiteral("004"), [](const CalendarRow &r) { return r.closed ? QStringLiteral("√") : QString(); }, true},
    };
    return d;
}

Cg_account::Cg_account(QWidget *parent) : PeriodCloseWindow(purchaseMonthCloseDesign(), parent)
{
    load();
}

void registerPurchaseMonthCloseWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_accountKind, [] { return freshWindow<Cg_account>(); });
}

} // namespace ly
