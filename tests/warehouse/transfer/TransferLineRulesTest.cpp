#include "warehouse/transfer/TransferFixture.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/transfer/TransferLineRules.h"

using namespace ly;

// The transfer fixture (M1 plain with 10 in 01/A1, M2 batch-managed with 8
// of batch P1 in 01/A1) and M7, shelf-life managed with a plan price of 3,
// M8 stopped ("停用料"). Lines go from 01 to 02, both showing their area
// columns; business date 2024-04-15.
class DbTransferLineRules : public TransferDbTest {
protected:
    void SetUp() override
    {
        TransferDbTest::SetUp();
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M7")},
                                                        {QStringLiteral("MName"), QStringLiteral("保质料")},
                                                        {QStringLiteral("isbzqgl"), 1},
                                                        {QStringLiteral("planprice"), 3}});
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M8")},
                                                        {QStringLiteral("MName"), QStringLiteral("停用料")},
                                                        {QStringLiteral("stopflag"), 1}});
        ctx = context();
        where.warehouse1 = QStringLiteral("01");
        where.warehouse2 = QStringLiteral("02");
        where.areaShown1 = where.areaShown2 = true;
        where.businessDate = QDate(2024, 4, 15);
        where.today = QDate(2024, 4, 15);
        where.priceDecimals = 2;
        where.amountDecimals = 2;
    }

    BillOutcome check(TransferCells &cells, const char *key)
    {
        return checkTransferCell(conn(), ctx, where, cells, QString::fromLatin1(key));
    }
    // A line of `material` out of A1 into B1, as its material check leaves it.
    TransferCells line(const char *material, const char *quantity = "")
    {
        TransferCells c{{QStringLiteral("001"), QString::fromUtf8(material)},
                        {QStringLiteral("005"), QStringLiteral("货区A1")},
                        {QStringLiteral("900"), QStringLiteral("A1")},
                        {QStringLiteral("006"), QStringLiteral("货区B1")},
                        {QStringLiteral("903"), QStringLiteral("B1")},
                        {QStringLiteral("008"), QString::fromLatin1(quantity)}};
        if (*material) {
            EXPECT_TRUE(check(c, "001").ok) << material;
        }
        return c;
    }
    static QString v(const TransferCells &c, const char *key) { return c.value(QString::fromLatin1(key)); }

    WarehouseContext ctx;
    TransferLineContext where;
};

