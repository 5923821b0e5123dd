#pragma once

namespace ly {

class Connection;

// Demo customers and suppliers with their contacts, and the trades: added to
// what the demo set already holds, never twice.
void addCustomerDemoData(Connection &conn);

} // namespace ly
