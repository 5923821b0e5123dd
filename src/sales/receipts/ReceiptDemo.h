#pragma once

namespace ly {

class Connection;
struct SalesOrderContext;

// Demo receipts of 华强 (called by the delivery demo after its invoices): the
// receipt types, an audited receipt written off in part against the open
// credit-sale lines of 华强, and a receipt waiting for its audit.
void addDemoReceipts(Connection &conn, const SalesOrderContext &sales, const SalesOrderContext &manager);

} // namespace ly
