#include "sales/invoices/InvoiceFixture.h"
#include "support/QtPrinters.h"

#include "sales/deliveries/DeliveryPicker.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"

#include <functional>
#include <string>
#include <tuple>

using namespace ly;

namespace {

// What a posting of the red side does to the red cash invoice of a return.
enum class RedAction { Audit, Unaudit, Void };
// What the other workstation does on the delivery returned: a blue cash
// invoice of it audited, unaudited or voided, or the delivery's receipt.
enum class BlueAction { Audit, Unaudit, Void, Receipt };

const char *nameOf(RedAction a)
{
    return a == RedAction::Audit ? "RedAudit" : a == RedAction::Unaudit ? "RedUnaudit" : "RedVoid";
}

const char *nameOf(BlueAction a)
{
    switch (a) {
    case BlueAction::Audit:
        return "BlueAudit";
    case BlueAction::Unaudit:
        return "BlueUnaudit";
    case BlueAction::Void:
        return "BlueVoid";
    case BlueAction::Receipt:
        break;
    }
    return "Receipt";
}

struct Pair {
    RedAction red;
    BlueAction blue;
};

} // namespace

// One order of M001 (10): a delivery of 4 invoiced in full by a credit
// invoice, and a cash delivery of 6, of which a cash return takes back 2,
// credited by a red cash invoice. The red invoice's actions post to the
// return's lines, whose key names the delivery line they return, and then to
// the order; the other side's actions lock that delivery line and then the
// order. Queued behind a third workstation holding the order's header, in
// either order, both go through once it lets go: a queue, never a deadlock
// the server must break.
class DbInvoiceQueue : public InvoiceDbTest, public ::testing::WithParamInterface<Pair> {
protected:
    struct Scene {
        long long order = 0;
        long long delivery = 0;
        long long red = 0;
        long long blue = 0;
    };

    Scene scene(const Pair &pair)
    {
        Scene s;
        s.order = auditedOrder({QStringLiteral("M001")});
        DeliveryDraft invoiced = filled(s.order);
        setDelivered(invoiced, "4");
        const long long first = saveDelivery(invoiced);
        EXPECT_TRUE(store().audit(first));
        invoiceInFull(first);

        DeliveryDraft cash = filled(s.order);
        setDelivered(cash, "6");
        cash.header.credit = false;
        s.delivery = saveDelivery(cash);
        EXPECT_TRUE(store().audit(s.delivery));

        const long long ret = auditedReturnOf(s.delivery, "2");
        InvoiceDraft red = pickedRed(ret);
        EXPECT_TRUE(InvoiceStore(conn(), redOrdinaryInvoice(), deliveryContext()).save(red));
        s.red = red.id;
        if (pair.red != RedAction::Audit) {
            EXPECT_TRUE(InvoicePosting(conn(), redOrdinaryInvoice(), deliveryContext()).audit(s.red));
        }

        if (pair.blue != BlueAction::Receipt) {
            InvoiceDraft blue = picked({{s.delivery, 1, "4"}});
            blue.header.credit = false;
            s.blue = saveInvoice(blue);
            if (pair.blue != BlueAction::Audit) {
                EXPECT_TRUE(posting().audit(s.blue));
            }
        }
        return s;
    }

    static void setDelivered(DeliveryDraft &d, const char *quantity)
    {
        for (DeliveryLine &l : d.lines) {
            l.setCell(u"005", QString::fromLatin1(quantity));
            l.setCell(u"007", QString::fromLatin1(quantity));
        }
    }

    // An audited return of `quantity` of the delivery's first line.
    long long auditedReturnOf(long long delivery, const char *quantity)
    {
        ReturnDraft d;
        d.header.setField(RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(RetMaker, QStringLiteral("张经理"));
        const QString code =
            value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {delivery})
                .toString();
        const ReturnFill f = ReturnSourceReader(conn(), deliveryContext()).read(code);
        EXPECT_TRUE(f.outcome) << f.outcome.message.toStdString();
        applyReturnFill(d, f);
        d.lines[0].setCell(u"006", QString::fromLatin1(quantity));
        EXPECT_TRUE(ReturnLineRules(conn(), deliveryContext()).checkCell(d.lines, 0, u"006", d.header, d.id));
        const BillOutcome s = ReturnStore(conn(), deliveryContext()).save(d, ReturnSaveMode::New, {});
        EXPECT_TRUE(s) << s.message.toStdString();
        const BillOutcome a = ReturnActions(conn(), deliveryContext()).audit(d.id);
        EXPECT_TRUE(a) << a.message.toStdString();
        return d.id;
    }

    // A red cash invoice of all the return has left.
    InvoiceDraft pickedRed(long long ret)
    {
        DeliveryPicker p(redOrdinaryInvoice(), false);
        p.load(conn(), QStringLiteral("C001"), QDate(), true);
        for (int i = 0; i < p.rows().size(); ++i)
            if (p.rows().at(i).consignId == ret)
                p.toggle(i);
        PickResult r;
        EXPECT_TRUE(p.accept(false, r));
        InvoiceDraft dr;
        dr.header.date = QDate(2024, 4, 15);
        dr.header.maker = QStringLiteral("张经理");
        EXPECT_TRUE(fillInvoiceFromPick(conn(), r, deliveryContext(), dr));
        dr.header.credit = false;
        return dr;
    }

