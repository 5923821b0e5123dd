/*
 * Checks against a real database how the four invoice kinds are saved, audited, unaudited, voided
 * and removed, and what that does to returns and orders. Red invoices need a chain built in order:
 * an audited delivery, usually invoiced in full, an audited return of it, then a red draft picked
 * from that return. Outcomes are judged by their exact message texts and by comparing snapshots of
 * the running totals. The racing tests give each thread its own connection and release both from
 * one latch, so their assertions must hold whichever thread wins.
 */
#include "sales/invoices/InvoiceFixture.h"

#include "sales/deliveries/DeliveryPicker.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"

#include <future>
#include <latch>

using namespace ly;

namespace {

Decimal d(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

} // namespace

// The store overload taking a kind hides the inherited store() in these tests; auditedDelivery in
// the base class still reaches its own.
class DbInvoiceKinds : public InvoiceDbTest {
protected:
    InvoiceStore store(const InvoiceKind &k) { return InvoiceStore(conn(), k, deliveryContext()); }
    // Rows are found by the invoice id alone, so reading a column of the line table gives a
    // definite answer only for an invoice with one line, as typedInvoice makes.
    QString column(const char *table, const char *column, long long id)
    {
        return Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM %2 WHERE InvoiceBillMainID = ?")
                                              .arg(QString::fromLatin1(column), QString::fromLatin1(table)),
                                          {id}))
            .toString();
    }
};

