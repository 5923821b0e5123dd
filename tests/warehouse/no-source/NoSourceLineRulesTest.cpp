/*
 * Runs the cell and line checks of documents without a source directly on a map of cells, with no
 * window and no document saved. A test starts from withMaterial, which lets the material check
 * fill the line, then sets further cells and calls check for the one just changed. The checks
 * answer with a message and the column at fault, and rewrite the cells in place. The member where
 * carries the warehouse, dates, decimals and colour into each cell check, so a test changes it
 * before the call it should affect.
 */
#include "warehouse/sell-out/SellOutFixture.h"

#include "core/AccountOptions.h"
#include "warehouse/no-source/NoSourceLineRules.h"

using namespace ly;

// The issue fixture (M1 plain with 100 in 01/A1, M2 batch-managed with 50 of
// batch B1 in 01/A1) and M8, a product found by its name "成品八", M9 an old
// material neither sold, produced nor made in the mill, M7 shelf-life
// managed. Business date 2024-04-15, documents dated 2024-04-20.
class DbNoSourceLineRules : public SellOutDbTest {
protected:
    void SetUp() override
    {
        SellOutDbTest::SetUp();
        // These receipts are the stock the issue cases are measured against: 100 of M1, and 50 of
        // M2 in batch B1.
        receipt({{"M1", "100", "A1"}, {"M2", "50", "A1", "B1"}});
        struct M {
            const char *code;
            const char *name;
            int produce, sale, shelf;
        };
        // Only M7 has the shelf-life flag, and M9 has neither the produced nor the sold one. The
        // plan price of 2 is behind the plan money expected below, such as 3 × 2 = 6.00.
        for (const M &m : {M{"M7", "M7", 1, 0, 1}, M{"M8", "成品八", 1, 0, 0}, M{"M9", "旧料", 0, 0, 0}})
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m.code)},
                                                            {QStringLiteral("MName"), QString::fromUtf8(m.name)},
                                                            {QStringLiteral("isproduce"), m.produce},
                                                            {QStringLiteral("issale"), m.sale},
                                                            {QStringLiteral("isbzqgl"), m.shelf},
                                                            {QStringLiteral("PlanPrice"), 2}});
        where.warehouse = QStringLiteral("01");
        where.businessDate = QDate(2024, 4, 15);
        where.documentDate = QDate(2024, 4, 20);
        where.priceDecimals = 2;
        where.amountDecimals = 2;
        where.areaColumnShown = true;
        where.today = QDate(2024, 4, 15);
    }

    // Sets the option on a copy of the fixture's context, so one call's value does not reach the
    // next.
    NoSourceContext ctx(int quan = 1) const
    {
        NoSourceContext c = context();
        c.stockOptions[KF_Quan] = quan;
        return c;
    }
    // The cells are passed by reference and come back changed, so successive calls on one map act
    // like successive edits of one line.
    BillOutcome check(const NoSourceDocumentKind &kind, NoSourceCells &cells, const char *key)
    {
        return checkNoSourceCell(conn(), kind, ctx(), where, cells, QString::fromLatin1(key));
    }
    // The line of `material` as its cell check leaves it.
    NoSourceCells withMaterial(const NoSourceDocumentKind &kind, const char *material)
    {
        // Column 900 holds the area's code and 005 its name; both are filled here so that later
        // checks have a place to look for stock. Quantity and batch are still missing.
        NoSourceCells c{{QStringLiteral("001"), QString::fromUtf8(material)}, {QStringLiteral("900"), QStringLiteral("A1")},
                        {QStringLiteral("005"), QStringLiteral("货区A1")}};
        EXPECT_TRUE(check(kind, c, "001").ok) << material;
        return c;
    }

    // Shared by the cell checks of one test; SetUp fills it anew for the next test.
    NoSourceLineContext where;
};

// Found by code or by name, the name replaced by the code; the finished-goods
// receipt takes only materials sold, produced or made in the mill, typed
// either way.
TEST_F(DbNoSourceLineRules, AMaterialIsFoundByCodeOrNameWithinItsKind)
{
    struct Case {
        const NoSourceDocumentKind *kind;
        const char *typed;
        const char *code; // "" refused
    };
    const Case cases[] = {
        {&productInKind(), "成品八", "M8"}, {&productInKind(), "M8", "M8"}, {&productInKind(), "旧料", ""},
        {&productInKind(), "M9", ""},       {&otherInKind(), "旧料", "M9"},  {&otherOutKind(), "M9", "M9"},
        {&otherOutKind(), "无此物料", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind->billCode.toStdString()) + " " + c.typed);
        // The quantity is there before the material is checked, so the material check itself has
        // to work out the plan money.
        NoSourceCells cells{{QStringLiteral("001"), QString::fromUtf8(c.typed)}, {QStringLiteral("007"), QStringLiteral("3")}};
        const BillOutcome o = check(*c.kind, cells, "001");
        // A refusal must name the material column, and the cells are not looked at further.
        if (*c.code == 0) {
            EXPECT_EQ(o.message, QStringLiteral("此物料编码不存在!"));
            EXPECT_EQ(o.column, QStringLiteral("001"));
            continue;
        }
        ASSERT_TRUE(o.ok) << o.message.toStdString();
        EXPECT_EQ(cells.value(QStringLiteral("001")), QString::fromLatin1(c.code));
        EXPECT_EQ(cells.value(QStringLiteral("011")), QStringLiteral("2"));    // plan price, plain
        EXPECT_EQ(cells.value(QStringLiteral("012")), QStringLiteral("6.00")); // × quantity
        EXPECT_EQ(cells.value(QStringLiteral("901")), QStringLiteral("False"));
    }
}

