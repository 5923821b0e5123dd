/*
 * Drives quotations through audit, unaudit, close and reopen against the test database and checks
 * the message, the stored header and the rows each step leaves behind. Drafts and saved quotations
 * come from the base fixture; each call then goes through a new QuotationActions, so state passes
 * from step to step only through the database. Orders saved from a quotation are tested against
 * the same states, since the two sides refuse each other. The concurrency tests repeat this from
 * separate connections, where a latch or an open transaction sets the timing.
 */
#include "sales/quotations/QuotationFixture.h"

#include "sales/orders/SalesOrderStore.h"
#include "sales/quotations/QuotationActions.h"

#include <chrono>
#include <future>
#include <latch>

using ly::BillOutcome;
using ly::QuotationActions;
using namespace std::chrono_literals;

class DbQuotationActions : public QuotationDbTest {
protected:
    // Built anew per call for the operator op; the default 001 is the 张经理 whom the tests expect as
    // Checker and Closer.
    QuotationActions actions(const QString &op = QStringLiteral("001")) { return QuotationActions(conn(), context(op)); }
    static std::function<QString()> cause(const char *text)
    {
        // Keeps the pointer, not a copy of the text, so pass a string literal or something that
        // outlives the callback.
        return [text] { return QString::fromUtf8(text); };
    }
    // A sales order made from the quotation (saved as the order's store saves it).
    BillOutcome saveOrderFrom(ly::Connection &c, long long quotationId)
    {
        ly::SalesOrderDraft d = draft();
        d.header.QuotationMainId = QString::number(quotationId);
        // The code is read through c, the connection that also saves the order, so a test may call
        // this from another thread. For an id without a quotation the lookup finds no row, and it
        // is the save that reports the unknown quotation.
        d.header.QuotationCode =
            c.scalar(QStringLiteral("SELECT QuotationCode FROM XS_QuotationMain WHERE QuotationMainId = ?"), {quotationId})
                .toString();
        return ly::SalesOrderStore(c, context()).save(d, ly::SaveMode::New, {});
    }
};

TEST_F(DbQuotationActions, AuditWritesThePriceListFromTheStoredLines)
{
    // Two old prices for M001, one per customer. The audit must overwrite the one of C001 and
    // leave the one of C002, which shows that customer and material together pick the row.
    for (const auto &[id, cus, ware] : {std::tuple{7, "C001", "M001"}, std::tuple{8, "C002", "M001"}})
        conn().insertRow(QStringLiteral("Xs_PriceList"), {{QStringLiteral("PriceListId"), id},
                                                          {QStringLiteral("CusCode"), QString::fromLatin1(cus)},
                                                          {QStringLiteral("WareCode"), QString::fromLatin1(ware)},
                                                          {QStringLiteral("Quantity"), 1},
                                                          {QStringLiteral("CapitalUnitTaxPrice"), 1}});
    ly::QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002")});
    // Only quantity and price with tax change; the line's other cells keep the fixture's values
    // for 10 at 11.70. A price taken from any of those would not give the 14 expected below.
    d.lines[1].setCell(u"005", QStringLiteral("30"));
    d.lines[1].setCell(u"006", QStringLiteral("2"));
    saveQuotation(d);

    const BillOutcome o = actions().audit(d.id);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("审核完毕!"));
    EXPECT_EQ(header(d.id, QStringLiteral("Checker")), QStringLiteral("张经理"));
    ly::RecordSet prices = conn().query(QStringLiteral("SELECT * FROM Xs_PriceList WHERE CusCode = 'C001' ORDER BY WareCode"));
    // One row updated and one added: M001 was there before the audit, M002 was not.
    ASSERT_EQ(prices.recordCount(), 2);
    // Flag "0" multiplies by the rate: 11.70 x 7 = 81.9.
    EXPECT_EQ(prices.dec(u"CapitalUnitTaxPrice").toString(), QStringLiteral("81.9"));
    EXPECT_EQ(prices.dec(u"Quantity").toString(), QStringLiteral("10"));
    // The price carries the quotation's own date, not the day of the audit.
    EXPECT_EQ(prices.date(u"PriceDate"), QDate(2024, 4, 15));
    prices.moveNext();
    EXPECT_EQ(prices.dec(u"CapitalUnitTaxPrice").toString(), QStringLiteral("14")); // 2 x 7
    EXPECT_EQ(prices.dec(u"Quantity").toString(), QStringLiteral("30"));
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList"), QStringLiteral("CusCode = 'C002'")), 1);
    EXPECT_EQ(actions().audit(d.id).message, QStringLiteral("该单据已审核确认,不能再审核!"));

    // Flag "1": the price is divided by the rate.
    ly::QuotationDraft divided = quotation({QStringLiteral("M003")});
    divided.header.setField(ly::QFieldExchangeRate, QStringLiteral("7.5"), QStringLiteral("1"));
    divided.lines[0].setCell(u"006", QStringLiteral("15"));
    saveQuotation(divided);
    ASSERT_TRUE(actions().audit(divided.id));
    // 15 / 7.5 = 2; multiplying would give 112.5.
    EXPECT_EQ(conn().query(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList WHERE WareCode = 'M003'"))
                  .dec(u"CapitalUnitTaxPrice")
                  .toString(),
              QStringLiteral("2"));

    // Unaudit leaves the price list as the audit wrote it.
    ASSERT_EQ(actions().unaudit(d.id).message, QStringLiteral("弃审完毕!"));
    EXPECT_EQ(header(d.id, QStringLiteral("Checker")), QString());
    // M001, M002 and M003 for C001 plus the old M001 row of C002.
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), 4);
    EXPECT_EQ(actions().unaudit(d.id).message, QStringLiteral("该单据已弃审,不能再弃审!"));
}

