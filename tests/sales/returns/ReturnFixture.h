#pragma once
#include "sales/deliveries/DeliveryFixture.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"

// Deliveries' account set with returns entered against audited deliveries
// by operator 001 on 2024-04-15 with 2 decimals.
class ReturnDbTest : public DeliveryDbTest {
protected:
    ly::ReturnStore returns() { return ly::ReturnStore(conn(), deliveryContext()); }
    ly::ReturnActions returnActions() { return ly::ReturnActions(conn(), deliveryContext()); }
    ly::ReturnSourceReader reader() { return ly::ReturnSourceReader(conn(), deliveryContext()); }

    // An audited delivery of the whole order; returns its id.
    long long auditedDelivery(long long orderId);
    QString deliveryCode(long long deliveryId);

    // A new return dated 2024-04-15 filled from the delivery (asserting the fill).
    ly::ReturnDraft filledReturn(long long deliveryId);
    // Sets line n's (from 0) return quantity through the cell check.
    void setQuantity(ly::ReturnDraft &d, int n, const QString &quantity);
    // Saves as given (asserting success); returns the return's id.
    long long saveReturn(ly::ReturnDraft &d, ly::ReturnSaveMode mode = ly::ReturnSaveMode::New);
    // An audited return of `quantities` (one a delivery line, in order) of the delivery.
    long long auditedReturn(long long deliveryId, const QStringList &quantities);
};
