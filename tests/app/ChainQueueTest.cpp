/*
 * Builds purchase and sales documents through the stores, then sets two postings against one row
 * that a third connection has locked, and checks that both finish whichever came first. The
 * helpers prepare everything on the test's own connection: an audited order, then notices,
 * invoices, receipts or issues drawn from it, left either ready to post or already posted. Each
 * test wraps its two postings as actions that take a connection, hands them to the queueing
 * helper, and afterwards compares the returned outcomes, the server's deadlock count and the
 * stored totals. Documents have to be made in chain order, since a receipt needs an audited notice
 * and an issue an audited delivery.
 */
#include "app/ChainRun.h"

#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "sales/deliveries/DeliveryStore.h"

#include <functional>
#include <tuple>

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;

namespace {

constexpr int kPurchaseInvoiceKind = 3; // ordinary

// The right's name is read from the kind's own entry, so it follows kPurchaseInvoiceKind. The
// entry is dereferenced directly, which requires a kind that the lookup knows, and fromUtf16
// without a length reads up to the terminating zero.
QString auditRight()
{
    return QString::fromUtf16(ly::purchaseInvoiceKind(kPurchaseInvoiceKind)->auditRight);
}

} // namespace

// Postings of the purchase chain that share an order, and warehouse postings
// that share a stock place, queued behind a third workstation holding that
// row, in either order: both go through once it lets go, neither is told
// the other is busy, and the server has no deadlock to break.
class DbChainQueue : public ChainRun {
protected:
    using Action = std::function<BillOutcome(Connection &)>;

    // `first` and `second` queued in that order behind the rows `held`
    // selects; what each returned.
    std::pair<BillOutcome, BillOutcome> queued(const QString &held, const QVariantList &args, const Action &first,
                                               const Action &second)
    {
        // Only the queued actions get the long wait of 300000 ms, five minutes. With a short one,
        // an action could give up and report busy while the row is still held on purpose, which
        // would look like the failure tested for.
        ly::ConnectionParams patient = params();
        patient.lockTimeoutMs = 300000;
        Connection keeper;
        keeper.open(params());
        // Declared after `keeper` so that it is destroyed first, while the connection it runs on
        // still exists.
        ly::Transaction t(keeper);
        // The locking clause is appended to the end of the text, so `held` must be a plain SELECT
        // that can take it there. The lock lasts as long as the transaction, hence the SELECT
        // comes after `t` has begun.
        keeper.query(held + keeper.dialect().forUpdate(), args);
        return queuedBehind(patient, conn(), t, false, first, second);
    }