TEST_F(DbQuotationActions, CloseAndReopenFollowTheStates)
{
    const long long id = saveQuotation({QStringLiteral("M001"), QStringLiteral("M002")});
    // Counts how often a cause is asked for, so that a refusal before the question can be told
    // from one after it.
    int asked = 0;
    const auto counting = [&asked] {
        ++asked;
        return QStringLiteral("作废");
    };
    // Refused for its state before the callback runs; otherwise asked would be 2 after the
    // successful close below.
    EXPECT_EQ(actions().close(id, counting).message, QStringLiteral("该单据没有审核,不能关闭!"));
    EXPECT_EQ(actions().reopen(id).message, QStringLiteral("该单据已打开,不能再打开!"));
    ASSERT_TRUE(actions().audit(id));

    // Cancel in the dialog: nothing, without a word.
    BillOutcome o = actions().close(id, cause(""));
    // An empty cause counts as cancelled: the outcome is false, but without a message, unlike the
    // refusals by state.
    EXPECT_FALSE(o);
    EXPECT_TRUE(o.message.isEmpty());
    EXPECT_EQ(header(id, QStringLiteral("Closer")), QString());

    ASSERT_EQ(actions().close(id, counting).message, QStringLiteral("关闭完毕!"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(header(id, QStringLiteral("CloseCause")), QStringLiteral("作废"));
    EXPECT_EQ(header(id, QStringLiteral("Closer")), QStringLiteral("张经理"));
    // Closing marks the lines too, both of them here.
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub"), QStringLiteral("guanbi = 1")), 2);
    EXPECT_EQ(actions().close(id, counting).message, QStringLiteral("该单据已关闭,不能再关闭!"));
    EXPECT_EQ(asked, 1); // not asked for a closed quotation
    // A closed quotation has to be reopened before it can be unaudited, which is the order the
    // next steps follow.
    EXPECT_EQ(actions().unaudit(id).message, QStringLiteral("该单据已关闭,不能再弃审!"));

    ASSERT_EQ(actions().reopen(id).message, QStringLiteral("打开完毕!"));
    // The joined text is empty only if both columns are.
    EXPECT_EQ(header(id, QStringLiteral("Closer")) + header(id, QStringLiteral("CloseCause")), QString());
    // Reopening clears the header alone; the lines keep their mark.
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub"), QStringLiteral("guanbi = 1")), 2);
    EXPECT_TRUE(actions().unaudit(id));

    // Rights: operator 002 lacks none of the quotation's; taking one away refuses silently.
    grantRights(QStringLiteral("002"), {QStringLiteral("Xs_Q_QuotationEdit")});
    // The refusal is shown through ui, so its answer has to be queued before the call. The
    // quotation is unaudited at this point, so an empty Checker afterwards proves that nothing was
    // written.
    ui->answer(ly::ResultOk);
    o = actions(QStringLiteral("002")).audit(id);
    EXPECT_FALSE(o);
    EXPECT_TRUE(ui->texts().contains(QStringLiteral("没有权限,请与管理员联系！   ")));
    EXPECT_EQ(header(id, QStringLiteral("Checker")), QString());

    EXPECT_EQ(actions().audit(999).message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbQuotationActions, UnauditIsRefusedWhileAnOrderOrContractNamesTheQuotation)
{
    const long long id = saveQuotation();
    ASSERT_TRUE(actions().audit(id));
    // Inserted directly, so the QuotationMainID column is all that ties the contract to the
    // quotation.
    conn().insertRow(QStringLiteral("XS_ContractMain"), {{QStringLiteral("ContractMainId"), 5},
                                                         {QStringLiteral("ContractCode"), QStringLiteral("HT1")},
                                                         {QStringLiteral("QuotationMainID"), id}});
    EXPECT_EQ(actions().unaudit(id).message, QStringLiteral("该报价单已产生合同,不允许弃审!"));
    ASSERT_TRUE(saveOrderFrom(conn(), id)); // not audited: still counts, and is named first
    EXPECT_EQ(actions().unaudit(id).message, QStringLiteral("该报价单已产生订单,不允许弃审!"));
    EXPECT_EQ(header(id, QStringLiteral("Checker")), QStringLiteral("张经理"));
}

TEST_F(DbQuotationActions, AnOrderIsSavedOnlyFromAnAuditedOpenQuotation)
{
    const long long id = saveQuotation();
    BillOutcome o = saveOrderFrom(conn(), id);
    EXPECT_EQ(o.message, QStringLiteral("此报价单已经被关闭或未被审核!"));
    EXPECT_EQ(saveOrderFrom(conn(), 999).message, QStringLiteral("此报价单号不存在!"));
    // Neither refused save may leave an order header behind.
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 0);

    ASSERT_TRUE(actions().audit(id));
    // Kept in a variable, unlike in saveOrderFrom, because the same order is saved a second time
    // below in Edit mode.
    ly::SalesOrderDraft order = draft();
    order.header.QuotationMainId = QString::number(id);
    ASSERT_TRUE(ly::SalesOrderStore(conn(), context()).save(order, ly::SaveMode::New, {}));
    // Closed "转订单" after the order was made: the order is still saved again.
    ASSERT_TRUE(actions().close(id, cause("转订单")));
    EXPECT_TRUE(ly::SalesOrderStore(conn(), context()).save(order, ly::SaveMode::Edit, {}));
    // The closed state still stops a new order from the same quotation; only the order that
    // already existed gets through.
    EXPECT_EQ(saveOrderFrom(conn(), id).message, QStringLiteral("此报价单已经被关闭或未被审核!"));
}

class DbQuotationConcurrency : public DbQuotationActions {
protected:
    // Runs fn on a thread of its own with a connection of its own, like a second user. The
    // connection is opened inside the task and used only there. fn is copied, but what it captures
    // by reference must outlive the returned future.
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
};

TEST_F(DbQuotationConcurrency, OfTwoAuditsAtOnceOneWins)
{
    const long long id = saveQuotation({QStringLiteral("M001"), QStringLiteral("M002")});
    // Holds each thread, already connected, until the other has arrived, so that connecting does
    // not decide who is first. Declared before the futures, it outlives them, and their
    // destructors wait for the tasks that use it.
    std::latch start(2);
    const auto audit = [&](ly::Connection &c) {
        start.arrive_and_wait();
        return QuotationActions(c, context()).audit(id).message;
    };
    auto a = workstation(audit);
    auto b = workstation(audit);
    // Either thread may win, so the messages are sorted: 审 (U+5BA1) comes before 该 (U+8BE5), which
    // puts the success first.
    QStringList results{a.get(), b.get()};
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核确认,不能再审核!")}));
    // One row per material; a second audit that also wrote would be visible as more rows.
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), 2);
}

