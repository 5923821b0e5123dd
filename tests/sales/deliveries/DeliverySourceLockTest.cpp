#include "sales/returns/ReturnFixture.h"

#include "core/DocumentFailure.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/settings/PriceList.h"
#include "sales/orders/SalesOrderActions.h"

#include <functional>

using ly::BillOutcome;
using ly::Connection;

namespace {

const QString kBusy = QStringLiteral("其他用户正在处理该单据,请稍后再试!");

} // namespace

// The documents copied from a source: the delivery from a sales order and
// the sales return from a delivery. Each kind makes an audited source of two
// lines (M001, M002) and a new copy filled from it, whose first line comes
// from the source's first line.
class DbCopiedFromSource : public ReturnDbTest {
protected:
    struct Copy {
        ly::DeliveryDraft delivery;
        ly::ReturnDraft ret;
    };
    struct Kind {
        const char *name;
        QString sourceTable;
        QString sourceIdColumn;
        // The audited source; the copy filled from it.
        std::function<long long(DbCopiedFromSource &)> source;
        std::function<Copy(DbCopiedFromSource &, long long)> fill;
        // The copy's save on a workstation.
        std::function<BillOutcome(DbCopiedFromSource &, Connection &, Copy &)> save;
        // The source unaudited, its two lines swapped (numbered again), audited again.
        std::function<void(DbCopiedFromSource &, long long)> renumber;
        // The first line's material set to another without its link changing.
        std::function<void(Copy &, const QString &)> setMaterial;
        QString unauditedSource; // what the save tells when the source is no longer audited
        QString lineChanged;     // what it tells when the first line's source line holds another material
        QString copies;          // where clause of the copies saved, on Xs_ConsignBillMain
    };

    static std::vector<Kind> kinds()
    {
        return {
            {
                "delivery from an order",
                QStringLiteral("XS_OrderBillMain"),
                QStringLiteral("OrderBillMainId"),
                [](DbCopiedFromSource &t) { return t.auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")}); },
                [](DbCopiedFromSource &t, long long order) { return Copy{t.filled(order), {}}; },
                [](DbCopiedFromSource &t, Connection &c, Copy &copy) {
                    return ly::DeliveryStore(c, t.deliveryContext()).save(copy.delivery, ly::DeliverySaveMode::New, {});
                },
                [](DbCopiedFromSource &t, long long order) {
                    ASSERT_TRUE(ly::SalesOrderActions(t.conn(), t.context()).unaudit(order));
                    ly::SalesOrderStore s(t.conn(), t.context());
                    ly::SalesOrderDraft d = s.load(order)->draft;
                    std::swap(d.lines[0], d.lines[1]);
                    ASSERT_TRUE(s.save(d, ly::SaveMode::Edit, {}));
                    ASSERT_TRUE(ly::SalesOrderActions(t.conn(), t.context()).audit(order));
                },
                [](Copy &c, const QString &m) { c.delivery.lines[0].setCell(u"001", m); },
                QStringLiteral("此订单已经被关闭或未被审核!"),
                QStringLiteral("(第 1 条单据分录)-此分录的订单行已被修改,请重新从订单取数!"),
                QStringLiteral("BillType = 0"),
            },
            {
                "return from a delivery",
                QStringLiteral("Xs_ConsignBillMain"),
                QStringLiteral("ConsignBillMainID"),
                [](DbCopiedFromSource &t) {
                    return t.auditedDelivery(t.auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")}));
                },
                [](DbCopiedFromSource &t, long long delivery) {
                    Copy c{{}, t.filledReturn(delivery)};
                    t.setQuantity(c.ret, 0, QStringLiteral("2"));
                    return c;
                },
                [](DbCopiedFromSource &t, Connection &c, Copy &copy) {
                    return ly::ReturnStore(c, t.deliveryContext()).save(copy.ret, ly::ReturnSaveMode::New, {});
                },
                [](DbCopiedFromSource &t, long long delivery) {
                    ASSERT_TRUE(t.store().unaudit(delivery));
                    ly::DeliveryDraft d = *t.store().load(delivery);
                    std::swap(d.lines[0], d.lines[1]);
                    ASSERT_TRUE(t.store().save(d, ly::DeliverySaveMode::Edit, {}));
                    ASSERT_TRUE(t.store().audit(delivery));
                },
                [](Copy &c, const QString &m) { c.ret.lines[0].setCell(u"001", m); },
                QStringLiteral("此发货单未被审核!"),
                QStringLiteral("(第 1 条单据分录)-此分录的货物与来源发货单的分录不符,请重新从发货单取数!"),
                QStringLiteral("BillType = 1"),
            },
        };
    }
};

// The source's unaudit holds the source's lock: the copy's save waits for it
// (told busy by a workstation that waits briefly) instead of saving against
// the state before it, and once the unaudit commits the save is refused.
TEST_F(DbCopiedFromSource, ASaveWaitsForTheSourcesUnauditAndIsRefusedAfterIt)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.name);
        const long long source = k.source(*this);
        Copy copy = k.fill(*this, source);
        const int before = count(QStringLiteral("Xs_ConsignBillMain"), k.copies);
        auto waiting = openImpatient();
        auto other = openSecond();
        {
            ly::Transaction unaudit(*other);
            other->execute(QStringLiteral("UPDATE %1 SET Checker = '' WHERE %2 = ?").arg(k.sourceTable, k.sourceIdColumn),
                           {source});
            Copy mine = copy;
            EXPECT_EQ(k.save(*this, *waiting, mine).message, kBusy);
            EXPECT_EQ(waiting->transDepth(), 0);
            unaudit.commit();
        }
        Copy mine = copy;
        EXPECT_EQ(k.save(*this, *waiting, mine).message, k.unauditedSource);
        EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), k.copies), before);
    }
}

