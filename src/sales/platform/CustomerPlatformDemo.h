#pragma once

namespace ly {

class Connection;

// A customer without a salesperson (with one contact), so that the customer
// platform's public list and its take-over have something to show. Runs
// after the customer demo data; adds it only once.
void addCustomerPlatformDemoData(Connection &conn);

} // namespace ly
