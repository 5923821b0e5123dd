#include "sales/invoices/InvoiceFixture.h"

#include "core/DocumentFailure.h"
#include "db/RowVersion.h"
#include "sales/deliveries/DeliveryPicker.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"

#include <QThread>
#include <future>

using namespace ly;

// Invoices of every kind against the deliveries and returns they are picked
// from: the source's unaudit or edit racing the invoice's save, a source
// line whose material changed, reversals that replay what the audit posted
// whatever changed since, the signs of return lines picked into a blue
// invoice, cash invoices without picked lines, and a busy invoice.
class DbInvoiceSources : public InvoiceDbTest {
protected:
    static inline const QString kBusy = QStringLiteral("其他用户正在处理该单据,请稍后再试!");
    static inline const QString kTooMuch = QStringLiteral("该发票中货物 ' LM358DR ' 的开票数量太大!");

    ReturnActions returns(Connection &c) const { return ReturnActions(c, deliveryContext()); }
    InvoiceStore storeOf(Connection &c, const InvoiceKind &k) const { return InvoiceStore(c, k, deliveryContext()); }
    InvoicePosting postingOf(Connection &c, const InvoiceKind &k) const
    {
        return InvoicePosting(c, k, deliveryContext());
    }

    // An audited return of all of an audited delivery (of `materials`).
    long long auditedReturnOf(long long delivery)
    {
        ReturnDraft d;
        d.header.setField(RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(RetMaker, QStringLiteral("张经理"));
        const QString code = consignCode(delivery);
        const ReturnFill f = ReturnSourceReader(conn(), deliveryContext()).read(code);
        EXPECT_TRUE(f.outcome) << f.outcome.message.toStdString();
        applyReturnFill(d, f);
        const BillOutcome s = ReturnStore(conn(), deliveryContext()).save(d, ReturnSaveMode::New, {});
        EXPECT_TRUE(s) << s.message.toStdString();
        const BillOutcome a = returns(conn()).audit(d.id);
        EXPECT_TRUE(a) << a.message.toStdString();
        return d.id;
    }
    QString consignCode(long long id)
    {
        return value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
            .toString()
            .trimmed();
    }

    // An invoice of the kind as the picker fills it: every line of C001 left
    // to invoice whose delivery (or return) is one of `from`, merged or not.
    InvoiceDraft pickedFrom(const InvoiceKind &kind, const QVector<long long> &from, bool merge = false)
    {
        DeliveryPicker p(kind, false);
        p.load(conn(), QStringLiteral("C001"), QDate(), true);
        for (int i = 0; i < p.rows().size(); ++i)
            if (from.contains(p.rows().at(i).consignId))
                p.toggle(i);
        PickResult r;
        const BillOutcome o = p.accept(merge, r);
        EXPECT_TRUE(o) << o.message.toStdString();
        InvoiceDraft d;
        d.header.date = QDate(2024, 4, 15);
        d.header.maker = QStringLiteral("张经理");
        EXPECT_TRUE(fillInvoiceFromPick(conn(), r, deliveryContext(), d));
        if (kind.importsIssued)
            d.header.specialNumber = QStringLiteral("VAT-%1-%2").arg(kind.billCode).arg(count(QStringLiteral("Xs_InvoiceBillMain")));
        return d;
    }

    // A source of the invoice's kind: an audited delivery of M001 (blue
    // kinds) or an audited return of all of one invoiced in full (red kinds).
    long long sourceFor(const InvoiceKind &kind, long long *delivery = nullptr)
    {
        const long long d = auditedDelivery({QStringLiteral("M001")});
        if (delivery)
            *delivery = d;
        if (!kind.red())
            return d;
        invoiceInFull(d);
        return auditedReturnOf(d);
    }
    // Unaudits the source (delivery or return) on `c`.
    BillOutcome unauditSource(Connection &c, const InvoiceKind &kind, long long source)
    {
        return kind.red() ? returns(c).unaudit(source) : DeliveryStore(c, deliveryContext()).unaudit(source);
    }
    // What the save tells for a pick whose source is no longer audited.
    QString goneText(const InvoiceKind &kind, long long source)
    {
        if (kind.red())
            return kTooMuch;
        return invoiceSourceGoneMessage(consignCode(source), QStringLiteral("LM358DR"));
    }

    static QVector<const InvoiceKind *> kinds()
    {
        return {&ordinaryInvoice(), &specialInvoice(), &redOrdinaryInvoice(), &redSpecialInvoice()};
    }
};

// The source's unaudit holds its lock while the invoice is saved (then
// audited) on another workstation: an impatient one is told the invoice is
// busy and writes nothing; one that waits reads the source the unaudit left.
TEST_F(DbInvoiceSources, ASaveRacingTheSourcesUnauditWaitsAndIsRefused)
{
    for (const InvoiceKind *kind : kinds()) {
        SCOPED_TRACE(kind->billCode.toStdString());
        const long long source = sourceFor(*kind);
        const InvoiceDraft pick = pickedFrom(*kind, {source});
        ASSERT_EQ(pick.lines.size(), 1);
        const int invoicesBefore = count(QStringLiteral("Xs_InvoiceBillMain"));
        const ConnectionParams p = params();
        const DeliveryContext ctx = deliveryContext();
        std::future<BillOutcome> waiting;
        {
            const auto holder = openSecond();
            Transaction hold(*holder);
            const BillOutcome u = unauditSource(*holder, *kind, source);
            ASSERT_TRUE(u) << u.message.toStdString();

            const auto impatient = openImpatient();
            InvoiceDraft d = pick;
            EXPECT_EQ(storeOf(*impatient, *kind).save(d).message, kBusy);

            waiting = std::async(std::launch::async, [p, ctx, kind, pick] {
                Connection c;
                c.open(p);
                InvoiceDraft d = pick;
                return InvoiceStore(c, *kind, ctx).save(d);
            });
            // Committed once the save waits for the lock (PostgreSQL shows it);
            // the outcome is the same however long the save takes to get there.
            if (isPostgres())
                for (int i = 0; i < 1000 && conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                                         "WHERE datname = current_database() "
                                                                         "AND wait_event_type = 'Lock' AND wait_event IN ('transactionid', 'tuple')"))
                                                    .toInt() == 0;
                     ++i)
                    QThread::msleep(10);
            hold.commit();
        }
        EXPECT_EQ(waiting.get().message, goneText(*kind, source));
        InvoiceDraft late = pick;
        EXPECT_EQ(storeOf(conn(), *kind).save(late).message, goneText(*kind, source));
        EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), invoicesBefore);

        // Audited again and the invoice saved: while the source's unaudit
        // holds the source, the invoice's audit is told it is busy; then it
        // reads what the unaudit left: a delivery taken back, or a return
        // that an invoice naming it kept audited.
        const BillOutcome again = kind->red() ? returns(conn()).audit(source) : store().audit(source);
        ASSERT_TRUE(again) << again.message.toStdString();
        InvoiceDraft saved = pick;
        ASSERT_TRUE(storeOf(conn(), *kind).save(saved));
        {
            const auto holder = openSecond();
            Transaction hold(*holder);
            ASSERT_TRUE(claimRowVersion(*holder, QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("ConsignBillMainID"),
                                        source, kVersionNotChecked));
            const BillOutcome u = unauditSource(*holder, *kind, source);
            EXPECT_EQ(bool(u), !kind->red()) << u.message.toStdString();
            const auto impatient = openImpatient();
            EXPECT_EQ(postingOf(*impatient, *kind).audit(saved.id).message, kBusy);
            hold.commit();
        }
        EXPECT_EQ(postingOf(conn(), *kind).audit(saved.id).message,
                  kind->red() ? QStringLiteral("审核完毕!") : invoiceSourceGoneMessage(consignCode(source),
                                                                                  QStringLiteral("LM358DR")));
    }
}

