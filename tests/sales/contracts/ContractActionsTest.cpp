/*
 * Runs audit, unaudit, close and reopen on stored contracts and checks both the message returned
 * and the columns left behind. A contract's state is read from its Checker and Closer columns,
 * where empty text means not audited or not closed; an audit also rewrites the customer's price
 * rows from the stored lines. The first tests use the fixture's connection alone, while the later
 * ones set a second thread with its own connection against it. In those that hold the contract's
 * lock, the holder has to commit before the other's result is fetched, or the test would wait on
 * itself.
 */
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractFixture.h"
#include "sales/orders/SalesOrderStore.h"

#include <chrono>
#include <future>
#include <latch>

using ly::BillOutcome;
using ly::ContractActions;
using namespace std::chrono_literals;

class DbContractActions : public ContractDbTest {
protected:
    ContractActions actions(const QString &op = QStringLiteral("001")) { return ContractActions(conn(), context(op)); }
    // Seeds a price of 1 at quantity 1, values the audits below do not produce, so a row that
    // still shows 1 is one the audit left alone.
    void priceRow(long long id, const char *cus, const char *ware)
    {
        conn().insertRow(QStringLiteral("Xs_PriceList"), {{QStringLiteral("PriceListId"), id},
                                                          {QStringLiteral("CusCode"), QString::fromLatin1(cus)},
                                                          {QStringLiteral("WareCode"), QString::fromLatin1(ware)},
                                                          {QStringLiteral("Quantity"), 1},
                                                          {QStringLiteral("CapitalUnitTaxPrice"), 1}});
    }
    // Read through Decimal so the expectations can be exact text such as 10 or 640 rather than a
    // comparison of floating values.
    QString price(const char *cus, const char *ware)
    {
        return ly::Decimal::fromVariant(value(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList "
                                                             "WHERE CusCode = ? AND WareCode = ?"),
                                              {QString::fromLatin1(cus), QString::fromLatin1(ware)}))
            .toString();
    }
};

TEST_F(DbContractActions, TheAuditReplacesTheCustomersPricesFromTheStoredLines)
{
    // Row 7 matches customer and goods and has to be replaced. Row 8 shares the goods but not the
    // customer, and row 9 the customer but not the goods, so both have to survive the first audit.
    priceRow(7, "C001", "M001");
    priceRow(8, "C002", "M001");
    priceRow(9, "C001", "M003");
    ly::ContractDraft d = contract({QStringLiteral("M001"), QStringLiteral("M002")});
    // Flag "1" divides by the rate: 80 at rate 8 is stored in the price list as 10.
    d.header.setField(ly::CFieldExchangeRate, QStringLiteral("8"), QStringLiteral("1"));
    d.lines[0].setCell(u"006", QStringLiteral("80"));
    d.lines[1].setCell(u"006", QString()); // no price: 0
    // The save puts the new id into the draft, which is why d.id can be used from here on.
    saveContract(d);
    // What a window might still show is not what the audit reads.
    conn().execute(QStringLiteral("UPDATE XS_ContractSub SET Quantity = 12 WHERE ContractSubId = 1"));

    const BillOutcome o = actions().audit(d.id);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("审核完毕!"));
    EXPECT_EQ(contractColumn(d.id, QStringLiteral("Checker")).toString(), QStringLiteral("张经理"));
    EXPECT_EQ(price("C001", "M001"), QStringLiteral("10")); // 80 / 8
    EXPECT_EQ(price("C001", "M002"), QStringLiteral("0"));
    EXPECT_EQ(ly::Decimal::fromVariant(value(QStringLiteral("SELECT Quantity FROM Xs_PriceList WHERE CusCode = 'C001' "
                                                            "AND WareCode = 'M001'")))
                  .toString(),
              QStringLiteral("12"));
    EXPECT_EQ(value(QStringLiteral("SELECT PriceDate FROM Xs_PriceList WHERE CusCode = 'C001' AND WareCode = 'M001'"))
                  .toDate(),
              QDate(2024, 4, 15));
    EXPECT_EQ(price("C002", "M001"), QStringLiteral("1"));
    EXPECT_EQ(price("C001", "M003"), QStringLiteral("1"));
    // Two rows for the contract's lines plus the two untouched ones. A fifth would mean that the
    // old C001/M001 row was left beside its replacement.
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), 4);

    // Flag "0" multiplies.
    ly::ContractDraft times = contract({QStringLiteral("M003")});
    // The same 80 at rate 8 now becomes 80 x 8 = 640, and it replaces row 9, which the first audit
    // had left at 1.
    times.header.setField(ly::CFieldExchangeRate, QStringLiteral("8"), QStringLiteral("0"));
    times.lines[0].setCell(u"006", QStringLiteral("80"));
    saveContract(times);
    ASSERT_TRUE(actions().audit(times.id));
    EXPECT_EQ(price("C001", "M003"), QStringLiteral("640"));

    // A stored rate that cannot be divided by is refused, never a division by zero.
    ly::ContractDraft broken = contract();
    saveContract(broken);
    // The zero is written straight into the table, so the audit meets it as a stored value. The
    // fixture's contract has flag "0", the multiplying direction, so a zero rate is refused there
    // too, and Checker stays empty.
    conn().execute(QStringLiteral("UPDATE XS_ContractMain SET exchrate = 0 WHERE ContractMainId = ?"), {broken.id});
    EXPECT_EQ(actions().audit(broken.id).message, QStringLiteral("汇率必须大于零!"));
    EXPECT_EQ(contractColumn(broken.id, QStringLiteral("Checker")).toString(), QString());
}

