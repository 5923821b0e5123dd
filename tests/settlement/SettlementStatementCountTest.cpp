// The statements a settlement, its deletion, a costing receipt, a material
// receipt and a sales write-off send do not grow with their lines: 300 invoice lines settled
// against 300 receipt lines, or 300 credit-sale lines written off against a
// few receipts, take about as many statements as 10. Rows are written many to
// a statement and running money moves a couple of hundred rows to a
// statement, so the long run may take a few statements more, never one more
// per line.
#include "settlement/AutoSettlement.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/CostingReceiptStore.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"
#include "sales/receipts/WriteOff.h"
#include "warehouse/material-receipt/MaterialReceipt.h"

#include "db/Connection.h"

#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;

QString material(int n)
{
    return QStringLiteral("N%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace

class DbSettlementStatementCount : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        Transaction t(conn());
        for (int n = 1; n <= 300; ++n)
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                             {QStringLiteral("MName"), material(n)},
                                                             {QStringLiteral("ispurchase"), 1},
                                                             {QStringLiteral("issale"), 1}});
        t.commit();
        setCostedReceipts(true);
    }

    using Counts = std::map<std::string, unsigned long long>;

    // The statements `action` sends on this connection; fails the test when it fails.
    unsigned long long counted(const char *what, const std::function<BillOutcome()> &action)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        const unsigned long long sent = conn().statementCount() - before;
        EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
        return sent;
    }

    // An invoice of `lines` goods lines (material n, n units of 2n money)
    // and a receipt of the same lines, both of supplier S001.
    std::pair<long long, long long> sources(int lines)
    {
        QVector<InvoiceLine> goods;
        QVector<ReceiptLine> received;
        QList<QByteArray> texts; // the fixture's lines keep pointers to them
        for (int n = 1; n <= lines; ++n) {
            texts << QByteArray::number(n) << QByteArray::number(2 * n) << QByteArray::number(n % 3);
            goods.append({material(n), texts[texts.size() - 3].constData(), texts[texts.size() - 2].constData(),
                          texts.last().constData()});
            received.append({material(n), texts[texts.size() - 3].constData(), "1", texts[texts.size() - 3].constData()});
        }
        const long long inv = invoice(goods);
        return {inv, receipt(received)};
    }

    // Settled by hand (with a general charge spread by amount and a waste
    // of money on the first line), the bill deleted, then the same sources
    // settled automatically, which they stay.
    Counts settlementActions(int lines)
    {
        Counts n;
        const auto [inv, rec] = sources(lines);
        const long long charge = invoice({{QStringLiteral("F01"), "1", "30", "0", 1}});
        HandSettlement s;
        s.type = QStringLiteral("1-货物及费用结算");
        s.allocation = ChargeAllocation::ByAmount;
        for (int i = 1; i <= lines; ++i) {
            s.goods.append({inv, i, material(i), Decimal(i), QString(), QString(),
                            i == 1 ? QStringLiteral("0.5") : QString()});
            s.receipts.append({{rec, i}, material(i), Decimal(i)});
        }
        s.charges = {{charge, 1, QString(), QString()}};
        HandSettlementStore hand(conn(), context());
        n["settle by hand"] = counted("settle by hand", [&] { return hand.settle(s); });
        EXPECT_EQ(hand.bills().size(), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ? AND BalanceDate IS NOT NULL"),
                        {rec}),
                  lines);
        // The costed receipts are born audited; a bill goes only with them unaudited.
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1212'"));
        SettlementBillActions bills(conn(), context());
        n["delete bill"] = counted("delete bill", [&] { return bills.remove(hand.bills().value(0)); });
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ? AND BalanceDate IS NULL "
                                       "AND Price = 1"),
                        {rec}),
                  lines);
        AutoSettlementResult result;
        n["settle automatically"] = counted("settle automatically", [&] {
            result = AutoSettlementStore(conn(), context()).run({});
            return result.outcome;
        });
        EXPECT_EQ(result.settledInvoices, 1);
        return n;
    }

    Counts costingReceiptActions(int lines)
    {
        Counts n;
        CostingReceiptDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        d.supplier = QStringLiteral("S001");
        for (int i = 1; i <= lines; ++i)
            d.lines.append({material(i), QString::number(i), QStringLiteral("2"), QString::number(2 * i), QString(),
                            QString()});
        CostingReceiptStore store(conn(), context());
        n["save new"] = counted("save new", [&] { return store.save(d); });
        d.lines[0].money = QStringLiteral("5");
        n["save edit"] = counted("save edit", [&] { return store.save(d); });
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ?"), {d.id}), lines);
        CostingReceiptActions actions(conn(), context());
        n["audit"] = counted("audit", [&] { return actions.audit(d.id); });
        n["unaudit"] = counted("unaudit", [&] { return actions.unaudit(d.id); });
        n["delete"] = counted("delete", [&] { return actions.remove(d.id); });
        return n;
    }

    // A material receipt without an invoice saved, loaded, saved again and
    // deleted.
    Counts materialReceiptActions(int lines)
    {
        Counts n;
        MaterialReceiptDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        for (int i = 1; i <= lines; ++i)
            d.lines.append({material(i), QString::number(i), QStringLiteral("2"), QString::number(2 * i)});
        MaterialReceiptStore store(conn(), {QStringLiteral("001"), QStringLiteral("张经理")});
        n["save new"] = counted("save new", [&] { return store.save(d); });
        std::optional<MaterialReceiptDraft> edited = store.load(d.id);
        EXPECT_TRUE(edited.has_value());
        if (edited) {
            EXPECT_EQ(edited->lines.size(), lines);
            n["save edit"] = counted("save edit", [&] { return store.save(*edited); });
        }
        n["delete"] = counted("delete", [&] { return store.remove(d.id); });
        return n;
    }

    // Credit-sale lines of 100 each spread over two deliveries (one at a
    // rate of 7), all of them written off against three receipts, the last
    // one in part; a customer of its own per run.
    Counts writeOffActions(int lines)
    {
        const QString customer = QStringLiteral("C%1").arg(lines, 3, 10, QLatin1Char('0'));
        conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), customer},
                                                         {QStringLiteral("CusName"), customer}});
        Transaction t(conn());
        for (int d = 0; d < 2; ++d) {
            const long long id = 1000 * lines + d;
            conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                             {{QStringLiteral("ConsignBillMainID"), id},
                              {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(id)},
                              {QStringLiteral("ConsignDate"), QDate(2024, 4, 15)},
                              {QStringLiteral("makedate"), QDate(2024, 4, 15)},
                              {QStringLiteral("cusCode"), customer},
                              {QStringLiteral("ConsignFlag"), 1},
                              {QStringLiteral("exchrate"), d == 0 ? 1 : 7},
                              {QStringLiteral("Checker"), QStringLiteral("张经理")}});
            for (int l = 1 + d * (lines / 2); l <= (d == 0 ? lines / 2 : lines); ++l)
                conn().insertRow(QStringLiteral("Xs_ConsignBillSub"),
                                 {{QStringLiteral("ConsignBillMainID"), id},
                                  {QStringLiteral("ConsignBillSubID"), l},
                                  {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(id)},
                                  {QStringLiteral("wareCode"), material(l)},
                                  {QStringLiteral("quantity"), 1},
                                  {QStringLiteral("capitalWhole"), 100}});
        }
        const int amounts[] = {100, 200, 100 * lines};
        for (int r = 0; r < 3; ++r)
            conn().insertRow(QStringLiteral("Xs_ReturnMoney"),
                             {{QStringLiteral("ReturnMoneyID"), 1000 * lines + r},
                              {QStringLiteral("ReturnMoneyCode"), QStringLiteral("HK%1").arg(1000 * lines + r)},
                              {QStringLiteral("ReturnDate"), QDate(2024, 4, 15)},
                              {QStringLiteral("makerdate"), QDate(2024, 4, 15)},
                              {QStringLiteral("cusCode"), customer},
                              {QStringLiteral("ReturnMoney"), amounts[r]},
                              {QStringLiteral("CapitalReturnMoney"), amounts[r]},
                              {QStringLiteral("CapitalRemainMoney"), amounts[r]},
                              {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        t.commit();
        WriteOffSide goods(true), paid(false);
        goods.rows = openGoodsLines(conn(), customer);
        paid.rows = openReceipts(conn(), customer);
        EXPECT_EQ(goods.rows.size(), lines);
        goods.selectAll();
        paid.toggle(0);
        paid.toggle(1);
        paid.enterAmount(2, QString::number(100 * lines - 300));
        Counts n;
        n["post"] = counted("post", [&] {
            return WriteOffPosting(conn(), {QStringLiteral("张经理"), QDate(2024, 4, 15), 2024, 4, 2})
                .post(customer, goods, paid);
        });
        EXPECT_TRUE(openGoodsLines(conn(), customer).isEmpty());
        EXPECT_EQ(Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT SUM(CapitalRemainMoney) FROM Xs_ReturnMoney "
                                                                    "WHERE cusCode = ?"),
                                                     {customer}))
                      .toString(),
                  QStringLiteral("300"));
        return n;
    }
};

TEST_F(DbSettlementStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    // A row per document kind: its actions' counts at 10 lines and at 300.
    struct Kind {
        const char *name;
        std::function<Counts(int)> run;
    };
    const Kind kinds[] = {
        {"settlement", [&](int lines) { return settlementActions(lines); }},
        {"costing receipt", [&](int lines) { return costingReceiptActions(lines); }},
        {"material receipt", [&](int lines) { return materialReceiptActions(lines); }},
        {"write-off", [&](int lines) { return writeOffActions(lines); }},
    };
    for (const Kind &k : kinds) {
        const Counts few = k.run(10);
        const Counts many = k.run(300);
        ASSERT_FALSE(few.empty()) << k.name;
        for (const auto &[action, sent] : few) {
            const unsigned long long sentMany = many.at(action);
            EXPECT_GT(sent, 0u) << k.name << " " << action;
            EXPECT_GE(sentMany, sent) << k.name << " " << action;
            EXPECT_LE(sentMany, sent + kSlack) << k.name << " " << action << ": " << sent << " at 10 lines";
        }
    }
}
