/*
 * Prepares deliveries for the tests from a sales order: the order is saved and audited, its number
 * fills a draft, and the draft is saved. A step that fails is reported by EXPECT, which does not
 * stop the helper, so the calling test goes on with what it returns.
 */
#include "sales/deliveries/DeliveryFixture.h"

#include "sales/orders/SalesOrderActions.h"

ly::DeliveryContext DeliveryDbTest::deliveryContext() const
{
    // Operator and date come from the order context, so orders and their deliveries share both.
    const ly::SalesOrderContext o = context();
    ly::DeliveryContext c;
    c.operatorCode = o.operatorCode;
    c.operatorName = o.operatorName;
    c.businessDate = o.businessDate;
    c.amountDecimals = 2;
    c.priceDecimals = 2;
    c.quantityDecimals = 2;
    return c;
}

long long DeliveryDbTest::auditedOrder(const QStringList &materials)
{
    const long long id = saveNew(materials);
    const ly::BillOutcome o = ly::SalesOrderActions(conn(), context()).audit(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

QString DeliveryDbTest::orderCode(long long orderId)
{
    return value(QStringLiteral("SELECT OrderCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {orderId})
        .toString();
}

ly::DeliveryDraft DeliveryDbTest::filled(long long orderId)
{
    ly::DeliveryDraft d;
    d.header.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
    d.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
    // The store finds the order by its number, so the id is turned into one first.
    const ly::BillOutcome o = store().fillFromOrder(orderCode(orderId), d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d;
}

long long DeliveryDbTest::saveDelivery(ly::DeliveryDraft &d, ly::DeliverySaveMode mode)
{
    const ly::BillOutcome o = store().save(d, mode, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    // The save puts the id into the draft, which is therefore taken by reference.
    return d.id;
}

QString DeliveryDbTest::orderLine(long long orderId, int n, const char *column)
{
    // A column name cannot be bound as a parameter, so it is set into the text; the order id and
    // line number are bound.
    return ly::Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                                         "AND OrderBillSubId = ?")
                                              .arg(QString::fromLatin1(column)),
                                          {orderId, n}))
        .toString();
}