    using Action = std::function<BillOutcome(Connection &)>;

    Action redAction(RedAction a, long long id) const
    {
        const DeliveryContext ctx = deliveryContext();
        return [a, id, ctx](Connection &c) {
            InvoicePosting p(c, redOrdinaryInvoice(), ctx);
            return a == RedAction::Audit ? p.audit(id) : a == RedAction::Unaudit ? p.unaudit(id) : p.voidInvoice(id);
        };
    }

    Action blueAction(BlueAction a, const Scene &s)
    {
        const DeliveryContext ctx = deliveryContext();
        if (a == BlueAction::Receipt) {
            // One fewer delivered and received: the receipt moves the order.
            DeliveryDraft r = *store().load(s.delivery);
            setDelivered(r, "5");
            return [r, ctx](Connection &c) {
                DeliveryDraft mine = r;
                return DeliveryStore(c, ctx).save(mine, DeliverySaveMode::Receipt, {});
            };
        }
        const long long id = s.blue;
        return [a, id, ctx](Connection &c) {
            InvoicePosting p(c, ordinaryInvoice(), ctx);
            return a == BlueAction::Audit ? p.audit(id) : a == BlueAction::Unaudit ? p.unaudit(id) : p.voidInvoice(id);
        };
    }

    static QString doneText(RedAction a)
    {
        return a == RedAction::Audit ? QStringLiteral("审核完毕!")
               : a == RedAction::Unaudit ? QStringLiteral("弃审完毕!")
                                         : QStringLiteral("单据已被作废!");
    }
    static QString doneText(BlueAction a, const QString &deliveryNumber)
    {
        switch (a) {
        case BlueAction::Audit:
            return QStringLiteral("审核完毕!");
        case BlueAction::Unaudit:
            return QStringLiteral("弃审完毕!");
        case BlueAction::Void:
            return QStringLiteral("单据已被作废!");
        case BlueAction::Receipt:
            break;
        }
        return QStringLiteral("单据存盘完毕! 发货单号:") + deliveryNumber;
    }
};

TEST_P(DbInvoiceQueue, BothPostingsQueueBehindTheOrderInEitherOrder)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions begin IMMEDIATE: they never queue on a row";
    const Pair pair = GetParam();
    // Waits as long as a loaded machine may need while the other is queued.
    ConnectionParams patient = params();
    patient.lockTimeoutMs = 300000;
    for (const bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red queued first" : "red queued second");
        const Scene s = scene(pair);
        const QString deliveryNumber =
            value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {s.delivery})
                .toString()
                .trimmed();
        const Action red = redAction(pair.red, s.red);
        const Action blue = blueAction(pair.blue, s);
        const long long deadlocks = deadlocksDetected(conn());
        BillOutcome r, b;
        {
            Connection keeper;
            keeper.open(params());
            Transaction held(keeper);
            keeper.query(QStringLiteral("SELECT OrderBillMainId FROM XS_OrderBillMain WHERE OrderBillMainId = ?") +
                             keeper.dialect().forUpdate(),
                         {s.order});
            // queuedBehind queues its second action first when told so.
            std::tie(r, b) = queuedBehind(patient, conn(), held, !redFirst, red, blue);
        }
        EXPECT_EQ(r.message, doneText(pair.red));
        EXPECT_EQ(b.message, doneText(pair.blue, deliveryNumber));
        EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
        // invoice's 4 while it stands audited, the red one's 2 likewise.
        const int invoiced = 4 + (pair.blue == BlueAction::Audit ? 4 : 0) - (pair.red == RedAction::Audit ? 2 : 0);
        EXPECT_EQ(orderLine(s.order, 1, "InvoiceQuantity"), QString::number(invoiced));
        // 10 delivered less the 2 returned, one fewer after a receipt.
        EXPECT_EQ(orderLine(s.order, 1, "ConsignQuantity"), QString::fromLatin1(pair.blue == BlueAction::Receipt ? "7" : "8"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DbInvoiceQueue,
    ::testing::Values(Pair{RedAction::Audit, BlueAction::Audit}, Pair{RedAction::Audit, BlueAction::Unaudit},
                      Pair{RedAction::Audit, BlueAction::Void}, Pair{RedAction::Audit, BlueAction::Receipt},
                      Pair{RedAction::Unaudit, BlueAction::Audit}, Pair{RedAction::Unaudit, BlueAction::Unaudit},
                      Pair{RedAction::Unaudit, BlueAction::Void}, Pair{RedAction::Unaudit, BlueAction::Receipt},
                      Pair{RedAction::Void, BlueAction::Audit}, Pair{RedAction::Void, BlueAction::Unaudit},
                      Pair{RedAction::Void, BlueAction::Void}, Pair{RedAction::Void, BlueAction::Receipt}),
    [](const ::testing::TestParamInfo<Pair> &i) { return std::string(nameOf(i.param.red)) + nameOf(i.param.blue); });
