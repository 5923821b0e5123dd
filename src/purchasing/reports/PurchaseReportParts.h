#pragma once
#include "core/ReportDefinition.h"
#include "db/Decimal.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <QDate>
#include <initializer_list>
#include <optional>

namespace ly {

// The codes the purchase reports narrow their lines by, on a source aliased
// `a`, each under one value name: "purSort" is the class and the classes
// below it, every other code is compared whole (supplier, material,
// department, person, payment, transferWay, currency, inOutClass, orderType).
// The
// conditions come in the order named.
QVector<ReportCondition> reportCodes(std::initializer_list<const char *> names);

// The values of those codes a filter carries, by the same names: each
// member of that name the filter has.
template <class F> void setReportCodes(ReportValues &v, const F &f)
{
    const auto put = [&v](const char *name, const QString &code) { v.set(QString::fromLatin1(name), code); };
    if constexpr (requires { f.supplier; })
        put("supplier", f.supplier);
    if constexpr (requires { f.purSort; })
        put("purSort", f.purSort);
    if constexpr (requires { f.material; })
        put("material", f.material);
    if constexpr (requires { f.department; })
        put("department", f.department);
    if constexpr (requires { f.person; })
        put("person", f.person);
    if constexpr (requires { f.payment; })
        put("payment", f.payment);
    if constexpr (requires { f.transferWay; })
        put("transferWay", f.transferWay);
    if constexpr (requires { f.currency; })
        put("currency", f.currency);
    if constexpr (requires { f.inOutClass; })
        put("inOutClass", f.inOutClass);
    if constexpr (requires { f.orderType; })
        put("orderType", f.orderType);
}

// A filter's date range ("date", from dateFrom to dateTo) and its codes.
template <class F> ReportValues reportCodeValues(const F &f)
{
    ReportValues v;
    v.dates(f.dateFrom, f.dateTo);
    setReportCodes(v, f);
    return v;
}

// Money over quantity as a group's average price: none when the quantity is
// 0 or the quotient negative.
std::optional<Decimal> averagePriceOf(const Decimal &money, const Decimal &quantity);

// The material of a row with its name, model and unit.
template <class Row> void readMaterial(const RecordSet &rs, Row &r)
{
    r.material = rs.trimmed(u"MNumber");
    r.materialName = rs.trimmed(u"MName");
    r.model = rs.trimmed(u"Model");
    r.unit = rs.trimmed(u"PurUnitName");
}

// The supplier and material of a row grouped by them, with their names, and
// its quantity sum (SumQuantity) as the decimal it stands for: SQLite adds
// in binary floating point, and a quantity that comes to nothing divides
// nothing.
template <class Row> void readSupplierMaterial(const RecordSet &rs, Row &r)
{
    r.supplier = rs.trimmed(u"SupplierCode");
    r.supplierName = rs.trimmed(u"SupplierName");
    readMaterial(rs, r);
    r.quantity = rs.dec(u"SumQuantity").rounded(Dialect::kQuantityScale);
}

} // namespace ly