// Money stays when the quantity changes, a price needs a quantity, plan
// money is kept over plan price; with no decimals the point stays.
TEST_F(DbNoSourceLineRules, PricesAndMoneyFollowTheCellJustChanged)
{
    // The steps form one chain: each leaves the quantity, price and money that the next one starts
    // from.
    NoSourceCells c = withMaterial(otherInKind(), "M8");
    c[QStringLiteral("008")] = QStringLiteral("5");
    ASSERT_TRUE(check(otherInKind(), c, "008").ok);
    EXPECT_EQ(c.value(QStringLiteral("008")), QString()); // no quantity yet
    // The quantity of 10 meets the plan price 2 and gives plan money 20.00; the price was emptied
    // above, so there is no money yet.
    c[QStringLiteral("007")] = QStringLiteral("10");
    ASSERT_TRUE(check(otherInKind(), c, "007").ok);
    EXPECT_EQ(c.value(QStringLiteral("012")), QStringLiteral("20.00"));
    c[QStringLiteral("008")] = QStringLiteral("5");
    ASSERT_TRUE(check(otherInKind(), c, "008").ok);
    EXPECT_EQ(c.value(QStringLiteral("009")), QStringLiteral("50.00"));
    // Doubling the quantity keeps both amounts and recomputes both prices: 50 / 20 = 2.50 and 20 /
    // 20 = 1.00.
    c[QStringLiteral("007")] = QStringLiteral("20");
    ASSERT_TRUE(check(otherInKind(), c, "007").ok);
    EXPECT_EQ(c.value(QStringLiteral("008")), QStringLiteral("2.50"));
    EXPECT_EQ(c.value(QStringLiteral("009")), QStringLiteral("50.00"));
    EXPECT_EQ(c.value(QStringLiteral("011")), QStringLiteral("1.00")); // plan money 20 kept
    // Typing the money leaves the quantity alone and derives the price: 30 / 20 = 1.50.
    c[QStringLiteral("009")] = QStringLiteral("30");
    ASSERT_TRUE(check(otherInKind(), c, "009").ok);
    EXPECT_EQ(c.value(QStringLiteral("008")), QStringLiteral("1.50"));
    where.amountDecimals = 0;
    // 20 × 0.6 is 12, written with its point but no digits after it.
    c[QStringLiteral("008")] = QStringLiteral("0.6");
    ASSERT_TRUE(check(otherInKind(), c, "008").ok);
    EXPECT_EQ(c.value(QStringLiteral("009")), QStringLiteral("12."));
}

