#include "purchasing/reports/PlanExecReports.h"

#include "core/FieldChecks.h"
#include "core/ReportDefinition.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// The number a typed year or month starts with (0 when none, which selects
// nothing: the dialogs refuse such a month before a report runs).
qint64 typedNumber(const QString &text) { return leadingDecimal(text.trimmed()).toInt64(); }

ReportColumn plain(const QString &expr, const QString &field = {}) { return {.field = field, .expression = expr}; }
ReportCondition always(const QString &term) { return {{}, term, ReportCompare::Always}; }
ReportCondition equal(const char *name, const QString &column) { return {QString::fromLatin1(name), column}; }
std::vector<ReportPart> view(const QString &from) { return {ReportPart{from}}; }

const QStringList kPlanGroup{QStringLiteral("p.MNumber"), QStringLiteral("p.MName"), QStringLiteral("p.Model"),
                             QStringLiteral("p.PurUnitName")};
const QStringList kMaterialOrder{QStringLiteral("s.MNumber"), QStringLiteral("s.MName"), QStringLiteral("s.Model"),
                                 QStringLiteral("s.PurUnitName")};

QVector<ReportColumn> columnsOf(const QStringList &exprs)
{
    QVector<ReportColumn> out;
    for (const QString &e : exprs)
        out << plain(e);
    return out;
}

// The year and month as typed: an empty one adds nothing.
void setPeriod(ReportValues &v, const QString &year, const QString &period)
{
    if (!year.trimmed().isEmpty())
        v.set(QStringLiteral("year"), typedNumber(year));
    if (!period.trimmed().isEmpty())
        v.set(QStringLiteral("period"), typedNumber(period));
}

// The issued plan lines the conditions select.
ReportDefinition planLines()
{
    ReportDefinition d;
    d.from = view(QStringLiteral("Cg_V_PlanBill p"));
    d.conditions = {equal("year", QStringLiteral("p.KjYear")),
                    equal("period", QStringLiteral("p.Period")),
                    {QStringLiteral("purSort"), QStringLiteral("p.PurSortCode"), ReportCompare::Prefix},
                    equal("material", QStringLiteral("p.MNumber")),
                    equal("planner", QStringLiteral("p.PersonCode")),
                    equal("buyer", QStringLiteral("p.Buyer")),
                    equal("planNumber", QStringLiteral("p.PurPlanNum")),
                    equal("urgency", QStringLiteral("p.ExigenceFlag")),
                    equal("finished", QStringLiteral("p.FinishFlag")),
                    always(QStringLiteral("p.PurPlanStyle > 0")),
                    always(QStringLiteral("p.transmitter <> ''"))};
    return d;
}

ReportValues valuesOf(const PlanExecConditions &c)
{
    ReportValues v;
    setPeriod(v, c.year, c.period);
    v.texts({{"purSort", c.purSort},
             {"material", c.material},
             {"planner", c.planner},
             {"buyer", c.buyer},
             {"planNumber", c.planNumber}});
    if (c.urgency == 1 || c.urgency == 2)
        v.set(QStringLiteral("urgency"), c.urgency - 1);
    if (c.finished == 1 || c.finished == 2)
        v.set(QStringLiteral("finished"), c.finished - 1);
    return v;
}

// The audited lines of orders (o) or notices (r) summed by `keys`: either
// the lines of the year and month asked for, or those made from a plan
// with a selected line (sel).
std::shared_ptr<ReportDefinition> sourceSum(const QString &view, const QString &alias, const QStringList &keys,
                                            bool fromSelectedPlans)
{
    auto d = std::make_shared<ReportDefinition>();
    for (const QString &k : keys)
        d->columns << plain(alias + u'.' + k);
    d->columns << ReportColumn{.field = QStringLiteral("Quan"),
                               .expression = alias + QStringLiteral(".Quantity"),
                               .kind = ReportColumnKind::Sum};
    d->from = {ReportPart{view + u' ' + alias}};
    d->conditions = {always(alias + QStringLiteral(".Checker <> ''"))};
    if (fromSelectedPlans)
        d->conditions << always(alias + QStringLiteral(".PurPlanMainID IN (SELECT PurPlanMainID FROM sel)"));
    else
        d->conditions << equal("year", alias + QStringLiteral(".KjYear"))
                      << equal("period", alias + QStringLiteral(".Period"));
    for (const QString &k : keys)
        d->groupBy << alias + u'.' + k;
    return d;
}

