/*
 * Asks for the conditions of an automatic settlement and starts the run from the dialog's own
 * action. autobalanceDesign lays out the fields by index and conditions() reads them back by the
 * same indexes, so the two must change together. The function given to ActionDialog builds an
 * AutoSettlementStore on the session's connection, hands it the progress callback and returns the
 * run's outcome. registerSettlementWindows makes this and the other settlement windows known to
 * the registry.
 */
#include "settlement/Balance_KF_Autobalance.h"
#include "core/FieldChecks.h"

#include "basedata/BaseQueryDialogs.h"
#include "settlement/Balance_KF_Bill.h"
#include "settlement/Balance_KF_MateIn.h"

#include "core/Session.h"
#include "settlement/Balance_KF_HandBalance.h"
#include "settlement/SettlementBillList.h"
#include "templates/QueryRanges.h"

namespace ly {


QueryDialogDesign Balance_KF_Autobalance::autobalanceDesign()
{
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("Kf_Autobalance"), QStringLiteral("自动结算"), 8);
    const QueryRange dates{.from = 0, .to = 1, .label = QStringLiteral("日期:"), .toLabel = QStringLiteral("至"),
                           .kind = QueryValueKind::Date, .preset = QueryPreset::BusinessDate,
                           .message = QStringLiteral("查询日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = 2, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true, .source = QueryValueSource::Tag},
        {.index = 3, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true, .source = QueryValueSource::Tag},
        {.index = 4, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true},
    };
    d.ranges = {dates.check()};
    return d;
}

Balance_KF_Autobalance::Balance_KF_Autobalance(QWidget *parent)
    : ActionDialog(
          autobalanceDesign(),
          [](ActionDialog &dialog, const Progress &progress) {
              // The downcast holds because this constructor is what passes the function, so the
              // dialog it is called with is this window.
              auto &self = static_cast<Balance_KF_Autobalance &>(dialog);
              const AutoSettlementConditions c = self.conditions();
              return AutoSettlementStore(Session::current().DataConnect(), settlementSessionContext()).run(c, progress).outcome;
          },
          parent)
{
    setObjectName(QStringLiteral("Balance_KF_Autobalance"));
}

AutoSettlementConditions Balance_KF_Autobalance::conditions()
{
    AutoSettlementConditions c;
    // A blank or unreadable date becomes a null QDate, which sets no bound; supplier and class
    // come from the tag, the code behind the shown text.
    c.from = readTypedDate(text(0)).value_or(QDate());
    c.to = readTypedDate(text(1)).value_or(QDate());
    c.supplierCode = tag(2);
    c.materialClass = tag(3);
    c.materialCode = text(4);
    return c;
}

void registerSettlementWindows(WindowRegistry &registry)
{
    registry.registerKind(Balance_KF_AutobalanceKind, [] { return new Balance_KF_Autobalance; });
    registry.registerKind(Balance_KF_HandBalanceKind, [] { return new Balance_KF_HandBalance; });
    registry.registerKind(Balance_KF_BillKind, [] { return new Balance_KF_Bill; });
    registry.registerKind(Balance_KF_MateInKind, [] { return new Balance_KF_MateIn; });
    registerSettlementBillListWindows(registry);
}

} // namespace ly