// Every quantity and amount of a red kind is stored negative, prices and
// the rate positive, the header's totals the sums of the stored lines.
TEST_F(DbInvoiceKinds, TheExampleLineIsStoredWithEachKindsSignsAndTexts)
{
    // The expected texts are kept per kind because they differ: the ordinary kinds' saved message
    // has an exclamation mark, the special kinds' has a space in its place.
    const struct {
        const InvoiceKind *kind;
        const char *prefix;
        const char *saved;
    } kinds[] = {
        {&ordinaryInvoice(), "PTF", "单据存盘完毕! 发票单号:"},
        {&redOrdinaryInvoice(), "HPF", "单据存盘完毕! 发票单号:"},
        {&specialInvoice(), "ZYF", "单据存盘完毕 发票单号:"},
        {&redSpecialInvoice(), "HZF", "单据存盘完毕 发票单号:"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind->billCode.toStdString());
        InvoiceDraft dr = typedInvoice(QStringLiteral("VAT-") + k.kind->billCode, "3");
        const BillOutcome o = store(*k.kind).save(dr);
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_TRUE(dr.number.startsWith(QString::fromLatin1(k.prefix)));
        EXPECT_EQ(o.message, QString::fromUtf8(k.saved) + dr.number);
        // Goes in front of the expected quantity and amounts. The draft is typed with positive
        // figures for every kind, so a red kind's minus signs, such as -5 and -117, must come from
        // the save.
        const QString m = k.kind->red() ? QStringLiteral("-") : QString();
        const auto sub = [&](const char *c) { return column("Xs_InvoiceBillSub", c, dr.id); };
        const auto main = [&](const char *c) { return column("Xs_InvoiceBillMain", c, dr.id); };
        EXPECT_EQ(QStringList({sub("quantity"), sub("wholeMoney"), sub("taxMoney"), sub("InvoiceMoney"),
                               sub("DiscountMoney")}),
                  QStringList({m + "5", m + "117", m + "17", m + "100", m + "3"}));
        // Prices and the rate take no sign even for red kinds. The capital prices are the typed
        // ones times the exchange rate of 7: 23.4 x 7 = 163.8 and 20 x 7 = 140.
        EXPECT_EQ(QStringList({sub("taxUnitPrice"), sub("unitPrice"), sub("taxrate"), sub("CapitalTaxUnitPrice"),
                               sub("capitalUnitPrice")}),
                  QStringList({"23.4", "20", "0.17", "163.8", "140"}));
        // The same rate of 7 applied to the amounts: 117 becomes 819, 17 becomes 119, 100 becomes
        // 700 and the discount of 3 becomes 21.
        EXPECT_EQ(QStringList({sub("capitalWhole"), sub("capitalTax"), sub("capitalMoney"), sub("capitalDiscount")}),
                  QStringList({m + "819", m + "119", m + "700", m + "21"}));
        // The header's two totals are the line's 117 and 819, without the discount of 3 taken off.
        EXPECT_EQ(QStringList({main("NowValueFor"), main("NowValue"), main("ConVertFlag"), main("InvoiceType"),
                               main("ReturnFlag")}),
                  QStringList({m + "117", m + "819", "0", QString::number(k.kind->invoiceType),
                               QString::number(k.kind->returnFlag)}));
        EXPECT_EQ(value(QStringLiteral("SELECT InvoiceCodeZy FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
                        {dr.id})
                      .toString(),
                  QStringLiteral("VAT-") + k.kind->billCode);
        // The window reads back what the operator typed.
        const InvoiceLine back = store(*k.kind).load(dr.id)->lines.at(0);
        // Loading has to undo the sign the save applied: a red line stored as -5, -117 and -3
        // comes back as 5, 117 and 3. Otherwise saving an opened invoice again would start from
        // negative figures.
        EXPECT_EQ(QStringList({back.quantity.toString(), back.wholeMoney.toString(), back.discountMoney.toString()}),
                  QStringList({"5", "117", "3"}));
    }
}

TEST_F(DbInvoiceKinds, TheVatNumberRateAndTaxRateAreGuardedBeforeAnyWrite)
{
    InvoiceDraft dr = typedInvoice(QStringLiteral("12345678"));
    ASSERT_TRUE(store(specialInvoice()).save(dr));
    // Editing keeps the number the invoice was saved with.
    dr.header.specialNumber = QStringLiteral("87654321");
    // The remark changes in the same save as the number. Finding the new remark with the old
    // number shows that the edit was written and the number alone was held back, not that the
    // whole save was skipped.
    dr.header.remark = QStringLiteral("改");
    ASSERT_TRUE(store(specialInvoice()).save(dr));
    EXPECT_EQ(value(QStringLiteral("SELECT InvoiceCodeZy FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {dr.id})
                  .toString(),
              QStringLiteral("12345678"));
    EXPECT_EQ(value(QStringLiteral("SELECT remark FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {dr.id})
                  .toString(),
              QStringLiteral("改"));

    // Counted after the successful save above, so that invoice is part of the baseline and a
    // further row could come only from one of the refused drafts.
    const int before = count(QStringLiteral("Xs_InvoiceBillMain"));
    // Zero is tried as well as a negative rate because the rate must be strictly positive, while
    // the tax rate below is refused only when negative.
    for (const char *rate : {"0", "-7"}) {
        InvoiceDraft r = typedInvoice();
        r.header.rate = d(rate);
        EXPECT_EQ(store(redSpecialInvoice()).save(r).message, QStringLiteral("汇率必须大于零!")) << rate;
    }
    InvoiceDraft t = typedInvoice();
    t.lines.append(typedLine());
    t.lines[1].taxRate = d("-0.17");
    EXPECT_EQ(store(redOrdinaryInvoice()).save(t).message, QStringLiteral("(第 2 条单据分录)-税率不能小于零!"));
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), before);
}

// Red invoices of returns entered, audited and taken back by the returns'
// own store and actions.
class DbRedInvoice : public InvoiceDbTest {
protected:
    // The overload with a connection is for the racing tests, where each thread must work on its
    // own; the one without uses the fixture's connection.
    ReturnActions returnActions(Connection &c) const { return ReturnActions(c, deliveryContext()); }
    ReturnActions returnActions() { return returnActions(conn()); }
    // An empty result means the return is not audited. Trimming lets a column padded with blanks
    // compare equal to an empty text.
    QString returnChecker(long long id)
    {
        return value(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
            .toString()
            .trimmed();
    }
    // An audited return of all of an audited delivery of M001 and M002 (cash
    // or credit as the delivery was), the delivery invoiced in full, filled
    // by the returns' reader; `orderId` receives the order's id.
    long long auditedReturn(bool cash = true, long long *orderId = nullptr, bool invoiced = true)
    {
        const long long delivery = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")}, orderId);
        // Skipped when a test wants to decide for itself how much of the delivery is invoiced
        // before the red invoice comes.
        if (invoiced)
            invoiceInFull(delivery);
        // Written straight to the table, after the delivery has been invoiced and before the
        // reader runs, so that the return is filled from a delivery already marked as cash (0) or
        // credit (1).
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignFlag = ? WHERE ConsignBillMainID = ?"),
                       {cash ? 0 : 1, delivery});
        ReturnDraft d;
        d.header.setField(RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(RetMaker, QStringLiteral("张经理"));
        const QString code =
            value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {delivery})
                .toString();
        const ReturnFill f = ReturnSourceReader(conn(), deliveryContext()).read(code);
        EXPECT_TRUE(f.outcome) << f.outcome.message.toStdString();
        applyReturnFill(d, f);
        // The save must come before the audit, which finds the return by the id the save put into
        // the draft.
        const BillOutcome s = ReturnStore(conn(), deliveryContext()).save(d, ReturnSaveMode::New, {});
        EXPECT_TRUE(s) << s.message.toStdString();
        const BillOutcome a = returnActions().audit(d.id);
        EXPECT_TRUE(a) << a.message.toStdString();
        return d.id;
    }
    // A red invoice of the kind picking these return lines (all that is left).
    InvoiceDraft pickedRed(const InvoiceKind &kind, long long ret, bool cash)
    {
        DeliveryPicker p(kind, false);
        p.load(conn(), QStringLiteral("C001"), QDate(), cash);
        // Ticks just the rows of the wanted return. The customer may have other returns open from
        // earlier rounds of a loop, and those must stay out of the draft.
        for (int i = 0; i < p.rows().size(); ++i)
            if (p.rows().at(i).consignId == ret)
                p.toggle(i);
        PickResult r;
        EXPECT_TRUE(p.accept(false, r));
        InvoiceDraft dr;
        dr.header.date = QDate(2024, 4, 15);
        dr.header.maker = QStringLiteral("张经理");
        EXPECT_TRUE(fillInvoiceFromPick(conn(), r, deliveryContext(), dr));
        // The number is built from the return's id, so different returns get different numbers,
        // but two picks of the same return get the same one. Kinds without importsIssued leave it
        // empty.
        dr.header.specialNumber = kind.importsIssued ? QStringLiteral("R-") + QString::number(ret) : QString();
        return dr;
    }
    // The refusal expected from both the save and the audit when an invoice takes more than the
    // return has left, including when the return is no longer audited or no longer exists.
    static inline const QString kTooMuch = QStringLiteral("该发票中货物 ' LM358DR ' 的开票数量太大!");
};

TEST_F(DbRedInvoice, AuditThenUnauditOrVoidLeavesReturnsOrdersAndReceiptsAsTheyWere)
{
    // Two kinds, cash or credit, and unaudit or void make eight runs, each with an order, delivery
    // and return of its own.
    for (const InvoiceKind *kind : {&redOrdinaryInvoice(), &redSpecialInvoice()}) {
        for (const bool cash : {true, false}) {
            for (const bool voiding : {false, true}) {
                SCOPED_TRACE(kind->billCode.toStdString() + (cash ? " cash" : " credit") + (voiding ? " void" : ""));
                long long order = 0;
                const long long ret = auditedReturn(cash, &order);
                // The return covers the whole delivery, so the order's delivered quantity goes
                // from 10 back to 0.
                for (int line : {1, 2})
                    EXPECT_EQ(orderLine(order, line, "ConsignQuantity"), QStringLiteral("0")) << line;
                ASSERT_EQ(value(QStringLiteral("SELECT ConsignFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                                {ret})
                              .toInt(),
                          cash ? 0 : 1);
                // Taken with the return already audited and before the red invoice exists, so it
                // is the state that undoing the invoice's audit must restore.
                const QStringList start = totals();
                InvoiceDraft dr = pickedRed(*kind, ret, cash);
                ASSERT_EQ(dr.lines.size(), 2);
                EXPECT_EQ(dr.lines.at(0).quantity.toString(), QStringLiteral("10"));
                InvoiceStore st(conn(), *kind, deliveryContext());
                ASSERT_TRUE(st.save(dr));
                // A re-pick and an edit leave one link per picked line.
                dr.lines[0].remark = QStringLiteral("再存");
                ASSERT_TRUE(st.save(dr));
                // The draft has been saved twice with two lines; 4 links here would mean the
                // second save added to the first one's instead of replacing them.
                EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"), QStringLiteral("InvoiceBillMainID = ?"), {dr.id}), 2);
                InvoicePosting post(conn(), *kind, deliveryContext());
                const BillOutcome a = post.audit(dr.id);
                ASSERT_TRUE(a) << a.message.toStdString();
                // The red quantity and amount land on the return's own line: 10 pieces at 11.70
                // give -10 and -117.
                EXPECT_EQ(deliveryLine(ret, 1, "InvQuantity"), QStringLiteral("-10"));
                EXPECT_EQ(deliveryLine(ret, 1, "invoiceMoney"), QStringLiteral("-117"));
                // An absolute count works inside the loop because each run ends with the receipt
                // taken back, which the comparison with the starting totals confirms.
                EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), cash ? 1 : 0);
                // Proves that the snapshot notices an audit; without this the later equality could
                // hold simply because nothing had moved.
                EXPECT_NE(totals(), start);
                // An audited red invoice keeps its return audited.
                EXPECT_EQ(returnActions().unaudit(ret).message, kReturnInvoiced);
                const BillOutcome u = voiding ? post.voidInvoice(dr.id) : post.unaudit(dr.id);
                ASSERT_TRUE(u) << u.message.toStdString();
                EXPECT_EQ(totals(), start);
                // Unauditing leaves the invoice saved, and a saved invoice still holds its return.
                // The first attempt is therefore refused and the second passes once the invoice is
                // removed. Voided invoices are not followed further here.
                if (!voiding) {
                    // The invoice gone, the return can be taken back: the
                    // order's delivered totals are those before the return.
                    EXPECT_EQ(returnActions().unaudit(ret).message, kReturnInvoiced);
                    ASSERT_TRUE(st.remove(dr.id));
                    EXPECT_EQ(returnActions().unaudit(ret).message, QStringLiteral("弃审完毕!"));
                    for (int line : {1, 2})
                        EXPECT_EQ(orderLine(order, line, "ConsignQuantity"), QStringLiteral("10")) << line;
                }
            }
        }
    }
}

TEST_F(DbRedInvoice, AReturnGoneOrTakenBackHasNothingLeftForTheSaveAndTheAudit)
{
    const long long ret = auditedReturn();
    InvoiceDraft first = pickedRed(redOrdinaryInvoice(), ret, true);
    InvoiceDraft second = pickedRed(redOrdinaryInvoice(), ret, true);
    // Copied before the first save, so it carries no id from it, and saving a copy later counts as
    // a new invoice rather than an edit.
    const InvoiceDraft stale = first;
    InvoiceStore st(conn(), redOrdinaryInvoice(), deliveryContext());
    ASSERT_TRUE(st.save(first));
    ASSERT_TRUE(st.save(second)); // nothing is invoiced until an audit
    InvoicePosting post(conn(), redOrdinaryInvoice(), deliveryContext());
    ASSERT_TRUE(post.audit(first.id));
    // The second takes what the first took already.
    EXPECT_EQ(post.audit(second.id).message, kTooMuch);
    // This is an edit of an invoice already on file. It is refused too, because the audited first
    // invoice has used up the whole return.
    EXPECT_EQ(st.save(second).message, kTooMuch);
    ASSERT_TRUE(post.unaudit(first.id));
    // Saved invoices, audited or not, keep the return from being taken back.
    EXPECT_EQ(returnActions().unaudit(ret).message, kReturnInvoiced);
    // Both invoices name the return, so removing one is not enough; the unaudit passes only after
    // the second is gone as well.
    ASSERT_TRUE(st.remove(first.id));
    EXPECT_EQ(returnActions().unaudit(ret).message, kReturnInvoiced);
    ASSERT_TRUE(st.remove(second.id));
    ASSERT_EQ(returnActions().unaudit(ret).message, QStringLiteral("弃审完毕!"));
    // A pick made before the return was taken back finds nothing left.
    InvoiceDraft late = stale;
    EXPECT_EQ(st.save(late).message, kTooMuch);
    ASSERT_TRUE(ReturnStore(conn(), deliveryContext()).remove(ret));
    // Reset from the untouched copy, since save may change the draft it is given even when it
    // refuses it.
    late = stale;
    EXPECT_EQ(st.save(late).message, kTooMuch);
    // Both red invoices were removed and both late saves refused, so no red header may remain.
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("ReturnFlag = 1")), 0);
}

// Each workstation is a thread with a connection of its own.
class DbRedInvoiceConcurrency : public DbRedInvoice {
protected:
    // The async policy is required: a deferred task would not start until get(), and the first one
    // would then wait at a latch for two that nobody else reaches. The parameters and the function
    // object are copied into the task, and the connection is opened, used and closed on the thread
    // that owns it. Whatever the function captures by reference must live until the future is
    // finished.
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            Connection c;
            c.open(p);
            return fn(c);
        });
    }
};

