#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"

using ly::Decimal;
using ly::HandSettlement;
using ly::RecordSet;

namespace {

Decimal d(const char *t)
{
    return Decimal::fromString(QString::fromLatin1(t));
}

} // namespace

class DbHandSettlement : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        goodsInvoice = invoice({{QStringLiteral("P002"), "40", "100", "13"}, {QStringLiteral("P001"), "0.005", "50", "6.5"}});
        chargeInvoice = invoice({{QStringLiteral("F01"), "1", "30", "0", 1}, {QStringLiteral("F01"), "1", "12", "0", 1}},
                                QStringLiteral("S002"));
        r1 = receipt({{QStringLiteral("P002"), "6", "9", "54"}});
        r2 = receipt({{QStringLiteral("P002"), "3.5", "9", "31.5"}, {QStringLiteral("P001"), "5", "8", "40"}},
                     QStringLiteral("W2"));
    }
    // What the window hands over: goods and receipt lines with a waste of
    // 0.5 stock units and 5 of money on the P002 line, one general charge
    // and one charge settled alone against W1 and P002.
    HandSettlement picked() const
    {
        HandSettlement s;
        s.type = QStringLiteral("1-货物及费用结算");
        s.allocation = ly::ChargeAllocation::ByAmount;
        s.goods = {{goodsInvoice, 1, QStringLiteral("P002"), d("10"), QStringLiteral("0.5"), QStringLiteral("0"),
                    QStringLiteral("5")},
                   {goodsInvoice, 2, QStringLiteral("P001"), d("5"), QString(), QString(), QString()}};
        s.receipts = {{{r1, 1}, QStringLiteral("P002"), d("6")},
                      {{r2, 1}, QStringLiteral("P002"), d("3.5")},
                      {{r2, 2}, QStringLiteral("P001"), d("5")}};
        s.charges = {{chargeInvoice, 1, QString(), QString()}, {chargeInvoice, 2, QStringLiteral("W1"), QStringLiteral("P002")}};
        return s;
    }
    ly::BillOutcome settle(const HandSettlement &s)
    {
        ly::HandSettlementStore store(conn(), context());
        const ly::BillOutcome o = store.settle(s);
        bills = store.bills();
        return o;
    }
    QString rows(const QString &sql, const QVariantList &args = {})
    {
        QStringList out;
        const RecordSet rs = conn().query(sql, args);
        for (int i = 0; i < rs.recordCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < rs.fieldCount(); ++c)
                cells << rs.text(i, c);
            out << cells.join(u' ');
        }
        return out.join(u'\n');
    }

    long long goodsInvoice = 0, chargeInvoice = 0, r1 = 0, r2 = 0;
    QVector<long long> bills;
};

