/*
 * Checks that the short forms for query dialog fields, a from/to range and a set of stock codes,
 * expand into the field records a list could write out by hand. Each expected record is spelled
 * out in full beside the short form, and both sides pass through describe before they are compared
 * as string lists. A member that describe leaves out would therefore go unchecked. The last test
 * looks only at the order in which queryFields joins its arguments. The tests share no state, so
 * they can run in any order.
 */
#include "templates/QueryRanges.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

using C = QueryCompare;
using K = QueryValueKind;
using P = QueryPreset;
using S = QueryValueSource;

// One line per field, every member a dialog reads, so that a block giving a
// field unlike the record it stands for shows which member differs.
QString describe(const QueryFieldDesign &f)
{
    // QString compares a null string equal to an empty one, so null gets a mark of its own after
    // the brackets. The to field of the range 2 to 3 below starts "3 [] null btn=0 beside=1",
    // where an empty but non-null label would lack "null". The nine strings fill %2 to %10 in one
    // call, which leaves %11 for the last flag; a new member needs a marker and an argument in the
    // same position.
    return QStringLiteral("%1 [%2]%3 btn=%4 beside=%5 col=%6 cmp=%7 src=%8 kind=%9 preset=%10 keep=%11")
        .arg(f.index)
        .arg(f.label, f.label.isNull() ? QStringLiteral(" null") : QString(), QString::number(f.lookupButtonInDesign),
             QString::number(f.besidePrevious), f.column, QString::number(int(f.compare)),
             QString::number(int(f.source)), QString::number(int(f.kind)), QString::number(int(f.preset)))
        .arg(int(f.keepOnClear));
}

QStringList describe(const QVector<QueryFieldDesign> &fields)
{
    QStringList out;
    // The tag is added only when there is one, so a null and an empty labelTag look the same here,
    // unlike the label.
    for (const QueryFieldDesign &f : fields)
        out << describe(f) + (f.labelTag.isEmpty() ? QString() : QStringLiteral(" tag=") + f.labelTag);
    return out;
}

// The short form, then what it must expand to: two fields for the dialog and one check of their
// order.
struct RangeCase {
    const char *name;
    QueryRange range;
    QVector<QueryFieldDesign> fields; // the two records a list would write out
    QueryRangeCheck check;
};

TEST(QueryRangesTest, RangeGivesTheTwoFieldsAndItsCheck)
{
    // The cases differ in how the to caption is given: left out it becomes "-", a text is taken as
    // it is, and an explicit null QString stays null instead of falling back to "-". The indexes 5
    // and 9 show that the to field takes its own index and is not counted on from the first.
    const QVector<RangeCase> cases = {
        {"dates with calendars from the business date",
         {.from = 0, .to = 1, .label = QStringLiteral("日期:"), .lookupButtons = true,
          .column = QStringLiteral("a.BillDate"), .kind = K::Date, .preset = P::BusinessDate,
          .message = QStringLiteral("查询单据日期应由小到大!")},
         {{.index = 0, .label = QStringLiteral("日期:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.BillDate"), .compare = C::AtLeast, .kind = K::Date, .preset = P::BusinessDate},
          {.index = 1, .label = QStringLiteral("-"), .lookupButtonInDesign = true, .besidePrevious = true,
           .column = QStringLiteral("a.BillDate"), .compare = C::AtMost, .kind = K::Date, .preset = P::BusinessDate}},
         {.from = 0, .to = 1, .kind = K::Date, .message = QStringLiteral("查询单据日期应由小到大!")}},
        {"texts under a caption of their own, apart in the dialog",
         {.from = 5, .to = 9, .label = QStringLiteral("单据号:"), .toLabel = QStringLiteral("至"),
          .column = QStringLiteral("a.BillNum"), .message = QStringLiteral("查询单据范围应由小到大!")},
         {{.index = 5, .label = QStringLiteral("单据号:"), .column = QStringLiteral("a.BillNum"), .compare = C::AtLeast},
          {.index = 9, .label = QStringLiteral("至"), .besidePrevious = true, .column = QStringLiteral("a.BillNum"),
           .compare = C::AtMost}},
         {.from = 5, .to = 9, .message = QStringLiteral("查询单据范围应由小到大!")}},
        {"numbers checked once the from field is filled, the to caption empty",
         {.from = 2, .to = 3, .label = QStringLiteral("金额:"), .toLabel = QString(),
          .column = QStringLiteral("a.EMoney"), .kind = K::Number, .message = QStringLiteral("查询金额范围应由小到大!"),
          .guard = QueryRangeCheck::FromNotEmpty},
         {{.index = 2, .label = QStringLiteral("金额:"), .column = QStringLiteral("a.EMoney"), .compare = C::AtLeast,
           .kind = K::Number},
          {.index = 3, .label = QString(), .besidePrevious = true, .column = QStringLiteral("a.EMoney"),
           .compare = C::AtMost, .kind = K::Number}},
         {.from = 2, .to = 3, .kind = K::Number, .message = QStringLiteral("查询金额范围应由小到大!"),
          .guard = QueryRangeCheck::FromNotEmpty}},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.range.fields()), describe(c.fields));
        // A range passed alone through queryFields must give the same two records as its own
        // fields().
        EXPECT_EQ(describe(queryFields(c.range)), describe(c.fields));
        const QueryRangeCheck check = c.range.check();
        // Compared member by member, so one run reports each member that differs. The first two
        // cases name no guard on either side, so they hold the default of the range to that of the
        // check.
        EXPECT_EQ(check.from, c.check.from);
        EXPECT_EQ(check.to, c.check.to);
        EXPECT_EQ(check.kind, c.check.kind);
        EXPECT_EQ(check.message, c.check.message);
        EXPECT_EQ(check.guard, c.check.guard);
    }
}

