#include "db/BulkRows.h"
#include "db/Dialect.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ly;

namespace {

const char *kFigures = R"(# figures summed by group
table T_Figure  测试数字

Id    id
Grp   int
Qty   quantity  null

primary key (Id)
)";

} // namespace

// A sum over rows as the decimal it stands for, to be stored or shown: the
// same figure on both engines, whatever the count of lines, the magnitude or
// the order of the terms; on SQLite, whose SUM adds binary floating point,
// too.
class DbExactSum : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema_.table(QStringLiteral("T_Figure"), kFigures);
        catalog_ = schema_.load();
        applyCatalog(catalog_);
        conn().setCatalog(&catalog_);
    }

    // Group `group` holds `count` lines of each quantity text (a null
    // pointer for NULL).
    void lines(int group, std::initializer_list<std::pair<const char *, int>> terms)
    {
        QVector<QVariantList> rows;
        for (const auto &[text, count] : terms)
            for (int i = 0; i < count; ++i)
                rows.append({++id_, group, text ? QVariant(QString::fromLatin1(text)) : QVariant()});
        int row = 0;
        insertValueRows(conn(), QStringLiteral("T_Figure"),
                        {QStringLiteral("Id"), QStringLiteral("Grp"), QStringLiteral("Qty")}, rows, row);
    }

    // The group's figure as `select` works it out of the lines; nullopt for NULL.
    std::optional<Decimal> figure(int group, const QString &select)
    {
        const RecordSet rs =
            conn().query(QStringLiteral("SELECT ") + select + QStringLiteral(" AS S FROM T_Figure WHERE Grp = ?"), {group});
        if (rs.isNull(u"S"))
            return std::nullopt;
        return rs.dec(u"S");
    }

    SchemaFolder schema_;
    Catalog catalog_;
    long long id_ = 0;
};

TEST_F(DbExactSum, ManyLinesAddUpToTheExactFigure)
{
    const Dialect &d = conn().dialect();
    struct Case {
        const char *what;
        std::initializer_list<std::pair<const char *, int>> terms;
        const char *sum; // nullptr: NULL
    };
    const Case cases[] = {
        {"1,000 lines of 123,456.78", {{"123456.78", 1000}}, "123456780"},
        {"1,000 lines of 12,345,678.91 (more units than a double holds whole)", {{"12345678.91", 1000}}, "12345678910"},
        {"0.1 + 0.2 - 0.3", {{"0.1", 1}, {"0.2", 1}, {"-0.3", 1}}, "0"},
        {"1,000 millionths beside a figure at its last decimal", {{"0.000001", 1000}, {"9999999.999999", 1}},
         "10000000.000999"},
        {"whole figures alone", {{"4000000000000", 3}}, "12000000000000"},
        {"whole and broken figures", {{"7", 2}, {"0.35", 4}}, "15.4"},
        {"negative lines", {{"-123456.78", 1000}, {"0.01", 1}}, "-123456779.99"},
        {"nulls beside figures", {{nullptr, 3}, {"2.5", 2}}, "5"},
        {"nulls alone", {{nullptr, 2}}, nullptr},
    };
    int group = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lines(++group, c.terms);
        const std::optional<Decimal> sum = figure(group, d.sum(QStringLiteral("Qty"), Dialect::kQuantityScale));
        const std::optional<Decimal> rounded =
            figure(group, d.roundedSum(QStringLiteral("Qty"), Dialect::kQuantityScale));
        if (!c.sum) {
            EXPECT_FALSE(sum.has_value());
            EXPECT_FALSE(rounded.has_value());
            continue;
        }
        ASSERT_TRUE(sum.has_value());
        EXPECT_EQ(sum->toString(), QString::fromLatin1(c.sum));
        ASSERT_TRUE(rounded.has_value());
        EXPECT_EQ(rounded->toString(), QString::fromLatin1(c.sum));
    }
    // No lines at all: NULL, as SUM gives.
    EXPECT_FALSE(figure(999, d.sum(QStringLiteral("Qty"), Dialect::kQuantityScale)).has_value());
}

// Terms with more decimals than the figure (a product) are added as they
// are and the sum is rounded once, half away from zero: three halves of a
// ten-thousandth make two, not three or one.
TEST_F(DbExactSum, ASumOfFinerTermsIsRoundedOnceAfterTheyAreAdded)
{
    const Dialect &d = conn().dialect();
    struct Case {
        const char *what;
        std::initializer_list<std::pair<const char *, int>> terms;
        const char *sum;
    };
    const Case cases[] = {
        {"three halves of a ten-thousandth", {{"0.0001", 3}}, "0.0002"},
        {"the same below zero", {{"-0.0001", 3}}, "-0.0002"},
        {"a half alone rounds away from zero", {{"-0.0001", 1}}, "-0.0001"},
        {"1,000 lines of 246.913561", {{"246.913561", 1000}}, "123456.7805"},
    };
    int group = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lines(++group, c.terms);
        const std::optional<Decimal> sum = figure(
            group, d.roundedSum(QStringLiteral("Qty * 0.5"), Dialect::kAmountScale, Dialect::kPriceScale));
        ASSERT_TRUE(sum.has_value());
        EXPECT_EQ(sum->toString(), QString::fromLatin1(c.sum));
    }
}

// A sum no figure can hold fails as one out of range, in the words the
// program gives that class, never as a wrong figure: SQLite's own sum of
// integers and the exact sum alike. (PostgreSQL's numeric adds any of them.)
TEST_F(DbExactSum, ASumBeyondTheIntegersFailsOutOfRangeOnSqlite)
{
    if (conn().dialect().isPostgres())
        GTEST_SKIP() << "numeric adds without a bound";
    lines(1, {{"9000000000000", 2}});
    EXPECT_EQ(failureOf([&] { figure(1, conn().dialect().sum(QStringLiteral("Qty * 1e30"), 6)); }),
              DbError::OutOfRange);
    EXPECT_EQ(failureOf([&] {
                  conn().scalar(QStringLiteral("SELECT SUM(x) FROM (SELECT 9223372036854775807 AS x UNION ALL SELECT 1)"));
              }),
              DbError::OutOfRange);
    // Within the range the same lines add up.
    EXPECT_EQ(figure(1, conn().dialect().sum(QStringLiteral("Qty"), 6))->toString(), QStringLiteral("18000000000000"));
}
