#include "purchasing/orders/PurchaseOrderFixture.h"

#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/plans/PurchasePlan.h"
#include "warehouse/posting/SourceHeader.h"

#include <functional>

using ly::BillOutcome;
using ly::ReceiptNoticeDraft;
using ly::SaveMode;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// How a notice made from a source is entered: the supplier it names
// (empty: the source's as filled), or its source no longer audited (or,
// for a plan, no longer issued), and the refusal that then follows.
struct SupplierCase {
    const char *name;
    const char *supplier;
    bool audited;
};

const QVector<SupplierCase> kCases{
    {"the source's supplier", "", true},
    {"another supplier", "S002", true},
    {"an unaudited source", "", false},
};

} // namespace

// The purchase order fixture with a second supplier S002; orders are of
// S001, as is plan JH01 (audited and issued).
class DbNoticeSourceSupplier : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        if (HasFatalFailure())
            return;
        ly::registerReceiptNoticeProcedures();
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S002")},
                                                         {QStringLiteral("SupplierName"), QStringLiteral("安富利")}});
        addPlansOfEveryUse();
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SupplierCode = 'S001' WHERE PurPlanMainID = 1"));
    }
    ly::ReceiptNoticeContext nctx() const
    {
        ly::ReceiptNoticeContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        return c;
    }
    ly::ReceiptNoticeStore receipts() { return ly::ReceiptNoticeStore(conn(), nctx()); }
    ly::ReturnNoticeStore returns() { return ly::ReturnNoticeStore(conn(), nctx()); }

    long long auditedOrder()
    {
        const long long id = saveNew({QStringLiteral("P001")});
        EXPECT_TRUE(ly::PurchaseOrderActions(conn(), context()).audit(id));
        return id;
    }
    QString orderNum(long long id)
    {
        return value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {id})
            .toString();
    }
    ReceiptNoticeDraft fromOrder(long long order)
    {
        ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(ly::RnFieldOrder, orderNum(order), QString::number(order));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        EXPECT_TRUE(receipts().fillFromOrder(d));
        return d;
    }
    int notices(const char *column, long long id)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE %1 = ?").arg(QString::fromLatin1(column)),
                     {id})
            .toInt();
    }
    void unauditOrder(long long id)
    {
        conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '' WHERE OrderFormMainID = ?"), {id});
    }
    // Checks one case's outcome: saved (then an edit to S002 is refused too
    // and leaves the stored supplier), or refused with nothing written.
    template <class Store>
    void expectOutcome(const SupplierCase &c, Store store, ReceiptNoticeDraft &d, int supplierField,
                       const BillOutcome &o, const std::function<int()> &made, const QString &sourceRefusal)
    {
        if (!*c.supplier && c.audited) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(made(), 1);
            ReceiptNoticeDraft edited = d;
            edited.header.set(supplierField, QStringLiteral("安富利"), QStringLiteral("S002"));
            EXPECT_EQ(store.save(edited, SaveMode::Edit, {}).message, ly::kSourceSupplierDiffers);
            EXPECT_EQ(value(QStringLiteral("SELECT SupplierCode FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {d.id})
                          .toString()
                          .trimmed(),
                      QStringLiteral("S001"));
            return;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, *c.supplier ? ly::kSourceSupplierDiffers : sourceRefusal);
        if (*c.supplier) {
            EXPECT_EQ(o.field, supplierField);
        }
        EXPECT_EQ(made(), 0);
    }
};

// A receipt notice from an order names the order's supplier: another is
// refused before anything is written; an unaudited order keeps its refusal.
TEST_F(DbNoticeSourceSupplier, AReceiptNoticeFromAnOrderCarriesItsSupplier)
{
    for (const SupplierCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const long long order = auditedOrder();
        ReceiptNoticeDraft d = fromOrder(order);
        ASSERT_EQ(s(d.header.code(ly::RnFieldSupplier)), "S001");
        if (*c.supplier)
            d.header.set(ly::RnFieldSupplier, QStringLiteral("安富利"), QString::fromLatin1(c.supplier));
        if (!c.audited)
            unauditOrder(order);
        const BillOutcome o = receipts().save(d, SaveMode::New, {});
        expectOutcome(c, receipts(), d, ly::RnFieldSupplier, o, [&] { return notices("OrderFormMainID", order); },
                      ly::kNoticeOrderRefused);
    }
}