// The delivery is unaudited, its line given another material and audited
// again between the pick and the save: the pick's link would post onto
// another material's line, so the save refuses it, and so does the audit of
// an invoice saved before the edit.
TEST_F(DbInvoiceSources, ALinkedLineWhoseSourceLineChangedMaterialIsRefused)
{
    for (const InvoiceKind *kind : {&ordinaryInvoice(), &specialInvoice()}) {
        SCOPED_TRACE(kind->billCode.toStdString());
        const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
        const InvoiceDraft pick = pickedFrom(*kind, {a});
        ASSERT_EQ(pick.lines.size(), 2);
        InvoiceDraft saved = pick;
        ASSERT_TRUE(storeOf(conn(), *kind).save(saved));

        ASSERT_TRUE(store().unaudit(a));
        // The delivery's lines swapped: line 1 is M002 now, line 2 M001.
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET wareCode = CASE ConsignBillSubID "
                                      "WHEN 1 THEN 'M002' ELSE 'M001' END WHERE ConsignBillMainID = ?"),
                       {a});
        ASSERT_TRUE(store().audit(a));
        const QStringList before = totals();
        const QString refusal = invoiceSourceGoneMessage(consignCode(a), QStringLiteral("LM358DR"));
        InvoiceDraft late = pick;
        EXPECT_EQ(storeOf(conn(), *kind).save(late).message, refusal);
        EXPECT_EQ(postingOf(conn(), *kind).audit(saved.id).message, refusal);
        EXPECT_EQ(totals(), before);

        // A line whose own material no longer matches its source is refused
        // before anything is locked.
        InvoiceDraft typedOver = pick;
        typedOver.lines[0].wareCode = QStringLiteral("M003");
        EXPECT_EQ(storeOf(conn(), *kind).save(typedOver).message,
                  QStringLiteral("(第 1 条单据分录)-") + kInvoicePickedQuantityFixed);
    }
    // A return edited the same way between the pick and the save of a red
    // invoice has nothing left of the picked material on that line.
    for (const InvoiceKind *kind : {&redOrdinaryInvoice(), &redSpecialInvoice()}) {
        SCOPED_TRACE(kind->billCode.toStdString());
        const long long r = auditedReturnOf(auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")}));
        const InvoiceDraft pick = pickedFrom(*kind, {r});
        ASSERT_EQ(pick.lines.size(), 2);
        const BillOutcome u = returns(conn()).unaudit(r);
        ASSERT_TRUE(u) << u.message.toStdString();
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET wareCode = CASE ConsignBillSubID "
                                      "WHEN 1 THEN 'M002' ELSE 'M001' END WHERE ConsignBillMainID = ?"),
                       {r});
        const BillOutcome a = returns(conn()).audit(r);
        ASSERT_TRUE(a) << a.message.toStdString();
        InvoiceDraft late = pick;
        EXPECT_EQ(storeOf(conn(), *kind).save(late).message, kTooMuch);
    }
}

