/*
 * Fills an account set that holds no purchase plan with six sample plans. Each is built as a draft
 * and saved through the plan store, so it passes the same line and month checks as a plan typed in
 * the window. States beyond "entered" are then written straight onto the stored rows by the id the
 * save left in the draft. One transaction spans all six, and the guards before it end the run
 * without a message.
 */
#include "purchasing/plans/PurchasePlanDemo.h"

#include "db/Connection.h"
#include "purchasing/PurchaseDemoSteps.h"
#include "purchasing/plans/PurchasePlanStore.h"

namespace ly {

namespace {

struct DemoPlan {
    std::initializer_list<std::pair<const char *, const char *>> lines; // material, quantity
    bool urgent;
    const char *state; // "", "audited", "issued", "closed", "mrp"
};

} // namespace

void addPurchasePlanDemoData(Connection &conn, const QDate &today)
{
    if (demoRowExists(conn, QStringLiteral("SELECT PurPlanMainID FROM Cg_PurPlanMain")))
        return;
    const QString manager = demoNameOf(conn, QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = ?"), {kDemoManager});
    // Only IC0004 is asked for here; should another component not be purchasable, the save's line
    // check refuses that plan and the run ends there.
    const bool purchasable =
        conn.scalar(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = 'IC0004' AND ispurchase = 1"))
            .isValid();
    const bool buyer = conn.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"), {kDemoBuyer})
                           .isValid();
    // A month the calendar does not hold gives 0 and so counts as open, as in guardPlanPeriod.
    const bool closed = conn.scalar(QStringLiteral("SELECT cgjzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ?"),
                                    {today.year(), today.month()})
                            .toInt() == 1;
    if (manager.isEmpty() || !purchasable || !buyer || closed)
        return;

    const auto ctx = demoManagerContext<PurchasePlanContext>(manager, today);
    PurchasePlanStore store(conn, ctx);
    const DemoPlan plans[] = {
        {{{"IC0001", "5000"}, {"IC0002", "3000"}}, false, ""},
        {{{"IC0003", "8000"}, {"IC0004", "300"}}, false, "audited"},
        {{{"IC0001", "2000"}, {"IC0004", "150"}}, false, "issued"},
        {{{"IC0002", "1000"}}, false, "closed"},
        {{{"IC0004", "50"}}, true, ""},
        {{{"IC0003", "12000"}}, false, "mrp"},
    };
    Transaction t(conn);
    for (const DemoPlan &p : plans) {
        PurchasePlanDraft d;
        d.header.set(PpFieldYear, QString::number(today.year()));
        d.header.set(PpFieldPeriod, QString::number(today.month()));
        d.header.set(PpFieldDate, today.toString(QStringLiteral("yyyy-MM-dd")));
        d.header.set(PpFieldType, kPlanTypeManual);
        d.urgent = p.urgent;
        for (const auto &[material, quantity] : p.lines) {
            PurchasePlanLine l;
            l.setCell(u"001", QString::fromLatin1(material));
            l.setCell(u"005", QString::fromLatin1(quantity));
            d.lines.append(l);
        }
        if (!store.save(d, SaveMode::New))
            return; // rolled back: a demo set without plans rather than half of them
        const QString state = QString::fromLatin1(p.state);
        // The save stores each plan with PurPlanStyle 2, so type and style are changed afterwards.
        // Style 0 keeps this plan out of Cg_planlist, while Cg_ScxqList finds it by its type.
        if (state == u"mrp") {
            conn.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET PurPlanType = ?, PurPlanStyle = 0 WHERE PurPlanMainID = ?"),
                         {kPlanTypeMrp, d.id});
            continue;
        }
        if (state.isEmpty())
            continue;
        conn.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET Checker = ? WHERE PurPlanMainID = ?"), {manager, d.id});
        // The states build on each other: "closed" takes all the updates from Checker to
        // FinishFlag, "issued" stops before FinishFlag, and "audited" gets Checker alone.
        if (state == u"issued" || state == u"closed") {
            conn.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = ? WHERE PurPlanMainID = ?"),
                         {manager, d.id});
            conn.execute(QStringLiteral("UPDATE Cg_PurPlanSub SET Buyer = ? WHERE PurPlanMainID = ?"), {kDemoBuyer, d.id});
        }
        if (state == u"closed")
            conn.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET FinishFlag = 1 WHERE PurPlanMainID = ?"), {d.id});
    }
    t.commit();
}

} // namespace ly
