/*
 * Exercises the rules of one opening stock row: how its figures recompute, what a line must hold,
 * and how a single cell is checked against the database. A row is a map from column key to text,
 * and the rules rewrite it in place, so the tests read the cells back as well as the returned
 * message. The first two groups need no connection, while the cell checks run on the fixture's
 * account set. The helpers supply the options and the warehouse context that the rules take as
 * arguments.
 */
#include "warehouse/opening/OpeningStockFixture.h"
#include "warehouse/opening/OpeningStockLineRules.h"

#include "core/AccountOptions.h"

using namespace ly;

namespace {

// All three kinds of management are on by default, so a test passes arguments only to switch some
// off.
std::array<int, 8> options(int area = 1, int batch = 1, int expiry = 1)
{
    // The braces zero the slots that are not set below; without them their values would be
    // indeterminate.
    std::array<int, 8> o{};
    o[KF_Area] = area;
    o[KF_Batch] = batch;
    o[KF_Quan] = expiry;
    return o;
}

OpeningStockLineContext where()
{
    OpeningStockLineContext w;
    w.warehouse = QStringLiteral("01");
    w.businessDate = QDate(2024, 4, 15);
    w.priceDecimals = 2;
    w.amountDecimals = 2;
    w.today = QDate(2024, 4, 15);
    return w;
}

} // namespace

// Quantity, price and amount follow each other as the cell that changed
// says: the amount is the product, an amount typed gives the price, a zero
// quantity or amount leaves the price.
TEST(OpeningStockLineRules, QuantityPriceAndAmountFollowEachOther)
{
    struct Case {
        const char *key, *quantity, *price, *amount;
        const char *wantPrice, *wantAmount;
    };
    // The price is not rounded before multiplying: 4 x 1.255 gives 5.02, where 1.26 would give
    // 5.04. A typed amount stays as typed: 10 / 3 gives the price 3.33, and the amount is not
    // turned back into 9.99.
    const Case cases[] = {
        {"007", "3", "2.5", "", "2.5", "7.50"},
        {"008", "4", "1.255", "", "1.255", "5.02"},
        {"007", "0", "2", "9", "2", ""},
        {"008", "3", "", "9", "", ""},
        {"009", "3", "", "10", "3.33", "10"},
        {"009", "0", "7", "10", "7", "10"},
        {"009", "3", "7", "0", "7", "0"},
    };
    for (const Case &c : cases) {
        OpeningStockCells cells{{"007", c.quantity}, {"008", c.price}, {"009", c.amount}};
        recalcOpeningStockRow(cells, QString::fromLatin1(c.key), 2, 2);
        EXPECT_EQ(cells.value("008"), QString::fromLatin1(c.wantPrice)) << c.key << " " << c.quantity;
        EXPECT_EQ(cells.value("009"), QString::fromLatin1(c.wantAmount)) << c.key << " " << c.quantity;
    }
}

// What a line needs before the cursor leaves it, while each is managed.
TEST(OpeningStockLineRules, ALineNeedsItsAreaBatchAndExpiryWhileTheyAreManaged)
{
    // This line lacks both batch and expiry date, so the messages below also fix the order: the
    // batch is asked for first.
    const OpeningStockCells batchLine{{"001", "M3"}, {"005", "货区A1"}, {"901", "True"}, {"902", "True"}};
    EXPECT_EQ(checkOpeningStockLine(options(), true, {{"001", "M1"}}).message, QStringLiteral("仓库设置为货区管理,货区不能为空!"));
    EXPECT_EQ(checkOpeningStockLine(options(), true, batchLine).message, QStringLiteral("此物料是批次管理,批号不能为空!"));
    OpeningStockCells withBatch = batchLine;
    withBatch["006"] = QStringLiteral("B1");
    EXPECT_EQ(checkOpeningStockLine(options(), true, withBatch).message, QStringLiteral("此物料是保质期管理,失效日期不能为空!"));
    // The flags in 901 and 902 still say True here; with the options off they demand nothing.
    EXPECT_TRUE(checkOpeningStockLine(options(0, 0, 0), false, batchLine));
}

class DbOpeningStockLineRules : public OpeningStockDbTest {
protected:
    BillOutcome check(OpeningStockCells &cells, const char *key, const std::array<int, 8> &opt = options())
    {
        return checkOpeningStockCell(conn(), opt, where(), cells, QString::fromLatin1(key));
    }
};

// A material by its code or name among those in use, an area among the
// warehouse's leaves, a batch or an expiry date only for a material that
// keeps it, an expiry date not before the business date.
TEST_F(DbOpeningStockLineRules, CellsAreCheckedAgainstTheMaterialsAndTheWarehouse)
{
    // The old batch and date must go when a material is entered, even though M3 keeps both. The
    // amount is filled in the same check: 2 x 1.5 gives 3.00.
    OpeningStockCells c{{"001", "物料M3"}, {"006", "OLD"}, {"010", "2030-01-01"}, {"007", "2"}, {"008", "1.5"}};
    ASSERT_TRUE(check(c, "001"));
    EXPECT_EQ(c.value("001"), QStringLiteral("M3"));
    EXPECT_EQ(c.value("901") + c.value("902"), QStringLiteral("TrueTrue"));
    EXPECT_EQ(c.value("006") + c.value("010"), QString());
    EXPECT_EQ(c.value("009"), QStringLiteral("3.00"));

    for (const char *stopped : {"M9", "物料M9", "MX"}) {
        OpeningStockCells s{{"001", stopped}};
        EXPECT_EQ(check(s, "001").message, QStringLiteral("此物料编码不存在!")) << stopped;
    }
    // A exists but is the parent of A1 and A2, so it is refused in the same words as an unknown
    // area.
    for (const char *area : {"A", "Z9"}) {
        OpeningStockCells a{{"001", "M1"}, {"005", area}};
        EXPECT_EQ(check(a, "005").message, QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!")) << area;
    }
    OpeningStockCells a{{"001", "M1"}, {"005", "货区A2"}};
    ASSERT_TRUE(check(a, "005"));
    // An area typed by name leaves its code in 900.
    EXPECT_EQ(a.value("900"), QStringLiteral("A2"));

    // A batch typed before the material is told and emptied, yet the outcome counts as success, so
    // a message alone does not mean refusal.
    OpeningStockCells early{{"006", "B1"}};
    const BillOutcome told = check(early, "006");
    EXPECT_TRUE(told);
    EXPECT_EQ(told.message, QStringLiteral("请先输入物料编码!"));
    EXPECT_EQ(early.value("006"), QString());
    OpeningStockCells plain{{"001", "M1"}, {"901", "False"}, {"006", "B1"}};
    ASSERT_TRUE(check(plain, "006"));
    EXPECT_EQ(plain.value("006"), QString());

    // The business date itself is still accepted; the day before it is the first one refused.
    OpeningStockCells expiry{{"001", "M3"}, {"902", "True"}, {"010", "2024-04-15"}};
    EXPECT_TRUE(check(expiry, "010"));
    expiry["010"] = QStringLiteral("2024-04-14");
    EXPECT_EQ(check(expiry, "010").message, QStringLiteral("失效日期不能小于系统登录日期!"));
    OpeningStockCells negative{{"001", "M1"}, {"007", "-2"}};
    EXPECT_EQ(check(negative, "007").message, QStringLiteral("期初数量不能为负数!"));
}
