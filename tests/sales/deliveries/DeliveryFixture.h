#pragma once
#include "sales/deliveries/Delivery.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/orders/SalesOrderFixture.h"

// The sales orders' account set, with deliveries made from audited orders
// by operator 001 on 2024-04-15 with 2 decimals.
class DeliveryDbTest : public SalesOrderDbTest {
protected:
    ly::DeliveryContext deliveryContext() const;
    ly::DeliveryStore store() { return ly::DeliveryStore(conn(), deliveryContext()); }

    // An audited order with one line per material (quantity 10 at 11.70 in
    // USD at 7); returns its id. orderCode() gives its number.
    long long auditedOrder(const QStringList &materials = {QStringLiteral("M001")});
    QString orderCode(long long orderId);

    // A new delivery dated 2024-04-15, filled from the order (asserting the fill).
    ly::DeliveryDraft filled(long long orderId);
    // Saves as given (asserting success); returns the delivery's id.
    long long saveDelivery(ly::DeliveryDraft &d, ly::DeliverySaveMode mode = ly::DeliverySaveMode::New);

    // A column of order line n (from 1), as plain number text.
    QString orderLine(long long orderId, int n, const char *column);
};
