// What later documents took of a purchase order line stays taken: a return
// notice never takes back more than arrived on its order line, a receipt
// notice is not unaudited from under the returns that took back what it
// brought, and a red invoice never credits more than was invoiced on it.
// Each row builds its own audited order of P001 (10 ordered), lowers an
// arrived or invoiced quantity, and is told; a refusal leaves everything on
// file as it was.
#include "purchasing/invoices/PurchaseInvoiceFixture.h"

#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeStore.h"

#include <functional>

using ly::BillOutcome;
using ly::ReceiptNoticeDraft;
using ly::ReceiptNoticeLine;
using ly::SaveMode;

// Helpers that bring an order line to a given arrived or invoiced total through the real stores
// and actions. Those are built anew on conn() at each call, so steps share nothing but the
// database and the ids handed back.
class DbPurchaseTakenBack : public PurchaseInvoiceDbTest {
protected:
    void SetUp() override
    {
        PurchaseInvoiceDbTest::SetUp();
        ly::registerReceiptNoticeProcedures();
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
    QString orderNum(long long order)
    {
        return value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {order})
            .toString();
    }

    // A receipt notice of `quantity` of the order's line, saved and audited.
    long long arrivedOf(long long order, const char *quantity)
    {
        // The date and order go into the header before fillFromOrder, which takes the lines from
        // the order named there. d.lines[0] exists only after that call.
        ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(ly::RnFieldOrder, orderNum(order), QString::number(order));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        EXPECT_TRUE(receipts().fillFromOrder(d));
        d.lines[0].setCell(u"006", QString::fromLatin1(quantity));
        const BillOutcome saved = receipts().save(d, SaveMode::New, {});
        EXPECT_TRUE(saved) << saved.message.toStdString();
        // The audit is what adds the quantity to the order line's AddupArriveQuan; a notice that
        // is merely saved does not count as arrived.
        EXPECT_TRUE(receipts().audit(d.id));
        return d.id;
    }
    // A return notice made from the order alone, of `quantity` at 2.
    ReceiptNoticeDraft returnFromOrder(long long order, const char *quantity)
    {
        ReceiptNoticeDraft d;
        d.header.set(ly::RtFieldDate, QStringLiteral("2024-04-20"));
        d.header.set(ly::RtFieldMaker, QStringLiteral("张经理"));
        d.header.set(ly::RtFieldOrder, orderNum(order), QString::number(order));
        // RtFieldOrder names the kind of source, so the lines come from the order itself and not
        // from a receipt notice. An empty result fails the expectation and leaves the draft
        // without the source's lines.
        const std::optional<ly::ReturnSourceFill> fill = ly::readReturnSource(conn(), ly::RtFieldOrder, order);
        EXPECT_TRUE(fill.has_value());
        if (fill)
            ly::applyReturnSource(d, *fill);
        ReceiptNoticeLine &l = d.lines[0];
        l.setCell(u"006", QString::fromLatin1(quantity));
        l.setCell(u"007", QStringLiteral("2"));
        // Cells are set directly, so the amount is worked out here to agree with quantity and
        // price: 15 at 2 gives 30.
        l.setCell(u"008", (ly::Decimal::fromString(QString::fromLatin1(quantity)) * ly::Decimal(2)).toString());
        return d;
    }
    // With `audited` false the notice already holds its quantity against other returns but leaves
    // the order's arrived total alone; with true it lowers that total too.
    long long savedReturn(long long order, const char *quantity, bool audited)
    {
        ReceiptNoticeDraft d = returnFromOrder(order, quantity);
        const BillOutcome o = returns().save(d, SaveMode::New, {});
        EXPECT_TRUE(o) << o.message.toStdString();
        if (audited) {
            EXPECT_TRUE(returns().audit(d.id));
        }
        return d.id;
    }

