#pragma once

namespace ly {

class Connection;
struct SalesOrderContext;

// Demo invoices of the audited deliveries of 华强 (called by the delivery
// demo): an audited credit invoice of part of the IC0007 delivery, made by
// `sales` and audited by `manager`, and a cash invoice of the received
// IC0008 delivery waiting for its audit.
void addDemoInvoices(Connection &conn, const SalesOrderContext &sales, const SalesOrderContext &manager);

} // namespace ly
