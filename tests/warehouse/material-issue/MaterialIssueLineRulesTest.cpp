/*
 * Runs the checks of a material issue's cells and lines against a real database, with stock that
 * receipts have put there. A test fills a map of cells, names the key of the cell just finished
 * and passes both to checkMaterialIssueCell, which answers with a message and a column and may
 * write other cells of the same map. The first test walks a table of independent cases. The second
 * feeds one map through two calls, so the amounts left by the first call are the input of the
 * second.
 */
#include "warehouse/material-issue/MaterialIssueFixture.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"

using ly::BillOutcome;
using ly::MaterialIssueCells;

class DbMaterialIssueLineRules : public MaterialIssueDbTest {};

// Each finished cell of a line against materials, areas, batches, the
// requisition's limit and the stock; 5 M1 and 3 M2 of batch B1 in A1.
TEST_F(DbMaterialIssueLineRules, EachCellIsCheckedAgainstWhatItNames)
{
    receipt({{"M1", "5"}, {"M2", "3", "A1", "B1"}});
    // S1 has a row in gy_material, yet its case expects the "does not exist" message: isPurchase =
    // 0 is enough to make a material unknown to an issue.
    conn().execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, isPurchase) VALUES ('S1', '样品', 0)"));
    const MaterialIssueCells plain{{"001", "M1"}, {"900", "A1"}, {"005", "货区A1"}, {"901", "False"}};
    const MaterialIssueCells batch{{"001", "M2"}, {"900", "A1"}, {"005", "货区A1"}, {"901", "True"}, {"006", "B1"}};
    // Takes the cells by value, so plain and batch stay as they are for the next case. A key
    // already present is replaced (006 goes from B1 to B9), a new one is added.
    const auto with = [](MaterialIssueCells c, std::initializer_list<std::pair<const char *, const char *>> more) {
        for (const auto &[k, v] : more)
            c[QString::fromLatin1(k)] = QString::fromUtf8(v);
        return c;
    };
    struct Case {
        const char *name;
        MaterialIssueCells cells;
        const char *key;
        int option = -1; // a stock option turned on
        bool red = false;
        QString message = {}; // '' = accepted
        const char *column = "";
    };
    const QString over = QStringLiteral("实发数量大于请领数量,不允许超限额领料!");
    const QString shortOf = QStringLiteral("您要出库的数量大于现存量,现存量为:");
    // The numbers keep the two limits apart. 4.5 is over the 4 asked but under the 5 in stock, so
    // only the requisition's limit can refuse it; 6 with no 007 cell has no such limit and meets
    // only the stock.
    const QVector<Case> cases{
        {"a material by its name", {{"001", "物料M1"}}, "001"},
        {"a material not purchased", {{"001", "样品"}}, "001", -1, false, QStringLiteral("此物料编码不存在!"), "001"},
        {"a quantity of 0", with(plain, {{"011", "0.00"}}), "011", -1, false, QStringLiteral("实发数量不能为0!"), "011"},
        {"as much as asked", with(plain, {{"007", "5"}, {"011", "5"}}), "011"},
        {"more than asked", with(plain, {{"007", "4"}, {"011", "4.5"}}), "011", -1, false, over, "011"},
        {"more than asked, allowed", with(plain, {{"007", "4"}, {"011", "4.5"}}), "011", ly::KF_Exceed},
        {"nothing asked: no limit", with(plain, {{"011", "5"}}), "011"},
        {"beyond the stock", with(plain, {{"011", "6"}}), "011", -1, false, shortOf + QStringLiteral("5"), "011"},
        {"beyond the stock, allowed", with(plain, {{"011", "6"}}), "011", ly::KF_Allow},
        {"a batch beyond it, never allowed", with(batch, {{"011", "4"}}), "011", ly::KF_Allow, false,
         shortOf + QStringLiteral("3"), "011"},
        // A red line gives goods back: the save takes it, a place with no
        // stock row yet too, and so does the cell.
        {"a red line where no stock row is", with(plain, {{"001", "M3"}, {"011", "1"}}), "011", -1, true},
        {"a red line back into stock", with(plain, {{"011", "9"}}), "011", -1, true},
        {"a batch without sources", with(batch, {{"006", "B9"}}), "006", -1, false, QStringLiteral("此批号不存在!"), "006"},
        {"a batch missing before the quantity", with(batch, {{"006", ""}, {"011", "1"}}), "011", -1, false,
         QStringLiteral("请先输入批号!"), "006"},
        {"an unknown cost object", with(plain, {{"014", "二车间"}}), "014", -1, false, QStringLiteral("此成本对象不存在!"), "014"},
        {"a project by its name", with(plain, {{"015", "扩建工程"}}), "015"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ly::MaterialIssueContext ctx = context();
        // ctx is a fresh context for each case. KF_Allow also lives in the table, so the update
        // below writes 1 or 0 every time and no case inherits it from the one before.
        if (c.option >= 0)
            ctx.stockOptions[c.option] = 1;
        // The cell asks the save's own judgement, which reads the account
        // set's option as the save does.
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KF_Allow'"),
                       {c.option == ly::KF_Allow ? QStringLiteral("1") : QStringLiteral("0")});
        const ly::MaterialIssueLineContext where{.warehouse = QStringLiteral("01"), .areaColumnShown = true, .red = c.red};
        // A copy, because the check writes into the cells and the case is const.
        MaterialIssueCells cells = c.cells;
        const BillOutcome o = ly::checkMaterialIssueCell(conn(), ctx, where, cells, QString::fromLatin1(c.key));
        EXPECT_EQ(o.message, c.message);
        // The column is where the entry has to be mended, not necessarily the finished cell: a
        // quantity typed without a batch is checked under 011 but points to 006.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(o.column, QString::fromLatin1(c.column));
        }
        // A material typed by name is replaced by its code in the same cell.
        if (c.message.isEmpty() && QByteArray(c.key) == "001") {
            EXPECT_EQ(cells.value(QStringLiteral("001")), QStringLiteral("M1"));
        }
        // The project's code goes into cell 904, apart from the name typed into 015.
        if (c.message.isEmpty() && QByteArray(c.key) == "015") {
            EXPECT_EQ(cells.value(QStringLiteral("904")), QStringLiteral("P1"));
        }
    }
}

