#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderStore.h"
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
// picked from the delivery adds up alike. The purchase order filled from the
// order's purchase price (1.25, an amount of 3.90 at 17 %) shows 3.90 and
// stores 3.33 and a tax of 0.57, at 7.13 RMB 27.81 less 23.74, a tax of 4.07
// rather than 0.57 × 7.13 (4.06); the VAT invoice filled from that order
// shows and stores the same. Every line stored is its net plus its tax, in
// the document's currency and in the standard one.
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
    l.Cgdj = QStringLiteral("1.25");
    ly::recalcSalesOrderLine(l, u"018", orders.priceDecimals, orders.amountDecimals);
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

    // Bought for the sales order at its purchase price, in USD at 7.13.
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1, purunitname = 'PCS' WHERE MNumber = 'M001'"));
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 1 WHERE KjYear = 2024 AND Period = 1"));
    ly::registerPurchaseInvoiceProcedures();
    ly::PurchaseInvoiceContext buying;
    static_cast<ly::DocumentContext &>(buying) = deliveries;
    buying.accYear = 2024;
    buying.accPeriod = 4;
    ly::PurchaseOrderStore purchaseOrders(conn(), buying);
    ly::PurchaseOrderDraft purchase;
    purchase.header.set(ly::PoFieldDate, QStringLiteral("2024-04-15"));
    purchase.header.set(ly::PoFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    purchase.header.set(ly::PoFieldMaker, QStringLiteral("张经理"));
    purchase.header.set(ly::PoFieldSalesOrder, orderCode(order.id));
    ASSERT_TRUE(purchaseOrders.fillFromSalesOrder(purchase));
    ASSERT_EQ(purchase.lines.size(), 1);
    EXPECT_EQ(QStringList({purchase.lines[0].cell(u"005"), purchase.lines[0].cell(u"006"), purchase.lines[0].cell(u"007")})
                  .join(u' '),
              QStringLiteral("3.1234 1.2486 3.90"));
    purchase.header.set(ly::PoFieldRate, QStringLiteral("7.13"));
    const BillOutcome bought = purchaseOrders.save(purchase, ly::SaveMode::New, {});
    ASSERT_TRUE(bought) << bought.message.toStdString();
    ASSERT_TRUE(ly::PurchaseOrderActions(conn(), buying).audit(purchase.id));

    ly::PurchaseInvoiceDraft purchaseInvoice;
    purchaseInvoice.InvoiceType = 4; // VAT, neither opening nor red
    purchaseInvoice.header.set(ly::IvFieldDate, QStringLiteral("2024-04-15"));
    purchaseInvoice.header.set(ly::IvFieldMaker, QStringLiteral("张经理"));
    purchaseInvoice.header.set(ly::IvFieldOrder, QString(), QString::number(purchase.id));
    ly::PurchaseInvoiceStore purchaseInvoices(conn(), buying);
    ASSERT_TRUE(purchaseInvoices.fillFromOrder(purchaseInvoice));
    ASSERT_EQ(purchaseInvoice.lines.size(), 1);
    QStringList invoiced;
    for (const char16_t *code : {u"006", u"008", u"009", u"010"})
        invoiced << purchaseInvoice.lines[0].cell(code);
    EXPECT_EQ(invoiced.join(u' '), QStringLiteral("3.1234 3.33 0.57 3.90"));
    const BillOutcome billed = purchaseInvoices.save(purchaseInvoice, ly::SaveMode::New, {});
    ASSERT_TRUE(billed) << billed.message.toStdString();

    const struct {
        const char *what;
        QString select;
        const char16_t *tax, *net, *whole, *capitalTax, *capitalNet, *capitalWhole;
        const char *own, *standard; // as "tax+net=whole"; none: not compared
    } stored[] = {
        {"order", QStringLiteral("SELECT * FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), u"TaxMoney", u"OrderMoney",
         u"WholeMoney", u"capitalTax", u"capitalMoney", u"capitalWholeMoney", "0.44+3.46=3.9", "3.12+24.57=27.69"},
        {"delivery", QStringLiteral("SELECT * FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), u"taxMoney",
         u"consignMoney", u"wholeMoney", u"capitalTax", u"capitalMoney", u"capitalWhole", "0.44+3.46=3.9",
         "3.12+24.57=27.69"},
        // The invoice prices itself at its material's own tax rate.
        {"invoice", QStringLiteral("SELECT * FROM Xs_InvoiceBillSub WHERE InvoiceBillMainID = ?"), u"taxMoney",
         u"InvoiceMoney", u"wholeMoney", u"capitalTax", u"capitalMoney", u"capitalWhole", nullptr, nullptr},
        {"purchase order", QStringLiteral("SELECT * FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"), u"TaxMoneyYb",
         u"MoneyYb", u"MoneyTotalYb", u"TaxMoneyBb", u"MoneyBb", u"MoneyTotalBb", "0.57+3.33=3.9", "4.07+23.74=27.81"},
        {"purchase invoice", QStringLiteral("SELECT * FROM Cg_InvoiceSub WHERE InvoiceMainID = ?"), u"TaxMoneyYb",
         u"MoneyYb", u"TotalMoneyYb", u"TaxMoneyBb", u"MoneyBb", u"TotalMoneyBb", "0.57+3.33=3.9", "4.07+23.74=27.81"},
    };
    const long long ids[] = {order.id, delivery.id, invoice.id, purchase.id, purchaseInvoice.id};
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
        if (stored[i].own) {
            EXPECT_EQ(moneyOf(rs, stored[i].tax, stored[i].net, stored[i].whole), QString::fromLatin1(stored[i].own));
            EXPECT_EQ(moneyOf(rs, stored[i].capitalTax, stored[i].capitalNet, stored[i].capitalWhole),
                      QString::fromLatin1(stored[i].standard));
        }
    }
}
