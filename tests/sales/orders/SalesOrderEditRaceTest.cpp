#include "sales/orders/SalesOrderFixture.h"

#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderTotals.h"

#include <QThread>
#include <future>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::SalesOrderDraft;
using ly::SalesOrderStore;
using ly::SaveMode;

// Two workstations on one order: lost updates, locks held by another
// workstation, and a connection lost in the middle of a save.
class DbSalesOrderEditRaces : public SalesOrderDbTest {
protected:
    SalesOrderDraft loaded(Connection &c, long long id) { return SalesOrderStore(c, context()).load(id)->draft; }
    BillOutcome edit(Connection &c, SalesOrderDraft &d) { return SalesOrderStore(c, context()).save(d, SaveMode::Edit, {}); }
    QStringList lineCodes(long long id)
    {
        QStringList codes;
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT WareCode FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                                       "ORDER BY OrderBillSubId"),
                                        {id});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            codes << rs.trimmed(u"WareCode");
        return codes;
    }
    // A delivery of one M001 posted to the order on `c`, inside the caller's
    // transaction (which holds the order's lock until it ends).
    void deliver(Connection &c, long long id)
    {
        ASSERT_EQ(ly::addSalesOrderLineDelivered(c, id, 0, QStringLiteral("M001"), Decimal(1), Decimal(10), Decimal(70)), 1);
    }
};

TEST_F(DbSalesOrderEditRaces, TheSecondOfTwoEditorsIsRefusedInsteadOfReplacingTheFirstOnesLines)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    saveNew(d);
    auto other = openSecond();
    SalesOrderDraft mine = loaded(conn(), d.id);
    SalesOrderDraft theirs = loaded(*other, d.id);

    theirs.lines.removeLast();
    theirs.header.Remark = QStringLiteral("theirs");
    ASSERT_TRUE(edit(*other, theirs));
    theirs.header.Remark = QStringLiteral("theirs again"); // a saved copy goes on saving
    ASSERT_TRUE(edit(*other, theirs));

    mine.lines.append(draft({QStringLiteral("M003")}).lines);
    mine.header.Remark = QStringLiteral("mine");
    const BillOutcome o = edit(conn(), mine);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    EXPECT_EQ(lineCodes(d.id), QStringList{QStringLiteral("M001")});
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id}).toString(),
              QStringLiteral("theirs again"));

    // Opened again, the order saves.
    mine = loaded(conn(), d.id);
    mine.header.Remark = QStringLiteral("mine");
    ASSERT_TRUE(edit(conn(), mine));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id}).toString(),
              QStringLiteral("mine"));
}

// A delivery posts to the order between its load and the edit's save: the
// edit is refused and the delivered line stays. While the delivery is still
// open it holds the order, and the edit gives up after its lock wait.
TEST_F(DbSalesOrderEditRaces, AnEditRacingADeliveryNeverDropsTheDeliveredLines)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    saveNew(d);
    auto waiting = openImpatient();
    SalesOrderDraft mine = loaded(*waiting, d.id);
    mine.lines.removeFirst();

    auto other = openSecond();
    {
        ly::Transaction delivery(*other);
        deliver(*other, d.id);
        const BillOutcome o = edit(*waiting, mine);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QStringLiteral("其他用户正在处理该单据,请稍后再试!"));
        EXPECT_EQ(waiting->transDepth(), 0);
        delivery.commit();
    }
    const BillOutcome o = edit(*waiting, mine);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(lineCodes(d.id), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT ConsignQuantity FROM XS_OrderBillSub "
                                                        "WHERE OrderBillMainId = ? AND WareCode = 'M001'"),
                                         {d.id})),
              Decimal(1));
}

// The edit that waits for a delivery's lock reads the delivered totals the
// delivery leaves, not those it saw before it waited: it is refused and
// deletes no delivered line.
TEST_F(DbSalesOrderEditRaces, AnEditThatWaitedForADeliveryReadsTheTotalsItLeft)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    saveNew(d);
    const SalesOrderDraft mine = [&] {
        SalesOrderDraft m = loaded(conn(), d.id);
        m.lines.removeFirst();
        return m;
    }();
    auto other = openSecond();
    std::future<BillOutcome> save;
    {
        ly::Transaction delivery(*other);
        deliver(*other, d.id);
        const ly::ConnectionParams p = params();
        const ly::SalesOrderContext ctx = context();
        save = std::async(std::launch::async, [p, ctx, mine] {
            Connection c;
            c.open(p);
            SalesOrderDraft m = mine;
            return SalesOrderStore(c, ctx).save(m, SaveMode::Edit, {});
        });
        // Committed once the edit waits for the lock (PostgreSQL shows it);
        // the outcome is the same however long the edit takes to get there.
        if (isPostgres())
            for (int i = 0; i < 1000 && conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                                     "WHERE datname = current_database() "
                                                                     "AND wait_event_type = 'Lock' AND wait_event IN ('transactionid', 'tuple')"))
                                                .toInt() == 0;
                 ++i)
                QThread::msleep(10);
        delivery.commit();
    }
    const BillOutcome o = save.get();
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(lineCodes(d.id), (QStringList{QStringLiteral("M001"), QStringLiteral("M002")}));
}

// The connection is lost in the middle of a save: the operator reads that
// the account set's database could not be reached, not an unknown error, and
// the next save reaches the server again.
TEST_F(DbSalesOrderEditRaces, ALostConnectionDuringASaveSaysSoAndTheNextSaveGoesThrough)
{
    if (!isPostgres())
        GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    saveNew(d);
    SalesOrderDraft mine = loaded(conn(), d.id);
    mine.lines.removeLast();
    loseConnection(conn());
    BillOutcome o = edit(conn(), mine);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("帐套数据库连接失败!"));
    EXPECT_EQ(lineCodes(d.id).size(), 2);

    o = edit(conn(), mine);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(lineCodes(d.id), QStringList{QStringLiteral("M001")});
}

// Every document action maps the database's failures through one function.
TEST(DocumentFailure, SharedFailuresHaveTheirOwnMessagesAndTheRestTheActionsText)
{
    const QString fallback = QStringLiteral("存盘过程中出现未知错误，程序自动恢复保存前状态!");
    const struct {
        ly::DbError::Kind kind;
        const char *message;
    } cases[] = {
        {ly::DbError::ConnectionLost, "帐套数据库连接失败!"},
        {ly::DbError::Busy, "其他用户正在处理该单据,请稍后再试!"},
        {ly::DbError::Conflict, "该单据已被其他用户修改,请重新打开!"},
        {ly::DbError::Other, "存盘过程中出现未知错误，程序自动恢复保存前状态!"},
        {ly::DbError::InUse, "存盘过程中出现未知错误，程序自动恢复保存前状态!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ly::documentFailureMessage(ly::DbError(c.kind, QStringLiteral("driver text")), fallback),
                  QString::fromUtf8(c.message));
    EXPECT_EQ(ly::documentFailureMessage(ly::NumberingError(QStringLiteral("号已用完")), fallback), QStringLiteral("号已用完"));
    EXPECT_EQ(ly::documentFailureMessage(nullptr, fallback), fallback);
}