// Found by code or by name (the name replaced by the code), never stopped;
// a receiving warehouse priced by plan takes the material's plan price.
TEST_F(DbTransferLineRules, AMaterialIsFoundByCodeOrNameAndNeverStopped)
{
    const struct {
        const char *typed;
        const char *code; // "" refused
    } cases[] = {{"M1", "M1"}, {"样品", "M4"}, {"M8", ""}, {"停用料", ""}, {"无此物料", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TransferCells cells{{QStringLiteral("001"), QString::fromUtf8(c.typed)}};
        const BillOutcome o = check(cells, "001");
        if (*c.code == 0) {
            EXPECT_EQ(o.message, QStringLiteral("此物料编码不存在!"));
            EXPECT_EQ(o.column, QStringLiteral("001"));
        } else {
            ASSERT_TRUE(o.ok) << o.message.toStdString();
            EXPECT_EQ(v(cells, "001"), QString::fromLatin1(c.code));
        }
    }
    TransferCells other = line("M7", "2");
    EXPECT_EQ(v(other, "009"), QString());
    EXPECT_EQ(v(other, "902"), QStringLiteral("1"));
    where.priceMode2 = QStringLiteral("计划价法");
    TransferCells plan = line("M7", "2");
    EXPECT_EQ(v(plan, "009"), QStringLiteral("3"));
    EXPECT_EQ(v(plan, "011"), QStringLiteral("6.00"));
}

// A batch and a quantity ask for the material, the shown areas and the
// batch first, then the quantity's sign against its money, then the stock
// of the sending place; beyond it only where the options allow it and no
// batch is involved.
TEST_F(DbTransferLineRules, ABatchOrQuantityIsCheckedInOrderAgainstTheSendingStock)
{
    struct Case {
        const char *material, *area1, *area2, *batch, *quantity, *money;
        const char *key;
        int area, allow;
        const char *message, *column;
    };
    const char *beyond = "您要出库的数量大于现存量,现存量为:";
    const Case cases[] = {
        {"", "A1", "B1", "", "1", "", "008", 1, 0, "请先输入物料!", "001"},
        {"M1", "", "B1", "", "1", "", "008", 1, 0, "请先输入转出货区!", "005"},
        {"M1", "A1", "", "", "1", "", "007", 1, 0, "请先输入转入货区!", "006"},
        {"M1", "", "", "", "1", "", "008", 0, 0, "0", "008"}, // areas not managed: none asked for
        {"M2", "A1", "B1", "", "1", "", "008", 1, 0, "请先输入批号!", "007"},
        {"M2", "A1", "B1", "", "", "", "007", 1, 0, "", ""},
        {"M2", "A1", "B1", "P9", "1", "", "007", 1, 0, "此批号不存在!", "007"},
        {"M1", "A1", "B1", "", "0", "", "008", 1, 0, "数量不能为0!", "008"},
        {"M1", "A1", "B1", "", "", "", "008", 1, 0, "数量不能为0!", "008"},
        {"M1", "A1", "B1", "", "-1", "5", "008", 1, 0, "金额为正值,数量不允许为负值!", "008"},
        {"M1", "A1", "B1", "", "1", "-5", "008", 1, 0, "金额为负值,数量不允许为正值!", "008"},
        {"M1", "A1", "B1", "", "-1", "", "008", 1, 0, "调拨数量不能为负数!", "008"},
        {"M1", "A1", "B1", "", "12abc", "", "008", 1, 0, "数量必须为数字!", "008"},
        {"M1", "A1", "B1", "", "10", "", "008", 1, 0, "", ""},
        {"M1", "A1", "B1", "", "11", "", "008", 1, 0, "10", "008"},
        {"M1", "A1", "B1", "", "11", "", "008", 1, 1, "", ""},
        {"M1", "A2", "B1", "", "1", "", "008", 1, 0, "0", "008"}, // no stock row there
        {"M2", "A1", "B1", "P1", "8", "", "008", 1, 0, "", ""},
        {"M2", "A1", "B1", "P1", "9", "", "008", 1, 1, "8", "008"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.key + " " + c.quantity + " " + c.message);
        ctx.stockOptions[KF_Area] = c.area;
        ctx.stockOptions[KF_Allow] = c.allow;
        setOption("KF_Allow", c.allow); // the save's judgement reads the account set's
        TransferCells cells = line(c.material, c.quantity);
        cells[QStringLiteral("005")] = *c.area1 ? QStringLiteral("货区") + QLatin1String(c.area1) : QString();
        cells[QStringLiteral("900")] = QString::fromLatin1(c.area1);
        cells[QStringLiteral("006")] = *c.area2 ? QStringLiteral("货区") + QLatin1String(c.area2) : QString();
        cells[QStringLiteral("903")] = QString::fromLatin1(c.area2);
        cells[QStringLiteral("007")] = QString::fromLatin1(c.batch);
        cells[QStringLiteral("012")] = QString::fromLatin1(c.money);
        const BillOutcome o = check(cells, c.key);
        const QString message = QString::fromUtf8(c.message);
        const bool stockMessage = !message.isEmpty() && message.at(0).isDigit();
        EXPECT_EQ(o.message, stockMessage ? QString::fromUtf8(beyond) + message : message);
        EXPECT_EQ(o.column, QString::fromLatin1(c.column));
    }
    // A batch typed for a material without batches goes without a word; a
    // row that holds no line yet is not checked.
    TransferCells plain = line("M1", "1");
    plain[QStringLiteral("007")] = QStringLiteral("X");
    EXPECT_TRUE(check(plain, "007").ok);
    EXPECT_EQ(v(plain, "007"), QString());
    where.marked = false;
    TransferCells blank;
    EXPECT_TRUE(check(blank, "008").ok);
    EXPECT_TRUE(check(blank, "007").ok);
}

// What the stored transfer's own issue took from the place its save gives
// back first, so an edited transfer may take it again; nothing of it comes
// back for a new transfer. Either way the figure told is what the place
// holds before the save.
TEST_F(DbTransferLineRules, AnEditedTransfersOwnIssueCountsBack)
{
    TransferDraft d = trDraft();
    d.lines = {trLine("M1", "4")};
    trSaved(d);
    ASSERT_NE(d.outMainId, 0);
    const struct {
        long long issue;
        const char *quantity, *message;
    } cases[] = {{d.outMainId, "10", ""},
                 {d.outMainId, "11", "您要出库的数量大于现存量,现存量为:6"},
                 {0, "6", ""},
                 {0, "7", "您要出库的数量大于现存量,现存量为:6"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        where.issueId = c.issue;
        TransferCells cells = line("M1", c.quantity);
        EXPECT_EQ(check(cells, "008").message, QString::fromUtf8(c.message));
    }
}

// The stock limits of the sending place (the material's or the
// warehouse's) warn as the quantity is checked; the line passes either way.
TEST_F(DbTransferLineRules, StockLimitsOnlyWarn)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET LowStorage = 8 WHERE MNumber = 'M1'"));
    conn().execute(QStringLiteral("UPDATE Kf_NowQuan SET HighQuan = 0, LowQuan = 2 WHERE MNumber = 'M1'"));
    const struct {
        int alart, hlFlag;
        const char *quantity, *message;
    } cases[] = {{1, 0, "5", "库存低储,请检查库存量!"},
                 {1, 0, "1", ""},
                 {0, 0, "5", ""},
                 {1, 1, "5", ""},
                 {1, 1, "9", "库存低储,请检查库存量!"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " " + c.message);
        ctx.stockOptions[KF_Alart] = c.alart;
        ctx.stockOptions[KF_HLFlag] = c.hlFlag;
        TransferCells cells = line("M1", c.quantity);
        const int before = int(ui->texts().size());
        if (*c.message)
            ui->answer(ResultOk);
        EXPECT_TRUE(check(cells, "008").ok);
        const QStringList told = ui->texts().mid(before);
        EXPECT_EQ(told, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
}

// A changed quantity keeps the money and derives the price (and the plan
// money); a changed price derives the money; a changed money derives the
// price and never empties it; money and quantity keep one sign.
TEST_F(DbTransferLineRules, PricesAndMoneyFollowTheCellJustChanged)
{
    TransferCells c = line("M1");
    c[QStringLiteral("008")] = QStringLiteral("4");
    c[QStringLiteral("009")] = QStringLiteral("3");
    c[QStringLiteral("012")] = QStringLiteral("10");
    ASSERT_TRUE(check(c, "008").ok);
    EXPECT_EQ(v(c, "010"), QStringLiteral("2.50"));
    EXPECT_EQ(v(c, "011"), QStringLiteral("12.00"));
    c[QStringLiteral("010")] = QStringLiteral("3");
    ASSERT_TRUE(check(c, "010").ok);
    EXPECT_EQ(v(c, "012"), QStringLiteral("12.00"));
    c[QStringLiteral("012")] = QStringLiteral("6");
    ASSERT_TRUE(check(c, "012").ok);
    EXPECT_EQ(v(c, "010"), QStringLiteral("1.50"));
    c[QStringLiteral("012")] = QStringLiteral("-1");
    EXPECT_EQ(check(c, "012").message, QStringLiteral("数量为正值,金额不允许为负值!"));
    EXPECT_EQ(check(c, "012").column, QStringLiteral("012"));
    c[QStringLiteral("012")].clear();
    ASSERT_TRUE(check(c, "008").ok);
    EXPECT_EQ(v(c, "010"), QString()); // no money, no price
    c[QStringLiteral("008")].clear();
    c[QStringLiteral("010")] = QStringLiteral("2");
    c[QStringLiteral("012")] = QStringLiteral("8");
    ASSERT_TRUE(check(c, "012").ok);
    EXPECT_EQ(v(c, "010"), QStringLiteral("2")); // no quantity: the price stays
    where.amountDecimals = 0;
    c[QStringLiteral("008")] = QStringLiteral("5");
    c[QStringLiteral("010")] = QStringLiteral("2.4");
    ASSERT_TRUE(check(c, "010").ok);
    EXPECT_EQ(v(c, "012"), QStringLiteral("12."));
}

// With shelf lives managed, an expiry date of a shelf-life material is a
// date not before the business date; another material's is emptied; without
// them any text stays. A date before the material is told and emptied.
TEST_F(DbTransferLineRules, AnExpiryDateIsNotBeforeTheBusinessDate)
{
    const struct {
        const char *material, *typed;
        int quan;
        const char *message, *kept;
    } cases[] = {
        {"M7", "2024-04-15", 1, "", "2024-04-15"},
        {"M7", "2024/4/20", 1, "", "2024-04-20"},
        {"M7", "2024-04-14", 1, "失效日期不能小于系统登录日期!", ""},
        {"M7", "明天", 1, "非法公历日期!(格式:2024-04-15)", ""},
        {"M1", "2024-04-30", 1, "", ""},
        {"M7", "明天", 0, "", "明天"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.typed);
        ctx.stockOptions[KF_Quan] = c.quan;
        TransferCells cells = line(c.material);
        cells[QStringLiteral("013")] = QString::fromUtf8(c.typed);
        const BillOutcome o = check(cells, "013");
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
        if (o.ok) {
            EXPECT_EQ(v(cells, "013"), QString::fromUtf8(c.kept));
        } else {
            EXPECT_EQ(o.column, QStringLiteral("013"));
        }
    }
    TransferCells none{{QStringLiteral("013"), QStringLiteral("2024-05-01")}};
    ui->answer(ResultOk);
    EXPECT_TRUE(check(none, "013").ok);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请先输入物料编码!"));
    EXPECT_EQ(v(none, "013"), QString());
}

// A line leaves only with the batch of a batch-managed material.
TEST_F(DbTransferLineRules, ALineOfABatchManagedMaterialNeedsItsBatch)
{
    TransferCells m2 = line("M2", "1");
    BillOutcome o = checkTransferLine(ctx, m2);
    EXPECT_EQ(o.message, QStringLiteral("此物料是批次管理，批号不能为空!"));
    EXPECT_EQ(o.column, QStringLiteral("007"));
    m2[QStringLiteral("007")] = QStringLiteral("P1");
    EXPECT_TRUE(checkTransferLine(ctx, m2).ok);
    EXPECT_TRUE(checkTransferLine(ctx, line("M1", "1")).ok);
    ctx.stockOptions[KF_Batch] = 0;
    m2[QStringLiteral("007")].clear();
    EXPECT_TRUE(checkTransferLine(ctx, m2).ok);
}
