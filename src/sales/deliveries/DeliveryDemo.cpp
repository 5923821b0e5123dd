/*
 * Creates the demo deliveries by running them through DeliveryStore, so they are filled, saved,
 * audited and receipted by its own calls and not by inserts. A draft starts from a sales order,
 * keeps the wanted materials and is saved; the id it then carries drives the audit. One delivery
 * is left unaudited, one is audited, and one goes on to a receipt with a shortfall. Invoices,
 * returns and receipts are added last because they build on these deliveries.
 */
#include "sales/deliveries/DeliveryDemo.h"

#include "db/Connection.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/invoices/InvoiceDemo.h"
#include "sales/orders/SalesDemoSteps.h"
#include "sales/returns/ReturnDemo.h"
#include "sales/receipts/ReceiptDemo.h"

#include <stdexcept>

namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("delivery demo", o); }

DeliveryContext deliveryContext(const SalesOrderContext &c) { return demoContextOf<DeliveryContext>(c); }

// A delivery of the order with the lines of the given materials, each with
// its quantity (0: what is left); a credit sale when `credit`.
DeliveryDraft fromOrder(Connection &conn, DeliveryStore &store, const DeliveryContext &ctx, long long orderId,
                        const QVector<std::pair<QString, int>> &lines, bool credit = false)
{
    DeliveryDraft d;
    d.header.setField(DlvDate, ctx.businessDate.toString(u"yyyy-MM-dd"));
    d.header.setField(DlvMaker, ctx.operatorName);
    const QString code =
        conn.scalar(QStringLiteral("SELECT OrderCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {orderId})
            .toString();
    require(store.fillFromOrder(code, d));
    // A salesperson code copied from the order is kept when Gy_Person has a row for it; otherwise
    // the field is emptied.
    if (!conn.scalar(QStringLiteral("SELECT PersonCode FROM Gy_Person WHERE PersonCode = ?"),
                     {d.header.fieldTag(DlvPerson).trimmed()})
             .isValid())
        d.header.setField(DlvPerson, QString());
    QVector<DeliveryLine> kept;
    for (DeliveryLine l : d.lines) {
        for (const auto &[ware, quantity] : lines) {
            if (l.cell(u"001") != ware)
                continue;
            // A quantity of 0 leaves the line as fillFromOrder filled it. For 300, both 005 and
            // 007 become 300 before the recalculation, which prices the line on 007.
            if (quantity > 0) {
                l.setCell(u"005", QString::number(quantity));
                l.setCell(u"007", QString::number(quantity));
                recalcDeliveryLine(l, u"007", ctx.priceDecimals, ctx.amountDecimals);
            }
            kept.append(l);
        }
    }
    d.lines = kept;
    d.header.credit = credit;
    require(store.save(d, DeliverySaveMode::New, {}));
    return d;
}

} // namespace

void addDemoDeliveries(Connection &conn, const QDate &today, long long auditedOrder, long long deliveredOrder,
                       const SalesOrderContext &sales, const SalesOrderContext &manager)
{
    Q_UNUSED(today);
    const DeliveryContext salesCtx = deliveryContext(sales);
    DeliveryStore store(conn, salesCtx);
    // Two stores share the connection but act for different operators: sales makes the deliveries,
    // the manager audits them.
    DeliveryStore audit(conn, deliveryContext(manager));

    // Saved, waiting for its audit.
    fromOrder(conn, store, salesCtx, auditedOrder, {{QStringLiteral("IC0003"), 4000}, {QStringLiteral("IC0006"), 0}});
    // Audited, a credit sale: the order has 300 IC0007 delivered and can no
    // longer be unaudited. Its line stays open for the demo receipt to write off.
    const DeliveryDraft partly =
        fromOrder(conn, store, salesCtx, deliveredOrder, {{QStringLiteral("IC0007"), 300}}, true);
    require(audit.audit(partly.id));
    // Audited and receipted: 1200 IC0008 sent, 1180 received.
    DeliveryDraft received = fromOrder(conn, store, salesCtx, deliveredOrder, {{QStringLiteral("IC0008"), 0}});
    require(audit.audit(received.id));
    // Loaded again after the audit, so the receipt save starts from the stored row and its present
    // rowVersion, not from the draft made before the audit.
    received = *store.load(received.id);
    DeliveryLine &l = received.lines[0];
    // The delivered 1200 in 005 stays; the 20 missing show as the difference from 007, and the
    // amounts follow 1180.
    l.setCell(u"007", QStringLiteral("1180"));
    l.setCell(u"014", QStringLiteral("运输破损"));
    recalcDeliveryLine(l, u"007", salesCtx.priceDecimals, salesCtx.amountDecimals);
    require(store.save(received, DeliverySaveMode::Receipt, {}));
    addDemoInvoices(conn, sales, manager);
    addDemoReturns(conn, partly.id, salesCtx, deliveryContext(manager));
    addDemoReceipts(conn, sales, manager);
}

} // namespace ly