// A source edited and audited again between the fill and the save has other
// materials on the line numbers the copy names: the save is refused, and
// nothing is posted onto another material.
TEST_F(DbCopiedFromSource, ASourceRenumberedSinceTheFillRefusesTheSave)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.name);
        const long long source = k.source(*this);
        Copy copy = k.fill(*this, source);
        const int before = count(QStringLiteral("Xs_ConsignBillMain"), k.copies);
        k.renumber(*this, source);
        const BillOutcome o = k.save(*this, conn(), copy);
        EXPECT_EQ(o.message, k.lineChanged);
        EXPECT_EQ(o.column, QStringLiteral("001"));
        EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), k.copies), before);
    }
}

// A line that keeps its link under another material is refused by the store.
TEST_F(DbCopiedFromSource, ALinkedLineOfAnotherMaterialIsRefused)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.name);
        const long long source = k.source(*this);
        Copy copy = k.fill(*this, source);
        k.setMaterial(copy, QStringLiteral("M003"));
        EXPECT_EQ(k.save(*this, conn(), copy).message, k.lineChanged);
    }
}

// Another material typed over a line filled from the order makes it a typed
// line; typing its own material again keeps the link.
TEST_F(DbCopiedFromSource, TypingAnotherMaterialOverAnOrderLineDropsItsLink)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    ly::DeliveryDraft d = filled(order);
    ly::DeliveryLineRules rules(conn(), deliveryContext());
    d.lines[1].setCell(u"001", QStringLiteral("M002"));
    ASSERT_TRUE(rules.checkCell(d.lines, 1, u"001", d.header, false));
    EXPECT_EQ(d.lines[1].orderSubId, 2);
    d.lines[0].setCell(u"001", QStringLiteral("M003"));
    ASSERT_TRUE(rules.checkCell(d.lines, 0, u"001", d.header, false));
    EXPECT_EQ(d.lines[0].orderSubId, 0);
    const long long id = saveDelivery(d);
    ASSERT_TRUE(store().audit(id));
    // The typed line posts nowhere (the order has no M003); the linked one on its own line.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
    EXPECT_EQ(orderLine(order, 2, "ConsignQuantity"), QStringLiteral("10"));
}

