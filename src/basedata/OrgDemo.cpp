/*
 * Fills the organisation tables with a small set of demo rows: departments, warehouses, operators'
 * warehouse rights, carriers and payment terms. The add functions look for a row with the same
 * code or name before inserting, so existing rows stay as they are and a second run adds no
 * duplicates. addOrgDemoData runs the steps in one transaction and in a fixed order, because later
 * steps look up rows that earlier ones may have added.
 */
#include "basedata/OrgDemo.h"

#include "db/Connection.h"

namespace ly {

namespace {

// The queries passed in select the constant 1, so a valid value means that a row was found,
// whatever its columns hold.
bool exists(Connection &conn, const QString &sql, const QVariantList &args)
{
    return conn.scalar(sql, args).isValid();
}

// For texts with Chinese characters; the plain ASCII codes go through fromLatin1 instead.
QString u8(const char *s) { return QString::fromUtf8(s); }

// A parent has to stand before its groups in the list, since a group is inserted only once its
// parent's row exists.
void addDepartments(Connection &conn)
{
    struct Dept {
        const char *code, *name, *prop;
        int cwzz, cg, xs, kf;
    };
    // The sales and purchasing windows read a staff member's department code
    // as a number: 1 the sales department, 2 the buyers. So 销售部 is 01 and
    // 采购部 02; the sales groups below 销售部 read as 101 and 102.
    const Dept departments[] = {
        {"01", "销售部", "销售部门", 0, 0, 1, 0},       {"0101", "销售一部", "销售部门", 0, 0, 1, 0},
        {"0102", "销售二部", "销售部门", 0, 0, 1, 0},   {"02", "采购部", "采购部门", 0, 1, 0, 0},
        {"03", "总经理办公室", "行政部门", 1, 0, 0, 0}, {"04", "仓储部", "仓储部门", 0, 0, 0, 1},
        {"05", "财务部", "财务部门", 1, 0, 0, 0},
    };
    for (const Dept &d : departments) {
        const QString code = QString::fromLatin1(d.code);
        // Matching the name too means a department the user already keeps under another code is
        // not added a second time.
        if (exists(conn, QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = ? OR DeptName = ?"), {code, u8(d.name)}))
            continue;
        // The first two digits name the parent and each pair of digits is a level: "0101" gives
        // parent "01" and level 2, while "01" has no parent and level 1.
        const QString parent = code.size() > 2 ? code.left(2) : QString();
        // Code 01 can be missing although it comes first in the list, namely when 销售部 already
        // exists under a different code. Its groups are then left out rather than attached to a
        // parent that isn't there.
        if (!parent.isEmpty() && !exists(conn, QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = ?"), {parent}))
            continue;
        conn.insertRow(QStringLiteral("Gy_Department"),
                       {{QStringLiteral("DeptCode"), code},        {QStringLiteral("DeptName"), u8(d.name)},
                        {QStringLiteral("ParentCode"), parent},    {QStringLiteral("CodeLevel"), int(code.size() / 2)},
                        {QStringLiteral("DeptProp"), u8(d.prop)},  {QStringLiteral("CwzzFlag"), d.cwzz},
                        {QStringLiteral("CgFlag"), d.cg},          {QStringLiteral("XsFlag"), d.xs},
                        {QStringLiteral("KfFlag"), d.kf}});
    }
}

// Must follow addDepartments, whose department 04 the warehouses are assigned to.
void addWarehouses(Connection &conn)
{
    struct Warehouse {
        const char *code, *name, *prefix, *attribute, *mode;
        int area;
    };
    const Warehouse warehouses[] = {
        {"001", "成品仓", "CP", "成品仓库", "计划价法", 0},
        {"002", "元件仓", "YJ", "材料仓库", "移动平均法", 1},
    };
    for (const Warehouse &w : warehouses) {
        const QString code = QString::fromLatin1(w.code);
        if (exists(conn, QStringLiteral("SELECT 1 FROM gy_warehouse WHERE WhCode = ? OR WhName = ?"), {code, u8(w.name)}))
            continue;
        // Department 04 is skipped above when 仓储部 exists under another code; the warehouse is then
        // added without a department instead of naming one that doesn't exist.
        const bool dept = exists(conn, QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = '04'"), {});
        conn.insertRow(QStringLiteral("gy_warehouse"),
                       {{QStringLiteral("WhCode"), code},
                        {QStringLiteral("WhName"), u8(w.name)},
                        {QStringLiteral("Whprofix"), QString::fromLatin1(w.prefix)},
                        {QStringLiteral("deptcode"), dept ? QStringLiteral("04") : QString()},
                        {QStringLiteral("warehouseattribute"), u8(w.attribute)},
                        {QStringLiteral("pricemode"), u8(w.mode)},
                        {QStringLiteral("ishqgl"), w.area},
                        {QStringLiteral("chhsuseflag"), 1}});
    }
}

// Every operator of the set may use the finished-goods warehouse; the
// first operator (the administrator) and management, who enter the demo's
// documents of both, both.
void grantWarehouses(Connection &conn)
{
    // Pairs operators with the one warehouse given by the first parameter, so a warehouse code
    // that wasn't added yields no rows. The NOT EXISTS part passes over rights already held, which
    // keeps repeated runs from doubling them.
    const QString grant = QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) SELECT c.czybm, w.WhCode FROM Gy_Czygl c, "
                                         "gy_warehouse w WHERE w.WhCode = ? AND (? = '' OR c.czybm = ? OR "
                                         "TRIM(c.Explain) = ?) AND NOT EXISTS "
                                         "(SELECT 1 FROM gy_whlimit l WHERE l.czybm = c.czybm AND l.whcode = w.WhCode)");
    conn.execute(grant, {QStringLiteral("001"), QString(""), QString(""), QString("")});
    // Warehouse 002 goes to operator 001 and to operators whose trimmed Explain is 管理层.
    conn.execute(grant, {QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("管理层")});
}

void addCarriers(Connection &conn)
{
    // The tuples in the braces must all have the same type, four strings and an int, or the loop
    // doesn't compile. The last value is the stop flag, so carrier 03 is added as a stopped one.
    for (const auto &[code, name, phone, person, stop] :
         {std::tuple("01", "顺丰速运", "95338", "王师傅", 0), std::tuple("02", "德邦物流", "95353", "李师傅", 0),
          std::tuple("03", "中通快运", "95311", "", 1)}) {
        if (exists(conn, QStringLiteral("SELECT 1 FROM Gy_TransferCompany WHERE TranCompanyCode = ? OR TranCompanyName = ?"),
                   {QString::fromLatin1(code), u8(name)}))
            continue;
        conn.insertRow(QStringLiteral("Gy_TransferCompany"),
                       {{QStringLiteral("TranCompanyCode"), QString::fromLatin1(code)},
                        {QStringLiteral("TranCompanyName"), u8(name)},
                        {QStringLiteral("phone"), QString::fromLatin1(phone)},
                        {QStringLiteral("person"), u8(person)},
                        {QStringLiteral("stopflag"), stop}});
    }
}

void addPaymentTerms(Connection &conn)
{
    // Two discount steps, each a number of days and a rate. Term 03 reads as rate 2 within 10
    // days, rate 1 within 20 and 30 credit days; terms without a discount hold zeros. The rates
    // are kept as text and passed on that way, without a detour through floating point.
    struct Term {
        const char *code, *name;
        int credit, days1;
        const char *rate1;
        int days2;
        const char *rate2;
    };
    const Term terms[] = {
        {"01", "货到付款", 0, 0, "0", 0, "0"},
        {"02", "月结30天", 30, 0, "0", 0, "0"},
        {"03", "2/10,1/20", 30, 10, "2", 20, "1"}, // the name as typed, "2/10", and the notation of step 2
    };
    for (const Term &p : terms) {
        // A term with the same name under another code also counts as present.
        if (exists(conn, QStringLiteral("SELECT 1 FROM Gy_Paycon WHERE PayCode = ? OR PayName = ?"),
                   {QString::fromLatin1(p.code), u8(p.name)}))
            continue;
        conn.insertRow(QStringLiteral("Gy_Paycon"),
                       {{QStringLiteral("PayCode"), QString::fromLatin1(p.code)},
                        {QStringLiteral("PayName"), u8(p.name)},
                        {QStringLiteral("PayCredays"), p.credit},
                        {QStringLiteral("PayFadays1"), p.days1},
                        {QStringLiteral("PayFarate1"), QString::fromLatin1(p.rate1)},
                        {QStringLiteral("PayFadays2"), p.days2},
                        {QStringLiteral("PayFarate2"), QString::fromLatin1(p.rate2)}});
    }
}

} // namespace

void addOrgDemoData(Connection &conn)
{
    // An error in any step leaves before the commit, so the demo rows are added together or not at
    // all.
    Transaction t(conn);
    addDepartments(conn);
    // Comes before the grants, which select their warehouses from gy_warehouse.
    addWarehouses(conn);
    grantWarehouses(conn);
    addCarriers(conn);
    addPaymentTerms(conn);
    t.commit();
}

} // namespace ly