// What the source lines, the invoice's own lines and the currency hold is
// edited between audit and unaudit: the reversal takes back exactly what the
// audit posted, read from the stored links.
TEST_F(DbInvoiceSources, AReversalReplaysWhatTheAuditPostedWhateverChangedSince)
{
    for (const InvoiceKind *kind : kinds()) {
        for (const bool cash : {false, true}) {
            for (const bool voiding : {false, true}) {
                SCOPED_TRACE(kind->billCode.toStdString() + (cash ? " cash" : " credit") + (voiding ? " void" : ""));
                long long delivery = 0;
                const long long source = sourceFor(*kind, &delivery);
                const QStringList before = totals();
                InvoiceDraft d = pickedFrom(*kind, {source});
                d.header.credit = !cash;
                // Part of what is left, at a price whose amounts round.
                d.lines[0].sources[0].quantity = Decimal(3);
                d.lines[0].quantity = Decimal(3);
                d.lines[0].wholeMoney = Decimal::fromString(u"35.11");
                ASSERT_TRUE(storeOf(conn(), *kind).save(d));
                ASSERT_TRUE(postingOf(conn(), *kind).audit(d.id));
                EXPECT_EQ(deliveryLine(source, 1, "InvQuantity"), kind->red() ? QStringLiteral("-3") : QStringLiteral("3"));
                EXPECT_EQ(deliveryLine(source, 1, "invoiceMoney"),
                          kind->red() ? QStringLiteral("-35.11") : QStringLiteral("35.11"));

                conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET taxUnitPrice = 99, CapitalTaxUnitPrice = 700, "
                                              "capitalWhole = 7000"));
                conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillSub SET taxUnitPrice = 50, CapitalTaxUnitPrice = 400, "
                                              "quantity = 4"));
                conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET exchrate = 8"));
                conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 8"));
                const BillOutcome u = voiding ? postingOf(conn(), *kind).voidInvoice(d.id)
                                              : postingOf(conn(), *kind).unaudit(d.id);
                ASSERT_TRUE(u) << u.message.toStdString();
                EXPECT_EQ(totals(), before);
                conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 7"));
            }
        }
    }
}

