/*
 * Checks which delivery lines the picker offers for an invoice and which quantities it accepts.
 * Each test loads a picker for one customer, selects lines by typing a quantity or by toggling,
 * and then reads the rows or calls accept(), which checks the selection as a whole and fills the
 * result. A line's bound is tested while typing, the sum per material only on accepting, so a
 * selection can pass the first and fail the second.
 */
#include "sales/invoices/InvoiceFixture.h"

#include "sales/deliveries/DeliveryPicker.h"

using namespace ly;

// The picker's rules over a customer's delivery and return of one material:
// delivery A (10 received) and return B (10 taken back) of M001 "LM358DR".
class DbInvoicePicker : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        delivery_ = auditedDelivery({QStringLiteral("M001")});
        // The return starts as a second audited delivery and is turned into one by its bill type
        // and negated quantities, so both documents have the same lines.
        return_ = auditedDelivery({QStringLiteral("M001")});
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET BillType = 1 WHERE ConsignBillMainID = ?"), {return_});
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET Recquantity = -Recquantity WHERE ConsignBillMainID = ?"),
                       {return_});
    }
    static QString quantity(const DeliveryPicker &p, int row)
    {
        // An empty optional means that the line is not selected; it is given as an empty text, so
        // it cannot be mistaken for a quantity of 0.
        const std::optional<Decimal> &q = p.rows().at(row).quantity;
        return q ? q->toString() : QString();
    }
    long long delivery_ = 0;
    long long return_ = 0;
};

TEST_F(DbInvoicePicker, TheSignFollowsTheLineAndTheBoundIsWhatRemains)
{
    struct Case {
        int row; // 0 the delivery line, 1 the return line
        const char *typed;
        const char *kept;    // the line's quantity afterwards ("" = not selected)
        const char *refusal; // "" = accepted
    };
    // The typed sign is ignored and the line's own sign is used: -5 on the delivery becomes 5, and
    // 5 on the return becomes -5. The bound itself passes, 10 of 10, while 10.5 is refused and
    // leaves the line unselected. Typing 0 is accepted and also leaves it unselected.
    const Case cases[] = {
        {0, "-5", "5", ""},
        {1, "5", "-5", ""},
        {0, "10", "10", ""},
        {1, "-10", "-10", ""},
        {0, "10.5", "", "开票数量不能大于 10  "},
        {1, "11", "", "开票数量不能小于 -10  "},
        {0, "5件", "", "数据格式有误!"},
        {0, "0", "", ""},
    };
    for (const Case &c : cases) {
        // A new picker for each case keeps one selection from reaching the next.
        DeliveryPicker p(ordinaryInvoice(), false);
        p.load(conn(), QStringLiteral("C001"), QDate(), true);
        ASSERT_EQ(p.rows().size(), 2);
        const BillOutcome o = p.setQuantity(c.row, QString::fromUtf8(c.typed));
        EXPECT_EQ(o ? QString() : o.message, QString::fromUtf8(c.refusal)) << c.typed;
        EXPECT_EQ(quantity(p, c.row), QString::fromUtf8(c.kept)) << c.typed;
    }
}

TEST_F(DbInvoicePicker, AGroupMixingDeliveryAndReturnMustComeOutAboveZero)
{
    DeliveryPicker p(ordinaryInvoice(), false);
    p.load(conn(), QStringLiteral("C001"), QDate(), true);
    ASSERT_TRUE(p.setQuantity(0, QStringLiteral("4")));
    p.toggle(1); // the whole return: 4 - 10
    PickResult r;
    EXPECT_EQ(p.accept(false, r).message, QStringLiteral("货物 ' LM358DR ' 的开票数量必须大于零！"));
    ASSERT_TRUE(p.setQuantity(1, QStringLiteral("3"))); // 4 - 3
    ASSERT_TRUE(p.accept(false, r));
    EXPECT_EQ(r.lines.size(), 2);
    // Typing 0 drops the line: the return alone totals below zero.
    ASSERT_TRUE(p.setQuantity(0, QStringLiteral("0")));
    EXPECT_EQ(quantity(p, 0), QString());
    EXPECT_EQ(p.accept(false, r).message, QStringLiteral("货物 ' LM358DR ' 的开票数量必须大于零！"));

    // A red invoice is offered the return alone.
    DeliveryPicker red(redOrdinaryInvoice(), false);
    red.load(conn(), QStringLiteral("C001"), QDate(), true);
    ASSERT_EQ(red.rows().size(), 1);
    EXPECT_EQ(red.rows().at(0).consignId, return_);
    red.toggle(0);
    ASSERT_TRUE(red.accept(false, r));
    // For a red invoice a total of -10 is accepted, so the rule of coming out above zero does not
    // hold there.
    EXPECT_EQ(r.lines.first().quantity->toString(), QStringLiteral("-10"));
}

TEST_F(DbInvoicePicker, ACashPickWaitsForTheMoneyWhenTheOptionSaysSo)
{
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 1 WHERE ConsignBillMainID = ?"), {delivery_});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 0 WHERE ConsignBillMainID = ?"), {return_});
    // The second argument is the option: with it only the delivery whose returnmoneyflag is 1 is
    // offered, without it both documents are.
    DeliveryPicker waits(ordinaryInvoice(), true);
    waits.load(conn(), QStringLiteral("C001"), QDate(), true);
    ASSERT_EQ(waits.rows().size(), 1);
    EXPECT_EQ(waits.rows().at(0).consignId, delivery_);
    DeliveryPicker any(ordinaryInvoice(), false);
    any.load(conn(), QStringLiteral("C001"), QDate(), true);
    EXPECT_EQ(any.rows().size(), 2);
}
