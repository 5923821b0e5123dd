#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"
#include "warehouse/posting/SourceHeader.h"

#include <functional>

using ly::BillOutcome;
using ly::RecordSet;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// One way of entering a document made from a source: the header as the
// fill left it or changed after it, or the source not audited.
template <class Draft>
struct HeaderCase {
    const char *name;
    std::function<void(Draft &)> change; // may be empty: the header as filled
    bool audited;
    QString refusal; // empty: saved
    int field;       // the header field the refusal points at
};

} // namespace

// The purchase receipt's account set with a second customer (C2) and
// supplier (S2): warehouse 02 keeps no areas.
class DbSourcePartner : public StockInDbTest {
protected:
    void SetUp() override
    {
        StockInDbTest::SetUp();
        if (HasFatalFailure())
            return;
        conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QStringLiteral("C2")},
                                                         {QStringLiteral("CusName"), QStringLiteral("上海电子")}});
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S2")},
                                                         {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    }
    int documents(const char *billCode)
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = ?"), {QString::fromLatin1(billCode)})
            .toInt();
    }
    void unaudit(long long noticeId)
    {
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = '' WHERE PurReciptMainID = ?"), {noticeId});
    }
    // Into warehouse 02, which keeps no areas: the lines name none.
    template <class Draft>
    static void toWarehouse02(Draft &d)
    {
        d.warehouse = QStringLiteral("02");
        for (auto &l : d.lines)
            l.area.clear();
    }
};

// A sales issue names its delivery's customer and warehouse: another is
// refused before anything is written (no issue, the delivery line's issued
// quantity as it was, no stock moved); the delivery's saves and moves its
// total; an unaudited delivery keeps its own refusal.
TEST_F(DbSourcePartner, ASalesIssueCarriesItsDeliverysCustomerAndWarehouse)
{
    receipt({{"M1", "100", "A1"}});
    using Case = HeaderCase<ly::SellOutDraft>;
    const QVector<Case> cases{
        {"the delivery's", {}, true, {}, -1},
        {"another customer", [](ly::SellOutDraft &d) { d.customer = QStringLiteral("C2"); }, true,
         ly::kSourceCustomerDiffers, 3},
        {"another warehouse", &toWarehouse02<ly::SellOutDraft>, true, ly::kSourceWarehouseDiffers, 1},
        {"an unaudited delivery", {}, false, QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long dlv = delivery({{"M1", "10"}}, false, c.audited);
        ly::SellOutDraft d = draft();
        d.consignBillId = dlv;
        d.consignBillNum = QStringLiteral("FH%1").arg(dlv);
        d.lines = {line("M1", "4", "A1", "", 1)};
        if (c.change)
            c.change(d);
        const int before = documents("1205");
        const QString stockBefore = stock("M1");
        const BillOutcome o = store().save(d);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(issued(dlv, 1), QStringLiteral("4"));
            EXPECT_EQ(documents("1205"), before + 1);
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.refusal);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
        EXPECT_EQ(documents("1205"), before);
        EXPECT_EQ(stock("M1"), stockBefore);
    }
    expectConsistent("after the saves");
}

// A purchase receipt names its notice's supplier and warehouse, new and
// edited alike: another is refused with nothing written (no receipt, the
// notice line's received quantity as it was).
TEST_F(DbSourcePartner, APurchaseReceiptCarriesItsNoticesSupplierAndWarehouse)
{
    using Case = HeaderCase<ly::StockInDraft>;
    const QVector<Case> cases{
        {"the notice's", {}, true, {}, -1},
        {"another supplier", [](ly::StockInDraft &d) { d.supplier = QStringLiteral("S2"); }, true,
         ly::kSourceSupplierDiffers, 4},
        {"another warehouse", &toWarehouse02<ly::StockInDraft>, true, ly::kSourceWarehouseDiffers, 3},
        {"an unaudited notice", {}, false, ly::kStockInNoticeNotOpenMessage, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long n = notice({{"M1", "10"}});
        ly::StockInDraft d = inDraft();
        ASSERT_TRUE(inStore().fillFromNotice(n, d));
        if (!c.audited)
            unaudit(n);
        for (ly::StockInLine &l : d.lines)
            l.area = QStringLiteral("A1");
        if (c.change)
            c.change(d);
        const int before = documents("1201");
        const BillOutcome o = inStore().save(d);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(received(n, 1), QStringLiteral("10"));
            // The saved receipt edited over to another supplier: refused too.
            ly::StockInDraft edited = d;
            edited.supplier = QStringLiteral("S2");
            const BillOutcome e = inStore().save(edited);
            EXPECT_EQ(e.message, ly::kSourceSupplierDiffers);
            EXPECT_EQ(s(inStore().load(d.id)->supplier), "S1");
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.refusal);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(received(n, 1), QStringLiteral("0"));
        EXPECT_EQ(documents("1201"), before);
    }
    expectReceiptTotals("after the saves");
}