// Deliveries of 10 and 10 and a return of 10 picked into one blue invoice
// invoice 10 units: the return line counts negative, merged or not, and the
// audit leaves it at -10 invoiced; the unaudit takes all of it back.
TEST_F(DbInvoiceSources, ABlueInvoiceCountsAReturnLinePickedInNegative)
{
    for (const InvoiceKind *kind : {&ordinaryInvoice(), &specialInvoice()}) {
        for (const bool merge : {true, false}) {
            SCOPED_TRACE(kind->billCode.toStdString() + (merge ? " merged" : ""));
            long long order = 0;
            const long long a = auditedDelivery({QStringLiteral("M001")}, &order);
            const long long b = auditedDelivery({QStringLiteral("M001")});
            const long long r = auditedReturnOf(b);
            const QStringList before = totals();
            InvoiceDraft d = pickedFrom(*kind, {a, b, r}, merge);
            QStringList quantities, money;
            for (const InvoiceLine &l : d.lines) {
                quantities << l.quantity.toString();
                money << l.wholeMoney.toString();
            }
            EXPECT_EQ(quantities, merge ? QStringList{"10"} : QStringList({"10", "10", "-10"}));
            ASSERT_TRUE(storeOf(conn(), *kind).save(d));
            EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT SUM(quantity) FROM Xs_InvoiceBillSub "
                                                                "WHERE InvoiceBillMainID = ?"),
                                                 {d.id}))
                          .toString(),
                      QStringLiteral("10"));
            EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT NowValueFor FROM Xs_InvoiceBillMain "
                                                                "WHERE InvoiceBillMainID = ?"),
                                                 {d.id}))
                          .toString(),
                      QStringLiteral("117"));
            const BillOutcome o = postingOf(conn(), *kind).audit(d.id);
            ASSERT_TRUE(o) << o.message.toStdString();
            EXPECT_EQ(QStringList({deliveryLine(a, 1, "InvQuantity"), deliveryLine(b, 1, "InvQuantity"),
                                   deliveryLine(r, 1, "InvQuantity")}),
                      QStringList({"10", "10", "-10"}));
            EXPECT_EQ(QStringList({deliveryLine(a, 1, "invoiceMoney"), deliveryLine(r, 1, "invoiceMoney")}),
                      QStringList({"117", "-117"}));
            // The cash receipt holds what the invoice is worth.
            EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT ReturnMoney FROM Xs_ReturnMoney"))).toString(),
                      QStringLiteral("117"));
            ASSERT_TRUE(postingOf(conn(), *kind).unaudit(d.id));
            EXPECT_EQ(totals(), before);
            ASSERT_TRUE(storeOf(conn(), *kind).remove(d.id));
        }
    }
}