// A receipt notice from a plan named on its own names the plan's supplier;
// a plan that came with its order leaves the supplier to the order (the
// plan proposed one the order need not have taken).
TEST_F(DbNoticeSourceSupplier, AReceiptNoticeFromAPlanCarriesItsSupplierUnlessAnOrderBroughtThePlan)
{
    for (const SupplierCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(ly::RnFieldPlan, QStringLiteral("JH01"), QStringLiteral("1"));
        d.header.set(ly::RnFieldSupplier, QStringLiteral("艾睿电子"),
                     *c.supplier ? QString::fromLatin1(c.supplier) : QStringLiteral("S001"));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        ly::ReceiptNoticeLine l;
        l.setCell(u"001", QStringLiteral("P001"));
        l.setCell(u"006", QStringLiteral("2"));
        l.setCell(u"007", QStringLiteral("3"));
        l.setCell(u"008", QStringLiteral("6"));
        d.lines = {l};
        if (!c.audited)
            conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '' WHERE PurPlanMainID = 1"));
        const int before = notices("PurPlanMainID", 1);
        const BillOutcome o = receipts().save(d, SaveMode::New, {});
        expectOutcome(c, receipts(), d, ly::RnFieldSupplier, o, [&] { return notices("PurPlanMainID", 1) - before; },
                      ly::kPlanFieldRefusal);
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '王采购' WHERE PurPlanMainID = 1"));
    }

    // The order of S001 made from the plan, which proposed S002.
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SupplierCode = 'S002' WHERE PurPlanMainID = 1"));
    const long long order = auditedOrder();
    ReceiptNoticeDraft d = fromOrder(order);
    d.header.set(ly::RnFieldPlan, QStringLiteral("JH01"), QStringLiteral("1"));
    const BillOutcome o = receipts().save(d, SaveMode::New, {});
    EXPECT_TRUE(o) << s(o.message);
}

// A return notice names the supplier of the receipt notice it comes from:
// another is refused before anything is written; a receipt notice no longer
// audited keeps its refusal.
TEST_F(DbNoticeSourceSupplier, AReturnNoticeCarriesItsReceiptNoticesSupplier)
{
    for (const SupplierCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ReceiptNoticeDraft in = fromOrder(auditedOrder());
        ASSERT_TRUE(receipts().save(in, SaveMode::New, {}));
        ASSERT_TRUE(receipts().audit(in.id));
        const QString number =
            value(QStringLiteral("SELECT PurReciptNum FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {in.id})
                .toString();
        ReceiptNoticeDraft d;
        d.header.set(ly::RtFieldDate, QStringLiteral("2024-04-20"));
        d.header.set(ly::RtFieldMaker, QStringLiteral("张经理"));
        d.header.set(ly::RtFieldReceipt, number, QString::number(in.id));
        const std::optional<ly::ReturnSourceFill> fill = ly::readReturnSource(conn(), ly::RtFieldReceipt, in.id);
        ASSERT_TRUE(fill.has_value());
        ly::applyReturnSource(d, *fill);
        for (ly::ReceiptNoticeLine &l : d.lines) {
            l.setCell(u"006", QStringLiteral("2"));
            l.setCell(u"007", QStringLiteral("2"));
            l.setCell(u"008", QStringLiteral("4"));
        }
        ASSERT_EQ(s(d.header.code(ly::RtFieldSupplier)), "S001");
        if (*c.supplier)
            d.header.set(ly::RtFieldSupplier, QStringLiteral("安富利"), QString::fromLatin1(c.supplier));
        if (!c.audited)
            conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = '' WHERE PurReciptMainID = ?"),
                           {in.id});
        const BillOutcome o = returns().save(d, SaveMode::New, {});
        expectOutcome(c, returns(), d, ly::RtFieldSupplier, o, [&] { return notices("ReturnRource", in.id); },
                      ly::kRtReceiptRefused);
    }
}
