#include "sales/reports/PlanExecutionQuery.h"

#include "db/Dialect.h"

#include <vector>

namespace ly {

namespace {

QString s(const char *t) { return QString::fromLatin1(t); }

// A figure of the view: its column (also the field it is read under) and
// whether it is money.
struct Figure {
    const char *column;
    bool amount;
};

// What one report reads: its view, the text columns it groups by (those with
// a key are shown), its order, its two plan figures with the figure each is
// reached by, and whether rows without any plan are left out.
struct Shape {
    const char *view;
    std::vector<std::pair<const char *, const char *>> texts; // column, key (nullptr: not shown)
    std::vector<const char *> order;
    Figure plan1, plan2, reached1, reached2;
    bool skipUnplanned;
};

const Shape &shapeOf(PlanExecutionKind kind)
{
    static const Shape department{"Xs_V_DeptPlanExe",
                                  {{"DeptCode", "001"}, {"DeptName", "002"}},
                                  {"DeptCode"},
                                  {"PlanMoney", true},
                                  {"PlanMoneyMin", true},
                                  {"NowValue", true},
                                  {"NowValue", true},
                                  false};
    static const Shape customer{"Xs_V_CusPlanExe",
                                {{"DeptCode", "001"}, {"DeptName", "002"}, {"CusCode", "003"}, {"CusName", "004"}},
                                {"DeptCode", "CusCode"},
                                {"PlanMoney", true},
                                {"PlanMoneyMin", true},
                                {"NowValue", true},
                                {"NowValue", true},
                                true};
    static const Shape goods{"Xs_V_WarePlanExe",
                             {{"DeptCode", "001"},
                              {"DeptName", "002"},
                              {"WareCode", "003"},
                              {"MName", "004"},
                              {"Model", "005"},
                              {"SaleUnitName", "006"}},
                             {"DeptCode", "WareCode"},
                             {"PlanMoney", true},
                             {"PlanAmount", false},
                             {"CapitalWhole", true},
                             {"Quantity", false},
                             true};
    // The department groups but is not shown: a salesperson's goods under
    // two departments are two rows.
    static const Shape salesperson{"Xs_V_PersonPlanExe",
                                   {{"DeptCode", nullptr},
                                    {"DeptName", nullptr},
                                    {"PersonCode", "001"},
                                    {"PersonName", "002"},
                                    {"WareCode", "003"},
                                    {"MName", "004"},
                                    {"Model", "005"},
                                    {"SaleUnitName", "006"}},
                                   {"PersonCode", "WareCode", "DeptCode"},
                                   {"PlanMoney", true},
                                   {"PlanAmount", false},
                                   {"CapitalWhole", true},
                                   {"Quantity", false},
                                   true};
    switch (kind) {
    case PlanExecutionKind::Department:
        return department;
    case PlanExecutionKind::Customer:
        return customer;
    case PlanExecutionKind::Goods:
        return goods;
    case PlanExecutionKind::Salesperson:
        break;
    }
    return salesperson;
}

QString key(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

} // namespace

PlanExecutionQuery::PlanExecutionQuery(const Dialect &dialect, SalesReportScales scales)
    : dialect_(dialect), scales_(scales)
{
}

SalesReportStatement PlanExecutionQuery::statement(PlanExecutionKind kind, const SalesReportConditions &c) const
{
    const Shape &sh = shapeOf(kind);
    const auto scale = [this](const Figure &f) { return f.amount ? scales_.amount : scales_.quantity; };
    SalesReportStatement st;

    // The inner statement groups and sums; the outer one works out from the
    // sums what each row shows. Every name a view shows it looks up by a
    // code beside it, so the rows are grouped by the codes alone and each
    // name is taken from its group: the engine groups a few short codes
    // rather than sorting every row by each name.
    QStringList groupBy, inner, outer, order;
    int next = 1;
    for (const auto &[column, shownKey] : sh.texts) {
        const QString col = s(column);
        if (col.endsWith(QLatin1String("Code"))) {
            groupBy << QStringLiteral("a.") + col;
            inner << QStringLiteral("a.%1 AS %1").arg(col);
        } else {
            inner << QStringLiteral("MAX(a.%1) AS %1").arg(col);
        }
        outer << QStringLiteral("g.") + col;
        if (shownKey) {
            st.cells.append({s(shownKey), col});
            ++next;
        }
    }
    for (const char *o : sh.order)
        order << QStringLiteral("g.") + s(o);

    QVector<Figure> summed{sh.plan1, sh.plan2, sh.reached1};
    const bool twoReached = qstrcmp(sh.reached1.column, sh.reached2.column) != 0;
    if (twoReached)
        summed << sh.reached2;
    for (const Figure &f : summed) {
        const QString col = s(f.column);
        inner << QStringLiteral("%1 AS %2")
                     .arg(dialect_.round(QStringLiteral("COALESCE(SUM(a.%1), 0)").arg(col), scale(f)), col);
        outer << QStringLiteral("NULLIF(g.%1, 0) AS %1").arg(col);
        st.cells.append({key(next++), col});
    }
    const std::pair<Figure, Figure> pairs[] = {{sh.plan1, sh.reached1}, {sh.plan2, sh.reached2}};
    for (int i = 0; i < 2; ++i) {
        const auto &[plan, reached] = pairs[i];
        const QString field = QStringLiteral("Diff%1").arg(i + 1);
        outer << QStringLiteral("NULLIF(%1, 0) AS %2")
                     .arg(dialect_.round(QStringLiteral("g.%1 - g.%2").arg(s(reached.column), s(plan.column)),
                                         scale(plan)),
                          field);
        st.cells.append({key(next++), field});
    }
    // Percentages only where both figures are there: no division by zero
    // and no 0 per cent. Ten decimals are more than any layout shows.
    for (int i = 0; i < 2; ++i) {
        const auto &[plan, reached] = pairs[i];
        const QString field = QStringLiteral("Rate%1").arg(i + 1);
        outer << QStringLiteral("CASE WHEN g.%1 <> 0 AND g.%2 <> 0 THEN %3 END AS %4")
                     .arg(s(plan.column), s(reached.column),
                          dialect_.round(QStringLiteral("g.%1 * 100 / g.%2").arg(s(reached.column), s(plan.column)),
                                         10),
                          field);
        st.cells.append({key(next++), field});
    }

    QStringList terms;
    QVariantList args;
    terms << QStringLiteral("a.KjYear = ?");
    args << c.year;
    if (c.monthFrom > 0) {
        terms << QStringLiteral("a.Period >= ?");
        args << c.monthFrom;
    }
    if (c.monthTo > 0) {
        terms << QStringLiteral("a.Period <= ?");
        args << c.monthTo;
    }
    // A code field that shows text narrows by the code kept beside it, an
    // empty one included (it matches nothing); the goods by the typed code.
    const std::pair<const char *, const std::optional<QString> *> codes[] = {
        {"DeptCode", &c.department}, {"CusCode", &c.customer}, {"PersonCode", &c.salesperson}};
    for (const auto &[column, value] : codes) {
        if (!*value)
            continue;
        bool carried = false;
        for (const auto &t : sh.texts)
            carried = carried || qstrcmp(t.first, column) == 0;
        if (!carried)
            continue;
        terms << QStringLiteral("a.%1 = ?").arg(s(column));
        args << (*value)->trimmed();
    }
    if (const QString goods = c.goodsCode.trimmed(); !goods.isEmpty() && kind != PlanExecutionKind::Department &&
                                                      kind != PlanExecutionKind::Customer) {
        terms << QStringLiteral("a.WareCode = ?");
        args << goods;
    }

    QString sql = QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ") +
                  inner.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + s(sh.view) +
                  QStringLiteral(" a WHERE ") + terms.join(QStringLiteral(" AND ")) + QStringLiteral(" GROUP BY ") +
                  groupBy.join(QStringLiteral(", ")) + QStringLiteral(") g");
    if (sh.skipUnplanned)
        sql += QStringLiteral(" WHERE g.%1 <> 0 OR g.%2 <> 0").arg(s(sh.plan1.column), s(sh.plan2.column));
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    st.query = {sql, args};
    return st;
}

} // namespace ly
