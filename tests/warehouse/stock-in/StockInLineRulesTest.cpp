/*
 * Tests the rules for single cells of a receipt line without saving a receipt. A line is a map
 * from cell keys to text; checkStockInCell judges the cell named by the key and may rewrite others
 * in the same map. The tests fill a few cells, run one check and read the message, the refused
 * column or the changed cells. The settings in `ctx` and `where` feed these checks, so a test that
 * alters them midway changes the outcome of the checks that follow.
 */
#include "warehouse/stock-in/StockInFixture.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/stock-in/StockInLineRules.h"

using ly::StockInCells;

class DbStockInLineRules : public StockInDbTest {
protected:
    void SetUp() override
    {
        StockInDbTest::SetUp();
        conn().execute(QStringLiteral("UPDATE gy_material SET planprice = 2.5, MName = 'NE555', isbzqgl = 1 "
                                      "WHERE MNumber = 'M2'"));
        // This must come after the base SetUp, which gives every material the purchase attribute;
        // M3 loses it again here.
        conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 0, MName = 'LM358' WHERE MNumber = 'M3'"));
        ctx = stockInContext();
        // Turns on the expiry rules that the refusal test relies on; that test sets the option to
        // 0 near its end to see them lapse.
        ctx.stockOptions[ly::KF_Quan] = 1;
        where.warehouse = QStringLiteral("01");
        where.receiptDate = QDate(2024, 4, 15);
        where.today = QDate(2024, 4, 16);
        where.amountDecimals = 2;
        where.priceDecimals = 4;
    }
    // The check of `key` on a line of `cells`; the message, empty when passed.
    QString check(StockInCells &cells, const char *key)
    {
        return ly::checkStockInCell(conn(), ctx, where, cells, QString::fromLatin1(key)).message;
    }
    // A copy of the fixture's context, so changing an option here does not reach the stores made
    // by inStore().
    ly::StockInContext ctx;
    ly::StockInLineContext where;
};

// Covers a hit by code, a hit by name and the refusal of M3 under both its code and its name.
TEST_F(DbStockInLineRules, TheMaterialIsFoundByCodeOrNameOnlyWithThePurchaseAttribute)
{
    struct Case {
        const char *typed;
        const char *message;
        const char *code;
    };
    for (const Case &c : {Case{"M2", "", "M2"}, Case{"NE555", "", "M2"}, Case{"M3", "此物料编码不存在!", "M3"},
                          Case{"LM358", "此物料编码不存在!", "LM358"}}) {
        SCOPED_TRACE(c.typed);
        StockInCells cells{{QStringLiteral("001"), QString::fromLatin1(c.typed)}};
        EXPECT_EQ(check(cells, "001"), QString::fromUtf8(c.message));
        // A name that is found is replaced by its code, NE555 becoming M2, while a refused entry
        // stays as typed.
        EXPECT_EQ(cells.value(QStringLiteral("001")), QString::fromLatin1(c.code));
    }
    // Chosen without a quantity: the plan price, not the plan amount.
    StockInCells cells{{QStringLiteral("001"), QStringLiteral("M2")}, {QStringLiteral("013"), QStringLiteral("9")}};
    EXPECT_EQ(check(cells, "001"), QString());
    EXPECT_EQ(cells.value(QStringLiteral("012")), QStringLiteral("2.5"));
    EXPECT_EQ(cells.value(QStringLiteral("013")), QStringLiteral("9"));
    // M2 is batch-managed and the check marks that in cell 901, the cell that makes
    // checkStockInLine demand a batch number.
    EXPECT_EQ(cells.value(QStringLiteral("901")), QStringLiteral("True"));
    // Emptied: name, model and unit go, the rest stays.
    cells[QStringLiteral("001")].clear();
    // With a quantity present, emptying the material still passes, although typing a quantity on a
    // line without material is refused.
    cells[QStringLiteral("011")] = QStringLiteral("4");
    EXPECT_EQ(check(cells, "001"), QString());
    EXPECT_TRUE(cells.value(QStringLiteral("002")).isEmpty());
    EXPECT_EQ(cells.value(QStringLiteral("012")), QStringLiteral("2.5"));
    EXPECT_EQ(cells.value(QStringLiteral("901")), QStringLiteral("True"));
}

