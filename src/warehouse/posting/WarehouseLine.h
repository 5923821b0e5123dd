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
    // The key of the first number cell ("007" ... "013") whose text is no
    // number a store can write exactly ("abc", "1e15", 40 digits); '' when
    // every one was read. The store refuses such a line.
    QString unreadNumber;

    // Field by field: a line read back from the grid as it was loaded
    // equals its loaded line.
    bool operator==(const WarehouseLine &) const = default;
};

} // namespace ly