// The finished-goods receipt compares an expiry date with the business
// date, the other receipt with its own date; the issue keeps none.
TEST_F(DbNoSourceLineRules, AnExpiryDateIsComparedWithTheDateOfItsKind)
{
    struct Case {
        const NoSourceDocumentKind *kind;
        const char *material;
        const char *typed;
        const char *message; // "" accepted
        const char *kept;
    };
    const QString before = kExpiryBeforeDateMessage;
    // The same date, 2024-04-16, passes on the finished-goods receipt (business date 04-15) and is
    // refused on the other receipt (dated 04-20). A date equal to the one compared with passes on
    // both.
    const Case cases[] = {
        {&productInKind(), "M7", "2024-04-16", "", "2024-04-16"},
        {&productInKind(), "M7", "2024-04-15", "", "2024-04-15"},
        {&productInKind(), "M7", "2024-04-14", "before", ""},
        {&otherInKind(), "M7", "2024-04-16", "before", ""},
        {&otherInKind(), "M7", "2024-04-20", "", "2024-04-20"},
        {&otherInKind(), "M7", "", "此物料为保质期管理的物料,失效日期不能为空!", ""},
        {&otherInKind(), "M7", "明天", "非法公历日期!(格式:2024-04-15)", ""},
        {&otherInKind(), "M1", "2024-04-30", "", ""}, // no shelf life: emptied
        {&otherOutKind(), "M7", "2000-01-01", "", "2000-01-01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind->billCode.toStdString()) + " " + c.typed);
        // The material check has to come first, because it leaves the line's flags that tell
        // whether the material has a shelf life.
        NoSourceCells cells = withMaterial(*c.kind, c.material);
        cells[QStringLiteral("010")] = QString::fromUtf8(c.typed);
        const BillOutcome o = check(*c.kind, cells, "010");
        // The word "before" in the table stands for the shared message constant; other texts are
        // compared as written.
        const QString message = QString::fromUtf8(c.message) == u"before" ? before : QString::fromUtf8(c.message);
        EXPECT_EQ(o.message, message);
        // What the cell holds is checked only when the date was accepted.
        if (message.isEmpty()) {
            EXPECT_EQ(cells.value(QStringLiteral("010")), QString::fromUtf8(c.kept));
        }
    }
}

// An issue's quantity, batch and area against the stock of its place; a
// red issue brings goods back.
TEST_F(DbNoSourceLineRules, AnIssueLineIsCheckedAgainstItsStock)
{
    struct Case {
        const char *material;
        const char *key;
        const char *batch;
        const char *quantity;
        bool red;
        const char *message;
        const char *column;
    };
    // The limit is inclusive: 100 of 100 passes and 101 does not, while a red issue of 300 is not
    // held to the stock at all. Checking the batch cell also tests the quantity already typed, so
    // 51 of B1 is reported in column 007 although 006 was the cell checked.
    const Case cases[] = {
        {"M1", "007", "", "100", false, "", ""},
        {"M1", "007", "", "101", false, "您要出库的数量大于现存量,现存量为:100", "007"},
        {"M1", "007", "", "0", false, "数量不能为0!", "007"},
        {"M1", "007", "", "300", true, "", ""},
        {"M2", "007", "", "5", false, "请先输入批号!", "006"},
        {"M2", "006", "B9", "5", false, "此批号不存在!", "006"},
        {"M2", "006", "B1", "51", false, "您要出库的数量大于现存量,现存量为:50", "007"},
        {"M2", "007", "B1", "50", false, "", ""},
        {"", "007", "", "5", false, "请先输入物料!", "001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.key + " " + c.quantity);
        where.red = c.red;
        // Without a material the line starts with no cells at all, so the check must ask for the
        // material before anything else.
        NoSourceCells cells = *c.material ? withMaterial(otherOutKind(), c.material) : NoSourceCells{};
        cells[QStringLiteral("006")] = QString::fromLatin1(c.batch);
        cells[QStringLiteral("007")] = QString::fromLatin1(c.quantity);
        const BillOutcome o = check(otherOutKind(), cells, c.key);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
        EXPECT_EQ(o.column, QString::fromLatin1(c.column));
    }
    // A receipt takes any quantity and any batch.
    NoSourceCells in = withMaterial(otherInKind(), "M2");
    // The last case left where.red false, so this is a blue receipt. B9 is a batch refused to the
    // issue above, and 500 is well over the 50 in stock.
    in[QStringLiteral("006")] = QStringLiteral("B9");
    in[QStringLiteral("007")] = QStringLiteral("500");
    EXPECT_TRUE(check(otherInKind(), in, "006").ok);
    EXPECT_TRUE(check(otherInKind(), in, "007").ok);
}

// What a line needs before the cursor leaves it; only receipts keep expiry
// dates.
TEST_F(DbNoSourceLineRules, ALineNeedsItsAreaBatchAndExpiryDate)
{
    struct Case {
        const NoSourceDocumentKind *kind;
        const char *batchFlag, *shelfFlag, *area, *batch, *expiry;
        const char *message;
    };
    // The first row has both flags off, so the area is required whatever the material. The fourth
    // has a shelf-life material without a date and still passes, being an issue.
    const Case cases[] = {
        {&otherInKind(), "False", "False", "", "", "", "仓库设置为货区管理,货区不能为空!"},
        {&otherInKind(), "True", "False", "货区A1", "", "", "物料设置为批次管理,批号不能为空!"},
        {&productInKind(), "False", "True", "货区A1", "", "", "物料设置为保质期管理,失效日期不能为空!"},
        {&otherOutKind(), "False", "True", "货区A1", "", "", ""},
        {&otherInKind(), "True", "True", "货区A1", "B1", "2024-05-01", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The flags are written as the texts "True" and "False", as the material check leaves
        // them, so no material has to be looked up here.
        const NoSourceCells cells{{QStringLiteral("901"), QString::fromLatin1(c.batchFlag)},
                                  {QStringLiteral("902"), QString::fromLatin1(c.shelfFlag)},
                                  {QStringLiteral("005"), QString::fromUtf8(c.area)},
                                  {QStringLiteral("006"), QString::fromLatin1(c.batch)},
                                  {QStringLiteral("010"), QString::fromLatin1(c.expiry)}};
        EXPECT_EQ(checkNoSourceLine(*c.kind, ctx(), true, cells).message, QString::fromUtf8(c.message));
    }
}
