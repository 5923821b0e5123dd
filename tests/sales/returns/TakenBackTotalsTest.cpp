// What returns take back of a delivery line and of its order line stays
// taken: the delivery's receipt, a return's audit and a delivery's unaudit
// never leave a received or delivered quantity below what the returns took,
// nor an order line's delivered quantity below zero. Each row builds its own
// order of M001 (10 delivered and received on an audited delivery), lowers
// something, and is told; a refusal leaves everything on file as it was.
#include "sales/returns/ReturnFixture.h"

#include <functional>

using ly::BillOutcome;
using ly::DeliverySaveMode;
using ly::ReturnDraft;

namespace {

struct Documents {
    long long order = 0;
    long long delivery = 0;
    long long salesReturn = 0;
};

} // namespace

class DbTakenBack : public ReturnDbTest {
protected:
    Documents delivered()
    {
        Documents d;
        d.order = auditedOrder();
        d.delivery = auditedDelivery(d.order);
        return d;
    }
    // A return of `quantity` of the delivery's line, saved (and audited when asked).
    long long returnOf(const Documents &d, const char *quantity, bool audited)
    {
        ReturnDraft r = filledReturn(d.delivery);
        setQuantity(r, 0, QString::fromLatin1(quantity));
        const long long id = saveReturn(r);
        if (audited) {
            EXPECT_TRUE(returnActions().audit(id));
        }
        return id;
    }
    // A return line typed by hand (no delivery line behind it) of `quantity`,
    // audited onto the order's first line of M001.
    void typedReturnOf(const Documents &d, const char *quantity)
    {
        ReturnDraft r = filledReturn(d.delivery);
        ly::clearReturnSource(r);
        setQuantity(r, 0, QString::fromLatin1(quantity));
        const long long id = saveReturn(r);
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET OrderBillMainID = ? WHERE ConsignBillMainID = ?"),
                       {d.order, id});
        EXPECT_TRUE(returnActions().audit(id));
    }
    // The delivery's receipt: delivered and received as typed.
    BillOutcome receipt(const Documents &d, const char *delivered, const char *received)
    {
        ly::DeliveryDraft r = *store().load(d.delivery);
        r.lines[0].setCell(u"005", QString::fromLatin1(delivered));
        r.lines[0].setCell(u"007", QString::fromLatin1(received));
        return store().save(r, DeliverySaveMode::Receipt, {});
    }
    // What the documents of the order hold on file: the order line's
    // delivered totals, every line of its deliveries and returns with their
    // headers' state.
    QString onFile(const Documents &d)
    {
        QStringList out{orderLine(d.order, 1, "ConsignQuantity"), orderLine(d.order, 1, "ConsignMoney"),
                        orderLine(d.order, 1, "CapConsignMoney")};
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT m.ConsignBillMainID, m.Checker, m.ReceiveFlag, "
                                                       "s.quantity, s.Recquantity, s.wholeMoney FROM Xs_ConsignBillMain m "
                                                       "JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = m.ConsignBillMainID "
                                                       "WHERE m.OrderBillMainID = ? "
                                                       "ORDER BY m.ConsignBillMainID, s.ConsignBillSubID"),
                                        {d.order});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1 %2 %3: %4/%5/%6")
                       .arg(rs.toInt64(u"ConsignBillMainID"))
                       .arg(rs.trimmed(u"Checker"))
                       .arg(rs.toInt(u"ReceiveFlag"))
                       .arg(rs.dec(u"quantity").toString(), rs.dec(u"Recquantity").toString(),
                            rs.dec(u"wholeMoney").toString());
        return out.join(u'|');
    }
};

TEST_F(DbTakenBack, NoLoweringLeavesLessThanTheReturnsTookBack)
{
    struct Row {
        const char *name;
        // Builds the documents and gives back the lowering action.
        std::function<std::function<BillOutcome()>(Documents &)> arrange;
        const char *told;           // the refusal, or "" for an action that goes through
        const char *orderDelivered; // the order line's delivered quantity after a passing action
    };
    const Row rows[] = {
        {"received below two saved returns",
         [&](Documents &d) {
             returnOf(d, "5", false);
             returnOf(d, "3", false);
             return [&, d] { return receipt(d, "10", "6"); };
         },
         "(第 1 条单据分录)-实收数量不能小于已退货数量!", nullptr},
        {"received down to two saved returns",
         [&](Documents &d) {
             returnOf(d, "5", false);
             returnOf(d, "3", false);
             return [&, d] { return receipt(d, "10", "8"); };
         },
         "", "10"},
        {"received below one saved return",
         [&](Documents &d) {
             returnOf(d, "4", false);
             return [&, d] { return receipt(d, "10", "3"); };
         },
         "(第 1 条单据分录)-实收数量不能小于已退货数量!", nullptr},
        {"received down to one saved return",
         [&](Documents &d) {
             returnOf(d, "4", false);
             return [&, d] { return receipt(d, "10", "4"); };
         },
         "", "10"},
        {"delivered below an audited return",
         [&](Documents &d) {
             returnOf(d, "8", true);
             return [&, d] { return receipt(d, "4", "10"); };
         },
         "(第 1 条单据分录)-发货数量不能小于已退货数量!", nullptr},
        {"delivered down to an audited return",
         [&](Documents &d) {
             returnOf(d, "8", true);
             return [&, d] { return receipt(d, "8", "10"); };
         },
         "", "0"},
        // No return names the delivery line: the order line alone holds it.
        {"delivered below what a typed return took off the order line",
         [&](Documents &d) {
             typedReturnOf(d, "8");
             return [&, d] { return receipt(d, "4", "10"); };
         },
         "(第 1 条单据分录)-发货数量不能小于已退货数量!", nullptr},
        {"delivered down to what a typed return took off the order line",
         [&](Documents &d) {
             typedReturnOf(d, "8");
             return [&, d] { return receipt(d, "8", "10"); };
         },
         "", "0"},
        {"a delivery unaudited under a typed return",
         [&](Documents &d) {
             typedReturnOf(d, "8");
             return [&, d] { return store().unaudit(d.delivery); };
         },
         "该发货单有退货，不允许弃审!", nullptr},
        // The receipt lowered delivered to 6 and left 10 received, which a
        // return may take back of the delivery line but not of the order.
        {"a return audited over the order line's delivered",
         [&](Documents &d) {
             EXPECT_TRUE(receipt(d, "6", "10"));
             d.salesReturn = returnOf(d, "10", false);
             return [&, d] { return returnActions().audit(d.salesReturn); };
         },
         "(第 1 条单据分录)-退货数量必须小于等于订单的已发货数量!", nullptr},
        {"a return audited down to the order line's delivered",
         [&](Documents &d) {
             EXPECT_TRUE(receipt(d, "6", "10"));
             d.salesReturn = returnOf(d, "6", false);
             return [&, d] { return returnActions().audit(d.salesReturn); };
         },
         "", "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Documents d = delivered();
        const std::function<BillOutcome()> act = row.arrange(d);
        const QString before = onFile(d);
        const BillOutcome o = act();
        if (*row.told) {
            EXPECT_FALSE(o);
            EXPECT_EQ(o.message, QString::fromUtf8(row.told));
            EXPECT_EQ(onFile(d), before);
        } else {
            EXPECT_TRUE(o) << o.message.toStdString();
            EXPECT_EQ(orderLine(d.order, 1, "ConsignQuantity"), QString::fromLatin1(row.orderDelivered));
        }
    }
}
