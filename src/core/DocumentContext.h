#pragma once
#include <QDate>
#include <QString>

namespace ly {

// Who works on a document and with which digits: the operator, the business
// date and the account set's decimals. A document's window reads it once
// when it opens.
struct DocumentContext {
    QString operatorCode;
    QString operatorName;
    QDate businessDate;
    int amountDecimals = 2;
    int priceDecimals = 4;
    int quantityDecimals = 4;

    // As the installed session holds them (the operator code as it stands).
    static DocumentContext fromSession();
};

} // namespace ly
