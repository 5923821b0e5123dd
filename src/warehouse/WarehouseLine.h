#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QString>

namespace ly {

// One line of a warehouse receipt or issue as the operator typed it:
// quantities and amounts positive whatever the colour (the stores store them
// negated on a red document; prices never).
struct WarehouseLine {
    QString material;
    QString area;  // storage-area code; '' = none
    QString batch; // '' = none
    Decimal quantity;    // received or issued ("011"): what moves stock
    Decimal quantityDue; // "007"
    Decimal price;
    Decimal money;
    Decimal planPrice; // written only when the warehouse prices by plan and the value is not 0
    Decimal planMoney;
    QDate invalidDate;
    QString pinpai, fengzhuang, baozhuang;
};

} // namespace ly