// An opening purchase receipt names its notice's supplier and warehouse:
// checked with the notice a new receipt reads, and with the header an edit
// locks (its stored notice, or the one the edit names).
TEST_F(DbSourcePartner, AnOpeningReceiptCarriesItsNoticesSupplierAndWarehouse)
{
    ly::OpeningPurchaseReceiptStore opening(conn(), stockInContext());
    using Case = HeaderCase<ly::OpeningReceiptDraft>;
    const QVector<Case> cases{
        {"the notice's", {}, true, {}, -1},
        {"another supplier", [](ly::OpeningReceiptDraft &d) { d.supplier = QStringLiteral("S2"); }, true,
         ly::kSourceSupplierDiffers, 4},
        {"another warehouse", &toWarehouse02<ly::OpeningReceiptDraft>, true, ly::kSourceWarehouseDiffers, 3},
        {"an unaudited notice", {}, false, ly::kStockInNoticeNotOpenMessage, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long n = notice({{"M1", "10"}});
        ly::OpeningReceiptDraft d = inDraft();
        ASSERT_TRUE(opening.fillFromNotice(n, d));
        if (!c.audited)
            unaudit(n);
        for (ly::OpeningReceiptLine &l : d.lines)
            l.area = QStringLiteral("A1");
        if (c.change)
            c.change(d);
        const int before = documents("1211");
        const BillOutcome o = opening.save(d);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(documents("1211"), before + 1);
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.refusal);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(documents("1211"), before);
    }

    // Edits: the stored notice's supplier holds when the edit names none,
    // the one named when it names another notice.
    const long long n = notice({{"M1", "10"}});
    ly::OpeningReceiptDraft d = inDraft();
    ASSERT_TRUE(opening.fillFromNotice(n, d));
    for (ly::OpeningReceiptLine &l : d.lines)
        l.area = QStringLiteral("A1");
    ASSERT_TRUE(opening.save(d));
    const auto header = [&] {
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT SupplierCode, WhCode, ReceiptID FROM Gy_InOutMain WHERE InOutMainID = ?"), {d.id});
        return QStringLiteral("%1|%2|%3").arg(rs.trimmed(u"SupplierCode"), rs.trimmed(u"WhCode")).arg(rs.toInt64(u"ReceiptID"));
    };
    const QString stored = header();
    ly::OpeningReceiptDraft edit = *opening.load(d.id);
    edit.supplier = QStringLiteral("S2");
    edit.noticeId = 0;
    BillOutcome o = opening.save(edit);
    EXPECT_EQ(o.message, ly::kSourceSupplierDiffers);
    EXPECT_EQ(o.field, 4);
    EXPECT_EQ(header(), stored);

    const long long other = notice({{"M1", "5"}});
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET SupplierCode = 'S2' WHERE PurReciptMainID = ?"), {other});
    edit = *opening.load(d.id);
    edit.noticeId = other;
    o = opening.save(edit);
    EXPECT_EQ(o.message, ly::kSourceSupplierDiffers);
    EXPECT_EQ(header(), stored);
    edit.supplier = QStringLiteral("S2");
    o = opening.save(edit);
    ASSERT_TRUE(o) << s(o.message);
    EXPECT_EQ(header(), QStringLiteral("S2|01|%1").arg(other));
}
