#pragma once
#include <QString>

namespace ly {

class Connection;

// Who may read the suppliers behind a quote. Salespeople see stars so that a
// customer is never told where the goods come from; management and the
// buyers (department 2) see the names. The rule is read once per load of a
// pane, never once per row.
enum class SupplierVisibility {
    Shown,  // management, or the operator's department is 2: names as stored
    Masked, // any other operator: kMaskedSupplier in the supplier and contact cells
    Blank,  // an operator code without a Gy_Czygl row: both cells empty
};

inline const QString kMaskedSupplier = QStringLiteral("***");

// The visibility for an operator (code trimmed) of department `dept`
// (readOperatorDept: 2 is the buyers). One statement on Gy_Czygl.
SupplierVisibility supplierVisibility(Connection &conn, const QString &operatorCode, int dept);

// What a supplier cell shows under a visibility.
QString supplierCellText(SupplierVisibility visibility, const QString &stored);

} // namespace ly
