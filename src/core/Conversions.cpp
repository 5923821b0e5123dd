/*
 * Converts quantities between a material's stock units and its purchase or sales units. The public
 * overloads all end in one arithmetic routine and differ in where the two conversion numbers come
 * from: a query by material code, on a given connection or the session's, or factors the caller
 * already took from its own row with unitFactorsOf. distinctCodeKeys stands apart and prepares a
 * list of codes for binding.
 */
#include "core/Conversions.h"

#include "core/Session.h"
#include "db/Connection.h"

#include <QSet>

namespace ly {

namespace {

// Here `purchase` only chooses the error message; the arithmetic is the same for both kinds. With
// con1 12 and con2 1, 5 units become 5 * 12 / 1 = 60 stock units, and 60 stock units become 60 * 1
// / 12 = 5.
Decimal convert(const Decimal &quantity, const QString &code, const UnitFactors &f, UnitDirection direction,
                bool purchase)
{
    // This test has to come before the check of the numbers: an unknown material has neither, and
    // would otherwise throw instead of giving 0.
    if (!f.found)
        return Decimal();
    // Either number zero (or empty, which reads as zero) leaves the factor
    // undefined in one direction or the other; neither direction is trusted.
    if (!f.con1 || !f.con2 || f.con1->isZero() || f.con2->isZero())
        throw ConversionError(purchase ? purchaseFactorMissingMessage(code) : salesFactorMissingMessage(code));
    // quantity × (con1 ÷ con2), or ÷ it, multiplied out first so that a
    // factor such as 1/3 does not lose digits on the way.
    if (direction == UnitDirection::ToStockUnits)
        return quantity * *f.con1 / *f.con2;
    return quantity * *f.con2 / *f.con1;
}

// Sends one query per call. Both statements name their columns Con1 and Con2, so the reading below
// serves purchase and sales alike.
Decimal convert(Connection &conn, const Decimal &quantity, const QString &materialCode, UnitDirection direction,
                bool purchase)
{
    const QString code = materialCode.trimmed();
    const QString sql = purchase
        ? QStringLiteral("SELECT PurInvCon1 AS Con1, PurInvCon2 AS Con2 FROM gy_material WHERE MNumber = ?")
        : QStringLiteral("SELECT SaleInvCon1 AS Con1, SaleInvCon2 AS Con2 FROM gy_material WHERE MNumber = ?");
    const RecordSet rs = conn.query(sql, {code});
    UnitFactors f;
    f.found = !rs.eof();
    if (f.found) {
        // A NULL leaves the optional empty, which keeps a material on file without a factor (an
        // error) apart from one that has no row (0).
        if (!rs.isNull(u"Con1"))
            f.con1 = rs.dec(u"Con1");
        if (!rs.isNull(u"Con2"))
            f.con2 = rs.dec(u"Con2");
    }
    return convert(quantity, code, f, direction, purchase);
}

} // namespace

// The text is held as UTF-8, which message() decodes again, so the Chinese characters survive the
// way through what().
ConversionError::ConversionError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString purchaseFactorMissingMessage(const QString &materialCode)
{
    return QStringLiteral("物料%1的采购换算率为零,不能换算数量!").arg(materialCode);
}

QString salesFactorMissingMessage(const QString &materialCode)
{
    return QStringLiteral("物料%1的销售换算率为零,不能换算数量!").arg(materialCode);
}

Decimal ConvertPurchaseQty(Connection &conn, const Decimal &quantity, const QString &materialCode,
                           UnitDirection direction)
{
    return convert(conn, quantity, materialCode, direction, true);
}

Decimal ConvertSalesQty(Connection &conn, const Decimal &quantity, const QString &materialCode,
                        UnitDirection direction)
{
    return convert(conn, quantity, materialCode, direction, false);
}

UnitFactors unitFactorsOf(const RecordSet &rs, QStringView materialColumn, QStringView con1Column,
                          QStringView con2Column)
{
    UnitFactors f;
    // A code of blanks counts as not found too, so such a row converts to 0 and doesn't throw.
    f.found = !rs.isNull(materialColumn) && !rs.trimmed(materialColumn).isEmpty();
    if (f.found) {
        if (!rs.isNull(con1Column))
            f.con1 = rs.dec(con1Column);
        if (!rs.isNull(con2Column))
            f.con2 = rs.dec(con2Column);
    }
    return f;
}

Decimal ConvertPurchaseQty(const Decimal &quantity, const QString &materialCode, const UnitFactors &factors,
                           UnitDirection direction)
{
    // The code serves only the error text here; nothing is looked up by it.
    return convert(quantity, materialCode.trimmed(), factors, direction, true);
}

Decimal ConvertSalesQty(const Decimal &quantity, const QString &materialCode, const UnitFactors &factors,
                        UnitDirection direction)
{
    return convert(quantity, materialCode.trimmed(), factors, direction, false);
}

Decimal ConvertPurchaseQty(const Decimal &quantity, const QString &materialCode, UnitDirection direction)
{
    // Needs a current session with its data connection, and queries on each call; in a loop over
    // rows, the overload taking UnitFactors spares those queries.
    return ConvertPurchaseQty(Session::current().DataConnect(), quantity, materialCode, direction);
}

Decimal ConvertSalesQty(const Decimal &quantity, const QString &materialCode, UnitDirection direction)
{
    return ConvertSalesQty(Session::current().DataConnect(), quantity, materialCode, direction);
}

QVariantList distinctCodeKeys(const QStringList &codes)
{
    QVariantList keys;
    QSet<QString> seen;
    // The lower-cased form is only for comparing; the trimmed original is what gets bound, in
    // order of first appearance. " a1", "A1", "", "b2" gives "a1", "b2".
    for (const QString &c : codes)
        if (const QString t = c.trimmed(); !t.isEmpty() && !seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            keys.append(t);
        }
    return keys;
}

} // namespace ly