TEST_F(DbRedInvoiceConcurrency, TwoRedInvoicesOnOneReturnsRemainderAuditOneAfterTheOther)
{
    const long long ret = auditedReturn();
    InvoiceDraft first = pickedRed(redSpecialInvoice(), ret, true);
    InvoiceDraft second = pickedRed(redSpecialInvoice(), ret, true);
    // Both picks come from the same return and so got the same number; the suffix makes them
    // differ, leaving the return's remainder as the only thing they compete for.
    second.header.specialNumber += QStringLiteral("-2");
    InvoiceStore st(conn(), redSpecialInvoice(), deliveryContext());
    ASSERT_TRUE(st.save(first));
    ASSERT_TRUE(st.save(second));
    std::latch start(2);
    const auto audit = [&](long long id) {
        // The id is captured by value because it is a parameter of the outer lambda and is gone
        // when the thread runs; the latch lives in the test body and may be referenced.
        return [&, id](Connection &c) {
            start.arrive_and_wait();
            return InvoicePosting(c, redSpecialInvoice(), deliveryContext()).audit(id).message;
        };
    };
    auto one = workstation(audit(first.id));
    auto two = workstation(audit(second.id));
    QStringList results{one.get(), two.get()};
    // Either thread may win, so the messages are sorted and compared as a pair without regard to
    // which invoice passed.
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), kTooMuch}));
    // One audit gives -10 and one receipt; -20 or a second receipt would mean that both had seen
    // the same remainder.
    EXPECT_EQ(deliveryLine(ret, 1, "InvQuantity"), QStringLiteral("-10"));
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 1);
}

