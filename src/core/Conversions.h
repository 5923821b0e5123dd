#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QStringView>
#include <optional>
#include <stdexcept>

namespace ly {

class Connection;
class RecordSet;

// A material is stocked in its main unit and bought or sold in units of its
// own: Con1 / Con2 stock units make one purchase (PurInvCon1, PurInvCon2) or
// sales unit (SaleInvCon1, SaleInvCon2).
enum class UnitDirection {
    ToStockUnits,   // a quantity in purchase or sales units becomes stock units (× factor)
    FromStockUnits, // a stock quantity becomes purchase or sales units (÷ factor)
};

// A material whose factor is zero or missing cannot convert; the action that
// asked stops with message().
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The converted quantity, exact (the caller rounds it as it writes it); 0 for
// a material code that does not exist. Throws ConversionError when a
// conversion number is zero or empty.
Decimal ConvertPurchaseQty(Connection &conn, const Decimal &quantity, const QString &materialCode,
                           UnitDirection direction);
Decimal ConvertSalesQty(Connection &conn, const Decimal &quantity, const QString &materialCode,
                        UnitDirection direction);
Decimal ConvertPurchaseQty(const Decimal &quantity, const QString &materialCode, UnitDirection direction);
Decimal ConvertSalesQty(const Decimal &quantity, const QString &materialCode, UnitDirection direction);

// A material's two conversion numbers as a caller already read them with
// its own rows (a join of gy_material), so that converting sends nothing:
// `found` false for a material the join did not find, a number left out for
// NULL.
struct UnitFactors {
    bool found = false;
    std::optional<Decimal> con1;
    std::optional<Decimal> con2;
};
// The factors of the current row of `rs`: `materialColumn` is the joined
// material's code (NULL or empty when the join found none), `con1Column` and
// `con2Column` its two numbers.
UnitFactors unitFactorsOf(const RecordSet &rs, QStringView materialColumn, QStringView con1Column,
                          QStringView con2Column);
// The same conversions from factors in hand; the same results and errors.
Decimal ConvertPurchaseQty(const Decimal &quantity, const QString &materialCode, const UnitFactors &factors,
                           UnitDirection direction);
Decimal ConvertSalesQty(const Decimal &quantity, const QString &materialCode, const UnitFactors &factors,
                        UnitDirection direction);

QString purchaseFactorMissingMessage(const QString &materialCode);
QString salesFactorMissingMessage(const QString &materialCode);

// The distinct codes of a list as values to bind: each trimmed, the empty one
// left out, and of codes that differ only in case the first as written (the
// engines compare codes without case).
QVariantList distinctCodeKeys(const QStringList &codes);

} // namespace ly