TEST_F(DbStockInLineRules, PricesAmountsAndPlanAmountsFollowTheQuantityReceived)
{
    // `expected` lists only the cells that matter to a case; changes to other cells go unnoticed.
    struct Case {
        const char *what;
        StockInCells cells;
        const char *key;
        QMap<QString, QString> expected;
    };
    const auto c = [](std::initializer_list<std::pair<QString, QString>> l) { return StockInCells(l); };
    // Price times quantity gives the amount at two decimals, 4 x 2.5 = 10.00, and amount over
    // quantity gives the price at four, 10 / 3 = 3.3333. When the quantity changes, the amounts
    // stay and the prices follow: 10 / 4 = 2.5000 and 6 / 4 = 1.5000. Without a quantity, a typed
    // price is cleared along with the amount, while a typed amount is kept and only the price is
    // cleared.
    const QVector<Case> cases{
        {"price without quantity", c({{"008", "3"}, {"009", "7"}}), "008", {{"008", ""}, {"009", ""}}},
        {"amount without quantity", c({{"008", "3"}, {"009", "7"}}), "009", {{"008", ""}, {"009", "7"}}},
        {"price with quantity", c({{"011", "4"}, {"008", "2.5"}}), "008", {{"009", "10.00"}}},
        {"amount with quantity", c({{"011", "3"}, {"009", "10"}}), "009", {{"008", "3.3333"}}},
        {"quantity keeps the amounts", c({{"001", "M1"}, {"011", "4"}, {"009", "10"}, {"013", "6"}}), "011",
         {{"008", "2.5000"}, {"009", "10"}, {"012", "1.5000"}, {"013", "6"}}},
        {"no amount, plan from price", c({{"001", "M1"}, {"011", "4"}, {"012", "2.5"}}), "011",
         {{"008", ""}, {"013", "10.00"}}},
        {"no plan at all", c({{"001", "M1"}, {"011", "4"}}), "011", {{"013", "0.00"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        StockInCells cells = k.cells;
        EXPECT_EQ(check(cells, k.key), QString());
        // A cell missing from the map reads as empty, so an expected "" accepts both a cleared and
        // an absent cell.
        for (auto it = k.expected.cbegin(); it != k.expected.cend(); ++it)
            EXPECT_EQ(cells.value(it.key()), it.value()) << it.key().toStdString();
    }
    where.amountDecimals = 0;
    StockInCells cells{{QStringLiteral("011"), QStringLiteral("4")}, {QStringLiteral("008"), QStringLiteral("3")}};
    EXPECT_EQ(check(cells, "008"), QString());
    // With zero decimals the text keeps its decimal point, so 4 x 3 reads "12." and not "12".
    EXPECT_EQ(cells.value(QStringLiteral("009")), QStringLiteral("12."));
}

// The column names the cell at fault, which need not be the one checked: a quantity typed without
// a material points to 001, not 011.
TEST_F(DbStockInLineRules, QuantityAndExpiryRefusalsNameTheirCell)
{
    struct Case {
        const char *what;
        StockInCells cells;
        const char *key;
        QString message;
        QString column;
    };
    const auto c = [](std::initializer_list<std::pair<QString, QString>> l) { return StockInCells(l); };
    // The receipt date of 15 April is the lower limit for the expiry, and that day itself passes
    // although `today` is the 16th. `today` shows up only as the sample date in the message about
    // a malformed date.
    const QVector<Case> cases{
        {"quantity first", c({{"011", "4"}}), "011", QStringLiteral("请先输入物料!"), QStringLiteral("001")},
        {"zero", c({{"001", "M1"}, {"011", "0"}}), "011", QStringLiteral("实收数量不能为0!"), QStringLiteral("011")},
        {"no expiry", c({{"902", "True"}}), "010", QStringLiteral("此物料为保质期管理的物料,失效日期不能为空!"),
         QStringLiteral("010")},
        {"not a date", c({{"902", "True"}, {"010", "2024-13-40"}}), "010",
         QStringLiteral("非法公历日期!(格式:2024-04-16)"), QStringLiteral("010")},
        {"before the receipt", c({{"902", "True"}, {"010", "2024-04-14"}}), "010",
         QStringLiteral("失效日期不能小于系统登陆日期!"), QStringLiteral("010")},
        {"on the receipt date", c({{"902", "True"}, {"010", "2024-04-15"}}), "010", QString(), QString()},
        {"area of another warehouse", c({{"005", "ZZ"}}), "005",
         QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!"), QStringLiteral("005")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        StockInCells cells = k.cells;
        // Called directly, since check() hands back the message alone and the column is needed
        // too.
        const ly::BillOutcome o = ly::checkStockInCell(conn(), ctx, where, cells, QString::fromLatin1(k.key));
        EXPECT_EQ(o.message, k.message);
        EXPECT_EQ(o.column, k.column);
    }
    // Without shelf-life management any text is kept.
    ctx.stockOptions[ly::KF_Quan] = 0;
    // The same 902 mark as in the table, but with the option off the text is not even read as a
    // date.
    StockInCells cells{{QStringLiteral("902"), QStringLiteral("True")}, {QStringLiteral("010"), QStringLiteral("soon")}};
    EXPECT_EQ(check(cells, "010"), QString());
    EXPECT_EQ(cells.value(QStringLiteral("010")), QStringLiteral("soon"));
    // The line's own rules as the operator leaves it.
    EXPECT_EQ(ly::checkStockInLine(ctx, true, StockInCells{}).message, QStringLiteral("仓库设置为货区管理,货区不能为空!"));
    // With false as the second argument the empty area is accepted, so the batch rule is the one
    // that answers.
    EXPECT_EQ(ly::checkStockInLine(ctx, false, StockInCells{{QStringLiteral("901"), QStringLiteral("True")}}).message,
              QStringLiteral("物料设置为批次管理,批号不能为空!"));
}
