/*
 * Describes the four kinds of sales plan as data and supplies the lookups and checks for a plan
 * row. The descriptions that PlanKind::of returns carry a kind's column codes, value columns and
 * messages; loadStatement and loadCells form a pair, the second listing cells in the order in
 * which the first selects codes and names. planKeyOf builds the key that identifies a plan within
 * its kind and year, the form hasOtherPlan compares. The functions in PlanRowRules share no state:
 * they query through the connection passed in, work on the figures alone, or return a KeptCellRule
 * for the save to confirm.
 */
#include "sales/plans/SalesPlan.h"

#include "db/Connection.h"
#include "db/RecordSet.h"

#include <algorithm>

namespace ly {

namespace {

// Column codes are text of at least three digits: 7 becomes "007" and 33 becomes "033".
QString code3(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// Fields a kind does not set stay empty; the department plan thus has no secondKeyCol, which marks
// it as having a single key.
PlanKind makeKind(PlanKind::Id id)
{
    PlanKind k;
    k.id = id;
    switch (id) {
    case PlanKind::Department:
        k.windowName = QStringLiteral("Xs_P_DeptPlan");
        k.caption = k.title = k.printTitle = QStringLiteral("部门销售计划编制");
        k.gridCode = k.reportCode = QStringLiteral("XS_P_DeptPlan");
        k.firstKeyCol = k.deptCol = QStringLiteral("001");
        k.firstNameCols = {QStringLiteral("002")};
        k.deptNameCol = QStringLiteral("002");
        k.idCol = QStringLiteral("029");
        // The values take 26 codes in a row, two for each of 13 periods, so the last stands at
        // firstValueCode + 25: 3 to 28 here, 5 to 30 for customers, 7 to 32 for the other two
        // kinds. The cells behind them, such as idCol "029" here, must move when firstValueCode
        // changes.
        k.firstValueCode = 3;
        k.valueA = QStringLiteral("PlanMoney");
        k.valueB = QStringLiteral("PlanMoneyMin");
        k.yearMessageA = QStringLiteral("年计划额不等于各月计划额总和!");
        k.yearMessageB = QStringLiteral("年计划定额不等于各月计划定额总和!");
        // One row per department: a second plan of one comes only from two
        // workstations adding it at once.
        k.duplicateMessage = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
        break;
    case PlanKind::Customer:
        k.windowName = QStringLiteral("Xs_P_CusPlan");
        k.caption = QStringLiteral(" 客户销售编制计划");
        k.title = k.printTitle = QStringLiteral("客户销售计划编制");
        k.gridCode = QStringLiteral("Xs_P_CustomerPlan");
        k.reportCode = QStringLiteral("Xs_P_CusPlan");
        k.firstKeyCol = k.deptCol = QStringLiteral("001");
        k.firstNameCols = {QStringLiteral("002")};
        k.deptNameCol = QStringLiteral("002");
        k.secondKeyCol = QStringLiteral("003");
        k.secondNameCols = {QStringLiteral("004")};
        k.idCol = QStringLiteral("031");
        k.firstValueCode = 5;
        k.valueA = QStringLiteral("PlanMoney");
        k.valueB = QStringLiteral("PlanMoneyMin");
        k.yearMessageA = QStringLiteral("年计划金额不等于各月计划金额总和!");
        k.yearMessageB = QStringLiteral("年销售定额不等于各月销售定额总和!");
        k.duplicateMessage = QStringLiteral("此部门已经有该客户的销售计划!");
        break;
    case PlanKind::Goods:
        k.windowName = QStringLiteral("Xs_P_WarePlan");
        k.caption = QStringLiteral("货物销售编制计划");
        k.title = k.printTitle = QStringLiteral("货物销售计划编制");
        k.gridCode = k.reportCode = QStringLiteral("Xs_P_WarePlan");
        k.firstKeyCol = k.deptCol = QStringLiteral("001");
        k.firstNameCols = {QStringLiteral("002")};
        k.deptNameCol = QStringLiteral("002");
        k.secondKeyCol = QStringLiteral("003");
        k.secondNameCols = {QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006")};
        k.idCol = QStringLiteral("033");
        k.firstValueCode = 7;
        k.valueA = QStringLiteral("PlanAmount");
        k.valueB = QStringLiteral("PlanMoney");
        k.yearMessageA = QStringLiteral("年计划数量不等于各月计划数量总和!");
        k.yearMessageB = QStringLiteral("年计划金额不等于各月计划金额总和!");
        k.duplicateMessage = QStringLiteral("此部门已经有该货物的销售计划!");
        break;
    case PlanKind::Salesperson:
        k.windowName = QStringLiteral("Xs_P_PersonPlan");
        k.caption = QStringLiteral("销售员销售编制计划");
        k.title = QStringLiteral("销售员销售计划编制");
        k.printTitle = QStringLiteral("销售员销售编制计划");
        k.gridCode = k.reportCode = QStringLiteral("Xs_P_PersonPlan");
        k.firstKeyCol = QStringLiteral("001");
        k.firstNameCols = {QStringLiteral("002")};
        k.secondKeyCol = QStringLiteral("003");
        k.secondNameCols = {QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006")};
        // The department is no key here, so its code and name stand behind the last value code
        // 032, and the id follows them at 035.
        k.deptCol = QStringLiteral("033");
        k.deptNameCol = QStringLiteral("034");
        k.idCol = QStringLiteral("035");
        k.firstValueCode = 7;
        k.valueA = QStringLiteral("PlanAmount");
        k.valueB = QStringLiteral("PlanMoney");
        k.yearMessageA = QStringLiteral("年计划数量不等于各月计划数量总和!");
        k.yearMessageB = QStringLiteral("年计划金额不等于各月计划金额总和!");
        k.duplicateMessage = QStringLiteral("此销售员已经有该货物的销售计划!");
        break;
    }
    return k;
}

// Takes row 0 alone, so the ORDER BY of the caller's statement decides which of several matches
// wins. The statement must select the code first and the name second; further columns go to `more`
// in their order.
std::optional<PlanRowRules::Found> firstFound(const RecordSet &rs)
{
    if (rs.recordCount() == 0)
        return std::nullopt;
    PlanRowRules::Found f{rs.text(0, 0).trimmed(), rs.text(0, 1).trimmed(), {}};
    for (int c = 2; c < rs.fieldCount(); ++c)
        f.more << rs.text(0, c).trimmed();
    return f;
}

} // namespace

const PlanKind &PlanKind::of(Id id)
{
    // Built once, on the first call, and kept for the life of the program, so the references
    // handed out stay valid.
    static const std::array<PlanKind, 4> kinds{makeKind(Department), makeKind(Customer), makeKind(Goods),
                                               makeKind(Salesperson)};
    // The index is the id minus one, so the array must follow the order of the enum. An id outside
    // 1 to 4 gets the nearest kind instead of making at() throw.
    return kinds.at(std::clamp(static_cast<int>(id), 1, 4) - 1);
}

QString PlanKind::valueCol(int period, int which) const
{
    // For the customer plan, the second value of period 3 is 5 + 2 * 3 + 1 = 12, code "012".
    // Neither argument is range-checked.
    return code3(firstValueCode + 2 * period + which);
}

QString PlanKind::loadStatement(bool oneDepartment) const
{
    // The engine turns a plan's thirteen rows into the grid's one, reading
    // them in the order of the (PlanKind, KjYear, PlanKey, Period) index;
    // the names are joined to the plans, not to their rows.
    QString plans = QStringLiteral("SELECT PlanKey, MAX(CASE WHEN Period = 0 THEN PlanID END) AS PlanID");
    // All periods of the first value come before those of the second: after PlanKey and PlanID,
    // positions 2 to 14 hold valueA, 15 to 27 valueB, and the codes start at 28. MAX merely lifts
    // a period's one value out of the group, and a period without a row gives NULL.
    for (int which = 0; which < 2; ++which)
        for (int p = 0; p <= 12; ++p)
            plans += QStringLiteral(", MAX(CASE WHEN Period = %1 THEN %2 END) AS %3%1")
                         .arg(p)
                         .arg(which == 0 ? valueA : valueB, which == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    QString outer = QStringLiteral("SELECT g.*");
    QString joins;
    switch (id) {
    case Department:
        // The rows of one plan carry the same codes, so MIN changes nothing; it is there because
        // the query groups by PlanKey alone.
        plans += QStringLiteral(", MIN(DeptCode) AS DeptCode");
        break;
    case Customer:
        plans += QStringLiteral(", MIN(DeptCode) AS DeptCode, MIN(CusCode) AS CusCode");
        outer += QStringLiteral(", d.DeptName, c.CusName");
        // These are inner joins: a plan whose department or customer row no longer exists does not
        // appear in the result.
        joins = QStringLiteral(" JOIN Gy_Department d ON d.DeptCode = g.DeptCode"
                               " JOIN Gy_Customer c ON c.CusCode = g.CusCode");
        break;
    case Goods:
        plans += QStringLiteral(", MIN(DeptCode) AS DeptCode, MIN(WareCode) AS WareCode");
        outer += QStringLiteral(", d.DeptName, m.MName, m.model, m.saleunitname");
        joins = QStringLiteral(" JOIN Gy_Department d ON d.DeptCode = g.DeptCode"
                               " JOIN gy_material m ON m.MNumber = g.WareCode");
        break;
    case Salesperson:
        plans += QStringLiteral(", MIN(DeptCode) AS DeptCode, MIN(PersonCode) AS PersonCode, MIN(WareCode) AS WareCode");
        outer += QStringLiteral(", e.PersonName, m.MName, m.model, m.saleunitname, d.DeptName");
        joins = QStringLiteral(" JOIN Gy_Person e ON e.PersonCode = g.PersonCode"
                               " JOIN Gy_Department d ON d.DeptCode = g.DeptCode"
                               " JOIN gy_material m ON m.MNumber = g.WareCode");
        break;
    }
    // The kind is written into the text as a number, while year and department are bound, so the
    // caller passes the year first and the department only when oneDepartment is set.
    plans += QStringLiteral(" FROM Xs_Plan WHERE PlanKind = %1 AND KjYear = ?").arg(int(id)) +
             (oneDepartment ? QStringLiteral(" AND DeptCode = ?") : QString()) +
             QStringLiteral(" GROUP BY PlanKey");
    return outer + QStringLiteral(" FROM (") + plans + QStringLiteral(") g") + joins +
           QStringLiteral(" ORDER BY g.PlanKey");
}

// Each list must match loadStatement position by position: the codes of the inner select come
// first, then the names of the outer one. For customers that is DeptCode, CusCode, DeptName,
// CusName, hence 001, 003, 002, 004. A column added there needs its cell here at the same place.
QStringList PlanKind::loadCells() const
{
    switch (id) {
    case Department:
        return {QStringLiteral("001")};
    case Customer:
        return {QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("002"), QStringLiteral("004")};
    case Goods:
        return {QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("002"),
                QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006")};
    case Salesperson:
        return {QStringLiteral("033"), QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("002"),
                QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("034")};
    }
    return {};
}

QString planKeyOf(PlanKind::Id kind, const PlanCodes &codes)
{
    QStringList parts;
    switch (kind) {
    case PlanKind::Department:
        parts = {codes.dept};
        break;
    case PlanKind::Customer:
        parts = {codes.dept, codes.cus};
        break;
    case PlanKind::Goods:
        parts = {codes.dept, codes.ware};
        break;
    case PlanKind::Salesperson:
        // The department is left out, so a salesperson who changes department keeps the same plan
        // key.
        parts = {codes.person, codes.ware};
        break;
    }
    // One blank code voids the whole key, so a half-filled row never gets a key that looks usable.
    for (QString &p : parts) {
        p = p.trimmed().toUpper();
        if (p.isEmpty())
            return {};
    }
    // The separator keeps the codes apart: without it "A1" with "23" and "A12" with "3" would both
    // give "A123".
    return parts.join(QChar(0x1F));
}

namespace PlanRowRules {

// The text may be a code or a name. When it is the code of one department and the name of another,
// the CASE sorts the code match first, and firstFound takes that one; the other lookups here rank
// their matches the same way.
std::optional<Found> department(Connection &conn, const QString &text)
{
    return firstFound(conn.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department "
                                                "WHERE XsFlag = 1 AND (DeptCode = ? OR DeptName = ?) "
                                                "ORDER BY CASE WHEN DeptCode = ? THEN 0 ELSE 1 END, DeptCode"),
                                 {text, text, text}));
}

std::optional<Found> customer(Connection &conn, const QString &text, const std::optional<QueryCondition> &range)
{
    QVariantList args{text, text};
    QString within;
    if (range) {
        within = QStringLiteral(" AND CusCode IN (%1)").arg(range->sql);
        args += range->args;
    }
    // Placeholders are filled by position: the two comparisons, then the range's own values, then
    // the code in ORDER BY, so this text must be added after the range's arguments.
    args << text;
    return firstFound(conn.query(
        QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer WHERE (CusCode = ? OR CusName = ?)%1 "
                       "ORDER BY CASE WHEN CusCode = ? THEN 0 ELSE 1 END, CusCode")
            .arg(within),
        args));
}

std::optional<Found> material(Connection &conn, const QString &text)
{
    return firstFound(conn.query(QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material "
                                                "WHERE (MNumber = ? OR MName = ?) AND issale = 1 "
                                                "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                                 {text, text, text}));
}

std::optional<Found> salesperson(Connection &conn, const QString &text, const QString &dept)
{
    const QString head = QStringLiteral("SELECT p.PersonCode, p.PersonName, p.DeptCode, d.DeptName FROM Gy_Person p "
                                        "JOIN Gy_Department d ON d.DeptCode = p.DeptCode "
                                        "WHERE (p.PersonCode = ? OR p.PersonName = ?) AND ");
    const QString byCode = QStringLiteral("ORDER BY CASE WHEN p.PersonCode = ? THEN 0 ELSE 1 END, p.PersonCode");
    // A given department is taken as it is, without asking for XsFlag = 1; only the search without
    // one is limited to sales departments. salespersonRule makes the same distinction, and the two
    // should change together.
    if (!dept.trimmed().isEmpty())
        return firstFound(conn.query(head + QStringLiteral("p.DeptCode = ? ") + byCode,
                                     {text, text, dept.trimmed(), text}));
    return firstFound(conn.query(head + QStringLiteral("d.XsFlag = 1 ") + byCode, {text, text, text}));
}

KeptCellRule departmentRule()
{
    return {QStringLiteral("Gy_Department"), QStringLiteral("DeptCode"), QStringLiteral("XsFlag = 1"), {},
            kDepartmentMissing, {}};
}

KeptCellRule customerRule(const std::optional<QueryCondition> &range)
{
    // The range's arguments travel with its condition, as they fill the placeholders inside it.
    if (range)
        return {QStringLiteral("Gy_Customer"), QStringLiteral("CusCode"),
                QStringLiteral("CusCode IN (%1)").arg(range->sql), range->args, kCustomerMissing, {}};
    return {QStringLiteral("Gy_Customer"), QStringLiteral("CusCode"), {}, {}, kCustomerMissing, {}};
}

KeptCellRule materialRule()
{
    return {QStringLiteral("gy_material"), QStringLiteral("MNumber"), QStringLiteral("issale = 1"), {},
            kMaterialMissing, {}};
}

KeptCellRule salespersonRule(const QString &dept)
{
    if (!dept.trimmed().isEmpty())
        return {QStringLiteral("Gy_Person"), QStringLiteral("PersonCode"), QStringLiteral("DeptCode = ?"),
                {dept.trimmed()}, kSalespersonMissing, {}};
    return {QStringLiteral("Gy_Person"), QStringLiteral("PersonCode"),
            QStringLiteral("DeptCode IN (SELECT DeptCode FROM Gy_Department WHERE XsFlag = 1)"), {},
            kSalespersonMissing, {}};
}

bool hasOtherPlan(Connection &conn, PlanKind::Id kind, const QString &key, int year, const QString &ownKey)
{
    // A row still under its own key would find itself, so it is let through without a query. A new
    // row has an empty ownKey, so any plan already stored under its key counts.
    if (key.isEmpty() || key == ownKey)
        return false;
    return conn
               .query(QStringLiteral("SELECT PlanID FROM Xs_Plan WHERE PlanKind = ? AND PlanKey = ? AND KjYear = ? "
                                     "AND Period = 0"),
                      {int(kind), key, year})
               .recordCount() > 0;
}

std::optional<int> yearMismatch(const PlanFigures &figures)
{
    // The first value is checked first, so when both are off only 0 is reported. Twelve months of
    // 100 need a year of exactly 1200; there is no tolerance for rounding.
    for (int which = 0; which < 2; ++which) {
        const auto &values = which == 0 ? figures.a : figures.b;
        Decimal months;
        for (int m = 1; m <= 12; ++m)
            months += values[m];
        if (months != values[0])
            return which;
    }
    return std::nullopt;
}

} // namespace PlanRowRules

} // namespace ly