// Numbers a save cannot read exactly are refused by name, and nothing is stored.
TEST_F(DbCopiedFromSource, NumbersThatAreNotExactlyOneNumberAreRefused)
{
    const QString forty = QString(40, u'9');
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(auditedOrder());
    const int deliveries = count(QStringLiteral("Xs_ConsignBillMain"));
    for (const QString &typed : {QStringLiteral("1e15"), QStringLiteral("abc"), QStringLiteral("12abc"), forty}) {
        SCOPED_TRACE(typed.toStdString());
        ly::DeliveryDraft d = filled(order);
        d.lines[0].setCell(u"008", typed);
        EXPECT_EQ(store().save(d, ly::DeliverySaveMode::New, {}).message,
                  QStringLiteral("(第 1 条单据分录)-含税单价必须为数字!"));
        d = filled(order);
        d.header.setField(ly::DlvRate, typed, QStringLiteral("0"));
        EXPECT_EQ(store().save(d, ly::DeliverySaveMode::New, {}).message, QStringLiteral("汇率必须为数字!"));

        ly::ReturnDraft r = filledReturn(delivery);
        r.lines[0].setCell(u"006", typed);
        EXPECT_EQ(returns().save(r, ly::ReturnSaveMode::New, {}).message,
                  QStringLiteral("(第 1 条单据分录)-退货数量必须为数字!"));

        ly::SalesOrderDraft o = draft();
        o.lines[0].Quantity = typed;
        EXPECT_EQ(ly::SalesOrderStore(conn(), context()).save(o, ly::SaveMode::New, {}).message,
                  QStringLiteral("(第 1 条单据分录)-数量必须为数字!"));
        o = draft();
        o.header.ExchRate = typed;
        EXPECT_EQ(ly::SalesOrderStore(conn(), context()).save(o, ly::SaveMode::New, {}).message,
                  QStringLiteral("汇率必须为数字!"));
    }
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain")), deliveries);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 2);
}

// A receipt never lowers a line below what was issued from it, read under the
// line's lock: an issue under way keeps the receipt waiting.
TEST_F(DbCopiedFromSource, AReceiptStaysAboveTheIssuedQuantityReadUnderTheLock)
{
    const long long order = auditedOrder();
    const long long id = auditedDelivery(order);
    ly::DeliveryDraft r = *store().load(id);
    const auto receipt = [&](Connection &c, const char *quantity, const char *received) {
        ly::DeliveryDraft d = r;
        d.lines[0].setCell(u"005", QString::fromLatin1(quantity));
        d.lines[0].setCell(u"007", QString::fromLatin1(received));
        return ly::DeliveryStore(c, deliveryContext()).save(d, ly::DeliverySaveMode::Receipt, {}).message;
    };
    auto waiting = openImpatient();
    auto other = openSecond();
    {
        ly::Transaction issue(*other);
        other->execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET EmergeQuantity = 8 WHERE ConsignBillMainID = ?"),
                       {id});
        EXPECT_EQ(receipt(*waiting, "6", "6"), kBusy);
        issue.commit();
    }
    struct Case {
        const char *quantity;
        const char *received;
        const char *told;
    } cases[] = {
        {"7", "8", "(第 1 条单据分录)-发货数量不能小于已出库数量!"},
        {"9", "7", "(第 1 条单据分录)-实收数量不能小于已出库数量!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(receipt(*waiting, c.quantity, c.received), QString::fromUtf8(c.told)) << c.quantity;
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
    EXPECT_EQ(receipt(*waiting, "8", "8"), QStringLiteral("单据存盘完毕! 发货单号:") + deliveryCode(id));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("8"));
}

