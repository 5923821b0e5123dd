#pragma once
#include "core/OperatorDept.h"

#include <QString>

namespace ly {

class Connection;

// Who may read the suppliers behind a quote. Salespeople see stars so that a
// customer is never told where the goods come from; management and the
// buyers (department 2) see the names. The rule is read once per load of a
// pane, never once per row.
enum class SupplierVisibility {
    Shown,  // management, or the operator's department code is "2": names as stored
    Masked, // any other operator: kMaskedSupplier in the supplier and contact cells
    Blank,  // an operator code without a Gy_Czygl row: both cells empty
};

inline const QString kMaskedSupplier = QStringLiteral("***");

// The one judgement every window that shows the buyer's answer (the
// supplier, its contact, the purchase price and amount) asks: for an
// operator of `standing` who is, or is not, one of the buyers (as the
// window tells its buyers), what he may see of it. Only Shown shows it; the
// sales order hides the columns for anything else, as the platform masks
// or blanks them.
SupplierVisibility supplierVisibilityOf(OperatorStanding standing, bool buyer);

// The visibility for an operator (code trimmed) whose staff row's
// department code is `deptCode` (readOperatorDeptCode: the buyers' code is
// the text "2", "02" is another). One statement on Gy_Czygl.
SupplierVisibility supplierVisibility(Connection &conn, const QString &operatorCode, const QString &deptCode);

// What a supplier cell shows under a visibility.
QString supplierCellText(SupplierVisibility visibility, const QString &stored);

} // namespace ly
