#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace ly {

class Connection;
class RecordSet;

// One customer's price of a material as an audit records it.
struct CustomerPrice {
    QString wareCode;
    Decimal quantity;
    Decimal capitalTaxPrice; // with tax, standard currency
};

// Replaces the customer's prices of the given materials in the price list
// Xs_PriceList: every row of a customer and material goes, one row comes,
// inside the caller's transaction (the audits of quotations, sales orders and
// contracts). New rows take their ids from the id service; writers of the
// price list take their turns there, so audits running at once never collide.
// One price per material from a document's stored lines (WareCode,
// Quantity, TaxUnitPrice, read in line order): the last line of a material
// gives it, in the standard currency by `rate` and `flag`, rounded to
// `priceDecimals`. In material code order, as the replacing wants them.
QVector<CustomerPrice> lastPricePerMaterial(RecordSet &lines, const Decimal &rate, const QString &flag,
                                            int priceDecimals);

void replaceCustomerPrices(Connection &conn, const QString &cusCode, const QVector<CustomerPrice> &prices,
                           const QDate &date);
void replaceCustomerPrice(Connection &conn, const QString &cusCode, const QString &wareCode, const Decimal &quantity,
                          const Decimal &capitalTaxPrice, const QDate &date);

} // namespace ly
