/*
 * Audits, unaudits, closes and reopens saved purchase orders in a test database and compares the
 * outcome with two stored facts: who audited and closed the order, and how much of a material is
 * on order. A refused action has to leave both as they were. The last two tests run competing
 * actions on separate connections and accept either winner, but never two.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "purchasing/orders/PurchaseOrderActions.h"

#include <mutex>

using ly::BillOutcome;
using ly::Decimal;
using ly::PurchaseOrderActions;

class DbPurchaseOrderActions : public PurchaseOrderDbTest {
protected:
    PurchaseOrderActions actions(const QString &op = QStringLiteral("001"))
    {
        return PurchaseOrderActions(conn(), context(op));
    }
    // Reads the order back as auditor, a bar, then closer, so that one comparison covers both: a
    // bar alone means neither is set.
    QString state(long long id)
    {
        auto rs = conn().query(QStringLiteral("SELECT Checker, CloseMan FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"),
                               {id});
        return rs.trimmed(u"Checker") + u'|' + rs.trimmed(u"CloseMan");
    }
};

TEST_F(DbPurchaseOrderActions, AuditRaisesAndUnauditLowersTheQuantityOnOrderExactly)
{
    // Starting P002 from 7 shows that audit adds to the quantity and unaudit subtracts from it.
    // Ten purchase units at a quarter make 2.5, so 7 becomes 9.5 and later 7 again; P001 goes from
    // 0 to 10 × 1000 = 10000 and back.
    conn().execute(QStringLiteral("UPDATE gy_material SET speakquan = 7 WHERE MNumber = 'P002'"));
    const long long id = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});

    ASSERT_TRUE(actions().audit(id));
    EXPECT_EQ(state(id), QStringLiteral("张经理|"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"9.5"));

    const BillOutcome again = actions().audit(id);
    EXPECT_FALSE(again);
    EXPECT_EQ(again.message, QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));

    ASSERT_TRUE(actions().unaudit(id));
    EXPECT_EQ(state(id), QStringLiteral("|"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal(7));
}

TEST_F(DbPurchaseOrderActions, StatesMoveOnlyAlongAuditCloseReopenUnaudit)
{
    const long long id = saveNew();
    // Turns an outcome into one text, so that a failing step prints its message and not a bare
    // false.
    const auto msg = [](const BillOutcome &o) { return o ? QStringLiteral("ok") : o.message; };
    // The three refusals run first on the same order, so any state they left behind would show in
    // the steps that follow.
    EXPECT_EQ(msg(actions().unaudit(id)), QStringLiteral("该单据尚未审核,不能弃审!"));
    EXPECT_EQ(msg(actions().close(id)), QStringLiteral("该单据尚未审核,不能关闭!"));
    EXPECT_EQ(msg(actions().reopen(id)), QStringLiteral("该单据没有关闭,不能恢复!"));
    EXPECT_EQ(msg(actions().audit(id)), QStringLiteral("ok"));
    EXPECT_EQ(msg(actions().close(id)), QStringLiteral("ok"));
    EXPECT_EQ(state(id), QStringLiteral("张经理|张经理"));
    EXPECT_EQ(msg(actions().close(id)), QStringLiteral("该单据已关闭,不能再关闭!"));
    EXPECT_EQ(msg(actions().unaudit(id)), QStringLiteral("该单据已关闭,不能弃审!"));
    // Closing leaves the 10000 on order in place; it is unaudit that takes it off.
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    EXPECT_EQ(msg(actions().reopen(id)), QStringLiteral("ok"));
    EXPECT_EQ(msg(actions().unaudit(id)), QStringLiteral("ok"));
    EXPECT_EQ(state(id), QStringLiteral("|"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
}

TEST_F(DbPurchaseOrderActions, ABrokenFactorFailsTheWholeAudit)
{
    const long long id = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
    // The divisor is set to zero after the save, so only the audit meets it. P001 could be posted
    // on its own, which is why its quantity is checked: one line that cannot be converted must
    // undo the others and leave the order unaudited.
    conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon2 = 0 WHERE MNumber = 'P002'"));
    const BillOutcome o = actions().audit(id);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("审核过程出现错误，恢复到审核前状态!"));
    EXPECT_EQ(state(id), QStringLiteral("|"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
}

TEST_F(DbPurchaseOrderActions, WithoutTheRightNothingHappens)
{
    const long long id = saveNew();
    // Queued before the call, because the refusal asks for its answer while the audit runs.
    ui->answer(ly::ResultOk);
    EXPECT_FALSE(actions(QStringLiteral("002")).audit(id));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});
    EXPECT_EQ(state(id), QStringLiteral("|"));
}

// Each workstation is a thread with a connection of its own.
TEST_F(DbPurchaseOrderActions, OfTwoAuditsAtOnceOneWinsAndTheQuantityMovesOnce)
{
    const long long id = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
    QStringList results;
    std::mutex m;
    // Works on the connection it is handed, not on conn(), and takes the lock only after the
    // audit, so that the two audits can overlap. The mutex guards just the shared list.
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int) {
        const BillOutcome o = PurchaseOrderActions(c, context()).audit(id);
        std::lock_guard lock(m);
        results << (o ? QStringLiteral("ok") : o.message);
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    results.sort();
    // Which thread wins is open, so results are counted. A second posting would bring P001 to
    // 20000.
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
}

TEST_F(DbPurchaseOrderActions, ADeleteRacingAnAuditLeavesOneOfThemDone)
{
    const long long id = saveNew({QStringLiteral("P001")});
    QStringList results;
    std::mutex m;
    // Workstation 0 audits, workstation 1 deletes. An exception in either would skip its append,
    // so the size check below catches that too.
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        const BillOutcome o = w == 0 ? PurchaseOrderActions(c, context()).audit(id)
                                     : ly::PurchaseOrderStore(c, context()).remove(id);
        std::lock_guard lock(m);
        results << (o ? QStringLiteral("ok") : o.message);
    });
    ASSERT_EQ(results.size(), 2);
    // The stored order tells who won; the sequence of the results only tells who got the lock
    // first.
    const bool exists = ly::PurchaseOrderStore(conn(), context()).exists(id);
    if (exists) {
        // The audit won: the quantity is on order and the delete was told.
        EXPECT_EQ(state(id), QStringLiteral("张经理|"));
        EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    } else {
        // With the order gone nothing may stay on order for it, since no unaudit could take it off
        // any more.
        EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    }
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
}
