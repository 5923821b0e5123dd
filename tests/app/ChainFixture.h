#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "purchasing/invoices/PurchaseInvoice.h"
#include "purchasing/orders/PurchaseOrder.h"
#include "purchasing/notices/ReceiptNotice.h"
#include "sales/deliveries/Delivery.h"
#include "sales/orders/SalesOrder.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/receipts/WriteOff.h"
#include "settlement/SettlementRecords.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <map>
#include <memory>

// One account set that both chains run on: customer C001 buying and
// supplier S001 selling M1 (every unit 1) and M2 (12 stock units make one
// sales unit and one purchase unit) in warehouse 01 (no areas, no batches);
// USD at 7 for orders, RMB standard; operator 001 (张经理) with every right
// and the warehouse; business date 2024-04-15, costed receipts off.
class ChainDbTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ly::SalesOrderContext salesContext() const;
    ly::DeliveryContext deliveryContext() const;
    ly::WarehouseContext warehouseContext() const;
    ly::ReceiptContext receiptContext() const;
    ly::WriteOffContext writeOffContext() const;
    ly::PurchaseOrderContext purchaseContext() const;
    ly::ReceiptNoticeContext noticeContext() const;
    ly::PurchaseInvoiceContext purchaseInvoiceContext() const;
    ly::SettlementContext settlementContext() const;

    // Rows of `sql` summed by the text of its key columns (all but the last,
    // which is the number), zero sums left out: "k1|k2" -> sum as text.
    using Totals = std::map<QString, QString>;
    static Totals sums(ly::Connection &c, const QString &sql, const QVariantList &args = {});
    // The same with each row's number first converted by `convert` (the
    // material in column `materialColumn`), summed by the other keys.
    static Totals convertedSums(ly::Connection &c, const QString &sql,
                                const std::function<ly::Decimal(const ly::Decimal &, const QString &)> &convert);

    std::unique_ptr<ly::ScriptedResponder> ui;
};
