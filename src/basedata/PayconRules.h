#pragma once
#include <QString>
#include <array>

namespace ly {

// The indexes of the payment-term window's fields.
namespace PayconField {
enum : int { Code = 0, Name = 1, CreditDays = 2, Days1 = 3, Rate1 = 4, Days2 = 5, Rate2 = 6,
             Days3 = 7, Rate3 = 8, Days4 = 9, Rate4 = 10, Count = 11 };
inline int days(int step) { return Days1 + 2 * (step - 1); } // step 1 to 4
inline int rate(int step) { return Rate1 + 2 * (step - 1); }
} // namespace PayconField

// The credit days and the four discount steps of a term as the fields hold
// them (texts, read with textValue).
struct PayconSteps {
    QString creditDays;
    std::array<QString, 4> days;  // steps 1 to 4
    std::array<QString, 4> rates;
};

// What the step rules decided: the first refusal (message and the field to
// focus), or the notation ",rate/days" of every set step from 2 to 4, in
// order, made of the fields' trimmed texts.
struct PayconVerdict {
    bool ok = true;
    QString message;
    int field = -1;
    QString notation;
};

// The rules of the discount steps, in the save's order: step 1 within the
// credit days; every later step that is set (days not 0) with a rate, a rate
// below and days above those of the step before it, and days within the
// credit days; no later step with a rate but no days.
PayconVerdict checkPayconSteps(const PayconSteps &steps);

// The name a term was saved under, without the notation its stored steps put
// on it: the trailing ",rate/days" parts are taken off when they are exactly
// the set steps 2 to 4 of the stored row (compared by value). Any other name
// is returned trimmed as it is.
QString nameWithoutNotation(const QString &name, const PayconSteps &stored);

} // namespace ly