// A changed quantity keeps the amounts and derives the prices from them; a
// line without a plan amount gets it from the plan price.
TEST_F(DbMaterialIssueLineRules, QuantityKeepsTheAmounts)
{
    // 100 in stock keeps the quantities 3 and 6 below from being refused.
    receipt({{"M1", "100"}});
    const ly::MaterialIssueLineContext where{.warehouse = QStringLiteral("01"), .areaColumnShown = true,
                                             .priceDecimals = 2, .amountDecimals = 2};
    // There is a price but no amount yet, so the amount is derived: 3 x 1.5 = 4.50.
    MaterialIssueCells c{{"001", "M1"}, {"900", "A1"}, {"005", "货区A1"}, {"012", "1.5"}, {"011", "3"}};
    ASSERT_TRUE(ly::checkMaterialIssueCell(conn(), context(), where, c, QStringLiteral("011")));
    EXPECT_EQ(c.value(QStringLiteral("013")), QStringLiteral("4.50"));
    // The map still holds the 4.50 from the first call. With 6 the amount stays and the price
    // becomes 4.50 / 6 = 0.75; the plan price 12 in 009 gives the plan amount 12 / 6 = 2.00 in
    // 008.
    c[QStringLiteral("011")] = QStringLiteral("6");
    c[QStringLiteral("009")] = QStringLiteral("12");
    ASSERT_TRUE(ly::checkMaterialIssueCell(conn(), context(), where, c, QStringLiteral("011")));
    EXPECT_EQ(c.value(QStringLiteral("013")), QStringLiteral("4.50"));
    EXPECT_EQ(c.value(QStringLiteral("012")), QStringLiteral("0.75"));
    EXPECT_EQ(c.value(QStringLiteral("008")), QStringLiteral("2.00"));

    // The second argument says whether areas are required. The next call passes false, so the
    // missing area is accepted there and the missing batch is what gets reported.
    EXPECT_EQ(ly::checkMaterialIssueLine(context(), true, {{"001", "M1"}}).message,
              QStringLiteral("仓库设置为货区管理,货区不能为空!"));
    EXPECT_EQ(ly::checkMaterialIssueLine(context(), false, {{"001", "M2"}, {"901", "True"}}).message,
              QStringLiteral("物料设置为批次管理,批号不能为空!"));
}
