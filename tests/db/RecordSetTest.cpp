/*
 * Stores two rows in a table built from a schema text, reads them back with one query and checks
 * kinds, typed values and texts by column index. The same record set then fills a grid, which has
 * to show the same texts. The expected values are written once, whichever engine the fixture's
 * connection uses.
 */
#include "widgets/Grid.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

const char *kTable = R"(# typed values read back by index
table T_Typed  测试类型

Id     id
Code   code(10)
Qty    quantity
Price  price
Amt    amount
Flag   int
Day    date

primary key (Id)
)";

class DbRecordSet : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The table text has to be in the folder before load(), and the table applied before the
        // inserts. The connection gets a pointer to catalog_, which is why the catalog is a member
        // and not a local of SetUp.
        schema_.table(QStringLiteral("T_Typed"), kTable);
        catalog_ = schema_.load();
        applyCatalog(catalog_);
        conn().setCatalog(&catalog_);
        conn().insertRow(QStringLiteral("T_Typed"), {{"Id", 1099511627776LL}, {"Code", "A1"}, {"Qty", "12.5"},
                                                     {"Price", "0.12345678"}, {"Amt", "-1234567.8"}, {"Flag", 1},
                                                     {"Day", QDate(2024, 2, 29)}});
        // Price, Flag and Day are left out here, which gives the reads of absent values their row.
        conn().insertRow(QStringLiteral("T_Typed"), {{"Id", 2}, {"Code", "B2"}, {"Qty", "3"}, {"Amt", "0"}});
    }

    SchemaFolder schema_;
    Catalog catalog_;
};

} // namespace

TEST_F(DbRecordSet, ValuesByIndexReadTheSameOnBothEngines)
{
    // Ordering by Code makes A1 row 0 and B2 row 1; by Id they would swap, as 2 is below
    // 1099511627776.
    RecordSet rs = conn().query(QStringLiteral("SELECT Id, Code, Qty, Price, Amt, Flag, Day FROM T_Typed ORDER BY Code"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.fieldKind(0), RecordSet::FieldKind::Integer);
    EXPECT_EQ(rs.fieldKind(1), RecordSet::FieldKind::Text);
    EXPECT_EQ(rs.fieldKind(2), RecordSet::FieldKind::Decimal);
    // The query has columns 0 to 6; an index past them answers Other instead of failing.
    EXPECT_EQ(rs.fieldKind(99), RecordSet::FieldKind::Other);

    EXPECT_EQ(rs.toInt64(0, 0), 1099511627776LL); // beyond 32 bits
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("1099511627776"));
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("A1"));
    // Decimals print in their shortest form, never "12.500000" on one engine and "12.5" on the other.
    EXPECT_EQ(rs.text(0, 2), QStringLiteral("12.5"));
    EXPECT_EQ(rs.text(0, 3), QStringLiteral("0.12345678"));
    EXPECT_EQ(rs.text(0, 4), QStringLiteral("-1234567.8"));
    EXPECT_EQ(rs.text(1, 2), QStringLiteral("3"));
    EXPECT_EQ(rs.text(1, 4), QStringLiteral("0"));
    EXPECT_EQ(rs.dec(0, 4), Decimal::fromString(u"-1234567.8"));
    EXPECT_EQ(rs.dec(0, 3), Decimal::fromString(u"0.12345678"));
    EXPECT_TRUE(rs.toBool(0, 5));
    EXPECT_FALSE(rs.toBool(1, 5));
    EXPECT_EQ(rs.date(0, 6), QDate(2024, 2, 29));
    EXPECT_EQ(rs.text(0, 6), QStringLiteral("2024-02-29"));
    EXPECT_TRUE(rs.isNull(1, 6));
    EXPECT_FALSE(rs.date(1, 6).isValid());
    EXPECT_EQ(rs.text(1, 6), QString());
    EXPECT_EQ(rs.dec(1, 3), Decimal()); // NULL price reads 0

    // The grid shows the same texts from the block and formats them alike.
    Grid g;
    g.setCols(4);
    g.setFixedCols(0);
    // Row 0 is there before the append, so records 0 and 1 land in grid rows 1 and 2.
    g.setRows(1);
    g.setColFormat(2, QStringLiteral("#,##0.00"));
    // Each bind pairs a grid column with a field index: column 1 takes Qty (2), column 2 takes Amt
    // (4).
    g.AppendRecordSet(rs, GridFieldMap().bind(0, 1).bind(1, 2).bind(2, 4));
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("12.5"));
    EXPECT_EQ(g.TextDisplay(1, 2), QStringLiteral("-1,234,567.80"));
    EXPECT_EQ(g.TextDisplay(2, 2), QStringLiteral("0.00"));
}
