#include "purchasing/reports/PlanExecReports.h"

#include "purchasing/WhereTerms.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// The number a typed year or month starts with (0 when none, which selects
// nothing: the dialogs refuse such a month before a report runs).
qint64 typedNumber(const QString &text) { return leadingDecimal(text.trimmed()).toInt64(); }

void addPeriod(WhereTerms &t, const QString &alias, const QString &year, const QString &period)
{
    if (!year.trimmed().isEmpty())
        t.add(alias + QStringLiteral(".KjYear = ?"), {typedNumber(year)});
    if (!period.trimmed().isEmpty())
        t.add(alias + QStringLiteral(".Period = ?"), {typedNumber(period)});
}

// " AND ..." terms of the source lines' own year and month.
QueryCondition periodTerms(const QString &alias, const QString &year, const QString &period)
{
    QueryCondition c;
    if (!year.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND %1.KjYear = ?").arg(alias);
        c.args << typedNumber(year);
    }
    if (!period.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND %1.Period = ?").arg(alias);
        c.args << typedNumber(period);
    }
    return c;
}

// Statement pieces with their values, joined in order.
struct Pieces {
    QString sql;
    QVariantList args;
    Pieces &operator<<(const QString &text)
    {
        sql += text;
        return *this;
    }
    Pieces &operator<<(const QueryCondition &c)
    {
        sql += c.sql;
        args << c.args;
        return *this;
    }
    QueryCondition condition() const { return {sql, args}; }
};

const QString kPlanGroup = QStringLiteral("p.MNumber, p.MName, p.Model, p.PurUnitName");

// The audited lines of orders (o) or notices (r) summed by `keys` under `where`.
QString sourceSum(const QString &view, const QString &alias, const QString &keys)
{
    return QStringLiteral("SELECT %2.%3, SUM(%2.Quantity) AS Quan FROM %1 %2 WHERE %2.Checker <> ''").arg(view, alias, keys);
}

// What has not arrived is a difference of sums, shown as the decimal it is
// (SQLite adds in binary floating point).
QString materialColumns(const Dialect &d)
{
    return QStringLiteral("s.MNumber, s.MName, s.Model, s.PurUnitName, s.SumQuantity, COALESCE(o.Quan, 0) AS OrderQuan, "
                          "COALESCE(r.Quan, 0) AS ReciptQuan, %1 AS NotArrived")
        .arg(d.exact(QStringLiteral("s.SumQuantity - COALESCE(r.Quan, 0)"), Dialect::kQuantityScale));
}

QString planMaterials()
{
    return QStringLiteral(" FROM (SELECT %1, SUM(p.Quantity) AS SumQuantity FROM Cg_V_PlanBill p").arg(kPlanGroup);
}

PlanExecMaterialRow materialRow(const RecordSet &rs)
{
    PlanExecMaterialRow r;
    r.material = rs.trimmed(u"MNumber");
    r.materialName = rs.trimmed(u"MName");
    r.model = rs.trimmed(u"Model");
    r.unit = rs.trimmed(u"PurUnitName");
    r.planned = rs.dec(u"SumQuantity");
    r.ordered = rs.dec(u"OrderQuan");
    r.notified = rs.dec(u"ReciptQuan");
    return r;
}

QVector<PlanExecMaterialRow> materialRows(Connection &conn, const QueryCondition &statement)
{
    RecordSet rs = conn.query(statement.sql, statement.args);
    QVector<PlanExecMaterialRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.append(materialRow(rs));
    return out;
}

} // namespace

QueryCondition planExecPlanCondition(const Dialect &dialect, const PlanExecConditions &c)
{
    WhereTerms t(dialect);
    addPeriod(t, QStringLiteral("p"), c.year, c.period);
    t.prefix(QStringLiteral("p.PurSortCode"), c.purSort);
    t.equal(QStringLiteral("p.MNumber"), c.material);
    t.equal(QStringLiteral("p.PersonCode"), c.planner);
    t.equal(QStringLiteral("p.Buyer"), c.buyer);
    t.equal(QStringLiteral("p.PurPlanNum"), c.planNumber);
    if (c.urgency == 1 || c.urgency == 2)
        t.add(QStringLiteral("p.ExigenceFlag = ?"), {c.urgency - 1});
    if (c.finished == 1 || c.finished == 2)
        t.add(QStringLiteral("p.FinishFlag = ?"), {c.finished - 1});
    t.add(QStringLiteral("p.PurPlanStyle > 0"));
    t.add(QStringLiteral("p.transmitter <> ''"));
    return t.condition();
}