TEST(QueryRangesTest, StockFieldsAreTheLookedUpCodesOfAWarehouseList)
{
    struct Case {
        const char *name;
        QVector<QueryFieldDesign> built;
        QVector<QueryFieldDesign> written;
    };
    // No warehouseColumn is given, so the warehouse field must come out with no column and with
    // the default compare and source, while the other three bring columns of their own.
    const QueryStockFields plain{.warehouse = 4, .area = 12, .materialClass = 6, .material = 7};
    // Overrides captions and columns. C::None must survive although a column is set, and the
    // missing button must affect the material field alone. materialClass is left out, and its
    // field is not asked for below.
    const QueryStockFields coded{.warehouse = 1, .area = 2, .material = 3, .warehouseLabel = QStringLiteral("转出仓库:"),
                                 .warehouseColumn = QStringLiteral("a.WhCode1"), .warehouseCompare = C::None,
                                 .areaLabel = QStringLiteral("转出货区:"), .areaColumn = QStringLiteral("a.MArea1"),
                                 .materialColumn = QStringLiteral("a.mnumber"), .materialLookupButton = false};
    // The warehouse has three outcomes: no column leaves compare and source at their defaults, a
    // column with C::None keeps the column and reads the tag, and a column alone compares with
    // Equal on the tag.
    const QVector<Case> cases = {
        {"a warehouse the copy turns into its own term",
         {plain.warehouseField(), plain.areaField(), plain.materialClassField(), plain.materialField()},
         {{.index = 4, .label = QStringLiteral("仓库:"), .lookupButtonInDesign = true},
          {.index = 12, .label = QStringLiteral("货区:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.MArea"), .compare = C::CodePrefix, .source = S::Tag},
          {.index = 6, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.InvSortCode"), .compare = C::CodePrefix, .source = S::Tag},
          {.index = 7, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.MNumber"), .compare = C::Equal}}},
        {"a coded warehouse, one side of a transfer, a material typed without its button",
         {coded.warehouseField(), coded.areaField(), coded.materialField()},
         {{.index = 1, .label = QStringLiteral("转出仓库:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.WhCode1"), .compare = C::None, .source = S::Tag},
          {.index = 2, .label = QStringLiteral("转出货区:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.MArea1"), .compare = C::CodePrefix, .source = S::Tag},
          {.index = 3, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("a.mnumber"),
           .compare = C::Equal}}},
        {"a warehouse compared by its code",
         {QueryStockFields{.warehouse = 0, .warehouseColumn = QStringLiteral("a.WhCode")}.warehouseField()},
         {{.index = 0, .label = QStringLiteral("仓库:"), .lookupButtonInDesign = true,
           .column = QStringLiteral("a.WhCode"), .compare = C::Equal, .source = S::Tag}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.built), describe(c.written));
    }
}

TEST(QueryRangesTest, FieldsComeInTheOrderGiven)
{
    // The indexes are deliberately out of step with the order of the call below, and the tail runs
    // 6 then 5, so sorting by index anywhere would change the result.
    const QueryRange dates{.from = 0, .to = 1, .label = QStringLiteral("日期:"), .column = QStringLiteral("a.D")};
    const QueryRange amounts{.from = 3, .to = 4, .label = QStringLiteral("金额:"), .column = QStringLiteral("a.M"),
                             .kind = K::Number};
    const QueryFieldDesign between{.index = 2, .label = QStringLiteral("仓库:")};
    const QVector<QueryFieldDesign> tail{{.index = 6, .label = QStringLiteral("货区:")},
                                         {.index = 5, .label = QStringLiteral("部门:")}};
    QStringList order;
    // Ranges, a single field and a vector can be mixed in one call; each range opens into its from
    // and to fields on the spot.
    for (const QueryFieldDesign &f : queryFields(amounts, between, dates, tail))
        order << QStringLiteral("%1%2").arg(f.index).arg(f.compare == C::AtMost ? QStringLiteral("<") : QString());
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(order, (QStringList{"3", "4<", "2", "0", "1<", "6", "5"}));
}

} // namespace
