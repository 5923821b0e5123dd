/*
 * Fills an empty requisition table with two demo requisitions. The codes come from the first rows
 * of the small code tables and from up to three materials in use, and go into RequisitionDraft
 * values that RequisitionStore saves, so the demo passes through the same store as the window's
 * documents. One requisition is audited after its save, the other stays unaudited. Each store
 * outcome goes through require.
 */
#include "warehouse/requisition/RequisitionDemo.h"

#include "db/Connection.h"
#include "warehouse/requisition/Requisition.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("requisition demo documents", o); }

// The first code and name of a small code table (fixed names of the program).
std::pair<QString, QString> first(Connection &conn, const QString &select)
{
    // The limit is appended as text, so `select` has to end where a limit clause may follow, here
    // after its ORDER BY. An empty table gives two empty strings.
    const RecordSet rs = conn.query(select + Dialect::limit(1));
    if (rs.eof())
        return {};
    return {rs.text(0, 0).trimmed(), rs.text(0, 1).trimmed()};
}

} // namespace

void addRequisitionDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT IssueMainId FROM Kf_IssueMain") + Dialect::limit(1)).isValid())
        return;
    const auto wh = first(conn, QStringLiteral("SELECT WhCode, WhName FROM gy_warehouse ORDER BY WhCode"));
    RecordSet materials = conn.query(QStringLiteral("SELECT MNumber, MName, planprice FROM gy_material "
                                                    "WHERE stopflag = 0 ORDER BY MNumber") +
                                     Dialect::limit(3));
    // Only the warehouse and a material are indispensable. An empty department, use, cost object
    // or project table just leaves those fields blank.
    if (wh.first.isEmpty() || materials.eof())
        return;
    const auto dept = first(conn, QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department ORDER BY DeptCode"));
    const auto use = first(conn, QStringLiteral("SELECT IssueUse, IssueUseName FROM KF_IssueUse ORDER BY IssueUse"));
    const auto costObject =
        first(conn, QStringLiteral("SELECT CostObjectCode, CostObjectName FROM KF_CostObject ORDER BY CostObjectCode"));
    const auto project = first(conn, QStringLiteral("SELECT ProjectCode, ProjectName FROM KF_Project ORDER BY ProjectCode"));

    RequisitionContext ctx;
    ctx.operatorCode = QStringLiteral("004");
    ctx.operatorName = QStringLiteral("刘总");
    ctx.businessDate = today;
    RequisitionStore store(conn, ctx);
    const auto draft = [&](const QString &remark) {
        RequisitionDraft d;
        // setField takes the shown name first and the code behind it second, the reverse of the
        // pair's order.
        d.header.setField(ReqFieldWarehouse, wh.second, wh.first);
        d.header.setField(ReqFieldDate, today.toString(u"yyyy-MM-dd"));
        d.header.setField(ReqFieldDept, dept.second, dept.first);
        d.header.setField(ReqFieldUse, use.second, use.first);
        d.header.setField(ReqFieldRemark, remark);
        return d;
    };
    RequisitionDraft production = draft(QStringLiteral("生产一线领料"));
    int n = 0;
    for (materials.moveFirst(); !materials.eof(); materials.moveNext()) {
        RequisitionLine l;
        l.MNumber = materials.trimmed(u"MNumber");
        // n grows here, before the money uses it, so the lines ask for 50, 100 and 150. A planned
        // price of 1.25 on the third line gives 150 * 1.25 = 187.5. A zero price leaves price and
        // money empty.
        l.IssueQuan = QString::number(50 * ++n);
        const Decimal price = materials.dec(u"planprice");
        if (!price.isZero()) {
            l.Price = price.toString();
            l.IssueMoney = (price * Decimal(50 * n)).rounded(2).toString();
        }
        l.CostObjectCode = costObject.first;
        l.ProjectCode = project.first;
        production.lines.append(l);
    }
    require(store.save(production, SaveMode::New, {}));
    require(store.audit(production.id));

    RequisitionDraft samples = draft(QStringLiteral("研发样品申请"));
    // The loop above left the record set at its end, so it is rewound to read the first material
    // again.
    materials.moveFirst();
    RequisitionLine l;
    l.MNumber = materials.trimmed(u"MNumber");
    l.IssueQuan = QStringLiteral("10");
    samples.lines.append(l);
    require(store.save(samples, SaveMode::New, {}));
}

} // namespace ly
