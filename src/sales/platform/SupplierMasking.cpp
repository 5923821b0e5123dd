#include "sales/platform/SupplierMasking.h"

#include "core/OperatorDept.h"

namespace ly {

SupplierVisibility supplierVisibility(Connection &conn, const QString &operatorCode, const QString &deptCode)
{
    switch (operatorStanding(conn, operatorCode)) {
    case OperatorStanding::NoRow:
        return SupplierVisibility::Blank;
    case OperatorStanding::Management:
        return SupplierVisibility::Shown;
    case OperatorStanding::Other:
        break;
    }
    return deptCode.trimmed() == kBuyerDeptCode ? SupplierVisibility::Shown : SupplierVisibility::Masked;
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
    return {};
}

} // namespace ly
