#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"
#include "support/AreaDeleteRace.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::OpeningPurchaseReceiptStore;
using ly::OpeningReceiptDraft;

// Two workstations, each a thread with a connection of its own, act on the
// opening purchase receipts at the same moment.
class DbOpeningReceiptConcurrency : public StockInDbTest {
protected:
    void SetUp() override
    {
        StockInDbTest::SetUp();
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
    }
    OpeningPurchaseReceiptStore storeOn(ly::Connection &c) const { return OpeningPurchaseReceiptStore(c, stockInContext()); }

    template <class A, class B>
    std::pair<BillOutcome, BillOutcome> race(A a, B b)
    {
        const ly::ConnectionParams p = params();
        std::latch start(2);
        const auto workstation = [&](auto fn) {
            return std::async(std::launch::async, [&, fn] {
                ly::Connection c;
                c.open(p);
                start.arrive_and_wait();
                return fn(c);
            });
        };
        auto x = workstation(a);
        auto y = workstation(b);
        return {x.get(), y.get()};
    }
    long long saved()
    {
        OpeningReceiptDraft d = inDraft();
        d.lines = {inLine("M1", "5")};
        const BillOutcome o = storeOn(conn()).save(d);
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    QString stored(long long id)
    {
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT m.KFChecker, s.FactReceiptQuan FROM Gy_InOutMain m "
                                                             "LEFT JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                                                             "WHERE m.InOutMainID = ?"),
                                              {id});
        return rs.eof() ? QStringLiteral("gone") : rs.text(0, 0).trimmed() + u'|' + rs.text(0, 1);
    }
};

// Numbers and ids are taken in the saves' transactions: two at once get two.
TEST_F(DbOpeningReceiptConcurrency, TwoNewReceiptsAtOnceGetTwoNumbers)
{
    const auto save = [this](ly::Connection &c) {
        OpeningReceiptDraft d = inDraft();
        d.lines = {inLine("M1", "5")};
        return storeOn(c).save(d);
    };
    const auto [a, b] = race(save, save);
    ASSERT_TRUE(a) << a.message.toStdString();
    ASSERT_TRUE(b) << b.message.toStdString();
    EXPECT_NE(a.message, b.message);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(DISTINCT BillNum) FROM Gy_InOutMain WHERE BillCode = '1211'"))
                  .toInt(),
              2);
}

// An audit and an edit or a delete of the same receipt at once: one goes
// first, the other meets its result, never an audited receipt changed.
TEST_F(DbOpeningReceiptConcurrency, AnAuditRacingAnEditOrADeleteLeavesNoAuditedReceiptChanged)
{
    const long long edited = saved();
    const auto audit = [this](long long id) { return [this, id](ly::Connection &c) { return storeOn(c).audit(id); }; };
    // Loaded before the race, with its version, as its window loaded it.
    const OpeningReceiptDraft loaded = *storeOn(conn()).load(edited);
    const auto edit = [this, loaded](ly::Connection &c) {
        OpeningReceiptDraft mine = loaded;
        mine.lines[0].quantity = ly::Decimal(7);
        return storeOn(c).save(mine);
    };
    auto [a, e] = race(audit(edited), edit);
    ASSERT_TRUE(a) << a.message.toStdString();
    if (e)
        EXPECT_EQ(stored(edited), QStringLiteral("张仓管|7"));
    else {
        EXPECT_EQ(e.message, ly::kWarehouseDocumentAudited);
        EXPECT_EQ(stored(edited), QStringLiteral("张仓管|5"));
    }

    const long long removed = saved();
    const auto remove = [this, removed](ly::Connection &c) { return storeOn(c).remove(removed); };
    auto [b, r] = race(audit(removed), remove);
    ASSERT_NE(bool(b), bool(r)) << b.message.toStdString() << " / " << r.message.toStdString();
    if (r) {
        EXPECT_EQ(b.message, ly::kOpeningReceiptVanished);
        EXPECT_EQ(stored(removed), QStringLiteral("gone"));
    } else {
        EXPECT_EQ(r.message, ly::kWarehouseDocumentAudited);
        EXPECT_EQ(stored(removed), QStringLiteral("张仓管|5"));
    }
}

// An area deleted on another workstation while an opening purchase receipt
// is saved into it: the delete waits for the receipt and finds it, or the
// receipt waits for the delete and is refused in the area cell's words.
TEST_F(DbOpeningReceiptConcurrency, AnAreaDeletedWhileAReceiptIsSavedIntoItNeverKeepsItsLines)
{
    conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QStringLiteral("A3")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区A3")},
                                                 {QStringLiteral("endflag"), 1}});
    const auto saveInto = [this](ly::Connection &c, const QString &area) {
        OpeningReceiptDraft d = inDraft();
        d.lines = {inLine("M1", "5")};
        d.lines[0].area = area;
        return storeOn(c).save(d);
    };
    const BillOutcome o = saveAgainstAreaDelete(params(), conn(), saveInto, QStringLiteral("A2"), QStringLiteral("A3"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE MArea = 'A3'")).toInt(), 0);
}
