/*
 * Adds one sample plan of each kind through SalesPlanStore::save, so the rows pass the store's own
 * checks. Departments, customers, staff and materials must be in the database beforehand, since
 * the codes are picked from them.
 */
#include "sales/plans/SalesPlanDemo.h"

#include "sales/plans/SalesPlanStore.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

QString first(Connection &conn, const QString &sql, const QVariantList &args = {})
{
    const RecordSet rs = conn.query(sql, args);
    return rs.recordCount() > 0 ? rs.text(0, 0).trimmed() : QString();
}

// A year of `monthA` and `monthB` every month.
PlanFigures evenYear(int monthA, int monthB)
{
    PlanFigures f;
    for (int m = 1; m <= 12; ++m) {
        f.a[m] = monthA;
        f.b[m] = monthB;
    }
    // The year must equal the sum of its months or the save refuses the plan: 100000 a month gives
    // 1200000.
    f.a[0] = monthA * 12;
    f.b[0] = monthB * 12;
    return f;
}

} // namespace

void addSalesPlanDemoData(Connection &conn)
{
    const RecordSet years = conn.query(QStringLiteral("SELECT MIN(KjYear) FROM gy_kjrlb"));
    int year = years.recordCount() > 0 ? int(years.toInt64(0, 0)) : 0;
    // MIN over an empty table still returns one row, holding NULL, so the row count alone does not
    // show that years are missing.
    if (year <= 0)
        year = conn.serverDate().year();
    const QString dept =
        first(conn, QStringLiteral("SELECT DeptCode FROM Gy_Department WHERE XsFlag = 1 ORDER BY DeptCode"));
    // Without a sales department the salesperson query finds nobody either, so no kind could be
    // stored.
    if (dept.isEmpty())
        return;
    const QString cus = first(conn, QStringLiteral("SELECT CusCode FROM Gy_Customer ORDER BY CusCode"));
    const QString ware = first(conn, QStringLiteral("SELECT MNumber FROM gy_material WHERE issale = 1 ORDER BY MNumber"));
    const QString person = first(conn, QStringLiteral("SELECT p.PersonCode FROM Gy_Person p JOIN Gy_Department d "
                                                      "ON d.DeptCode = p.DeptCode WHERE d.XsFlag = 1 ORDER BY p.PersonCode"));
    // The first salesperson may belong to another department than `dept`.
    const QString personDept =
        person.isEmpty() ? QString()
                         : first(conn, QStringLiteral("SELECT DeptCode FROM Gy_Person WHERE PersonCode = ?"), {person});
    struct Demo {
        PlanKind::Id kind;
        PlanCodes codes;
        PlanFigures figures;
    };
    const Demo demos[] = {
        {PlanKind::Department, {dept, {}, {}, {}}, evenYear(100000, 80000)},
        {PlanKind::Customer, {dept, {}, cus, {}}, evenYear(20000, 15000)},
        {PlanKind::Goods, {dept, {}, {}, ware}, evenYear(500, 10000)},
        {PlanKind::Salesperson, {personDept, person, {}, ware}, evenYear(200, 4000)},
    };
    for (const Demo &d : demos) {
        if (planKeyOf(d.kind, d.codes).isEmpty())
            continue;
        // No loadedKey is given, so the plan counts as new and an existing one is refused, not
        // overwritten; the result is ignored and the loop goes on.
        SalesPlanStore::save(conn, {.kind = d.kind, .codes = d.codes, .year = year, .figures = d.figures});
    }
}

} // namespace ly