// A saved red invoice names the return's lines: its audit racing the
// return's unaudit always passes, and the unaudit is always refused.
TEST_F(DbRedInvoiceConcurrency, ARedAuditRacingTheReturnsUnauditKeepsTheReturnAudited)
{
    // Repeated because the order in which the threads get their locks can change from run to run;
    // each round needs a fresh return, as the previous one is used up.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const long long ret = auditedReturn();
        InvoiceDraft red = pickedRed(redOrdinaryInvoice(), ret, true);
        ASSERT_TRUE(InvoiceStore(conn(), redOrdinaryInvoice(), deliveryContext()).save(red));
        std::latch start(2);
        auto audit = workstation([&](Connection &c) {
            start.arrive_and_wait();
            return InvoicePosting(c, redOrdinaryInvoice(), deliveryContext()).audit(red.id).message;
        });
        auto unaudit = workstation([&](Connection &c) {
            start.arrive_and_wait();
            return returnActions(c).unaudit(ret).message;
        });
        EXPECT_EQ(audit.get(), QStringLiteral("审核完毕!"));
        EXPECT_EQ(unaudit.get(), kReturnInvoiced);
        EXPECT_EQ(returnChecker(ret), QStringLiteral("张经理"));
        EXPECT_EQ(deliveryLine(ret, 1, "InvQuantity"), QStringLiteral("-10"));
    }
}

