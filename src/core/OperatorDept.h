#pragma once
#include "core/QueryCondition.h"
#include "core/RangeTerms.h"

#include <QString>

namespace ly {

class Connection;

// The operator's department as the sales and purchasing windows tell their
// operators apart: the DeptCode of the staff row (Gy_Person) whose code is
// the operator's code, read as a whole number ("01" and "1" are both 1).
// 1 marks the sales department, 2 the buyers of purchasing; an operator
// without a staff row, or whose department code holds no number, gives 0.
inline constexpr int kSalesDept = 1;
inline constexpr int kBuyerDept = 2;
int readOperatorDept(Connection &conn, const QString &operatorCode);

// The same department code read as the windows that compare it as text read
// it (the sales platform, the customer platform, the order execution
// report): trimmed, "01" is not "1"; empty without a staff row.
inline const QString kSalesDeptCode = QStringLiteral("1");
inline const QString kBuyerDeptCode = QStringLiteral("2");
QString readOperatorDeptCode(Connection &conn, const QString &operatorCode);

// Who is at the workstation, as the customer and supplier files ask: a
// management operator (Gy_Czygl.Explain, trimmed, "管理层"), another one, or
// a code without an operator row.
enum class OperatorStanding { Management, Other, NoRow };
OperatorStanding operatorStanding(Connection &conn, const QString &operatorCode);

} // namespace ly
