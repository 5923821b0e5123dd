/*
 * Runs the sales issue store against a database: first the stock procedure alone, then saving,
 * loading and removing issues that post through it. The store tests put stock in with receipt(),
 * create deliveries or returns, and fill or build a SellOutDraft for the store. They then check
 * figures that must move together: the stock of a place, the issued quantity on the source line
 * and the stored document.
 */
#include "warehouse/SellOutFixture.h"

#include "db/Connection.h"

#include <functional>

using ly::BillOutcome;
using ly::RecordSet;
using ly::SellOutDraft;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

class DbSellOut : public SellOutDbTest {};

TEST_F(DbSellOut, KF_SP_ChangeQuanMovesOnePlaceAndRefusesNegativeStockUnlessAllowed)
{
    ly::Connection &c = conn();
    // Warehouse, area, material and batch together name one place with its own balance. Direction
    // 0 adds the signed quantity and direction 1 subtracts it, so 5 and then -2 under direction 1
    // give 7.
    const auto change = [&](const char *area, const char *batch, const char *q, int direction) {
        c.callProc(QStringLiteral("KF_SP_ChangeQuan"), {QStringLiteral("01"), QString::fromLatin1(area),
                                                        QStringLiteral("M1"), QString::fromLatin1(batch),
                                                        QString::fromLatin1(q), direction});
    };
    change("", "", "5", 0);
    change("", "", "-2", 1); // a red issue raises the stock
    change("A1", "B1", "4", 0);
    change("A1", "B1", "-1", 0);
    // The blank place holds 7, not 10: the 3 in area A1, batch B1 (4 - 1) are not summed into it.
    EXPECT_EQ(stock("M1", "", ""), QStringLiteral("7"));
    EXPECT_EQ(stock("M1", "A1", "B1"), QStringLiteral("3"));

    try {
        change("", "", "8", 1);
        ADD_FAILURE() << "issued beyond the stock";
    } catch (const ly::StockShortage &e) {
        EXPECT_EQ(e.message(), QStringLiteral("您要出库的数量大于现存量,现存量为:7"));
    }
    setOption("KF_Allow", 1);
    // The same 8 now goes through, and 7 - 8 = -1 also shows that the refused call left the
    // balance at 7.
    change("", "", "8", 1);
    EXPECT_EQ(stock("M1", "", ""), QStringLiteral("-1"));
    // A batch never goes below zero, whatever the option says.
    EXPECT_THROW(change("A1", "B1", "4", 1), ly::StockShortage);
}

TEST_F(DbSellOut, SavingFromADeliveryPostsEachLineToItsOwnDeliveryLine)
{
    receipt({{"M1", "100", "A1"}, {"M3", "1000", "A2"}});
    // Two delivery lines of one material: each issue line counts against its own.
    const long long dlv = delivery({{"M1", "10"}, {"M1", "20"}, {"M3", "5"}});
    SellOutDraft d = draft();
    ASSERT_TRUE(store().fillFromSource(dlv, d));
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(s(d.lines[2].quantity.toString()), "500"); // 5 sales units of 100
    d.lines[0].area = QStringLiteral("A1");
    d.lines[1].area = QStringLiteral("A1");
    d.lines[1].quantity = *ly::Decimal::parse(QStringLiteral("15"));
    d.lines[2].area = QStringLiteral("A2");
    d.lines[2].quantity = *ly::Decimal::parse(QStringLiteral("300"));
    const BillOutcome o = store().save(d);
    ASSERT_TRUE(o) << s(o.message);
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    EXPECT_FALSE(d.number.isEmpty());
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("10"));
    EXPECT_EQ(issued(dlv, 2), QStringLiteral("15"));
    EXPECT_EQ(issued(dlv, 3), QStringLiteral("3"));
    EXPECT_EQ(stock("M1"), QStringLiteral("75"));
    EXPECT_EQ(stock("M3", "A2"), QStringLiteral("700"));
    EXPECT_EQ(nowStorage("M3"), QStringLiteral("700"));

    // Stored as the operator saved it, with the header of the delivery.
    const std::optional<SellOutDraft> back = store().load(d.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->consignBillId, dlv);
    EXPECT_EQ(back->customer, QStringLiteral("C1"));
    EXPECT_EQ(back->maker, QStringLiteral("张仓管"));
    EXPECT_EQ(s(back->lines[1].quantity.toString()), "15");
    EXPECT_EQ(back->lines[1].consignSubId, 2);
    expectConsistent("after the save");
}