// The save of a red invoice and the return's unaudit lock the same header:
// exactly one of them passes.
TEST_F(DbRedInvoiceConcurrency, ARedSaveRacingTheReturnsUnauditEndsInOneOfThem)
{
    for (const InvoiceKind *kind : {&redOrdinaryInvoice(), &redSpecialInvoice()}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(kind->billCode.toStdString() + " " + std::to_string(round));
            const long long ret = auditedReturn();
            const InvoiceDraft red = pickedRed(*kind, ret, true);
            // Counted after auditedReturn, which itself saves an invoice for the delivery, so that
            // only the racing save can change the number.
            const int invoicesBefore = count(QStringLiteral("Xs_InvoiceBillMain"));
            std::latch start(2);
            auto save = workstation([&](Connection &c) {
                // The shared draft is const and save needs one it can modify. The copy is made
                // before the latch so that it does not delay this side of the race.
                InvoiceDraft dr = red;
                start.arrive_and_wait();
                return InvoiceStore(c, *kind, deliveryContext()).save(dr);
            });
            auto unaudit = workstation([&](Connection &c) {
                start.arrive_and_wait();
                return returnActions(c).unaudit(ret);
            });
            const BillOutcome saved = save.get(), unaudited = unaudit.get();
            // Both passing would leave a red invoice resting on a return no longer audited; both
            // failing would mean that each blocked the other for nothing.
            ASSERT_NE(bool(saved), bool(unaudited)) << saved.message.toStdString() << " / "
                                                    << unaudited.message.toStdString();
            if (saved) {
                EXPECT_EQ(unaudited.message, kReturnInvoiced);
                EXPECT_EQ(returnChecker(ret), QStringLiteral("张经理"));
                EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), invoicesBefore + 1);
            } else {
                // When the unaudit wins, the save finds the return with nothing left and reports
                // it as too large a quantity, and no header may stay behind.
                EXPECT_EQ(saved.message, kTooMuch);
                EXPECT_EQ(returnChecker(ret), QString());
                EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), invoicesBefore);
            }
        }
    }
}

