/*
 * Prepares what the return tests start from: audited deliveries, return drafts filled by delivery
 * code, quantities put through the cell check, and saved or audited returns. Outcomes are tested
 * with EXPECT, so a refused step is reported with its message while the helper still runs on and
 * returns.
 */
#include "sales/returns/ReturnFixture.h"

#include "sales/returns/ReturnLineRules.h"

long long ReturnDbTest::auditedDelivery(long long orderId)
{
    ly::DeliveryDraft d = filled(orderId);
    const long long id = saveDelivery(d);
    const ly::BillOutcome o = store().audit(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

QString ReturnDbTest::deliveryCode(long long deliveryId)
{
    return value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {deliveryId})
        .toString();
}

ly::ReturnDraft ReturnDbTest::filledReturn(long long deliveryId)
{
    ly::ReturnDraft d;
    d.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
    d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
    const ly::ReturnFill f = reader().read(deliveryCode(deliveryId));
    EXPECT_TRUE(f.outcome) << f.outcome.message.toStdString();
    ly::applyReturnFill(d, f);
    return d;
}

void ReturnDbTest::setQuantity(ly::ReturnDraft &d, int n, const QString &quantity)
{
    // The text goes in first because the check judges what already stands in the line.
    d.lines[n].setCell(u"006", quantity);
    const ly::BillOutcome o =
        ly::ReturnLineRules(conn(), deliveryContext()).checkCell(d.lines, n, u"006", d.header, d.id);
    EXPECT_TRUE(o) << o.message.toStdString();
}

long long ReturnDbTest::saveReturn(ly::ReturnDraft &d, ly::ReturnSaveMode mode)
{
    const ly::BillOutcome o = returns().save(d, mode, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

long long ReturnDbTest::auditedReturn(long long deliveryId, const QStringList &quantities)
{
    ly::ReturnDraft d = filledReturn(deliveryId);
    // A list shorter than the lines leaves the rest at the quantity the fill offered; a longer one
    // would index past the last line.
    for (int i = 0; i < quantities.size(); ++i)
        setQuantity(d, i, quantities.at(i));
    const long long id = saveReturn(d);
    const ly::BillOutcome o = returnActions().audit(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}
