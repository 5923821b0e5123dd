/*
 * Checks the SQL text and the bound values that ReportBuilder makes from a ReportDefinition and a
 * set of ReportValues, without running anything on a database. A definition names the values it
 * needs, the values are filled in separately under the same names, and the builder joins the two.
 * The first tests look at the WHERE clause alone through where(), the later ones at whole
 * statements through build(), including nested ones. Text and values are compared together because
 * a placeholder and its value are matched only by position.
 */
#include "core/ReportDefinition.h"

#include <functional>

#include <gtest/gtest.h>

using namespace ly;

namespace {

const Dialect kSqlite(Engine::SQLite);

// Fills in nothing but one condition, which is enough for where(). The condition takes its value
// under the name "v", so the values of a case have to be stored under that name too. A non-empty
// within is a text whose %1 is replaced by the finished term, as when a test on m.Sort is wrapped
// in a subselect on s.M.
ReportDefinition oneCondition(ReportCompare compare, const QString &column = QStringLiteral("a.C"),
                              const QString &within = {})
{
    ReportDefinition d;
    d.conditions = {{QStringLiteral("v"), column, compare, within}};
    return d;
}

// The expected clause begins with its own blank, ready to follow a FROM part, and is the empty
// string when no term applies.
struct TermCase {
    const char *name;
    ReportDefinition def;
    ReportValues values;
    QString sql;       // the WHERE clause as built
    QVariantList args; // its bound values
};

// Lets a row of a case table build its values inside one expression. The callback runs before this
// returns, so it may capture its caller's arguments by reference.
ReportValues with(const std::function<void(ReportValues &)> &fill)
{
    ReportValues v;
    fill(v);
    return v;
}

TEST(ReportDefinition, EachCompareGivesItsTermAndBoundValues)
{
    const QDate march1(2024, 3, 1), march31(2024, 3, 31);
    // These two definitions have no named condition: their term comes from dateColumn and is fed
    // by dates(). They differ only in dateCompare, which decides whether the end is written as <=
    // the day or as < the next day.
    ReportDefinition dated;
    dated.dateColumn = QStringLiteral("a.D");
    ReportDefinition days = dated;
    days.dateCompare = ReportCompare::DayRange;
    const auto set = [](const QVariant &value) {
        return with([&](ReportValues &v) { v.set(QStringLiteral("v"), value); });
    };
    // An absent code and an empty one are different inputs here: nullopt drops the term, while an
    // empty string is still compared.
    const auto code = [](const std::optional<QString> &c) {
        return with([&](ReportValues &v) { v.code(QStringLiteral("v"), c); });
    };
    const auto state = [](ReportState s) { return with([&](ReportValues &v) { v.state(QStringLiteral("v"), s); }); };
    // The last argument marks an end that could not be read. The expected term is then 1=2, so the
    // report lists nothing instead of ignoring the filter and listing too much.
    const auto range = [](const QVariant &from, const QVariant &to, bool unreadable = false) {
        return with([&](ReportValues &v) { v.range(QStringLiteral("v"), from, to, unreadable); });
    };

    // Blank input is where the compares differ. Equal trims "  " to nothing and drops the term but
    // keeps the number 0, Code still compares with '', and CodeOrNone also matches NULL. DayRange
    // turns an end of 2024-03-31 into < 2024-04-01, so rows with a time on the last day count.
    // DecimalRange keeps the leading number of "12.5kg" and binds it as text under a CAST. The
    // prefix cases take their expected value from likePrefix, because the _ in "A_" is a LIKE
    // wildcard that needs escaping.
    const TermCase cases[] = {
        {"always",
         oneCondition(ReportCompare::Always, QStringLiteral("a.Checker <> ''")),
         {},
         " WHERE a.Checker <> ''",
         {}},
        {"flag on", oneCondition(ReportCompare::Flag, QStringLiteral("a.F = 1")), set(true), " WHERE a.F = 1", {}},
        {"flag off", oneCondition(ReportCompare::Flag, QStringLiteral("a.F = 1")), set(false), "", {}},
        {"equal trims", oneCondition(ReportCompare::Equal), set(QStringLiteral(" M1 ")), " WHERE a.C = ?", {"M1"}},
        {"equal blank", oneCondition(ReportCompare::Equal), set(QStringLiteral("  ")), "", {}},
        {"equal zero", oneCondition(ReportCompare::Equal), set(0), " WHERE a.C = ?", {0}},
        {"equal no date", oneCondition(ReportCompare::Equal), set(QDate()), "", {}},
        {"equal absent", oneCondition(ReportCompare::Equal), {}, "", {}},
        {"code empty", oneCondition(ReportCompare::Code), code(QString()), " WHERE a.C = ?", {""}},
        {"code absent", oneCondition(ReportCompare::Code), code(std::nullopt), "", {}},
        {"code or none",
         oneCondition(ReportCompare::CodeOrNone),
         code(QStringLiteral(" ")),
         " WHERE (a.C IS NULL OR a.C = '')",
         {}},
        {"code or none given",
         oneCondition(ReportCompare::CodeOrNone),
         code(QStringLiteral("D1 ")),
         " WHERE a.C = ?",
         {"D1"}},
        {"prefix",
         oneCondition(ReportCompare::Prefix),
         set(QStringLiteral("A_")),
         " WHERE a.C LIKE ? ESCAPE '\\'",
         {Dialect::likePrefix(QStringLiteral("A_"))}},
        {"prefix within",
         oneCondition(ReportCompare::Prefix, QStringLiteral("m.Sort"),
                      QStringLiteral("s.M IN (SELECT m.M FROM m WHERE %1)")),
         set(QStringLiteral("01")),
         " WHERE s.M IN (SELECT m.M FROM m WHERE m.Sort LIKE ? ESCAPE '\\')",
         {Dialect::likePrefix(QStringLiteral("01"))}},
        {"state open", oneCondition(ReportCompare::State), state(ReportState::Open), " WHERE a.C = ''", {}},
        {"state done", oneCondition(ReportCompare::State), state(ReportState::Done), " WHERE a.C <> ''", {}},
        {"state all", oneCondition(ReportCompare::State), state(ReportState::All), "", {}},
        {"range both", oneCondition(ReportCompare::Range), range(3, 5), " WHERE a.C >= ? AND a.C <= ?", {3, 5}},
        {"range open start", oneCondition(ReportCompare::Range), range(QDate(), march31), " WHERE a.C <= ?", {march31}},
        {"range unreadable", oneCondition(ReportCompare::Range), range(march1, march31, true), " WHERE 1=2", {}},
        {"day range end counts whole",
         oneCondition(ReportCompare::DayRange),
         range(march1, march31),
         " WHERE a.C >= ? AND a.C < ?",
         {march1, QDate(2024, 4, 1)}},
        {"decimal range",
         oneCondition(ReportCompare::DecimalRange),
         range(QStringLiteral("12.5kg"), QString()),
         " WHERE a.C >= CAST(? AS NUMERIC)",
         {QStringLiteral("12.5")}},
        {"date column",
         dated,
         with([&](ReportValues &v) { v.dates(march1, march31); }),
         " WHERE a.D >= ? AND a.D <= ?",
         {march1, march31}},
        {"date column by days",
         days,
         with([&](ReportValues &v) { v.dates(QDate(), march31); }),
         " WHERE a.D < ?",
         {QDate(2024, 4, 1)}},
        {"unreadable date", days, with([&](ReportValues &v) { v.dates(march1, march31, true); }), " WHERE 1=2", {}},
    };
    const ReportBuilder builder(kSqlite);
    for (const TermCase &c : cases) {
        const QueryCondition w = builder.where(c.def, c.values);
        EXPECT_EQ(w.sql, c.sql) << c.name;
        EXPECT_EQ(w.args, c.args) << c.name;
    }
}

// A typed range end of more digits than a stored figure keeps is never
// compared as another number (cut to 0 it would list nothing, or everything).
TEST(ReportDefinition, ADecimalRangeEndTooLongToCompareExactlyThrows)
{
    ReportDefinition d;
    d.from = {ReportPart{QStringLiteral("T a")}};
    d.conditions = {{QStringLiteral("v"), QStringLiteral("a.C"), ReportCompare::DecimalRange}};
    const ReportBuilder builder(kSqlite);
    // A one followed by 39 zeros, 40 digits in all.
    const QString forty = QStringLiteral("1") + QString(39, u'0');
    // The long number stands once as the start and once as the end, with the other end left open,
    // so both ends are shown to be checked on their own.
    for (const auto &[from, to] : {std::pair{forty, QString()}, std::pair{QString(), forty}}) {
        ReportValues v;
        v.range(QStringLiteral("v"), from, to);
        EXPECT_THROW(builder.where(d, v), std::out_of_range);
    }
}

TEST(ReportDefinition, ColumnsGroupingOrderAndTotalsMakeOneStatement)
{
    ReportDefinition d;
    // A column with no expression adds a cell but nothing to the select list, so Name is selected
    // once and shown under two keys. Top has a field but no key and therefore gets no cell, and
    // the last column has neither, so it is selected without an alias. blankZero wraps the rounded
    // sum in NULLIF, and binds names the value for the placeholder inside the Money expression.
    d.columns = {
        {.field = QStringLiteral("Name"), .expression = QStringLiteral("a.Name"), .key = QStringLiteral("001")},
        {.field = QStringLiteral("Name"), .key = QStringLiteral("009")}, // the same field under one more key
        {.field = QStringLiteral("Day"),
         .expression = QStringLiteral("a.Day"),
         .kind = ReportColumnKind::Date,
         .key = QStringLiteral("002")},
        {.field = QStringLiteral("Qty"),
         .expression = QStringLiteral("a.Qty"),
         .kind = ReportColumnKind::RoundedSum,
         .figure = ReportFigure::Quantity,
         .blankZero = true,
         .key = QStringLiteral("003")},
        {.field = QStringLiteral("Money"),
         .expression = QStringLiteral("CASE WHEN a.P < ? THEN a.M ELSE 0 END"),
         .kind = ReportColumnKind::RoundedSum,
         .figure = ReportFigure::Money,
         .key = QStringLiteral("004"),
         .binds = {QStringLiteral("first")}},
        {.field = QStringLiteral("Top"), .expression = QStringLiteral("a.T"), .kind = ReportColumnKind::Max},
        {.expression = QStringLiteral("a.Raw"), .kind = ReportColumnKind::Sum},
    };
    d.from = {ReportPart{QStringLiteral("V a")}};
    d.conditions = {{QStringLiteral("code"), QStringLiteral("a.Code"), ReportCompare::Code}};
    d.groupBy = QStringList{QStringLiteral("a.Code"), QStringLiteral("a.Name")};
    d.orderBy = QStringList{QStringLiteral("a.Name"), QStringLiteral("a.Code NULLS LAST")};

    ReportValues v;
    v.set(QStringLiteral("first"), 4).code(QStringLiteral("code"), QStringLiteral("K"));
    // The two numbers are the decimals for quantities and for money: Qty is rounded to 3 and Money
    // to 2, and their totals carry the same scales.
    const BuiltReport b = ReportBuilder(kSqlite, {3, 2}).build(d, v);
    EXPECT_EQ(b.query.sql,
              "SELECT a.Name AS Name, date(a.Day) AS Day, NULLIF(ROUND(COALESCE(ly_sum(a.Qty, 8), 0), 3), 0) AS Qty, "
              "ROUND(COALESCE(ly_sum(CASE WHEN a.P < ? THEN a.M ELSE 0 END, 8), 0), 2) AS Money, MAX(a.T) AS Top, "
              "ly_sum(a.Raw, 8) FROM V a WHERE a.Code = ? GROUP BY a.Code, a.Name ORDER BY a.Name, a.Code NULLS LAST");
    // The select list's values come before the condition's.
    EXPECT_EQ(b.query.args, (QVariantList{4, QStringLiteral("K")}));
    // Cells follow the order of the columns, not of the keys, which is why 009 stands before 002.
    const QVector<QPair<QString, QString>> cells{
        {"001", "Name"}, {"009", "Name"}, {"002", "Day"}, {"003", "Qty"}, {"004", "Money"}};
    EXPECT_EQ(b.cells, cells);
    // Only the two RoundedSum columns are totalled; the plain Sum and the Max are not.
    ASSERT_EQ(b.totals.size(), 2);
    EXPECT_EQ(b.totals[0].field, "Qty");
    EXPECT_EQ(b.totals[0].scale, 3);
    EXPECT_EQ(b.totals[1].field, "Money");
    EXPECT_EQ(b.totals[1].scale, 2);
}

TEST(ReportDefinition, NestedStatementsBindTheirValuesWhereTheyStand)
{
    // WITH sel AS (…?) SELECT … ? … FROM (… ? …) t WHERE ?: the values go in
    // the order their places are written.
    auto sel = std::make_shared<ReportDefinition>();
    sel->columns = {{.expression = QStringLiteral("p.Id")}};
    sel->from = {ReportPart{QStringLiteral("P p")}};
    // No compare is given, and the default yields the same = ? term as Equal.
    sel->conditions = {{QStringLiteral("year"), QStringLiteral("p.Year")}};
    auto inner = std::make_shared<ReportDefinition>();
    inner->columns = {{.expression = QStringLiteral("o.Id")}};
    inner->from = {ReportPart{QStringLiteral("O o")}};
    // Of the three definitions only this one names a date column, so the dates set further down
    // restrict the inner statement alone. Its date term is written ahead of its listed conditions.
    inner->dateColumn = QStringLiteral("o.Day");
    // An Always condition looks up no value, so its name can stay empty.
    inner->conditions = {{{}, QStringLiteral("o.Id IN (SELECT Id FROM sel)"), ReportCompare::Always}};

    ReportDefinition d;
    // A part is its text followed directly by its nested statement, and no separator is added
    // between parts. The closing bracket therefore needs a part of its own, and its trailing blank
    // keeps it apart from the SELECT that follows.
    d.lead = {ReportPart{QStringLiteral("WITH sel AS ("), sel}, ReportPart{QStringLiteral(") ")}};
    d.columns = {{.field = QStringLiteral("Late"),
                  .expression = QStringLiteral("CASE WHEN t.Id > ? THEN 1 END"),
                  .binds = {QStringLiteral("limit")}}};
    d.from = {ReportPart{QStringLiteral("("), inner}, ReportPart{QStringLiteral(") t")}};
    d.conditions = {{QStringLiteral("code"), QStringLiteral("t.Code")}};

    // One set of values serves all three statements, looked up by name. The order of setting does
    // not matter: the dates are set last but are bound third, before the code.
    ReportValues v;
    v.set(QStringLiteral("year"), 2024)
        .set(QStringLiteral("limit"), 7)
        .set(QStringLiteral("code"), QStringLiteral("C"));
    // The missing end leaves the range open, so only the >= term and a single date are expected.
    v.dates(QDate(2024, 1, 1), QDate());
    const BuiltReport b = ReportBuilder(kSqlite).build(d, v);
    EXPECT_EQ(b.query.sql, "WITH sel AS (SELECT p.Id FROM P p WHERE p.Year = ?) SELECT CASE WHEN t.Id > ? THEN 1 END "
                           "AS Late FROM (SELECT o.Id FROM O o WHERE o.Day >= ? AND o.Id IN (SELECT Id FROM sel)) t "
                           "WHERE t.Code = ?");
    EXPECT_EQ(b.query.args, (QVariantList{2024, 7, QDate(2024, 1, 1), QStringLiteral("C")}));
}

TEST(ReportDefinition, AConditionMadeBeforehandStandsInForTheDefinitions)
{
    ReportDefinition d;
    d.columns = {{.expression = QStringLiteral("a.X")}};
    d.from = {ReportPart{QStringLiteral("V a")}};
    d.conditions = {{QStringLiteral("x"), QStringLiteral("a.X")}};
    d.orderBy = QStringList{QStringLiteral("a.X")};
    const ReportBuilder builder(kSqlite);
    const QueryCondition w = builder.where(d, ReportValues().set(QStringLiteral("x"), QStringLiteral("1")));
    // The values passed here are empty, so the definition's own condition would give no term. The
    // WHERE and its argument can only come from w.
    const BuiltReport b = builder.build(d, {}, w);
    EXPECT_EQ(b.query.sql, "SELECT a.X FROM V a WHERE a.X = ? ORDER BY a.X");
    EXPECT_EQ(b.query.args, (QVariantList{QStringLiteral("1")}));
    // No condition that applies: no WHERE at all.
    EXPECT_EQ(builder.build(d, {}).query.sql, "SELECT a.X FROM V a ORDER BY a.X");
}

} // namespace
