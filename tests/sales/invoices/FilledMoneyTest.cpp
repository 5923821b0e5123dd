#include "sales/deliveries/DeliveryPicker.h"
#include "sales/invoices/InvoiceFixture.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderLineRules.h"

using ly::BillOutcome;
using ly::Decimal;

namespace {

// The money of a stored line in either currency, as "tax+net=whole".
QString moneyOf(const ly::RecordSet &rs, const char16_t *tax, const char16_t *net, const char16_t *whole)
{
    return QStringLiteral("%1+%2=%3").arg(rs.dec(tax).toString(), rs.dec(net).toString(), rs.dec(whole).toString());
}

} // namespace

// Quantities of four decimals and prices of four, amounts of two, in USD at
// 7.1: an order line of 3.1234 at 1.25 with tax (rate 0.13) stores tax 0.44,
// amount 3.90 and net 3.46. The delivery filled from it shows and stores the
// same three figures (not a tax of 0.4491605… rounded on its own to 0.45), and
// in RMB 27.69 less 24.57, a tax of 3.12 rather than 0.45 × 7.1; the invoice
// picked from the delivery adds up alike. Every line stored is its net plus
// its tax, in the document's currency and in the standard one.
class DbFilledMoney : public InvoiceDbTest {};

TEST_F(DbFilledMoney, EveryStoredAmountIsItsNetPlusItsTax)
{
    ly::SalesOrderContext orders = context();
    orders.quantityDecimals = 4;
    orders.priceDecimals = 4;
    ly::DeliveryContext deliveries = deliveryContext();
    deliveries.quantityDecimals = 4;
    deliveries.priceDecimals = 4;

    ly::SalesOrderDraft order = draft({QStringLiteral("M001")});
    order.header.ExchRate = QStringLiteral("7.1");
    ly::SalesOrderLine &l = order.lines[0];
    l.Quantity = QStringLiteral("3.1234");
    l.TaxUnitPrice = QStringLiteral("1.25");
    l.TaxRate = QStringLiteral("0.13");
    ly::recalcSalesOrderLine(l, u"005", orders.priceDecimals, orders.amountDecimals);
    ASSERT_TRUE(ly::SalesOrderStore(conn(), orders).save(order, ly::SaveMode::New, {}));
    ASSERT_TRUE(ly::SalesOrderActions(conn(), orders).audit(order.id));

    ly::DeliveryStore deliveryStore(conn(), deliveries);
    ly::DeliveryDraft delivery;
    delivery.header.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
    delivery.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
    ASSERT_TRUE(deliveryStore.fillFromOrder(orderCode(order.id), delivery));
    ASSERT_EQ(delivery.lines.size(), 1);
    QStringList shown;
    for (const char16_t *code : {u"005", u"009", u"010", u"011"})
        shown << delivery.lines[0].cell(code);
    EXPECT_EQ(shown.join(u' '), QStringLiteral("3.1234 0.44 3.90 3.46"));
    ASSERT_TRUE(deliveryStore.save(delivery, ly::DeliverySaveMode::New, {}));
    ASSERT_TRUE(deliveryStore.audit(delivery.id));

    ly::DeliveryPicker picker(ly::ordinaryInvoice());
    picker.load(conn(), QStringLiteral("C001"), {}, true);
    picker.selectAll();
    ly::PickResult pick;
    ASSERT_TRUE(picker.accept(false, pick));
    ly::InvoiceDraft invoice;
    invoice.header.date = QDate(2024, 4, 15);
    invoice.header.maker = QStringLiteral("张经理");
    ASSERT_TRUE(ly::fillInvoiceFromPick(conn(), pick, deliveries, invoice));
    ASSERT_TRUE(ly::InvoiceStore(conn(), ly::ordinaryInvoice(), deliveries).save(invoice));

    const struct {
        const char *what;
        QString select;
        const char16_t *tax, *net, *whole, *capitalTax, *capitalNet, *capitalWhole;
    } stored[] = {
        {"order", QStringLiteral("SELECT * FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), u"TaxMoney", u"OrderMoney",
         u"WholeMoney", u"capitalTax", u"capitalMoney", u"capitalWholeMoney"},
        {"delivery", QStringLiteral("SELECT * FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), u"taxMoney",
         u"consignMoney", u"wholeMoney", u"capitalTax", u"capitalMoney", u"capitalWhole"},
        {"invoice", QStringLiteral("SELECT * FROM Xs_InvoiceBillSub WHERE InvoiceBillMainID = ?"), u"taxMoney",
         u"InvoiceMoney", u"wholeMoney", u"capitalTax", u"capitalMoney", u"capitalWhole"},
    };
    const long long ids[] = {order.id, delivery.id, invoice.id};
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(stored[i].what);
        const ly::RecordSet rs = conn().query(stored[i].select, {ids[i]});
        ASSERT_EQ(rs.recordCount(), 1);
        const auto addsUp = [&rs](const char16_t *tax, const char16_t *net, const char16_t *whole) {
            return rs.dec(tax) + rs.dec(net) == rs.dec(whole);
        };
        EXPECT_TRUE(addsUp(stored[i].tax, stored[i].net, stored[i].whole))
            << moneyOf(rs, stored[i].tax, stored[i].net, stored[i].whole).toStdString();
        EXPECT_TRUE(addsUp(stored[i].capitalTax, stored[i].capitalNet, stored[i].capitalWhole))
            << moneyOf(rs, stored[i].capitalTax, stored[i].capitalNet, stored[i].capitalWhole).toStdString();
        // The invoice prices itself at its material's own tax rate.
        if (i < 2) {
            EXPECT_EQ(moneyOf(rs, stored[i].tax, stored[i].net, stored[i].whole), QStringLiteral("0.44+3.46=3.9"));
            EXPECT_EQ(moneyOf(rs, stored[i].capitalTax, stored[i].capitalNet, stored[i].capitalWhole),
                      QStringLiteral("3.12+24.57=27.69"));
        }
    }
}