TEST_F(DbContractActions, EachStateActionIsRefusedOutsideItsState)
{
    // One contract goes through all the steps, so the order of the table matters: each row starts
    // from the state the row before it left.
    const long long id = saveContract();
    // The checker and closer given here are the values expected after the step, whether it was
    // accepted or refused.
    struct Step {
        const char *action;
        const char *message;
        const char *checker, *closer;
    };
    // The first three rows are refused on a fresh contract. Once closed, a contract refuses both
    // unaudit and a second audit, so the way back is reopen first and then unaudit, as the last
    // two rows do.
    const Step steps[] = {
        {"unaudit", "该单据已弃审,不能再弃审!", "", ""},
        {"close", "该单据没有审核,不能关闭!", "", ""},
        {"reopen", "该单据已打开,不能再打开!", "", ""},
        {"audit", "审核完毕!", "张经理", ""},
        {"audit", "该单据已审核确认,不能再审核!", "张经理", ""},
        {"reopen", "该单据已打开,不能再打开!", "张经理", ""},
        {"close", "关闭完毕!", "张经理", "张经理"},
        {"close", "该单据已关闭,不能再关闭!", "张经理", "张经理"},
        {"unaudit", "该单据已关闭,不能再弃审!", "张经理", "张经理"},
        {"audit", "该单据已审核确认,不能再审核!", "张经理", "张经理"},
        {"reopen", "打开完毕!", "张经理", ""},
        {"unaudit", "弃审完毕!", "", ""},
    };
    for (const Step &s : steps) {
        const std::string a = s.action;
        // A new object for each step, so no state can be carried over in memory and the answer has
        // to come from the stored contract.
        ContractActions act = actions();
        // Any name other than the first three ends up in reopen.
        const BillOutcome o = a == "audit"     ? act.audit(id)
                              : a == "unaudit" ? act.unaudit(id)
                              : a == "close"   ? act.close(id)
                                               : act.reopen(id);
        EXPECT_EQ(o.message, QString::fromUtf8(s.message)) << a;
        EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")).toString(), QString::fromUtf8(s.checker)) << a;
        EXPECT_EQ(contractColumn(id, QStringLiteral("Closer")).toString(), QString::fromUtf8(s.closer)) << a;
        // The table also holds closes that are refused, and these set no date to compare; the
        // outcome's own truth value picks out the accepted one. The same goes for reopen below.
        if (a == "close" && o) {
            EXPECT_EQ(contractColumn(id, QStringLiteral("CloseDate")).toDate(), QDate(2024, 4, 15));
        }
        if (a == "reopen" && o) {
            EXPECT_TRUE(contractColumn(id, QStringLiteral("CloseDate")).isNull());
        }
    }
    // No contract has this id, and all four actions answer with the same message instead of
    // reporting a wrong state.
    for (const auto &o : {actions().audit(9999), actions().unaudit(9999), actions().close(9999), actions().reopen(9999)})
        EXPECT_EQ(o.message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbContractActions, AnOrderIsMadeOnlyFromAnAuditedOpenContractAndThenKeepsItAudited)
{
    const long long id = saveContract();
    // Saved but not yet audited, the contract cannot be the source of an order; the same message
    // is expected again once it is closed.
    EXPECT_EQ(saveOrderFromContract(conn(), id).message, QStringLiteral("此合同已经被关闭或未被审核!"));
    ASSERT_TRUE(actions().audit(id));
    const BillOutcome o = saveOrderFromContract(conn(), id);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(actions().unaudit(id).message, QStringLiteral("该合同已产生订单,不允许弃审!"));
    EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")).toString(), QStringLiteral("张经理"));
    // An order blocks the unaudit but not the close.
    ASSERT_TRUE(actions().close(id));
    EXPECT_EQ(saveOrderFromContract(conn(), id).message, QStringLiteral("此合同已经被关闭或未被审核!"));
    // The order made before the close is still saved again.
    const long long order = value(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain")).toLongLong();
    // The order still names the contract it was made from, so saving it again is accepted although
    // that contract is closed by now.
    std::optional<ly::LoadedSalesOrder> loaded = ly::SalesOrderStore(conn(), context()).load(order);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(ly::SalesOrderStore(conn(), context()).save(loaded->draft, ly::SaveMode::Edit, {}));
    // Pointed at another contract, the edit is checked against that one as stored.
    const long long unaudited = saveContract();
    // Loaded afresh, because the save just before this has rewritten the stored order.
    loaded = ly::SalesOrderStore(conn(), context()).load(order);
    ASSERT_TRUE(loaded);
    loaded->draft.header.ContractMainId = QString::number(unaudited);
    EXPECT_EQ(ly::SalesOrderStore(conn(), context()).save(loaded->draft, ly::SaveMode::Edit, {}).message,
              QStringLiteral("此合同已经被关闭或未被审核!"));
    // The refused edit must leave the stored link on the first contract.
    EXPECT_EQ(value(QStringLiteral("SELECT ConTractMainID FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {order})
                  .toLongLong(),
              id);
}

// ---------------------------------------------------------------- two workstations

class DbContractConcurrency : public DbContractActions {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        // Taken on the calling thread and copied into the task. The connection itself is opened,
        // used and destroyed on the worker's thread, so the two sides share no connection.
        const ly::ConnectionParams p = params();
        // The task holds a copy of fn, but whatever fn captured by reference still belongs to the
        // caller, whose locals have to outlive the task. The future returned by std::async waits
        // for the task in its destructor.
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
    // Holds the contract's row lock on this test's connection, as a
    // state action in progress does, while `other` runs on a second one.
    template <class Fn>
    BillOutcome whileLocked(long long id, Fn other, const std::function<void()> &thenCommit)
    {
        // Declared outside the block so that the transaction ends before anything waits for the
        // other side. In the reverse order, an exception inside the block would leave the future's
        // destructor waiting for a lock this thread still holds.
        std::future<BillOutcome> f;
        {
            ly::Transaction t(conn());
            conn().query(QStringLiteral("SELECT Checker FROM XS_ContractMain WHERE ContractMainId = ?") +
                             conn().dialect().forUpdate(),
                         {id});
            // Despite its name this runs before the other side is started, so the other action
            // begins while the change is written but not yet committed.
            thenCommit();
            f = workstation(other);
            // A timeout is the expected result: if the other action had finished within 300 ms, it
            // would not have waited for the lock.
            EXPECT_EQ(f.wait_for(300ms), std::future_status::timeout) << "the other waits for the lock";
            t.commit();
        }
        return f.get();
    }
};

TEST_F(DbContractConcurrency, OfTwoAuditsAtOnceOneWins)
{
    const long long id = saveContract({QStringLiteral("M001"), QStringLiteral("M002")});
    // Both workers arrive here with their connections already open, so the time spent connecting
    // does not give one of them a head start.
    std::latch start(2);
    const auto audit = [&](ly::Connection &c) {
        start.arrive_and_wait();
        return ContractActions(c, context()).audit(id).message;
    };
    auto a = workstation(audit);
    auto b = workstation(audit);
    QStringList results{a.get(), b.get()};
    // Either thread may win, so the messages are sorted before they are compared; the expected
    // list is written in that sorted order.
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核确认,不能再审核!")}));
    // One row for each of the two materials, so the losing audit added no prices of its own.
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), 2);
}

TEST_F(DbContractConcurrency, AnEditSaveThatMeetsAnAuditInProgressIsRefusedAfterIt)
{
    const long long id = saveContract();
    // Read before the lock is taken, so the draft still shows an unaudited contract, like a window
    // opened before the audit.
    ly::ContractDraft loaded = *contracts().load(id);
    const BillOutcome saved = whileLocked(
        id,
        [&](ly::Connection &c) {
            // The save takes a draft it may change, so it works on a copy.
            ly::ContractDraft d = loaded;
            d.header.setField(ly::CFieldRemark, QStringLiteral("late edit"));
            return ly::ContractStore(c, context()).save(d, ly::SaveMode::Edit, {});
        },
        [&] {
            // Sets the auditor directly, standing in for an audit that has not committed yet.
            conn().execute(QStringLiteral("UPDATE XS_ContractMain SET Checker = '张经理' WHERE ContractMainId = ?"),
                           {id});
        });
    EXPECT_EQ(saved.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(contractColumn(id, QStringLiteral("Remark")).toString(), QString());
    EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")).toString(), QStringLiteral("张经理"));
}

TEST_F(DbContractConcurrency, AnUnauditWaitsForAnOrderBeingSavedFromTheContract)
{
    const long long id = saveContract();
    ASSERT_TRUE(actions().audit(id));
    // Outlives the transaction block below for the same reason as the future in whileLocked.
    std::future<BillOutcome> unaudit;
    {
        // The order's save holds the contract's lock until it commits.
        ly::Transaction order(conn());
        ASSERT_TRUE(ly::lockContractForOrder(conn(), id));
        // The order is still uncommitted when the unaudit starts. The unaudit can report it only
        // by looking for orders after it has got the lock; a look before that would find none and
        // let the unaudit through.
        conn().insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), 77},
                                                              {QStringLiteral("OrderCode"), QStringLiteral("DD77")},
                                                              {QStringLiteral("OrderDate"), QDate(2024, 4, 15)},
                                                              {QStringLiteral("ConTractMainID"), id}});
        unaudit = workstation([&](ly::Connection &c) { return ContractActions(c, context()).unaudit(id); });
        EXPECT_EQ(unaudit.wait_for(300ms), std::future_status::timeout);
        order.commit();
    }
    EXPECT_EQ(unaudit.get().message, QStringLiteral("该合同已产生订单,不允许弃审!"));
    EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")).toString(), QStringLiteral("张经理"));

    // The other way round: unaudited first, the order's save is refused.
    const long long other = saveContract({QStringLiteral("M002")});
    ASSERT_TRUE(actions().audit(other));
    // Here the unaudit's change comes first and the order's save waits. It has to judge the
    // contract as committed, with Checker empty, and not as it was when the save began.
    const BillOutcome o = whileLocked(
        other, [&](ly::Connection &c) { return saveOrderFromContract(c, other); },
        [&] { conn().execute(QStringLiteral("UPDATE XS_ContractMain SET Checker = '' WHERE ContractMainId = ?"), {other}); });
    EXPECT_EQ(o.message, QStringLiteral("此合同已经被关闭或未被审核!"));
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain"), QStringLiteral("ConTractMainID = ?"), {other}), 0);
}