// A red invoice credits an order line only what the line's invoices raised,
// and a blue invoice is taken back only while no red one rests on it; a
// refusal leaves every total on file as it was.
TEST_F(DbRedInvoice, NoInvoiceLeavesAnOrderLinesInvoicedQuantityBelowZero)
{
    struct Row {
        const char *name;
        const char *blueOfFirstLine; // what a credit invoice of the delivery takes of its first line
        bool takeBlueBack;           // the blue invoice unaudited (or voided) after the red audit
        bool voiding;
        const char *told;            // "" where the last action goes through
        const char *orderInvoiced;   // the first order line's invoiced quantity after it
    };
    // The return, and so the red invoice, is for 10 of the first line. With 4 invoiced the red
    // audit would reach 4 - 10 = -6 and is refused, leaving 4; with 10 it reaches 0 and passes.
    // Taking the blue invoice back after that would reach 0 - 10 = -10, so the unaudit and the
    // void are both refused and 0 stays.
    const Row rows[] = {
        {"red over what was invoiced", "4", false, false, "该发票中货物 ' LM358DR ' 的红字发票数量不能大于销售订单的已开票数量!",
         "4"},
        {"red of all that was invoiced", "10", false, false, "", "0"},
        {"blue unaudited under the red", "10", true, false, "此发票对应的销售订单已开红字发票,不允许弃审!", "0"},
        {"blue voided under the red", "10", true, true, "此发票对应的销售订单已开红字发票,不允许作废!", "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        long long order = 0;
        const long long ret = auditedReturn(false, &order, false);
        // auditedReturn gives back only the return's id, so the delivery is looked up through the
        // order; the return is kept in the same table, and BillType = 0 leaves it out.
        const long long delivery =
            value(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE OrderBillMainID = ? "
                                 "AND BillType = 0"),
                  {order})
                .toLongLong();
        // The second line is invoiced in full in every row, so the first line alone decides the
        // outcome.
        InvoiceDraft blue = picked({{delivery, 1, row.blueOfFirstLine}, {delivery, 2, "10"}});
        const long long blueId = saveInvoice(blue);
        ASSERT_TRUE(posting().audit(blueId));
        InvoiceDraft red = pickedRed(redOrdinaryInvoice(), ret, false);
        ASSERT_EQ(red.lines.size(), 2);
        InvoiceStore st(conn(), redOrdinaryInvoice(), deliveryContext());
        ASSERT_TRUE(st.save(red));
        InvoicePosting redPosting(conn(), redOrdinaryInvoice(), deliveryContext());
        // Taken after the blue audit and the red save, so a refused red audit must leave the
        // totals exactly here.
        const QStringList before = totals();
        BillOutcome o = redPosting.audit(red.id);
        if (row.takeBlueBack) {
            ASSERT_TRUE(o) << o.message.toStdString();
            // The red audit has passed and moved the totals, so the refused step after it is
            // measured against this newer snapshot, not the earlier one.
            const QStringList audited = totals();
            o = row.voiding ? posting().voidInvoice(blueId) : posting().unaudit(blueId);
            EXPECT_FALSE(o);
            EXPECT_EQ(o.message, QString::fromUtf8(row.told));
            EXPECT_EQ(totals(), audited);
        } else if (*row.told) {
            EXPECT_FALSE(o);
            EXPECT_EQ(o.message, QString::fromUtf8(row.told));
            EXPECT_EQ(totals(), before);
            // A refused audit must also leave the invoice itself unaudited, which the totals would
            // not show.
            EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
                            {red.id})
                          .toString()
                          .trimmed(),
                      QString());
        } else {
            EXPECT_TRUE(o) << o.message.toStdString();
        }
        EXPECT_EQ(orderLine(order, 1, "InvoiceQuantity"), QString::fromLatin1(row.orderInvoiced));
    }
}