// The draft holds a positive 6, while FactIssueQuan and the return's issued figure hold -6.
// Issuing -6 raises the stock from 10 to 16, and remove() must take back both the stock and the
// issued figure.
TEST_F(DbSellOut, ARedIssueFromAReturnStoresNegativeQuantitiesAndBringsStockBack)
{
    receipt({{"M1", "10", "A1"}});
    const long long ret = delivery({{"M1", "-10"}}, true);
    SellOutDraft d = draft(true);
    ASSERT_TRUE(store().fillFromSource(ret, d));
    ASSERT_EQ(d.lines.size(), 1);
    d.lines[0].area = QStringLiteral("A1");
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("6"));
    saved(d);
    EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT FactIssueQuan FROM Gy_InoutSub "
                                                                     "WHERE InOutMainID = ?"),
                                                      {d.id}))
                  .toString(),
              QStringLiteral("-6"));
    EXPECT_EQ(stock("M1"), QStringLiteral("16"));
    EXPECT_EQ(issued(ret, 1), QStringLiteral("-6"));
    ASSERT_TRUE(store().remove(d.id));
    EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    EXPECT_EQ(issued(ret, 1), QStringLiteral("0"));
    // A return is not a source for a blue issue, nor a delivery for a red one.
    SellOutDraft blue = draft();
    EXPECT_FALSE(store().fillFromSource(ret, blue));
}

// After every step of every sequence the running totals equal what the
// rebuild and the stored documents give.
TEST_F(DbSellOut, PostingInvariantHoldsAfterEverySequenceOfSavesResavesAndDeletes)
{
    // Batch B1 of M2 arrives as 30 and then 20, so the blue issue's 35 is more than either receipt
    // line can cover alone.
    const long long r1 = receipt({{"M1", "50", "A1"}, {"M2", "30", "A1", "B1"}, {"M2", "30", "A2", "B2"}});
    receipt({{"M2", "20", "A1", "B1"}, {"M1", "40", "A2"}});
    const long long dlv = delivery({{"M1", "60"}, {"M2", "70"}});
    const long long ret = delivery({{"M1", "-5"}, {"M2", "-5"}}, true);
    // Taken once the source documents exist but before any issue, so a sequence that deletes all
    // its issues must come back to it.
    const std::map<QString, QString> before = totals();

    // ids is a stack of the issues alive in one sequence: a creating step pushes, a re-save works
    // on the last and a delete pops it, so a red issue goes before its blue one.
    struct Step {
        const char *what;
        std::function<void(QVector<long long> &ids)> run;
    };
    const auto blue = [&](QVector<long long> &ids) {
        SellOutDraft d = draft();
        d.consignBillId = dlv;
        d.lines = {line("M1", "20", "A1", "", 1), line("M2", "35", "A1", "B1", 2), line("M2", "10", "A2", "B2", 2)};
        ids << saved(d);
    };
    const auto resave = [&](QVector<long long> &ids) {
        SellOutDraft d = *store().load(ids.last());
        d.lines.removeLast();
        d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("12"));
        d.lines.append(line("M1", "8", "A2", "", 1));
        ASSERT_TRUE(store().save(d));
    };
    const auto unchanged = [&](QVector<long long> &ids) {
        SellOutDraft d = *store().load(ids.last());
        ASSERT_TRUE(store().save(d));
    };
    const auto red = [&](QVector<long long> &ids) {
        SellOutDraft d = draft(true);
        d.consignBillId = ret;
        d.lines = {line("M1", "5", "A1", "", 1), line("M2", "3", "A1", "B1", 2)};
        ids << saved(d);
    };
    const auto remove = [&](QVector<long long> &ids) { ASSERT_TRUE(store().remove(ids.takeLast())); };
    const auto byHand = [&](QVector<long long> &ids) {
        SellOutDraft d = draft();
        d.lines = {line("M1", "3", "A2"), line("M2", "1", "A2", "B2")};
        ids << saved(d);
    };
    const QVector<QVector<Step>> sequences{
        {{"blue", blue}, {"re-save with changed lines", resave}, {"delete", remove}},
        {{"blue", blue}, {"re-save unchanged", unchanged}, {"re-save changed", resave}, {"delete", remove}},
        // A red issue gives a batch back to the lines it was issued from.
        {{"blue", blue}, {"red", red}, {"re-save the red", unchanged}, {"delete the red", remove}, {"delete", remove}},
        {{"typed by hand", byHand}, {"re-save", unchanged}, {"delete", remove}},
    };
    for (const QVector<Step> &seq : sequences) {
        QVector<long long> ids;
        for (const Step &step : seq) {
            // A failed ASSERT inside a step returns from that lambda only, so the check below
            // still runs and names the step.
            step.run(ids);
            expectConsistent(step.what);
        }
        // Every sequence ends with a delete: everything is as before it.
        EXPECT_EQ(totals(), before);
    }
    // Both receipts of the batch are back, 30 + 20. The first receipt's own line must still read
    // 30, since issuing from it may not alter what was received.
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("50"));
    EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT FactReceiptQuan FROM Gy_InoutSub "
                                                                     "WHERE InOutMainID = ? AND InOutSubID = 2"),
                                                      {r1}))
                  .toString(),
              QStringLiteral("30"));
}