    // An invoice of `kind` (3 blue, 5 red) of `quantity` filled from the order, saved.
    long long invoiceOf(long long order, int kind, const char *quantity)
    {
        ly::PurchaseInvoiceDraft d = invoiceFromOrder(kind, order);
        // The quantity sits under a column code that depends on the invoice kind, so the code is
        // looked up rather than written out.
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kind);
        d.lines[0].setCell(k.quantity, QString::fromLatin1(quantity));
        EXPECT_TRUE(ly::checkPurchaseInvoiceNumberCell(d.lines[0], kind, k.quantity, 4, 2));
        return saveInvoice(d);
    }
    ly::PurchaseInvoiceActions invoices() { return ly::PurchaseInvoiceActions(conn(), invoiceContext()); }
    // `kind` must be one that purchaseInvoiceKind knows, as its result is dereferenced. Audit and
    // unaudit of an invoice are both given this right.
    static QString auditRight(int kind) { return QString::fromUtf16(ly::purchaseInvoiceKind(kind)->auditRight); }
    long long auditedInvoice(long long order, int kind, const char *quantity)
    {
        const long long id = invoiceOf(order, kind, quantity);
        const BillOutcome o = invoices().audit(id, auditRight(kind));
        EXPECT_TRUE(o) << o.message.toStdString();
        return id;
    }

    // The order line's arrived and invoiced totals, the quantity on order,
    // and who audited each notice and invoice of the order.
    QString onFile(long long order)
    {
        QStringList out;
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT AddupArriveQuan, AddupArriveMoneyBb, AddupInvoiceQuan, "
                                                       "AddupInvoiceMoneyBb FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                                                       "ORDER BY OrderFormSubID"),
                                        {order});
        for (int r = 0; r < rs.recordCount(); ++r)
            for (int c = 0; c < 4; ++c)
                out << rs.dec(r, c).toString();
        out << onOrder(QStringLiteral("P001")).toString();
        // Gives "id:checker" per document. An unaudited one ends at the colon, so a new document
        // as well as a changed audit alters the text.
        const auto checkers = [&](const QString &sql) {
            const ly::RecordSet s = conn().query(sql, {order});
            for (int r = 0; r < s.recordCount(); ++r)
                out << s.text(r, 0).trimmed() + u':' + s.text(r, 1).trimmed();
        };
        checkers(QStringLiteral("SELECT PurReciptMainID, Checker FROM Cg_PurReciptMain WHERE OrderFormMainID = ? "
                                "ORDER BY PurReciptMainID"));
        checkers(QStringLiteral("SELECT InvoiceMainID, Checker FROM Cg_InvoiceMain WHERE OrderFormMainID = ? "
                                "ORDER BY InvoiceMainID"));
        return out.join(u'|');
    }
    // A column name cannot be a bound parameter, so it is put into the statement itself; callers
    // pass the literals of the test's table. Sub id 1 is the order's only line.
    QString line(long long order, const char *column)
    {
        return ly::Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                                                             "AND OrderFormSubID = 1")
                                                  .arg(QString::fromLatin1(column)),
                                              {order}))
            .toString();
    }
};