// Type 1 by amount with costed receipts: wastes kept in purchase units, the
// general charge spread by amount, the receipt money landing per material,
// one costed receipt per warehouse, the charge settled alone in a bill and a
// costed receipt of its own; deleting both bills leaves everything as before
// and settling again writes the same.
TEST_F(DbHandSettlement, GoodsAndChargesRoundTrip)
{
    setCostedReceipts(true);
    const QString before = snapshot();
    const ly::BillOutcome o = settle(picked());
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("结算完成!"));
    ASSERT_EQ(bills.size(), 2);
    const long long goodsBill = bills[0], chargeBill = bills[1];

    EXPECT_EQ(rows(QStringLiteral("SELECT InvoiceSubID, InreasonWasteQuan, NotinreasonWasteQuan, NotinreasonWasteMoney, "
                                  "DistributeCharge FROM Cg_InvoiceSub WHERE InvoiceMainID = ? ORDER BY InvoiceSubID"),
                   {goodsInvoice}),
              QStringLiteral("1 2 0 5 19.66\n2 0 0 0 10.34"));
    EXPECT_EQ(rows(QStringLiteral("SELECT BalanceSubId, MNumber, Quan, Price, EMoney, TaxMoney, TotalMoney FROM Kf_BalanceSub "
                                  "WHERE BalanceMainId = ? ORDER BY BalanceSubId"),
                   {goodsBill}),
              QStringLiteral("1 P001 5 12.068 60.34 6.5 66.84\n2 P002 9.5 12.0695 114.66 13 127.66"));
    EXPECT_EQ(line(r1, 1), QStringLiteral("12.07 72.42 2024-04-15"));
    EXPECT_EQ(line(r2, 1), QStringLiteral("12.0686 42.24 2024-04-15"));
    EXPECT_EQ(line(r2, 2), QStringLiteral("12.068 60.34 2024-04-15"));
    EXPECT_EQ(rows(QStringLiteral("SELECT InvoiceMainID, InOutMainId, InOutSubId FROM Kf_BalanceRelation "
                                  "WHERE BalanceMainId = ? ORDER BY InvoiceMainID, InOutMainId, InOutSubId"),
                   {goodsBill}),
              QStringLiteral("0 %1 1\n0 %2 1\n0 %2 2\n%3 0 0\n%4 0 0").arg(r1).arg(r2).arg(goodsInvoice).arg(chargeInvoice));
    EXPECT_EQ(rows(QStringLiteral("SELECT m.WhCode, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.Price, s.EMoney "
                                  "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                                  "WHERE m.BanlanceId = ? ORDER BY m.WhCode, s.InOutSubID"),
                   {goodsBill}),
              QStringLiteral("W1 1 P002 6 12.07 72.42\nW2 1 P001 5 12.068 60.34\nW2 2 P002 3.5 12.0686 42.24"));
    EXPECT_EQ(rows(QStringLiteral("SELECT MNumber, Quan, EMoney FROM Kf_BalanceSub WHERE BalanceMainId = ?"), {chargeBill}),
              QStringLiteral("P002 0 12"));
    EXPECT_EQ(rows(QStringLiteral("SELECT m.WhCode, m.InvoiceID, m.KFChecker, s.MNumber, s.FactReceiptQuan, s.EMoney "
                                  "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                                  "WHERE m.BanlanceId = ?"),
                   {chargeBill}),
              QStringLiteral("W1 %1 张经理 P002 0 12").arg(chargeInvoice));
    // Both header suppliers are the goods' and the charge invoice's own.
    EXPECT_EQ(rows(QStringLiteral("SELECT SupplierCode FROM Kf_BalanceMain ORDER BY BalanceMainId")),
              QStringLiteral("S001\nS002"));
    const QString settled = settledState();

    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1212'"));
    // Both invoices carry the settlement date; the charge invoice keeps it
    // while the goods bill still links it.
    const QString dated = QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE BanlanceDate = ?");
    EXPECT_EQ(count(dated, {QDate(2024, 4, 15)}), 2);
    ly::SettlementBillActions actions(conn(), context());
    ASSERT_TRUE(actions.remove(chargeBill));
    EXPECT_EQ(count(dated, {QDate(2024, 4, 15)}), 2);
    ASSERT_TRUE(actions.remove(goodsBill));
    EXPECT_EQ(snapshot(), before);

    ASSERT_TRUE(settle(picked()));
    EXPECT_EQ(settledState(), settled);
}

TEST_F(DbHandSettlement, RefusalsUnderTheLocksRollEverythingBack)
{
    const QString before = snapshot();
    struct Case {
        const char *what;
        std::function<void(HandSettlement &)> change;
        std::function<void()> meanwhile;
        QString message;
    };
    const QVector<Case> cases{
        {"no allocation", [](HandSettlement &s) { s.allocation = ly::ChargeAllocation::None; }, [] {},
         QStringLiteral("未选择费用的分摊方式!")},
        {"a receipt unaudited meanwhile", [](HandSettlement &) {},
         [this] { conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE InOutMainID = ?"), {r2}); },
         QStringLiteral("发票或入库单有变化，结算失败!")},
        {"an invoice unaudited meanwhile", [](HandSettlement &) {},
         [this] { conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = '' WHERE InvoiceMainID = ?"), {goodsInvoice}); },
         QStringLiteral("发票或入库单有变化，结算失败!")},
        {"a stored quantity changed",  [](HandSettlement &) {},
         [this] { conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET FactReceiptQuan = 6.0001 WHERE InOutMainID = ?"), {r1}); },
         QStringLiteral("发票或入库单有变化，结算失败!")},
        // Two receipt lines that swapped material and quantity: the totals per
        // material still agree, but each line is no longer what was picked.
        {"receipt lines of swapped materials", [](HandSettlement &) {},
         [this] {
             conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET MNumber = CASE InOutSubID WHEN 1 THEN 'P001' ELSE 'P002' END, "
                                           "FactReceiptQuan = CASE InOutSubID WHEN 1 THEN 5 ELSE 3.5 END "
                                           "WHERE InOutMainID = ?"),
                            {r2});
         },
         QStringLiteral("发票或入库单有变化，结算失败!")},
        {"receipts of another supplier", [](HandSettlement &) {},
         [this] { conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET SupplierCode = 'S002' WHERE InOutMainID = ?"), {r1}); },
         QStringLiteral("所选发票和入库单不属于同一供应商,不能结算!")},
        {"a charge line no longer a charge", [](HandSettlement &) {},
         [this] { conn().execute(QStringLiteral("UPDATE Cg_InvoiceSub SET IsCharge = 0 WHERE InvoiceMainID = ? AND InvoiceSubID = 2"),
                                 {chargeInvoice}); },
         QStringLiteral("发票有变化，结算失败!")},
    };
    for (const Case &c : cases) {
        const QString undo = snapshot();
        HandSettlement s = picked();
        c.change(s);
        // Each case's change is made on a copy of the account set's rows and put back afterwards.
        conn().beginTrans();
        c.meanwhile();
        const ly::BillOutcome o = settle(s);
        conn().rollbackTrans();
        EXPECT_FALSE(o) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
        EXPECT_EQ(snapshot(), undo) << c.what;
    }
    EXPECT_EQ(snapshot(), before);
}

// Charges settled alone (type 3): one bill each, no receipt touched; the
// same receipt line is never settled twice.
TEST_F(DbHandSettlement, ChargesAloneAndASecondSettleOfOneLine)
{
    HandSettlement charges;
    charges.type = QStringLiteral("3-费用单独结算");
    charges.charges = {{chargeInvoice, 1, QStringLiteral("W2"), QStringLiteral("P001")},
                       {chargeInvoice, 2, QStringLiteral("W1"), QStringLiteral("P002")}};
    ASSERT_TRUE(settle(charges));
    EXPECT_EQ(bills.size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE BalanceDate IS NOT NULL")), 0);
    // Refused under the locks before a bill's number or id is taken.
    const long long nextId = count(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1210'"));
    EXPECT_EQ(settle(charges).message, QStringLiteral("发票有变化，结算失败!"));
    EXPECT_EQ(count(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1210'")), nextId);

    HandSettlement goods = picked();
    goods.type = QStringLiteral("2");
    goods.charges.clear();
    ASSERT_TRUE(settle(goods));
    EXPECT_EQ(settle(goods).message, QStringLiteral("发票或入库单有变化，结算失败!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 3);
}

// The bill's lines are what its stored links give, with the wastes and
// charges written onto the goods lines; a goods line on an invoice linked for
// its general charge counts too.
TEST_F(DbHandSettlement, BillLinesAreWhatTheStoredLinksGive)
{
    const long long mixed = invoice({{QStringLiteral("F01"), "1", "18", "0", 1}, {QStringLiteral("P001"), "1", "7", "0.91"}},
                                    QStringLiteral("S002"));
    HandSettlement s = picked();
    s.charges = {{mixed, 1, QString(), QString()}};
    ASSERT_TRUE(settle(s));
    ASSERT_EQ(bills.size(), 1);
    const QString lines = QStringLiteral("SELECT BalanceSubId, MNumber, Quan, Price, EMoney, TaxMoney, TotalMoney "
                                         "FROM Kf_BalanceSub WHERE BalanceMainId = ? ORDER BY BalanceSubId");
    const QString written = rows(lines, {bills[0]});
    EXPECT_EQ(written, QStringLiteral("1 P001 5 12.642 63.21 7.41 70.62\n2 P002 9.5 11.2411 106.79 13 119.79"));
    conn().execute(QStringLiteral("DELETE FROM Kf_BalanceSub WHERE BalanceMainId = ?"), {bills[0]});
    ly::createSettlementLines(conn(), bills[0], context().digits);
    EXPECT_EQ(rows(lines, {bills[0]}), written);
}