QueryCondition planExecTotalStatement(const Dialect &dialect, const PlanExecConditions &c)
{
    // Sums the selected plan lines per material, and beside them every
    // audited order and notice line of the material whose own year and month
    // match the conditions, whatever plan it came from.
    const QueryCondition ordersWhere = periodTerms(QStringLiteral("o"), c.year, c.period);
    const QueryCondition noticesWhere = periodTerms(QStringLiteral("r"), c.year, c.period);
    Pieces s;
    s << QStringLiteral("SELECT ") + materialColumns(dialect) + planMaterials() << planExecPlanCondition(dialect, c)
      << QStringLiteral(" GROUP BY ") + kPlanGroup + QStringLiteral(") s LEFT JOIN (") +
             sourceSum(QStringLiteral("Cg_V_OrderForm"), QStringLiteral("o"), QStringLiteral("MNumber"))
      << ordersWhere
      << QStringLiteral(" GROUP BY o.MNumber) o ON o.MNumber = s.MNumber LEFT JOIN (") +
             sourceSum(QStringLiteral("Cg_V_PurRecipt"), QStringLiteral("r"), QStringLiteral("MNumber"))
      << noticesWhere
      << QStringLiteral(" GROUP BY r.MNumber) r ON r.MNumber = s.MNumber ORDER BY s.MNumber, s.MName, s.Model, s.PurUnitName");
    return s.condition();
}

QueryCondition planExecSumStatement(const Dialect &dialect, const PlanExecConditions &c)
{
    // Sums the selected plan lines per material, and beside them the audited
    // order and notice lines of the material made from any plan that has a
    // selected line. The selected lines are named once (sel) and read thrice.
    // The names are the material's, one per code: the lines are grouped by
    // the code alone, which spares the engine sorting them by every name.
    const QString fromPlans = QStringLiteral(" AND %1.PurPlanMainID IN (SELECT PurPlanMainID FROM sel)");
    Pieces s;
    s << QStringLiteral("WITH sel AS (SELECT p.PurPlanMainID, %1, p.Quantity FROM Cg_V_PlanBill p").arg(kPlanGroup)
      << planExecPlanCondition(dialect, c)
      << QStringLiteral(") SELECT ") + materialColumns(dialect) +
             QStringLiteral(" FROM (SELECT MNumber, MAX(MName) AS MName, MAX(Model) AS Model, MAX(PurUnitName) AS "
                            "PurUnitName, SUM(Quantity) AS SumQuantity FROM sel GROUP BY MNumber) s LEFT JOIN (") +
             sourceSum(QStringLiteral("Cg_V_OrderForm"), QStringLiteral("o"), QStringLiteral("MNumber")) +
             fromPlans.arg(QStringLiteral("o")) +
             QStringLiteral(" GROUP BY o.MNumber) o ON o.MNumber = s.MNumber LEFT JOIN (") +
             sourceSum(QStringLiteral("Cg_V_PurRecipt"), QStringLiteral("r"), QStringLiteral("MNumber")) +
             fromPlans.arg(QStringLiteral("r")) +
             QStringLiteral(" GROUP BY r.MNumber) r ON r.MNumber = s.MNumber ORDER BY s.MNumber, s.MName, s.Model, s.PurUnitName");
    return s.condition();
}

QueryCondition planExecThingStatement(const Dialect &dialect, const PlanExecConditions &c)
{
    // One row per plan and material: the selected lines' quantity, and the
    // audited order and notice lines of that plan and material, so that each
    // order or notice line counts in one row only.
    const QString fromPlans = QStringLiteral(" AND %1.PurPlanMainID IN (SELECT PurPlanMainID FROM sel)");
    const QString keys = QStringLiteral("PurPlanMainID, %1.MNumber");
    Pieces s;
    s << QStringLiteral("WITH sel AS (SELECT p.PurPlanMainID, p.PurPlanNum, p.PlanArriveDate, %1, p.Quantity "
                        "FROM Cg_V_PlanBill p")
             .arg(kPlanGroup)
      << planExecPlanCondition(dialect, c)
      << QStringLiteral(") SELECT s.PurPlanMainID, s.PurPlanNum, s.PlanArriveDate, ") + materialColumns(dialect) +
             QStringLiteral(" FROM (SELECT PurPlanMainID, PurPlanNum, MNumber, MName, Model, PurUnitName, "
                            "MIN(PlanArriveDate) AS PlanArriveDate, SUM(Quantity) AS SumQuantity FROM sel "
                            "GROUP BY PurPlanMainID, PurPlanNum, MNumber, MName, Model, PurUnitName) s LEFT JOIN (") +
             sourceSum(QStringLiteral("Cg_V_OrderForm"), QStringLiteral("o"), keys.arg(QStringLiteral("o"))) +
             fromPlans.arg(QStringLiteral("o")) +
             QStringLiteral(" GROUP BY o.PurPlanMainID, o.MNumber) o ON o.PurPlanMainID = s.PurPlanMainID "
                            "AND o.MNumber = s.MNumber LEFT JOIN (") +
             sourceSum(QStringLiteral("Cg_V_PurRecipt"), QStringLiteral("r"), keys.arg(QStringLiteral("r"))) +
             fromPlans.arg(QStringLiteral("r")) +
             QStringLiteral(" GROUP BY r.PurPlanMainID, r.MNumber) r ON r.PurPlanMainID = s.PurPlanMainID "
                            "AND r.MNumber = s.MNumber ORDER BY s.PurPlanNum, s.MNumber, s.MName, s.Model, s.PurUnitName");
    return s.condition();
}