// Eight audits at once of one customer's documents with the same materials
// each replace the customer's price rows: all succeed, one row per material.
TEST_F(DbCopiedFromSource, EightConcurrentAuditsReplaceThePriceListWithoutFailing)
{
    const QStringList materials{QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")};
    QVector<long long> orders;
    for (int i = 0; i < 8; ++i)
        orders << saveNew(materials);
    QStringList told(8);
    const QStringList failures = runOnWorkstations(params(), 8, [&](Connection &c, int w) {
        told[w] = ly::SalesOrderActions(c, context()).audit(orders.at(w)).message;
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
    EXPECT_EQ(told, QStringList(8, QStringLiteral("审核完毕!")));
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList"), QStringLiteral("CusCode = 'C001'")), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT PriceListId) FROM Xs_PriceList")).toInt(), 3);

    // Price rows written directly from eight workstations at once, as the
    // quotation's and contract's audits write them.
    const QStringList direct = runOnWorkstations(params(), 8, [&](Connection &c, int w) {
        ly::Transaction t(c);
        ly::replaceCustomerPrices(c, QStringLiteral("C001"),
                                  {{QStringLiteral("M001"), ly::Decimal(w), ly::Decimal(1)},
                                   {QStringLiteral("M002"), ly::Decimal(w), ly::Decimal(2)}},
                                  QDate(2024, 4, 15));
        t.commit();
    });
    EXPECT_TRUE(direct.isEmpty()) << direct.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList"), QStringLiteral("CusCode = 'C001'")), 3);
}

// Every state action of the order, the delivery and the return tells a lock
// held elsewhere, and a lost connection, by the documents' shared messages.
TEST_F(DbCopiedFromSource, StateActionsTellBusyAndLostByTheSharedMessages)
{
    const ly::SalesOrderContext octx = context();
    const ly::DeliveryContext dctx = deliveryContext();
    const long long unaudited = saveNew();
    expectSharedFailureMessages(QStringLiteral("XS_OrderBillMain"), QStringLiteral("OrderBillMainId"), unaudited, {
        {"order audit", [&](Connection &c) { return ly::SalesOrderActions(c, octx).audit(unaudited).message; }},
    });
    const long long order = auditedOrder();
    expectSharedFailureMessages(QStringLiteral("XS_OrderBillMain"), QStringLiteral("OrderBillMainId"), order, {
        {"order unaudit", [&](Connection &c) { return ly::SalesOrderActions(c, octx).unaudit(order).message; }},
        {"order close", [&](Connection &c) { return ly::SalesOrderActions(c, octx).close(order).message; }},
    });
    const long long delivery = auditedDelivery(order);
    const ly::DeliveryDraft receipt = *store().load(delivery);
    expectSharedFailureMessages(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"), delivery, {
        {"delivery unaudit", [&](Connection &c) { return ly::DeliveryStore(c, dctx).unaudit(delivery).message; }},
        {"delivery receipt",
         [&](Connection &c) {
             ly::DeliveryDraft mine = receipt;
             return ly::DeliveryStore(c, dctx).save(mine, ly::DeliverySaveMode::Receipt, {}).message;
         }},
    });
    ly::ReturnDraft r = filledReturn(delivery);
    setQuantity(r, 0, QStringLiteral("2"));
    const long long ret = saveReturn(r);
    const ly::ReturnDraft loaded = *returns().load(ret);
    expectSharedFailureMessages(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"), ret, {
        {"return edit",
         [&](Connection &c) {
             ly::ReturnDraft mine = loaded;
             return ly::ReturnStore(c, dctx).save(mine, ly::ReturnSaveMode::Edit, {}).message;
         }},
        {"return audit", [&](Connection &c) { return ly::ReturnActions(c, dctx).audit(ret).message; }},
        {"return delete", [&](Connection &c) { return ly::ReturnStore(c, dctx).remove(ret).message; }},
    });
    ASSERT_TRUE(returnActions().audit(ret));
    expectSharedFailureMessages(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"), ret, {
        {"return unaudit", [&](Connection &c) { return ly::ReturnActions(c, dctx).unaudit(ret).message; }},
    });
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("8"));
}
