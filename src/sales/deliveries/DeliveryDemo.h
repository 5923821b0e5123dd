#pragma once
#include <QDate>

namespace ly {

class Connection;
struct SalesOrderContext;

// Demo deliveries dated `today`, made by `sales` and audited by `manager`
// (called by the sales order demo once its orders exist): of the audited
// order of 东莞精工 one delivery not audited yet; of the partly delivered
// order of 华强 one audited delivery of 300 IC0007 and, of the rest, one
// audited and receipted delivery with a shortfall. A salesperson who is no
// staff member is left off the deliveries.
void addDemoDeliveries(Connection &conn, const QDate &today, long long auditedOrder, long long deliveredOrder,
                       const SalesOrderContext &sales, const SalesOrderContext &manager);

} // namespace ly
