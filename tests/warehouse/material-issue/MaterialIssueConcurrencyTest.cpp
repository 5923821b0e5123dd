/*
 * Races two workstations over the same requisition or stock and checks that exactly one wins. The
 * shared rows are prepared on the fixture's connection, then each thread opens its own and waits
 * at a latch before acting. Both results are collected before the stock, the reservation and the
 * overall consistency are checked.
 */
#include "warehouse/material-issue/MaterialIssueFixture.h"

#include "db/Connection.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::MaterialIssueDraft;

namespace {

// Only the start of the message: the bill number that follows depends on the run.
const QString kSaved = QStringLiteral("单据存盘完毕! 单据号:");

} // namespace

// Each workstation is a thread with a connection of its own.
class DbMaterialIssueConcurrency : public MaterialIssueDbTest {
protected:
    // Parameters and function are copied into the thread, but whatever the function captures by
    // reference must outlive the future. An exception in the thread comes out of get().
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ly::ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
    // Two workstations save at once; both messages, sorted.
    QStringList saveTwice(const MaterialIssueDraft &a, const MaterialIssueDraft &b)
    {
        // Declared before the futures, whose destructors wait for their threads, so the latch
        // outlives both users. The connections are already open when it is reached, which keeps
        // connecting time out of the race.
        std::latch start(2);
        const auto save = [&](const MaterialIssueDraft &d) {
            return workstation([&, d](ly::Connection &c) {
                // The captured draft is const, and save needs one it can change.
                MaterialIssueDraft mine = d;
                start.arrive_and_wait();
                return storeOn(c).save(mine).message;
            });
        };
        auto x = save(a);
        auto y = save(b);
        QStringList r{x.get(), y.get()};
        // Either thread may win, so sorting gives the messages a fixed place: "(" sorts before
        // "单", and "单" before "您".
        r.sort();
        return r;
    }
};

TEST_F(DbMaterialIssueConcurrency, TwoIssuesOfARequisitionsRemainderNeverIssueBeyondIt)
{
    receipt({{"M1", "100"}});
    const long long req = requisition({{"M1", "10"}});
    MaterialIssueDraft d = filled(req);
    // Stock is ample, so only the requisition limits: 6 + 6 exceeds 10. The winner leaves 4
    // reserved.
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("6"));
    const QStringList r = saveTwice(d, d);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], QStringLiteral("(第 1 行分录)-实发数量大于请领数量,不允许超限额领料!"));
    EXPECT_TRUE(r[1].startsWith(kSaved)) << r[1].toStdString();
    EXPECT_EQ(issued(req, 1), QStringLiteral("6"));
    EXPECT_EQ(reserved("M1"), QStringLiteral("4"));
    expectConsistent("after the race");
}

TEST_F(DbMaterialIssueConcurrency, TwoIssuesOfTheLastStockLeaveItAtZero)
{
    receipt({{"M1", "10"}, {"M2", "10", "A1", "B1"}});
    MaterialIssueDraft d = draft();
    // Both lines would fall short for the second issue. It is refused on M2, with 10 - 6 = 4 left
    // for its 6, and that 4 must survive the refusal.
    d.lines = {line("M2", "6", 0, "A1", "B1"), line("M1", "10")};
    const QStringList r = saveTwice(d, d);
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0].startsWith(kSaved)) << r[0].toStdString();
    EXPECT_EQ(r[1], QStringLiteral("您要出库的数量大于现存量,现存量为:4"));
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("4"));
    expectConsistent("after the race");
}

// The unaudit and the issue queue on the requisition's header: either the
// issue went first and the unaudit is refused, or the unaudit went first and
// the issue finds the requisition no longer audited.
TEST_F(DbMaterialIssueConcurrency, AnUnauditRacingAnIssueEndsInOneOfThem)
{
    receipt({{"M1", "100"}});
    const long long req = requisition({{"M1", "10"}});
    MaterialIssueDraft d = filled(req);
    // Issuing 4 of 10 leaves 6 reserved if the issue wins; a winning unaudit releases the whole
    // 10, leaving 0.
    d.lines[0].quantity = *ly::Decimal::parse(QStringLiteral("4"));
    std::latch start(2);
    auto issue = workstation([&, d](ly::Connection &c) {
        MaterialIssueDraft mine = d;
        start.arrive_and_wait();
        return storeOn(c).save(mine);
    });
    auto unaudit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return unauditRequisition(req, &c);
    });
    const BillOutcome saved = issue.get();
    const BillOutcome unaudited = unaudit.get();
    // Exactly one may succeed; both succeeding or both failing is an error.
    ASSERT_NE(bool(saved), bool(unaudited)) << saved.message.toStdString() << " / " << unaudited.message.toStdString();
    if (saved) {
        EXPECT_EQ(unaudited.message, QStringLiteral("该单据已被使用,不能弃审!"));
        EXPECT_EQ(reserved("M1"), QStringLiteral("6"));
    } else {
        EXPECT_EQ(saved.message, QStringLiteral("领料申请单不存在或未审核!"));
        EXPECT_EQ(reserved("M1"), QStringLiteral("0"));
    }
    expectConsistent("after the race");
}
