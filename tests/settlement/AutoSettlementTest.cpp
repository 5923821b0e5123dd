#include "settlement/AutoSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"

#include "purchasing/invoices/PurchaseInvoiceActions.h"

#include <functional>

using ly::AutoSettlementStore;
using ly::RecordSet;

class DbAutoSettlement : public SettlementDbTest {
protected:
    ly::AutoSettlementResult run(const ly::AutoSettlementConditions &c = {})
    {
        return AutoSettlementStore(conn(), context()).run(c);
    }
};

// Each invoice is settled whole or not at all; a receipt line goes to one
// invoice line only; a quantity of 0 never matches; an unaudited receipt is
// never a partner; the keys compare exact decimals in stock units.
TEST_F(DbAutoSettlement, SettlesWholeInvoicesAndNeverGivesAReceiptLineTwice)
{
    const long long r1 = receipt({{QStringLiteral("P002"), "12.5", "1", "12.5"}, {QStringLiteral("P002"), "12.4", "1", "12.4"}});
    const long long r2 = receipt({{QStringLiteral("P001"), "12.5", "2", "25"}});
    const long long r3 = receipt({{QStringLiteral("P001"), "12.5", "2", "25"}});
    receipt({{QStringLiteral("P001"), "12.5", "2", "25"}}, QStringLiteral("W1"), QStringLiteral("S001"), false);

    const long long a = invoice({{QStringLiteral("P001"), "0.0125", "30"}});                          // 12.5 stock units
    const long long b = invoice({{QStringLiteral("P002"), "50", "40"}, {QStringLiteral("P002"), "49.6", "20"}}); // 12.5 and 12.4
    const long long c = invoice({{QStringLiteral("P002"), "50", "44"}});                              // its partner went to b
    const long long d = invoice({{QStringLiteral("P001"), "0.0125", "30"}, {QStringLiteral("P002"), "0", "1"}}); // a 0 never matches
    const long long e = invoice({{QStringLiteral("P001"), "0.0125", "31"}});                          // takes what d gave back
    const long long f = invoice({{QStringLiteral("P001"), "0.0125", "32"}});                          // only the unaudited one is left
    invoice({{QStringLiteral("P001"), "0.0125", "33"}}, QStringLiteral("S001"), false);               // not audited

    const ly::AutoSettlementResult res = run();
    ASSERT_TRUE(res.outcome) << res.outcome.message.toStdString();
    EXPECT_EQ(res.outcome.message, QStringLiteral("自动结算完成!"));
    EXPECT_EQ(res.settledInvoices, 3);
    EXPECT_EQ(res.skippedInvoices, 3);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {a}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {b}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {e}), 1);
    for (long long unsettled : {c, d, f})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {unsettled}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ? AND InvoiceMainID = ?"),
                    {r3, e}),
              1);
    // The receipt lines of a material take the material's settled cost,
    // spread by quantity with the remainder on the last; the old values stay on the link.
    EXPECT_EQ(line(r2, 1), QStringLiteral("2.4 30 2024-04-15"));
    EXPECT_EQ(line(r1, 1), QStringLiteral("2.4096 30.12 2024-04-15"));
    EXPECT_EQ(line(r1, 2), QStringLiteral("2.4097 29.88 2024-04-15"));
    const RecordSet rel = conn().query(QStringLiteral("SELECT OldPrice, OldEMoney FROM Kf_BalanceRelation "
                                                      "WHERE InOutMainId = ? AND InOutSubId = 2"),
                                       {r1});
    EXPECT_EQ(rel.text(0, 0) + u' ' + rel.text(0, 1), QStringLiteral("1 12.4"));
    const RecordSet head = conn().query(QStringLiteral("SELECT m.BillCode, m.OperType, m.SupplierCode, m.Maker, m.Checker, "
                                                       "m.BanlType, s.BalanceSubId, s.Quan, s.Price, s.EMoney FROM Kf_BalanceMain m "
                                                       "JOIN Kf_BalanceSub s ON s.BalanceMainId = m.BalanceMainId "
                                                       "WHERE m.BalanceMainId = ?"),
                                        {res.bills.first()});
    QStringList h;
    for (int c2 = 0; c2 < head.fieldCount(); ++c2)
        h << head.text(0, c2);
    EXPECT_EQ(h.join(u'|'), QStringLiteral("1210|库房结算|S001|张经理||1|1|12.5|2.4|30"));

    // Settled invoices refuse unaudit; nothing offered any more.
    ly::PurchaseInvoiceContext ictx;
    ictx.operatorCode = QStringLiteral("001");
    ictx.operatorName = QStringLiteral("张经理");
    EXPECT_EQ(ly::PurchaseInvoiceActions(conn(), ictx).unaudit(a, QStringLiteral("Cg_pfpinput_check")).message,
              QStringLiteral("该单据已结算,不能弃审!"));
    EXPECT_EQ(run().outcome.message, QStringLiteral("没有可以结算的入库单数据!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 3);
}

TEST_F(DbAutoSettlement, TellsWhatIsMissingAndWritesNothing)
{
    invoice({{QStringLiteral("P001"), "0.0125", "30"}});
    EXPECT_EQ(run().outcome.message, QStringLiteral("没有可以结算的入库单数据!"));
    receipt({{QStringLiteral("P001"), "12.5", "2", "25"}});
    ly::AutoSettlementConditions other;
    other.supplierCode = QStringLiteral("S002");
    EXPECT_EQ(run(other).outcome.message, QStringLiteral("没有可以结算的入库单数据!"));
    ly::AutoSettlementConditions later;
    later.from = QDate(2024, 4, 16);
    EXPECT_EQ(run(later).outcome.message, QStringLiteral("没有可以结算的入库单数据!"));
    ly::AutoSettlementConditions classOnly;
    classOnly.materialCode = QStringLiteral("P002");
    EXPECT_EQ(run(classOnly).outcome.message, QStringLiteral("没有可以结算的入库单数据!"));
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = ''"));
    EXPECT_EQ(run().outcome.message, QStringLiteral("没有可以结算的发票数据!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE BalanceDate IS NOT NULL")), 0);
}

