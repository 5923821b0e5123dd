#pragma once
#include "core/LineArithmetic.h"
#include "db/Decimal.h"
#include "sales/invoices/InvoiceShares.h"

#include <QList>
#include <QVector>

namespace ly {

class Connection;

// What the audited invoices on file other than one take of a delivery (or
// return) line, summed over those of one currency and kind, with the line
// as stored (its delivery's currency and order, its order line and
// material), to judge what the line and its order line hold without that
// invoice (InvoiceShares.h).
struct InvoicedOnFile {
    InvoicedLineKey line;
    Decimal received; // Recquantity
    Decimal whole;    // wholeMoney
    Decimal capitalWhole;
    QString wareCode;
    long long orderId = 0;    // the delivery's OrderBillMainID
    long long orderSubId = 0; // the line's OrderBillSubId
    HeaderCurrency currency;  // the delivery's
    QString invoiceCurrency;
    bool cash = false;
    Decimal quantity;
    Decimal capital;
    InvoiceLinkShare share; // what their links stand for, summed (as each link keeps it)
};

// Of the lines of `deliveries` and of every delivery and return of
// `orders`, what the audited invoices but `invoiceId` take: one statement,
// read after the orders' locks, which every invoice's posting onto those
// lines takes before its own read.
QVector<InvoicedOnFile> readInvoicedOnFile(Connection &conn, long long invoiceId, const QList<long long> &deliveries,
                                           const QList<long long> &orders);

} // namespace ly
