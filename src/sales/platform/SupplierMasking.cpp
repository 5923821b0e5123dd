/*
 * Turns an operator's standing and buyer flag into what he may see of a supplier, and that into
 * cell text. Standing is judged first: the buyer flag counts only for OperatorStanding::Other, so
 * a buyer without a staff row still gets Blank.
 */
#include "sales/platform/SupplierMasking.h"

#include "core/OperatorDept.h"

namespace ly {

SupplierVisibility supplierVisibilityOf(OperatorStanding standing, bool buyer)
{
    switch (standing) {
    case OperatorStanding::NoRow:
        return SupplierVisibility::Blank;
    case OperatorStanding::Management:
        return SupplierVisibility::Shown;
    case OperatorStanding::Other:
        break;
    }
    return buyer ? SupplierVisibility::Shown : SupplierVisibility::Masked;
}

SupplierVisibility supplierVisibility(Connection &conn, const QString &operatorCode, const QString &deptCode)
{
    return supplierVisibilityOf(operatorStanding(conn, operatorCode), deptCode.trimmed() == kBuyerDeptCode);
}

QString supplierCellText(SupplierVisibility visibility, const QString &stored)
{
    switch (visibility) {
    case SupplierVisibility::Shown:
        return stored;
    case SupplierVisibility::Masked:
        return kMaskedSupplier;
    case SupplierVisibility::Blank:
        break;
    }
    // Blank ends here with a null QString, so the stored name is dropped.
    return {};
}

} // namespace ly
