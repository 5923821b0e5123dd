#pragma once
#include <QString>

namespace ly {

// A document made from a source (a delivery, a notice, an order, a
// requisition), sales, purchasing and warehouse alike, carries the source's
// customer or supplier, and the warehouse or department its fill takes from
// the source: the store compares them in the read of the source it makes
// under its lock and refuses a header that differs, before anything is
// written, so that no source's running totals or stock move for another.
inline const QString kSourceCustomerDiffers = QStringLiteral("单据的客户与源单不一致!");
inline const QString kSourceSupplierDiffers = QStringLiteral("单据的供应商与源单不一致!");
inline const QString kSourceWarehouseDiffers = QStringLiteral("单据的仓库与源单不一致!");
inline const QString kSourceDeptDiffers = QStringLiteral("单据的部门与源单不一致!");
// Whether a header's code `drafted` is the source's `source`, as codes
// compare (trimmed, either case); a source that names none leaves the
// header's as it was entered.
inline bool carriesSourceCode(const QString &drafted, const QString &source)
{
    return source.trimmed().isEmpty() || drafted.trimmed().compare(source.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace ly
