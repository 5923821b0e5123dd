#include "sales/reports/PlanExecutionQuery.h"

#include "db/Decimal.h"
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

// 10^e as a number literal both engines read exactly ("1000", "0.01").
QString powerOfTen(int e)
{
    return e >= 0 ? QLatin1Char('1') + QString(e, QLatin1Char('0'))
                  : QStringLiteral("0.") + QString(-e - 1, QLatin1Char('0')) + QLatin1Char('1');
}

// A quotient as its plain number text shows it: at most 15 significant
// digits, what a double carries. PostgreSQL's numeric quotient has more, so
// it is rounded to the decimals that leave 15 digits at its own magnitude:
// none from 10^14 up, 17 from 0.001, and below that the 18 a decimal holds.
// It rounds the quotient scaled to a whole number and scales it back:
// SQLite's ROUND to many decimals can miss a double's last digit, while its
// rounding to a whole number is exact and one division by a power of ten
// gives the double nearest to the decimal.
QString fifteenDigits(const Dialect &dialect, const QString &q)
{
    const auto roundedTo = [&](int decimals) {
        const QString factor = powerOfTen(decimals);
        return QStringLiteral("%1 / %2").arg(dialect.round(QStringLiteral("%1 * %2").arg(q, factor), 0), factor);
    };
    QString sql = QStringLiteral("CASE");
    for (int decimals = 0; decimals <= 17; ++decimals)
        sql += QStringLiteral(" WHEN ABS(%1) >= %2 THEN %3").arg(q, powerOfTen(14 - decimals), roundedTo(decimals));
    return sql + QStringLiteral(" ELSE %1 END").arg(roundedTo(Decimal::kMaxScale));
}

} // namespace

PlanExecutionQuery::PlanExecutionQuery(const Dialect &dialect, SalesReportScales scales)
    : dialect_(dialect), scales_(scales), builder_(dialect, {scales.quantity, scales.amount})
{
}

SalesReportStatement PlanExecutionQuery::statement(PlanExecutionKind kind, const SalesReportConditions &c) const
{
    const Shape &sh = shapeOf(kind);
    const auto scale = [this](const Figure &f) { return f.amount ? scales_.amount : scales_.quantity; };
    const auto figure = [](const Figure &f) { return f.amount ? ReportFigure::Money : ReportFigure::Quantity; };

    // The inner statement groups and sums; the outer one works out from the
    // sums what each row shows. Every name a view shows it looks up by a
    // code beside it, so the rows are grouped by the codes alone and each
    // name is taken from its group: the engine groups a few short codes
    // rather than sorting every row by each name.
    auto inner = std::make_shared<ReportDefinition>();
    ReportDefinition outer;
    int next = 1;
    for (const auto &[column, shownKey] : sh.texts) {
        const QString col = s(column);
        const bool isCode = col.endsWith(QLatin1String("Code"));
        if (isCode)
            inner->groupBy << QStringLiteral("a.") + col;
        inner->columns << ReportColumn{.field = col,
                                       .expression = QStringLiteral("a.") + col,
                                       .kind = isCode ? ReportColumnKind::Plain : ReportColumnKind::Max};
        outer.columns << ReportColumn{
            .field = col, .expression = QStringLiteral("g.") + col, .key = shownKey ? s(shownKey) : QString()};
        if (shownKey)
            ++next;
    }
    for (const char *o : sh.order)
        outer.orderBy << QStringLiteral("g.") + s(o);

    QVector<Figure> summed{sh.plan1, sh.plan2, sh.reached1};
    const bool twoReached = qstrcmp(sh.reached1.column, sh.reached2.column) != 0;
    if (twoReached)
        summed << sh.reached2;
    for (const Figure &f : summed) {
        const QString col = s(f.column);
        inner->columns << ReportColumn{.field = col,
                                       .expression = QStringLiteral("a.") + col,
                                       .kind = ReportColumnKind::RoundedSum,
                                       .figure = figure(f)};
        outer.columns << ReportColumn{.field = col,
                                      .expression = QStringLiteral("g.") + col,
                                      .figure = figure(f),
                                      .blankZero = true,
                                      .key = key(next++)};
    }
    const std::pair<Figure, Figure> pairs[] = {{sh.plan1, sh.reached1}, {sh.plan2, sh.reached2}};
    for (int i = 0; i < 2; ++i) {
        const auto &[plan, reached] = pairs[i];
        outer.columns << ReportColumn{
            .field = QStringLiteral("Diff%1").arg(i + 1),
            .expression =
                dialect_.round(QStringLiteral("g.%1 - g.%2").arg(s(reached.column), s(plan.column)), scale(plan)),
            .figure = figure(plan),
            .blankZero = true,
            .key = key(next++)};
    }
    // Percentages only where both figures are there: no division by zero
    // and no 0 per cent; the plain value, unrounded but for the digits a
    // number shows.
    for (int i = 0; i < 2; ++i) {
        const auto &[plan, reached] = pairs[i];
        const QString rate = QStringLiteral("g.%1 * 100 / g.%2").arg(s(reached.column), s(plan.column));
        outer.columns << ReportColumn{
            .field = QStringLiteral("Rate%1").arg(i + 1),
            .expression = QStringLiteral("CASE WHEN g.%1 <> 0 AND g.%2 <> 0 THEN %3 END")
                              .arg(s(plan.column), s(reached.column), fifteenDigits(dialect_, rate)),
            .key = key(next++)};
    }

    inner->from = {ReportPart{s(sh.view) + QStringLiteral(" a")}};
    inner->conditions = {{QStringLiteral("year"), QStringLiteral("a.KjYear"), ReportCompare::Equal},
                         {QStringLiteral("month"), QStringLiteral("a.Period"), ReportCompare::Range}};
    // A code field that shows text narrows by the code kept beside it, an
    // empty one included (it matches nothing); the goods by the typed code.
    const std::pair<const char *, const char *> codes[] = {
        {"department", "DeptCode"}, {"customer", "CusCode"}, {"salesperson", "PersonCode"}};
    for (const auto &[name, column] : codes) {
        bool carried = false;
        for (const auto &t : sh.texts)
            carried = carried || qstrcmp(t.first, column) == 0;
        if (carried)
            inner->conditions << ReportCondition{s(name), QStringLiteral("a.") + s(column), ReportCompare::Code};
    }
    if (kind != PlanExecutionKind::Department && kind != PlanExecutionKind::Customer)
        inner->conditions << ReportCondition{QStringLiteral("goods"), QStringLiteral("a.WareCode"),
                                             ReportCompare::Equal};

    outer.from = {ReportPart{QStringLiteral("("), inner}, ReportPart{QStringLiteral(") g")}};
    if (sh.skipUnplanned)
        outer.conditions << ReportCondition{
            {},
            QStringLiteral("g.%1 <> 0 OR g.%2 <> 0").arg(s(sh.plan1.column), s(sh.plan2.column)),
            ReportCompare::Always};
    const BuiltReport b = builder_.build(outer, salesReportValues(c));
    SalesReportStatement st;
    st.query = b.query;
    st.cells = b.cells;
    return st;
}

} // namespace ly