TEST_F(DbContractConcurrency, ACloseAndAnUnauditAtOnceLeaveOneConsistentState)
{
    const long long id = saveContract();
    ASSERT_TRUE(actions().audit(id));
    // The close is written under the lock while the unaudit waits. Refusing the unaudit afterwards
    // keeps a contract from ending up closed but unaudited.
    const BillOutcome unaudit = whileLocked(
        id, [&](ly::Connection &c) { return ContractActions(c, context()).unaudit(id); },
        [&] {
            conn().execute(QStringLiteral("UPDATE XS_ContractMain SET Closer = '张经理', CloseDate = ? "
                                          "WHERE ContractMainId = ?"),
                           {QDate(2024, 4, 15), id});
        });
    EXPECT_EQ(unaudit.message, QStringLiteral("该单据已关闭,不能再弃审!"));
    EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")).toString(), QStringLiteral("张经理"));
    EXPECT_EQ(contractColumn(id, QStringLiteral("Closer")).toString(), QStringLiteral("张经理"));
}

TEST_F(DbContractConcurrency, EveryActionOnALockedContractSaysItIsBusy)
{
    ly::ContractDraft d = contract();
    const long long id = saveContract(d);
    // Loaded in advance, so the edit entry reaches the lock with its save and not with a load.
    const ly::ContractDraft loaded = *contracts().load(id);
    const ly::SalesOrderContext ctx = context();
    expectSharedFailureMessages(QStringLiteral("XS_ContractMain"), QStringLiteral("ContractMainId"), id, {
        {"edit",
         [&](ly::Connection &c) {
             // A fresh copy for each call, so a save that changes its draft cannot affect a later
             // one.
             ly::ContractDraft mine = loaded;
             return ly::ContractStore(c, ctx).save(mine, ly::SaveMode::Edit, {}).message;
         }},
        {"delete", [&](ly::Connection &c) { return ly::ContractStore(c, ctx).remove(id).message; }},
        {"audit", [&](ly::Connection &c) { return ContractActions(c, ctx).audit(id).message; }},
        {"close", [&](ly::Connection &c) { return ContractActions(c, ctx).close(id).message; }},
    });
    // None of the entries may have got through: the contract is still there and still unaudited.
    EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")).toString(), QString());
    EXPECT_EQ(count(QStringLiteral("XS_ContractMain")), 1);
}
