#pragma once

namespace ly {

class Connection;
struct DeliveryContext;

// Demo returns of the audited delivery `deliveryId` (called by the delivery
// demo once its deliveries exist): one of 20 of its first line, audited by
// `manager`, which lowers the order's delivered totals, then invoiced by a
// red ordinary invoice `manager` audits; and one of 10 more entered by
// `sales` and waiting for its audit.
void addDemoReturns(Connection &conn, long long deliveryId, const DeliveryContext &sales,
                    const DeliveryContext &manager);

} // namespace ly