// A cash invoice typed by hand has no delivery line to write its receipt
// off against: its audit fails as a whole and it stays unaudited; one that
// also holds a picked line is received for what it picked.
TEST_F(DbInvoiceSources, ACashInvoiceIsAuditedWithItsReceiptOrNotAtAll)
{
    for (const InvoiceKind *kind : kinds()) {
        SCOPED_TRACE(kind->billCode.toStdString());
        InvoiceDraft typed = typedInvoice(QStringLiteral("VAT-T-") + kind->billCode);
        typed.header.credit = false;
        ASSERT_TRUE(storeOf(conn(), *kind).save(typed));
        const BillOutcome o = postingOf(conn(), *kind).audit(typed.id);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QStringLiteral("审核时出错,数据被恢复!"));
        EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {typed.id})
                      .toString()
                      .trimmed(),
                  QString());
        EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 0);
        // On credit it is audited with nothing to post.
        conn().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET InvoiceFlag = 1 WHERE InvoiceBillMainID = ?"),
                       {typed.id});
        EXPECT_EQ(postingOf(conn(), *kind).audit(typed.id).message, QStringLiteral("审核完毕!"));
    }
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft mixed = pickedFrom(ordinaryInvoice(), {a});
    mixed.lines.append(typedLine());
    mixed.header.credit = false;
    ASSERT_TRUE(storeOf(conn(), ordinaryInvoice()).save(mixed));
    ASSERT_EQ(postingOf(conn(), ordinaryInvoice()).audit(mixed.id).message, QStringLiteral("审核完毕!"));
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT ReturnMoney FROM Xs_ReturnMoney"))).toString(),
              QStringLiteral("117"));
}

// Every writing action on an invoice whose header another workstation holds
// tells that the invoice is busy (and, on PostgreSQL, a lost connection).
TEST_F(DbInvoiceSources, EveryActionOnABusyInvoiceSaysSo)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "4"}});
    const long long id = saveInvoice(d);
    InvoiceDraft audited = picked({{a, 1, "2"}});
    const long long other = saveInvoice(audited);
    ASSERT_TRUE(posting().audit(other));
    const DeliveryContext ctx = deliveryContext();
    expectSharedFailureMessages(
        QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceBillMainID"), id,
        {
            {"save", [&](Connection &c) { InvoiceDraft e = d; return InvoiceStore(c, ordinaryInvoice(), ctx).save(e).message; }},
            {"delete", [&](Connection &c) { return InvoiceStore(c, ordinaryInvoice(), ctx).remove(id).message; }},
            {"audit", [&](Connection &c) { return InvoicePosting(c, ordinaryInvoice(), ctx).audit(id).message; }},
        });
    expectSharedFailureMessages(
        QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceBillMainID"), other,
        {
            {"unaudit", [&](Connection &c) { return InvoicePosting(c, ordinaryInvoice(), ctx).unaudit(other).message; }},
            {"void", [&](Connection &c) { return InvoicePosting(c, ordinaryInvoice(), ctx).voidInvoice(other).message; }},
        });
}

// Two invoices naming the same delivery lines in opposite orders, audited
// and unaudited at once on two workstations: neither waits on the other in
// a circle, and the lines end with what both invoiced.
TEST_F(DbInvoiceSources, InvoicesOfTheSameLinesInOppositeOrdersNeverDeadlock)
{
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long b = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    InvoiceDraft forward = picked({{a, 1, "2"}, {a, 2, "2"}, {b, 1, "2"}, {b, 2, "2"}});
    InvoiceDraft backward = picked({{b, 2, "3"}, {b, 1, "3"}, {a, 2, "3"}, {a, 1, "3"}});
    for (InvoiceDraft *d : {&forward, &backward})
        d->header.credit = false;
    const long long x = saveInvoice(forward), y = saveInvoice(backward);
    const QStringList before = totals();
    const DeliveryContext ctx = deliveryContext();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const bool audit : {true, false}) {
            QStringList told;
            const QStringList thrown = runOnWorkstations(params(), 2, [&](Connection &c, int n) {
                InvoicePosting p(c, ordinaryInvoice(), ctx);
                const BillOutcome o = audit ? p.audit(n == 0 ? x : y) : p.unaudit(n == 0 ? x : y);
                EXPECT_TRUE(o) << o.message.toStdString();
            });
            EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'|').toStdString();
            if (audit) {
                for (long long d : {a, b})
                    for (int line : {1, 2})
                        EXPECT_EQ(deliveryLine(d, line, "InvQuantity"), QStringLiteral("5"));
            }
        }
        EXPECT_EQ(totals(), before);
    }
}