TEST_F(DbQuotationConcurrency, AnUnauditWaitsForAnOrderBeingSavedFromTheQuotation)
{
    const long long id = saveQuotation();
    ASSERT_TRUE(actions().audit(id));

    // Declared outside the block so that the transaction goes first. A future from std::async
    // waits in its destructor, and waiting there with the lock still held could hang the test.
    std::future<BillOutcome> unaudit;
    {
        // The order's save holds the quotation's lock until it commits.
        ly::Transaction order(conn());
        ASSERT_TRUE(ly::lockQuotationForOrder(conn(), id));
        conn().insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), 77},
                                                              {QStringLiteral("OrderCode"), QStringLiteral("DD77")},
                                                              {QStringLiteral("OrderDate"), QDate(2024, 4, 15)},
                                                              {QStringLiteral("QuotationMainID"), id}});
        unaudit = workstation([&](ly::Connection &c) { return QuotationActions(c, context()).unaudit(id); });
        // Still running after half a second means it is blocked by the open transaction, not
        // refused or done.
        EXPECT_EQ(unaudit.wait_for(500ms), std::future_status::timeout);
        order.commit();
    }
    // The unaudit checks for orders only once it has the lock, so it sees the order committed
    // meanwhile.
    EXPECT_EQ(unaudit.get().message, QStringLiteral("该报价单已产生订单,不允许弃审!"));
    EXPECT_EQ(header(id, QStringLiteral("Checker")), QStringLiteral("张经理"));

    // The other way round: unaudited first, the order's save is refused.
    const long long other = saveQuotation();
    ASSERT_TRUE(actions().audit(other));
    // get waits for the unaudit to end before the order is tried, so here the sequence is fixed.
    ASSERT_TRUE(workstation([&](ly::Connection &c) { return QuotationActions(c, context()).unaudit(other); }).get());
    EXPECT_EQ(workstation([&](ly::Connection &c) { return saveOrderFrom(c, other); }).get().message,
              QStringLiteral("此报价单已经被关闭或未被审核!"));
}
