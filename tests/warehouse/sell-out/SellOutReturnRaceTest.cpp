/*
 * Races two actions on one sales return, saving its red issue and unauditing it, from two threads
 * with a connection each. The fixture's own connection prepares the data beforehand and, once both
 * threads are done, reads back what was stored. Either action may win, so the checks branch on the
 * outcome.
 */
#include "warehouse/sell-out/SellOutFixture.h"

#include "sales/returns/ReturnActions.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::SellOutDraft;

// A return's unaudit and the save of its red issue, each on a workstation of
// its own: both lock the return's header and lines first, so one of them
// finds what the other did.
class DbSellOutReturnRace : public SellOutDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        // Taken on the calling thread and copied into the task, so the worker opens its connection
        // without touching the fixture.
        const ly::ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
};

TEST_F(DbSellOutReturnRace, AnUnauditRacingTheRedIssueOfItsReturnEndsInOneOfThem)
{
    receipt({{"M1", "10", "A1"}});
    const long long ret = delivery({{"M1", "-10"}}, true);
    SellOutDraft d = draft(true);
    ASSERT_TRUE(store().fillFromSource(ret, d));
    d.lines[0].area = QStringLiteral("A1");
    // The return line is -10 but the red draft carries a positive quantity; 6 of 10 issues it only
    // in part.
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("6"));
    // The operator who unaudits it is the salesperson of its customer.
    conn().insertRow(QStringLiteral("Gy_Person"),
                     {{QStringLiteral("PersonCode"), QStringLiteral("001")}, {QStringLiteral("PersonName"), QStringLiteral("张仓管")}});
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '001' WHERE CusCode = 'C1'"));
    ly::ReturnContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    // Counts both workers, each arriving after its connection is open, so connection time does not
    // decide the winner.
    std::latch start(2);
    auto issue = workstation([&](ly::Connection &c) {
        // save takes a non-const draft, so the worker hands it a copy and leaves the shared one
        // unchanged.
        SellOutDraft x = d;
        start.arrive_and_wait();
        return storeOn(c).save(x);
    });
    auto unaudit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return ly::ReturnActions(c, ctx).unaudit(ret);
    });
    const BillOutcome issued = issue.get();
    const BillOutcome unaudited = unaudit.get();
    // Fails if both succeed as well as if both are refused.
    ASSERT_NE(bool(issued), bool(unaudited)) << issued.message.toStdString() << " / " << unaudited.message.toStdString();
    const QString checker =
        conn().scalar(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {ret}).toString();
    if (issued) {
        EXPECT_EQ(unaudited.message, QStringLiteral("该退货单已退货,不允许弃审!"));
        EXPECT_FALSE(checker.isEmpty());
    } else {
        EXPECT_TRUE(checker.isEmpty());
        // A refused save must leave no issue header pointing at the return.
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE ConsignBillID = ?"), {ret}).toInt(), 0);
    }
    expectConsistent("after the race");
}