// With costed receipts: one per receipt, audited, holding the settled lines
// under their own numbers, moving no stock. The bill cannot go while they
// are audited; once unaudited, deleting the bill leaves everything as it
// was, and settling again writes the same.
TEST_F(DbAutoSettlement, CostedReceiptsAndDeletingTheBillRoundTrip)
{
    setCostedReceipts(true);
    const long long r1 = receipt({{QStringLiteral("P002"), "5", "1", "5"}, {QStringLiteral("P002"), "12.5", "1", "12.5"}});
    const long long r2 = receipt({{QStringLiteral("P001"), "12.5", "2", "25"}}, QStringLiteral("W2"));
    invoice({{QStringLiteral("P002"), "50", "40", "6.8"}, {QStringLiteral("P001"), "0.0125", "30", "5.1"}});
    const QString before = snapshot();

    const ly::AutoSettlementResult res = run();
    ASSERT_TRUE(res.outcome) << res.outcome.message.toStdString();
    ASSERT_EQ(res.bills.size(), 1);
    const long long bill = res.bills.first();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' AND BanlanceId = ? "
                                   "AND KFChecker = '张经理' AND Maker = '张经理' AND kjYear = 2024 AND Period = 4"),
                    {bill}),
              2);
    const RecordSet costed = conn().query(QStringLiteral(
        "SELECT m.WhCode, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.Price, s.EMoney FROM Gy_InoutSub s "
        "JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1212' ORDER BY m.WhCode"));
    ASSERT_EQ(costed.recordCount(), 2);
    EXPECT_EQ(costed.text(0, 0) + costed.text(0, 1) + u' ' + costed.text(0, 3) + u' ' + costed.text(0, 5),
              QStringLiteral("W12 12.5 40"));
    EXPECT_EQ(costed.text(1, 0) + costed.text(1, 1) + u' ' + costed.text(1, 5), QStringLiteral("W21 30"));
    EXPECT_EQ(line(r1, 1), QStringLiteral("1 5 ")); // not settled
    EXPECT_EQ(line(r2, 1), QStringLiteral("2.4 30 2024-04-15"));
    const QString settled = settledState();

    // An operator without the list's entry right is told so and changes nothing.
    ly::SettlementContext other = context();
    other.operatorCode = QStringLiteral("002");
    ui->answer(ly::ResultOk);
    EXPECT_FALSE(ly::SettlementBillActions(conn(), other).audit(bill));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});

    ly::SettlementBillActions bills(conn(), context());
    EXPECT_EQ(bills.remove(bill).message, QStringLiteral("与该单据相关联的材料入库单已审核\r或已记账确认,不能删除该结算单!"));
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1212'"));
    ASSERT_TRUE(bills.audit(bill));
    EXPECT_EQ(bills.checkEditable(bill).message, QStringLiteral("该单据已审核确认,不能删除!"));
    EXPECT_EQ(bills.remove(bill).message, QStringLiteral("该单据已审核确认,不能删除!"));
    ASSERT_TRUE(bills.unaudit(bill));
    EXPECT_EQ(bills.unaudit(bill).message, QStringLiteral("该单据尚未审核,不能弃审!"));
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ApbookFlag = 1"));
    EXPECT_EQ(bills.remove(bill).message, QStringLiteral("与该单据相关联的采购发票已过帐\r不能删除该结算单!"));
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ApbookFlag = NULL"));
    const ly::BillOutcome removed = bills.remove(bill);
    ASSERT_TRUE(removed) << removed.message.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(bills.remove(bill).message, QStringLiteral("此结算单已被其他用户删除!"));
    EXPECT_EQ(bills.audit(bill).message, QStringLiteral("此结算单已被其他用户删除!"));

    ASSERT_TRUE(run().outcome);
    EXPECT_EQ(settledState(), settled);
}