// What has not arrived is a difference of sums, shown as the decimal it is
// (SQLite adds in binary floating point).
QVector<ReportColumn> materialColumns(const Dialect &d)
{
    return {plain(QStringLiteral("s.MNumber")),
            plain(QStringLiteral("s.MName")),
            plain(QStringLiteral("s.Model")),
            plain(QStringLiteral("s.PurUnitName")),
            plain(QStringLiteral("s.SumQuantity")),
            plain(QStringLiteral("COALESCE(o.Quan, 0)"), QStringLiteral("OrderQuan")),
            plain(QStringLiteral("COALESCE(r.Quan, 0)"), QStringLiteral("ReciptQuan")),
            plain(d.exact(QStringLiteral("s.SumQuantity - COALESCE(r.Quan, 0)"), Dialect::kQuantityScale),
                  QStringLiteral("NotArrived"))};
}

// "(s) LEFT JOIN (orders) o ON .. LEFT JOIN (notices) r ON ..", joined on `keys`.
std::vector<ReportPart> besideSources(std::shared_ptr<const ReportDefinition> plans, const QStringList &keys,
                                      bool fromSelectedPlans)
{
    const auto on = [&keys](const QString &alias) {
        QStringList terms;
        for (const QString &k : keys)
            terms << QStringLiteral("%1.%2 = s.%2").arg(alias, k);
        return terms.join(QStringLiteral(" AND "));
    };
    return {ReportPart{QStringLiteral("("), plans},
            ReportPart{QStringLiteral(") s LEFT JOIN ("),
                       sourceSum(QStringLiteral("Cg_V_OrderForm"), QStringLiteral("o"), keys, fromSelectedPlans)},
            ReportPart{QStringLiteral(") o ON ") + on(QStringLiteral("o")) + QStringLiteral(" LEFT JOIN ("),
                       sourceSum(QStringLiteral("Cg_V_PurRecipt"), QStringLiteral("r"), keys, fromSelectedPlans)},
            ReportPart{QStringLiteral(") r ON ") + on(QStringLiteral("r"))}};
}

QueryCondition built(const Dialect &dialect, const ReportDefinition &d, const PlanExecConditions &c)
{
    return ReportBuilder(dialect).build(d, valuesOf(c)).query;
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
    return ReportBuilder(dialect).where(planLines(), valuesOf(c));
}

QueryCondition planExecTotalStatement(const Dialect &dialect, const PlanExecConditions &c)
{
    // Sums the selected plan lines per material, and beside them every
    // audited order and notice line of the material whose own year and month
    // match the conditions, whatever plan it came from.
    auto plans = std::make_shared<ReportDefinition>(planLines());
    plans->columns = columnsOf(kPlanGroup);
    plans->columns << ReportColumn{.field = QStringLiteral("SumQuantity"),
                                   .expression = QStringLiteral("p.Quantity"),
                                   .kind = ReportColumnKind::Sum};
    plans->groupBy = kPlanGroup;
    ReportDefinition d;
    d.columns = materialColumns(dialect);
    d.from = besideSources(plans, {QStringLiteral("MNumber")}, false);
    d.orderBy = kMaterialOrder;
    return built(dialect, d, c);
}

QueryCondition planExecSumStatement(const Dialect &dialect, const PlanExecConditions &c)
{
    // Sums the selected plan lines per material, and beside them the audited
    // order and notice lines of the material made from any plan that has a
    // selected line. The selected lines are named once (sel) and read thrice.
    // The names are the material's, one per code: the lines are grouped by
    // the code alone, which spares the engine sorting them by every name.
    auto selected = std::make_shared<ReportDefinition>(planLines());
    selected->columns = columnsOf(QStringList{QStringLiteral("p.PurPlanMainID")} + kPlanGroup +
                                  QStringList{QStringLiteral("p.Quantity")});
    auto plans = std::make_shared<ReportDefinition>();
    plans->columns = {
        plain(QStringLiteral("MNumber")),
        {.field = QStringLiteral("MName"), .expression = QStringLiteral("MName"), .kind = ReportColumnKind::Max},
        {.field = QStringLiteral("Model"), .expression = QStringLiteral("Model"), .kind = ReportColumnKind::Max},
        {.field = QStringLiteral("PurUnitName"),
         .expression = QStringLiteral("PurUnitName"),
         .kind = ReportColumnKind::Max},
        {.field = QStringLiteral("SumQuantity"),
         .expression = QStringLiteral("Quantity"),
         .kind = ReportColumnKind::Sum}};
    plans->from = view(QStringLiteral("sel"));
    plans->groupBy = QStringList{QStringLiteral("MNumber")};
    ReportDefinition d;
    d.lead = {ReportPart{QStringLiteral("WITH sel AS ("), selected}, ReportPart{QStringLiteral(") ")}};
    d.columns = materialColumns(dialect);
    d.from = besideSources(plans, {QStringLiteral("MNumber")}, true);
    d.orderBy = kMaterialOrder;
    return built(dialect, d, c);
}

