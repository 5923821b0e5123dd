#pragma once
#include "core/InputFilters.h"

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
    // The widths of the same (decimal point included), which bound the
    // integer digits of a figure entered.
    int amountWidth = 16;
    int priceWidth = 16;
    int quantityWidth = 16;

    // The digit counts above as the figures' limits judge them
    // (typedFigureTaken, core/FieldChecks.h).
    NumberPrecisions precisions() const
    {
        return {{amountWidth, amountDecimals}, {quantityWidth, quantityDecimals}, {priceWidth, priceDecimals}};
    }

    // As the installed session holds them (the operator code as it stands).
    static DocumentContext fromSession();
};

} // namespace ly