// Repriced values with more decimals than the receipt line's columns keep
// are written one line at a time under the column rules: each line holds
// what a plain update of it with those values writes. A line whose values
// fit goes with the others in one statement, in the same run.
TEST_F(DbAutoSettlement, RepricingBeyondTheColumnsDecimalsWritesWhatAPlainUpdateWrites)
{
    const long long spread = receipt({{QStringLiteral("P002"), "3", "1", "3"}, {QStringLiteral("P002"), "6", "1", "6"}});
    const long long fits = receipt({{QStringLiteral("P002"), "12.5", "1", "12.5"}});
    const long long scratch = receipt({{QStringLiteral("P001"), "1", "1", "1"}}, QStringLiteral("W1"),
                                      QStringLiteral("S001"), false); // never a partner
    invoice({{QStringLiteral("P002"), "12", "4"}, {QStringLiteral("P002"), "24", "6"}}); // 3 and 6 stock units, 10 in all
    invoice({{QStringLiteral("P002"), "50", "30"}});                                     // 12.5 at 2.4
    ly::SettlementContext ctx = context();
    ctx.digits.amount = 6; // the columns keep 4
    ctx.digits.price = 10; // the columns keep 8
    const ly::AutoSettlementResult res = AutoSettlementStore(conn(), ctx).run({});
    ASSERT_TRUE(res.outcome) << res.outcome.message.toStdString();
    ASSERT_EQ(res.settledInvoices, 2);

    // 10 spread over 3 and 6 at 6 decimals: 3.333333 and 6.666667, prices
    // 1.111111 and 1.1111111667.
    const auto plainUpdate = [&](const char *price, const char *money) {
        conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET Price = ?, EMoney = ?, BalanceDate = ? "
                                      "WHERE InOutMainID = ? AND InOutSubID = 1"),
                       {QVariant::fromValue(ly::Decimal::fromString(QString::fromLatin1(price))),
                        QVariant::fromValue(ly::Decimal::fromString(QString::fromLatin1(money))), QDate(2024, 4, 15),
                        scratch});
        return line(scratch, 1);
    };
    EXPECT_EQ(line(spread, 1), plainUpdate("1.111111", "3.333333"));
    EXPECT_EQ(line(spread, 2), plainUpdate("1.1111111667", "6.666667"));
    EXPECT_EQ(line(spread, 1), QStringLiteral("1.111111 3.3333 2024-04-15"));
    EXPECT_EQ(line(spread, 2), QStringLiteral("1.11111117 6.6667 2024-04-15"));
    EXPECT_EQ(line(fits, 1), QStringLiteral("2.4 30 2024-04-15"));
    // Deleting the bill puts the lines back as they were.
    for (const long long bill : res.bills)
        ASSERT_TRUE(ly::SettlementBillActions(conn(), context()).remove(bill));
    EXPECT_EQ(line(spread, 1), QStringLiteral("1 3 "));
    EXPECT_EQ(line(spread, 2), QStringLiteral("1 6 "));
}