// Runs in two phases: `arrange` files the documents and hands back the lowering action unrun, so
// the state can be recorded between the two. Rows come in pairs around the limit, one step past it
// being refused and exactly reaching it going through.
TEST_F(DbPurchaseTakenBack, NoLoweringLeavesLessThanArrivedOrInvoiced)
{
    struct Row {
        const char *name;
        // Builds the documents on the order and gives back the lowering action.
        std::function<std::function<BillOutcome()>(long long)> arrange;
        const char *told;   // the refusal, or "" for an action that goes through
        const char *column; // after a passing action: the order line's total ...
        const char *left;   // ... as it stands then
    };
    const Row rows[] = {
        {"a return notice from the order over what arrived",
         [&](long long order) {
             arrivedOf(order, "10");
             // `order` is copied because it is a parameter of the outer lambda and is gone by the
             // time the action runs. The same holds for the ids captured in the rows below.
             return [&, order] {
                 ReceiptNoticeDraft d = returnFromOrder(order, "15");
                 return returns().save(d, SaveMode::New, {});
             };
         },
         "(第 1 条单据分录)-退货数量不能大于采购订单的已到货数量!", nullptr, nullptr},
        // Another return notice not yet audited holds 4 of the 10.
        {"a return notice from the order over what arrived and another holds",
         [&](long long order) {
             // 10 arrived less the 4 held leaves 6, so 7 is refused although it is below 10.
             arrivedOf(order, "10");
             savedReturn(order, "4", false);
             return [&, order] {
                 ReceiptNoticeDraft d = returnFromOrder(order, "7");
                 return returns().save(d, SaveMode::New, {});
             };
         },
         "(第 1 条单据分录)-退货数量不能大于采购订单的已到货数量!", nullptr, nullptr},
        {"a return notice from the order of all that arrived",
         [&](long long order) {
             // The limit itself is allowed: 10 of 10 is saved, and the audit brings the total to
             // 0. A failed save is returned as it is, without trying the audit.
             arrivedOf(order, "10");
             return [&, order] {
                 ReceiptNoticeDraft d = returnFromOrder(order, "10");
                 const BillOutcome o = returns().save(d, SaveMode::New, {});
                 return o ? returns().audit(d.id) : o;
             };
         },
         "", "AddupArriveQuan", "0"},
        // Saved while 10 had arrived; the receipt notice was unaudited since.
        {"a return notice audited over what arrived",
         [&](long long order) {
             // The return of 10 was within the limit when saved. Unauditing the receipt and
             // bringing in 6 lowers the total beneath it, so the audit has to check again and
             // refuse 10 against 6.
             const long long receipt = arrivedOf(order, "10");
             const long long r = savedReturn(order, "10", false);
             EXPECT_TRUE(receipts().unaudit(receipt));
             arrivedOf(order, "6");
             return [&, r] { return returns().audit(r); };
         },
         "(第 1 条单据分录)-退货数量不能大于采购订单的已到货数量!", nullptr, nullptr},
        {"a return notice audited down to what arrived",
         [&](long long order) {
             // Same steps with a return of 6: the total goes 10, 0, 6, and the audit takes it to
             // exactly 0.
             const long long receipt = arrivedOf(order, "10");
             const long long r = savedReturn(order, "6", false);
             EXPECT_TRUE(receipts().unaudit(receipt));
             arrivedOf(order, "6");
             return [&, r] { return returns().audit(r); };
         },
         "", "AddupArriveQuan", "0"},
        {"a receipt notice unaudited under a return from the order",
         [&](long long order) {
             // After the return 10 - 4 = 6 is left; taking the receipt's 10 off would give -4, so
             // the unaudit is refused.
             const long long receipt = arrivedOf(order, "10");
             savedReturn(order, "4", true);
             return [&, receipt] { return receipts().unaudit(receipt); };
         },
         "此收料通知单已被退货通知单调用，不能弃审!", nullptr, nullptr},
        {"a receipt notice unaudited down to a return from the order",
         [&](long long order) {
             // The second receipt covers the return: 10 + 4 - 4 = 10, and unauditing the first
             // leaves 0.
             const long long receipt = arrivedOf(order, "10");
             arrivedOf(order, "4");
             savedReturn(order, "4", true);
             return [&, receipt] { return receipts().unaudit(receipt); };
         },
         "", "AddupArriveQuan", "0"},
        {"a red invoice over what was invoiced",
         [&](long long order) {
             // The red invoice of 6 is put on file first and meets the limit of 4 invoiced at its
             // audit, which is the action under test.
             auditedInvoice(order, 3, "4");
             const long long red = invoiceOf(order, 5, "6");
             return [&, red] { return invoices().audit(red, auditRight(5)); };
         },
         "(第 1 条单据分录)-红字发票数量不能大于采购订单的已开票数量!", nullptr, nullptr},
        {"a red invoice of all that was invoiced",
         [&](long long order) {
             auditedInvoice(order, 3, "4");
             const long long red = invoiceOf(order, 5, "4");
             return [&, red] { return invoices().audit(red, auditRight(5)); };
         },
         "", "AddupInvoiceQuan", "0"},
        {"an invoice unaudited under a red one",
         [&](long long order) {
             // 4 - 3 leaves 1 invoiced; taking the blue 4 back would give -3.
             const long long blue = auditedInvoice(order, 3, "4");
             auditedInvoice(order, 5, "3");
             return [&, blue] { return invoices().unaudit(blue, auditRight(3)); };
         },
         "此发票对应的采购订单已开红字发票,不允许弃审!", nullptr, nullptr},
        {"an invoice unaudited down to a red one",
         [&](long long order) {
             // With a second blue invoice the total is 4 + 3 - 3 = 4, so taking back the first
             // leaves 0.
             const long long blue = auditedInvoice(order, 3, "4");
             auditedInvoice(order, 3, "3");
             auditedInvoice(order, 5, "3");
             return [&, blue] { return invoices().unaudit(blue, auditRight(3)); };
         },
         "", "AddupInvoiceQuan", "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh order per row keeps the totals of one row out of the next.
        const long long order = auditedOrder();
        const std::function<BillOutcome()> act = row.arrange(order);
        // Taken after `arrange` and before the action, so it holds the documents filed on purpose
        // and a refusal can be measured against it.
        const QString before = onFile(order);
        const BillOutcome o = act();
        // An empty `told` marks a row that goes through. `column` and `left` are null in the
        // refusal rows and may be read only in the other branch.
        if (*row.told) {
            EXPECT_FALSE(o);
            EXPECT_EQ(o.message, QString::fromUtf8(row.told));
            EXPECT_EQ(onFile(order), before);
        } else {
            EXPECT_TRUE(o) << o.message.toStdString();
            EXPECT_EQ(line(order, row.column), QString::fromLatin1(row.left));
        }
    }
}

// Two return notices of the order saved at once: the one queued behind the
// other's save reads what that one holds of the line and is held to the rest.
TEST_F(DbPurchaseTakenBack, AReturnNoticeQueuedBehindAnotherIsHeldToWhatThatLeaves)
{
    const long long order = auditedOrder();
    arrivedOf(order, "10");
    // Filled on this workstation first: the saves run on their own.
    const auto saveReturnOf = [&](const char *quantity) {
        // The draft is filled over conn() when saveReturnOf is called and kept in the lambda; the
        // save itself uses whichever connection it is handed.
        return [this, draft = returnFromOrder(order, quantity)](ly::Connection &c) {
            // The captured draft is const inside the lambda, while save needs one it can write the
            // new id into.
            ReceiptNoticeDraft d = draft;
            return ly::ReturnNoticeStore(c, nctx()).save(d, SaveMode::New, {});
        };
    };
    // Either return would fit the 10 arrived by itself. With 6 held by the first only 4 are left,
    // so the queued 5 is refused; `o` is the outcome of that second save.
    const BillOutcome o = afterWaitingFor(params(), conn(), saveReturnOf("6"), saveReturnOf("5"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 条单据分录)-退货数量不能大于采购订单的已到货数量!"));
    // The receipt notice from arrivedOf lies in the same table, hence the filter on BillCode. One
    // row means the 6 was filed and the refused 5 left nothing behind.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE BillCode = '1105'")).toInt(), 1);
}