    // Makes a new order on each call, with a single line of M1, and returns its id. The single
    // line matters: orderLine() looks up totals by the order's id alone and expects one row.
    long long auditedPurchaseOrder()
    {
        ly::PurchaseOrderDraft d;
        ly::PurchaseOrderHeader &h = d.header;
        h.set(ly::PoFieldDate, QStringLiteral("2024-04-15"));
        h.set(ly::PoFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        h.set(ly::PoFieldDepartment, QStringLiteral("采购部"), QStringLiteral("2"));
        h.set(ly::PoFieldBuyer, QStringLiteral("王采购"), QStringLiteral("B01"));
        h.set(ly::PoFieldOrderType, QStringLiteral("普通采购"), QStringLiteral("01"));
        h.set(ly::PoFieldCurrency, QStringLiteral("美元"), QStringLiteral("USD"));
        h.set(ly::PoFieldRate, QStringLiteral("7"));
        h.set(ly::PoFieldMaker, QStringLiteral("张经理"));
        ly::PurchaseOrderLine l;
        l.setCell(u"001", QStringLiteral("M1"));
        l.Cess = QStringLiteral("13");
        // Twenty is enough for all that the tests draw. One order serves the whole warehouse test,
        // whose notices come to 10 + 8 × 1 = 18; in the purchase test each order sees one notice
        // of 6 and one invoice of 5.
        l.setCell(u"005", QStringLiteral("20"));
        l.setCell(u"006", QStringLiteral("11.3"));
        // Runs after the material, tax and both number cells are in place, because it works the
        // rest of the line out from them, starting from cell 006.
        ly::recalcPurchaseOrderLine(l, u"006", 4, 2);
        d.lines.append(l);
        // The save puts the new id into `d`, which the audit and the return value then use.
        // ASSERT_ macros need a function returning void, so a failed step here is recorded and the
        // helper carries on.
        EXPECT_TRUE(ly::PurchaseOrderStore(conn(), purchaseContext()).save(d, ly::SaveMode::New, {}));
        EXPECT_TRUE(ly::PurchaseOrderActions(conn(), purchaseContext()).audit(d.id));
        return d.id;
    }

    // A receipt notice of `quantity` of the order's M1, audited when asked.
    long long notice(long long order, const char *quantity, bool audited)
    {
        ly::ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-15"));
        // The order's id travels as the field's key, beside a display text; fillFromOrder() takes
        // the order from this header, so it has to be set before the fill.
        d.header.set(ly::RnFieldOrder, QStringLiteral("PO"), QString::number(order));
        d.header.set(ly::RnFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        ly::ReceiptNoticeStore s(conn(), noticeContext());
        EXPECT_TRUE(s.fillFromOrder(d));
        for (ly::ReceiptNoticeLine &l : d.lines) {
            const Decimal q = Decimal::fromString(QString::fromLatin1(quantity));
            l.setCell(u"006", q.toString());
            // Cell 008 came from the fill with the order's own quantity, so it is worked out again
            // as the new quantity times cell 007, rounded to 2 places.
            l.setCell(u"008", (q * Decimal::fromString(l.cell(u"007"))).rounded(2).toString());
        }
        EXPECT_TRUE(s.save(d, ly::SaveMode::New, {}));
        if (audited) {
            EXPECT_TRUE(s.audit(d.id));
        }
        return d.id;
    }

    // A purchase invoice of `quantity` of the order's M1, audited when asked.
    long long purchaseInvoice(long long order, const char *quantity, bool audited)
    {
        ly::PurchaseInvoiceDraft d;
        d.InvoiceType = kPurchaseInvoiceKind;
        ly::PurchaseInvoiceHeader &h = d.header;
        h.set(ly::IvFieldDate, QStringLiteral("2024-04-15"));
        h.set(ly::IvFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        h.set(ly::IvFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
        h.set(ly::IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
        h.set(ly::IvFieldMaker, QStringLiteral("张经理"));
        h.set(ly::IvFieldOrder, QString(), QString::number(order));
        ly::PurchaseInvoiceStore s(conn(), purchaseInvoiceContext());
        EXPECT_TRUE(s.fillFromOrder(d));
        // Which cell holds the quantity depends on the invoice kind, so the key is looked up and
        // not written out as it is for the notice.
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kPurchaseInvoiceKind);
        for (ly::PurchaseInvoiceLine &l : d.lines) {
            l.setCell(k.quantity, QString::fromLatin1(quantity));
            // Called after setCell() because it is told which cell has just changed and works from
            // the value now in it.
            ly::checkPurchaseInvoiceNumberCell(l, kPurchaseInvoiceKind, k.quantity, 4, 2);
        }
        EXPECT_TRUE(s.save(d, ly::SaveMode::New, {}));
        if (audited) {
            EXPECT_TRUE(ly::PurchaseInvoiceActions(conn(), purchaseInvoiceContext()).audit(d.id, auditRight()));
        }
        return d.id;
    }

    // A warehouse receipt of `quantity` of M1 from a new audited notice of
    // the order, saved when asked (else ready to save).
    ly::StockInDraft receipt(long long order, const char *quantity, bool saved)
    {
        ly::StockInDraft d;
        d.warehouse = QStringLiteral("01");
        d.supplier = QStringLiteral("S001");
        d.date = QDate(2024, 4, 15);
        // Each call audits a notice of its own, so a receipt never shares its source with another
        // one, and the order's arrived quantity grows by `quantity` even when the receipt itself
        // is not saved.
        EXPECT_TRUE(ly::StockInStore(conn(), warehouseContext()).fillFromNotice(notice(order, quantity, true), d));
        for (ly::StockInLine &l : d.lines) {
            l.price = Decimal(3);
            // Money has to follow the price set just above: 10 of M1 at 3 gives 30.
            l.money = (l.quantity * l.price).rounded(2);
        }
        if (saved) {
            EXPECT_TRUE(ly::StockInStore(conn(), warehouseContext()).save(d));
        }
        return d;
    }

    // A sales issue of `quantity` of M1 from a new audited delivery of the
    // order, saved when asked.
    ly::SellOutDraft issue(long long salesOrder, const char *quantity, bool saved)
    {
        ly::DeliveryDraft dd;
        dd.header.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
        dd.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
        dd.header.setField(ly::DlvWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
        ly::DeliveryStore ds(conn(), deliveryContext());
        // fillFromOrder() of the delivery store wants the order's code, while the callers hold its
        // id. Padding is trimmed off the stored code before it is used as a key.
        const QString code = conn()
                                 .scalar(QStringLiteral("SELECT OrderCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"),
                                         {salesOrder})
                                 .toString()
                                 .trimmed();
        EXPECT_TRUE(ds.fillFromOrder(code, dd));
        // M1 alone.
        dd.lines.remove(1, dd.lines.size() - 1);
        dd.lines[0].setCell(u"005", QString::fromLatin1(quantity));
        // Both cells can take the same number because every unit of M1 is 1. For M2, where 12
        // stock units make one sales unit, they would differ.
        dd.lines[0].setCell(u"007", QString::fromLatin1(quantity));
        EXPECT_TRUE(ds.save(dd, ly::DeliverySaveMode::New, {}));
        EXPECT_TRUE(ds.audit(dd.id));
        ly::SellOutDraft d;
        d.warehouse = QStringLiteral("01");
        d.customer = QStringLiteral("C001");
        d.date = QDate(2024, 4, 15);
        EXPECT_TRUE(ly::SellOutStore(conn(), warehouseContext()).fillFromSource(dd.id, d));
        for (ly::SellOutLine &l : d.lines) {
            l.price = Decimal::fromString(u"2.5");
            l.money = (l.quantity * l.price).rounded(2);
        }
        if (saved) {
            EXPECT_TRUE(ly::SellOutStore(conn(), warehouseContext()).save(d));
        }
        return d;
    }

    // Going through Decimal gives the text one form, so it can be compared with another Decimal's
    // text. Warehouse 01 has no areas or batches, so warehouse and material pick out one row.
    QString onHand()
    {
        return Decimal::fromVariant(
                   conn().scalar(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '01' AND MNumber = 'M1'")))
            .toString();
    }
    // A column name cannot be bound as a parameter, so it is spliced into the statement; pass
    // literal names only, as the callers do.
    QString orderLine(long long order, const char *column)
    {
        return Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT %1 FROM Cg_OrderFormSub WHERE OrderFormMainID = ?")
                                                      .arg(QString::fromLatin1(column)),
                                                  {order}))
            .toString();
    }
};

TEST_F(DbChainQueue, PurchasePostingsOnOneOrderQueueInEitherOrder)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions begin IMMEDIATE: they never queue on a row";
    // Contexts and the right are fetched here, and the actions below capture them by value. An
    // action then touches nothing of the fixture and works only on the connection it is given.
    const ly::ReceiptNoticeContext nctx = noticeContext();
    const ly::PurchaseInvoiceContext ictx = purchaseInvoiceContext();
    const QString right = auditRight();
    for (const bool noticeAudit : {true, false}) {
        for (const bool invoiceAudit : {true, false}) {
            for (const bool noticeFirst : {true, false}) {
                SCOPED_TRACE(std::string(noticeAudit ? "notice audit" : "notice unaudit") + " / " +
                             (invoiceAudit ? "invoice audit" : "invoice unaudit") +
                             (noticeFirst ? ", notice first" : ", invoice first"));
                // A new order for each of the eight combinations, so both running totals start at
                // zero and the expected figures don't depend on earlier rounds.
                const long long order = auditedPurchaseOrder();
                // The document starts in the opposite state to the one the action leads to:
                // already audited when the action is an unaudit, unaudited when it is an audit.
                const long long n = notice(order, "6", !noticeAudit);
                const long long iv = purchaseInvoice(order, "5", !invoiceAudit);
                const Action onNotice = [=](Connection &c) {
                    ly::ReceiptNoticeStore s(c, nctx);
                    return noticeAudit ? s.audit(n) : s.unaudit(n);
                };
                const Action onInvoice = [=](Connection &c) {
                    ly::PurchaseInvoiceActions a(c, ictx);
                    return invoiceAudit ? a.audit(iv, right) : a.unaudit(iv, right);
                };
                // Counted after the setup and just before the queueing, so that the comparison
                // covers this combination alone.
                const long long deadlocks = deadlocksDetected(conn());
                // The held row is the order's header, shared by both postings. `a` is the outcome
                // of whichever was queued first, not always the notice's.
                const auto [a, b] = queued(QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain "
                                                          "WHERE OrderFormMainID = ?"),
                                           {order}, noticeFirst ? onNotice : onInvoice,
                                           noticeFirst ? onInvoice : onNotice);
                EXPECT_TRUE(a) << a.message.toStdString();
                EXPECT_TRUE(b) << b.message.toStdString();
                EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
                // An audit leaves the full 6 or 5 on the order's line and an unaudit takes it back
                // to 0, whichever posting went first.
                EXPECT_EQ(orderLine(order, "AddupArriveQuan"), QString::fromLatin1(noticeAudit ? "6" : "0"));
                EXPECT_EQ(orderLine(order, "AddupInvoiceQuan"), QString::fromLatin1(invoiceAudit ? "5" : "0"));
            }
        }
    }
}

TEST_F(DbChainQueue, WarehousePostingsOnOneStockPlaceQueueInEitherOrder)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions begin IMMEDIATE: they never queue on a row";
    const long long order = auditedPurchaseOrder();
    const long long salesOrder = auditedSalesOrder(conn(), "40");
    // Stock of M1 in warehouse 01 for the issues, and its place's row.
    receipt(order, "10", true);
    const ly::WarehouseContext wctx = warehouseContext();
    for (const bool receiptSave : {true, false}) {
        for (const bool issueSave : {true, false}) {
            for (const bool receiptFirst : {true, false}) {
                SCOPED_TRACE(std::string(receiptSave ? "receipt save" : "receipt delete") + " / " +
                             (issueSave ? "issue save" : "issue delete") +
                             (receiptFirst ? ", receipt first" : ", issue first"));
                const ly::StockInDraft in = receipt(order, "1", !receiptSave);
                const ly::SellOutDraft out = issue(salesOrder, "1", !issueSave);
                // Read after the setup, because a receipt or issue saved there for a later delete
                // has already moved the stock.
                const Decimal before = Decimal::fromString(onHand());
                const Action onReceipt = [=](Connection &c) {
                    ly::StockInStore s(c, wctx);
                    // save() needs a draft it can change, and what the lambda captured is const,
                    // so each call works on a copy.
                    ly::StockInDraft mine = in;
                    return receiptSave ? s.save(mine) : s.remove(in.id);
                };
                const Action onIssue = [=](Connection &c) {
                    ly::SellOutStore s(c, wctx);
                    ly::SellOutDraft mine = out;
                    return issueSave ? s.save(mine) : s.remove(out.id);
                };
                const long long deadlocks = deadlocksDetected(conn());
                // The row must already exist, as selecting a missing row for update locks nothing;
                // the receipt of 10 before the loops provides it. It also leaves enough stock for
                // an issue that goes first.
                const auto [a, b] = queued(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '01' "
                                                          "AND MNumber = 'M1'"),
                                           {}, receiptFirst ? onReceipt : onIssue, receiptFirst ? onIssue : onReceipt);
                EXPECT_TRUE(a) << a.message.toStdString();
                EXPECT_TRUE(b) << b.message.toStdString();
                EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
                // One in and one out, each as the action moves it.
                const Decimal moved = Decimal(receiptSave ? 1 : -1) + Decimal(issueSave ? -1 : 1);
                // Saving both gives 1 − 1 = 0, saving the receipt and deleting the issue 1 + 1 =
                // 2, the reverse −1 − 1 = −2, and deleting both −1 + 1 = 0.
                EXPECT_EQ(onHand(), (before + moved).toString());
            }
        }
    }
}