QueryCondition planExecThingStatement(const Dialect &dialect, const PlanExecConditions &c)
{
    // One row per plan and material: the selected lines' quantity, and the
    // audited order and notice lines of that plan and material, so that each
    // order or notice line counts in one row only.
    auto selected = std::make_shared<ReportDefinition>(planLines());
    selected->columns = columnsOf(QStringList{QStringLiteral("p.PurPlanMainID"), QStringLiteral("p.PurPlanNum"),
                                              QStringLiteral("p.PlanArriveDate")} +
                                  kPlanGroup + QStringList{QStringLiteral("p.Quantity")});
    const QStringList keys{QStringLiteral("PurPlanMainID"), QStringLiteral("PurPlanNum"),
                           QStringLiteral("MNumber"),       QStringLiteral("MName"),
                           QStringLiteral("Model"),         QStringLiteral("PurUnitName")};
    auto plans = std::make_shared<ReportDefinition>();
    plans->columns = columnsOf(keys);
    plans->columns << ReportColumn{.field = QStringLiteral("PlanArriveDate"),
                                   .expression = QStringLiteral("MIN(PlanArriveDate)")}
                   << ReportColumn{.field = QStringLiteral("SumQuantity"),
                                   .expression = QStringLiteral("Quantity"),
                                   .kind = ReportColumnKind::Sum};
    plans->from = view(QStringLiteral("sel"));
    plans->groupBy = keys;
    ReportDefinition d;
    d.lead = {ReportPart{QStringLiteral("WITH sel AS ("), selected}, ReportPart{QStringLiteral(") ")}};
    d.columns = columnsOf(
        {QStringLiteral("s.PurPlanMainID"), QStringLiteral("s.PurPlanNum"), QStringLiteral("s.PlanArriveDate")});
    d.columns << materialColumns(dialect);
    d.from = besideSources(plans, {QStringLiteral("PurPlanMainID"), QStringLiteral("MNumber")}, true);
    d.orderBy = QStringList{QStringLiteral("s.PurPlanNum")} + kMaterialOrder;
    return built(dialect, d, c);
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
    ReportDefinition d = planLines();
    d.conditions = {equal("year", QStringLiteral("p.KjYear")),
                    equal("period", QStringLiteral("p.Period")),
                    {QStringLiteral("purSort"), QStringLiteral("p.PurSortCode"), ReportCompare::Prefix},
                    equal("material", QStringLiteral("p.MNumber")),
                    equal("planNumber", QStringLiteral("p.PurPlanNum")),
                    equal("planner", QStringLiteral("p.PersonCode")),
                    always(QStringLiteral("p.PurPlanStyle <> 0")),
                    // A plan split or merged into others is planned again by
                    // the plans made from it: counting both would budget the
                    // quantity twice.
                    always(QStringLiteral("p.SplitUniteFlag = 0"))};
    // Sums the planned quantity per material and the prices of the basis
    // over the lines that have one (0 is none); the average is divided here
    // as a decimal, so that whole-number prices never divide as integers.
    d.columns = columnsOf(kPlanGroup);
    d.columns << ReportColumn{.field = QStringLiteral("SumQuantity"),
                              .expression = QStringLiteral("p.Quantity"),
                              .kind = ReportColumnKind::Sum}
              << ReportColumn{.field = QStringLiteral("PriceSum"),
                              .expression = QStringLiteral("NULLIF(%1, 0)").arg(priceColumn),
                              .kind = ReportColumnKind::Sum}
              << plain(QStringLiteral("COUNT(NULLIF(%1, 0))").arg(priceColumn), QStringLiteral("PriceCount"));
    d.groupBy = kPlanGroup;
    d.orderBy = kPlanGroup;
    ReportValues v;
    setPeriod(v, c.year, c.period);
    v.texts({{"purSort", c.purSort}, {"material", c.material}, {"planNumber", c.planNumber}, {"planner", c.planner}});
    const QueryCondition st = ReportBuilder(conn.dialect()).build(d, v).query;
    RecordSet rs = conn.query(st.sql, st.args);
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