QVector<PlanExecMaterialRow> queryPlanExecTotal(Connection &conn, const PlanExecConditions &c)
{
    return materialRows(conn, planExecTotalStatement(conn.dialect(), c));
}

QVector<PlanExecMaterialRow> queryPlanExecSum(Connection &conn, const PlanExecConditions &c)
{
    return materialRows(conn, planExecSumStatement(conn.dialect(), c));
}

QVector<PlanExecPlanRow> queryPlanExecThing(Connection &conn, const PlanExecConditions &c)
{
    const QueryCondition st = planExecThingStatement(conn.dialect(), c);
    RecordSet rs = conn.query(st.sql, st.args);
    QVector<PlanExecPlanRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const PlanExecMaterialRow m = materialRow(rs);
        PlanExecPlanRow r;
        r.planId = rs.toInt64(u"PurPlanMainID");
        r.planNumber = rs.trimmed(u"PurPlanNum");
        r.arriveDate = rs.date(u"PlanArriveDate");
        r.material = m.material;
        r.materialName = m.materialName;
        r.model = m.model;
        r.unit = m.unit;
        r.planned = m.planned;
        r.ordered = m.ordered;
        r.notified = m.notified;
        out.append(r);
    }
    return out;
}

QString budgetBasisText(BudgetBasis basis)
{
    switch (basis) {
    case BudgetBasis::PlanPrice: return QStringLiteral("按计划价计算");
    case BudgetBasis::ConsultCost: return QStringLiteral("按参考成本计算");
    case BudgetBasis::NewInCost: break;
    }
    return QStringLiteral("按最新成本计算");
}

QVector<FundBudgetRow> queryFundBudget(Connection &conn, const FundBudgetConditions &c)
{
    // The column of the basis comes from this fixed list, never from data.
    const QString priceColumn = c.basis == BudgetBasis::PlanPrice     ? QStringLiteral("p.PlanPrice")
                                : c.basis == BudgetBasis::ConsultCost ? QStringLiteral("p.ConsultCost")
                                                                      : QStringLiteral("p.NewInCost");
    WhereTerms t(conn.dialect());
    addPeriod(t, QStringLiteral("p"), c.year, c.period);
    t.prefix(QStringLiteral("p.PurSortCode"), c.purSort);
    t.equal(QStringLiteral("p.MNumber"), c.material);
    t.equal(QStringLiteral("p.PurPlanNum"), c.planNumber);
    t.equal(QStringLiteral("p.PersonCode"), c.planner);
    t.add(QStringLiteral("p.PurPlanStyle <> 0"));
    // A plan split or merged into others is planned again by the plans made
    // from it: counting both would budget the quantity twice.
    t.add(QStringLiteral("p.SplitUniteFlag = 0"));
    // Sums the planned quantity per material and the prices of the basis
    // over the lines that have one (0 is none); the average is divided here
    // as a decimal, so that whole-number prices never divide as integers.
    const QString sql = QStringLiteral("SELECT %1, SUM(p.Quantity) AS SumQuantity, SUM(NULLIF(%2, 0)) AS PriceSum, "
                                       "COUNT(NULLIF(%2, 0)) AS PriceCount FROM Cg_V_PlanBill p")
                            .arg(kPlanGroup, priceColumn) +
                        t.sql() + QStringLiteral(" GROUP BY ") + kPlanGroup + QStringLiteral(" ORDER BY ") + kPlanGroup;
    RecordSet rs = conn.query(sql, t.args());
    QVector<FundBudgetRow> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        FundBudgetRow r;
        r.material = rs.trimmed(u"MNumber");
        r.materialName = rs.trimmed(u"MName");
        r.model = rs.trimmed(u"Model");
        r.unit = rs.trimmed(u"PurUnitName");
        r.quantity = rs.dec(u"SumQuantity");
        if (const long long n = rs.toInt64(u"PriceCount"); n > 0)
            r.price = rs.dec(u"PriceSum") / Decimal(n);
        out.append(r);
    }
    return out;
}

} // namespace ly
