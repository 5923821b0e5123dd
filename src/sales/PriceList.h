#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QString>

namespace ly {

class Connection;

// Replaces the customer's price of a material in the price list Xs_PriceList:
// every row of the pair goes, one row comes, inside the caller's transaction
// (the audits of quotations, sales orders and contracts). Callers write their
// rows in material order, so that two audits sharing materials wait for each
// other instead of deadlocking.
void replaceCustomerPrice(Connection &conn, const QString &cusCode, const QString &wareCode, const Decimal &quantity,
                          const Decimal &capitalTaxPrice, const QDate &date);

} // namespace ly
