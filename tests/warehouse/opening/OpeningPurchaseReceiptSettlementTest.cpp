/*
 * Runs one opening receipt through save, automatic settlement and the guards that follow, against
 * a database. The same settlement run is tried before and after the audit, so that the audit is
 * the only thing that changes its result. A snapshot of the stock taken after the save is compared
 * again at the end.
 */
#include "settlement/SettlementFixture.h"

#include "db/Connection.h"
#include "settlement/AutoSettlement.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"

using ly::BillOutcome;
using ly::Decimal;
using ly::OpeningPurchaseReceiptStore;
using ly::OpeningReceiptDraft;

// An opening purchase receipt saved and audited through its store is settled
// against a purchase invoice as a purchase receipt is; the settlement then
// keeps its audit and so its lines.
class DbOpeningReceiptSettlement : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        // The rights string becomes 900 ones, so each right within that length is granted to
        // operator 001, the operator the store's context is built for.
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
    }
    OpeningPurchaseReceiptStore store()
    {
        return OpeningPurchaseReceiptStore(
            conn(), ly::accountSetWarehouseContext(conn(), QStringLiteral("001"), QStringLiteral("张经理")));
    }
};

TEST_F(DbOpeningReceiptSettlement, AnAuditedOpeningReceiptIsSettledAndThenKeepsItsAudit)
{
    OpeningReceiptDraft d;
    d.date = QDate(2024, 3, 20);
    d.warehouse = QStringLiteral("W1");
    d.supplier = QStringLiteral("S001");
    ly::OpeningReceiptLine l;
    l.material = QStringLiteral("P001");
    l.quantity = Decimal(25);
    // Due and received are both 25, and 25 at a price of 2 makes the money of 50.
    l.quantityDue = l.quantity;
    l.price = Decimal(2);
    l.money = Decimal(50);
    d.lines = {l};
    const BillOutcome saved = store().save(d);
    ASSERT_TRUE(saved) << saved.message.toStdString();
    const auto stock = [this] {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")).toString() + u'|' +
               ly::RecordSet::variantText(
                   conn().scalar(QStringLiteral("SELECT NowStorage FROM gy_material WHERE MNumber = 'P001'")));
    };
    // Taken before the audit and the settlement, so a movement by either would show in the last
    // check.
    const QString before = stock();

    // Unaudited it is nobody's partner.
    const long long invoice1 = invoice({{QStringLiteral("P001"), "0.025", "60"}});
    ly::AutoSettlementResult res = ly::AutoSettlementStore(conn(), context()).run({});
    EXPECT_EQ(res.outcome.message, QStringLiteral("没有可以结算的入库单数据!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation")), 0);

    ASSERT_TRUE(store().audit(d.id));
    // The run takes the same arguments as before; only the audit stamp is new. The invoice's 60
    // spread over the 25 received gives the price of 2.4 expected below.
    res = ly::AutoSettlementStore(conn(), context()).run({});
    ASSERT_TRUE(res.outcome) << res.outcome.message.toStdString();
    EXPECT_EQ(res.settledInvoices, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ? AND InvoiceMainID = ?"),
                    {d.id, invoice1}),
              1);
    // The receipt line takes the invoice's cost.
    EXPECT_EQ(line(d.id, 1), QStringLiteral("2.4 60 2024-04-15"));

    const BillOutcome unaudit = store().unaudit(d.id);
    EXPECT_EQ(unaudit.message, QStringLiteral("该单据已结算,不能修改或删除!"));
    // The receipt is both audited and settled here. The delete tells of the audit because that
    // guard comes before the settlement's.
    EXPECT_EQ(store().remove(d.id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND KFChecker <> ''"), {d.id}),
              1);
    // Neither the receipt nor its settlement moved stock.
    EXPECT_EQ(stock(), before);
}