// More settlements than one statement writes: every bill gets its own
// invoice's line and link, its own number, and its costed receipt; deleting
// them all leaves everything as it was.
TEST_F(DbAutoSettlement, ManySettlementsInOneRunKeepEachBillsOwnRows)
{
    constexpr int kInvoices = 105;
    setCostedReceipts(true);
    for (int i = 1; i <= kInvoices; ++i) {
        const QByteArray qty = QByteArray::number(i), purchase = QByteArray::number(i * 4),
                         money = QByteArray::number(i * 2);
        receipt({{QStringLiteral("P002"), qty.constData(), "1", qty.constData()}});
        invoice({{QStringLiteral("P002"), purchase.constData(), money.constData()}});
    }
    // The ids numbering hands out clear of the documents written directly above.
    conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = 100000 WHERE BillType = 'Gy_InOutMain'"));
    const QString before = snapshot();
    const ly::AutoSettlementResult res = run();
    ASSERT_TRUE(res.outcome) << res.outcome.message.toStdString();
    EXPECT_EQ(res.settledInvoices, kInvoices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT BillNum) FROM Kf_BalanceMain")), kInvoices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT BillNum) FROM Gy_InOutMain WHERE BillCode = '1212'")), kInvoices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceSub s JOIN Kf_BalanceRelation r "
                                   "ON r.BalanceMainId = s.BalanceMainId JOIN Cg_InvoiceSub i ON i.InvoiceMainID = "
                                   "r.InvoiceMainID JOIN Gy_InoutSub l ON l.InOutMainID = r.InOutMainId AND "
                                   "l.InOutSubID = r.InOutSubId WHERE s.BalanceSubId = 1 AND s.Quan = l.FactReceiptQuan "
                                   "AND s.EMoney = i.MoneyBb AND l.EMoney = i.MoneyBb AND l.Price = 2 "
                                   "AND r.OldEMoney = l.FactReceiptQuan AND r.OldPrice = 1")),
              kInvoices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceSub")), kInvoices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation")), kInvoices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = "
                                   "s.InOutMainID JOIN Kf_BalanceRelation r ON r.BalanceMainId = m.BanlanceId "
                                   "AND r.InOutSubId = s.InOutSubID "
                                   "WHERE m.BillCode = '1212' AND s.Price = 2")),
              kInvoices);

    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1212'"));
    ly::SettlementBillActions bills(conn(), context());
    for (const long long bill : res.bills)
        ASSERT_TRUE(bills.remove(bill));
    EXPECT_EQ(snapshot(), before);
}

// A bill completes from its own links when it links exactly the lines read
// and no other bill links any of them: a line another bill links too, or a
// link to a line that is gone, refuses it and changes nothing.
TEST_F(DbAutoSettlement, ABillCompletesOnlyFromLinesNoOtherBillLinks)
{
    const long long r = receipt({{QStringLiteral("P001"), "10", "2", "20"}, {QStringLiteral("P001"), "5", "2", "10"}});
    const auto bill = [this](long long id) {
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, SupplierCode, "
                                      "BillDate, KjYear, Period) VALUES (?, ?, '1210', 'S001', ?, 2024, 4)"),
                       {id, QStringLiteral("JS%1").arg(id), QDate(2024, 4, 15)});
    };
    const auto link = [this](long long id, long long receiptId, int sub) {
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                      "InOutSubId) VALUES (?, 0, ?, ?)"),
                       {id, receiptId, sub});
    };
    struct Case {
        const char *what;
        std::function<void()> meanwhile;
        bool completes;
    };
    const QVector<Case> cases{
        {"its own lines alone", [] {}, true},
        {"a line another bill links too", [&] { bill(902); link(902, r, 2); }, false},
        {"a link to a line that is gone", [&] { link(901, r, 3); }, false},
    };
    for (const Case &c : cases) {
        conn().beginTrans();
        bill(901);
        link(901, r, 1);
        link(901, r, 2);
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, "
                                      "EMoney, TaxMoney, TotalMoney) VALUES (901, 1, 'P001', 15, 3, 45, 0, 45)"));
        c.meanwhile();
        const QString before = snapshot();
        bool refused = false;
        try {
            ly::completeSettlements(conn(), QVector<long long>{901}, ly::settlementDigits(conn()));
        } catch (const ly::SettlementRefused &e) {
            refused = QString::fromStdString(e.what()) == ly::kSettleChanged;
        }
        EXPECT_EQ(refused, !c.completes) << c.what;
        EXPECT_EQ(line(r, 1).endsWith(u"2024-04-15"), c.completes) << c.what;
        if (!c.completes) {
            EXPECT_EQ(snapshot(), before) << c.what;
        }
        conn().rollbackTrans();
    }
}
